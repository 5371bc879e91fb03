// MatCaps.h: the 49 matcap textures, "Textures/{:05}.png", lit spheres of distinct materials.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Core/Math.h"

namespace Plastivox::Generator {

inline constexpr int MatCapCount = 49;
inline constexpr int MatCapSize = 512;
// The neutral grey clay every new matcap material starts with.
inline constexpr int DefaultMatCap = 27;
// The brightest displayed value the viewport can show from an 8-bit texture: white after the tone
// curve and gamma. Painted values are kept below it so that storing the inverse never clips.
inline constexpr float BrightestShown = 0.805f;

// How a sphere of one material looks on screen, as the painter evaluates it per normal.
struct MatCapLook {
    Color3 Base;            // diffuse colour (display values)
    float Ambient;          // share of the base shown where no light falls
    float Wrap;             // diffuse wrap: 0 Lambert, towards 1 a soft, clay-like falloff
    float Specular;         // strength of the highlight
    float Shininess;        // Blinn-Phong exponent of the highlight
    float Metal;            // 0: white highlight, 1: highlight tinted by the base colour
    Color3 Rim;             // colour of the light from behind, at the silhouette
    float RimPower;         // how tightly the rim hugs the silhouette
    int Bands;              // 0: smooth; otherwise the diffuse light is quantised (toon)
};

// The look of matcap `index` (1 to MatCapCount).
MatCapLook MatCapLookOf(int index);

// The displayed colour of view-space normal n (unit length, z towards the viewer).
Color3 ShadeMatCap(const MatCapLook& look, const Vector3& n);

// The texture: MatCapSize² RGB8, rows top first, the values the viewport turns into the look.
std::vector<std::uint8_t> PaintMatCap(const MatCapLook& look);

// Writes all of them into folder (which must exist). Returns the first error, or an empty string.
std::string WriteMatCaps(const std::string& folder);

}  // namespace Plastivox::Generator
