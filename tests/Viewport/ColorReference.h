// ColorReference.h: CPU references of what the viewport's programs compute per pixel (colour
// correction, the transparency composite, the transparency weight, the dielectric Fresnel and
// the shading without an environment), for comparing read-backs.
#pragma once

#include <algorithm>
#include <cmath>

#include "Core/Math.h"

namespace Plastivox::Reference {

// The luminance tone curve (white 2.0) in Yxy, then gamma 1/2.2; negative channels clamp to 0.
inline Color3 ToneMap(const Color3& rgb) {
    const float X = 0.5141364f * rgb.r + 0.3238786f * rgb.g + 0.16036376f * rgb.b;
    const float Y = 0.265068f * rgb.r + 0.67023428f * rgb.g + 0.06409157f * rgb.b;
    const float Z = 0.0241188f * rgb.r + 0.1228178f * rgb.g + 0.84442666f * rgb.b;
    const float W = X + Y + Z;
    const float lx = W > 0.0f ? X / W : 0.0f;
    const float ly = W > 0.0f ? Y / W : 0.0f;
    const float L = W > 0.0f ? Y : 0.0f;
    const float toned = L * (1.0f + L / 4.0f) / (1.0f + L);
    float x = 0.0f, z = 0.0f;
    if (toned > 0.0f && lx > 0.0f && ly > 0.0f) {
        x = lx * toned / ly;
        z = x / lx - x - toned;
    }
    return {2.5651f * x - 1.1665f * toned - 0.3986f * z, -1.0217f * x + 1.9777f * toned + 0.0439f * z,
            0.0753f * x - 0.2543f * toned + 1.1892f * z};
}

// Luminance after the tone curve, before the gamma.
inline float TonedLuminance(const Color3& rgb) {
    const Color3 toned = ToneMap(rgb);
    return 0.265068f * toned.r + 0.67023428f * toned.g + 0.06409157f * toned.b;
}

inline Color3 ColorCorrect(const Color3& rgb) {
    const Color3 toned = ToneMap(rgb);
    auto gamma = [](float v) { return std::pow(std::max(v, 0.0f), 1.0f / 2.2f); };
    return {gamma(toned.r), gamma(toned.g), gamma(toned.b)};
}

// The depth weight of weighted blended transparency at view depth z.
inline float OITWeight(float z) { return std::clamp(0.03f / (1e-5f + std::pow(z / 200.0f, 4.0f)), 0.01f, 3000.0f); }

// One transparent layer of colour c and opacity a over the opaque colour.
inline Color3 Composite(const Color3& opaque, const Color3& c, float a, float z) {
    const float w = OITWeight(z);
    const Vector4 accum = Vector4{c * a, a} * w;
    const float revealage = 1.0f - a;
    const Color3 average = Color3{accum} / std::max(accum.a, 0.00001f);
    const float coverage = 1.0f - revealage;
    return average * coverage + opaque * (1.0f - coverage);
}

// Unpolarised dielectric reflectance from index ei into et at incidence cosine cosi.
inline float Fresnel(float cosi, float ei, float et) {
    cosi = std::max(0.0f, cosi);
    const float sint = ei / et * std::sqrt(std::max(0.0f, 1.0f - cosi * cosi));
    if (!(sint < 1.0f)) return 1.0f;
    if (ei == et) return 0.0f;
    const float cost = std::sqrt(std::max(0.0f, 1.0f - sint * sint));
    const float rpar = (et * cosi - ei * cost) / (et * cosi + ei * cost);
    const float rperp = (ei * cosi - et * cost) / (ei * cosi + et * cost);
    return (rpar * rpar + rperp * rperp) / 2.0f;
}

// Shading without an environment: a fixed light along (0.707, 0.707, 0.707), mixed in by specular.
inline Color3 Fallback(const Color3& albedo, const Vector3& normal, float specular) {
    const float lambert = std::max(0.0f, glm::dot(glm::normalize(normal), Vector3{0.707f}));
    return albedo * (1.0f + (lambert - 1.0f) * specular);
}

}  // namespace Plastivox::Reference
