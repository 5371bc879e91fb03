// MeshItem.h: class Plastivox::MeshItem, the scene item that holds one polygon mesh: its kernel,
// mesh-property attributes, deformation by child deform stacks, normals, bounding box, octree,
// GPU buffers, ray picking and the OBJ, OBJ-sequence and MDD writers.
#pragma once

#include <optional>
#include <utility>
#include <span>
#include <string>
#include <vector>

#include "Core/Buffer.h"
#include "Core/Math.h"
#include "Core/Mesh.h"
#include "Core/Parallel.h"
#include "Geometry/MeshAdjacency.h"
#include "Geometry/MeshExportOptions.h"
#include "Geometry/MeshKernel.h"
#include "Geometry/MeshOctree.h"
#include "Geometry/MeshVertex.h"
#include "Geometry/Ray.h"
#include "Geometry/RayHit.h"
#include "Items/AttributeKey.h"
#include "Items/SceneItem.h"
#include "Items/ValueKinds.h"
#include "Shaders/WireShader.h"

namespace Plastivox {

class MaterialItem;

// The mesh is (re)built in Update whenever "Object" changed: from a mesh file, or from one of the
// built-in primitives "/Cone", "/Cube", "/Capsule", "/Cylinder", "/UVSphere", "/IcoSphere". Its
// topology (triangulated) and rest positions live in the kernel; around it the item keeps eight
// mesh-property attributes (always the last ones), flattened adjacency, per-face boxes and
// centres, an octree and GPU buffers. Child DeformStacks are evaluated into the deformed
// positions, which are what is shaded, drawn, boxed, picked and exported.
//
// The item creates its GL objects at its first draw, with a current context; everything else
// runs without GL. GUI thread only: the per-element passes fan out to worker threads and the
// caller waits.
class MeshItem : public SceneItem {
public:
    static constexpr AttributeKey ObjectKey{"Object"};
    static constexpr AttributeKey VertexPositionsKey{"VertexPositions"};
    static constexpr AttributeKey VertexNormalsKey{"VertexNormals"};
    static constexpr AttributeKey VertexColorsKey{"VertexColors"};
    static constexpr AttributeKey FaceNormalsKey{"FaceNormals"};
    static constexpr AttributeKey DeltaVertexPositionsKey{"DeltaVertexPositions"};
    static constexpr AttributeKey DeformedVertexPositionsKey{"DeformedVertexPositions"};
    static constexpr AttributeKey DeformedVertexNormalsKey{"DeformedVertexNormals"};
    static constexpr AttributeKey DeformedFaceNormalsKey{"DeformedFaceNormals"};
    static constexpr AttributeKey SplitNormalsKey{"SplitNormals"};
    static constexpr AttributeKey FacetedKey{"Faceted"};
    static constexpr AttributeKey WireframeKey{"Wireframe"};
    static constexpr AttributeKey MaterialKey{"Material"};
    static constexpr AttributeKey WorldCoordsCacheKey{"WorldCoordsCache"};
    static constexpr AttributeKey RestFrameKey{"RestFrame"};
    static constexpr AttributeKey FlipXAxisKey{"FlipXAxis"};
    static constexpr AttributeKey FlipYAxisKey{"FlipYAxis"};
    static constexpr AttributeKey FlipZAxisKey{"FlipZAxis"};

    // Loads nothing: the mesh is built when "Object" has a path and the item is next processed.
    MeshItem(Scene* scene, std::string name);
    ~MeshItem() override;

    // A mesh already read from path (an import checks its file first): the next load of that
    // path takes it instead of reading the file again.
    void AdoptKernel(std::string path, MeshKernel kernel);

    bool AcceptParent(AbstractItem* oldParent, AbstractItem* newParent) override;
    void Draw(Viewport& viewport, const Matrix4& projection, const Matrix4& camera) override;
    ItemKind Kind() const override { return ItemKind::Mesh; }
    // The box of the deformed positions in the item's own space.
    Range3D GetBoundingBox() const override { return mBoundingBox; }
    void Update() override;

    // --- Neighbourhood queries and picking --------------------------------------------------------
    // The faces touching the listed vertices / the vertices of the listed faces, each once, in
    // order of discovery; a list of all elements (by length) gives all of them in order.
    // Not reentrant (shared stamps).
    IndexList GetFacesOfVertices(const IndexList& vertices);
    IndexList GetVerticesOfFaces(const IndexList& faces);
    // The nearest hit of a world-space ray, in the item's local space (distance measured along the
    // local direction vector); empty when nothing is hit.
    std::optional<RayHit> IntersectRay(Ray ray);

    // Builds the spatial index again from the current positions and makes the box exact; the
    // deraro tool calls it at the end of a stroke, during which the index was only refitted and
    // the box only grown.
    void RebuildSpatialIndex();

    // --- Export --------------------------------------------------------------------------------------
    // Each returns an empty string on success, otherwise the error (also written to the error
    // output). A file that fails is never left half-written: it goes to a temporary file that
    // replaces the target only when complete.
    // The deformed mesh as OBJ, at path with its extension replaced by "obj".
    std::string WriteObjToDisk(const std::string& path);
    // One OBJ per frame from the start to the end frame, named path-without-extension + "_{:04}"
    // + ".obj"; steps the animation, and restores the current frame afterwards.
    std::string WriteObjSequence(const std::string& path);
    // Every frame into one MDD vertex cache, at path with its extension replaced by "mdd".
    std::string WriteMddToDisk(const std::string& path);

    // --- Read access ---------------------------------------------------------------------------------
    const MeshKernel& Kernel() const { return mKernel; }
    std::size_t VertexCount() const { return mKernel.n_vertices(); }
    std::size_t FaceCount() const { return mKernel.n_faces(); }
    // Why the last load of "Object" failed (it names the file); empty after a good load.
    const std::string& LoadError() const { return mLoadError; }
    // The deformed positions (empty before the first load).
    std::span<const Vector3> DeformedPositions() const;
    const std::vector<std::uint32_t>& FaceVertices() const { return mFaceVertices; }
    const std::vector<std::uint32_t>& FaceVertexRanges() const { return mFaceVertexRanges; }
    const std::vector<std::uint32_t>& VertexFaces() const { return mVertexFaces; }
    const std::vector<std::uint32_t>& VertexFaceRanges() const { return mVertexFaceRanges; }
    const std::vector<std::uint32_t>& EdgeVertices() const { return mEdgeVertices; }
    const std::vector<Range3D>& FaceBoxes() const { return mFaceBoxes; }
    const std::vector<Vector3>& FaceCenters() const { return mFaceCenters; }
    const MeshOctree& Octree() const { return mOctree; }
    const std::vector<MeshVertex>& VertexData() const { return mVertexData; }
    bool Wireframe() const { return mWireframe; }

    // GPU objects; empty until created by the first draw or by CreateGpuObjects.
    const Buffer& IndexBuffer() const { return mIndexBuffer; }
    const Buffer& PerFacePerVertexNormals() const { return mPerFacePerVertexNormals; }
    const Buffer& PerFacePerVertexTexCoords() const { return mPerFacePerVertexTexCoords; }
    const Buffer& VertexBuffer() const { return mVertexBuffer; }
    const Buffer& WireIndexBuffer() const { return mWireIndexBuffer; }
    const Buffer& WireVertexBuffer() const { return mWireVertexBuffer; }
    const Mesh& TriangleMesh() const { return mMesh; }
    const Mesh& WireMesh() const { return mWireMesh; }
    // Creates the GPU objects now if the last set-up has not been uploaded yet. Needs a current
    // context; the first draw calls it.
    void CreateGpuObjects();
    // Rewrites the vertex records of the listed vertices (every record when the list holds as many
    // entries as there are vertices) and uploads only those, as ranges of neighbouring indices.
    // Needs a current context once the GPU objects exist.
    void RefreshVertexBuffers(const IndexList& vertices) { mUpdateVertexBuffers(vertices); }

    // --- Shared with the deform stack, the effects, the deraro tool and the volume item ------------
    // Raised to make the next Update evaluate the deform stacks.
    bool mDeformNeeded = false;
    // The vertices whose deformation and shading the next Update recomputes; empty means all.
    IndexList mChangedVertices;
    // Storage for a list of every vertex, kept between updates (FillAllIndices).
    IndexList mSpareChangedVertices;
    // Three vertex indices per triangle (a view of the face corners), renewed by every set-up.
    std::span<const std::uint32_t> mTriangles;

private:
    void mSetupTopology();
    // Whether a deform stack hangs under the mesh (a disabled one too).
    bool mHasStacks() const;
    // Evaluates the stacks into the deformed positions and the delta over the changed vertices;
    // true when that visited every vertex and also set the bounding box.
    bool mUpdateDelta();
    // Step 3 of Update for a change of every vertex, in two fused passes (faces, then vertices
    // with their records) and without index lists; false, having done nothing, when the arrays
    // do not have the sizes those passes need.
    bool mRefreshEverything();
    // Every face index in order (built on first use after a set-up), for the octree refit.
    const IndexList& mAllFaces();
    void mUploadVertexBuffers();
    // Uploads only the records of the listed vertices, as ranges of neighbouring indices.
    void mUploadVertexRanges(const IndexList& vertices);
    void mUpdateBoundingBox();
    // Grows the box to hold the listed vertices (a stroke moves few of many).
    void mGrowBoundingBox(const IndexList& vertices);
    void mUpdateFaceNormals(const IndexList& faces);
    void mUpdateVertexNormals(const IndexList& vertices);
    void mUpdateFaceBoxes(const IndexList& faces);
    void mUpdateVertexBuffers();
    void mUpdateVertexBuffers(const IndexList& vertices);
    MeshVertex mVertexRecord(std::size_t vertex) const;
    MaterialItem* mMaterial() const;
    bool mLoadKernel(const std::string& path, MeshKernel& kernel);
    MeshExportOptions mExportOptions() const;

    MeshKernel mKernel;
    Range3D mBoundingBox;
    std::vector<MeshVertex> mVertexData;

    Buffer mIndexBuffer{NoCreate};
    Buffer mPerFacePerVertexNormals{NoCreate};
    Buffer mPerFacePerVertexTexCoords{NoCreate};
    Buffer mVertexBuffer{NoCreate};
    Buffer mWireIndexBuffer{NoCreate};
    Buffer mWireVertexBuffer{NoCreate};
    Mesh mMesh{NoCreate};
    Mesh mWireMesh{NoCreate};
    WireShader mWireShader{NoCreate};
    bool mWireframe = false;
    // The per-triangle records of the last set-up, kept until they are uploaded.
    std::vector<TriangleNormals> mPendingTriangleNormals;
    std::vector<TriangleTexCoords> mPendingTriangleTexCoords;
    bool mGpuObjectsStale = false;

    std::vector<std::uint32_t> mFaceVertices;
    std::vector<std::uint32_t> mFaceVertexRanges;
    std::vector<std::uint32_t> mVertexFaces;
    std::vector<std::uint32_t> mVertexFaceRanges;
    std::vector<std::uint32_t> mEdgeVertices;
    std::vector<Range3D> mFaceBoxes;
    std::vector<Vector3> mFaceCenters;
    // Whether the face ranges are a plain triangle list (see RangesAreTriangles).
    bool mFacesAreTriangles = false;
    IndexList mAllFaceIndices;
    MeshProperty3* mDeformedVertexPositions = nullptr;
    MeshProperty3* mDeformedVertexNormals = nullptr;
    MeshProperty3* mDeformedFaceNormals = nullptr;

    VisitStamps mFaceStamps;
    VisitStamps mVertexStamps;
    MeshOctree mOctree;
    std::string mLoadError;
    std::string mAdoptedPath;
    std::optional<MeshKernel> mAdoptedKernel;
    // The absolute transformation the stacks last deformed under (their effects' frames are taken
    // relative to it).
    Matrix4 mDeformedUnder{1.0f};

    friend class DeformStack;
    friend class SmoothEffect;
    friend class VertexMorphEffect;
    friend class DeraroTool;
    friend class VolumetricItem;
};

}  // namespace Plastivox
