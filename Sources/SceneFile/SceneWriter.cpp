/*
 * Writes scene-file lines directly to the stream, with mLevel as the only state between calls.
 * BeginBlock raises the level after its opening brace and EndBlock lowers it before the closing
 * one, so both braces align with the key and the contents sit one level deeper. Calls therefore
 * have to be paired, with value lines in between.
 */
#include "SceneFile/SceneWriter.h"

#include <fmt/format.h>

namespace Plastivox {

void SceneWriter::mIndent() {
    for (std::int32_t i = 0; i < mLevel; ++i) mStream.write("    ", 4);
}

void SceneWriter::BeginBlock(std::string_view key) {
    mIndent();
    // At level 0 the indent above wrote nothing, so this gives a truly empty line.
    if (mLevel == 0) mStream.put('\n');
    mStream.write(key.data(), static_cast<std::streamsize>(key.size()));
    mStream.put('\n');
    mIndent();
    mStream.write("{\n", 2);
    ++mLevel;
}

void SceneWriter::EndBlock() {
    // Keeps the level from going negative on a surplus call.
    if (mLevel > 0) --mLevel;
    mIndent();
    mStream.write("}\n", 2);
    if (mLevel != 0) mStream.put('\n');
}

void SceneWriter::WriteValues(std::string_view key, std::int32_t value) {
    mIndent();
    fmt::memory_buffer line;
    fmt::format_to(std::back_inserter(line), "{} {}\n", key, value);
    mStream.write(line.data(), static_cast<std::streamsize>(line.size()));
}

void SceneWriter::mWriteNumbers(std::string_view key, const float* values, int count) {
    mIndent();
    fmt::memory_buffer line;
    fmt::format_to(std::back_inserter(line), "{}", key);
    // The "{}" format gives the shortest decimal that reads back as the same float, so 0.1f is
    // written as 0.1 and saving again does not drift.
    for (int i = 0; i != count; ++i) fmt::format_to(std::back_inserter(line), " {}", values[i]);
    line.push_back('\n');
    mStream.write(line.data(), static_cast<std::streamsize>(line.size()));
}

void SceneWriter::WriteValues(std::string_view key, float value) { mWriteNumbers(key, &value, 1); }

void SceneWriter::WriteValues(std::string_view key, const Color3& value) {
    const float values[]{value.r, value.g, value.b};
    mWriteNumbers(key, values, 3);
}

void SceneWriter::WriteValues(std::string_view key, const Color4& value) {
    const float values[]{value.r, value.g, value.b, value.a};
    mWriteNumbers(key, values, 4);
}

void SceneWriter::WriteString(std::string_view key, std::string_view text) {
    // The view is only shortened; the caller's text is not changed.
    if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) text = text.substr(0, nul);
    mIndent();
    // Large texts (encoded arrays) are written as they are, not copied into a line first.
    mStream.write(key.data(), static_cast<std::streamsize>(key.size()));
    mStream.write(" \"", 2);
    mStream.write(text.data(), static_cast<std::streamsize>(text.size()));
    mStream.write("\"\n", 2);
}

}  // namespace Plastivox
