// VolumetricItemTest.cpp: the volume item's build pipeline without GL: gathering the child
// meshes, the level set, the SDF noise displacement, the fog volume and the density image, and
// what every refusal and failure keeps.
#include "Items/VolumetricItem.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <functional>
#include <new>
#include <string>

#include <gtest/gtest.h>
#include <openvdb/tools/LevelSetRebuild.h>
#include <openvdb/tools/LevelSetUtil.h>
#include <openvdb/tools/ValueTransformer.h>

#include "Core/NoiseGenerator.h"
#include "Items/MeshItem.h"
#include "Items/NoiseGeneratorItem.h"
#include "Items/Registry.h"
#include "Items/Scene.h"

namespace Plastivox {
namespace {

class VolumetricItemTest : public ::testing::Test {
protected:
    void SetUp() override {
        Registry::NewScene("World");
        Registry::ProcessChanges();
        SceneChanged = false;
    }
    void TearDown() override {
        Registry::NewScene("World");
        VolumetricItem::VoxelBudget = std::int64_t{1} << 28;
        VolumetricItem::StageHook = nullptr;
    }

    VolumetricItem* AddVolume() {
        auto* volume = new VolumetricItem(Registry::SceneRoot, "Volume");
        Registry::AddItem(volume, false);
        Registry::ProcessChanges();
        return volume;
    }
    MeshItem* AddMesh(const std::string& object, SceneItem* parent) {
        auto* mesh = new MeshItem(Registry::SceneRoot, "Mesh");
        Registry::AddItem(mesh, false);
        TFile file = mesh->Attributes().Get(MeshItem::ObjectKey).Get<File>();
        file.Path = object;
        mesh->Attributes().Get(MeshItem::ObjectKey).Set<File>(file);
        Registry::ProcessChanges();
        if (parent) Registry::Reparent(mesh, parent);
        Registry::ProcessChanges();
        return mesh;
    }
    NoiseGeneratorItem* AddNoise(float min, float max) {
        auto* noise = new NoiseGeneratorItem(Registry::SceneRoot, "Noise Generator");
        Registry::AddItem(noise, false);
        noise->Attributes().Get(NoiseGeneratorItem::MinKey).Set<Float>(min);
        noise->Attributes().Get(NoiseGeneratorItem::MaxKey).Set<Float>(max);
        Registry::ProcessChanges();
        return noise;
    }
    static void Link(VolumetricItem& volume, const AttributeKey& key, SceneItem* noise) {
        volume.Attributes().Get(key).Set<ItemId>(noise ? noise->Id : 0);
        Registry::ProcessChanges();
    }
    template <ValueKind K>
    static void Set(SceneItem& item, const AttributeKey& key, typename K::DataType value) {
        item.Attributes().Get(key).Set<K>(std::move(value));
        Registry::ProcessChanges();
    }
};

TEST_F(VolumetricItemTest, AttributesAndANewVolume) {
    VolumetricItem* volume = AddVolume();
    std::vector<std::string> names;
    for (const Attribute& record : volume->Attributes()) names.push_back(record.Name);
    EXPECT_EQ(std::vector<std::string>(names.begin() + 10, names.end()),
              (std::vector<std::string>{"Grids", "Volume Noise", "SDF Noise", "SDF Amplitude", "Scattering", "Density",
                                        "LightH", "LightP", "Light Amplitude", "Step Size", "Resolution"}));
    EXPECT_TRUE(volume->Attributes().Get(VolumetricItem::GridsKey).Hidden);
    EXPECT_FALSE(volume->Attributes().Get(VolumetricItem::ResolutionKey).Hidden);
    EXPECT_EQ(volume->Kind(), ItemKind::Volumetric);
    EXPECT_EQ(volume->TypeName, "VolumetricItem");
    EXPECT_EQ(volume->mLevelSet, nullptr);
    EXPECT_EQ(volume->mFogVolume, nullptr);
    EXPECT_EQ(volume->ConversionCount(), 0u);
    EXPECT_TRUE(volume->LastError().empty());
}

TEST_F(VolumetricItemTest, SphereAtResolutionTen) {
    VolumetricItem* volume = AddVolume();
    AddMesh("/IcoSphere", volume);
    ASSERT_NE(volume->mLevelSet, nullptr);
    ASSERT_NE(volume->mFogVolume, nullptr);
    EXPECT_NE(volume->mLevelSet, volume->mFogVolume);
    EXPECT_EQ(volume->ConversionCount(), 1u);
    EXPECT_NEAR(volume->mVoxelSize, 0.2f, 1e-5f);
    EXPECT_NEAR(volume->mLevelSet->background(), 5.0f * 0.2f, 1e-4f);  // a band of 5 voxels each side
    EXPECT_EQ(volume->mLevelSet->getGridClass(), openvdb::GRID_LEVEL_SET);
    EXPECT_EQ(volume->mFogVolume->getGridClass(), openvdb::GRID_FOG_VOLUME);

    // The interior of a radius-1 sphere is about 4.19 / 0.008 = 524 voxels; the fog keeps the
    // interior (the exterior band goes).
    const openvdb::Index64 active = volume->mFogVolume->activeVoxelCount();
    EXPECT_GT(active, 350u);
    EXPECT_LT(active, 800u);
    float low = 1e9f, high = -1e9f;
    for (auto it = volume->mFogVolume->cbeginValueOn(); it; ++it) {
        low = std::min(low, *it);
        high = std::max(high, *it);
    }
    EXPECT_GE(low, 0.0f);
    EXPECT_LE(high, 1.0f);
    // The centre lies a whole band (1 unit) deep: the end of the ramp.
    EXPECT_NEAR(volume->mFogVolume->getConstAccessor().getValue(openvdb::Coord(0, 0, 0)), 1.0f, 1e-3f);

    // The density image covers the active box, one texel per voxel.
    const openvdb::Coord size = volume->mFogVolume->evalActiveVoxelBoundingBox().dim();
    EXPECT_EQ(volume->DensityImageSize(), Vector3i(size.x(), size.y(), size.z()));
    EXPECT_EQ(volume->DensityImage().size(), std::size_t(size.x()) * size.y() * size.z());

    // An update without changes gathers but converts nothing; a drawing setting rebuilds nothing.
    const openvdb::FloatGrid::Ptr fog = volume->mFogVolume;
    volume->Update();
    Set<Float>(*volume, VolumetricItem::LightAmplitudeKey, 3.0f);
    EXPECT_EQ(volume->ConversionCount(), 1u);
    EXPECT_EQ(volume->mFogVolume, fog);

    // "Resolution" converts again.
    Set<Integer>(*volume, VolumetricItem::ResolutionKey, 20);
    EXPECT_EQ(volume->ConversionCount(), 2u);
    EXPECT_NEAR(volume->mVoxelSize, 0.1f, 1e-5f);
}

TEST_F(VolumetricItemTest, SdfNoise) {
    VolumetricItem* volume = AddVolume();
    AddMesh("/IcoSphere", volume);
    const openvdb::Index64 plain = volume->mFogVolume->activeVoxelCount();
    const openvdb::FloatGrid::Ptr source = volume->mLevelSet;

    // Min == Max: the noise has no effect; the surface stays (up to the rebuild's rounding).
    NoiseGeneratorItem* flat = AddNoise(0.5f, 0.5f);
    Link(*volume, VolumetricItem::SdfNoiseKey, flat);
    EXPECT_EQ(volume->DisplacementCount(), 1u);
    EXPECT_EQ(volume->mLevelSet, source);  // the source is kept and displaced as a copy
    EXPECT_NEAR(double(volume->mFogVolume->activeVoxelCount()), double(plain), 0.05 * double(plain));
    EXPECT_EQ(volume->mSdfNoise, flat);
    // The set was asked for the active box (Z, Y, X) of the source.
    const openvdb::Coord size = source->evalActiveVoxelBoundingBox().dim();
    EXPECT_EQ(flat->mSize3D, (std::array<std::int32_t, 3>{size.z(), size.y(), size.x()}));

    // Noise remapped into [1/3, 1] everywhere moves the surface out: more voxels.
    NoiseGeneratorItem* positive = AddNoise(-2.0f, 1.0f);
    Link(*volume, VolumetricItem::SdfNoiseKey, nullptr);
    Set<Float>(*volume, VolumetricItem::SdfAmplitudeKey, 0.4f);
    const openvdb::Index64 narrow = volume->mFogVolume->activeVoxelCount();
    Link(*volume, VolumetricItem::SdfNoiseKey, positive);
    EXPECT_GT(volume->mFogVolume->activeVoxelCount(), narrow + narrow / 4);

    // An edit of the linked noise displaces again without converting the meshes.
    const std::uint64_t conversions = volume->ConversionCount(), displacements = volume->DisplacementCount();
    Set<Integer>(*positive, NoiseGeneratorItem::SeedKey, 99);
    EXPECT_EQ(volume->ConversionCount(), conversions);
    EXPECT_EQ(volume->DisplacementCount(), displacements + 1);

    // Back to no link: a plain copy of the source as fog.
    Link(*volume, VolumetricItem::SdfNoiseKey, nullptr);
    EXPECT_EQ(volume->mSdfNoise, nullptr);
    EXPECT_EQ(volume->mFogVolume->activeVoxelCount(), narrow);

    // A link to an item that is not a noise generator leaves the previous link.
    Link(*volume, VolumetricItem::VolumeNoiseKey, positive);
    Link(*volume, VolumetricItem::VolumeNoiseKey, volume->GetFirstChild());
    EXPECT_EQ(volume->mVolumeNoise, positive);
}

// The displacement asks for a (Z, Y, X) set of the box instead of the cube of its largest side;
// every voxel gets the same noise value, so the result is the same bit for bit.
TEST_F(VolumetricItemTest, ElongatedBoxDisplacedLikeTheCubeSet) {
    VolumetricItem* volume = AddVolume();
    MeshItem* mesh = AddMesh("/Cube", volume);
    Set<Float>(*mesh, SceneItem::ScaleXKey, 3.0f);
    Set<Float>(*mesh, SceneItem::ScaleZKey, 0.5f);
    NoiseGeneratorItem* noise = AddNoise(-1.0f, 1.0f);
    Set<Float>(*noise, NoiseGeneratorItem::AxisScaleXKey, 2.0f);  // unequal scales show any axis swap
    Set<Float>(*noise, NoiseGeneratorItem::AxisScaleZKey, 0.5f);
    Link(*volume, VolumetricItem::SdfNoiseKey, noise);
    ASSERT_NE(volume->mFogVolume, nullptr);

    // The reference: an n^3 set read at ((z - min.z) n + (y - min.y)) n + (x - min.x).
    const openvdb::FloatGrid::Ptr grid = volume->mLevelSet->deepCopy();
    const openvdb::CoordBBox box = grid->evalActiveVoxelBoundingBox();
    const openvdb::Coord dim = box.dim();
    ASSERT_GT(dim.x(), 2 * dim.z());  // elongated
    const std::int32_t n = std::max({dim.x(), dim.y(), dim.z()});
    NoiseGenerator generator = dynamic_cast<NoiseGenerator&>(noise->Generator3D());
    std::vector<float> set(std::size_t(n) * n * n);
    generator.FillNoiseSet(set.data(), 0, 0, 0, n, n, n, (1.0f / noise->mScale) * (1.0f / (10.0f * 0.1f)));
    const float amplitude = 1.0f, min = -1.0f, scale = 1.0f / (1.0f - -1.0f);
    openvdb::tools::foreach(grid->beginValueOn(), [&](const openvdb::FloatGrid::ValueOnIter& it) {
        const openvdb::Coord c = it.getCoord() - box.min();
        const float s = set[(std::size_t(c.z()) * n + c.y()) * n + c.x()];
        it.setValue(*it - (s - min) * scale * amplitude);
    });
    openvdb::FloatGrid::Ptr expected = openvdb::tools::levelSetRebuild(*grid);
    openvdb::tools::sdfToFogVolume(*expected);

    EXPECT_EQ(volume->mFogVolume->activeVoxelCount(), expected->activeVoxelCount());
    std::size_t differences = 0;
    auto accessor = volume->mFogVolume->getConstAccessor();
    for (auto it = expected->cbeginValueOn(); it; ++it)
        differences += !(accessor.isValueOn(it.getCoord()) && accessor.getValue(it.getCoord()) == *it);
    EXPECT_EQ(differences, 0u);
}

TEST_F(VolumetricItemTest, MeshesAreMergedWhereTheyStand) {
    VolumetricItem* volume = AddVolume();
    AddMesh("/IcoSphere", volume);
    MeshItem* second = AddMesh("/IcoSphere", nullptr);
    Set<Float>(*second, SceneItem::PositionXKey, 4.0f);
    const std::uint64_t before = volume->ConversionCount();
    Registry::Reparent(second, volume);
    Registry::ProcessChanges();
    // One list, one conversion, both spheres in the one level set.
    EXPECT_EQ(volume->ConversionCount(), before + 1);
    EXPECT_EQ(volume->mPoints.size(), 2 * second->DeformedPositions().size());
    auto accessor = volume->mFogVolume->getConstAccessor();
    const float v = volume->mVoxelSize;
    EXPECT_GT(accessor.getValue(openvdb::Coord(0, 0, 0)), 0.99f);
    EXPECT_GT(accessor.getValue(openvdb::Coord(int(std::lround(4.0f / v)), 0, 0)), 0.99f);

    // Moving a child moves it in the volume; removing it takes it out.
    Set<Float>(*second, SceneItem::PositionXKey, -4.0f);
    EXPECT_GT(volume->mFogVolume->getConstAccessor().getValue(openvdb::Coord(int(std::lround(-4.0f / v)), 0, 0)), 0.99f);
    const std::uint64_t moved = volume->ConversionCount();
    Registry::Reparent(second, Registry::SceneRoot);
    Registry::ProcessChanges();
    EXPECT_EQ(volume->ConversionCount(), moved + 1);
    EXPECT_EQ(volume->mFogVolume->getConstAccessor().getValue(openvdb::Coord(int(std::lround(-4.0f / v)), 0, 0)), 0.0f);
    EXPECT_EQ(volume->mPoints.size(), second->DeformedPositions().size());

    // A disabled mesh is not gathered; the last mesh gone leaves no output.
    Registry::ToggleDisabled(volume->GetFirstChild()->Id);
    Registry::ProcessChanges();
    EXPECT_EQ(volume->mLevelSet, nullptr);
    EXPECT_EQ(volume->mFogVolume, nullptr);
    EXPECT_TRUE(volume->DensityImage().empty());
}

TEST_F(VolumetricItemTest, RefusalsKeepThePreviousState) {
    VolumetricItem* volume = AddVolume();
    MeshItem* mesh = AddMesh("/IcoSphere", volume);
    // Runs the edit and checks that it was refused with the item's name and nothing changed.
    const auto expectRefused = [&](const char* what, const std::string& phrase, const std::function<void()>& edit) {
        SCOPED_TRACE(what);
        const openvdb::FloatGrid::Ptr levelSet = volume->mLevelSet, fog = volume->mFogVolume;
        const std::vector<float> image = volume->DensityImage();
        ASSERT_NE(fog, nullptr);
        edit();
        EXPECT_NE(volume->LastError().find("Volume \"" + volume->Name + "\""), std::string::npos) << volume->LastError();
        EXPECT_NE(volume->LastError().find(phrase), std::string::npos) << volume->LastError();
        EXPECT_EQ(volume->mLevelSet, levelSet);
        EXPECT_EQ(volume->mFogVolume, fog);
        EXPECT_EQ(volume->DensityImage(), image);
    };

    expectRefused("budget", "exceed the budget", [&] {
        VolumetricItem::VoxelBudget = 1000;
        Set<Integer>(*volume, VolumetricItem::ResolutionKey, 40);
        VolumetricItem::VoxelBudget = std::int64_t{1} << 28;
    });
    expectRefused("resolution 0", "below 1", [&] { Set<Integer>(*volume, VolumetricItem::ResolutionKey, 0); });
    Set<Integer>(*volume, VolumetricItem::ResolutionKey, 10);
    EXPECT_TRUE(volume->LastError().empty());

    expectRefused("flat", "flat or empty", [&] { Set<Float>(*mesh, SceneItem::ScaleYKey, 0.0f); });
    Set<Float>(*mesh, SceneItem::ScaleYKey, 1.0f);
    EXPECT_TRUE(volume->LastError().empty());

    expectRefused("not a number", "not numbers", [&] { Set<Float>(*mesh, SceneItem::PositionXKey, std::nanf("")); });
    Set<Float>(*mesh, SceneItem::PositionXKey, 0.0f);

    std::vector<std::uint32_t> corrupt(mesh->mTriangles.begin(), mesh->mTriangles.end());
    corrupt[4] = 1'000'000;
    const std::span<const std::uint32_t> kept = mesh->mTriangles;
    expectRefused("indices", "beyond its", [&] {
        mesh->mTriangles = corrupt;
        Set<Integer>(*volume, VolumetricItem::ResolutionKey, 11);
        mesh->mTriangles = kept;
    });
}

TEST(VolumetricItemVoxelCountTest, CountsWithoutOverflow) {
    using openvdb::Coord;
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
    constexpr std::int32_t low = std::numeric_limits<std::int32_t>::min(), high = std::numeric_limits<std::int32_t>::max();
    const struct {
        openvdb::CoordBBox Box;
        std::int64_t Count;
    } cases[] = {
        {openvdb::CoordBBox{}, 0},
        {openvdb::CoordBBox{Coord{0}, Coord{0}}, 1},
        {openvdb::CoordBBox{Coord{-1, 0, 2}, Coord{0, 2, 5}}, 2 * 3 * 4},
        {openvdb::CoordBBox{Coord{0}, Coord{4194303}}, most},  // 2^66: wrapped to 0 in 64 bits
        {openvdb::CoordBBox{Coord{0}, Coord{2097152}}, most},  // (2^21 + 1)^3: wrapped negative
        {openvdb::CoordBBox{Coord{low}, Coord{high}}, most},   // dim() itself overflows
    };
    for (const auto& c : cases) EXPECT_EQ(VolumetricItem::VoxelCount(c.Box), c.Count) << c.Box;
}

TEST(VolumetricItemDensityTest, NegativeDensitiesMarchAsEmpty) {
    EXPECT_EQ(VolumetricShader::UsableDensity(-2.0f), 0.0f);
    EXPECT_EQ(VolumetricShader::UsableDensity(-std::numeric_limits<float>::infinity()), 0.0f);
    EXPECT_EQ(VolumetricShader::UsableDensity(0.0f), 0.0f);
    EXPECT_EQ(VolumetricShader::UsableDensity(3.5f), 3.5f);
}

TEST_F(VolumetricItemTest, AFileGridSpanningTheCoordinateRangeIsRefused) {
    // Two active voxels far apart: their box holds 2^66 voxels, which a 64-bit product wraps to 0.
    openvdb::FloatGrid::Ptr grid = openvdb::FloatGrid::create(0.0f);
    grid->setName("density");
    grid->setGridClass(openvdb::GRID_FOG_VOLUME);
    grid->tree().setValue(openvdb::Coord{0}, 1.0f);
    grid->tree().setValue(openvdb::Coord{4194303}, 1.0f);
    const std::string path = ::testing::TempDir() + "far-apart.vdb";
    {
        openvdb::io::File file{path};
        file.write(openvdb::GridCPtrVec{grid});
    }
    auto* volume = new VolumetricItem(Registry::SceneRoot, "Volume", path);
    ASSERT_TRUE(volume->ImportError().empty()) << volume->ImportError();
    Registry::AddItem(volume, false);
    Registry::ProcessChanges();
    EXPECT_NE(volume->LastError().find("exceeds the budget"), std::string::npos) << volume->LastError();
    EXPECT_TRUE(volume->DensityImage().empty());
    std::remove(path.c_str());
}

TEST_F(VolumetricItemTest, FailingStagesKeepThePreviousState) {
    VolumetricItem* volume = AddVolume();
    AddMesh("/IcoSphere", volume);
    NoiseGeneratorItem* noise = AddNoise(-1.0f, 1.0f);
    Link(*volume, VolumetricItem::SdfNoiseKey, noise);

    struct Injection {
        const char* Stage;
        int Kind;  // 0 an OpenVDB error, 1 out of memory
    };
    for (const Injection injection : {Injection{"convert", 0}, Injection{"displace", 1}, Injection{"fog", 0},
                                      Injection{"texture", 1}}) {
        SCOPED_TRACE(injection.Stage);
        const openvdb::FloatGrid::Ptr levelSet = volume->mLevelSet, fog = volume->mFogVolume;
        ASSERT_NE(fog, nullptr);
        static Injection current;
        current = injection;
        VolumetricItem::StageHook = [](const char* stage) {
            if (std::string{stage} != current.Stage) return;
            if (current.Kind == 0) throw openvdb::RuntimeError("injected");
            throw std::bad_alloc{};
        };
        Set<Integer>(*volume, VolumetricItem::ResolutionKey, 12);
        VolumetricItem::StageHook = nullptr;
        EXPECT_FALSE(volume->LastError().empty());
        EXPECT_EQ(volume->mLevelSet, levelSet);
        EXPECT_EQ(volume->mFogVolume, fog);
        Set<Integer>(*volume, VolumetricItem::ResolutionKey, 10);
        EXPECT_TRUE(volume->LastError().empty()) << volume->LastError();
    }
}

TEST_F(VolumetricItemTest, ChangesWhileDisabledAreBuiltOnEnable) {
    VolumetricItem* volume = AddVolume();
    AddMesh("/IcoSphere", volume);
    Registry::ToggleDisabled(volume->Id);
    Registry::ProcessChanges();
    Set<Integer>(*volume, VolumetricItem::ResolutionKey, 20);
    EXPECT_NEAR(volume->mVoxelSize, 0.2f, 1e-5f);
    Registry::ToggleDisabled(volume->Id);
    Registry::ProcessChanges();
    EXPECT_NEAR(volume->mVoxelSize, 0.1f, 1e-5f);
}

TEST_F(VolumetricItemTest, VolumeNoiseScalesTheDensities) {
    VolumetricItem* volume = AddVolume();
    AddMesh("/IcoSphere", volume);
    const std::vector<float> plain = volume->DensityImage();
    const std::uint64_t conversions = volume->ConversionCount();
    // Min == Max: factor 1, the image is unchanged.
    NoiseGeneratorItem* flat = AddNoise(0.0f, 0.0f);
    Link(*volume, VolumetricItem::VolumeNoiseKey, flat);
    EXPECT_EQ(volume->DensityImage(), plain);
    // A real remap lowers some densities and never raises one; nothing is converted again.
    NoiseGeneratorItem* noise = AddNoise(-1.0f, 1.0f);
    Link(*volume, VolumetricItem::VolumeNoiseKey, noise);
    const std::vector<float>& masked = volume->DensityImage();
    ASSERT_EQ(masked.size(), plain.size());
    std::size_t lowered = 0;
    for (std::size_t i = 0; i != plain.size(); ++i) {
        EXPECT_LE(masked[i], plain[i]);
        lowered += masked[i] < plain[i];
    }
    EXPECT_GT(lowered, plain.size() / 10);
    EXPECT_EQ(volume->ConversionCount(), conversions);
}

}  // namespace
}  // namespace Plastivox
