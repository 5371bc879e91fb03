// PBRMaterialItemTest.cpp: the PBR material without GL: its attributes in order with their
// defaults, the block following the attributes (opacity clamped, texture bits only for image
// items), the pass it belongs to, and the hidden transforms of every material.
#include "Items/PBRMaterialItem.h"

#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Items/ImageItem.h"
#include "Items/MeshItem.h"
#include "SceneModelFixture.h"

namespace Plastivox {
namespace {

// Adds a PBR material to the scene model, edits its attributes, lets the registry process the
// changes, and then reads what the material derived from them: the parameter block, the opaque
// flag and the hidden flags. Attributes are the input and the block is the output, so the tests
// that edit process again before checking the block. No test needs a GL context.
class PBRMaterialItemTest : public SceneTest::SceneModelTest {
protected:
    // Passing false lets the registry pick a unique name instead of keeping "Material" as given.
    // The processing step runs the material's first update, so callers start with a block already
    // filled from the defaults.
    PBRMaterialItem* AddMaterial() {
        auto* material = new PBRMaterialItem(Root(), "Material");
        Registry::AddItem(material, false);
        Registry::ProcessChanges();
        return material;
    }
};

TEST_F(PBRMaterialItemTest, AttributesInOrderWithTheirDefaults) {
    PBRMaterialItem* material = AddMaterial();
    std::vector<std::string> visible;
    // Hidden attributes, such as the transforms, are skipped. The vector comparison below is
    // order-sensitive, so moving an attribute fails the test as surely as removing one.
    for (const Attribute& attribute : material->Attributes())
        if (!attribute.Hidden) visible.push_back(attribute.Name);
    const std::vector<std::string> expected{"Transmittance", "Albedo", "Albedo Texture", "Metallic",
                                            "Metallic Texture", "Specular", "Specular Texture", "Roughness",
                                            "Roughness Texture", "DielectricIOR", "Coating", "CoatingRoughness",
                                            "CoatingIOR", "Normal Map"};
    EXPECT_EQ(visible, expected);
    EXPECT_EQ(material->Kind(), ItemKind::PBRMaterial);
    EXPECT_TRUE(material->IsOpaque());
    const PBRMaterialBlock& block = material->Block();
    EXPECT_EQ(block.mAlbedo, Vector3{0.8543058f});
    EXPECT_EQ(block.mOpacity, 1.0f);
    EXPECT_EQ(block.mRoughness, 0.0632f);
    EXPECT_EQ(block.mDielectricIOR, 1.5f);
    EXPECT_EQ(block.mHasTex, 0);
    // The upper limit is metadata on the attribute and not part of the block.
    EXPECT_EQ(material->Attributes().Get(PBRMaterialItem::DielectricIORKey).GetMeta<Float>("max")->Data, 8.0f);
}

TEST_F(PBRMaterialItemTest, TheBlockFollowsTheAttributes) {
    PBRMaterialItem* material = AddMaterial();
    material->Attributes().Get(PBRMaterialItem::AlbedoKey).Set<ColorRgb>(Color3{0.1f, 0.2f, 0.3f});
    material->Attributes().Get(PBRMaterialItem::RoughnessKey).Set<Float>(0.5f);
    material->Attributes().Get(PBRMaterialItem::CoatingIORKey).Set<Float>(2.0f);
    Registry::ProcessChanges();
    // The extra parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ(material->Block().mAlbedo, (Vector3{0.1f, 0.2f, 0.3f}));
    EXPECT_EQ(material->Block().mRoughness, 0.5f);
    EXPECT_EQ(material->Block().mCoatingIOR, 2.0f);
}

TEST_F(PBRMaterialItemTest, TransmittanceSetsThePassAndIsClamped) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* Name;
        float Transmittance;
        float Opacity;
        bool Opaque;
    };
    // Opacity is one minus the transmittance limited to 0..1: 3 counts as 1 and gives 0, while -2
    // counts as 0 and gives 1. NaN has to end as fully opaque. One material runs through all the
    // rows, so "Below" also checks the return from transparent to opaque.
    const Case cases[] = {{"Zero", 0.0f, 1.0f, true},   {"Half", 0.5f, 0.5f, false}, {"One", 1.0f, 0.0f, false},
                          {"Above", 3.0f, 0.0f, false}, {"Below", -2.0f, 1.0f, true}, {"NaN", nan, 1.0f, true}};
    PBRMaterialItem* material = AddMaterial();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        material->Attributes().Get(PBRMaterialItem::TransmittanceKey).Set<Float>(c.Transmittance);
        Registry::ProcessChanges();
        EXPECT_EQ(material->Block().mOpacity, c.Opacity);
        EXPECT_EQ(material->IsOpaque(), c.Opaque);
    }
}

TEST_F(PBRMaterialItemTest, TextureBitsOnlyForImageItems) {
    PBRMaterialItem* material = AddMaterial();
    auto* image = new ImageItem(Root(), "Image");
    Registry::AddItem(image, false);
    auto* mesh = new MeshItem(Root(), "Mesh");
    Registry::AddItem(mesh, false);
    Attribute& albedo = material->Attributes().Get(PBRMaterialItem::AlbedoTextureKey);
    Attribute& normal = material->Attributes().Get(PBRMaterialItem::NormalMapKey);

    // The id belongs to a registered item, but one of the wrong kind, so the albedo bit must stay
    // clear.
    albedo.Set<ItemId>(mesh->Id);
    Registry::ProcessChanges();
    EXPECT_EQ(material->Block().mHasTex, 0);
    albedo.Set<ItemId>(image->Id);
    normal.Set<ItemId>(image->Id);
    Registry::ProcessChanges();
    // Albedo owns bit 1 and the normal map bit 16. Both slots may name the same image, giving 17;
    // clearing albedo then leaves 16.
    EXPECT_EQ(material->Block().mHasTex, 1 | 16);
    albedo.Set<ItemId>(0);
    Registry::ProcessChanges();
    EXPECT_EQ(material->Block().mHasTex, 16);
    normal.Set<ItemId>(0xDEADBEEF);  // no such item
    Registry::ProcessChanges();
    EXPECT_EQ(material->Block().mHasTex, 0);
}

TEST_F(PBRMaterialItemTest, MaterialsHideTheirTransforms) {
    PBRMaterialItem* material = AddMaterial();
    // One key each for position, rotation and scale.
    for (const AttributeKey& key : {SceneItem::PositionXKey, SceneItem::RotationHKey, SceneItem::ScaleZKey})
        EXPECT_TRUE(material->Attributes().Get(key).Hidden);
    EXPECT_EQ(material->MaterialBuffer().Id(), 0u);  // no GL before the first draw
}

}  // namespace
}  // namespace Plastivox
