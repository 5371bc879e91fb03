// ReadableFileTest.cpp: the path check every reader makes first, and the whole-file read.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "Core/ReadableFile.h"
#include "Support/TestFiles.h"

namespace Plastivox {
namespace {

TEST(ReadableFileTest, RefusesWhatIsNotAnOrdinaryFileOfBoundedSize) {
    const auto dir = Plastivox::Test::ScratchDirectory();
    {
        std::ofstream{dir / "ten.bin", std::ios::binary} << "0123456789";
    }
    // Opening a FIFO for reading blocks until a writer appears, so Read has to refuse this path
    // before opening it or the test hangs.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    std::filesystem::create_symlink(dir / "ten.bin", dir / "link");
    std::filesystem::create_symlink(dir / "nowhere", dir / "dangling");

    struct Case {
        std::filesystem::path Path;
        std::uintmax_t Limit;
        std::string Reason;  // empty: accepted
    };
    // Ten bytes pass with a limit of 10 and fail with 9, so the limit is inclusive. Links are
    // judged by their target, which is why a dangling one counts as missing.
    const Case cases[] = {
        {dir / "ten.bin", 10, ""},
        {dir / "link", 10, ""},
        {dir / "ten.bin", 9, "the file is too large (10 bytes; the limit is 9 bytes)"},
        {dir / "missing", 10, "the file does not exist"},
        {dir / "dangling", 10, "the file does not exist"},
        {dir, 10, "it is a folder, not a file"},
        {dir / "fifo", 10, "it is not a regular file"},
        {"/dev/zero", ReadableFile::DefaultSizeLimit, "it is not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Path.string());
        // 77 is a marker: a refused path must leave the caller's size untouched, while an accepted
        // one overwrites it with 10.
        std::uintmax_t size = 77;
        EXPECT_EQ(ReadableFile::Check(c.Path, c.Limit, &size), c.Reason);
        EXPECT_EQ(size, c.Reason.empty() ? 10u : 77u);
        // The leftover byte shows that Read replaces the old contents on success and empties the
        // vector on refusal.
        std::vector<char> bytes{'x'};
        EXPECT_EQ(ReadableFile::Read(c.Path, bytes, c.Limit), c.Reason);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.Reason.empty() ? "0123456789" : "");
    }
}

TEST(ReadableFileTest, ReadsAnEmptyFile) {
    const auto path = Plastivox::Test::ScratchDirectory() / "empty";
    // Opening and closing the stream creates the file with zero bytes, which counts as success
    // rather than an error.
    std::ofstream{path}.close();
    std::vector<char> bytes{'x'};
    EXPECT_EQ(ReadableFile::Read(path, bytes), "");
    EXPECT_TRUE(bytes.empty());
}

}  // namespace
}  // namespace Plastivox
