// ShapeStyle.h: struct Plastivox::ShapeStyle, how a shape of a ShapeCanvas is placed and drawn
// (placement, screen correction, draw flags, line mode, colour, point and line widths).
#pragma once

#include <cstdint>

#include "Core/Math.h"

namespace Plastivox {

// A canvas holds one as its current style and every shape holds its own copy, taken when the
// shape is opened. The defaults draw white line strips of width 2, on top of everything and
// double-sided.
struct ShapeStyle {
    // Bits of DrawFlags.
    static constexpr std::uint8_t NoDepthTest = 1;
    static constexpr std::uint8_t DoubleSided = 2;
    static constexpr std::uint8_t AsPoints = 4;
    static constexpr std::uint8_t ConstantScreenSize = 8;

    // Bits of LineMode. TriangleFan wins over Lines; with Lines, Segments wins over Loop and
    // neither gives a strip.
    static constexpr std::uint8_t TriangleFan = 1;
    static constexpr std::uint8_t Lines = 2;
    static constexpr std::uint8_t Loop = 4;
    static constexpr std::uint8_t Segments = 8;

    // Model matrix of the points. Identity in the canvas's current style; a shape's copy
    // becomes the canvas's accumulated matrix when the shape is opened.
    Matrix4 Placement{1.0f};
    // Applied after the placement; recomputed at every draw of a constant-screen-size shape.
    Matrix4 ScreenCorrection{1.0f};
    std::uint8_t DrawFlags = NoDepthTest | DoubleSided;
    std::uint8_t LineMode = Lines;
    Color4 Color{1.0f, 1.0f, 1.0f, 1.0f};
    float PointSize = 2.0f;  // pixels; also the line width of a shape drawn as points
    float LineWidth = 2.0f;  // pixels: GL line width and fade distance of the antialiased line
    float ScreenSize = 20.0f;  // pixels per unit of the shape's coordinates in constant screen size
};

}  // namespace Plastivox
