// FuzzReplayTest.cpp: every damaged input of tests/Data/Fuzz/<target>/damaged (the fuzzers'
// minimised findings and the files that once crashed a reader) replayed through the fuzz
// targets' own code, with the outcome expected.txt gives for it.
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FuzzTargets.h"

namespace Plastivox {
namespace {

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream file{path, std::ios::binary};
    return {std::istreambuf_iterator<char>{file}, std::istreambuf_iterator<char>{}};
}

// expected.txt: one line per damaged file, "<file name> <outcome>", the outcome "accepted" or a
// piece of the message the reader must refuse the file with.
TEST(FuzzReplayTest, DamagedInputsGiveTheirExpectedOutcome) {
    std::size_t replayed = 0;
    for (const std::string& target : Fuzz::TargetNames()) {
        SCOPED_TRACE(target);
        const std::filesystem::path folder = std::filesystem::path{PLASTIVOX_TEST_DATA} / "Fuzz" / target;
        ASSERT_TRUE(std::filesystem::is_directory(folder / "seed")) << "every target has a seed corpus";
        ASSERT_FALSE(std::filesystem::is_empty(folder / "seed"));
        std::set<std::string> listed;
        std::ifstream expected{folder / "expected.txt"};
        std::string line;
        while (std::getline(expected, line)) {
            if (line.empty() || line[0] == '#') continue;
            const std::size_t space = line.find(' ');
            ASSERT_NE(space, std::string::npos) << line;
            const std::string name = line.substr(0, space), outcome = line.substr(space + 1);
            SCOPED_TRACE(name);
            listed.insert(name);
            const std::filesystem::path file = folder / "damaged" / name;
            ASSERT_TRUE(std::filesystem::is_regular_file(file));
            const std::string message = Fuzz::RunTarget(target, ReadBytes(file));
            if (outcome == "accepted")
                EXPECT_EQ(message, "");
            else
                EXPECT_NE(message.find(outcome), std::string::npos) << message;
            ++replayed;
        }
        if (std::filesystem::is_directory(folder / "damaged")) {
            for (const auto& entry : std::filesystem::directory_iterator{folder / "damaged"}) {
                EXPECT_TRUE(listed.count(entry.path().filename().string())) << entry.path() << " has no expected outcome";
            }
        }
    }
    EXPECT_GT(replayed, 0u);
}

}  // namespace
}  // namespace Plastivox
