// Icons.h: the 18 icons of the "plastivox-data" resource group: ten brush pictograms (96 x 96)
// and the application icon at eight sizes, RGBA8 PNGs named as the group lists them.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace Plastivox::Generator {

// The brushes' icon names, "Icons/{}.png".
inline constexpr std::array<std::string_view, 10> BrushIconNames{
    "Clay", "Flatten", "Grab", "InflateDeflate", "PushPull", "Restore", "ShrinkExpand", "Smooth", "Smudge", "Twirl"};
inline constexpr int BrushIconSize = 96;
// The application icon's sizes, "Icons/icon{}.png".
inline constexpr std::array<int, 8> ApplicationIconSizes{16, 24, 32, 48, 64, 96, 128, 256};

// Writes all 18 into folder (which must exist). Returns the first error, or an empty string.
std::string WriteIcons(const std::string& folder);

}  // namespace Plastivox::Generator
