// VolumetricItemFiles.cpp: the import constructor of VolumetricItem and its VDB export and
// sequence export.
#include <cstdio>
#include <new>

#include <fmt/format.h>
#include <openvdb/tools/Dense.h>
#include <openvdb/tools/DenseSparseTools.h>

#include "Animation/StepAnimationFrames.h"
#include "Core/Parallel.h"
#include "Geometry/VdbFile.h"
#include "Items/Attribute.h"
#include "Items/NoiseGeneratorItem.h"
#include "Items/NoiseRequest.h"
#include "Items/VolumetricItem.h"

namespace Plastivox {

namespace {

// Keeps the densities above the threshold as active voxels of the extracted tree. The extractor
// hands over each dense value with its offset in the leaf being filled and that leaf.
struct Rule {
    using ResultTreeType = openvdb::FloatTree;
    using ResultValueType = float;

    float mThreshold = 0.0f;

    template <typename Offset, typename Leaf>
    void operator()(const float& value, const Offset& offset, Leaf&& leaf) const {
        if (value > mThreshold) leaf->setValueOn(offset, value);
    }
};

void ReportError(const std::string& message) {
    if (!message.empty()) std::fprintf(stderr, "%s\n", message.c_str());
}

}  // namespace

VolumetricItem::VolumetricItem(Scene* scene, std::string name, const std::string& path)
    : VolumetricItem(scene, std::move(name)) {
    VdbGrids read = ReadVdbGrids(path);
    if (!read.Error.empty()) {
        mImportError = std::move(read.Error);
        ReportError(mImportError);
        return;
    }
    mGrids = std::move(read.Grids);
    mGridNames.reserve(mGrids->size());
    for (const openvdb::GridBase::Ptr& grid : *mGrids) {
        const std::string gridName = grid ? grid->getName() : std::string{};
        mGridNames.push_back(gridName.empty() ? "Unnamed Grid" : gridName);
    }
    // A file without grids gives an ordinary empty volume.
    if (mGridNames.empty()) return;

    Attribute& grids = mAttributes.Get(GridsKey);
    grids.Hidden = false;
    if (TChoice* choice = grids.GetIf<Choice>()) {
        // The options point at the names, which the item keeps unchanged for its whole life.
        choice->Selected = 0;
        choice->Options.clear();
        for (const std::string& gridName : mGridNames) choice->Options.push_back(gridName.c_str());
        grids.MarkChanged();
    }
    mAttributes.Get(ResolutionKey).Hidden = true;
    mMeshesDirty = false;
    Changed = true;
    Update();
}

std::string VolumetricItem::WriteVDBToDisk(const std::string& path) const {
    if (!mFogVolume) return {};
    std::string error;
    try {
        openvdb::FloatGrid::Ptr grid;
        if (mAttributes.Get(VolumeNoiseKey).Get<ItemId>() != 0) {
            // The densities as the viewport shows them: scaled by the remapped volume noise, then
            // made sparse again. The item's own grid stays as it is.
            grid = mFogVolume->deepCopy();
            const openvdb::CoordBBox box = grid->evalActiveVoxelBoundingBox();
            if (!box.empty()) {
                const openvdb::Coord size = box.dim();
                const std::int64_t voxels = VoxelCount(box);
                if (voxels > VoxelBudget)
                    throw std::runtime_error(fmt::format("its box of {} x {} x {} voxels exceeds the budget of {}",
                                                         size.x(), size.y(), size.z(), VoxelBudget));
                openvdb::tools::Dense<float> dense{box};
                openvdb::tools::copyToDense(*grid, dense);
                const float* set = nullptr;
                if (mVolumeNoise)
                    set = RequestNoise(*mVolumeNoise, size.x(), size.y(), size.z(),
                                       mAttributes.Get(ResolutionKey).Get<Integer>());
                if (set) {
                    const NoiseRemap remap{*mVolumeNoise};
                    float* values = dense.data();
                    // Index i is the same voxel in the dense block and in the set (z fastest).
                    ParallelFor(0, std::size_t(voxels), [&](std::size_t i) { values[i] *= remap.Factor(set[i]); });
                }
                openvdb::FloatTree::Ptr tree = openvdb::tools::extractSparseTree(dense, Rule{0.0f}, 0.0f, true);
                grid->setTree(tree);
            }
        } else {
            // The item's grid as it is, under the export's name (a shallow copy: the tree is shared).
            grid = mFogVolume->copy();
        }
        grid->setName("Default");
        error = WriteVdbGrid(VdbExportPath(path), grid);
    } catch (const std::bad_alloc&) {
        error = fmt::format("Cannot export \"{}\" to \"{}\": not enough memory", Name, VdbExportPath(path).string());
    } catch (const std::exception& failure) {
        error = fmt::format("Cannot export \"{}\" to \"{}\": {}", Name, VdbExportPath(path).string(), failure.what());
    }
    ReportError(error);
    return error;
}

std::string VolumetricItem::WriteVDBSequence(const std::string& path) {
    std::string error;
    StepAnimationFrames([&](int frame) {
        // A frame without an output grid writes nothing and the sequence goes on.
        error = WriteVDBToDisk(VdbSequenceFrameName(path, frame).string());
        return error.empty();
    });
    return error;
}

}  // namespace Plastivox
