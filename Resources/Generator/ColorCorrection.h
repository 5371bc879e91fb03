// ColorCorrection.h: the viewport's colour correction (luminance tone curve with a white of 2,
// then gamma 2.2) on the CPU, and its inverse.
//
// The generator needs both: matcaps are painted as they should look on screen and stored as the
// values that the viewport turns into that look; thumbnails show a matcap as the viewport would.
#pragma once

#include <algorithm>
#include <cmath>

#include "Core/Math.h"

namespace Plastivox::Generator {

// The tone curve's white luminance.
inline constexpr float ToneWhite = 2.0f;

inline float Luminance(const Color3& c) { return 0.265068f * c.r + 0.67023428f * c.g + 0.06409157f * c.b; }

// Linear viewport colour to the displayed value, as the viewport's last pass computes it.
inline Color3 CorrectColor(const Color3& rgb) {
    const float X = 0.5141364f * rgb.r + 0.3238786f * rgb.g + 0.16036376f * rgb.b;
    const float Y = Luminance(rgb);
    const float Z = 0.0241188f * rgb.r + 0.1228178f * rgb.g + 0.84442666f * rgb.b;
    const float W = X + Y + Z;
    float x = 0.0f, y = 0.0f, luminance = 0.0f;
    if (W > 0.0f) {
        luminance = Y;
        x = X / W;
        y = Y / W;
    }
    const float toned = luminance * (1.0f + luminance / (ToneWhite * ToneWhite)) / (1.0f + luminance);
    float X2 = 0.0f, Z2 = 0.0f;
    if (toned > 0.0f && x > 0.0f && y > 0.0f) {
        X2 = x * toned / y;
        Z2 = X2 / x - X2 - toned;
    }
    const Color3 back{2.5651f * X2 - 1.1665f * toned - 0.3986f * Z2, -1.0217f * X2 + 1.9777f * toned + 0.0439f * Z2,
                      0.0753f * X2 - 0.2543f * toned + 1.1892f * Z2};
    // The GPU's pow of a negative base is undefined; the few negative channels of saturated
    // colours show as black there, so clamp them to 0 here.
    return {std::pow(std::max(back.r, 0.0f), 1.0f / 2.2f), std::pow(std::max(back.g, 0.0f), 1.0f / 2.2f),
            std::pow(std::max(back.b, 0.0f), 1.0f / 2.2f)};
}

// The linear value that CorrectColor shows as `display` (each channel in [0, 1]). The tone curve
// scales luminance and keeps chromaticity, so the inverse scales the un-gamma'd colour by the
// ratio of the luminance before the curve to the luminance after it.
inline Color3 UncorrectColor(const Color3& display) {
    const Color3 toned{std::pow(display.r, 2.2f), std::pow(display.g, 2.2f), std::pow(display.b, 2.2f)};
    const float after = Luminance(toned);
    if (after <= 0.0f) return Color3{0.0f};
    // Y (1 + Y / w²) / (1 + Y) = after, solved for Y >= 0.
    const float a = 1.0f / (ToneWhite * ToneWhite), b = 1.0f - after;
    const float before = (-b + std::sqrt(b * b + 4.0f * a * after)) / (2.0f * a);
    return toned * (before / after);
}

}  // namespace Plastivox::Generator
