#include "Items/VolumetricItem.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include <fmt/format.h>
#include <openvdb/tools/MeshToVolume.h>

#include "Core/Parallel.h"
#include "Items/Attribute.h"
#include "Items/MeshItem.h"
#include "Items/NoiseGeneratorItem.h"
#include "Items/Registry.h"
#include "Items/Units.h"

namespace Plastivox {

namespace {

// The box, the point-differs flag, the finiteness of the points and the largest vertex index
// of one mesh's gathering, reduced over the parallel loop.
struct GatherSummary {
    openvdb::Vec3s Min{FLT_MAX, FLT_MAX, FLT_MAX};
    openvdb::Vec3s Max{-FLT_MAX, -FLT_MAX, -FLT_MAX};
    bool Differs = false;
    bool Finite = true;
    std::uint32_t LargestIndex = 0;

    void Join(const GatherSummary& other) {
        for (int a = 0; a != 3; ++a) {
            Min[a] = std::min(Min[a], other.Min[a]);
            Max[a] = std::max(Max[a], other.Max[a]);
        }
        Differs = Differs || other.Differs;
        Finite = Finite && other.Finite;
        LargestIndex = std::max(LargestIndex, other.LargestIndex);
    }
};

bool IsIdentity(const Matrix4& m) { return m == Matrix4{1.0f}; }

}  // namespace

VolumetricItem::VolumetricItem(Scene* scene, std::string name) : SceneItem(scene, std::move(name), "VolumetricItem") {
    mAttributes.Add(GridsKey, Attribute(Choice{TChoice{0, {"none"}}})).SetMeta("separator", true);
    mAttributes.Add(VolumeNoiseKey, Attribute(ItemId{0}));
    mAttributes.Add(SdfNoiseKey, Attribute(ItemId{0}));
    mAttributes.Add(SdfAmplitudeKey, Attribute(Float{1.0f}))
        .SetMeta("min", Float{0.01f})
        .SetMeta("units", Units::Percent)
        .SetMeta("separator", true);
    mAttributes.Add(ScatteringKey, Attribute(ColorRgb{Color3{0.8543058f}}));
    mAttributes.Add(DensityKey, Attribute(Float{10.0f})).SetMeta("min", Float{0.0f});
    mAttributes.Add(LightHKey, Attribute(Float{0.0f})).SetMeta("units", Units::Degrees);
    mAttributes.Add(LightPKey, Attribute(Float{0.0f})).SetMeta("units", Units::Degrees);
    mAttributes.Add(LightAmplitudeKey, Attribute(Float{1.0f}));
    mAttributes.Add(StepSizeKey, Attribute(Float{0.02f})).SetMeta("min", Float{0.0001f});
    mAttributes.Add(ResolutionKey, Attribute(Integer{10})).SetMeta("min", Integer{1});
    mAttributes.Get(GridsKey).Hidden = true;

    // The GL objects (cube, program, texture) are made at the first draw.
    mMeshesDirty = false;
    Changed = false;
    Update();
}

VolumetricItem::~VolumetricItem() = default;

bool VolumetricItem::AcceptParent(AbstractItem*, AbstractItem*) { return true; }

void VolumetricItem::mReport(const std::string& message) {
    mLastError = fmt::format("Volume \"{}\": {}", Name, message);
    std::fprintf(stderr, "%s\n", mLastError.c_str());
}

float VolumetricItem::mSdfAmplitude() const {
    const float amplitude = mAttributes.Get(SdfAmplitudeKey).Get<Float>();
    // Below the minimum, and NaN, count as the minimum.
    return amplitude > 0.01f ? amplitude : 0.01f;
}

void VolumetricItem::mResolveLink(const AttributeKey& key, NoiseGeneratorItem*& link, bool& changed) {
    const std::uint64_t id = mAttributes.Get(key).Get<ItemId>();
    if (id == 0) {
        changed = link != nullptr;
        link = nullptr;
        return;
    }
    // An id of no item, or of an item of another class, leaves the link as it was.
    auto* noise = dynamic_cast<NoiseGeneratorItem*>(Registry::Find(id));
    if (!noise) {
        changed = false;
        return;
    }
    changed = noise != link;
    link = noise;
    // However the id got here (the editor, a file, undo), an edit of the noise item must update
    // this volume, and deleting it must set the record back to 0.
    Registry::AddReference(id, &mAttributes.Get(key));
}

// --- Gathering the child meshes ----------------------------------------------------------------

std::vector<MeshItem*> VolumetricItem::mChildMeshes() const {
    std::vector<MeshItem*> meshes;
    for (SceneItem* child = const_cast<VolumetricItem*>(this)->GetFirstChild(); child; child = child->GetNextSibling()) {
        if (child->Kind() != ItemKind::Mesh || Registry::Disabled.contains(child->Id)) continue;
        if (auto* mesh = dynamic_cast<MeshItem*>(child)) meshes.push_back(mesh);
    }
    return meshes;
}

std::vector<VolumetricItem::GatheredMesh> VolumetricItem::mMeshSignature(const std::vector<MeshItem*>& meshes) const {
    std::vector<GatheredMesh> signature;
    signature.reserve(meshes.size());
    for (const MeshItem* mesh : meshes)
        signature.push_back({mesh->Id, mesh->DeformedPositions().size(), mesh->mTriangles.size() / 3,
                             mesh->Transformation()});
    return signature;
}

bool VolumetricItem::mBuildMesh(bool attributeChanged) {
    mMeshesDirty = false;
    const std::vector<MeshItem*> meshes = mChildMeshes();
    // A mesh whose deformation is pending is brought up to date first. The others already are:
    // forcing an evaluation of every child here would queue each of them again, and through
    // them this volume, at every processing.
    for (MeshItem* mesh : meshes)
        if (mesh->mDeformNeeded) mesh->Update();
    mMeshesDirty = false;

    std::vector<GatheredMesh> signature = mMeshSignature(meshes);
    const bool setChanged = signature != mGathered;
    mGathered = std::move(signature);

    std::size_t pointCount = 0, triangleCount = 0;
    for (const GatheredMesh& mesh : mGathered) {
        pointCount += mesh.Points;
        triangleCount += mesh.Triangles;
    }
    const std::size_t keptPoints = std::min(mPoints.size(), pointCount);
    mPoints.resize(pointCount);
    mTriangles.resize(triangleCount);

    GatherSummary all;
    std::size_t pointOffset = 0, triangleOffset = 0;
    for (std::size_t m = 0; m != meshes.size(); ++m) {
        const std::span<const Vector3> positions = meshes[m]->DeformedPositions();
        const std::span<const std::uint32_t> corners = meshes[m]->mTriangles;
        const std::size_t points = mGathered[m].Points, triangles = mGathered[m].Triangles;
        const Matrix4 transformation = mGathered[m].Transformation;
        const bool identity = IsIdentity(transformation);
        // Indices are offset to the merged list, so each mesh keeps its own triangles.
        const auto base = static_cast<std::uint32_t>(pointOffset);
        const GatherSummary summary = ParallelReduce(
            std::size_t{0}, std::max(points, triangles), GatherSummary{},
            [&](std::size_t begin, std::size_t end, GatherSummary& s) {
                for (std::size_t i = begin; i != end; ++i) {
                    if (i < points) {
                        // The mesh's points as this volume sees them (through the mesh's own
                        // transformation), so a merged mesh sits where the viewport shows it.
                        const Vector3 p = identity ? positions[i] : Math::TransformPoint(transformation, positions[i]);
                        const openvdb::Vec3s point{p.x, p.y, p.z};
                        openvdb::Vec3s& stored = mPoints[pointOffset + i];
                        // A comparison with NaN counts as a difference.
                        if (pointOffset + i >= keptPoints || !(stored[0] == point[0] && stored[1] == point[1] && stored[2] == point[2]))
                            s.Differs = true;
                        stored = point;
                        for (int a = 0; a != 3; ++a) {
                            if (!std::isfinite(point[a])) s.Finite = false;
                            s.Min[a] = std::min(s.Min[a], point[a]);
                            s.Max[a] = std::max(s.Max[a], point[a]);
                        }
                    }
                    if (i < triangles) {
                        const std::uint32_t a = corners[3 * i], b = corners[3 * i + 1], c = corners[3 * i + 2];
                        s.LargestIndex = std::max({s.LargestIndex, a, b, c});
                        mTriangles[triangleOffset + i] = openvdb::Vec3I{base + a, base + b, base + c};
                    }
                }
            },
            [](GatherSummary& left, const GatherSummary& right) { left.Join(right); });
        if (triangles > 0 && summary.LargestIndex >= points)
            throw Refusal(fmt::format("mesh \"{}\" has a triangle index {} beyond its {} points; not converted",
                                      meshes[m]->Name, summary.LargestIndex, points));
        all.Join(summary);
        pointOffset += points;
        triangleOffset += triangles;
    }

    if (meshes.empty()) {
        // No mesh left: the level set goes with the last one.
        const bool had = mLevelSet != nullptr;
        mLevelSet.reset();
        return had || attributeChanged || setChanged;
    }
    if (!all.Differs && !attributeChanged && !setChanged) return false;
    if (!all.Finite) throw Refusal("the meshes have points that are not numbers; not converted");

    const openvdb::BBoxd box{openvdb::Vec3d{all.Min[0], all.Min[1], all.Min[2]},
                             openvdb::Vec3d{all.Max[0], all.Max[1], all.Max[2]}};
    mLevelSet = mConvert(box);
    return true;
}

openvdb::FloatGrid::Ptr VolumetricItem::mConvert(const openvdb::BBoxd& box) {
    const float sideX = std::abs(float(box.max()[0]) - float(box.min()[0]));
    const float sideY = std::abs(float(box.max()[1]) - float(box.min()[1]));
    const float sideZ = std::abs(float(box.max()[2]) - float(box.min()[2]));
    const std::string sizes = fmt::format("box {} x {} x {}", sideX, sideY, sideZ);
    if (!(sideX > 0.0f && sideY > 0.0f && sideZ > 0.0f) || !std::isfinite(sideX) || !std::isfinite(sideY) ||
        !std::isfinite(sideZ))
        throw Refusal(fmt::format("the meshes' {} is flat or empty; not converted", sizes));
    const std::int32_t resolution = mAttributes.Get(ResolutionKey).Get<Integer>();
    if (resolution < 1) throw Refusal(fmt::format("\"Resolution\" {} is below 1; not converted", resolution));

    const float voxelSize = std::min({sideX, sideY, sideZ}) / static_cast<float>(resolution);
    if (!(voxelSize > 0.0f) || !std::isfinite(voxelSize))
        throw Refusal(fmt::format("the voxel size of {} at \"Resolution\" {} is unusable; not converted", sizes, resolution));
    const float halfWidth = mSdfAmplitude() / voxelSize;

    // The band reaches halfWidth voxels beyond the box on every side.
    const double voxelsX = double(sideX) / voxelSize + 2.0 * halfWidth + 1.0;
    const double voxelsY = double(sideY) / voxelSize + 2.0 * halfWidth + 1.0;
    const double voxelsZ = double(sideZ) / voxelSize + 2.0 * halfWidth + 1.0;
    if (!(voxelsX * voxelsY * voxelsZ <= double(VoxelBudget)))
        throw Refusal(fmt::format("{:.0f} x {:.0f} x {:.0f} voxels at \"Resolution\" {} exceed the budget of {}; not converted",
                                  voxelsX, voxelsY, voxelsZ, resolution, VoxelBudget));

    if (StageHook) StageHook("convert");
    const openvdb::math::Transform::Ptr transform = openvdb::math::Transform::createLinearTransform(double(voxelSize));
    openvdb::FloatGrid::Ptr levelSet = openvdb::tools::meshToLevelSet<openvdb::FloatGrid>(*transform, mPoints, mTriangles, halfWidth);
    mVoxelSize = voxelSize;
    ++mConversions;
    return levelSet;
}

}  // namespace Plastivox
