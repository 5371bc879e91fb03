// MddWriter.h: class Plastivox::MddWriter, the MDD vertex-cache writer.
//
// The MDD format, all big-endian, no padding: int32 frame count F, int32 vertex count V, F float32
// frame times in seconds, then position blocks of V x (x, y, z) float32: an optional rest block
// (the reader knows from its own setting whether to expect it; the header does not say) and one
// block per frame. Length: 8 + 4F + 12V x (number of blocks).
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "Core/Math.h"
#include "Geometry/AtomicFileWriter.h"
#include "Geometry/MeshExportOptions.h"

namespace Plastivox {

class MddWriter {
public:
    // Opens a temporary file next to `file` and writes the header. A negative frame count is
    // written as 0 (an empty range), never as a negative number.
    MddWriter(const std::filesystem::path& file, int frameCount, std::uint32_t vertexCount);

    // One frame time. A time that is not finite (a playback rate of 0) fails the write instead of
    // going into the file.
    void WriteTime(float seconds);
    // One block of V positions, each through options.Apply. A block of another size fails the
    // write: a reader would misplace every later value.
    void WriteBlock(std::span<const Vector3> positions, const MeshExportOptions& options);

    // The first failure so far, empty while all is well.
    const std::string& Error() const { return mError.empty() ? mFile.Error() : mError; }

    // Closes the file and moves it over the target when every write succeeded; returns the error
    // otherwise (the target is then left as it was).
    std::string Commit();

private:
    void mWrite(std::uint32_t bigEndianBits);

    AtomicFileWriter mFile;
    std::uint32_t mVertexCount = 0;
    std::string mError;
};

}  // namespace Plastivox
