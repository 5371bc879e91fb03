// SceneWriter.h: SceneWriter, the line primitives of a scene file (indented blocks, number and
// string value lines) over an output stream.
#pragma once

#include <cstdint>
#include <ostream>
#include <string_view>

#include "Core/Math.h"

namespace Plastivox {

// Each level indents by four spaces. Every line ends with a line feed; a block's closing brace
// is followed by an empty line except at the top level, and a top-level block is preceded by
// one. Writes go straight to the stream; the caller checks the stream's state at the end.
class SceneWriter {
public:
    explicit SceneWriter(std::ostream& stream) : mStream{stream} {}

    void BeginBlock(std::string_view key);
    void EndBlock();

    void WriteValues(std::string_view key, std::int32_t value);
    void WriteValues(std::string_view key, float value);
    void WriteValues(std::string_view key, const Color3& value);
    void WriteValues(std::string_view key, const Color4& value);
    // key, a space and the text between double quotes, unescaped, up to its first NUL byte. The
    // caller cleans texts that could break the line (CleanSceneText).
    void WriteString(std::string_view key, std::string_view text);

    std::int32_t Level() const { return mLevel; }

private:
    void mIndent();
    void mWriteNumbers(std::string_view key, const float* values, int count);

    std::ostream& mStream;
    std::int32_t mLevel = 0;
};

}  // namespace Plastivox
