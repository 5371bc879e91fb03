/*
 * Encodes pixels as a PNG in memory, then writes the result to disk in one piece. WritePng() hands
 * AppendBytes() to stb as the output callback, and the file writer is created only after encoding
 * has succeeded, so an encoding failure leaves an existing file alone.
 */
#include "PngFile.h"

#include <stb/stb_image_write.h>

#include "Core/Assert.h"
#include "Geometry/AtomicFileWriter.h"

namespace Plastivox::Generator {

namespace {

// The context is the vector passed to stb below. Appending keeps the output whole however many
// pieces it arrives in.
void AppendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<char>*>(context);
    const char* bytes = static_cast<const char*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

std::string WritePng(const std::string& path, int width, int height, int channels,
                     const std::vector<std::uint8_t>& pixels) {
    PLASTIVOX_ASSERT(channels >= 1 && channels <= 4 && width > 0 && height > 0 &&
                         pixels.size() == static_cast<std::size_t>(width) * height * channels,
                     "Generator::WritePng(): {}x{}x{} does not match {} bytes", width, height, channels, pixels.size());
    // stb's encoder has no state besides its compression level, which stays at the default: the
    // bytes depend on the pixels alone.
    std::vector<char> encoded;
    // The last argument is the row stride in bytes: rows are packed without padding, as the size
    // check above requires.
    if (!stbi_write_png_to_func(AppendBytes, &encoded, width, height, channels, pixels.data(), width * channels))
        return "cannot encode " + path;
    AtomicFileWriter writer{path, AtomicFileWriter::Mode::Binary};
    writer.Stream().write(encoded.data(), static_cast<std::streamsize>(encoded.size()));
    // Has to follow the last write, and its result is the error text returned to the caller.
    return writer.Commit();
}

}  // namespace Plastivox::Generator
