// The deraro tool's vertex gathers: through the mesh's spatial index, along its face adjacency,
// and around a mirrored point for Grab's symmetry.
#include <algorithm>

#include "Effects/VertexMorphEffect.h"
#include "Items/MeshItem.h"
#include "Tools/DeraroTool.h"

namespace Plastivox {

// Asks the octree for the vertices inside the sphere by centre and squared radius alone, so a
// separate sheet that passes close by is picked up too. The four arrays are emptied before the
// mesh check, so without a mesh the caller gets an empty set and not the last one.
void DeraroTool::GatherSpatial(HitVertex& out, const Vector3& centre, float r2) {
    out.Candidates.clear();
    out.Indices.clear();
    out.Distances.clear();
    out.Falloffs.clear();
    if (!mMesh) return;
    mMesh->mOctree.CollectSphereCandidates(centre, r2);
    mMesh->mOctree.CollectVerticesInSphere(centre, r2, out);
}

// Walks outward from seedFace in passes: the vertices of the frontier's faces are tested against
// the sphere, and the unvisited faces around them form the next frontier. The walk ends with the
// first pass that adds no vertex, so a seed face whose corners all lie outside the sphere gives an
// empty set.
void DeraroTool::GatherTopological(HitVertex& out, const Vector3& centre, float r2, std::uint32_t seedFace) {
    out.Candidates.clear();
    out.Indices.clear();
    out.Distances.clear();
    out.Falloffs.clear();
    if (!mMesh) return;
    const std::size_t vertexCount = mMesh->VertexCount();
    const std::size_t faceCount = mMesh->FaceCount();
    const std::span<const Vector3> points = mMesh->DeformedPositions();
    if (seedFace >= faceCount || points.size() < vertexCount) return;
    const std::vector<std::uint32_t>& faceVertices = mMesh->FaceVertices();
    const std::vector<std::uint32_t>& faceRanges = mMesh->FaceVertexRanges();
    const std::vector<std::uint32_t>& vertexFaces = mMesh->VertexFaces();
    const std::vector<std::uint32_t>& vertexRanges = mMesh->VertexFaceRanges();

    // Visit marks by a running stamp, so that a walk costs what it visits, not the mesh's size.
    if (mVertexVisit.size() != vertexCount) mVertexVisit.assign(vertexCount, 0);
    if (mFaceVisit.size() != faceCount) mFaceVisit.assign(faceCount, 0);
    // Mark 0 stands for never visited. When the counter wraps to 0, old marks could equal new
    // stamps, so both arrays are wiped and counting restarts at 1.
    if (++mVisitStamp == 0) {
        std::fill(mVertexVisit.begin(), mVertexVisit.end(), 0);
        std::fill(mFaceVisit.begin(), mFaceVisit.end(), 0);
        mVisitStamp = 1;
    }
    const std::uint32_t stamp = mVisitStamp;
    const float radius = FastSqrt(r2);
    const bool tiny = std::abs(radius) < 1e-7f;

    std::vector<std::uint32_t> frontier{seedFace};
    std::vector<std::uint32_t> next;
    std::vector<std::uint32_t> passVertices;
    std::uint32_t running = 0;
    mFaceVisit[seedFace] = stamp;
    bool found = true;
    while (found && !frontier.empty()) {
        found = false;
        // The vertices of the frontier's faces, each once, in face order.
        passVertices.clear();
        for (const std::uint32_t f : frontier) {
            // The range arrays hold a pair per element: the count first, then the offset.
            const std::uint32_t count = faceRanges[2 * f], offset = faceRanges[2 * f + 1];
            for (std::uint32_t k = 0; k != count; ++k) {
                const std::uint32_t v = faceVertices[offset + k];
                if (v < vertexCount && mVertexVisit[v] != stamp) {
                    mVertexVisit[v] = stamp;
                    passVertices.push_back(v);
                }
            }
        }
        next.clear();
        for (const std::uint32_t v : passVertices) {
            const Vector3 offset = points[v] - centre;
            const float d2 = glm::dot(offset, offset);
            if (d2 <= r2) {
                const float d = FastSqrt(d2);
                out.Distances.push_back(d);
                out.Candidates.push_back(running);
                out.Indices.push_back(v);
                // Runs from 1 at the centre to 0 at the rim: d = 0.25 with radius 1 gives 0.75.
                // The min keeps the estimated roots from pushing it below 0.
                out.Falloffs.push_back(tiny ? 0.0f : 1.0f - std::min(1.0f, d / radius));
                ++running;
                found = true;
            }
            // Faces are queued around vertices outside the sphere as well; only the distance test
            // above decides what is kept.
            const std::uint32_t count = vertexRanges[2 * v], first = vertexRanges[2 * v + 1];
            for (std::uint32_t k = 0; k != count; ++k) {
                const std::uint32_t f = vertexFaces[first + k];
                if (f < faceCount && mFaceVisit[f] != stamp) {
                    mFaceVisit[f] = stamp;
                    next.push_back(f);
                }
            }
        }
        frontier.swap(next);
    }
}

// Takes no seed face, so the gather is spatial. Origins run parallel to out.Indices.
void DeraroTool::mGatherMirrored(HitVertex& out, std::vector<Vector3>& origins, const Vector3& centre, float r2) {
    out.Indices.clear();
    GatherSpatial(out, centre, r2);
    origins.clear();
    const MeshProperty3* morph = mLayer ? mLayer->GetMorph() : nullptr;
    if (!morph) return;
    origins.reserve(out.Indices.size());
    for (const std::uint32_t v : out.Indices) origins.push_back((*morph)[v]);
}

}  // namespace Plastivox
