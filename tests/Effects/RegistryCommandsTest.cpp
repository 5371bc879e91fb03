// Tests of the registry's composite commands: adding a deform effect with its stack and reference
// null (the "Bend" command from end to end), fitting a reference item to its mesh, and the
// material of a new mesh.
#include <cmath>

#include "Effects/BendEffect.h"
#include "Effects/EffectsFixture.h"
#include "Items/MatCapMaterialItem.h"
#include "Items/NullItem.h"

namespace Plastivox::Test {
namespace {

using RegistryCommandsTest = EffectsTest;

// Keeps the container's own iteration order, so an expected list of several ids has to be written
// in that order.
std::vector<std::uint64_t> SelectionOf() { return {Registry::Selection.begin(), Registry::Selection.end()}; }

float FloatOf(SceneItem* item, const AttributeKey& key) { return item->Attributes().Get(key).Get<Float>(); }

TEST_F(RegistryCommandsTest, BendOnTheSelectedMeshFromEndToEnd) {
    MeshItem* mesh = AddMesh();
    // AddDeformEffect takes its target from the selection, so the test first makes sure that
    // adding the mesh has left it as the sole selected item.
    ASSERT_EQ(SelectionOf(), std::vector<std::uint64_t>{mesh->Id});

    auto* bend = new BendEffect(Root(), "Bend");
    // The second argument asks for a reference null. With false, as in the next test, the effect's
    // reference id stays 0.
    ASSERT_TRUE(Registry::AddDeformEffect(bend, true));

    // The cast gives null for a parent of another type, and the assertion then ends the test
    // before the pointer is used.
    auto* stack = dynamic_cast<DeformStack*>(bend->GetParent());
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->GetParent(), mesh);
    EXPECT_EQ(stack->Name, "Deform Stack (1)");
    EXPECT_EQ(stack->mMesh, mesh);
    // Registration adds the number to the name. The null's name below is built from the numbered
    // one: "Bend (1)" gives "Bend (1) Ref", which gets its own "(1)".
    EXPECT_EQ(bend->Name, "Bend (1)");
    EXPECT_EQ(bend->mStack, stack);

    // The attribute stores an id, not a pointer. The pointer mReferenceItem is checked only after
    // the change processing further down.
    const std::uint64_t referenceId = bend->Attributes().Get(DeformEffect::ReferenceItemKey).Get<ItemId>();
    auto* null = dynamic_cast<NullItem*>(Registry::Find(referenceId));
    ASSERT_NE(null, nullptr);
    EXPECT_EQ(null->Name, "Bend (1) Ref (1)");
    EXPECT_EQ(null->GetParent(), Root());
    EXPECT_FLOAT_EQ(FloatOf(null, NullItem::SizeKey), 0.1f);
    // The mesh has dropped out of the selection; the new null and the effect have taken its place.
    EXPECT_EQ(SelectionOf(), (std::vector<std::uint64_t>{null->Id, bend->Id}));
    for (const std::uint64_t id : {mesh->Id, stack->Id, bend->Id}) EXPECT_EQ(Registry::Expanded.count(id), 1u);

    std::vector<std::string> shown;
    for (const Attribute& record : bend->Attributes())
        if (!record.Hidden) shown.push_back(record.Name);
    EXPECT_EQ(shown, (std::vector<std::string>{"Influence", "ReferenceItem", "BendAngle", "BendRadius"}));
    EXPECT_TRUE(bend->Attributes().Get(BendEffect::DrawGizmoKey).Hidden);

    // The next change processing resolves the reference and deforms the mesh.
    SetFloat(bend, BendEffect::BendAngleKey, 180.0f);
    Registry::ProcessChanges();
    EXPECT_EQ(bend->mReferenceItem, null);
    EXPECT_FALSE(mesh->mDeformNeeded);
    // The null sits at the mesh's origin, so the bend frame is the mesh's: the bend of 180
    // degrees over radius 1, rho = 1 / pi, phi = pi x.
    const double pi = 3.14159265358979;
    const std::span<const Vector3> rest = Rest(mesh);
    for (std::size_t i = 0; i != rest.size(); ++i) {
        const double x = rest[i].x, y = rest[i].y, z = rest[i].z;
        // 180 degrees is pi radians, and length over angle gives rho = 1 / pi, about 0.318. For
        // the corner (1, 1, 1) phi is pi, so x becomes about 0, y stays 1 and z becomes -(1 +
        // 0.318) - 0.318, about -1.637.
        const double rho = 1.0 / pi, phi = pi * x;
        const Vector3& deformed = Deformed(mesh)[i];
        EXPECT_NEAR(deformed.x, (z + rho) * std::sin(phi), 1e-5) << i;
        EXPECT_NEAR(deformed.y, y, 1e-6) << i;
        EXPECT_NEAR(deformed.z, (z + rho) * std::cos(phi) - rho, 1e-5) << i;
    }

    // Moving the null re-bends the mesh in its frame at the next processing.
    SetFloat(null, SceneItem::PositionXKey, 1.0f);
    Registry::ProcessChanges();
    // Counts the vertices that were compared, so the loop cannot pass by skipping them all.
    std::size_t onPlane = 0;
    for (std::size_t i = 0; i != rest.size(); ++i) {
        // With the null at x = 1, these vertices have x = 0 in its frame. There phi is 0 and z
        // becomes (z + rho) - rho, so they must stay at rest. The exact comparison works because
        // the cube's coordinates are exactly +-1.
        if (rest[i].x != 1.0f) continue;
        ++onPlane;
        EXPECT_NEAR(glm::length(Deformed(mesh)[i] - rest[i]), 0.0f, 1e-5f) << "vertex on the frame's YZ plane " << i;
    }
    // Half of the 24 vertices: 4 on the +X face and 2 on each of the 4 faces next to it.
    EXPECT_EQ(onPlane, 12u);

    // Deleting the null sets the reference back to 0.
    Registry::PendingDelete.insert(null->Id);
    Registry::DeleteItems();
    // The id is already 0 when DeleteItems returns; the effect's pointer is checked after the next
    // processing.
    EXPECT_EQ(bend->Attributes().Get(DeformEffect::ReferenceItemKey).Get<ItemId>(), 0u);
    Registry::ProcessChanges();
    EXPECT_EQ(bend->mReferenceItem, nullptr);
}

TEST_F(RegistryCommandsTest, TheEffectGoesWhereTheSelectionSays) {
    MeshItem* mesh = AddMesh();
    auto* first = new BendEffect(Root(), "Bend");
    ASSERT_TRUE(Registry::AddDeformEffect(first, false));
    auto* stack = dynamic_cast<DeformStack*>(first->GetParent());
    ASSERT_NE(stack, nullptr);
    // Without a null only the effect is selected, and this selection is what decides where the
    // second effect goes.
    EXPECT_EQ(SelectionOf(), std::vector<std::uint64_t>{first->Id});
    EXPECT_EQ(first->Attributes().Get(DeformEffect::ReferenceItemKey).Get<ItemId>(), 0u);

    // The effect selected: into its stack; the stack selected: into it. No second stack.
    auto* second = new BendEffect(Root(), "Bend");
    ASSERT_TRUE(Registry::AddDeformEffect(second, false));
    EXPECT_EQ(second->GetParent(), stack);
    // Adding the second effect changed the selection, so it is emptied first to leave the stack as
    // the only candidate.
    Registry::Selection.clear();
    Registry::Select(stack->Id);
    auto* third = new BendEffect(Root(), "Bend");
    ASSERT_TRUE(Registry::AddDeformEffect(third, false));
    EXPECT_EQ(third->GetParent(), stack);
    EXPECT_EQ(Registry::GetItemsOfKind(ItemKind::DeformStack).size(), 1u);
    // The mesh selected again: its existing stack.
    Registry::Selection.clear();
    Registry::Select(mesh->Id);
    auto* fourth = new BendEffect(Root(), "Bend");
    ASSERT_TRUE(Registry::AddDeformEffect(fourth, false));
    EXPECT_EQ(fourth->GetParent(), stack);

    // A null selected: registered, but under the scene root, and no stack made.
    auto* null = new NullItem(Root(), "Null", Color4{1.0f}, Color4{1.0f});
    // No Select call is needed, since AddItem selects what it registers, as the first test checks
    // for the mesh.
    Registry::AddItem(null, false);
    auto* loose = new BendEffect(Root(), "Bend");
    // Still returns true: a selected item that offers no mesh or stack is not a failure, unlike
    // the empty selection in the next test.
    ASSERT_TRUE(Registry::AddDeformEffect(loose, false));
    EXPECT_EQ(loose->GetParent(), Root());
    EXPECT_EQ(Registry::Find(loose->Id), loose);
    EXPECT_EQ(Registry::GetItemsOfKind(ItemKind::DeformStack).size(), 1u);
}

TEST_F(RegistryCommandsTest, NothingSelectedLeavesNoEffectBehind) {
    AddMesh();
    // AddMesh leaves its mesh selected, which would give the effect a valid target.
    Registry::Selection.clear();
    const std::size_t items = Registry::Items.size();
    // The root's children are counted apart from the registry's items, because an effect could be
    // linked into the tree without being registered.
    std::size_t children = 0;
    for (SceneItem* child = Root()->GetFirstChild(); child; child = child->GetNextSibling()) ++children;

    // The effect is destroyed (the leak checker would report it otherwise).
    EXPECT_FALSE(Registry::AddDeformEffect(new BendEffect(Root(), "Bend"), true));
    EXPECT_EQ(Registry::Items.size(), items);
    std::size_t after = 0;
    for (SceneItem* child = Root()->GetFirstChild(); child; child = child->GetNextSibling()) ++after;
    EXPECT_EQ(after, children);
    EXPECT_TRUE(Registry::GetItemsOfKind(ItemKind::Effect).empty());

    // An id that names no item counts as nothing selected.
    Registry::Selection.insert(0x1234);
    // The call takes over the effect even when it returns false, so the caller keeps no pointer
    // and must not delete it.
    EXPECT_FALSE(Registry::AddDeformEffect(new BendEffect(Root(), "Bend"), false));
    EXPECT_EQ(Registry::Items.size(), items);
}

TEST_F(RegistryCommandsTest, FitToBoundingBox) {
    struct Case {
        const char* Name;
        float RotationH;
        float ScaleX;
        Vector3 Position;
        Vector3 Rotation;  // H, P, B expected
        Vector3 Scale;
    };
    // The cube spans -1 to 1, so its size is 2 on each axis, and the null's expected scale is that
    // size times the mesh's scale. In the last case 2 x 3 gives 6 along X, while position and
    // rotation are taken over from the mesh.
    const Case cases[] = {
        {"at the origin", 0.0f, 1.0f, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {2.0f, 2.0f, 2.0f}},
        {"turned about Y", 90.0f, 1.0f, {0.0f, 0.0f, 0.0f}, {90.0f, 0.0f, 0.0f}, {2.0f, 2.0f, 2.0f}},
        {"moved and scaled", 0.0f, 3.0f, {1.0f, 2.0f, 3.0f}, {0.0f, 0.0f, 0.0f}, {6.0f, 2.0f, 2.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The meshes of earlier cases stay in the scene. Each new mesh becomes the selection, so
        // the effect added below lands on the mesh of its own case.
        MeshItem* mesh = AddMesh();
        SetFloat(mesh, SceneItem::RotationHKey, c.RotationH);
        SetFloat(mesh, SceneItem::ScaleXKey, c.ScaleX);
        SetFloat(mesh, SceneItem::PositionXKey, c.Position.x);
        SetFloat(mesh, SceneItem::PositionYKey, c.Position.y);
        SetFloat(mesh, SceneItem::PositionZKey, c.Position.z);
        auto* bend = new BendEffect(Root(), "Bend");
        ASSERT_TRUE(Registry::AddDeformEffect(bend, true));
        // Needed before GetReferenceItem, because the effect's reference pointer is resolved from
        // the stored id during processing.
        Registry::ProcessChanges();
        SceneItem* null = bend->GetReferenceItem();
        ASSERT_NE(null, nullptr);

        FitToBoundingBox(bend);
        EXPECT_NEAR(FloatOf(null, SceneItem::PositionXKey), c.Position.x, 1e-5f);
        EXPECT_NEAR(FloatOf(null, SceneItem::PositionYKey), c.Position.y, 1e-5f);
        EXPECT_NEAR(FloatOf(null, SceneItem::PositionZKey), c.Position.z, 1e-5f);
        // The angles are in degrees and get a wider tolerance than the positions and scales. The
        // x, y and z of Rotation stand for H, P and B.
        EXPECT_NEAR(FloatOf(null, SceneItem::RotationHKey), c.Rotation.x, 1e-3f);
        EXPECT_NEAR(FloatOf(null, SceneItem::RotationPKey), c.Rotation.y, 1e-3f);
        EXPECT_NEAR(FloatOf(null, SceneItem::RotationBKey), c.Rotation.z, 1e-3f);
        EXPECT_NEAR(FloatOf(null, SceneItem::ScaleXKey), c.Scale.x, 1e-5f);
        EXPECT_NEAR(FloatOf(null, SceneItem::ScaleYKey), c.Scale.y, 1e-5f);
        EXPECT_NEAR(FloatOf(null, SceneItem::ScaleZKey), c.Scale.z, 1e-5f);
        // The fit writes the null's attributes and queues it, but leaves the processing to the
        // caller.
        EXPECT_EQ(Registry::ChangeQueue.count(null->Id), 1u);
    }
}

TEST_F(RegistryCommandsTest, FitToBoundingBoxLeavesADegenerateMeshAlone) {
    MeshItem* mesh = AddMesh();
    // A zero scale flattens the mesh, so its world matrix has no inverse and its box has no
    // height.
    SetFloat(mesh, SceneItem::ScaleYKey, 0.0f);
    auto* bend = new BendEffect(Root(), "Bend");
    ASSERT_TRUE(Registry::AddDeformEffect(bend, true));
    Registry::ProcessChanges();
    SceneItem* null = bend->GetReferenceItem();
    ASSERT_NE(null, nullptr);
    FitToBoundingBox(bend);
    // A fit to the unflattened cube would have given 2 here, so 1 shows that the null kept its
    // initial scale.
    EXPECT_EQ(FloatOf(null, SceneItem::ScaleXKey), 1.0f);
    EXPECT_EQ(FloatOf(null, SceneItem::RotationHKey), 0.0f);
    // Nothing to fit: no effect, no stack, no reference item.
    FitToBoundingBox(nullptr);
    FitToBoundingBox(new BendEffect(Root(), "Loose"));
}

TEST_F(RegistryCommandsTest, AMatCapMaterialRegistersANewMesh) {
    // Deliberately not passed to AddItem: AddMatCapMaterial has to register the mesh as well as
    // the material.
    auto* mesh = new MeshItem(Root(), "Cube");
    // The returned id is the mesh's. The material is reached through the mesh's material
    // attribute, as below.
    const std::uint64_t& id = Registry::AddMatCapMaterial(mesh);
    EXPECT_EQ(id, mesh->Id);
    EXPECT_EQ(mesh->Name, "Cube (1)");
    auto* material = dynamic_cast<MatCapMaterialItem*>(Registry::Find(mesh->Attributes().Get(MeshItem::MaterialKey).Get<ItemId>()));
    ASSERT_NE(material, nullptr);
    // Built from the mesh's name before it was numbered; otherwise it would read "Cube (1)
    // Material (1)".
    EXPECT_EQ(material->Name, "Cube Material (1)");
    EXPECT_EQ(SelectionOf(), std::vector<std::uint64_t>{mesh->Id});
    // One item of each kind shows that neither the mesh nor the material was registered twice.
    EXPECT_EQ(Registry::ItemsByKind[ItemKind::Mesh].size(), 1u);
    EXPECT_EQ(Registry::ItemsByKind[ItemKind::MatCapMaterial].size(), 1u);
}

TEST_F(RegistryCommandsTest, DeletingAMaterialResetsTheMeshesStillBoundToIt) {
    MeshItem* mesh = AddMesh();
    MeshItem* other = AddMesh("/Cube", "Other");
    auto* a = new MatCapMaterialItem(Root(), "A");
    auto* b = new MatCapMaterialItem(Root(), "B");
    Registry::AddItem(a, false);
    Registry::AddItem(b, false);
    // A reference to the live attribute, so the later checks see each assignment and reset without
    // another lookup.
    Attribute& material = mesh->Attributes().Get(MeshItem::MaterialKey);

    Registry::AssignMaterial(mesh->Id, a->Id);
    // Rebinding from A to B is the point of the test: a leftover link from A to this mesh would
    // wrongly clear the attribute when A is deleted.
    Registry::AssignMaterial(mesh->Id, b->Id);
    Registry::AssignMaterial(other->Id, b->Id);
    EXPECT_EQ(material.Get<ItemId>(), b->Id);
    // Not a mesh, not a material: nothing happens.
    Registry::AssignMaterial(a->Id, b->Id);
    Registry::AssignMaterial(mesh->Id, other->Id);
    EXPECT_EQ(material.Get<ItemId>(), b->Id);

    Registry::PendingDelete.insert(a->Id);
    Registry::DeleteItems();
    // The mesh was once bound to A but now holds B's id, so deleting A must leave it alone.
    EXPECT_EQ(material.Get<ItemId>(), b->Id);
    Registry::PendingDelete.insert(b->Id);
    Registry::DeleteItems();
    // Deleting B resets both meshes that hold its id, not just the first one assigned.
    EXPECT_EQ(material.Get<ItemId>(), 0u);
    EXPECT_EQ(other->Attributes().Get(MeshItem::MaterialKey).Get<ItemId>(), 0u);
}

}  // namespace
}  // namespace Plastivox::Test
