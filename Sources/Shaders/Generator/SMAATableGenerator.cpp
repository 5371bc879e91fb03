// SMAATableGenerator.cpp: computes SMAA's area and search lookup tables and writes them as a C++
// source of constant arrays (the build runs it and compiles its output into the program).
//
// The tables follow from the geometry of the SMAA patterns alone: the area table holds, for every
// edge pattern, pair of distances and subpixel offset, the area a reconstructed line covers on
// each side of the pixel's edge; the search table tells the blending pass how many more pixels a
// line goes on after the last pair of edges one bilinear fetch read. The results are quantised by
// truncation, and the floating-point order below is fixed (no fused multiply-add: the build turns
// contraction off), because many samples lie exactly on a line.
//
// Usage: SMAATableGenerator <output.cpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int AreaWidth = 160;
constexpr int AreaHeight = 560;
constexpr int SearchWidth = 64;
constexpr int SearchHeight = 16;

struct Point {
    double x;
    double y;
};

struct Pair {
    double a;
    double b;
};

Pair operator+(Pair p, Pair q) { return {p.a + q.a, p.b + q.b}; }

// --- Orthogonal patterns ---------------------------------------------------------------------

// The area between the edge (y = 0) and the segment p1 -> p2 over the pixel column [x, x + 1]:
// (area below, area above).
Pair SegmentArea(Point p1, Point p2, double x) {
    const double dx = p2.x - p1.x;
    const double dy = p2.y - p1.y;
    const double x1 = x;
    const double x2 = x + 1.0;
    const double y1 = p1.y + (dy * (x1 - p1.x)) / dx;
    const double y2 = p1.y + (dy * (x2 - p1.x)) / dx;
    const bool inside = (x1 >= p1.x && x1 < p2.x) || (x2 > p1.x && x2 <= p2.x);
    if (!inside) return {0.0, 0.0};
    const bool trapezoid = std::signbit(y1) == std::signbit(y2) || std::fabs(y1) < 1e-4 || std::fabs(y2) < 1e-4;
    if (trapezoid) {
        const double area = (y1 + y2) / 2.0;
        return area < 0.0 ? Pair{-area, 0.0} : Pair{0.0, area};
    }
    // The segment crosses the edge inside the column: two triangles.
    const double xc = ((-p1.y) * dx) / dy + p1.x;
    double whole = 0.0;
    const double fraction = std::modf(xc, &whole);
    const double t1 = xc > p1.x ? y1 * fraction / 2.0 : 0.0;
    const double t2 = xc < p2.x ? y2 * (1.0 - fraction) / 2.0 : 0.0;
    const double side = std::fabs(t1) > std::fabs(t2) ? t1 : -t2;
    return side < 0.0 ? Pair{std::fabs(t1), std::fabs(t2)} : Pair{std::fabs(t2), std::fabs(t1)};
}

// U-shaped lines are smoothed towards the square root of their area while they are short.
Pair SmoothArea(double d, Pair a1, Pair a2) {
    const double p = std::clamp(d / 32.0, 0.0, 1.0);
    auto smooth = [p](double v) {
        const double base = std::sqrt(v * 2.0) * 0.5;
        return base + (v - base) * p;
    };
    return Pair{smooth(a1.a), smooth(a1.b)} + Pair{smooth(a2.a), smooth(a2.b)};
}

Pair OrthoArea(int pattern, double left, double right, double offset) {
    const double d = left + right + 1.0;
    const double h = d / 2.0;
    const double o1 = 0.5 + offset;
    const double o2 = 0.5 + offset - 1.0;
    switch (pattern) {
        case 1: return left <= right ? SegmentArea({0.0, o2}, {h, 0.0}, left) : Pair{0.0, 0.0};
        case 2: return left >= right ? SegmentArea({h, 0.0}, {d, o2}, left) : Pair{0.0, 0.0};
        case 3: return SmoothArea(d, SegmentArea({0.0, o2}, {h, 0.0}, left), SegmentArea({h, 0.0}, {d, o2}, left));
        case 4: return left <= right ? SegmentArea({0.0, o1}, {h, 0.0}, left) : Pair{0.0, 0.0};
        case 6:
            if (std::fabs(offset) > 0.0) {
                const Pair z = SegmentArea({0.0, o1}, {d, o2}, left);
                const Pair l = SegmentArea({0.0, o1}, {h, 0.0}, left) + SegmentArea({h, 0.0}, {d, o2}, left);
                return {(z.a + l.a) / 2.0, (z.b + l.b) / 2.0};
            }
            return SegmentArea({0.0, o1}, {d, o2}, left);
        case 7: return SegmentArea({0.0, o1}, {d, o2}, left);
        case 8: return left >= right ? SegmentArea({h, 0.0}, {d, o1}, left) : Pair{0.0, 0.0};
        case 9:
            if (std::fabs(offset) > 0.0) {
                const Pair z = SegmentArea({0.0, o2}, {d, o1}, left);
                const Pair l = SegmentArea({0.0, o2}, {h, 0.0}, left) + SegmentArea({h, 0.0}, {d, o1}, left);
                return {(z.a + l.a) / 2.0, (z.b + l.b) / 2.0};
            }
            return SegmentArea({0.0, o2}, {d, o1}, left);
        case 11: return SegmentArea({0.0, o2}, {d, o1}, left);
        case 12: return SmoothArea(d, SegmentArea({0.0, o1}, {h, 0.0}, left), SegmentArea({h, 0.0}, {d, o1}, left));
        case 13: return SegmentArea({0.0, o2}, {d, o1}, left);
        case 14: return SegmentArea({0.0, o1}, {d, o2}, left);
        default: return {0.0, 0.0};  // 0, 5, 10, 15: no line to reconstruct
    }
}

// --- Diagonal patterns -----------------------------------------------------------------------

// The share of a 30 x 30 grid of samples over the unit pixel (x, y) that lies strictly on the
// positive side of the line p1 -> p2.
double Coverage(Point p1, Point p2, double x, double y) {
    if (p1.x == p2.x && p1.y == p2.y) return 1.0;
    const Point m{(p1.x + p2.x) / 2.0, (p1.y + p2.y) / 2.0};
    const double nx = p2.y - p1.y;
    const double ny = p1.x - p2.x;
    int inside = 0;
    for (int j = 0; j < 30; ++j) {
        const double qy = y + double(j) / 29.0;
        for (int i = 0; i < 30; ++i) {
            const double qx = x + double(i) / 29.0;
            const double value = nx * (qx - m.x) + ny * (qy - m.y);
            if (value > 0.0) ++inside;
        }
    }
    return double(inside) / 900.0;
}

Pair DiagCandidate(Point start, Point end, double left, double right, Point offset, int column, int row) {
    const double d = left + right + 1.0;
    Point p1 = start;
    Point p2{end.x + d, end.y + d};
    if (column > 0) p1 = {p1.x + offset.x, p1.y + offset.y};
    if (row > 0) p2 = {p2.x + offset.x, p2.y + offset.y};
    return {1.0 - Coverage(p1, p2, 1.0 + left, left), Coverage(p1, p2, 1.0 + left, 1.0 + left)};
}

Pair DiagArea(int pattern, double left, double right, Point offset, int column, int row) {
    constexpr Point A{0.0, 0.0};
    constexpr Point B{1.0, 0.0};
    constexpr Point C{1.0, 1.0};
    struct Candidates {
        Point s1, e1;
        bool two;
        Point s2, e2;
    };
    // Start and end bases of the one or two lines each pattern can stand for.
    static const std::array<Candidates, 16> table{{
        {C, C, true, B, B},   // 0
        {B, A, true, B, B},   // 1
        {A, B, true, B, B},   // 2
        {B, B, false, B, B},  // 3
        {C, A, true, C, B},   // 4
        {C, A, true, B, B},   // 5
        {C, B, false, C, B},  // 6
        {C, B, true, B, B},   // 7
        {A, C, true, B, C},   // 8
        {B, C, false, B, C},  // 9
        {A, C, true, B, B},   // 10
        {B, C, true, B, B},   // 11
        {C, C, false, C, C},  // 12
        {C, C, true, B, C},   // 13
        {C, C, true, C, B},   // 14
        {C, C, true, B, B},   // 15
    }};
    const Candidates& c = table[pattern];
    const Pair u1 = DiagCandidate(c.s1, c.e1, left, right, offset, column, row);
    if (!c.two) return u1;
    const Pair u2 = DiagCandidate(c.s2, c.e2, left, right, offset, column, row);
    return {(u1.a + u2.a) / 2.0, (u1.b + u2.b) / 2.0};
}

std::uint8_t Quantise(double v) { return std::uint8_t(255.0 * v); }

std::vector<std::uint8_t> AreaTable() {
    std::vector<std::uint8_t> texels(std::size_t(AreaWidth) * AreaHeight * 2, 0);
    auto put = [&](int x, int y, Pair value) {
        const std::size_t at = 2 * (std::size_t(AreaWidth) * std::size_t(y) + std::size_t(x));
        texels[at] = Quantise(value.a);
        texels[at + 1] = Quantise(value.b);
    };
    constexpr std::array<double, 7> orthoOffsets{0.0, -0.25, 0.25, -0.125, 0.125, -0.375, 0.375};
    for (int k = 0; k < 7; ++k) {
        for (int pattern = 0; pattern < 16; ++pattern) {
            const int column = 3 * (pattern & 1) + ((pattern >> 2) & 1);
            const int row = 3 * ((pattern >> 1) & 1) + ((pattern >> 3) & 1);
            for (int j = 0; j < 16; ++j) {
                for (int i = 0; i < 16; ++i) {
                    put(16 * column + i, 80 * k + 16 * row + j,
                        OrthoArea(pattern, double(i * i), double(j * j), orthoOffsets[std::size_t(k)]));
                }
            }
        }
    }
    constexpr std::array<Point, 5> diagOffsets{{{0.0, 0.0}, {0.25, -0.25}, {-0.25, 0.25}, {0.125, -0.125}, {-0.125, 0.125}}};
    for (int k = 0; k < 5; ++k) {
        for (int pattern = 0; pattern < 16; ++pattern) {
            const int column = (pattern & 1) + 2 * ((pattern >> 2) & 1);
            const int row = ((pattern >> 3) & 1) + 2 * ((pattern >> 1) & 1);
            for (int j = 0; j < 20; ++j) {
                for (int i = 0; i < 20; ++i) {
                    put(80 + 20 * column + i, 80 * k + 20 * row + j,
                        DiagArea(pattern, double(i), double(j), diagOffsets[std::size_t(k)], column, row));
                }
            }
        }
    }
    return texels;
}

// --- Search table ----------------------------------------------------------------------------

// A bilinear fetch of four edges b3 (nearest) .. b0 gives k / 32 with k = 21 b3 + 7 b2 + 3 b1 + b0.
// Returns the four bits, or -1 for a k no fetch can give.
int EdgeBits(int k) {
    for (int bits = 0; bits < 16; ++bits) {
        const int value = 21 * ((bits >> 3) & 1) + 7 * ((bits >> 2) & 1) + 3 * ((bits >> 1) & 1) + (bits & 1);
        if (value == k) return bits;
    }
    return -1;
}

std::vector<std::uint8_t> SearchTable() {
    // Logical 66 x 33: the left search's half in columns 0..32, the right one's in 33..65.
    auto logical = [](int x, int y) -> int {
        const bool right = x >= 33;
        const int crossing = EdgeBits(right ? x - 33 : x);
        const int line = EdgeBits(y);
        if (crossing < 0 || line < 0) return 0;
        auto bit = [](int bits, int n) { return ((bits >> n) & 1) != 0; };
        int n = 0;
        if (!right) {
            if (bit(line, 3)) {
                n = 1;
                if (bit(line, 2) && !bit(crossing, 1) && !bit(crossing, 3)) n = 2;
            }
        } else if (bit(line, 3) && !bit(crossing, 1) && !bit(crossing, 3)) {
            n = 1;
            if (bit(line, 2) && !bit(crossing, 0) && !bit(crossing, 2)) n = 2;
        }
        return 127 * n;
    };
    // Stored: columns 0..63 and rows 17..32 (the rest is zero), flipped vertically.
    std::vector<std::uint8_t> texels(std::size_t(SearchWidth) * SearchHeight, 0);
    for (int r = 0; r < SearchHeight; ++r) {
        for (int x = 0; x < SearchWidth; ++x) texels[std::size_t(r * SearchWidth + x)] = std::uint8_t(logical(x, 32 - r));
    }
    return texels;
}

void WriteArray(std::FILE* out, const char* name, const std::vector<std::uint8_t>& bytes) {
    std::fprintf(out, "alignas(16) const std::uint8_t %s[%zu] = {", name, bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i % 32 == 0) std::fputs("\n   ", out);
        std::fprintf(out, " %u,", unsigned(bytes[i]));
    }
    std::fputs("\n};\n\n", out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.cpp>\n", argv[0]);
        return 2;
    }
    const std::string path = argv[1];
    const std::string temporary = path + ".tmp";
    std::FILE* out = std::fopen(temporary.c_str(), "w");
    if (!out) {
        std::fprintf(stderr, "SMAATableGenerator: cannot write %s\n", temporary.c_str());
        return 1;
    }
    std::fputs("// Generated by SMAATableGenerator at build time; do not edit.\n"
               "#include \"Shaders/SMAATables.h\"\n\n"
               "namespace Plastivox::SMAATables {\n\nnamespace {\n\n",
               out);
    WriteArray(out, "AreaBytes", AreaTable());
    WriteArray(out, "SearchBytes", SearchTable());
    std::fputs("}  // namespace\n\n"
               "std::span<const std::uint8_t> Area() { return AreaBytes; }\n"
               "std::span<const std::uint8_t> Search() { return SearchBytes; }\n\n"
               "}  // namespace Plastivox::SMAATables\n",
               out);
    const bool written = std::fflush(out) == 0 && std::ferror(out) == 0;
    if (std::fclose(out) != 0 || !written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::fprintf(stderr, "SMAATableGenerator: cannot write %s\n", path.c_str());
        std::remove(temporary.c_str());
        return 1;
    }
    return 0;
}
