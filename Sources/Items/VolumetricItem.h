// VolumetricItem.h: class Plastivox::VolumetricItem, the scene item that turns its child meshes
// (or the grids of a .vdb file) into a sparse fog volume, displaced and masked by noise, and
// ray-marches it in the viewport's transparent pass.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <openvdb/openvdb.h>

#include "Core/Math.h"
#include "Core/Mesh.h"
#include "Core/Texture3D.h"
#include "Items/AttributeKey.h"
#include "Items/SceneItem.h"
#include "Shaders/VolumetricShader.h"

namespace Plastivox {

class MeshItem;
class NoiseGeneratorItem;

// The pipeline (Update): every direct, enabled child mesh is gathered into one point and
// triangle list (each through its transformation relative to this item) and converted into a
// narrow-band level set; a linked "SDF Noise" item displaces it, it is rebuilt as a clean level
// set, turned into a fog volume and densified into a density image; a linked "Volume Noise" item
// scales the densities. Each stage runs only when its inputs changed. A volume made from a file
// uses the grid chosen in "Grids" as its source instead.
//
// The pipeline runs without GL: the density image stays in memory until the first draw after
// it changed uploads it. Failures (sizes beyond the voxel budget, degenerate input, errors of
// the volume library, memory) are reported on the error output and in LastError, and leave the
// grids, the image and the scene as they were.
//
// GUI thread only; the gathering and the per-voxel passes fan out to worker threads. Members are
// public: child meshes write mMeshesDirty, and the noise protocol and the tests read the rest.
class VolumetricItem : public SceneItem {
public:
    static constexpr AttributeKey GridsKey{"Grids"};
    static constexpr AttributeKey VolumeNoiseKey{"Volume Noise"};
    static constexpr AttributeKey SdfNoiseKey{"SDF Noise"};
    static constexpr AttributeKey SdfAmplitudeKey{"SDF Amplitude"};
    static constexpr AttributeKey ScatteringKey{"Scattering"};
    static constexpr AttributeKey DensityKey{"Density"};
    static constexpr AttributeKey LightHKey{"LightH"};
    static constexpr AttributeKey LightPKey{"LightP"};
    static constexpr AttributeKey LightAmplitudeKey{"Light Amplitude"};
    static constexpr AttributeKey StepSizeKey{"Step Size"};
    static constexpr AttributeKey ResolutionKey{"Resolution"};

    // The most voxels one conversion, densification or noise set may cover: enough for
    // "Resolution" 200 on a cube-like mesh with a wide band, far below what would exhaust memory.
    static inline std::int64_t VoxelBudget = std::int64_t{1} << 28;
    // The voxels of a box, 0 when empty, saturated at the largest count: a grid read from a file
    // may span most of the coordinate range, where Coord::dim() and the product overflow.
    static std::int64_t VoxelCount(const openvdb::CoordBBox& box);
    // Called with "convert", "displace", "fog" or "texture" as each volume-library stage starts;
    // tests throw from it to check that a failing stage leaves the previous state.
    static inline void (*StageHook)(const char* stage) = nullptr;

    // An empty mesh volume; runs the first Update.
    VolumetricItem(Scene* scene, std::string name);
    // A volume holding every grid of a .vdb file. When the file cannot be read, ImportError says
    // why (naming the file) and the caller must not add the item.
    VolumetricItem(Scene* scene, std::string name, const std::string& path);
    ~VolumetricItem() override;

    bool AcceptParent(AbstractItem* oldParent, AbstractItem* newParent) override;
    // In the transparent pass only: one ray march per pixel through the fog volume's box.
    void Draw(Viewport& viewport, const Matrix4& projection, const Matrix4& camera) override;
    ItemKind Kind() const override { return ItemKind::Volumetric; }
    void Update() override;

    // --- Files -----------------------------------------------------------------------------------
    // The output grid as a .vdb file (extension replaced by "vdb"), one float grid "Default",
    // densities scaled by the "Volume Noise" link. Returns an empty string on success, otherwise
    // the error (also reported); nothing is written without an output grid, and a failed write
    // leaves any file already at the path as it was.
    std::string WriteVDBToDisk(const std::string& path) const;
    // One such file per frame of the animation range, named path-without-extension + "_{:04}" +
    // ".vdb", with playback paused; frame and playing state are restored afterwards, also when a
    // frame fails (the sequence stops there and the error is returned).
    std::string WriteVDBSequence(const std::string& path);
    // Whether there is an output grid to write: without one the two writers write nothing.
    bool HasOutputGrid() const { return mFogVolume != nullptr; }

    const std::string& ImportError() const { return mImportError; }
    // The last failure of the pipeline, empty after a good update.
    const std::string& LastError() const { return mLastError; }

    // The density image of the last texture stage, x fastest, then y, then z; uploaded at the
    // next draw.
    const std::vector<float>& DensityImage() const { return mDensityImage; }
    Vector3i DensityImageSize() const { return mDensityImageSize; }
    // How many mesh conversions, displacements and fog conversions have run (for tests).
    std::uint64_t ConversionCount() const { return mConversions; }
    std::uint64_t DisplacementCount() const { return mDisplacements; }

    // --- State ------------------------------------------------------------------------------------
    Mesh mBoxMesh{NoCreate};
    VolumetricShader mShader{NoCreate};
    Texture3D mDensityTexture{NoCreate};
    // Maps the cube -1..1 onto the fog volume's active box, in this item's coordinates.
    Matrix4 mBoxTransformation{1.0f};
    std::vector<openvdb::Vec3s> mPoints;
    std::vector<openvdb::Vec3I> mTriangles;
    NoiseGeneratorItem* mVolumeNoise = nullptr;
    NoiseGeneratorItem* mSdfNoise = nullptr;
    bool mMeshesDirty = true;
    openvdb::FloatGrid::Ptr mLevelSet;
    openvdb::FloatGrid::Ptr mFogVolume;
    openvdb::GridPtrVecPtr mGrids;
    std::vector<std::string> mGridNames;
    float mVoxelSize = 0.0f;

private:
    // A request the pipeline turns down (sizes, degenerate input): reported, nothing changes.
    struct Refusal : std::runtime_error {
        using std::runtime_error::runtime_error;
    };
    // What one gathering saw of a child mesh: a change of any of these is a change of the input.
    struct GatheredMesh {
        std::uint64_t Id = 0;
        std::size_t Points = 0;
        std::size_t Triangles = 0;
        Matrix4 Transformation{1.0f};
        bool operator==(const GatheredMesh&) const = default;
    };
    // The changes an Update saw; while the item is disabled they are kept for the next one.
    struct PendingChanges {
        bool Source = false;
        bool Sdf = false;
        bool Link = false;
        bool Texture = false;
    };

    std::vector<MeshItem*> mChildMeshes() const;
    std::vector<GatheredMesh> mMeshSignature(const std::vector<MeshItem*>& meshes) const;
    // Gathers every child mesh into one list and converts it when a point, the set of meshes or
    // (attributeChanged) a conversion setting changed. True when the source changed.
    bool mBuildMesh(bool attributeChanged);
    // The level set of the gathered arrays, or null (reported) when they cannot be converted.
    openvdb::FloatGrid::Ptr mConvert(const openvdb::BBoxd& box);
    openvdb::FloatGrid::Ptr mDisplace(const openvdb::FloatGrid& levelSet);
    // Builds the density image and box transformation of the fog volume; refuses a box beyond
    // the voxel budget.
    void mBuildTexture(const openvdb::FloatGrid& fog);
    void mReport(const std::string& message);
    void mResolveLink(const AttributeKey& key, NoiseGeneratorItem*& link, bool& changed);
    float mSdfAmplitude() const;
    void mUploadTexture();

    std::string mImportError;
    std::string mLastError;
    std::vector<GatheredMesh> mGathered;
    PendingChanges mPending;
    std::vector<float> mDensityImage;
    Vector3i mDensityImageSize{0};
    bool mImageStale = false;
    // What the uploaded texture shows; the draw uses these, so a refused image keeps the last one.
    Matrix4 mUploadedBoxTransformation{1.0f};
    bool mTextureReady = false;
    std::uint64_t mConversions = 0;
    std::uint64_t mDisplacements = 0;
};

}  // namespace Plastivox
