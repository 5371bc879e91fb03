// ThumbnailRenderer.h: RenderThumbnail, the starter objects' menu pictures drawn on the CPU the
// way the viewport draws a matcap material: sphere-map lookup of view-space reflection, linear
// filtering, then the viewport's colour correction. No display is needed at build time.
#pragma once

#include <cstdint>
#include <vector>

#include "Core/Math.h"
#include "TriangleMesh.h"

namespace Plastivox::Generator {

inline constexpr int ThumbnailSize = 128;

// The thumbnail camera, a camera item would say: "RotationH" 35, "RotationP" -25, placed at
// that rotation applied to (0, 0, distance), horizontal field of view 35 degrees, looking at the
// origin. Every starter object fits in its view.
inline constexpr float ThumbnailHeading = 35.0f;
inline constexpr float ThumbnailPitch = -25.0f;
inline constexpr float ThumbnailDistance = 6.5f;
inline constexpr float ThumbnailFieldOfView = 35.0f;
inline constexpr float ThumbnailNear = 0.1f;
inline constexpr float ThumbnailFar = 100.0f;

// Camera-to-world matrix and projection of the thumbnail camera.
Matrix4 ThumbnailCameraMatrix();
Matrix4 ThumbnailProjection();

// A matcap image as the viewport samples it: RGB8, `size` x `size`, rows top first (PNG order).
struct MatCapImage {
    const std::vector<std::uint8_t>* Pixels = nullptr;
    int Size = 0;
};

// ThumbnailSize² RGBA8, rows top first, transparent where the mesh is not. Edges are
// antialiased by 4 x 4 samples per pixel, each shaded.
std::vector<std::uint8_t> RenderThumbnail(const TriangleMesh& mesh, const MatCapImage& matcap);

}  // namespace Plastivox::Generator
