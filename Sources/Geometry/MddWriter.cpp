#include "Geometry/MddWriter.h"

#include <bit>
#include <cmath>

#include <fmt/format.h>

namespace Plastivox {

MddWriter::MddWriter(const std::filesystem::path& file, int frameCount, std::uint32_t vertexCount)
    : mFile{file, AtomicFileWriter::Mode::Binary}, mVertexCount{vertexCount} {
    mWrite(static_cast<std::uint32_t>(frameCount < 0 ? 0 : frameCount));
    mWrite(vertexCount);
}

void MddWriter::mWrite(std::uint32_t bits) {
    if (!Error().empty()) return;
    const unsigned char bytes[4] = {static_cast<unsigned char>(bits >> 24), static_cast<unsigned char>(bits >> 16),
                                    static_cast<unsigned char>(bits >> 8), static_cast<unsigned char>(bits)};
    mFile.Stream().write(reinterpret_cast<const char*>(bytes), 4);
}

void MddWriter::WriteTime(float seconds) {
    if (!std::isfinite(seconds) && mError.empty())
        mError = fmt::format("Cannot write \"{}\": frame time {} is not finite (is the playback rate 0?)",
                             mFile.Target().string(), seconds);
    mWrite(std::bit_cast<std::uint32_t>(seconds));
}

void MddWriter::WriteBlock(std::span<const Vector3> positions, const MeshExportOptions& options) {
    if (positions.size() != mVertexCount && mError.empty())
        mError = fmt::format("Cannot write \"{}\": a frame has {} vertices instead of {}", mFile.Target().string(),
                             positions.size(), mVertexCount);
    for (const Vector3& position : positions) {
        const Vector3 p = options.Apply(position);
        mWrite(std::bit_cast<std::uint32_t>(p.x));
        mWrite(std::bit_cast<std::uint32_t>(p.y));
        mWrite(std::bit_cast<std::uint32_t>(p.z));
    }
}

std::string MddWriter::Commit() {
    if (!mError.empty()) {
        // Dropping the temporary file: the destructor of mFile removes it.
        return mError;
    }
    return mFile.Commit();
}

}  // namespace Plastivox
