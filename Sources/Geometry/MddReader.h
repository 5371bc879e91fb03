// MddReader.h: class Plastivox::MddReader, the MDD vertex-cache reader.
//
// The layout is the one MddWriter writes, all big-endian: uint32 frame count F, uint32 vertex
// count V, F float32 frame times, then blocks of V x (x, y, z) float32: an optional rest block
// and one block per frame. The header does not say whether the rest block is there; the caller
// says whether it expects one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "Core/Math.h"

namespace Plastivox {

// Sign flips applied to every position read (a sign change: 0 becomes -0).
struct MddAxisFlips {
    bool X = false;
    bool Y = false;
    bool Z = false;
};

// Opening reads the header and checks it against the file's size before anything is allocated
// or read: a file shorter than its header announces (truncated, or a frame count far larger
// than the file holds) is refused with a message and nothing else is read. Bytes after the last
// announced block are ignored.
class MddReader {
public:
    // Opens `file`, reads and checks the header and reads the frame times. `restBlock`: whether
    // a rest block follows the times (it is then counted in the expected size and ReadRestBlock
    // must be called before the first ReadFrame).
    MddReader(const std::filesystem::path& file, bool restBlock);
    MddReader(const MddReader&) = delete;
    MddReader& operator=(const MddReader&) = delete;

    // Empty while all is well; otherwise what went wrong, naming the file.
    const std::string& Error() const { return mError; }
    bool IsOk() const { return mError.empty(); }

    std::uint32_t FrameCount() const { return mFrameCount; }
    std::uint32_t VertexCount() const { return mVertexCount; }
    const std::vector<float>& Times() const { return mTimes; }

    // Reads the next block into `positions`, which must hold VertexCount() elements (otherwise
    // nothing is read and the reader fails). The rest block comes first when one was expected,
    // then the frames in file order. False once the reader has failed (a read that ends early
    // fails it as well, should the file shrink while it is read).
    bool ReadBlock(std::span<Vector3> positions, const MddAxisFlips& flips = {});

    // The blocks left to read.
    std::uint64_t BlocksLeft() const { return mBlocksLeft; }

private:
    bool mFail(std::string message);

    std::filesystem::path mFile;
    std::ifstream mStream;
    std::uint32_t mFrameCount = 0;
    std::uint32_t mVertexCount = 0;
    std::uint64_t mBlocksLeft = 0;
    std::vector<float> mTimes;
    std::vector<unsigned char> mScratch;
    std::string mError;
};

}  // namespace Plastivox
