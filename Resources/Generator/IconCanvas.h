// IconCanvas.h: class IconCanvas, a small antialiased painter of signed-distance shapes for the
// icons; the same drawing at every pixel size.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "Core/Math.h"

namespace Plastivox::Generator {

// Signed distance in icon units (the canvas spans -1 ... 1 on both axes, y up): negative inside.
using Shape = std::function<float(Vector2)>;

namespace Shapes {
Shape Circle(Vector2 centre, float radius);
Shape Ring(Vector2 centre, float radius, float width);
// A round-capped stroke from a to b.
Shape Segment(Vector2 a, Vector2 b, float width);
// A round-capped stroke through the points in order.
Shape Polyline(std::vector<Vector2> points, float width);
// A convex polygon, corners counter-clockwise.
Shape Polygon(std::vector<Vector2> corners);
Shape RoundedSquare(float halfSize, float cornerRadius);
// A stroke from a to b ending in an arrowhead at b.
Shape Arrow(Vector2 a, Vector2 b, float width);
Shape Union(std::vector<Shape> shapes);
}  // namespace Shapes

class IconCanvas {
public:
    explicit IconCanvas(int size);

    // Paints shape over what is there, coloured per point (straight alpha in colour.a), each pixel
    // from 4 x 4 samples.
    void Fill(const Shape& shape, const std::function<Color4(Vector2)>& colour);
    void Fill(const Shape& shape, const Color4& colour);

    // RGBA8, rows top first.
    std::vector<std::uint8_t> Pixels() const;

private:
    int mSize;
    std::vector<Color4> mPremultiplied;
};

}  // namespace Plastivox::Generator
