/*
 * Turns the half size into line data on the CPU and draws it with one shader in two widths. The
 * constructor and Update both go through mBuildGrid, which only marks the GPU meshes stale; Draw
 * then creates the shader if needed, uploads stale meshes and issues the draws. Colour is read
 * from the attribute at draw time and so never causes a rebuild.
 */
#include "Items/GridItem.h"

#include "Core/CompileMesh.h"
#include "Core/Primitives.h"
#include "Items/Attribute.h"
#include "Viewport.h"

namespace Plastivox {

namespace {

constexpr std::uint32_t MaxHalfSize = 100;
constexpr float GridLineWidth = 2.0f;
constexpr float AxisLineWidth = 3.0f;

}  // namespace

GridItem::GridItem(Scene* scene, std::string name, const int& halfSize, const Color4& color)
    : SceneItem(scene, std::move(name), "GridItem") {
    mAttributes.Add(HalfSizeKey, Attribute(Integer{halfSize}))
        .SetMeta("min", Integer{1})
        .SetMeta("max", Integer{static_cast<std::int32_t>(MaxHalfSize)});
    mAttributes.Add(ColorKey, Attribute(ColorRgba{color}));
    for (const AttributeKey& key : {PositionXKey, PositionYKey, PositionZKey, RotationHKey, RotationPKey, RotationBKey,
                                    ScaleXKey, ScaleYKey, ScaleZKey})
        mAttributes.Get(key).Hidden = true;
    // Must follow the attribute setup, since the build reads "HalfSize" from the attributes.
    mBuildGrid();
}

GridItem::~GridItem() = default;

bool GridItem::AcceptParent(AbstractItem*, AbstractItem*) { return false; }

void GridItem::Update() {
    if (mAttributes.Get(HalfSizeKey).Changed) mBuildGrid();
    // The colour goes to the shader at every draw; there is nothing else to redo for it.
}

std::uint32_t GridItem::EffectiveHalfSize(std::int32_t halfSize) {
    // Compared unsigned, so negative values count as very large.
    const auto h = static_cast<std::uint32_t>(halfSize);
    // At least 1 is needed: with h = 0 the unsigned 2 * h - 1 in mBuildGrid would wrap around. An
    // input of -1 becomes 4294967295 and ends up as 100.
    if (h == 0) return 1;
    return h < MaxHalfSize ? h : MaxHalfSize;
}

void GridItem::mBuildGrid() {
    const std::uint32_t h = EffectiveHalfSize(mAttributes.Get(HalfSizeKey).Get<Integer>());
    const float size = static_cast<float>(h);

    // 2h + 1 lines each way over -1..1, turned from the XY plane into the XZ plane and scaled so
    // that there is a line at every whole unit.
    const auto subdivisions = static_cast<int>(2 * h - 1);
    // For h = 10 this is 19 subdivisions, so 21 lines spaced 0.1 apart, which the scaling by 10
    // spreads to one unit.
    mGridData = Primitives::Grid3DWireframe({subdivisions, subdivisions});
    MeshTools::TransformPointsInPlace(Math::Rotation(Deg{90.0f}, {1.0f, 0.0f, 0.0f}) * Math::Scaling(Vector3{size}),
                                      mGridData);

    mAxisData[0] = Primitives::Line3D({-size, 0.0f, 0.0f}, {size, 0.0f, 0.0f});
    mAxisData[1] = Primitives::Line3D({0.0f, -size, 0.0f}, {0.0f, size, 0.0f});
    mAxisData[2] = Primitives::Line3D({0.0f, 0.0f, -size}, {0.0f, 0.0f, size});
    mMeshesStale = true;
    ++mBuildCount;
}

void GridItem::mUploadIfStale() {
    if (!mMeshesStale) return;
    mGridMesh = CompileMesh(mGridData);
    for (std::size_t i = 0; i != mAxisMeshes.size(); ++i) mAxisMeshes[i] = CompileMesh(mAxisData[i]);
    mMeshesStale = false;
}

void GridItem::Draw(Viewport& viewport, const Matrix4& projection, const Matrix4& camera) {
    if (viewport.ViewportPass != 1) return;
    // Creating the shader needs a GL context, which is certain here but not in the constructor.
    if (mShader.Id() == 0) mShader = WireShader{};
    mUploadIfStale();

    // The model-view matrix changes only when the camera or the grid moved.
    const Matrix4 absolute = AbsoluteTransformation();
    // The comparison is with the matrices last used, not those of the previous frame, so slow
    // drift adds up until it triggers an update. All three members start as identity, so skipping
    // the very first update is also correct.
    if (!Math::FuzzyEqual(camera, mCachedCamera) || !Math::FuzzyEqual(absolute, mCachedAbsolute)) {
        mCachedCamera = camera;
        mCachedAbsolute = absolute;
        mModelView = camera * absolute;
    }

    const Color4 color = mAttributes.Get(ColorKey).Get<ColorRgba>();
    mShader.SetModelViewProjectionMatrix(projection * mModelView)
        .SetDimensions(viewport.Size())
        .SetLineColor(color)
        .SetLineWidth(GridLineWidth);
    WireShader::SetGLLineWidth(GridLineWidth);
    mShader.Draw(mGridMesh);

    const Color4 axisColors[]{{1.0f, 0.0f, 0.0f, color.a}, {0.0f, 1.0f, 0.0f, color.a}, {0.0f, 0.0f, 1.0f, color.a}};
    // Matrix and dimensions set above still apply to the axes; only width and colour change.
    mShader.SetLineWidth(AxisLineWidth);
    WireShader::SetGLLineWidth(AxisLineWidth);
    for (std::size_t i = 0; i != mAxisMeshes.size(); ++i) {
        mShader.SetLineColor(axisColors[i]);
        mShader.Draw(mAxisMeshes[i]);
    }
}

}  // namespace Plastivox
