/*
 * Describes pictures as functions giving a point's signed distance to an outline, and rasterises
 * them into a square pixel buffer. The factories in Shapes return closures that own copies of
 * their parameters, so a shape outlives the call that made it and can be nested in another. Fill()
 * samples a shape and blends its colour over the buffer, so later calls cover earlier ones.
 * Pixels() converts the accumulated premultiplied floats to straight 8-bit RGBA and leaves the
 * canvas unchanged.
 */
#include "IconCanvas.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Plastivox::Generator {

namespace Shapes {

namespace {

float SegmentDistance(Vector2 p, Vector2 a, Vector2 b) {
    const Vector2 ab = b - a;
    const float lengthSquared = glm::dot(ab, ab);
    // Clamping t measures points beyond an end from that end, which rounds the caps: with a = (0,
    // 0), b = (1, 0), p = (2, 0), t drops from 2 to 1 and the distance is 1. A zero-length segment
    // takes t = 0 and becomes a dot instead of dividing by zero.
    const float t = lengthSquared > 0.0f ? std::clamp(glm::dot(p - a, ab) / lengthSquared, 0.0f, 1.0f) : 0.0f;
    return glm::length(p - (a + ab * t));
}

}  // namespace

Shape Circle(Vector2 centre, float radius) {
    return [=](Vector2 p) { return glm::length(p - centre) - radius; };
}

Shape Ring(Vector2 centre, float radius, float width) {
    return [=](Vector2 p) { return std::fabs(glm::length(p - centre) - radius) - 0.5f * width; };
}

Shape Segment(Vector2 a, Vector2 b, float width) {
    return [=](Vector2 p) { return SegmentDistance(p, a, b) - 0.5f * width; };
}

Shape Polyline(std::vector<Vector2> points, float width) {
    return [points = std::move(points), width](Vector2 p) {
        float d = std::numeric_limits<float>::max();
        for (std::size_t i = 0; i + 1 < points.size(); ++i) d = std::min(d, SegmentDistance(p, points[i], points[i + 1]));
        return d - 0.5f * width;
    };
}

Shape Polygon(std::vector<Vector2> corners) {
    // Inside a convex polygon exactly when on the left of every edge; the largest signed edge
    // distance is exact enough for filling.
    return [corners = std::move(corners)](Vector2 p) {
        float d = -std::numeric_limits<float>::max();
        for (std::size_t i = 0; i != corners.size(); ++i) {
            const Vector2 a = corners[i], b = corners[(i + 1) % corners.size()];
            // Adjacent corners must differ, because a zero edge has no direction to normalise.
            const Vector2 edge = glm::normalize(b - a);
            // The negated cross product of edge and p - a: for the edge (1, 0) from the origin, p
            // = (0, 1) lies on the left and gives -1. Clockwise corners would flip the sign.
            d = std::max(d, edge.x * (p.y - a.y) * -1.0f + edge.y * (p.x - a.x));
        }
        return d;
    };
}

Shape RoundedSquare(float halfSize, float cornerRadius) {
    return [=](Vector2 p) {
        const Vector2 q = glm::abs(p) - Vector2{halfSize - cornerRadius};
        // The first term measures outside the inner square, the second inside it. With half size
        // 0.94 and radius 0.26, p = (0.94, 0) gives q = (0.26, -0.68) and 0.26 + 0 - 0.26 = 0, on
        // the outline.
        return glm::length(glm::max(q, Vector2{0.0f})) + std::min(std::max(q.x, q.y), 0.0f) - cornerRadius;
    };
}

Shape Arrow(Vector2 a, Vector2 b, float width) {
    const Vector2 direction = glm::normalize(b - a), side{-direction.y, direction.x};
    const float head = 2.6f * width;
    const Vector2 base = b - direction * head;
    // The shaft runs 0.3 of the head's length into the triangle, which hides its round cap. As one
    // union the overlap is painted once, so a translucent arrow shows no darker patch. a and b
    // must differ.
    return Union({Segment(a, base + direction * (0.3f * head), width),
                  Polygon({b + direction * (0.15f * width), base + side * (0.55f * head * 1.2f), base - side * (0.55f * head * 1.2f)})});
}

Shape Union(std::vector<Shape> shapes) {
    return [shapes = std::move(shapes)](Vector2 p) {
        float d = std::numeric_limits<float>::max();
        for (const Shape& shape : shapes) d = std::min(d, shape(p));
        return d;
    };
}

}  // namespace Shapes

IconCanvas::IconCanvas(int size) : mSize{size}, mPremultiplied(static_cast<std::size_t>(size) * size, Color4{0.0f}) {}

void IconCanvas::Fill(const Shape& shape, const std::function<Color4(Vector2)>& colour) {
    constexpr int Samples = 4;
    for (int row = 0; row != mSize; ++row) {
        for (int column = 0; column != mSize; ++column) {
            Color4 sum{0.0f};
            for (int sy = 0; sy != Samples; ++sy) {
                for (int sx = 0; sx != Samples; ++sx) {
                    const Vector2 p{(static_cast<float>(column) + (static_cast<float>(sx) + 0.5f) / Samples) / mSize * 2.0f - 1.0f,
                                    1.0f - (static_cast<float>(row) + (static_cast<float>(sy) + 0.5f) / Samples) / mSize * 2.0f};
                    if (shape(p) >= 0.0f) continue;
                    const Color4 c = colour(p);
                    // Weighting by alpha keeps uncovered samples from darkening the edge: 4 opaque
                    // white samples of 16 average to 0.25 in all four channels, which Pixels()
                    // turns back into white with alpha 64.
                    sum += Color4{Color3{c} * c.a, c.a};
                }
            }
            const Color4 source = sum / static_cast<float>(Samples * Samples);
            Color4& destination = mPremultiplied[static_cast<std::size_t>(row) * mSize + column];
            destination = source + destination * (1.0f - source.a);
        }
    }
}

void IconCanvas::Fill(const Shape& shape, const Color4& colour) {
    Fill(shape, [colour](Vector2) { return colour; });
}

std::vector<std::uint8_t> IconCanvas::Pixels() const {
    std::vector<std::uint8_t> pixels(mPremultiplied.size() * 4);
    for (std::size_t i = 0; i != mPremultiplied.size(); ++i) {
        const Color4& c = mPremultiplied[i];
        // A fully clear pixel has no colour to recover, so it becomes black instead of dividing by
        // zero.
        const Color3 straight = c.a > 0.0f ? Color3{c} / c.a : Color3{0.0f};
        for (int k = 0; k != 3; ++k) pixels[i * 4 + k] = static_cast<std::uint8_t>(std::lround(std::clamp(straight[k], 0.0f, 1.0f) * 255.0f));
        pixels[i * 4 + 3] = static_cast<std::uint8_t>(std::lround(std::clamp(c.a, 0.0f, 1.0f) * 255.0f));
    }
    return pixels;
}

}  // namespace Plastivox::Generator
