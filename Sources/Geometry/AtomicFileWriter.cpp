/*
 * Writes go to a temporary file beside the target, which Commit renames into place. A failed open
 * is kept in mError, so Commit stops early and returns that message. The destructor deletes the
 * temporary file unless Commit ran and left mError empty.
 */
#include "Geometry/AtomicFileWriter.h"

#include <cerrno>
#include <cstring>
#include <random>
#include <system_error>

#include <fmt/format.h>

namespace Plastivox {

namespace {

std::filesystem::path TemporaryNameFor(const std::filesystem::path& target) {
    // A random suffix keeps two writers of one target (or a stale leftover) apart. One generator
    // per thread: writers run on parallel workers, and a shared one would be a data race.
    thread_local std::mt19937 generator{std::random_device{}()};
    std::filesystem::path name = target;
    // Appended to the full path, so the file stays in the target's folder and the rename needs no
    // copy between volumes: "a.mdd" with 42 gives "a.mdd.tmp0000002a".
    name += fmt::format(".tmp{:08x}", generator());
    return name;
}

}  // namespace

AtomicFileWriter::AtomicFileWriter(std::filesystem::path target, Mode mode)
    : mTarget{std::move(target)}, mTemporary{TemporaryNameFor(mTarget)} {
    const auto openMode = std::ios::out | std::ios::trunc | (mode == Mode::Binary ? std::ios::binary : std::ios::openmode{});
    // Cleared so that a stale code from an earlier call cannot end up in the message.
    errno = 0;
    mStream.open(mTemporary, openMode);
    if (!mStream.is_open())
        mError = fmt::format("Cannot write \"{}\": {}", mTarget.string(),
                             errno != 0 ? std::strerror(errno) : "the file could not be created");
}

AtomicFileWriter::~AtomicFileWriter() {
    if (mDone && mError.empty()) return;
    if (mStream.is_open()) mStream.close();
    std::error_code ignored;
    std::filesystem::remove(mTemporary, ignored);
}

std::string AtomicFileWriter::Commit() {
    if (mDone) return mError;
    mDone = true;
    if (!mError.empty()) return mError;

    // Pushes out buffered bytes first, so that a full disk shows in the stream state before the
    // rename.
    mStream.flush();
    const bool written = mStream.good();
    mStream.close();
    if (!written || mStream.fail()) {
        mError = fmt::format("Cannot write \"{}\": writing failed (is the disk full?)", mTarget.string());
    } else {
        std::error_code error;
        std::filesystem::rename(mTemporary, mTarget, error);
        if (error) mError = fmt::format("Cannot write \"{}\": {}", mTarget.string(), error.message());
    }
    if (!mError.empty()) {
        std::error_code ignored;
        std::filesystem::remove(mTemporary, ignored);
    }
    return mError;
}

}  // namespace Plastivox
