// PanelsGLTestMain.cpp: main of the panels' GL test executable. It makes no application object:
// the fixture makes the program's own (a QApplication, which Qt's file dialogs need), where the
// other GL mains make a QGuiApplication.
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    return RUN_ALL_TESTS();
}
