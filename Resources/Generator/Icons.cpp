/*
 * Draws each icon from a few layered shapes and writes it as a PNG. WriteIcons() gives every icon
 * a fresh transparent canvas, has PaintBrush() or PaintApplicationIcon() fill it, and passes the
 * resulting pixels to WritePng(). All coordinates and stroke widths are in canvas units from -1 to
 * 1, so the drawing code does not depend on the pixel size. Within an icon the order of the Fill()
 * calls is the stacking order.
 */
#include "Icons.h"

#include <cmath>
#include <vector>

#include <fmt/format.h>

#include "IconCanvas.h"
#include "PngFile.h"

namespace Plastivox::Generator {

namespace {

using namespace Shapes;

// Pale pictograms on a clear ground, to sit on the dark tool buttons.
const Color4 Pale{0.93f, 0.95f, 0.97f, 1.0f};
// The same colour as Pale at lower alpha, so where the two overlap completely the result is plain
// Pale, whichever is painted first: 0.45 + 1 * (1 - 0.45) = 1.
const Color4 Dim{0.93f, 0.95f, 0.97f, 0.45f};
// In canvas units, of which the icon is 2 wide: on a 96 pixel icon a stroke is 0.11 / 2 * 96 =
// 5.28 pixels.
constexpr float Stroke = 0.11f;

// Samples a sine at 49 points, both ends included, with an amplitude that falls exponentially from
// x0 to x1. With an amplitude of 0.45 and a decay of 3 the envelope ends at 0.45 * exp(-3), about
// 0.022.
std::vector<Vector2> Wave(float x0, float x1, float y, float amplitude, float turns, float decay) {
    std::vector<Vector2> points;
    for (int i = 0; i <= 48; ++i) {
        const float t = static_cast<float>(i) / 48.0f;
        const float fade = std::exp(-decay * t);
        points.push_back({x0 + (x1 - x0) * t, y + amplitude * fade * std::sin(t * turns * Constants::Tau)});
    }
    return points;
}

// Angles are in radians and run counter-clockwise when to exceeds from, since y points up. The
// points keep that order, so the last two give the direction in which the arc ends.
std::vector<Vector2> ArcPoints(Vector2 centre, float radius, float from, float to) {
    std::vector<Vector2> points;
    for (int i = 0; i <= 48; ++i) {
        const float a = from + (to - from) * static_cast<float>(i) / 48.0f;
        points.push_back(centre + radius * Vector2{std::cos(a), std::sin(a)});
    }
    return points;
}

// The name is matched exactly, and the final branch takes whatever is left. A new entry in
// BrushIconNames therefore needs its own branch before that one, or it is drawn as the spiral.
void PaintBrush(std::string_view name, IconCanvas& canvas) {
    if (name == "Clay") {
        // Strips of clay laid one over another.
        canvas.Fill(Segment({-0.62f, -0.42f}, {0.62f, -0.42f}, 0.2f), Pale);
        canvas.Fill(Segment({-0.42f, -0.08f}, {0.46f, -0.08f}, 0.2f), Pale);
        canvas.Fill(Segment({-0.22f, 0.26f}, {0.26f, 0.26f}, 0.2f), Pale);
        canvas.Fill(Arrow({0.0f, 0.85f}, {0.0f, 0.46f}, Stroke * 0.8f), Dim);
    } else if (name == "Flatten") {
        // A mound cut off by a plane.
        canvas.Fill(Polyline({{-0.85f, -0.5f}, {-0.45f, 0.1f}, {0.45f, 0.1f}, {0.85f, -0.5f}}, Stroke), Pale);
        canvas.Fill(Segment({-0.75f, 0.4f}, {0.75f, 0.4f}, Stroke), Pale);
        canvas.Fill(Polyline(ArcPoints({0.0f, 0.1f}, 0.45f, 0.2f, Constants::Pi - 0.2f), Stroke * 0.6f), Dim);
    } else if (name == "Grab") {
        // A point of the surface dragged away.
        canvas.Fill(Circle({-0.3f, -0.3f}, 0.24f), Pale);
        canvas.Fill(Arrow({-0.15f, -0.15f}, {0.7f, 0.7f}, Stroke), Pale);
        canvas.Fill(Polyline({{-0.9f, -0.75f}, {0.3f, -0.75f}}, Stroke * 0.6f), Dim);
    } else if (name == "InflateDeflate") {
        // A ball pushed outwards all round.
        canvas.Fill(Ring({0.0f, 0.0f}, 0.3f, Stroke), Pale);
        // Four arrows along the diagonals, at 45, 135, 225 and 315 degrees. They start at 0.45,
        // clear of the ring's outer edge at 0.3 + 0.055 = 0.355.
        for (int k = 0; k != 4; ++k) {
            const float a = Constants::PiHalf * static_cast<float>(k) + Constants::Pi / 4.0f;
            const Vector2 d{std::cos(a), std::sin(a)};
            canvas.Fill(Arrow(d * 0.45f, d * 0.9f, Stroke * 0.8f), Pale);
        }
    } else if (name == "PushPull") {
        // A surface raised on one side and pressed on the other.
        canvas.Fill(Segment({-0.85f, 0.0f}, {0.85f, 0.0f}, Stroke), Pale);
        canvas.Fill(Arrow({-0.4f, 0.15f}, {-0.4f, 0.8f}, Stroke), Pale);
        canvas.Fill(Arrow({0.4f, 0.8f}, {0.4f, 0.15f}, Stroke), Dim);
        canvas.Fill(Arrow({0.4f, -0.15f}, {0.4f, -0.8f}, Stroke), Pale);
    } else if (name == "Restore") {
        // Turning back.
        std::vector<Vector2> arc = ArcPoints({0.0f, 0.0f}, 0.55f, 0.5f, Constants::Tau - 0.3f);
        canvas.Fill(Polyline(arc, Stroke), Pale);
        // The last step of the polyline stands in for the arc's tangent, so the arrowhead carries
        // on into the opening of 0.8 radians, about 0.44 units long at this radius.
        const Vector2 end = arc.back(), tangent = glm::normalize(arc.back() - arc[arc.size() - 2]);
        canvas.Fill(Arrow(end - tangent * 0.05f, end + tangent * 0.25f, Stroke), Pale);
        canvas.Fill(Circle({0.0f, 0.0f}, 0.12f), Dim);
    } else if (name == "ShrinkExpand") {
        // Rings drawn together and apart.
        canvas.Fill(Ring({0.0f, 0.0f}, 0.72f, Stroke * 0.7f), Dim);
        canvas.Fill(Ring({0.0f, 0.0f}, 0.45f, Stroke), Pale);
        canvas.Fill(Circle({0.0f, 0.0f}, 0.16f), Pale);
    } else if (name == "Smooth") {
        // A wave dying out into a flat line.
        canvas.Fill(Polyline(Wave(-0.85f, 0.85f, 0.15f, 0.45f, 2.5f, 3.0f), Stroke), Pale);
        canvas.Fill(Segment({-0.85f, -0.55f}, {0.85f, -0.55f}, Stroke * 0.6f), Dim);
    } else if (name == "Smudge") {
        // Strokes dragged to one side.
        canvas.Fill(Segment({-0.7f, 0.45f}, {0.35f, 0.45f}, Stroke), Pale);
        canvas.Fill(Segment({-0.5f, 0.0f}, {0.7f, 0.0f}, Stroke), Pale);
        canvas.Fill(Segment({-0.7f, -0.45f}, {0.15f, -0.45f}, Stroke), Pale);
        canvas.Fill(Circle({0.6f, 0.45f}, 0.08f), Dim);
        canvas.Fill(Circle({0.42f, -0.45f}, 0.08f), Dim);
    } else {  // Twirl
        std::vector<Vector2> spiral;
        for (int i = 0; i <= 96; ++i) {
            const float t = static_cast<float>(i) / 96.0f;
            // The radius grows by 0.72 / 2.25 = 0.32 per turn, which leaves a gap of 0.21 between
            // strokes 0.11 wide. More turns or a thicker stroke would close it.
            const float a = t * 2.25f * Constants::Tau, r = 0.08f + 0.72f * t;
            spiral.push_back({r * std::cos(a), r * std::sin(a)});
        }
        canvas.Fill(Polyline(spiral, Stroke), Pale);
    }
}

// The application: a lit ball on a dark rounded tile, drawn from the same shapes at every size.
void PaintApplicationIcon(IconCanvas& canvas) {
    canvas.Fill(RoundedSquare(0.94f, 0.26f), [](Vector2 p) {
        const float t = 0.5f + 0.5f * p.y;
        return Color4{glm::mix(Color3{0.10f, 0.12f, 0.17f}, Color3{0.20f, 0.25f, 0.34f}, t), 1.0f};
    });
    canvas.Fill(Circle({0.0f, -0.02f}, 0.6f), [](Vector2 p) {
        // Maps the ball to the unit disc, so the centre and radius here must match those of the
        // Circle above.
        const Vector2 q = (p - Vector2{0.0f, -0.02f}) / 0.6f;
        // The height of a unit sphere over q makes the flat disc shade like a ball. The max keeps
        // rounding at the rim from giving sqrt a negative argument.
        const float z = std::sqrt(std::max(0.0f, 1.0f - glm::dot(q, q)));
        const Vector3 n{q, z};
        const float light = std::max(0.0f, glm::dot(n, glm::normalize(Vector3{-0.5f, 0.6f, 0.62f})));
        const float highlight = std::pow(light, 24.0f);
        // The sum may exceed 1, with red reaching up to 0.9 + 0.6 = 1.5 at the brightest point;
        // Pixels() clamps it when converting to bytes.
        return Color4{Color3{0.9f, 0.62f, 0.32f} * (0.25f + 0.75f * light) + Color3{highlight * 0.6f}, 1.0f};
    });
    // At 16 pixels this ring is only 0.07 / 2 * 16 = 0.56 pixels wide, so it shows there as
    // partial coverage.
    canvas.Fill(Ring({0.0f, -0.02f}, 0.78f, 0.07f), Color4{0.93f, 0.95f, 0.97f, 0.8f});
}

}  // namespace

// Stops at the first failure; icons written before it stay in the folder.
std::string WriteIcons(const std::string& folder) {
    for (std::string_view name : BrushIconNames) {
        IconCanvas canvas{BrushIconSize};
        PaintBrush(name, canvas);
        if (std::string error = WritePng(fmt::format("{}/{}.png", folder, name), BrushIconSize, BrushIconSize, 4, canvas.Pixels());
            !error.empty())
            return error;
    }
    for (int size : ApplicationIconSizes) {
        IconCanvas canvas{size};
        PaintApplicationIcon(canvas);
        if (std::string error = WritePng(fmt::format("{}/icon{}.png", folder, size), size, size, 4, canvas.Pixels()); !error.empty())
            return error;
    }
    return {};
}

}  // namespace Plastivox::Generator
