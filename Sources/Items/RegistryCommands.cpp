// The composite scene edits of the main menu, the command panel and the deraro tool: adding a
// deform effect to the selected mesh, reference nulls, fitting a reference item to its mesh, and
// the default material of a new mesh.
#include <cmath>

#include "Core/Math.h"
#include "Effects/DeformEffect.h"
#include "Effects/DeformStack.h"
#include "Items/EulerAngles.h"
#include "Items/MatCapMaterialItem.h"
#include "Items/MaterialItem.h"
#include "Items/MeshItem.h"
#include "Items/NullItem.h"
#include "Items/Registry.h"
#include "Items/Scene.h"

namespace Plastivox {

namespace {

// The stack a new effect goes into for the selected item; a selected mesh without one gets one.
DeformStack* StackForSelection(SceneItem& selected) {
    if (auto* mesh = dynamic_cast<MeshItem*>(&selected)) {
        for (SceneItem* child = mesh->GetFirstChild(); child; child = child->GetNextSibling())
            if (auto* stack = dynamic_cast<DeformStack*>(child)) return stack;
        auto* stack = new DeformStack(Registry::SceneRoot, "Deform Stack");
        Registry::AddItem(stack, false);
        Registry::Reparent(stack, mesh);
        return stack;
    }
    if (auto* stack = dynamic_cast<DeformStack*>(&selected)) return stack;
    return dynamic_cast<DeformStack*>(selected.GetParent());
}

void SetFloat(SceneItem& item, const AttributeKey& key, float value) {
    if (Attribute* record = item.Attributes().Find(key)) record->Set<Float>(value);
}

}  // namespace

bool Registry::AddDeformEffect(DeformEffect* effect, const bool& withReference) {
    if (!effect) return false;
    SceneItem* selected = Selection.empty() ? nullptr : FindSceneItem(*Selection.begin());
    if (!selected) {
        // The effect was handed over to be registered; left in the scene unregistered it would
        // be drawn and walked but never reachable, so it goes.
        if (AbstractItem* parent = effect->GetParent()) parent->DeleteChild(effect);
        else delete effect;
        return false;
    }

    DeformStack* stack = StackForSelection(*selected);
    AddItem(effect, false);

    Selection.clear();
    ReactivateActiveTool();
    SceneChanged = true;
    Selection.insert(effect->Id);
    NotifyTools();
    ReactivateActiveTool();
    SceneChanged = true;

    if (stack) {
        // Refused by a stack that has no mesh: the effect stays under the scene root.
        Reparent(effect, stack);
        if (stack->mMesh) ExpandHierarchy(stack->mMesh->Id);
    }
    if (withReference) AddReferenceNull(effect, effect->Name + " Ref", false, 0.1f);
    return true;
}

NullItem* Registry::AddReferenceNull(DeformEffect* effect, std::string name, bool fit, float size) {
    if (!effect) return nullptr;
    auto* null = new NullItem(SceneRoot, std::move(name), Color4{0.5f, 1.0f, 0.5f, 0.75f}, Color4{1.0f, 1.0f, 1.0f, 0.75f});
    AddItem(null, false);
    if (fit) FitToBoundingBox(effect);
    SetFloat(*null, NullItem::SizeKey, size);
    if (Attribute* reference = effect->Attributes().Find(DeformEffect::ReferenceItemKey);
        reference && reference->Holds<ItemId>()) {
        reference->Set<ItemId>(null->Id);
        // Deleting the null sets "ReferenceItem" back to 0.
        AddReference(null->Id, reference);
    }
    Selection.insert(effect->Id);
    NotifyTools();
    ReactivateActiveTool();
    SceneChanged = true;
    return null;
}

void FitToBoundingBox(DeformEffect* effect) {
    if (!effect) return;
    DeformStack* stack = effect->GetStack();
    MeshItem* mesh = stack ? effect->GetMesh() : nullptr;
    SceneItem* reference = effect->GetReferenceItem();
    if (!mesh || !reference) return;
    AbstractItem* parent = reference->GetParent();
    if (!parent) return;
    auto* parentItem = dynamic_cast<SceneItem*>(parent);
    if (!parent->IsScene() && !parentItem) return;

    // The mesh as seen from the reference item's parent.
    Matrix4 m = mesh->AbsoluteTransformation();
    if (parentItem) {
        const Matrix4 parentMatrix = parentItem->AbsoluteTransformation();
        if (!DeformEffect::IsInvertible(parentMatrix)) return;
        m = Math::Inverted(parentMatrix) * m;
    }
    // A zero scale or a shear leaves no rotation to copy: the reference item is left as it was.
    const Vector3 scale = Math::ScalingPart(m);
    if (!(scale.x > 0.0f && scale.y > 0.0f && scale.z > 0.0f) || !DeformEffect::IsInvertible(m)) return;
    const Matrix3 rotation = Math::RotationPart(m);
    if (!Math::IsOrthogonal(rotation)) return;
    const Quaternion q = Math::QuaternionFromMatrix(rotation);

    // Shoemake's quaternion to matrix, row-major, then to static Z, X, Y angles.
    const float n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    const float s = n > 0.0f ? 2.0f / n : 0.0f;
    const float xs = q.x * s, ys = q.y * s, zs = q.z * s;
    const float wx = q.w * xs, wy = q.w * ys, wz = q.w * zs;
    const float xx = q.x * xs, xy = q.x * ys, xz = q.x * zs;
    const float yy = q.y * ys, yz = q.y * zs, zz = q.z * zs;
    const float matrix[16] = {1.0f - (yy + zz), xy - wz, xz + wy, 0.0f,
                              xy + wz, 1.0f - (xx + zz), yz - wx, 0.0f,
                              xz - wy, yz + wx, 1.0f - (xx + yy), 0.0f,
                              0.0f, 0.0f, 0.0f, 1.0f};
    const EulerAngles angles = EulerFromMatrix(matrix, EulerOrderZXYStatic);
    const float a = angles.X, b = angles.Y, c = angles.Z;  // about Z, X, Y
    constexpr float pi = 3.1415927f;

    const Vector3 translation = Math::TranslationPart(m);
    SetFloat(*reference, SceneItem::PositionXKey, translation.x);
    SetFloat(*reference, SceneItem::PositionYKey, translation.y);
    SetFloat(*reference, SceneItem::PositionZKey, translation.z);
    SetFloat(*reference, SceneItem::RotationHKey, c * 180.0f / pi);
    SetFloat(*reference, SceneItem::RotationPKey, b * 180.0f / pi);
    SetFloat(*reference, SceneItem::RotationBKey, a * 180.0f / pi);
    const Matrix4 scaling = Math::Scaling(scale);
    const Range3D& box = mesh->mCachedBoundingBox;
    const Vector3 size = Math::TransformPoint(scaling, box.Max) - Math::TransformPoint(scaling, box.Min);
    SetFloat(*reference, SceneItem::ScaleXKey, size.x);
    SetFloat(*reference, SceneItem::ScaleYKey, size.y);
    SetFloat(*reference, SceneItem::ScaleZKey, size.z);
}

const std::uint64_t& Registry::AddMatCapMaterial(SceneItem* mesh) {
    static const std::uint64_t none = 0;
    if (!mesh) return none;
    auto* material = new MatCapMaterialItem(SceneRoot, mesh->Name + " Material");
    AddItem(material, false);
    AddItem(mesh, false);
    AssignMaterial(mesh->Id, material->Id);
    return mesh->Id;
}

void Registry::AssignMaterial(const std::uint64_t& meshId, const std::uint64_t& materialId) {
    auto* mesh = dynamic_cast<MeshItem*>(Find(meshId));
    auto* material = dynamic_cast<MaterialItem*>(Find(materialId));
    if (!mesh || !material) return;
    Attribute* record = mesh->Attributes().Find(MeshItem::MaterialKey);
    if (!record || !record->Holds<ItemId>()) return;
    record->Set<ItemId>(materialId);
    // Other meshes bound to the same material stay bound: deleting it resets all of them, not
    // only the last one.
    AddReference(materialId, record);
}

}  // namespace Plastivox
