// DeraroTool.h: DeraroTool, the viewport tool that deraros meshes: brush dabs written into the
// per-vertex offsets ("Morph") of a deraro layer (a VertexMorphEffect) in the mesh's deform stack.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Core/Image.h"
#include "Core/Math.h"
#include "Core/Mesh.h"
#include "Core/Texture2D.h"
#include "Geometry/HitVertex.h"
#include "Geometry/RayHit.h"
#include "Shaders/WireShader.h"
#include "Tools/AbstractTool.h"

namespace Plastivox {

class MeshItem;
class VertexMorphEffect;

// The brushes, by the index of the layer's "Brush" choice.
enum BrushType : std::int32_t {
    PushPull = 0,
    Restore = 1,
    Smooth = 2,
    Smudge = 3,
    Twirl = 4,
    ShrinkExpand = 5,
    Flatten = 6,
    Clay = 7,
    InflateDeflate = 8,
    Grab = 9,
};

struct DeraroBrush {
    std::string IconName;
    std::string Label;
    // Decoded by Initialize; uploaded into Icon with the other GL objects.
    Image2D IconImage;
    Texture2D Icon{NoCreate};
};

// Everything but the overlay and the icon textures runs without GL: Initialize only decodes the
// icons, and the GL objects are made by CreateGpuObjects (the first Draw) with a context current.
// All positions are in the mesh's local space. GUI thread only; a dab's per-vertex work runs on
// the worker threads.
class DeraroTool : public AbstractTool {
public:
    // The resource group the icons "Icons/{}.png" are read from.
    static inline std::string IconGroup = "plastivox-data";

    DeraroTool();
    ~DeraroTool() override;

    // Decodes the ten brush icons from IconGroup; a missing or undecodable icon ends the process
    // with exit code 2 after naming it.
    void Initialize() override;
    void SelectionChanged() override;
    // Chooses (or creates) the layer of the one selected mesh, or takes the selected layer, and
    // makes it the only selected item.
    bool CanActivate() override;
    void Activate() override;
    void Deactivate() override;
    void MouseMove(MouseInfo&& info) override;
    void MouseWheel(MouseInfo&&) override {}
    void MousePress(MouseInfo&& info, bool& handled) override;
    void MouseDrag(MouseInfo&& info) override;
    void MouseRelease(MouseInfo&& info) override;
    // The brush circle and the symmetry planes, in the transparent pass.
    void Draw(Viewport& viewport, const Matrix4& projection, const Matrix4& camera) override;

    // The icon textures, the overlay meshes and the shader; needs a current context.
    void CreateGpuObjects();

    const std::vector<DeraroBrush>& Brushes() const { return mBrushes; }
    // The brush of the next stroke, as the deraro toolbox picks it.
    std::int32_t BrushType() const { return mBrushType; }
    void SetBrushType(std::int32_t type) { mBrushType = type; }
    VertexMorphEffect* Layer() const { return mLayer; }
    MeshItem* LayerMesh() const { return mMesh; }
    bool OverMesh() const { return mOverMesh; }
    // The brush frame of a pose: look-at from p along n, scaled by the world radius. Up is
    // (0, 1, 0) unless n is within a hair of it, then (0, 0, 1); a normal that is zero or not
    // finite is replaced by fallback.
    static Matrix4 BrushFrame(const Vector3& p, const Vector3& n, float radius, const Vector3& fallback);
    // x times the processor's reciprocal-square-root estimate (about 12 bits); 0 below the
    // smallest normal float.
    static float FastSqrt(float x);

    // One dab at the current brush globals (BrushPosition, BrushNormal, BrushWorldRadius and the
    // stroke state's DabStrength and StrokeDelta) and its mirror images, then the commit: what a
    // stroke does per dab, for tests and benchmarks.
    void ApplyDab(const MouseInfo& info = {});
    // Dabs laid since the last activation, and commits made.
    std::int32_t DabCount() const { return mDabCount; }
    std::int32_t CommitCount() const { return mCommitCount; }
    // Told the brush position of every dab laid, mirror images excluded (tests, diagnostics).
    std::function<void(const Vector3&)> DabListener;

    // The gathers (public for tests and benchmarks).
    void GatherSpatial(HitVertex& out, const Vector3& centre, float r2);
    void GatherTopological(HitVertex& out, const Vector3& centre, float r2, std::uint32_t seedFace);

private:
    void mLoadIcons(const std::string& group);
    void mShowBrushAttributes(bool shown);
    // Whether "Morph", the stamps and the mesh's arrays agree with the vertex count; reports a
    // mismatch once until they agree again.
    bool mLengthsMatch();
    std::optional<RayHit> mCastBrushRay(const Vector2& position);
    void mUpdateBrushFromHit(const RayHit& hit);
    // The brush of the current event: Smooth while Shift is held, else the layer's; Grab only
    // when the press gathered Grab sets, else the press's own brush.
    std::int32_t mCurrentBrushType() const;
    float mPenFactor() const;
    template <typename Callback>
    void mStartStroke(const RayHit& hit, Callback&& callback, float strengthFactor, float radiusFactor);
    void mApplyDab(const MouseInfo& info);
    void mApply(const Vector3& position, const Vector3& normal, const Vector3& stroke, float length,
                const Matrix4& frame, const MouseInfo& info, HitVertex& grabSet, std::vector<Vector3>& grabOrigins,
                bool mirrored);
    void mGatherMirrored(HitVertex& out, std::vector<Vector3>& origins, const Vector3& centre, float r2);
    void mCommitChanges();
    void mDragGrab(const MouseInfo& info);
    void mDragStroke(const MouseInfo& info);

    std::vector<DeraroBrush> mBrushes;
    std::uint64_t mLayerId = 0;
    VertexMorphEffect* mLayer = nullptr;
    MeshItem* mMesh = nullptr;
    Mesh mCircleMesh{NoCreate};
    Mesh mPlaneMesh{NoCreate};
    WireShader mWireShader{NoCreate};
    Matrix4 mViewMatrix{1.0f};
    Matrix4 mBrushMatrix{1.0f};
    Matrix4 mBrushModelView{1.0f};
    Matrix4 mMeshModelView{1.0f};
    std::int32_t mBrushType = 0;
    std::int32_t mPressBrushType = 0;
    bool mSymmetryX = false;
    bool mSymmetryY = false;
    bool mTopological = false;
    bool mInvert = false;
    bool mOverMesh = false;
    // The press of the current left gesture gathered Grab sets (dropped at the release).
    bool mGrabGathered = false;
    bool mLengthReported = false;
    float mRadiusFactor = 1.0f;
    float mStrengthFactor = 1.0f;
    std::vector<std::uint32_t> mTouched;
    std::array<std::vector<Vector3>, 4> mGrabOrigins;
    std::array<HitVertex, 4> mGrabVertices;
    std::vector<std::int32_t> mDabStamps;
    std::int32_t mDabCount = 0;
    std::int32_t mCommitCount = 0;
    std::uint32_t mHitFace = 0;
    // The last finite, non-zero brush normal, for poses that have none.
    Vector3 mLastValidNormal{0.0f, 0.0f, 1.0f};
    // Visit marks of the topological gather, one per vertex and per face.
    std::vector<std::uint32_t> mVertexVisit;
    std::vector<std::uint32_t> mFaceVisit;
    std::uint32_t mVisitStamp = 0;
};

}  // namespace Plastivox
