/*
 * Vets a path by its metadata alone, then loads the file in one piece. Read runs Check on the
 * path, opens it, and repeats the type and size tests on the descriptor, because the path may name
 * something else by then. Failures come back as a non-empty phrase, so an empty string means
 * success.
 */
#include "Core/ReadableFile.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

namespace Plastivox {

namespace {

std::string TooLarge(std::uintmax_t size, std::uintmax_t limit) {
    return fmt::format("the file is too large ({} bytes; the limit is {} bytes)", size, limit);
}

// Closes the descriptor on every way out.
struct Descriptor {
    int Fd = -1;
    ~Descriptor() {
        // 0 is a valid descriptor; only the -1 of a failed open is skipped.
        if (Fd >= 0) ::close(Fd);
    }
};

}  // namespace

std::string ReadableFile::Check(const std::filesystem::path& path, std::uintmax_t sizeLimit, std::uintmax_t* size) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    // Tested before the error code, which a missing path may set as well; the other order would
    // give the vaguer message.
    if (status.type() == std::filesystem::file_type::not_found) return "the file does not exist";
    if (error) return fmt::format("cannot examine the file ({})", error.message());
    if (std::filesystem::is_directory(status)) return "it is a folder, not a file";
    if (!std::filesystem::is_regular_file(status)) return "it is not a regular file";
    const std::uintmax_t bytes = std::filesystem::file_size(path, error);
    if (error) return fmt::format("cannot examine the file ({})", error.message());
    if (bytes > sizeLimit) return TooLarge(bytes, sizeLimit);
    // Written only on success; a refused path leaves the caller's value untouched.
    if (size != nullptr) *size = bytes;
    return {};
}

std::string ReadableFile::Read(const std::filesystem::path& path, std::vector<char>& bytes, std::uintmax_t sizeLimit) {
    bytes.clear();
    if (std::string reason = Check(path, sizeLimit); !reason.empty()) return reason;

    // Non-blocking, so that a FIFO put in place after the check cannot stall the open; fstat on
    // the descriptor then says what was really opened.
    Descriptor file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    if (file.Fd < 0) return fmt::format("cannot open the file ({})", std::strerror(errno));
    struct stat info {};
    if (::fstat(file.Fd, &info) != 0) return fmt::format("cannot examine the file ({})", std::strerror(errno));
    if (!S_ISREG(info.st_mode)) return "it is not a regular file";
    const auto size = static_cast<std::uintmax_t>(info.st_size);
    if (size > sizeLimit) return TooLarge(size, sizeLimit);

    bytes.resize(static_cast<std::size_t>(size));
    std::size_t done = 0;
    // One read may deliver fewer bytes than asked for, so each pass continues at offset done.
    while (done < bytes.size()) {
        const ssize_t got = ::read(file.Fd, bytes.data() + done, bytes.size() - done);
        // A signal interrupted the call before it transferred anything, so the same range is
        // requested again.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            bytes.clear();
            return fmt::format("cannot read the file ({})", std::strerror(errno));
        }
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    char extra = 0;
    // With a recorded size of 100, stopping at 60 means the file shrank, and a 101st byte means it
    // grew. An empty file skips the loop and gets only this probe.
    if (done != bytes.size() || ::read(file.Fd, &extra, 1) > 0) {
        bytes.clear();
        return "the file changed while it was read";
    }
    return {};
}

}  // namespace Plastivox
