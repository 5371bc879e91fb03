// GLTestMain.cpp: main of the GL test executables. GL tests need a QGuiApplication for Qt's
// offscreen surfaces; the fixture makes the context.
#include <gtest/gtest.h>

#include <QGuiApplication>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
