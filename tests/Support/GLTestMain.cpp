// GLTestMain.cpp: main of the GL test executables. GL tests need a QGuiApplication for Qt's
// offscreen surfaces; the fixture makes the context. Death tests re-run the executable for
// each expected death ("threadsafe" style), since Qt has started threads by then. Executables
// that link the program initialise the volume library, as the application window does.
#include <gtest/gtest.h>

#include <QGuiApplication>

#ifdef PLASTIVOX_WITH_OPENVDB
#include <openvdb/openvdb.h>
#endif

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QGuiApplication app(argc, argv);
#ifdef PLASTIVOX_WITH_OPENVDB
    openvdb::initialize();
#endif
    return RUN_ALL_TESTS();
}
