// SMAATables.h: Plastivox::SMAATables, SMAA's area and search lookup tables, generated at build
// time (Shaders/Generator/SMAATableGenerator.cpp) and compiled in as constant data.
#pragma once

#include <cstdint>
#include <span>

namespace Plastivox::SMAATables {

// RG8, 160 x 560, rows in memory order (row 0 first), two bytes per texel.
inline constexpr int AreaWidth = 160;
inline constexpr int AreaHeight = 560;
// R8, 64 x 16.
inline constexpr int SearchWidth = 64;
inline constexpr int SearchHeight = 16;

std::span<const std::uint8_t> Area();
std::span<const std::uint8_t> Search();

}  // namespace Plastivox::SMAATables
