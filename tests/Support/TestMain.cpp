// TestMain.cpp: main of the test executables that need no GL context but link the program: the
// volume library is initialised once, as the application window does at start-up.
#include <gtest/gtest.h>
#include <openvdb/openvdb.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    openvdb::initialize();
    return RUN_ALL_TESTS();
}
