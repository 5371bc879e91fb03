#include "Geometry/MddReader.h"

#include <bit>
#include <system_error>

#include <fmt/format.h>

#include "Core/Parallel.h"
#include "Core/ReadableFile.h"

namespace Plastivox {

namespace {

std::uint32_t BigEndian(const unsigned char* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
           std::uint32_t{bytes[3]};
}

constexpr std::uint32_t SignBit = 0x80000000u;

constexpr std::uintmax_t kMddFileSizeLimit = std::uintmax_t{64} << 30;

}  // namespace

MddReader::MddReader(const std::filesystem::path& file, bool restBlock) : mFile{file} {
    // The blocks are read one at a time, so the size bound is only there to refuse nonsense; a
    // FIFO or a device would block or never end, so only a regular file is opened.
    std::uintmax_t size = 0;
    if (std::string reason = ReadableFile::Check(file, kMddFileSizeLimit, &size); !reason.empty()) {
        mFail(fmt::format("Cannot read the vertex cache \"{}\": {}", file.string(), reason));
        return;
    }
    mStream.open(file, std::ios::binary);
    if (!mStream) {
        mFail(fmt::format("Cannot open the vertex cache \"{}\"", file.string()));
        return;
    }
    unsigned char header[8];
    if (size < 8 || !mStream.read(reinterpret_cast<char*>(header), 8)) {
        mFail(fmt::format("\"{}\" is not a vertex cache: it holds {} bytes, fewer than the 8 of a header",
                          file.string(), size));
        return;
    }
    const std::uint32_t frames = BigEndian(header);
    const std::uint32_t vertices = BigEndian(header + 4);

    // Checked against the size without multiplying the counts out: 12 x V x (F + 1) does not fit
    // in 64 bits for the largest counts a header can hold.
    const std::uintmax_t body = size - 8;
    if (frames > body / 4) {
        mFail(fmt::format("The vertex cache \"{}\" is truncated or damaged: its header announces {} frames, but the "
                          "file ({} bytes) cannot even hold their times",
                          file.string(), frames, size));
        return;
    }
    const std::uintmax_t blockBytes = std::uintmax_t{vertices} * 12;
    const std::uint64_t blocks = std::uint64_t{frames} + (restBlock && vertices > 0 ? 1 : 0);
    const std::uintmax_t available = body - std::uintmax_t{frames} * 4;
    if (blockBytes > 0 && blocks > available / blockBytes) {
        const std::uint64_t held = available / blockBytes;
        std::string hint;
        // Exactly the size of the frames alone: a cache written without rest block, or one whose
        // header counts its rest block among the frames, as other programs write them. Both read
        // whole with "RestFrame" off.
        if (restBlock && held == frames && available == held * blockBytes)
            hint = fmt::format("; a file of exactly {} blocks either has no rest block, or counts its rest block "
                               "in its header as other programs write it: with \"RestFrame\" off every block is "
                               "read as a frame",
                               held);
        mFail(fmt::format("The vertex cache \"{}\" is truncated or damaged: its header announces {} frames of {} "
                          "vertices{}, which need {} blocks of positions, but the file holds only {}{}",
                          file.string(), frames, vertices, restBlock ? " after a rest block" : "", blocks, held, hint));
        return;
    }

    mFrameCount = frames;
    mVertexCount = vertices;
    mBlocksLeft = vertices > 0 ? blocks : 0;

    std::vector<unsigned char> times(std::size_t{frames} * 4);
    if (!times.empty() && !mStream.read(reinterpret_cast<char*>(times.data()), static_cast<std::streamsize>(times.size()))) {
        mFail(fmt::format("Cannot read the frame times of the vertex cache \"{}\"", file.string()));
        return;
    }
    mTimes.resize(frames);
    for (std::uint32_t k = 0; k != frames; ++k) mTimes[k] = std::bit_cast<float>(BigEndian(times.data() + 4 * k));
}

bool MddReader::mFail(std::string message) {
    if (mError.empty()) mError = std::move(message);
    mBlocksLeft = 0;
    mStream.close();
    return false;
}

bool MddReader::ReadBlock(std::span<Vector3> positions, const MddAxisFlips& flips) {
    if (!IsOk()) return false;
    if (positions.size() != mVertexCount)
        return mFail(fmt::format("Cannot read the vertex cache \"{}\": a block of {} vertices was asked for, the "
                                 "cache has {}",
                                 mFile.string(), positions.size(), mVertexCount));
    // A cache of a mesh without vertices has empty blocks: there is nothing to read.
    if (mVertexCount == 0) return true;
    if (mBlocksLeft == 0)
        return mFail(fmt::format("Cannot read the vertex cache \"{}\": every block has been read", mFile.string()));

    const std::size_t bytes = std::size_t{mVertexCount} * 12;
    mScratch.resize(bytes);
    if (!mStream.read(reinterpret_cast<char*>(mScratch.data()), static_cast<std::streamsize>(bytes)))
        return mFail(fmt::format("The vertex cache \"{}\" ended early while it was read", mFile.string()));
    --mBlocksLeft;
    if (mBlocksLeft == 0) mStream.close();

    const std::uint32_t maskX = flips.X ? SignBit : 0;
    const std::uint32_t maskY = flips.Y ? SignBit : 0;
    const std::uint32_t maskZ = flips.Z ? SignBit : 0;
    const unsigned char* source = mScratch.data();
    Vector3* target = positions.data();
    ParallelForRange(0, positions.size(), [=](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i != end; ++i) {
            const unsigned char* p = source + 12 * i;
            target[i] = Vector3{std::bit_cast<float>(BigEndian(p) ^ maskX), std::bit_cast<float>(BigEndian(p + 4) ^ maskY),
                                std::bit_cast<float>(BigEndian(p + 8) ^ maskZ)};
        }
    }, 1024);
    return true;
}

}  // namespace Plastivox
