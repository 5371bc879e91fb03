/*
 * Plays a vertex cache file as per-vertex displacements. Update loads the file when a reload is
 * pending or a load option changed, and mLoad turns each frame into offsets from the mesh's rest
 * positions, stored as keys on the animation track of the ShapeCacheKey attribute. Start takes a
 * pointer to that attribute's current array, and the deform methods scale its entries by the
 * amount. The array has to match the mesh's vertex count, so a new stack or a new count resizes
 * it, drops the track and requests a reload.
 */
#include "Effects/VertexCacheEffect.h"

#include <cmath>
#include <cstdio>
#include <span>
#include <vector>

#include <fmt/format.h>

#include "Animation/AnimationPlayerController.h"
#include "Animation/AnimationTrack.h"
#include "Animation/FrameRanges.h"
#include "Core/Parallel.h"
#include "Effects/DeformStack.h"
#include "Geometry/MddReader.h"
#include "Items/MeshItem.h"
#include "Items/Registry.h"
#include "Items/Units.h"
#include "Items/ValueKinds.h"

namespace Plastivox {

VertexCacheEffect::VertexCacheEffect(Scene* scene, std::string name)
    : DeformEffect(scene, std::move(name), "VertexCacheEffect") {
    mAttributes.Add(CacheFileKey, Attribute(File{TFile{"", {"mdd"}, "Vertex Cache Files", "Open Vertex Cache"}}));
    mAttributes.Add(RestFrameKey, Attribute(Boolean{true}));
    mAttributes.Add(FlipXAxisKey, Attribute(Boolean{false}));
    mAttributes.Add(FlipYAxisKey, Attribute(Boolean{false}));
    mAttributes.Add(FlipZAxisKey, Attribute(Boolean{false}));
    mAttributes.Add(AmountKey, Attribute(Float{1.0f}))
        .SetMeta("min", -1.0f)
        .SetMeta("max", 1.0f)
        .SetMeta("units", Units::Percent);
}

VertexCacheEffect::~VertexCacheEffect() = default;

bool VertexCacheEffect::AcceptParent(AbstractItem* oldParent, AbstractItem* newParent) {
    if (mMoveToStack(oldParent, newParent) == StackMove::Refused) return false;
    // A new stack, or staying under the one it has: unlike ResizeVertexData, the work below is
    // redone even when the vertex count did not change.
    if (!mStack) return true;
    // Only prepares the array and requests the load; the file itself is read by a later Update.
    mSizeShapeCache(mStack->mMesh ? mStack->mMesh->VertexCount() : 0);
    mRemoveTrack();
    mReloadCache = true;
    return true;
}

void VertexCacheEffect::ResizeVertexData(std::size_t vertexCount) {
    if (!mStack) return;
    const Attribute* record = mAttributes.Find(ShapeCacheKey);
    const MeshProperty3* shape = record ? record->Value.GetIf<MeshProperty3>() : nullptr;
    // A call with an unchanged count keeps the loaded keys and avoids reading the file again.
    if (shape && shape->Size() == vertexCount) return;
    // The keys were made for the old vertex count: the file is read again for the new one.
    mSizeShapeCache(vertexCount);
    mRemoveTrack();
    mFrameCount = 0;
    mReloadCache = true;
    Registry::SetDirty(Id);
}

void VertexCacheEffect::Update() {
    MeshItem* mesh = GetMesh();
    // Returning before mReloadCache is cleared keeps the request pending until there is a mesh.
    if (!mesh) return;
    // The amount is left out because it is applied while deforming and needs no new keys.
    const bool optionsChanged = mAttributes.Get(CacheFileKey).Changed || mAttributes.Get(RestFrameKey).Changed ||
                                mAttributes.Get(FlipXAxisKey).Changed || mAttributes.Get(FlipYAxisKey).Changed ||
                                mAttributes.Get(FlipZAxisKey).Changed;
    if (!mReloadCache && !optionsChanged) return;
    const std::string path = mAttributes.Get(CacheFileKey).Get<File>().Path;
    // Cleared before loading, so a file that fails is not read again on each Update, only after an
    // option changes or another reload is requested.
    mReloadCache = false;
    if (path.empty()) {
        mLoadError.clear();
        return;
    }
    mLoad(path, *mesh);
}

// Frames are collected in a local list and handed to the track only once all of them have been
// read, so a file that breaks off midway leaves no partly filled track. Each error goes through
// mFail, which also drops the previous cache.
void VertexCacheEffect::mLoad(const std::string& path, const MeshItem& mesh) {
    const std::size_t n = mesh.VertexCount();
    const bool rest = mAttributes.Get(RestFrameKey).Get<Boolean>();
    const MddAxisFlips flips{mAttributes.Get(FlipXAxisKey).Get<Boolean>(), mAttributes.Get(FlipYAxisKey).Get<Boolean>(),
                             mAttributes.Get(FlipZAxisKey).Get<Boolean>()};

    MddReader reader{path, rest};
    if (!reader.IsOk()) return mFail(reader.Error());
    if (reader.VertexCount() != n)
        return mFail(fmt::format("The vertex cache \"{}\" holds {} vertices, but the mesh \"{}\" has {}: it is not "
                                 "loaded",
                                 path, reader.VertexCount(), mesh.Name, n));
    const Attribute* restRecord = mesh.Attributes().Find(MeshItem::VertexPositionsKey);
    const MeshPropertyView3* restView = restRecord ? restRecord->Value.GetIf<MeshPropertyView3>() : nullptr;
    if (!restView || restView->Size() != n)
        return mFail(fmt::format("Cannot load the vertex cache \"{}\": the mesh \"{}\" has no rest positions", path,
                                 mesh.Name));
    const Vector3* restPositions = restView->Data.data();

    if (rest && n > 0) {
        // The rest block is read past; the displacements are taken from the mesh's own rest.
        std::vector<Vector3> skipped(n);
        // Reading this block moves the reader on to the first animated frame. No flips are passed
        // since the values are thrown away.
        if (!reader.ReadBlock(skipped)) return mFail(reader.Error());
    }
    std::vector<MeshProperty3> frames;
    frames.reserve(reader.FrameCount());
    std::size_t dropped = 0;
    for (std::uint32_t k = 0; k != reader.FrameCount(); ++k) {
        PropertyArray<Vector3> block{PropertyArray<Vector3>::NoInitTag{}, n};
        if (!reader.ReadBlock(block.AsSpan(), flips)) return mFail(reader.Error());
        Vector3* shape = block.Data();
        // A position that is not a number would turn its vertex into NaN: it stays at rest.
        dropped += ParallelReduce(std::size_t{0}, n, std::size_t{0},
            [=](std::size_t begin, std::size_t end, std::size_t& bad) {
                for (std::size_t i = begin; i != end; ++i) {
                    // A vertex at rest at (1, 0, 0) and cached at (1, 2, 0) is stored as (0, 2,
                    // 0).
                    const Vector3 d = shape[i] - restPositions[i];
                    const bool finite = std::isfinite(d.x) && std::isfinite(d.y) && std::isfinite(d.z);
                    shape[i] = finite ? d : Vector3{0.0f};
                    // Each range counts on its own and the counts are summed afterwards. A vertex
                    // that is bad in three frames adds 3.
                    bad += finite ? 0 : 1;
                }
            },
            [](std::size_t& left, std::size_t right) { left += right; });
        frames.emplace_back(std::move(block));
    }
    if (dropped > 0)
        fmt::print(stderr, "The vertex cache \"{}\" holds {} positions that are not finite numbers; those vertices stay "
                           "at rest in their frames\n",
                   path, dropped);

    // Starting from a new track matters when the new file is shorter: after 100 frames, a file of
    // 40 would otherwise leave keys 40 to 99 of the old one.
    mRemoveTrack();
    Attribute& shapeCache = mAttributes.Get(ShapeCacheKey);
    CreateAnimationTrack(shapeCache);
    // The track is looked up by the same item and attribute ids that mRemoveTrack uses, and the
    // cast makes sure that it holds vertex arrays before keys are written.
    const auto found = AnimationTracks.find(TrackKey{Id, ShapeCacheKey.Id});
    auto* track = found != AnimationTracks.end() ? dynamic_cast<AnimationTrack<MeshProperty3>*>(found->second.get()) : nullptr;
    if (!track) return mFail(fmt::format("Cannot load the vertex cache \"{}\": no animation track for it", path));

    AnimationPlayerController& player = GetAnimationPlayerController();
    // The dope sheet shows the range up to the end frame, at least its minimum width.
    FrameRanges ranges = FrameRanges::Read();
    const FrameRanges before = ranges;
    ranges.EndVisibleFrame = ranges.EndFrame;
    ranges.FitVisibleStart();
    ranges.Write(before);
    // The frame at index k becomes the key at time k, starting from 0. Its array is moved, not
    // copied; the emptied entries still count in frames.size() below.
    for (std::size_t k = 0; k != frames.size(); ++k) {
        auto key = std::make_unique<Keyframe<MeshProperty3>>(std::move(frames[k]), Interpolation::Smooth, Interpolation::Smooth);
        track->mKeys[static_cast<int>(k)] = std::move(key);
    }
    mFrameCount = frames.size();
    mLoadError.clear();
    // The keys are new although the frame number may be the same, so the change is flagged by
    // hand.
    player.SetFrameChanged(true);
}

void VertexCacheEffect::mFail(std::string message) {
    fmt::print(stderr, "{}\n", message);
    mLoadError = std::move(message);
    // The file named now is not what plays: no cache at all rather than the previous one.
    mRemoveTrack();
    mFrameCount = 0;
    // With the track gone nothing would replace the array's last values, and the mesh would stay
    // in the old cache's pose; zeros put it back at rest.
    if (Attribute* record = mAttributes.Find(ShapeCacheKey))
        if (auto* shape = record->Value.GetIf<MeshProperty3>()) {
            Vector3* data = shape->Data.Data();
            ParallelFor(0, shape->Size(), [=](std::size_t i) { data[i] = Vector3{0.0f}; });
            record->MarkChanged();
        }
}

void VertexCacheEffect::Start() {
    const Attribute* record = mAttributes.Find(ShapeCacheKey);
    const MeshProperty3* shape = record ? record->Value.GetIf<MeshProperty3>() : nullptr;
    // This pointer is borrowed from the attribute and goes stale when mSizeShapeCache replaces the
    // array, so Start has to run again before the next deform. Without an array the size is 0,
    // which keeps the null pointer from being read.
    mShapeData = shape ? shape->Data.Data() : nullptr;
    mShapeSize = shape ? shape->Size() : 0;
    const float amount = mAttributes.Get(AmountKey).Get<Float>();
    mAmount = std::isfinite(amount) ? amount : 0.0f;
}

void VertexCacheEffect::Deform(DeformContext& context) {
    // An index past the end of the array gets no displacement. An amount of 0.5 turns (0, 2, 0)
    // into (0, 1, 0), and a negative one pushes the other way.
    const std::uint32_t i = *context.Index;
    *context.Displacement = i < mShapeSize ? FiniteOrZero(mShapeData[i] * mAmount) : Vector3{0.0f};
}

void VertexCacheEffect::DeformRange(const DeformBatch& batch) {
    // Locals spare the loop from reading the members again after each write to the displacements.
    const Vector3* shape = mShapeData;
    const std::size_t size = mShapeSize;
    const float amount = mAmount;
    for (std::size_t k = 0; k != batch.Count; ++k) {
        const std::uint32_t i = batch.Indices[k];
        batch.Displacements[k] = i < size ? FiniteOrZero(shape[i] * amount) : Vector3{0.0f};
    }
}

void VertexCacheEffect::mSizeShapeCache(std::size_t count) {
    // An array of the right size is kept with its values; otherwise the attribute is removed and
    // added anew.
    if (const Attribute* record = mAttributes.Find(ShapeCacheKey))
        if (const MeshProperty3* shape = record->Value.GetIf<MeshProperty3>(); shape && shape->Size() == count) return;
    mAttributes.Remove(ShapeCacheKey);
    mAttributes.Add(ShapeCacheKey, Attribute(MeshProperty3{count})).Hidden = true;
}

void VertexCacheEffect::mRemoveTrack() { RemoveAnimationTrack(TrackKey{Id, ShapeCacheKey.Id}); }

}  // namespace Plastivox
