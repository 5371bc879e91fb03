// AtomicFileWriter.h: class Plastivox::AtomicFileWriter, a file written to a temporary file next
// to its target and moved over the target only once it is complete.
//
// So a failed export (no permission, a full disk, a crash half-way) never leaves a truncated file
// where the user expects a good one, and never destroys the file that was there before.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

namespace Plastivox {

class AtomicFileWriter {
public:
    enum class Mode { Text, Binary };

    // Opens the temporary file "<target>.tmp<n>" in the target's folder. Check Error() (or just
    // write and let Commit report it): a failure to open is kept and reported by Commit.
    AtomicFileWriter(std::filesystem::path target, Mode mode);
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;
    // Removes the temporary file unless Commit succeeded.
    ~AtomicFileWriter();

    std::ofstream& Stream() { return mStream; }
    const std::filesystem::path& Target() const { return mTarget; }

    // The first failure so far, empty while all is well.
    const std::string& Error() const { return mError; }

    // Flushes and closes the temporary file and, when every write succeeded, renames it over the
    // target. Returns an empty string on success, otherwise a message naming the target; the
    // target is then left as it was. Further calls return the first result.
    std::string Commit();

private:
    std::filesystem::path mTarget;
    std::filesystem::path mTemporary;
    std::ofstream mStream;
    std::string mError;
    bool mDone = false;
};

}  // namespace Plastivox
