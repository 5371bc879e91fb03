/*
 * Draws a mesh into a small RGBA picture with a software rasteriser. Vertices are first turned
 * into clip positions, view-space normals and view directions. Each triangle then competes for the
 * sub-pixel samples it covers, and a buffer keeps the nearest hit with its corner weights. A last
 * pass shades the covered samples through the matcap and averages them into pixels, so the
 * triangle pass must be finished before shading starts. Nothing is kept between calls, and the
 * caller keeps ownership of the mesh and the matcap pixels.
 */
#include "ThumbnailRenderer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ColorCorrection.h"
#include "Core/Assert.h"

namespace Plastivox::Generator {

namespace {

constexpr int Samples = 4;  // per pixel and axis
// The sample grid is 128 * 4 = 512 wide and high, and pixel (px, py) owns the 4 x 4 block that
// starts at (px * 4, py * 4).
constexpr int Size = ThumbnailSize * Samples;

// GL's linear filter with clamp-to-edge on a texture whose first row is the picture's bottom.
Color3 SampleLinear(const MatCapImage& image, Vector2 uv) {
    const int n = image.Size;
    // Texel centres lie at (i + 0.5) / n, hence the half-texel shift. With n = 4, uv.x = 0.5 gives
    // x = 1.5, an even mix of columns 1 and 2.
    const float x = uv.x * static_cast<float>(n) - 0.5f, y = uv.y * static_cast<float>(n) - 0.5f;
    const float fx = std::floor(x), fy = std::floor(y);
    const float tx = x - fx, ty = y - fy;
    auto texel = [&](int column, int rowFromBottom) {
        // At uv.x = 0 the left column is -1; clamping makes both columns 0, so the border texel is
        // repeated and the read stays inside the image.
        column = std::clamp(column, 0, n - 1);
        rowFromBottom = std::clamp(rowFromBottom, 0, n - 1);
        const std::uint8_t* p = &(*image.Pixels)[(static_cast<std::size_t>(n - 1 - rowFromBottom) * n + column) * 3];
        return Color3{p[0], p[1], p[2]} / 255.0f;
    };
    const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
    return glm::mix(glm::mix(texel(x0, y0), texel(x0 + 1, y0), tx), glm::mix(texel(x0, y0 + 1), texel(x0 + 1, y0 + 1), tx), ty);
}

// The nearest surface found at one sample. An infinite Depth marks a sample no triangle has
// covered. Corner 0 has the weight 1 - B1 - B2, so it is not stored.
struct Sample {
    float Depth = std::numeric_limits<float>::infinity();
    std::uint32_t Triangle = 0;
    float B1 = 0.0f, B2 = 0.0f;  // perspective-correct weights of corners 1 and 2
};

}  // namespace

Matrix4 ThumbnailCameraMatrix() {
    // Pitch acts first, then heading. The camera sits on its own rotated +Z axis, so its view
    // along -Z passes through the origin.
    const Matrix4 rotation = Math::RotationY(Deg{ThumbnailHeading}) * Math::RotationX(Deg{ThumbnailPitch});
    const Vector3 position = Math::TransformVector(rotation, Vector3{0.0f, 0.0f, ThumbnailDistance});
    return Math::Translation(position) * rotation;
}

Matrix4 ThumbnailProjection() {
    return Math::PerspectiveProjection(Deg{ThumbnailFieldOfView}, 1.0f, ThumbnailNear, ThumbnailFar);
}

std::vector<std::uint8_t> RenderThumbnail(const TriangleMesh& mesh, const MatCapImage& matcap) {
    PLASTIVOX_ASSERT(matcap.Pixels && matcap.Pixels->size() == static_cast<std::size_t>(matcap.Size) * matcap.Size * 3,
                     "Generator::RenderThumbnail(): no matcap");
    // The camera matrix holds a rotation and a translation without scale, which is what the rigid
    // inverse relies on.
    const Matrix4 view = Math::InvertedRigid(ThumbnailCameraMatrix());
    const Matrix4 projection = ThumbnailProjection();
    const Matrix3 normalMatrix = Math::NormalMatrix(view);
    const std::size_t vertexCount = mesh.Positions.size();

    // Per vertex, as the mesh item and the matcap program compute them: the mean of the
    // (area-weighted) face normals, the view direction, and the clip position.
    std::vector<Vector3> normals(vertexCount, Vector3{0.0f});
    std::vector<float> faceCounts(vertexCount, 0.0f);
    // Testing t + 2 against the size skips an incomplete last triangle and, unlike size() - 2,
    // cannot wrap around for an empty mesh.
    for (std::size_t t = 0; t + 2 < mesh.Triangles.size(); t += 3) {
        const std::uint32_t a = mesh.Triangles[t], b = mesh.Triangles[t + 1], c = mesh.Triangles[t + 2];
        // The cross product is left unnormalised: its length is twice the triangle's area, so
        // large faces weigh more in the vertex normal.
        const Vector3 n = glm::cross(mesh.Positions[b] - mesh.Positions[a], mesh.Positions[c] - mesh.Positions[a]);
        for (std::uint32_t v : {a, b, c}) normals[v] += n, faceCounts[v] += 1.0f;
    }
    std::vector<Vector3> viewNormals(vertexCount), viewDirections(vertexCount);
    std::vector<Vector4> clip(vertexCount);
    for (std::size_t v = 0; v != vertexCount; ++v) {
        // A vertex no triangle uses gets a zero normal instead of a division by zero; shading
        // reads triangle corners alone, so that normal is not used.
        const Vector3 normal = faceCounts[v] > 0.0f ? normals[v] * (1.0f / faceCounts[v]) : Vector3{0.0f};
        viewNormals[v] = Math::Multiply(normalMatrix, normal);
        const Vector4 eye = Math::Multiply(view, Vector4{mesh.Positions[v], 1.0f});
        viewDirections[v] = glm::normalize(Vector3{eye});
        clip[v] = Math::Multiply(projection, eye);
    }

    // Rasterise with a depth test and back-face culling, keeping per sample the nearest triangle
    // and its weights; shading comes after, once per sample.
    std::vector<Sample> samples(static_cast<std::size_t>(Size) * Size);
    for (std::size_t t = 0; t + 2 < mesh.Triangles.size(); t += 3) {
        const std::uint32_t corner[3] = {mesh.Triangles[t], mesh.Triangles[t + 1], mesh.Triangles[t + 2]};
        Vector2 screen[3];
        float depth[3], inverseW[3];
        bool behind = false;
        for (int k = 0; k != 3; ++k) {
            const Vector4& c = clip[corner[k]];
            // A triangle with a corner behind or very close to the camera is dropped whole, not
            // clipped. In the triangles that remain, 1 / w stays below 20.
            if (c.w <= ThumbnailNear * 0.5f) behind = true;
            inverseW[k] = 1.0f / c.w;
            // Row 0 is the top of the picture.
            screen[k] = {(c.x * inverseW[k] * 0.5f + 0.5f) * Size, (0.5f - c.y * inverseW[k] * 0.5f) * Size};
            depth[k] = c.z * inverseW[k];
        }
        if (behind) continue;
        // Counter-clockwise in GL's window space (y up) is clockwise here (y down).
        const float area = (screen[1].x - screen[0].x) * (screen[2].y - screen[0].y) -
                           (screen[2].x - screen[0].x) * (screen[1].y - screen[0].y);
        // Written as a negation so that zero and NaN areas are dropped along with back faces,
        // before the weights divide by area.
        if (!(area < 0.0f)) continue;
        const int x0 = std::max(0, static_cast<int>(std::floor(std::min({screen[0].x, screen[1].x, screen[2].x}))));
        const int x1 = std::min(Size - 1, static_cast<int>(std::ceil(std::max({screen[0].x, screen[1].x, screen[2].x}))));
        const int y0 = std::max(0, static_cast<int>(std::floor(std::min({screen[0].y, screen[1].y, screen[2].y}))));
        const int y1 = std::min(Size - 1, static_cast<int>(std::ceil(std::max({screen[0].y, screen[1].y, screen[2].y}))));
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                const Vector2 p{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
                auto edge = [&](const Vector2& a, const Vector2& b) {
                    return (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
                };
                // Screen-space weights of each corner, from the opposite edge.
                const float w0 = edge(screen[1], screen[2]) / area, w1 = edge(screen[2], screen[0]) / area,
                            w2 = edge(screen[0], screen[1]) / area;
                // Area and edge values are both negative inside, so the weights come out positive.
                // A sample exactly on a shared edge passes for both triangles, and at equal depth
                // the first one drawn keeps it.
                if (w0 < 0.0f || w1 < 0.0f || w2 < 0.0f) continue;
                const float z = w0 * depth[0] + w1 * depth[1] + w2 * depth[2];
                Sample& s = samples[static_cast<std::size_t>(y) * Size + x];
                // Depth after the division by w is linear on the screen, so the plain weights are
                // right for it. The range test does the work of the near and far planes, sample by
                // sample.
                if (!(z < s.Depth) || z < -1.0f || z > 1.0f) continue;
                // Attributes are not linear on the screen, so each weight is scaled by 1 / w and
                // renormalised. Weights 0.5 and 0.5 with 1 / w of 1 and 0.5 become 2/3 and 1/3,
                // favouring the nearer corner.
                const float q0 = w0 * inverseW[0], q1 = w1 * inverseW[1], q2 = w2 * inverseW[2];
                const float sum = q0 + q1 + q2;
                s = {z, static_cast<std::uint32_t>(t / 3), q1 / sum, q2 / sum};
            }
        }
    }

    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(ThumbnailSize) * ThumbnailSize * 4, 0);
    for (int py = 0; py != ThumbnailSize; ++py) {
        for (int px = 0; px != ThumbnailSize; ++px) {
            Color3 sum{0.0f};
            int covered = 0;
            for (int sy = 0; sy != Samples; ++sy) {
                for (int sx = 0; sx != Samples; ++sx) {
                    const Sample& s = samples[static_cast<std::size_t>(py * Samples + sy) * Size + px * Samples + sx];
                    if (s.Depth == std::numeric_limits<float>::infinity()) continue;
                    const std::uint32_t* c = &mesh.Triangles[static_cast<std::size_t>(s.Triangle) * 3];
                    const float b0 = 1.0f - s.B1 - s.B2;
                    const Vector3 n = viewNormals[c[0]] * b0 + viewNormals[c[1]] * s.B1 + viewNormals[c[2]] * s.B2;
                    const Vector3 e = viewDirections[c[0]] * b0 + viewDirections[c[1]] * s.B1 + viewDirections[c[2]] * s.B2;
                    // Interpolation shortens both vectors, so they are normalised here, per
                    // sample, before the reflection.
                    const Vector3 r = glm::reflect(glm::normalize(e), glm::normalize(n));
                    const float m = 2.0f * std::sqrt(r.x * r.x + r.y * r.y + (r.z + 1.0f) * (r.z + 1.0f));
                    // A surface facing the viewer reflects to r = (0, 0, 1), giving m = 4 and the
                    // picture's centre. r = (1, 0, 0) gives m = 2.83 and u = 0.85. For r = (0, 0,
                    // -1) m is zero, and the centre stands in.
                    const Vector2 uv = m > 0.0f ? Vector2{r.x, r.y} / m + 0.5f : Vector2{0.5f};
                    sum += CorrectColor(SampleLinear(matcap, uv));
                    ++covered;
                }
            }
            if (covered == 0) continue;
            // The mean is taken over covered samples alone, so edge pixels keep the surface's
            // colour and are not darkened by empty samples.
            const Color3 colour = sum / static_cast<float>(covered);
            std::uint8_t* out = &pixels[(static_cast<std::size_t>(py) * ThumbnailSize + px) * 4];
            for (int k = 0; k != 3; ++k)
                out[k] = static_cast<std::uint8_t>(std::lround(std::clamp(colour[k], 0.0f, 1.0f) * 255.0f));
            // Coverage goes into alpha: 4 of 16 samples give 63.75, stored as 64.
            out[3] = static_cast<std::uint8_t>(std::lround(255.0f * static_cast<float>(covered) / (Samples * Samples)));
        }
    }
    return pixels;
}

}  // namespace Plastivox::Generator
