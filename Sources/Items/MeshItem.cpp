#include "Items/MeshItem.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <span>
#include <optional>

#include <fmt/format.h>
#include <tbb/enumerable_thread_specific.h>

#include "Animation/AnimationPlayerController.h"
#include "Animation/StepAnimationFrames.h"
#include "Core/StreamedStores.h"
#include "Effects/DeformStack.h"
#include "Effects/DeformStackFinish.h"
#include "Effects/StackItem.h"
#include "Geometry/MddWriter.h"
#include "Geometry/MeshPasses.h"
#include "Geometry/ObjWriter.h"
#include "Items/Attribute.h"
#include "Items/MaterialItem.h"
#include "Items/Registry.h"
#include "Items/VolumetricItem.h"
#include "Tools/DeraroToolState.h"
#include "Viewport.h"

namespace Plastivox {

namespace {

constexpr float WireLineWidth = 2.0f;
const Color4 WireLineColor{0.0f, 0.0f, 0.0f, 0.25f};

template <typename T>
std::span<T> PropertySpan(MeshKernel& kernel, OpenMesh::VPropHandleT<T> handle) {
    auto& values = kernel.property(handle).data_vector();
    return {values.data(), values.size()};
}

template <typename T>
std::span<T> PropertySpan(MeshKernel& kernel, OpenMesh::FPropHandleT<T> handle) {
    auto& values = kernel.property(handle).data_vector();
    return {values.data(), values.size()};
}

void ReportError(const std::string& message) {
    if (!message.empty()) std::fprintf(stderr, "%s\n", message.c_str());
}

// A volume parent gathers its meshes again at its next update; a volume loaded from a file
// never does.
void TellVolume(AbstractItem* item) {
    if (auto* volume = dynamic_cast<VolumetricItem*>(item)) volume->mMeshesDirty = volume->mGridNames.empty();
}

}  // namespace

MeshItem::MeshItem(Scene* scene, std::string name) : SceneItem(scene, std::move(name), "MeshItem") {
    mAttributes.Add(ObjectKey, Attribute(File{TFile{{}, {"obj"}, "Object Files", "Object"}}));
    mAttributes.Add(SplitNormalsKey, Attribute(Boolean{false}));
    mAttributes.Add(FacetedKey, Attribute(Boolean{false}));
    mAttributes.Add(WireframeKey, Attribute(Boolean{false})).SetMeta("separator", true);
    mAttributes.Add(MaterialKey, Attribute(ItemId{0})).SetMeta("separator", true);
    mAttributes.Add(WorldCoordsCacheKey, Attribute(Boolean{false}));
    mAttributes.Add(RestFrameKey, Attribute(Boolean{true}));
    mAttributes.Add(FlipXAxisKey, Attribute(Boolean{false}));
    mAttributes.Add(FlipYAxisKey, Attribute(Boolean{false}));
    mAttributes.Add(FlipZAxisKey, Attribute(Boolean{false}));
}

MeshItem::~MeshItem() = default;

bool MeshItem::AcceptParent(AbstractItem* oldParent, AbstractItem* newParent) {
    const std::uint64_t oldId = oldParent ? oldParent->Id : 0, newId = newParent ? newParent->Id : 0;
    if (oldId != newId) {
        TellVolume(oldParent);
        TellVolume(newParent);
    }
    return true;
}

std::span<const Vector3> MeshItem::DeformedPositions() const {
    if (!mDeformedVertexPositions) return {};
    return mDeformedVertexPositions->Data.AsSpan();
}

MaterialItem* MeshItem::mMaterial() const {
    const std::uint64_t id = mAttributes.Get(MaterialKey).Get<ItemId>();
    if (id == 0) return nullptr;
    return dynamic_cast<MaterialItem*>(Registry::Find(id));
}

// --- Update ------------------------------------------------------------------------------------

void MeshItem::AdoptKernel(std::string path, MeshKernel kernel) {
    mAdoptedPath = std::move(path);
    mAdoptedKernel = std::move(kernel);
}

bool MeshItem::mHasStacks() const {
    for (const SceneItem* child = GetFirstChild(); child; child = child->GetNextSibling())
        if (child->Kind() == ItemKind::DeformStack) return true;
    return false;
}

bool MeshItem::mLoadKernel(const std::string& path, MeshKernel& kernel) {
    if (mAdoptedKernel) {
        std::optional<MeshKernel> adopted = std::exchange(mAdoptedKernel, std::nullopt);
        if (path == mAdoptedPath) {
            kernel = std::move(*adopted);
            return true;
        }
    }
    if (BuildPrimitiveKernel(path, kernel)) return true;
    mLoadError = ReadMeshFile(path, kernel);
    return mLoadError.empty();
}

void MeshItem::Update() {
    // 1. Reload.
    Attribute& object = mAttributes.Get(ObjectKey);
    if (object.Changed) {
        const std::string path = object.Get<File>().Path;
        if (!path.empty()) {
            mLoadError.clear();
            MeshKernel kernel;
            const bool loaded = mLoadKernel(path, kernel);
            const bool everLoaded = mDeformedVertexPositions != nullptr;
            if (loaded || !everLoaded) {
                // A failed first load still sets up the (empty) mesh, so the item has its eight
                // mesh properties; a failed reload keeps the mesh the user had.
                mKernel = MeshKernel{};
                mKernel = kernel;
                mSetupTopology();
                // The stacks are queued as children of this update and leave the new vertices to it.
                if (mHasStacks()) mDeformNeeded = true;
            }
            ReportError(mLoadError);
        }
    }

    const bool loaded = mDeformedVertexPositions != nullptr;

    // 2. Deformation. The effects' frames are taken relative to the mesh, so a move of it or of
    // a parent changes what they give; the stacks, queued as children of this update, leave that
    // to it.
    if (loaded && !mDeformNeeded && mHasStacks()) {
        const Matrix4 absolute = AbsoluteTransformation();
        if (std::memcmp(&absolute, &mDeformedUnder, sizeof absolute) != 0) mDeformNeeded = true;
    }
    if (mDeformNeeded && loaded) {
        mDeformedUnder = AbsoluteTransformation();
        // The box comes with the last pass over the positions when that visited all of them.
        // While deraroing, a dab moves a few vertices of many: the box only grows by them and is
        // made exact again at the end of the stroke.
        if (!mUpdateDelta()) {
            if (DeraroModeActive && !mChangedVertices.empty())
                mGrowBoundingBox(mChangedVertices);
            else
                mUpdateBoundingBox();
        }
        mAttributes.Get(DeltaVertexPositionsKey).Changed = true;
        Registry::SetDirty(Id);
        mDeformNeeded = false;
    }

    // 3. Refresh around the vertices that moved: every face and vertex when all of them did (a
    // list of every vertex gives every face and vertex), else the neighbourhood of the list.
    if (loaded && mAttributes.Get(DeltaVertexPositionsKey).Changed) {
        if (mChangedVertices.size() != VertexCount() || !mRefreshEverything()) {
            const IndexList faces = GetFacesOfVertices(mChangedVertices);
            const IndexList vertices = GetVerticesOfFaces(faces);
            mUpdateFaceNormals(faces);
            mUpdateVertexNormals(vertices);
            mUpdateVertexBuffers(vertices);
            if (DeraroModeActive) {
                mUpdateFaceBoxes(faces);
                mOctree.Update(faces);
            }
        }
        TellVolume(GetParent());
        ClearKeepingStorage(mChangedVertices, mSpareChangedVertices);
    }

    // 4. Material options, pushed only when they change.
    if (MaterialItem* material = mMaterial()) {
        const Attribute& split = mAttributes.Get(SplitNormalsKey);
        if (split.Changed) material->SetSplitNormals(split.Get<Boolean>());
        const Attribute& faceted = mAttributes.Get(FacetedKey);
        if (faceted.Changed) material->SetFlatShaded(faceted.Get<Boolean>());
    }

    // 5. Wireframe.
    const Attribute& wireframe = mAttributes.Get(WireframeKey);
    if (wireframe.Changed) {
        mWireframe = wireframe.Get<Boolean>();
        mUpdateVertexBuffers();
    }
}

namespace {

// The mesh's last step for each batch of its last stack's final pass: deformed = the positions
// so far + the stack's delta, the mesh's delta = deformed - rest, and the box, grown per worker
// thread and merged at the end.
class MeshFinish final : public DeformStackFinish {
public:
    MeshFinish(const Vector3* base, const Vector3* rest, std::size_t restCount, Vector3* positions, Vector3* deltas)
        : mBase(base), mRest(rest), mRestCount(restCount), mPositions(positions), mDeltas(deltas) {}

    void Batch(const Vector3* delta, std::size_t first, std::size_t count) override {
        // Flat over the batch's floats: the sums and differences of the vectors, component by
        // component, at the vector units' full width.
        const float* base = reinterpret_cast<const float*>(mBase + first);
        const float* added = reinterpret_cast<const float*>(delta);
        float* positions = reinterpret_cast<float*>(mPositions + first);
        const std::size_t floats = 3 * count;
        // After an earlier stack the positions so far are the positions themselves: each float
        // is then read and written in place, which is no dependence between iterations.
#pragma GCC ivdep
        for (std::size_t j = 0; j != floats; ++j) positions[j] = base[j] + added[j];
        GrowBox(mBoxes.local(), mPositions + first, count);

        // The positions are read again by the normals that follow; the delta is not, so it is
        // streamed from a buffer.
        const std::size_t withRest = first < mRestCount ? std::min(count, mRestCount - first) : 0;
        const float* rest = reinterpret_cast<const float*>(mRest + first);
        float* deltas = reinterpret_cast<float*>(mDeltas + first);
        constexpr std::size_t kBlock = 3 * 256;
        alignas(64) float differences[kBlock];
        for (std::size_t j = 0; j < floats; j += kBlock) {
            const std::size_t n = std::min(kBlock, floats - j);
            const std::size_t fromRest = std::min(n, 3 * withRest > j ? 3 * withRest - j : 0);
            for (std::size_t k = 0; k != fromRest; ++k) differences[k] = positions[j + k] - rest[j + k];
            std::fill(differences + fromRest, differences + n, 0.0f);
            StreamFloats(deltas + j, differences, n);
        }
    }

    Range3D Box() {
        Range3D box = EmptyBox();
        for (const Range3D& part : mBoxes) JoinBox(box, part);
        return box;
    }

    static Range3D EmptyBox() { return Range3D{Vector3{FLT_MAX}, Vector3{-FLT_MAX}}; }

private:
    const Vector3* mBase;
    const Vector3* mRest;
    std::size_t mRestCount;
    Vector3* mPositions;
    Vector3* mDeltas;
    tbb::enumerable_thread_specific<Range3D> mBoxes{EmptyBox()};
};

}  // namespace

bool MeshItem::mUpdateDelta() {
    MeshProperty3& delta = mAttributes.Get(DeltaVertexPositionsKey).Value.Get<MeshProperty3>();
    MeshProperty3& deformed = *mDeformedVertexPositions;
    const std::span<const Vector3> rest = mAttributes.Get(VertexPositionsKey).Get<MeshPropertyView3>();
    const std::size_t restCount = rest.size();
    IndexList& changed = mChangedVertices;
    Vector3* positions = deformed.Data.Data();
    Vector3* deltas = delta.Data.Data();
    const std::size_t count = std::min(deformed.Size(), delta.Size());

    // The positions so far start as the rest positions. Over every vertex they are read from the
    // rest array itself until a stack's delta is added (no copy into the deformed array first);
    // over a list they are copied in for the listed vertices, as the others must keep theirs.
    const bool everyVertex = (changed.empty() || changed.size() == count) && count == restCount &&
                             deformed.Size() == delta.Size();
    const Vector3* base = everyVertex ? rest.data() : positions;
    if (!everyVertex)
        deformed.TransformInPlace([&](Vector3& p, std::uint32_t i) { if (i < restCount) p = rest[i]; },
                                  static_cast<IndexList*>(nullptr), changed);

    std::vector<StackItem*> stacks;
    for (SceneItem* child = GetFirstChild(); child != nullptr; child = child->GetNextSibling())
        if (child->Kind() == ItemKind::DeformStack && !Registry::Disabled.contains(child->Id))
            stacks.push_back(static_cast<StackItem*>(child));

    // A stack's delta is added when the next stack is about to read the positions, or, for the
    // last one, in the step that also writes the mesh's delta and the box: on each batch of that
    // stack's final pass when it runs over every vertex (not while deraroing, where the box of a
    // change only grows), else as a pass below. A pass gathers the indices it processed only when
    // the changed list is empty as it starts.
    std::optional<MeshFinish> finishInStack;
    const MeshProperty3* pending = nullptr;
    for (StackItem* stack : stacks) {
        if (pending) {
            // A stack bound before a reload may still be sized for the old mesh: never read past it.
            const MeshProperty3& values = *pending;
            const std::size_t stackCount = values.Size();
            const Vector3* from = base;
            deformed.TransformInPlace([&](Vector3& p, std::uint32_t i) { if (i < stackCount) p = from[i] + values[i]; else p = from[i]; },
                                      changed.empty() ? &changed : nullptr, changed);
            base = positions;
            pending = nullptr;
        }
        const bool last = stack == stacks.back();
        const bool finishHere = last && everyVertex && !DeraroModeActive && (changed.empty() || changed.size() == count);
        if (auto* deformStack = dynamic_cast<DeformStack*>(stack)) {
            if (finishHere) finishInStack.emplace(base, rest.data(), restCount, positions, deltas);
            deformStack->Evaluate(std::span<const Vector3>{base, count}, finishHere ? &*finishInStack : nullptr);
        } else {
            stack->Evaluate();
        }
        Attribute* stackDelta = stack->Attributes().Find(DeltaVertexPositionsKey);
        pending = stackDelta ? stackDelta->Value.GetIf<MeshProperty3>() : nullptr;
    }
    if (finishInStack && finishInStack->Done && changed.size() == count) {
        mBoundingBox = finishInStack->Box();
        return true;
    }

    const Vector3* added = pending ? pending->Data.Data() : nullptr;
    const std::size_t addedCount = pending ? pending->Size() : 0;
    auto finish = [=](std::size_t i) {
        Vector3 p = base[i];
        if (i < addedCount) p += added[i];
        positions[i] = p;
        deltas[i] = i < restCount ? p - rest[i] : Vector3{0.0f};
    };
    // A list as long as the mesh (what a stack's pass over every vertex leaves) names every
    // vertex: it takes the whole-mesh pass, which makes the box as well, except while deraroing,
    // where the box of a listed change only grows.
    const bool listed = !changed.empty() && (changed.size() != count || DeraroModeActive);
    if (listed) {
        ParallelForRange(0, changed.size(), [&](std::size_t begin, std::size_t end) {
            for (std::size_t k = begin; k != end; ++k)
                if (const std::size_t i = changed[k]; i < count) finish(i);
        });
        return false;
    }

    // Every vertex: one pass for the sum, the delta and the box; the list then names every
    // vertex in order, as gathering would have left it.
    mBoundingBox = ParallelReduce(
        0, count, MeshFinish::EmptyBox(),
        [&](std::size_t begin, std::size_t end, Range3D& box) {
            // The box of each run of positions while they are still in the nearest cache.
            constexpr std::size_t kRun = 256;
            for (std::size_t first = begin; first < end; first += kRun) {
                const std::size_t last = std::min(end, first + kRun);
                for (std::size_t i = first; i != last; ++i) finish(i);
                GrowBox(box, positions + first, last - first);
            }
        },
        [](Range3D& left, const Range3D& right) { JoinBox(left, right); });
    if (changed.size() != count) FillAllIndices(changed, mSpareChangedVertices, count);
    return true;
}

void MeshItem::mUpdateBoundingBox() {
    mBoundingBox = PositionBounds(DeformedPositions());
}

void MeshItem::mGrowBoundingBox(const IndexList& vertices) {
    const std::span<const Vector3> positions = DeformedPositions();
    // A list as long as the mesh names every vertex (a slider's change while deraroing): the box
    // of all positions, in parallel, joined with the old one.
    if (vertices.size() == positions.size()) {
        JoinBox(mBoundingBox, PositionBounds(positions));
        return;
    }
    Range3D box = mBoundingBox;
    for (const std::uint32_t v : vertices) {
        if (v >= positions.size()) continue;
        box.Min = glm::min(box.Min, positions[v]);
        box.Max = glm::max(box.Max, positions[v]);
    }
    mBoundingBox = box;
}

void MeshItem::RebuildSpatialIndex() {
    if (!mDeformedVertexPositions) return;
    mOctree.Build(DeformedPositions(), mTriangles, mFaceCenters, mFaceBoxes);
    mUpdateBoundingBox();
    mCachedBoundingBox = mBoundingBox;
}

// --- Topology -------------------------------------------------------------------------------------

void MeshItem::mSetupTopology() {
    RequestMeshProperties(mKernel);
    TriangulateKeepingCorners(mKernel);
    const std::size_t vertexCount = mKernel.n_vertices(), faceCount = mKernel.n_faces();

    for (const AttributeKey& key : {VertexPositionsKey, DeltaVertexPositionsKey, DeformedVertexPositionsKey,
                                    VertexNormalsKey, VertexColorsKey, FaceNormalsKey, DeformedVertexNormalsKey,
                                    DeformedFaceNormalsKey})
        mAttributes.Remove(key);
    mAttributes.Add(VertexPositionsKey, Attribute(MeshPropertyView3{PropertySpan(mKernel, mKernel.points_pph())}));
    mAttributes.Add(DeltaVertexPositionsKey, Attribute(MeshProperty3{vertexCount})).Hidden = true;
    mAttributes.Add(DeformedVertexPositionsKey, Attribute(MeshProperty3{vertexCount})).Hidden = true;
    mAttributes.Add(VertexNormalsKey, Attribute(MeshPropertyView3{PropertySpan(mKernel, mKernel.vertex_normals_pph())}));
    mAttributes.Add(VertexColorsKey, Attribute(MeshPropertyView3{PropertySpan(mKernel, mKernel.vertex_colors_pph())}));
    mAttributes.Add(FaceNormalsKey, Attribute(MeshPropertyView3{PropertySpan(mKernel, mKernel.face_normals_pph())}));
    mAttributes.Add(DeformedVertexNormalsKey, Attribute(MeshProperty3{vertexCount})).Hidden = true;
    mAttributes.Add(DeformedFaceNormalsKey, Attribute(MeshProperty3{faceCount})).Hidden = true;

    mDeformedVertexPositions = &mAttributes.Get(DeformedVertexPositionsKey).Value.Get<MeshProperty3>();
    mDeformedVertexNormals = &mAttributes.Get(DeformedVertexNormalsKey).Value.Get<MeshProperty3>();
    mDeformedFaceNormals = &mAttributes.Get(DeformedFaceNormalsKey).Value.Get<MeshProperty3>();
    if (vertexCount != 0) *mDeformedVertexPositions = mAttributes.Get(VertexPositionsKey).Value.Get<MeshPropertyView3>();

    MeshAdjacency adjacency = BuildMeshAdjacency(mKernel);
    mFaceVertices = std::move(adjacency.FaceVertices);
    mFaceVertexRanges = std::move(adjacency.FaceVertexRanges);
    mVertexFaces = std::move(adjacency.VertexFaces);
    mVertexFaceRanges = std::move(adjacency.VertexFaceRanges);
    mEdgeVertices = std::move(adjacency.EdgeVertices);
    mTriangles = {mFaceVertices.data(), 3 * faceCount};
    mFacesAreTriangles = RangesAreTriangles(mFaceVertexRanges, mFaceVertices.size());
    IndexList{}.swap(mAllFaceIndices);
    mFaceBoxes.assign(faceCount, Range3D{Vector3{FLT_MAX}, Vector3{-FLT_MAX}});
    mFaceCenters.assign(faceCount, Vector3{0.0f});

    {
        const IndexList allFaces = AllIndices(faceCount), allVertices = AllIndices(vertexCount);
        mUpdateFaceBoxes(allFaces);
        mUpdateFaceNormals(allFaces);
        mUpdateVertexNormals(allVertices);
    }
    mAttributes.Get(VertexNormalsKey).Value.Get<MeshPropertyView3>() = *mDeformedVertexNormals;
    mAttributes.Get(FaceNormalsKey).Value.Get<MeshPropertyView3>() = *mDeformedFaceNormals;

    mVertexStamps.Resize(vertexCount);
    mFaceStamps.Resize(faceCount);
    mChangedVertices.reserve(vertexCount);
    mSpareChangedVertices = IndexList{};

    mOctree.Build(DeformedPositions(), mTriangles, mFaceCenters, mFaceBoxes);

    // GPU data: the per-triangle corner records (the file's normals and texture coordinates, as
    // set up; deformation does not change them) and the interleaved vertices. The GL objects are
    // made from them at the next draw.
    mPendingTriangleNormals.assign(faceCount, TriangleNormals{});
    mPendingTriangleTexCoords.assign(faceCount, TriangleTexCoords{});
    std::size_t face = 0;
    for (const auto faceHandle : mKernel.faces()) {
        auto halfedge = mKernel.halfedge_handle(faceHandle);
        for (unsigned corner = 0; corner != 3; ++corner) {
            mPendingTriangleNormals[face].Corners[corner] = Vector4{mKernel.normal(halfedge), 0.0f};
            mPendingTriangleTexCoords[face].Corners[corner] = mKernel.texcoord2D(halfedge);
            halfedge = mKernel.next_halfedge_handle(halfedge);
        }
        ++face;
    }
    mVertexData.assign(vertexCount, MeshVertex{});
    ParallelFor(0, vertexCount, [&](std::size_t v) { mVertexData[v] = mVertexRecord(v); });
    mGpuObjectsStale = true;

    mUpdateBoundingBox();
}

void MeshItem::mUpdateFaceNormals(const IndexList& faces) {
    UpdateFaceNormals(faces, mFaceVertexRanges, mFaceVertices, DeformedPositions(),
                      mDeformedFaceNormals->Data.AsSpan());
}

void MeshItem::mUpdateVertexNormals(const IndexList& vertices) {
    UpdateVertexNormals(vertices, mVertexFaceRanges, mVertexFaces, mDeformedFaceNormals->Data.AsSpan(),
                        mDeformedVertexNormals->Data.AsSpan());
}

void MeshItem::mUpdateFaceBoxes(const IndexList& faces) {
    UpdateFaceBoxes(faces, mFaceVertexRanges, mFaceVertices, DeformedPositions(), mFaceBoxes, mFaceCenters);
}

bool MeshItem::mRefreshEverything() {
    const std::size_t vertexCount = VertexCount(), faceCount = FaceCount();
    const std::span<const Vector3> positions = DeformedPositions();
    const std::span<Vector3> faceNormals = mDeformedFaceNormals->Data.AsSpan();
    const std::span<Vector3> vertexNormals = mDeformedVertexNormals->Data.AsSpan();
    const std::span<const Vector3> colors = PropertySpan(mKernel, mKernel.vertex_colors_pph());
    const bool boxes = DeraroModeActive;
    if (!mFacesAreTriangles || mTriangles.size() != 3 * faceCount || faceNormals.size() != faceCount ||
        positions.size() != vertexCount || vertexNormals.size() != vertexCount || colors.size() != vertexCount ||
        mVertexData.size() != vertexCount || mVertexFaceRanges.size() != 2 * vertexCount ||
        (boxes && (mFaceBoxes.size() != faceCount || mFaceCenters.size() != faceCount)))
        return false;

    UpdateTriangleNormalsAndBoxes(mTriangles, positions, faceNormals, boxes ? std::span<Range3D>{mFaceBoxes} : std::span<Range3D>{},
                                  boxes ? std::span<Vector3>{mFaceCenters} : std::span<Vector3>{});
    // The record of each vertex as mVertexRecord makes it, written as soon as its normal is known.
    UpdateAllVertexNormalsAndRecords(mVertexFaceRanges, mVertexFaces, faceNormals, positions, colors, vertexNormals,
                                     mVertexData);
    mUploadVertexBuffers();
    if (boxes) mOctree.Update(mAllFaces());
    return true;
}

const IndexList& MeshItem::mAllFaces() {
    if (mAllFaceIndices.size() != FaceCount()) mAllFaceIndices = AllIndices(FaceCount());
    return mAllFaceIndices;
}

// --- Queries --------------------------------------------------------------------------------------

IndexList MeshItem::GetFacesOfVertices(const IndexList& vertices) {
    return FacesOfVertices(vertices, VertexCount(), FaceCount(), mVertexFaceRanges, mVertexFaces, mFaceStamps);
}

IndexList MeshItem::GetVerticesOfFaces(const IndexList& faces) {
    return VerticesOfFaces(faces, VertexCount(), FaceCount(), mFaceVertexRanges, mFaceVertices, mVertexStamps);
}

std::optional<RayHit> MeshItem::IntersectRay(Ray ray) {
    const Matrix4 inverse = Math::Inverted(AbsoluteTransformation());
    // A mesh scaled to zero has no local space: nothing can be hit (and no NaN is handed out).
    for (int c = 0; c != 4; ++c)
        for (int r = 0; r != 4; ++r)
            if (!std::isfinite(inverse[c][r])) return std::nullopt;
    const Vector4 origin = Math::Multiply(inverse, Vector4{ray.Origin, 1.0f});
    Ray local;
    local.Origin = Vector3{origin} / origin.w;
    local.Direction = Math::RotationScaling(inverse) * ray.Direction;

    RayHit hit;
    mOctree.CollectRayCandidates(local);
    if (!mOctree.IntersectRay(local, hit.Position, hit.Distance, hit.Face, hit.Normal)) return std::nullopt;
    return hit;
}

// --- GPU buffers ----------------------------------------------------------------------------------

MeshVertex MeshItem::mVertexRecord(std::size_t v) const {
    MeshVertex record;
    record.Position = Vector4{(*mDeformedVertexPositions)[v], 0.0f};
    record.Normal = Vector4{(*mDeformedVertexNormals)[v], 0.0f};
    record.Color = Vector4{mKernel.color(MeshKernel::VertexHandle(static_cast<int>(v))), 0.0f};
    return record;
}

void MeshItem::CreateGpuObjects() {
    if (!mGpuObjectsStale) return;
    mGpuObjectsStale = false;

    mPerFacePerVertexNormals = Buffer{};
    mPerFacePerVertexNormals.SetData(std::span<const TriangleNormals>{mPendingTriangleNormals}, BufferUsage::DynamicCopy);
    mPerFacePerVertexTexCoords = Buffer{};
    mPerFacePerVertexTexCoords.SetData(std::span<const TriangleTexCoords>{mPendingTriangleTexCoords},
                                       BufferUsage::DynamicCopy);
    std::vector<TriangleNormals>{}.swap(mPendingTriangleNormals);
    std::vector<TriangleTexCoords>{}.swap(mPendingTriangleTexCoords);
    if (MaterialItem* material = mMaterial()) {
        material->BindPerVertexNormals(mPerFacePerVertexNormals);
        material->BindPerVertexTexCoords(mPerFacePerVertexTexCoords);
    }

    mIndexBuffer = Buffer{};
    mIndexBuffer.SetData(std::span<const std::uint32_t>{mFaceVertices}, BufferUsage::StaticDraw);
    mWireIndexBuffer = Buffer{};
    mWireIndexBuffer.SetData(std::span<const std::uint32_t>{mEdgeVertices}, BufferUsage::StaticDraw);
    mVertexBuffer = Buffer{};
    mVertexBuffer.SetData(std::span<const MeshVertex>{mVertexData}, BufferUsage::DynamicDraw);
    mWireVertexBuffer = Buffer{};
    mWireVertexBuffer.SetData(DeformedPositions(), BufferUsage::DynamicDraw);

    mMesh = Mesh{MeshPrimitive::Triangles};
    mMesh.SetIndexBuffer(mIndexBuffer, 0, MeshIndexType::UnsignedInt)
        .AddVertexBuffer(mVertexBuffer, 0, sizeof(MeshVertex),
                         {VertexAttribute{0, 4, VertexType::Float, offsetof(MeshVertex, Position)},
                          VertexAttribute{1, 4, VertexType::Float, offsetof(MeshVertex, Normal)},
                          VertexAttribute{2, 4, VertexType::Float, offsetof(MeshVertex, Color)}})
        .SetCount(static_cast<GLsizei>(mFaceVertices.size()));
    mWireMesh = Mesh{MeshPrimitive::Lines};
    mWireMesh.SetIndexBuffer(mWireIndexBuffer, 0, MeshIndexType::UnsignedInt)
        .AddVertexBuffer(mWireVertexBuffer, 0, sizeof(Vector3), {VertexAttribute{0, 3, VertexType::Float, 0}})
        .SetCount(static_cast<GLsizei>(mEdgeVertices.size()));
}

void MeshItem::mUpdateVertexBuffers() {
    const std::size_t vertexCount = mVertexData.size();
    if (mGpuObjectsStale || mVertexBuffer.Id() == 0) {
        // Nothing uploaded yet: bring the CPU copy up to date; the creation uploads it.
        ParallelFor(0, vertexCount, [&](std::size_t v) { mVertexData[v] = mVertexRecord(v); });
        return;
    }
    const auto access = BufferMapAccess::Write | BufferMapAccess::InvalidateBuffer | BufferMapAccess::Unsynchronized;
    const std::span<MeshVertex> vertices = mVertexBuffer.Map<MeshVertex>(access);
    // The mapping covers the buffer as created, which may be shorter than the current data only if
    // the two came apart; never write past what GL handed out.
    const std::size_t mapped = std::min(vertices.size(), vertexCount);
    ParallelFor(0, mapped, [&](std::size_t v) {
        vertices[v] = mVertexRecord(v);
        mVertexData[v] = vertices[v];
    });
    if (!mVertexBuffer.Unmap()) mVertexBuffer.SetSubData(0, std::span<const MeshVertex>{mVertexData});

    if (mWireframe) {
        const std::span<const Vector3> positions = DeformedPositions();
        const std::span<Vector3> wire = mWireVertexBuffer.Map<Vector3>(access);
        const std::size_t count = std::min(wire.size(), positions.size());
        ParallelFor(0, count, [&](std::size_t v) { wire[v] = positions[v]; });
        if (!mWireVertexBuffer.Unmap()) mWireVertexBuffer.SetSubData(0, positions);
    }
}

void MeshItem::mUpdateVertexBuffers(const IndexList& vertices) {
    const std::size_t vertexCount = mVertexData.size();
    if (vertices.size() == vertexCount) {
        const std::span<const Vector3> positions = DeformedPositions();
        const std::span<const Vector3> normals = mDeformedVertexNormals->Data.AsSpan();
        const std::span<const Vector3> colors = PropertySpan(mKernel, mKernel.vertex_colors_pph());
        if (positions.size() == vertexCount && normals.size() == vertexCount && colors.size() == vertexCount) {
            // Straight from the arrays: the kernel's per-vertex lookup costs more than the copy.
            MeshVertex* records = mVertexData.data();
            ParallelForRange(0, vertexCount, [&](std::size_t begin, std::size_t end) {
                for (std::size_t v = begin; v != end; ++v) {
                    records[v].Position = Vector4{positions[v], 0.0f};
                    records[v].Normal = Vector4{normals[v], 0.0f};
                    records[v].Color = Vector4{colors[v], 0.0f};
                }
            }, 4096);
        } else {
            ParallelFor(0, vertexCount, [&](std::size_t v) { mVertexData[v] = mVertexRecord(v); });
        }
        mUploadVertexBuffers();
        return;
    }
    ParallelFor(0, vertices.size(), [&](std::size_t i) {
        const std::size_t v = vertices[i];
        if (v < vertexCount) mVertexData[v] = mVertexRecord(v);
    });
    mUploadVertexRanges(vertices);
}

void MeshItem::mUploadVertexRanges(const IndexList& vertices) {
    if (mGpuObjectsStale || mVertexBuffer.Id() == 0) return;  // the creation uploads everything
    const std::size_t vertexCount = mVertexData.size();
    // Past a quarter of the vertices, sorting the list costs more than sending everything.
    if (vertices.size() * 4 > vertexCount) {
        mUploadVertexBuffers();
        return;
    }
    IndexList sorted = vertices;
    std::sort(sorted.begin(), sorted.end());
    // A few unchanged records in a gap cost less than another call: neighbouring indices of a
    // patch are rarely contiguous (a grid patch is one run per row).
    constexpr std::size_t MergeGap = 8;
    const std::span<const Vector3> positions = DeformedPositions();
    auto upload = [&](std::size_t first, std::size_t end) {
        mVertexBuffer.SetSubData(first * sizeof(MeshVertex), &mVertexData[first], (end - first) * sizeof(MeshVertex));
        if (mWireframe && end <= positions.size()) {
            mWireVertexBuffer.SetSubData(first * sizeof(Vector3), &positions[first], (end - first) * sizeof(Vector3));
        }
    };
    std::size_t first = 0;
    std::size_t end = 0;  // one past the last index of the open range; empty while first == end
    for (const std::uint32_t v : sorted) {
        if (v >= vertexCount) break;  // sorted: every later index is out of range too
        if (first != end && v <= end + MergeGap) {
            end = std::max<std::size_t>(end, v + 1);
            continue;
        }
        if (first != end) upload(first, end);
        first = v;
        end = std::size_t(v) + 1;
    }
    if (first != end) upload(first, end);
}

void MeshItem::mUploadVertexBuffers() {
    if (mGpuObjectsStale || mVertexBuffer.Id() == 0) return;
    // Written in place: a fresh allocation of the whole buffer every time costs as much again as
    // the copy (the driver touches every new page), for the same contents.
    mVertexBuffer.SetSubData(0, std::span<const MeshVertex>{mVertexData});
    if (mWireframe) mWireVertexBuffer.SetSubData(0, DeformedPositions());
}

// --- Drawing --------------------------------------------------------------------------------------

void MeshItem::Draw(Viewport& viewport, const Matrix4& projection, const Matrix4& camera) {
    CreateGpuObjects();

    if (viewport.ViewportPass == 1 && mWireframe) {
        if (mWireShader.Id() == 0) mWireShader = WireShader{};
        mWireShader.SetModelViewProjectionMatrix(projection * mModelViewMatrix)
            .SetDimensions(viewport.Size())
            .SetLineWidth(WireLineWidth)
            .SetLineColor(WireLineColor);
        WireShader::SetGLLineWidth(WireLineWidth);
        mWireShader.Draw(mWireMesh);
    }

    MaterialItem* material = mMaterial();
    if (!material) return;
    // A material may serve several meshes: each draws with its own shading options.
    material->SetSplitNormals(mAttributes.Get(SplitNormalsKey).Get<Boolean>());
    material->SetFlatShaded(mAttributes.Get(FacetedKey).Get<Boolean>());
    material->DrawMesh(mMesh, viewport, AbsoluteTransformation(), mModelViewMatrix, mNormalMatrix,
                       mModelViewNormalMatrix, projection, camera, mPerFacePerVertexNormals,
                       mPerFacePerVertexTexCoords);
}

// --- Export ---------------------------------------------------------------------------------------

MeshExportOptions MeshItem::mExportOptions() const {
    MeshExportOptions options;
    options.WorldCoordinates = mAttributes.Get(WorldCoordsCacheKey).Get<Boolean>();
    if (options.WorldCoordinates) options.Transformation = AbsoluteTransformation();
    options.FlipX = mAttributes.Get(FlipXAxisKey).Get<Boolean>();
    options.FlipY = mAttributes.Get(FlipYAxisKey).Get<Boolean>();
    options.FlipZ = mAttributes.Get(FlipZAxisKey).Get<Boolean>();
    return options;
}

std::string MeshItem::WriteObjToDisk(const std::string& path) {
    const std::string error =
        WriteObjFile(WithExtension(path, "obj"), Name, DeformedPositions(), mTriangles, mExportOptions());
    ReportError(error);
    return error;
}

std::string MeshItem::WriteObjSequence(const std::string& path) {
    std::string error;
    StepAnimationFrames([&](int frame) {
        error = WriteObjFile(ObjSequenceFrameName(path, frame), Name, DeformedPositions(), mTriangles,
                             mExportOptions());
        return error.empty();  // a failed frame (a full disk, say) ends the sequence
    });
    ReportError(error);
    return error;
}

std::string MeshItem::WriteMddToDisk(const std::string& path) {
    AnimationPlayerController& player = GetAnimationPlayerController();
    const int start = player.GetStartFrame(), end = player.GetEndFrame();
    const int frameCount = end >= start ? end - start + 1 : 0;
    const auto vertexCount = static_cast<std::uint32_t>(DeformedPositions().size());

    MddWriter writer{WithExtension(path, "mdd"), frameCount, vertexCount};
    const float fps = static_cast<float>(player.GetPlaybackFps());
    for (int frame = start; frame <= end; ++frame) writer.WriteTime(static_cast<float>(frame) / fps);
    if (mAttributes.Get(RestFrameKey).Get<Boolean>() && mDeformedVertexPositions) {
        const std::span<const Vector3> rest = mAttributes.Get(VertexPositionsKey).Get<MeshPropertyView3>();
        writer.WriteBlock(rest, mExportOptions());
    }
    if (writer.Error().empty()) {
        int written = 0;
        StepAnimationFrames([&](int) {
            // Only the frames the header counts: a block more or less would shift every value.
            if (written == frameCount) return false;
            writer.WriteBlock(DeformedPositions(), mExportOptions());
            ++written;
            return writer.Error().empty();
        });
    }
    const std::string error = writer.Commit();
    ReportError(error);
    return error;
}

}  // namespace Plastivox
