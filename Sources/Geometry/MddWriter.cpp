/*
 * Serializes a vertex cache as big-endian 32-bit words through an AtomicFileWriter. The
 * constructor writes the header; the caller then passes the frame times, then the position blocks,
 * and ends with Commit. Nothing here counts those calls, so they must match the announced
 * frameCount.
 */
#include "Geometry/MddWriter.h"

#include <bit>
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace Plastivox {

MddWriter::MddWriter(const std::filesystem::path& file, int frameCount, std::uint32_t vertexCount)
    : mFile{file, AtomicFileWriter::Mode::Binary}, mVertexCount{vertexCount} {
    // A negative count becomes 0; cast directly, -1 would announce 4294967295 frames.
    mWrite(static_cast<std::uint32_t>(frameCount < 0 ? 0 : frameCount));
    mWrite(vertexCount);
}

void MddWriter::mWrite(std::uint32_t bits) {
    if (!Error().empty()) return;
    // Shifting gives the same byte order on every host: 1 goes out as 00 00 00 01.
    const unsigned char bytes[4] = {static_cast<unsigned char>(bits >> 24), static_cast<unsigned char>(bits >> 16),
                                    static_cast<unsigned char>(bits >> 8), static_cast<unsigned char>(bits)};
    mFile.Stream().write(reinterpret_cast<const char*>(bytes), 4);
}

void MddWriter::WriteTime(float seconds) {
    // An earlier message is kept, so the first failure is the one reported.
    if (!std::isfinite(seconds) && mError.empty())
        mError = fmt::format("Cannot write \"{}\": frame time {} is not finite (is the playback rate 0?)",
                             mFile.Target().string(), seconds);
    mWrite(std::bit_cast<std::uint32_t>(seconds));
}

void MddWriter::WriteBlock(std::span<const Vector3> positions, const MeshExportOptions& options) {
    if (positions.size() != mVertexCount && mError.empty())
        mError = fmt::format("Cannot write \"{}\": a frame has {} vertices instead of {}", mFile.Target().string(),
                             positions.size(), mVertexCount);
    // Values go out in chunks: one stream call per float would dominate the export.
    constexpr std::size_t kChunk = 4096;
    unsigned char bytes[kChunk * 12];
    // 10000 vertices go out as chunks of 4096, 4096 and 1808; the error test ends the loop between
    // chunks.
    for (std::size_t first = 0; first < positions.size() && Error().empty(); first += kChunk) {
        const std::size_t count = std::min(kChunk, positions.size() - first);
        for (std::size_t i = 0; i != count; ++i) {
            const Vector3 p = options.Apply(positions[first + i]);
            for (int axis = 0; axis != 3; ++axis) {
                const auto bits = std::bit_cast<std::uint32_t>(p[axis]);
                // 12 bytes per vertex, 4 per axis: y of the chunk's vertex 2 starts at byte 28.
                unsigned char* out = bytes + 12 * i + 4 * axis;
                out[0] = static_cast<unsigned char>(bits >> 24);
                out[1] = static_cast<unsigned char>(bits >> 16);
                out[2] = static_cast<unsigned char>(bits >> 8);
                out[3] = static_cast<unsigned char>(bits);
            }
        }
        mFile.Stream().write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(12 * count));
    }
}

std::string MddWriter::Commit() {
    // A bad time or vertex count is unknown to mFile, whose own Commit would still rename the file
    // over the target.
    if (!mError.empty()) {
        // Dropping the temporary file: the destructor of mFile removes it.
        return mError;
    }
    return mFile.Commit();
}

}  // namespace Plastivox
