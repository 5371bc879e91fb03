// TestFiles.h: paths of test fixtures and scratch files.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace Plastivox::Test {

// A file of tests/Data.
inline std::string DataFile(const std::string& name) {
#ifdef PLASTIVOX_TEST_DATA
    return std::string{PLASTIVOX_TEST_DATA} + "/" + name;
#else
    return "tests/Data/" + name;
#endif
}

// A fresh, empty directory for the running test, under the system's temporary directory.
inline std::filesystem::path ScratchDirectory() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Named after the checkout too, so that test runs of several checkouts on one machine stay
    // out of each other's way (and a rerun still clears its own leftovers).
    const std::size_t checkout = std::hash<std::string>{}(DataFile(""));
    std::string name = std::string{"plastivox-"} + info->test_suite_name() + "-" + info->name() + "-" +
                       std::to_string(checkout % 1000000);
    for (char& c : name)
        if (c == '/') c = '_';
    const auto dir = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace Plastivox::Test
