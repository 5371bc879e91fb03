// ReadableFile.h: struct Plastivox::ReadableFile, the check every file reader makes before it
// opens a path, and a whole-file read built on it.
//
// A path a user picks, or one a scene file names, can lead anywhere: to a folder, a device such
// as /dev/zero (endless bytes), a FIFO (a read that blocks forever) or a file far larger than any
// real one of its kind. Readers call Check first and refuse all of these with a message before
// anything is opened or allocated.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Plastivox {

struct ReadableFile {
    // Large enough for any mesh, picture or scene a user makes on a desktop machine; a reader with
    // a better bound passes its own.
    static constexpr std::uintmax_t DefaultSizeLimit = std::uintmax_t{4} << 30;

    // Empty when `path` names a regular file (symbolic links followed) of at most `sizeLimit`
    // bytes, with its size in *size when size is not null; otherwise the reason, a phrase without
    // the file's name for the caller's own message ("the file does not exist", "it is a folder,
    // not a file", "it is not a regular file", "the file is too large ...").
    static std::string Check(const std::filesystem::path& path, std::uintmax_t sizeLimit = DefaultSizeLimit,
                             std::uintmax_t* size = nullptr);

    // Check, then reads the whole file into `bytes` (replaced). The open descriptor is checked
    // again, so a path swapped for a FIFO or device after the check is refused without blocking,
    // and a file that changes size while it is read is refused too. Returns the reason as Check
    // does; `bytes` is left empty on failure.
    static std::string Read(const std::filesystem::path& path, std::vector<char>& bytes,
                            std::uintmax_t sizeLimit = DefaultSizeLimit);
};

}  // namespace Plastivox
