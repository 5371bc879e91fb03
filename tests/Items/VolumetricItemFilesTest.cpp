// VolumetricItemFilesTest.cpp: VDB import into a volume item, the export of its output grid and
// the sequence export, checked with OpenVDB's own reader.
#include "Items/VolumetricItem.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <openvdb/io/Compression.h>
#include <openvdb/io/File.h>

#include "Animation/AnimationPlayerController.h"
#include "Animation/TogglePlayback.h"
#include "Geometry/VdbFile.h"
#include "Items/MeshItem.h"
#include "Items/NoiseGeneratorItem.h"
#include "Items/Registry.h"
#include "Items/Scene.h"
#include "SphereVolume.h"
#include "Support/TestFiles.h"

namespace Plastivox {
namespace {

namespace fs = std::filesystem;

// VDB files are written with OpenVDB, imported into a VolumetricItem and exported again, and the
// results are read back with the library's own reader. On import the chosen grid becomes mLevelSet
// and, if it holds floats, mFogVolume, which is what the export writes. A change to an attribute
// takes effect only after Registry::ProcessChanges, so the helpers call it after each edit. The
// scene and the animation player are shared between tests, so the fixture resets both. Import and
// write functions report failure as text, with an empty string for no error.
AnimationPlayerController& Player() { return GetAnimationPlayerController(); }

// Gives each test an empty scene and a scratch directory, and puts the shared player back to range
// 0 to 120 at frame 0 afterwards.
class VolumetricItemFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        Registry::NewScene("World");
        Registry::ProcessChanges();
        SceneChanged = false;
        Dir = Plastivox::Test::ScratchDirectory();
    }
    void TearDown() override {
        // Playback is switched off before its thread is stopped. A test that failed halfway may
        // still be playing, so the state is checked here and not assumed.
        if (Player().GetPlaying()) TogglePlayback();
        Player().Thread.Stop();
        Player().SetFrameRange(0, 120);
        Player().SetCurrentFrame(0);
        Player().SetFrameChanged(false);
        Registry::NewScene("World");
    }

    // density (float, fog values), an unnamed float grid and temperature (Vec3).
    fs::path WriteThreeGrids() {
        openvdb::FloatGrid::Ptr density = openvdb::FloatGrid::create(0.0f);
        density->setTransform(openvdb::math::Transform::createLinearTransform(0.1));
        // The box includes both corners, so -3 to 4 is 8 voxels on each axis and 512 in all,
        // active because of the last argument. The import test relies on these numbers.
        density->denseFill(openvdb::CoordBBox{openvdb::Coord{-3}, openvdb::Coord{4}}, 0.5f, true);
        density->setName("density");
        // Deliberately gets no name, so that the import has to supply a label for the list.
        openvdb::FloatGrid::Ptr unnamed = openvdb::FloatGrid::create(0.0f);
        unnamed->tree().setValue(openvdb::Coord{1, 2, 3}, 2.0f);
        openvdb::Vec3SGrid::Ptr temperature = openvdb::Vec3SGrid::create();
        temperature->tree().setValue(openvdb::Coord{0}, openvdb::Vec3s{1, 2, 3});
        temperature->setName("temperature");
        const fs::path path = Dir / "three.vdb";
        openvdb::io::File{path.string()}.write({density, unnamed, temperature});
        return path;
    }

    // Returns null when the file cannot be read. The item reaches the Registry only after a good
    // import, so on failure it is still this function's to delete.
    VolumetricItem* Import(const fs::path& path) {
        auto* volume = new VolumetricItem(Registry::SceneRoot, path.filename().string(), path.string());
        if (!volume->ImportError().empty()) {
            delete volume;
            return nullptr;
        }
        Registry::AddItem(volume, false);
        Registry::ProcessChanges();
        return volume;
    }

    static void Choose(VolumetricItem& volume, std::int32_t index) {
        // Works on a copy and sets the whole choice back, so the options are kept and the change
        // goes through Set, where ProcessChanges can pick it up.
        TChoice choice = volume.Attributes().Get(VolumetricItem::GridsKey).Get<Choice>();
        choice.Selected = index;
        volume.Attributes().Get(VolumetricItem::GridsKey).Set<Choice>(choice);
        Registry::ProcessChanges();
    }

    // The grids of a written file, read the library's way.
    static openvdb::GridPtrVecPtr ReadBack(const fs::path& path, std::size_t* fileMetadata = nullptr) {
        openvdb::io::File file{path.string()};
        // False turns off delayed loading, so the grids are fully in memory before the file is
        // closed.
        file.open(false);
        openvdb::GridPtrVecPtr grids = file.getGrids();
        if (fileMetadata) *fileMetadata = file.getMetadata()->metaCount();
        file.close();
        return grids;
    }

    fs::path Dir;
};

TEST_F(VolumetricItemFilesTest, ImportListsEveryGrid) {
    VolumetricItem* volume = Import(WriteThreeGrids());
    ASSERT_NE(volume, nullptr);
    const Attribute& grids = volume->Attributes().Get(VolumetricItem::GridsKey);
    EXPECT_FALSE(grids.Hidden);
    ASSERT_EQ(grids.Get<Choice>().Options.size(), 3u);
    EXPECT_STREQ(grids.Get<Choice>().Options[0], "density");
    EXPECT_STREQ(grids.Get<Choice>().Options[1], "Unnamed Grid");
    EXPECT_STREQ(grids.Get<Choice>().Options[2], "temperature");
    EXPECT_EQ(grids.Get<Choice>().Selected, 0);
    // A loaded volume shows its grid list and hides the resolution; the file without grids in a
    // later test has it the other way round.
    EXPECT_TRUE(volume->Attributes().Get(VolumetricItem::ResolutionKey).Hidden);
    EXPECT_FALSE(volume->mMeshesDirty);

    // The first grid is the source, its values the densities.
    ASSERT_NE(volume->mLevelSet, nullptr);
    EXPECT_EQ(volume->mLevelSet->getName(), "density");
    ASSERT_NE(volume->mFogVolume, nullptr);
    // All 512 voxels of the filled box must arrive, and the density image has the same 8 voxels on
    // each side.
    EXPECT_EQ(volume->mFogVolume->activeVoxelCount(), 8u * 8u * 8u);
    EXPECT_EQ(volume->DensityImageSize(), Vector3i(8));

    // A Vec3 grid leaves nothing to draw or export.
    Choose(*volume, 2);
    EXPECT_EQ(volume->mLevelSet, nullptr);
    EXPECT_EQ(volume->mFogVolume, nullptr);
    EXPECT_TRUE(volume->DensityImage().empty());
    // The empty string means no error, not that a file was written: with no fog volume the export
    // does nothing, as the next check shows.
    EXPECT_EQ(volume->WriteVDBToDisk((Dir / "out.vdb").string()), "");
    EXPECT_FALSE(fs::exists(Dir / "out.vdb"));

    // A float grid again; an index the file does not have is refused.
    Choose(*volume, 1);
    ASSERT_NE(volume->mFogVolume, nullptr);
    // Holding a pointer keeps the old grid alive, so the comparison below cannot be fooled by a
    // new grid placed at the same address.
    const openvdb::FloatGrid::Ptr fog = volume->mFogVolume;
    // Valid indices are 0 to 2. A refused choice sets LastError and leaves the grid in use
    // untouched.
    Choose(*volume, 7);
    EXPECT_NE(volume->LastError().find("not one of the file's 3 grids"), std::string::npos) << volume->LastError();
    EXPECT_EQ(volume->mFogVolume, fog);

    // A child mesh never makes a loaded volume gather.
    auto* mesh = new MeshItem(Registry::SceneRoot, "Mesh");
    Registry::AddItem(mesh, false);
    Registry::Reparent(mesh, volume);
    Registry::ProcessChanges();
    EXPECT_FALSE(volume->mMeshesDirty);
    // Reparenting a mesh under the volume would normally be a reason to convert it; the count
    // shows that no conversion ran at any point in this test.
    EXPECT_EQ(volume->ConversionCount(), 0u);
}

TEST_F(VolumetricItemFilesTest, GridsComeInFileOrder) {
    // Names out of alphabetical order, repeated and empty; each grid told apart by its value.
    const char* names[] = {"zeta", "alpha", "", "zeta", "mid", ""};
    openvdb::GridPtrVec written;
    for (std::size_t i = 0; i != std::size(names); ++i) {
        openvdb::FloatGrid::Ptr grid = openvdb::FloatGrid::create(0.0f);
        // Values run from 1 to 6, so the two grids named "zeta" hold 1 and 4 and can be told
        // apart, and none equals the background of 0.
        grid->tree().setValue(openvdb::Coord{0}, float(i + 1));
        grid->setName(names[i]);
        written.push_back(grid);
    }
    const fs::path path = Dir / "order.vdb";
    openvdb::io::File{path.string()}.write(written);
    // Reads through the project's own reader, because the order it returns is what the item's grid
    // indices refer to.
    const VdbGrids read = ReadVdbGrids(path.string());
    ASSERT_NE(read.Grids, nullptr) << read.Error;
    ASSERT_EQ(read.Grids->size(), std::size(names));
    for (std::size_t i = 0; i != std::size(names); ++i) {
        SCOPED_TRACE(i);
        // The cast gives null for any other grid type, so this also checks that the type survived.
        const auto grid = openvdb::gridPtrCast<openvdb::FloatGrid>((*read.Grids)[i]);
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->getName(), names[i]);
        EXPECT_EQ(grid->tree().getValue(openvdb::Coord{0}), float(i + 1));
    }
}

TEST_F(VolumetricItemFilesTest, UnreadableFilesAddNoItem) {
    // The first path is never created; the other two become a text file and a directory that
    // merely carry the extension.
    std::vector<fs::path> paths{Dir / "missing.vdb", Dir / "text.vdb", Dir / "folder.vdb"};
    std::ofstream{Dir / "text.vdb"} << "not a volume at all\n";
    fs::create_directories(Dir / "folder.vdb");
    {
        // Cut short in the header, in the first grid, and inside the last grid (which the volume
        // library's file reader alone takes for a whole file).
        const fs::path whole = WriteThreeGrids();
        std::ifstream in{whole, std::ios::binary};
        const std::string bytes{std::istreambuf_iterator<char>{in}, {}};
        // The last size drops a single byte, the hardest cut to notice, since everything before it
        // is intact.
        for (const std::size_t size : {std::size_t{40}, bytes.size() / 2, bytes.size() * 9 / 10, bytes.size() - 1}) {
            paths.push_back(Dir / fmt::format("truncated{}.vdb", size));
            // The stream is a temporary and closes at the end of this statement, so the bytes are
            // on disk before the file is imported below.
            std::ofstream{paths.back(), std::ios::binary} << bytes.substr(0, size);
        }
    }
    for (const fs::path& path : paths) {
        SCOPED_TRACE(path.string());
        // Built on the stack and never added to the Registry: a failed import must leave an item
        // that can simply be destroyed.
        VolumetricItem volume{Registry::SceneRoot, "Volume", path.string()};
        const std::string& error = volume.ImportError();
        EXPECT_NE(error.find(path.string()), std::string::npos) << error;
        // One readable line, whatever bytes the damaged file made the library quote.
        EXPECT_LT(error.size(), path.string().size() + 300u) << error;
        // Rules out line breaks and control bytes. The message contains the path, so the scratch
        // path has to be plain ASCII as well.
        EXPECT_TRUE(std::all_of(error.begin(), error.end(), [](char c) { return c >= 0x20 && c < 0x7F; })) << error;
        EXPECT_EQ(error.find("  "), std::string::npos) << error;
        EXPECT_TRUE(volume.mGridNames.empty());
        EXPECT_EQ(volume.mFogVolume, nullptr);
        const VdbGrids read = ReadVdbGrids(path.string());
        EXPECT_EQ(read.Grids, nullptr);
        EXPECT_FALSE(read.Error.empty());
    }
    // A good file without grids: an ordinary empty volume.
    openvdb::io::File{(Dir / "empty.vdb").string()}.write(openvdb::GridCPtrVec{});
    VolumetricItem* empty = Import(Dir / "empty.vdb");
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->Attributes().Get(VolumetricItem::GridsKey).Hidden);
    // The list is never left without an entry: "none" stands in when there is no grid to choose.
    EXPECT_STREQ(empty->Attributes().Get(VolumetricItem::GridsKey).Get<Choice>().Options[0], "none");
    EXPECT_FALSE(empty->Attributes().Get(VolumetricItem::ResolutionKey).Hidden);
}

TEST_F(VolumetricItemFilesTest, ExportWritesOneDefaultGrid) {
    VolumetricItem* volume = VolumeTest::AddSphereVolume();
    ASSERT_NE(volume->mFogVolume, nullptr);
    // Starts at 1 so that the 0 expected below can only come from ReadBack.
    std::size_t fileMetadata = 1;
    // Metadata on the grid itself must travel with it, whereas the file as a whole is expected to
    // carry none.
    volume->mFogVolume->insertMeta("note", openvdb::StringMetadata("kept"));
    // The name has no extension, so the export has to add one: "cloud" is read back as
    // "cloud.vdb".
    ASSERT_EQ(volume->WriteVDBToDisk((Dir / "cloud").string()), "");
    const openvdb::GridPtrVecPtr grids = ReadBack(Dir / "cloud.vdb", &fileMetadata);
    ASSERT_EQ(grids->size(), 1u);
    EXPECT_EQ(fileMetadata, 0u);
    const auto written = openvdb::gridPtrCast<openvdb::FloatGrid>((*grids)[0]);
    ASSERT_NE(written, nullptr);
    // The reader records each grid's compression as it found it: active-mask alone, no Blosc.
    EXPECT_EQ(written->metaValue<std::string>(openvdb::GridBase::META_FILE_COMPRESSION),
              openvdb::io::compressionToString(openvdb::io::COMPRESS_ACTIVE_MASK));
    EXPECT_EQ(written->getName(), "Default");
    EXPECT_EQ(written->getGridClass(), openvdb::GRID_FOG_VOLUME);
    EXPECT_EQ(written->metaValue<std::string>("note"), "kept");
    EXPECT_EQ(written->voxelSize(), volume->mFogVolume->voxelSize());
    EXPECT_EQ(written->activeVoxelCount(), volume->mFogVolume->activeVoxelCount());
    auto accessor = written->getConstAccessor();
    // Compares only voxels active in the source. Together with the equal active counts above, this
    // rules out extra voxels in the file.
    for (auto it = volume->mFogVolume->cbeginValueOn(); it; ++it) ASSERT_EQ(accessor.getValue(it.getCoord()), *it);
    // The item's own grid keeps its name; no temporary file is left.
    EXPECT_NE(volume->mFogVolume->getName(), "Default");
    std::size_t files = 0;
    // Each regular file adds 1, so a total of 1 means cloud.vdb is alone in the directory.
    for (const auto& entry : fs::directory_iterator{Dir}) files += entry.is_regular_file();
    EXPECT_EQ(files, 1u);

    // cloud.raw becomes cloud.vdb (replaced whole).
    ASSERT_EQ(volume->WriteVDBToDisk((Dir / "cloud.raw").string()), "");
    EXPECT_FALSE(fs::exists(Dir / "cloud.raw"));

    // A folder that does not exist: reported, nothing written.
    const std::string error = volume->WriteVDBToDisk((Dir / "no" / "such" / "cloud.vdb").string());
    EXPECT_NE(error.find("cloud.vdb"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(Dir / "no"));
}

TEST_F(VolumetricItemFilesTest, ExportWithVolumeNoise) {
    VolumetricItem* volume = VolumeTest::AddSphereVolume();
    // Perlin noise stepping one lattice unit per voxel is 0 at every voxel: factor (0 + 1) / 2.
    auto* noise = new NoiseGeneratorItem(Registry::SceneRoot, "Noise");
    Registry::AddItem(noise, false);
    TChoice type = noise->Attributes().Get(NoiseGeneratorItem::NoiseTypeKey).Get<Choice>();
    type.Selected = 2;
    noise->Attributes().Get(NoiseGeneratorItem::NoiseTypeKey).Set<Choice>(type);
    noise->Attributes().Get(NoiseGeneratorItem::NoiseFrequencyKey).Set<Float>(0.2f);
    Registry::ProcessChanges();
    // The volume refers to the noise by item id, so the noise must already be in the Registry when
    // the change is processed.
    volume->Attributes().Get(VolumetricItem::VolumeNoiseKey).Set<ItemId>(noise->Id);
    Registry::ProcessChanges();

    ASSERT_EQ(volume->WriteVDBToDisk((Dir / "half.vdb").string()), "");
    const auto written = openvdb::gridPtrCast<openvdb::FloatGrid>((*ReadBack(Dir / "half.vdb"))[0]);
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(written->getName(), "Default");
    // Scaling by noise changes values but not which voxels are active, so the counts must stay
    // equal.
    EXPECT_EQ(written->activeVoxelCount(), volume->mFogVolume->activeVoxelCount());
    auto accessor = written->getConstAccessor();
    // With a factor of (0 + 1) / 2 = 0.5, a density of 1 in the item is 0.5 in the file.
    for (auto it = volume->mFogVolume->cbeginValueOn(); it; ++it)
        ASSERT_FLOAT_EQ(accessor.getValue(it.getCoord()), *it * 0.5f) << it.getCoord();
    // The item's grid is not scaled.
    EXPECT_NEAR(volume->mFogVolume->getConstAccessor().getValue(openvdb::Coord{0}), 1.0f, 1e-3f);
}

TEST_F(VolumetricItemFilesTest, SequenceNamesAndRestoresThePlayer) {
    VolumetricItem* volume = VolumeTest::AddSphereVolume();
    Player().SetFrameRange(10, 12);
    // Frame 3 lies outside the range 10 to 12, so it can only be current afterwards if the export
    // saved and restored it.
    Player().SetCurrentFrame(3);
    ASSERT_EQ(volume->WriteVDBSequence((Dir / "anim.vdb").string()), "");
    // Both ends of the range are exported, which makes three files, each with its frame number
    // padded to four digits.
    for (const char* name : {"anim_0010.vdb", "anim_0011.vdb", "anim_0012.vdb"}) EXPECT_TRUE(fs::exists(Dir / name)) << name;
    EXPECT_EQ(Player().GetCurrentFrame(), 3);
    // The flag is left raised after the export, even though the frame number is the same as before
    // it.
    EXPECT_TRUE(Player().GetFrameChanged());

    ASSERT_EQ(volume->WriteVDBSequence((Dir / "cloud").string()), "");
    EXPECT_TRUE(fs::exists(Dir / "cloud_0010.vdb"));
    // Only the final ".vdb" is taken off before the number is added, so the dot inside "my.cloud"
    // stays.
    ASSERT_EQ(volume->WriteVDBSequence((Dir / "my.cloud.vdb").string()), "");
    EXPECT_TRUE(fs::exists(Dir / "my.cloud_0010.vdb"));
    EXPECT_EQ(VdbSequenceFrameName("my.cloud.vdb", 0), fs::path{"my.cloud_0000.vdb"});
    // The minus sign counts towards the four characters: -3 becomes "-003".
    EXPECT_EQ(VdbSequenceFrameName("smoke.vdb", -3), fs::path{"smoke_-003.vdb"});

    // Frame 11 cannot be written (a folder holds its name): the sequence stops there, reports
    // and still restores the frame.
    fs::create_directories(Dir / "broken_0011.vdb");
    Player().SetCurrentFrame(5);
    const std::string error = volume->WriteVDBSequence((Dir / "broken.vdb").string());
    EXPECT_NE(error.find("broken_0011.vdb"), std::string::npos) << error;
    EXPECT_TRUE(fs::exists(Dir / "broken_0010.vdb"));
    // The missing frame 12 shows that the export stopped at the failure and did not go on to the
    // next frame.
    EXPECT_FALSE(fs::exists(Dir / "broken_0012.vdb"));
    EXPECT_EQ(Player().GetCurrentFrame(), 5);

    // While playing: playback is paused for the export and runs again afterwards.
    Player().SetPlaybackFps(30);
    Player().SetFrameRange(10, 12);
    // The player's thread has to run before playback is toggled on; TearDown stops it again.
    Player().Thread.Start();
    TogglePlayback();
    ASSERT_TRUE(Player().GetPlaying());
    fs::remove_all(Dir / "broken_0011.vdb");
    EXPECT_EQ(volume->WriteVDBSequence((Dir / "playing.vdb").string()), "");
    // The export resumes playback only by restoring the earlier state, so this must be true
    // without another toggle from the test.
    EXPECT_TRUE(Player().GetPlaying());
    EXPECT_TRUE(fs::exists(Dir / "playing_0012.vdb"));
    TogglePlayback();
}

}  // namespace
}  // namespace Plastivox
