// ItemClassRegistryTest.cpp: the registered classes, their order, first-registration-wins and
// what each factory builds.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Items/AttributeKey.h"
#include "Items/Registry.h"
#include "Items/Scene.h"
#include "Items/SceneItem.h"
#include "Items/SceneModelFixture.h"
#include "SceneFile/ItemClassRegistry.h"
#include "SceneFile/RegisterItemClasses.h"

namespace Plastivox {
namespace {

// Every class a scene file may name, in registration order. Classes still to be built are
// missing from the registry but must not appear out of order.
const std::vector<std::string> kAllClasses = {
    "CameraItem", "EnvironmentItem", "GridItem", "ImageItem", "MatCapMaterialItem", "MeshItem",
    "NoiseGeneratorItem", "NullItem", "PBRMaterialItem", "VolumetricItem", "BendEffect", "DeformStack",
    "MeltEffect", "RippleEffect", "SmoothEffect", "SpherifyEffect", "TaperEffect", "TransformEffect",
    "TwistEffect", "VertexCacheEffect", "VertexMorphEffect"};

// Names that must be in the registry, wherever they stand in it. A name found only in kAllClasses
// may be absent from the registry; a name listed here may not. The two lists hold the same 21
// names now, so dropping the registration of one class fails the first test below.
const std::vector<std::string> kBuiltClasses = {
    "CameraItem", "EnvironmentItem", "GridItem", "ImageItem", "MatCapMaterialItem", "MeshItem", "NoiseGeneratorItem",
    "NullItem", "PBRMaterialItem", "VolumetricItem", "BendEffect",
    "DeformStack", "MeltEffect", "RippleEffect", "SmoothEffect", "SpherifyEffect", "TaperEffect",
    "TransformEffect", "TwistEffect", "VertexCacheEffect", "VertexMorphEffect"};

class ItemClassRegistryTest : public SceneTest::SceneModelTest {
protected:
    // Runs before each test, so in one process the classes are registered again and again. That
    // works because a repeated call adds nothing, which the first test checks.
    void SetUp() override {
        SceneModelTest::SetUp();
        RegisterItemClasses();
    }

    // Looks the factory up by class name and calls it with the root as parent. It uses EXPECT_NE
    // because ASSERT macros work only in functions returning void, so an unknown name is reported
    // and gives null.
    SceneItem* Make(const std::string& className, const std::string& name) {
        const ItemFactory* factory = ItemClassRegistry::Find(className);
        EXPECT_NE(factory, nullptr) << className;
        return factory ? (*factory)(Root(), name) : nullptr;
    }

    // Returns a reference into the item's own attribute record, not a copy. K must be the kind the
    // attribute holds, such as Float for "FieldOfView".
    template <ValueKind K>
    static const typename K::DataType& Value(SceneItem* item, const char* attribute) {
        return item->Attributes().Get(AttributeKey{attribute}).Get<K>();
    }
};

TEST_F(ItemClassRegistryTest, RegistersTheClassesInTheirOrder) {
    const std::vector<std::string>& names = ItemClassRegistry::ClassNames();
    EXPECT_EQ(names.size(), ItemClassRegistry::Size());
    for (const std::string& name : kBuiltClasses)
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    // Registration order is the fixed order with the missing classes left out.
    std::vector<std::string> expected;
    // The filter keeps the fixed order: were only GridItem unregistered, expected would start
    // CameraItem, EnvironmentItem, ImageItem. A registered class missing from kAllClasses makes
    // names the longer list and fails the comparison, so a new class has to be added there in its
    // place.
    for (const std::string& name : kAllClasses)
        if (ItemClassRegistry::Find(name)) expected.push_back(name);
    EXPECT_EQ(names, expected);
    // Calling it again adds nothing.
    const std::size_t size = ItemClassRegistry::Size();
    RegisterItemClasses();
    EXPECT_EQ(ItemClassRegistry::Size(), size);
}

TEST_F(ItemClassRegistryTest, NamesAreCaseSensitiveWholeStrings) {
    // One exact hit, then near misses: another case, a prefix, a trailing space and the empty
    // string. None may match.
    EXPECT_NE(ItemClassRegistry::Find("CameraItem"), nullptr);
    EXPECT_EQ(ItemClassRegistry::Find("cameraItem"), nullptr);
    EXPECT_EQ(ItemClassRegistry::Find("CameraIte"), nullptr);
    EXPECT_EQ(ItemClassRegistry::Find("CameraItem "), nullptr);
    EXPECT_EQ(ItemClassRegistry::Find(""), nullptr);
}

TEST_F(ItemClassRegistryTest, FirstRegistrationWins) {
    bool called = false;
    // SetUp has already taken this name, so the second factory must be ignored. If it replaced the
    // first, Make would set called and return null.
    RegisterItemClass("MeshItem", [&called](Scene*, std::string) -> SceneItem* {
        called = true;
        return nullptr;
    });
    SceneItem* mesh = Make("MeshItem", "Mesh");
    EXPECT_FALSE(called);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->TypeName, "MeshItem");
}

// Every factory builds an item of its own class under the root, named as asked, unregistered,
// and without a GL context (this test has none).
TEST_F(ItemClassRegistryTest, EveryFactoryBuildsItsClass) {
    // Walks the registry's own list, so a newly registered class is covered without a change here.
    for (const std::string& className : ItemClassRegistry::ClassNames()) {
        SceneItem* item = Make(className, "Item of " + className);
        ASSERT_NE(item, nullptr) << className;
        EXPECT_EQ(item->TypeName, className);
        EXPECT_EQ(item->Name, "Item of " + className);
        EXPECT_EQ(item->GetParent(), Root());
        // Adding the item to the registry is left to the caller of the factory.
        EXPECT_EQ(Registry::Find(item->Id), nullptr);
    }
}

TEST_F(ItemClassRegistryTest, FactoryDefaults) {
    SceneItem* camera = Make("CameraItem", "Camera");
    EXPECT_EQ(Value<Float>(camera, "FieldOfView"), 47.92f);
    EXPECT_EQ(Value<Float>(camera, "AspectRatio"), 1.0f);
    EXPECT_EQ(Value<Float>(camera, "NearClipping"), 0.01f);
    EXPECT_EQ(Value<Float>(camera, "FarClipping"), 1000.0f);

    SceneItem* grid = Make("GridItem", "Grid");
    EXPECT_EQ(Value<Integer>(grid, "HalfSize"), 10);
    EXPECT_EQ(Value<ColorRgba>(grid, "Color"), (Color4{0.0f, 0.0f, 0.0f, 48.0f / 255.0f}));
    // Pins the exact bits of 48/255, about 0.1882353, so that a nearby float does not pass.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(Value<ColorRgba>(grid, "Color").a), 0x3e40c0c1u);

    SceneItem* null = Make("NullItem", "Null");
    EXPECT_EQ(Value<ColorRgba>(null, "Color"), (Color4{0.5f, 1.0f, 0.5f, 0.75f}));
    EXPECT_EQ(Value<ColorRgba>(null, "LinkColor"), (Color4{1.0f, 1.0f, 1.0f, 0.75f}));
}

}  // namespace
}  // namespace Plastivox
