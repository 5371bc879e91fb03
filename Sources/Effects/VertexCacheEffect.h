// VertexCacheEffect.h: VertexCacheEffect, the deform effect that plays an MDD vertex cache back on
// its stack's mesh through an animation track on its hidden per-vertex attribute "ShapeCache".
#pragma once

#include <cstddef>
#include <string>

#include "Core/Math.h"
#include "Effects/DeformEffect.h"
#include "Items/AttributeKey.h"

namespace Plastivox {

// When "CacheFile" or a reading option changes, the whole file is read once and every frame of
// the cache becomes a key of the track of "ShapeCache" (key k at frame k, whatever frame range
// the cache was exported from), holding that frame's displacements from the mesh's rest
// positions. The animation code then writes the current frame's shape into "ShapeCache", and
// Deform hands it out scaled by "Amount".
//
// A file that cannot be used (missing, truncated, damaged, or made for a mesh with another
// vertex count) is reported on the error output and in LoadError, and leaves the effect without
// a cache: the track is removed and the mesh shows its rest shape.
class VertexCacheEffect : public DeformEffect {
public:
    static constexpr AttributeKey CacheFileKey{"CacheFile"};
    static constexpr AttributeKey RestFrameKey{"RestFrame"};
    static constexpr AttributeKey FlipXAxisKey{"FlipXAxis"};
    static constexpr AttributeKey FlipYAxisKey{"FlipYAxis"};
    static constexpr AttributeKey FlipZAxisKey{"FlipZAxis"};
    static constexpr AttributeKey AmountKey{"Amount"};
    static constexpr AttributeKey ShapeCacheKey{"ShapeCache"};

    VertexCacheEffect(Scene* scene, std::string name);
    ~VertexCacheEffect() override;

    // Binds the effect, sizes "ShapeCache" to the mesh, drops the old track and asks for a reload.
    bool AcceptParent(AbstractItem* oldParent, AbstractItem* newParent) override;
    // Reads the cache file into the track when asked to or when the file or an option changed.
    // Never resolves a reference.
    void Update() override;
    void Start() override;
    // "ShapeCache"[i] x "Amount"; zero past the end of "ShapeCache".
    void Deform(DeformContext& context) override;
    // The same displacements as Deform, as one inlined loop over the batch.
    void DeformRange(const DeformBatch& batch) override;
    // A mesh whose vertex count changed gets a zeroed "ShapeCache" and a reload.
    void ResizeVertexData(std::size_t vertexCount) override;

    // Why the last load failed (naming the file); empty after a good load or an empty path.
    const std::string& LoadError() const { return mLoadError; }
    // The frames of the last good load, 0 without a cache.
    std::size_t FrameCount() const { return mFrameCount; }

private:
    void mSizeShapeCache(std::size_t count);
    void mRemoveTrack();
    // Reads the file; the error is reported and the effect left without a cache on failure.
    void mLoad(const std::string& path, const MeshItem& mesh);
    void mFail(std::string message);

    bool mReloadCache = false;
    std::string mLoadError;
    std::size_t mFrameCount = 0;
    // Taken by Start for the worker threads.
    const Vector3* mShapeData = nullptr;
    std::size_t mShapeSize = 0;
    float mAmount = 0.0f;
};

}  // namespace Plastivox
