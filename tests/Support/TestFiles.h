// TestFiles.h: paths of test fixtures and scratch files.
#pragma once

#include <filesystem>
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
    std::string name = std::string{"plastivox-"} + info->test_suite_name() + "-" + info->name();
    for (char& c : name)
        if (c == '/') c = '_';
    const auto dir = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace Plastivox::Test
