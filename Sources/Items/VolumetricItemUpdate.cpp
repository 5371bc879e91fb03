// VolumetricItemUpdate.cpp: VolumetricItem::Update, the build pipeline from the source grid to
// the fog volume and its density image.
#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <utility>

#include <fmt/format.h>
#include <openvdb/tools/Dense.h>
#include <openvdb/tools/LevelSetRebuild.h>
#include <openvdb/tools/LevelSetUtil.h>
#include <openvdb/tools/ValueTransformer.h>

#include "Core/Parallel.h"
#include "Items/Attribute.h"
#include "Items/NoiseGeneratorItem.h"
#include "Items/NoiseRequest.h"
#include "Items/Registry.h"
#include "Items/VolumetricItem.h"

namespace Plastivox {

// The bounds are inclusive, hence the + 1: 0..9 on each axis gives 10 * 10 * 10 = 1000. A side can
// reach 2^32 and the product 2^96, which fits in 128 bits and is then cut to the largest 64-bit
// count.
std::int64_t VolumetricItem::VoxelCount(const openvdb::CoordBBox& box) {
    if (box.empty()) return 0;
    const auto side = [&box](int axis) { return __int128{box.max()[axis]} - box.min()[axis] + 1; };
    const __int128 count = side(0) * side(1) * side(2);
    return count > std::numeric_limits<std::int64_t>::max() ? std::numeric_limits<std::int64_t>::max() : std::int64_t(count);
}

// Works on a local fog pointer and stores it in mFogVolume as the last step, while the catch
// blocks put back the level set, fog and voxel size saved at the start. A stage that throws
// therefore leaves the earlier output in place.
void VolumetricItem::Update() {
    // 1-3. Links and the inputs of the output; seen even while disabled, acted on when enabled.
    bool linkChanged = false;
    if (mAttributes.Get(VolumeNoiseKey).Changed) mResolveLink(VolumeNoiseKey, mVolumeNoise, linkChanged);
    bool sdfChanged = false;
    if (mAttributes.Get(SdfNoiseKey).Changed) {
        // The resolver's verdict is dropped because any edit of this link, clearing it included,
        // must rebuild the output.
        bool ignored = false;
        mResolveLink(SdfNoiseKey, mSdfNoise, ignored);
        sdfChanged = true;
    }
    if (mAttributes.Get(SdfAmplitudeKey).Changed) sdfChanged = true;
    // Merged with or, so a change seen while disabled survives later updates in which the
    // attributes no longer report it.
    mPending.Link = mPending.Link || linkChanged;
    mPending.Sdf = mPending.Sdf || sdfChanged;
    mPending.Source = mPending.Source || mAttributes.Get(ResolutionKey).Changed ||
                      mAttributes.Get(SdfAmplitudeKey).Changed || mAttributes.Get(GridsKey).Changed;

    // 4. Disabled: the changes wait for the update that follows enabling.
    if (Registry::Disabled.contains(Id)) return;

    // Emptied before the work starts, so these flags do not carry a failed request into the next
    // update.
    const PendingChanges pending = std::exchange(mPending, PendingChanges{});
    // Keeping the pointers is enough for a rollback because the later stages work on deep copies
    // and never edit the level set in place.
    const openvdb::FloatGrid::Ptr previousLevelSet = mLevelSet;
    const openvdb::FloatGrid::Ptr previousFog = mFogVolume;
    const float previousVoxelSize = mVoxelSize;
    mLastError.clear();
    try {
        // 5. Source.
        bool sourceChanged = false;
        if (!mGridNames.empty()) {
            if (pending.Source) {
                const std::int32_t chosen = mAttributes.Get(GridsKey).Get<Choice>().Selected;
                if (!mGrids || chosen < 0 || std::size_t(chosen) >= mGrids->size())
                    throw Refusal(fmt::format("\"Grids\" {} is not one of the file's {} grids", chosen,
                                              mGrids ? mGrids->size() : 0));
                const openvdb::GridBase::Ptr& grid = (*mGrids)[std::size_t(chosen)];
                // A grid of another value type gives null, which takes the path below that removes
                // the output.
                mLevelSet = grid && grid->isType<openvdb::FloatGrid>() ? openvdb::gridPtrCast<openvdb::FloatGrid>(grid)
                                                                       : nullptr;
                sourceChanged = true;
            }
        } else if (pending.Source || mMeshesDirty || mMeshSignature(mChildMeshes()) != mGathered) {
            // The signature comparison is evaluated last and catches added, removed or moved
            // meshes when neither flag is set.
            sourceChanged = mBuildMesh(pending.Source);
        }

        // 6. Noise flags.
        const bool volumeNoiseDirty = mVolumeNoise && mVolumeNoise->mNoiseChanged;
        const bool sdfNoiseDirty = mSdfNoise && mSdfNoise->mNoiseChanged;
        // Both flags are read before either is cleared: if one noise item serves both links,
        // clearing first would hide its change from the second.
        if (mVolumeNoise) mVolumeNoise->mNoiseChanged = false;
        if (mSdfNoise) mSdfNoise->mNoiseChanged = false;
        const bool sdf = pending.Sdf || sdfNoiseDirty;
        const bool anyChange = sdf || (sourceChanged && mLevelSet);

        // 7-8. Output and fog. Without a source there is no output: a non-float grid choice or
        // the last mesh gone leaves nothing to draw or export.
        openvdb::FloatGrid::Ptr fog = mFogVolume;
        bool outputRebuilt = false;
        if (!mLevelSet) {
            outputRebuilt = fog != nullptr;
            fog.reset();
        } else {
            if (anyChange && mSdfNoise) {
                // Starts from the undisplaced level set each time, so repeated noise edits do not
                // add up.
                fog = mDisplace(*mLevelSet);
                outputRebuilt = true;
            } else if (sourceChanged || !fog || pending.Sdf) {
                // Also taken when the SDF link was just cleared, which brings back the undisplaced
                // shape. The copy is needed because the fog conversion below overwrites its grid.
                fog = mLevelSet->deepCopy();
                outputRebuilt = true;
            }
            // A loaded grid that is not a level set holds densities already.
            if (outputRebuilt && mLevelSet->getGridClass() == openvdb::GRID_LEVEL_SET) {
                if (StageHook) StageHook("fog");
                openvdb::tools::sdfToFogVolume(*fog);
            }
        }

        // 9. Texture.
        const bool textureInputs = pending.Link || volumeNoiseDirty || sdf || sourceChanged || outputRebuilt;
        // Volume noise scales only the image, so a change to it alone reruns this stage on the
        // existing fog grid.
        if (fog && textureInputs) {
            if (fog->evalActiveVoxelBoundingBox().empty()) {
                // Nothing to draw or export: the output goes.
                fog.reset();
            } else {
                mBuildTexture(*fog);
            }
        }
        if (!fog && (outputRebuilt || textureInputs)) {
            mDensityImage.clear();
            mDensityImageSize = Vector3i{0};
            // Marks the cleared image as news, so the next draw stops showing the old texture.
            mImageStale = true;
        }
        mFogVolume = fog;
    } catch (const Refusal& refusal) {
        // This handler and the one for bad_alloc must come before the std::exception one, which
        // would otherwise catch both.
        mReport(std::string{refusal.what()} + "; the volume keeps its previous state");
        mLevelSet = previousLevelSet;
        mFogVolume = previousFog;
        mVoxelSize = previousVoxelSize;
    } catch (const std::bad_alloc&) {
        mReport("out of memory while building the volume; the volume keeps its previous state");
        mLevelSet = previousLevelSet;
        mFogVolume = previousFog;
        mVoxelSize = previousVoxelSize;
        mGathered.clear();  // convert again at the next chance
    } catch (const std::exception& error) {
        // OpenVDB's exceptions derive from std::exception.
        mReport(fmt::format("the volume library failed: {}; the volume keeps its previous state", error.what()));
        mLevelSet = previousLevelSet;
        mFogVolume = previousFog;
        mVoxelSize = previousVoxelSize;
        // With the list empty, existing child meshes no longer match it, so the next update
        // converts them even if nothing was edited.
        mGathered.clear();
    }
}

// Returns a new grid and leaves the given one untouched. The caller must have checked that
// mSdfNoise is set. The rebuild runs even when no noise was applied.
openvdb::FloatGrid::Ptr VolumetricItem::mDisplace(const openvdb::FloatGrid& levelSet) {
    if (StageHook) StageHook("displace");
    openvdb::FloatGrid::Ptr grid = levelSet.deepCopy();
    const openvdb::CoordBBox box = grid->evalActiveVoxelBoundingBox();
    if (!box.empty()) {
        const openvdb::Coord size = box.dim();
        if (VoxelCount(box) > VoxelBudget)
            throw Refusal(fmt::format("an SDF noise set of {} x {} x {} voxels exceeds the budget of {}", size.x(),
                                      size.y(), size.z(), VoxelBudget));
        // The set is requested (Z, Y, X): element ((z - min.z) * Y + (y - min.y)) * X + (x - min.x)
        // is then the noise at integer position (z, y, x) from the box's corner, as a cube of the
        // largest side would give it, without the cube's memory.
        const std::int32_t resolution = mAttributes.Get(ResolutionKey).Get<Integer>();
        const float* set = RequestNoise(*mSdfNoise, size.z(), size.y(), size.x(), resolution);
        const NoiseRemap remap{*mSdfNoise};
        if (set && remap.Active()) {
            const float amplitude = mSdfAmplitude();
            const openvdb::Coord min = box.min();
            const std::int64_t sizeX = size.x(), sizeY = size.y();
            // The visits may run on several threads; each one reads shared data and writes only
            // its own voxel.
            openvdb::tools::foreach(grid->beginValueOn(), [&](const openvdb::FloatGrid::ValueOnIter& value) {
                const openvdb::Coord c = value.getCoord();
                // With X = 4 and Y = 3, the voxel at offset (1, 2, 1) reads element (1 * 3 + 2) *
                // 4 + 1 = 21.
                const std::int64_t index = (std::int64_t{c.z() - min.z()} * sizeY + (c.y() - min.y())) * sizeX + (c.x() - min.x());
                // Distances are negative inside, so with a positive amplitude a positive
                // displacement moves the surface outward. A result that is not finite leaves the
                // voxel's old distance.
                const float displaced = *value - remap.Displacement(set[index]) * amplitude;
                if (std::isfinite(displaced)) value.setValue(displaced);
            });
        }
    }
    ++mDisplacements;
    // Displaced values are no longer true distances; the rebuild takes the zero surface and
    // measures a new narrow band around it.
    return openvdb::tools::levelSetRebuild(*grid);
}

// Expects a non-empty active box, which Update checks first.
void VolumetricItem::mBuildTexture(const openvdb::FloatGrid& fog) {
    const openvdb::CoordBBox box = fog.evalActiveVoxelBoundingBox();
    const openvdb::Coord size = box.dim();
    if (VoxelCount(box) > VoxelBudget)
        throw Refusal(fmt::format("a density texture of {} x {} x {} voxels exceeds the budget of {}", size.x(), size.y(),
                                  size.z(), VoxelBudget));

    openvdb::Vec3d voxel{0.1, 0.1, 0.1};
    const openvdb::math::MapBase::ConstPtr map = fog.transform().baseMap();
    if (map->type() == openvdb::math::UniformScaleMap::mapType()) voxel = map->voxelSize();

    if (StageHook) StageHook("texture");
    openvdb::tools::Dense<float> dense{box};
    openvdb::tools::copyToDense(fog, dense);

    const openvdb::Vec3d centre{(box.min().x() + box.max().x()) * 0.5, (box.min().y() + box.max().y()) * 0.5,
                                (box.min().z() + box.max().z()) * 0.5};
    const openvdb::Vec3d position = map->applyMap(centre);
    // Half the box's extent, because the cube runs from -1 to 1: 10 voxels of 0.1 give 0.5. A mesh
    // volume is also moved to the box's centre, while a file volume stays centred on the item's
    // origin.
    const Vector3 half{float(voxel[0] * size.x() * 0.5), float(voxel[1] * size.y() * 0.5), float(voxel[2] * size.z() * 0.5)};
    const Matrix4 scaling = Math::Scaling(half);
    const Matrix4 transformation = mGridNames.empty()
                                       ? Math::Translation(Vector3{float(position[0]), float(position[1]), float(position[2])}) * scaling
                                       : scaling;

    const float* set = nullptr;
    if (mVolumeNoise)
        set = RequestNoise(*mVolumeNoise, size.x(), size.y(), size.z(), mAttributes.Get(ResolutionKey).Get<Integer>());
    const NoiseRemap remap = mVolumeNoise ? NoiseRemap{*mVolumeNoise} : NoiseRemap{};

    const std::size_t sx = std::size_t(size.x()), sy = std::size_t(size.y()), sz = std::size_t(size.z());
    // A second buffer beside the dense block, since the axis order is reversed. At the full budget
    // of 2^28 voxels each of them takes 1 GiB.
    std::vector<float> image(sx * sy * sz, 0.0f);
    const float* densities = dense.data();
    // In image order (x fastest); the dense block and the noise set are both x slowest, z fastest.
    ParallelForRange(0, sy * sz, [&](std::size_t begin, std::size_t end) {
        // A row is one line along x, and no two ranges share one, so no locking is needed. With
        // sizes 4, 3, 2, row 4 is y = 1, z = 1; its x = 2 reads element (2 * 3 + 1) * 2 + 1 = 15
        // and writes texel 4 * 4 + 2 = 18.
        for (std::size_t row = begin; row != end; ++row) {
            const std::size_t y = row % sy, z = row / sy;
            float* out = image.data() + row * sx;
            for (std::size_t x = 0; x != sx; ++x) {
                const std::size_t i = (x * sy + y) * sz + z;
                const float factor = set ? remap.Factor(set[i]) : 1.0f;
                out[x] = factor * densities[i];
            }
        }
    });

    // Members are assigned only after everything that can throw, so image, size and box
    // transformation stay consistent with each other.
    mDensityImage = std::move(image);
    mDensityImageSize = Vector3i{size.x(), size.y(), size.z()};
    mBoxTransformation = transformation;
    mImageStale = true;
}

}  // namespace Plastivox
