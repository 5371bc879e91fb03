#include "MatCaps.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>
#include <tbb/parallel_for.h>

#include "ColorCorrection.h"
#include "PngFile.h"

namespace Plastivox::Generator {

namespace {

Color3 Hsv(float hue, float saturation, float value) {
    const float h = std::fmod(hue, 360.0f) / 60.0f;
    const float c = value * saturation, x = c * (1.0f - std::fabs(std::fmod(h, 2.0f) - 1.0f)), m = value - c;
    Color3 rgb{0.0f};
    switch (static_cast<int>(h)) {
        case 0: rgb = {c, x, 0}; break;
        case 1: rgb = {x, c, 0}; break;
        case 2: rgb = {0, c, x}; break;
        case 3: rgb = {0, x, c}; break;
        case 4: rgb = {x, 0, c}; break;
        default: rgb = {c, 0, x}; break;
    }
    return rgb + Color3{m};
}

std::uint8_t ToByte(float value) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

// Key light from the upper left in front, a weak fill from the right, both in view space.
const Vector3 KeyLight = glm::normalize(Vector3{-0.45f, 0.6f, 0.65f});
const Vector3 FillLight = glm::normalize(Vector3{0.8f, -0.2f, 0.55f});

}  // namespace

MatCapLook MatCapLookOf(int index) {
    if (index == DefaultMatCap) {
        // Neutral mid-grey clay: soft wrapped diffuse, a faint broad sheen, no colour anywhere.
        return {Color3{0.62f}, 0.28f, 0.35f, 0.06f, 12.0f, 0.0f, Color3{0.16f}, 3.0f, 0};
    }
    // Seven families of seven: clay, plastic, glossy paint, metal, satin, toon, and jade-like
    // wax, each walking round the colour wheel, so no two entries look alike.
    const int family = (index - 1) / 7, step = (index - 1) % 7;
    const float hue = std::fmod(static_cast<float>(step) * 51.43f + static_cast<float>(family) * 23.0f, 360.0f);
    switch (family) {
        case 0:  // clay
            return {Hsv(hue, 0.35f, 0.72f), 0.3f, 0.4f, 0.05f, 10.0f, 0.0f, Color3{0.12f}, 3.0f, 0};
        case 1:  // plastic
            return {Hsv(hue, 0.7f, 0.7f), 0.18f, 0.1f, 0.55f, 60.0f, 0.0f, Color3{0.2f}, 4.0f, 0};
        case 2:  // glossy paint
            return {Hsv(hue, 0.85f, 0.55f), 0.12f, 0.0f, 0.9f, 180.0f, 0.0f, Hsv(hue, 0.3f, 0.45f), 2.5f, 0};
        case 3:  // metal
            return {Hsv(hue, 0.45f, 0.8f), 0.1f, 0.0f, 0.85f, 25.0f, 1.0f, Hsv(hue, 0.4f, 0.5f), 1.5f, 0};
        case 4:  // satin
            return {Hsv(hue, 0.5f, 0.65f), 0.22f, 0.25f, 0.35f, 8.0f, 0.3f, Color3{0.35f}, 2.0f, 0};
        case 5:  // toon
            return {Hsv(hue, 0.6f, 0.78f), 0.25f, 0.0f, 0.5f, 90.0f, 0.0f, Color3{0.1f}, 6.0f, 3};
        default:  // wax
            return {Hsv(hue, 0.4f, 0.6f), 0.4f, 0.6f, 0.25f, 30.0f, 0.0f, Hsv(hue, 0.5f, 0.7f), 1.2f, 0};
    }
}

Color3 ShadeMatCap(const MatCapLook& look, const Vector3& n) {
    auto wrapped = [&](const Vector3& light) {
        return std::max(0.0f, (glm::dot(n, light) + look.Wrap) / (1.0f + look.Wrap));
    };
    float diffuse = wrapped(KeyLight) + 0.3f * wrapped(FillLight);
    if (look.Bands > 0) diffuse = std::floor(std::min(diffuse, 0.999f) * look.Bands + 0.5f) / look.Bands;
    // Blinn-Phong with the viewer on +z.
    const Vector3 half = glm::normalize(KeyLight + Vector3{0.0f, 0.0f, 1.0f});
    float highlight = std::pow(std::max(0.0f, glm::dot(n, half)), look.Shininess);
    if (look.Bands > 0) highlight = highlight > 0.5f ? 1.0f : 0.0f;
    const Color3 tint = glm::mix(Color3{1.0f}, look.Base, look.Metal);
    const float rim = std::pow(1.0f - std::clamp(n.z, 0.0f, 1.0f), look.RimPower);
    const Color3 colour = look.Base * (look.Ambient + (1.0f - look.Ambient) * diffuse) +
                          tint * (look.Specular * highlight) + look.Rim * rim;
    return glm::clamp(colour, Color3{0.0f}, Color3{BrightestShown});
}

std::vector<std::uint8_t> PaintMatCap(const MatCapLook& look) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(MatCapSize) * MatCapSize * 3);
    const float half = 0.5f * MatCapSize;
    for (int row = 0; row != MatCapSize; ++row) {
        // PNG rows run top first; the sphere-map's v (and the normal's y) grows upwards.
        const float y = (static_cast<float>(MatCapSize - 1 - row) + 0.5f) / half - 1.0f;
        for (int column = 0; column != MatCapSize; ++column) {
            const float x = (static_cast<float>(column) + 0.5f) / half - 1.0f;
            const float r2 = x * x + y * y;
            // Outside the disc (the corners, never looked up from a closed surface, but reached by
            // linear filtering at the rim) repeats the rim so the edge shows no dark seam.
            const Vector3 n = r2 < 1.0f ? Vector3{x, y, std::sqrt(1.0f - r2)} : Vector3{x / std::sqrt(r2), y / std::sqrt(r2), 0.0f};
            const Color3 stored = UncorrectColor(ShadeMatCap(look, n));
            std::uint8_t* out = &pixels[(static_cast<std::size_t>(row) * MatCapSize + column) * 3];
            out[0] = ToByte(stored.r);
            out[1] = ToByte(stored.g);
            out[2] = ToByte(stored.b);
        }
    }
    return pixels;
}

std::string WriteMatCaps(const std::string& folder) {
    std::array<std::string, MatCapCount> errors;
    tbb::parallel_for(1, MatCapCount + 1, [&](int index) {
        errors[index - 1] = WritePng(fmt::format("{}/{:05}.png", folder, index), MatCapSize, MatCapSize, 3,
                                     PaintMatCap(MatCapLookOf(index)));
    });
    for (const std::string& error : errors)
        if (!error.empty()) return error;
    return {};
}

}  // namespace Plastivox::Generator
