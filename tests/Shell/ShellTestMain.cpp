// ShellTestMain.cpp: main of the shell's test executables. Unlike the other test mains it makes
// no application object: each test builds its own App (or runs the program), as the program
// does, one at a time.
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    return RUN_ALL_TESTS();
}
