// GridItem.h: class Plastivox::GridItem, the ground grid in the XZ plane with the three axis
// lines, drawn with a WireShader in the viewport's transparent pass.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "Core/Math.h"
#include "Core/Mesh.h"
#include "Core/MeshData.h"
#include "Items/AttributeKey.h"
#include "Items/SceneItem.h"
#include "Shaders/WireShader.h"

namespace Plastivox {

// Every scene has one. It stays at the origin (its transform attributes are hidden), is never
// reparented and cannot be deleted. The grid has a line at every whole unit from -"HalfSize" to
// "HalfSize" in X and Z, drawn in "Color"; the axis lines are red, green and blue with the alpha
// of "Color". The meshes are built on the CPU when "HalfSize" changes and uploaded at the next
// draw, so the item needs no GL context until it is drawn.
class GridItem : public SceneItem {
public:
    static constexpr AttributeKey HalfSizeKey{"HalfSize"};
    static constexpr AttributeKey ColorKey{"Color"};

    GridItem(Scene* scene, std::string name, const int& halfSize, const Color4& color);
    ~GridItem() override;

    bool AcceptParent(AbstractItem* oldParent, AbstractItem* newParent) override;
    bool CanDelete() const override { return false; }
    void Draw(Viewport& viewport, const Matrix4& projection, const Matrix4& camera) override;
    ItemKind Kind() const override { return ItemKind::Grid; }
    // Rebuilds the meshes when "HalfSize" changed; takes the new "Color" when it changed.
    void Update() override;

    // The half size the meshes are built for: "HalfSize", with 0 read as 1 and values of 100 and
    // more, and negative ones, as 100.
    static std::uint32_t EffectiveHalfSize(std::int32_t halfSize);

    // The mesh data of the last build: the grid lines, and the X, Y and Z axis lines.
    const MeshData& GridData() const { return mGridData; }
    const MeshData& AxisData(int axis) const { return mAxisData[std::size_t(axis)]; }
    // How often the meshes were built (the constructor builds them once).
    std::size_t BuildCount() const { return mBuildCount; }

private:
    void mBuildGrid();
    void mUploadIfStale();

    MeshData mGridData;
    std::array<MeshData, 3> mAxisData;
    bool mMeshesStale = true;
    std::size_t mBuildCount = 0;

    Mesh mGridMesh{NoCreate};
    std::array<Mesh, 3> mAxisMeshes{Mesh{NoCreate}, Mesh{NoCreate}, Mesh{NoCreate}};
    WireShader mShader{NoCreate};

    Matrix4 mCachedCamera{1.0f};
    Matrix4 mCachedAbsolute{1.0f};
    Matrix4 mModelView{1.0f};
};

}  // namespace Plastivox
