// HitVertex.h: struct Plastivox::HitVertex, the vertices one brush dab reaches on a mesh.
#pragma once

#include <cstdint>
#include <vector>

namespace Plastivox {

// Filled by MeshOctree::CollectVerticesInSphere. Inside, Distances and Weights run in parallel:
// entry i describes vertex Inside[i]. The lists are cleared, never shrunk, by each gather, so a
// HitVertex kept between dabs allocates nothing once it has grown.
struct HitVertex {
    std::vector<std::uint32_t> Candidates;  // vertices of the candidate triangles, each once, in order of discovery
    std::vector<std::uint32_t> Inside;      // the candidates strictly inside the sphere
    std::vector<float> Distances;           // their distances to the centre
    std::vector<float> Weights;             // 1 - min(1, distance / radius)
};

}  // namespace Plastivox
