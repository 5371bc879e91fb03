// GLTestMain.cpp: main of the GL test executables. GL tests need a QGuiApplication for Qt's
// offscreen surfaces; the fixture makes the context. Death tests re-run the executable for
// each expected death ("threadsafe" style), since Qt has started threads by then.
#include <gtest/gtest.h>

#include <QGuiApplication>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
