// VdbFileWriteTest.cpp: a written grid reads back whole, and a write that cannot happen reports
// why and leaves no file.
#include "Geometry/VdbFile.h"

#include <filesystem>

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace Plastivox {
namespace {

TEST(VdbFileWriteTest, AWrittenGridReadsBackWhole) {
    openvdb::initialize();
    QTemporaryDir folder;
    const std::filesystem::path path = folder.filePath("cloud.vdb").toStdString();
    openvdb::FloatGrid::Ptr grid = openvdb::FloatGrid::create(0.0f);
    grid->setName("density");
    // The voxels run into negative coordinates and spread over several tree nodes. The values 0.5
    // to 49.5 are exact in a float and differ from the background 0, so the comparison below can
    // be exact and a lost voxel shows.
    for (int i = 0; i != 50; ++i) grid->tree().setValue(openvdb::Coord{i, -i, 3 * i}, 0.5f + float(i));
    ASSERT_EQ(WriteVdbGrid(path, grid), "");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator{folder.path().toStdString()}, {}), 1) << "no temporary file left";

    const VdbGrids read = ReadVdbGrids(path.string());
    ASSERT_TRUE(read.Grids) << read.Error;
    ASSERT_EQ(read.Grids->size(), 1u);
    // gridPtrCast gives null when the grid is of another type, so the result is checked before it
    // is used.
    const auto back = openvdb::gridPtrCast<openvdb::FloatGrid>(read.Grids->front());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getName(), "density");
    // Together with the loop below, this shows that the 50 voxels written are active and no others
    // are.
    EXPECT_EQ(back->activeVoxelCount(), 50u);
    for (int i = 0; i != 50; ++i) EXPECT_EQ(back->tree().getValue(openvdb::Coord{i, -i, 3 * i}), 0.5f + float(i));
}

TEST(VdbFileWriteTest, AFolderThatIsMissingIsReported) {
    openvdb::initialize();
    QTemporaryDir folder;
    const std::filesystem::path path = folder.filePath("missing/cloud.vdb").toStdString();
    const std::string error = WriteVdbGrid(path, openvdb::FloatGrid::create(0.0f));
    EXPECT_NE(error.find("Cannot write the VDB file"), std::string::npos) << error;
    EXPECT_NE(error.find("cloud.vdb"), std::string::npos) << error;
    // The writer must report the missing folder, not create it.
    EXPECT_FALSE(std::filesystem::exists(path.parent_path()));
}

}  // namespace
}  // namespace Plastivox
