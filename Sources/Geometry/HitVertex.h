// HitVertex.h: struct Plastivox::HitVertex, the vertices one brush dab reaches on a mesh.
#pragma once

#include <cstdint>
#include <vector>

namespace Plastivox {

// Filled by the brush gathers (MeshOctree::CollectVerticesInSphere and the deraro tool's
// topological walk). Indices, Distances and Falloffs run in parallel: entry i describes vertex
// Indices[i]. The lists are cleared, never shrunk, by each gather, so a HitVertex kept between
// dabs allocates nothing once it has grown. Copied member-wise.
struct HitVertex {
    // Spatial gather: the vertices of the candidate triangles, each once, in order of discovery.
    // Topological gather: the running number of each vertex found.
    std::vector<std::uint32_t> Candidates;
    std::vector<std::uint32_t> Indices;  // the vertices under the brush
    std::vector<float> Distances;        // their distances to the centre
    std::vector<float> Falloffs;         // 1 - min(1, distance / radius)
};

}  // namespace Plastivox
