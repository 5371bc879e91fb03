/*
 * Fills three-dimensional blocks of floats with procedural noise. FillNoiseSet() turns each
 * integer position into a scaled point, passes it through Perturbed() for an optional warp and
 * then through SampleAt(), which picks a plain, fractal or cellular noise from the settings. All
 * of these draw their randomness from one integer hash of seed and lattice indices, so a value
 * depends only on settings and position, not on the order of evaluation. The setters keep derived
 * settings, such as the fractal bounding, in step with the values they come from, and the sampling
 * code relies on that.
 */
#include "Core/NoiseGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <new>

#include "Core/Parallel.h"

namespace Plastivox {

namespace {

// --- Lattice hash ------------------------------------------------------------------------------
// All hash arithmetic is 32-bit and wraps, so it is done on unsigned values and cast back.

constexpr std::int32_t XPrime = 1619;
constexpr std::int32_t YPrime = 31337;
constexpr std::int32_t ZPrime = 6971;
constexpr std::uint32_t HashMultiplier = 60493u;
// This is 2^-31, which maps the whole int32 range onto [-1, 1]. The upper end is included because
// 2147483647 rounds to 2^31 as a float.
constexpr float IntToFloat = 1.0f / 2147483648.0f;
// Starting value for the minimum searches. It survives when no feature point is nearer, for
// instance when the distances are NaN, as every comparison with NaN is false.
constexpr float EmptyDistance = 999999.0f;
constexpr std::int32_t MaxOctaves = 16;
// Cast limit for lattice coordinates: far beyond any useful noise position, well inside int32.
constexpr float LatticeLimit = 1073741824.0f;

// Signed overflow is undefined in C++, while unsigned arithmetic wraps modulo 2^32:
// WrapAdd(2147483647, 1) gives -2147483648.
constexpr std::int32_t WrapAdd(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
constexpr std::int32_t WrapSub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
constexpr std::int32_t WrapMul(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

// x, y and z are lattice indices already multiplied by their primes.
inline std::int32_t ValueHash(std::int32_t seed, std::int32_t x, std::int32_t y, std::int32_t z) {
    std::uint32_t h = static_cast<std::uint32_t>(seed ^ x ^ y ^ z);
    h = h * h * HashMultiplier * h;
    return static_cast<std::int32_t>(h);
}

// The low bits of a product depend only on the low bits of its factors, and GradientDot() selects
// by the lowest four. Folding higher bits down with the shift lets them influence that choice as
// well.
inline std::int32_t GradientHash(std::int32_t seed, std::int32_t x, std::int32_t y, std::int32_t z) {
    const std::int32_t h = ValueHash(seed, x, y, z);
    return h ^ (h >> 13);  // arithmetic shift
}

inline float LatticeValue(std::int32_t seed, std::int32_t x, std::int32_t y, std::int32_t z) {
    return static_cast<float>(ValueHash(seed, x, y, z)) * IntToFloat;
}

// The random vector of a value hash: each component in [-511.5, 511.5].
struct Offset {
    float X, Y, Z;
};
// Splits the hash into three 10-bit fields, one for each axis; the top two bits go unused. A field
// of 0 gives -511.5 and a field of 512 gives 0.5, so no component is ever exactly 0.
inline Offset RandomOffset(std::int32_t h) {
    return {static_cast<float>(h & 1023) - 511.5f, static_cast<float>((h >> 10) & 1023) - 511.5f,
            static_cast<float>((h >> 20) & 1023) - 511.5f};
}

// Floor as an integer; values beyond the lattice limit stick to it and NaN gives 0, so that the
// cast stays defined for any coordinate.
inline std::int32_t FloorInt(float v) {
    // Written as a negated comparison so that NaN, which fails every comparison, enters this
    // branch too.
    if (!(v > -LatticeLimit)) return v != v ? 0 : -static_cast<std::int32_t>(LatticeLimit);
    if (!(v < LatticeLimit)) return static_cast<std::int32_t>(LatticeLimit);
    // The cast truncates towards zero, which is one too high for negative fractions: -2.3 becomes
    // -2, and since -2.3 < -2 the result is -3. An exact -2.0 stays -2.
    const auto i = static_cast<std::int32_t>(v);
    return v < static_cast<float>(i) ? i - 1 : i;
}

inline std::int32_t RoundInt(float v) { return FloorInt(std::nearbyint(v)); }

// 6t^5 - 15t^4 + 10t^3 has zero first and second derivatives at 0 and 1, so interpolated cells
// join without visible creases. It is symmetric about the middle: t = 0.5 gives 0.125 * 4 = 0.5.
inline float Quintic(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }
inline float Lerp(float a, float b, float t) { return a + t * (b - a); }
inline float CubicLerp(float a, float b, float c, float d, float t) {
    const float p = (d - c) - (a - b);
    return t * t * t * p + t * t * ((a - b) - p) + t * (c - a) + b;
}

// The 12 cube edge directions and 4 repeats, by gradient hash & 15.
constexpr float GradX[16] = {1, -1, 1, -1, 1, -1, 1, -1, 0, 0, 0, 0, 1, 0, -1, 0};
constexpr float GradY[16] = {1, 1, -1, -1, 0, 0, 0, 0, 1, -1, 1, -1, 1, -1, 1, -1};
constexpr float GradZ[16] = {0, 0, 0, 0, 1, 1, -1, -1, 1, 1, -1, -1, 0, 1, 0, -1};

// (dx, dy, dz) runs from the lattice corner to the sample. Masking with 15 yields 0 to 15 even for
// a negative hash, which keeps the table index in range.
inline float GradientDot(std::int32_t seed, std::int32_t x, std::int32_t y, std::int32_t z, float dx, float dy, float dz) {
    const std::int32_t h = GradientHash(seed, x, y, z) & 15;
    return dx * GradX[h] + dy * GradY[h] + dz * GradZ[h];
}

// --- Base noises -------------------------------------------------------------------------------

float ValueNoise(std::int32_t seed, float x, float y, float z) {
    // Samples on either side of a cell face hash the same shared corners, and the corner values
    // are blended with smoothed weights, so the result is continuous.
    const std::int32_t ix = FloorInt(x), iy = FloorInt(y), iz = FloorInt(z);
    const float xs = Quintic(x - static_cast<float>(ix));
    const float ys = Quintic(y - static_cast<float>(iy));
    const float zs = Quintic(z - static_cast<float>(iz));
    const std::int32_t x0 = WrapMul(ix, XPrime), y0 = WrapMul(iy, YPrime), z0 = WrapMul(iz, ZPrime);
    // Adding the prime once equals multiplying the next index by it, even when wrapped, so this
    // corner hashes exactly as it does from the neighbouring cell.
    const std::int32_t x1 = WrapAdd(x0, XPrime), y1 = WrapAdd(y0, YPrime), z1 = WrapAdd(z0, ZPrime);

    // In these names the first digit selects the y corner and the second the z corner. Four blends
    // along x are reduced by two along y and one along z.
    const float xf00 = Lerp(LatticeValue(seed, x0, y0, z0), LatticeValue(seed, x1, y0, z0), xs);
    const float xf10 = Lerp(LatticeValue(seed, x0, y1, z0), LatticeValue(seed, x1, y1, z0), xs);
    const float xf01 = Lerp(LatticeValue(seed, x0, y0, z1), LatticeValue(seed, x1, y0, z1), xs);
    const float xf11 = Lerp(LatticeValue(seed, x0, y1, z1), LatticeValue(seed, x1, y1, z1), xs);
    return Lerp(Lerp(xf00, xf10, ys), Lerp(xf01, xf11, ys), zs);
}

// Blends the eight corner gradients, each dotted with the offset from its corner. At a lattice
// point the offset is zero and the other corners have no weight, so the noise is 0 there for every
// seed.
float PerlinNoise(std::int32_t seed, float x, float y, float z) {
    const std::int32_t ix = FloorInt(x), iy = FloorInt(y), iz = FloorInt(z);
    const float xf0 = x - static_cast<float>(ix), yf0 = y - static_cast<float>(iy), zf0 = z - static_cast<float>(iz);
    // Offsets from the far corners are one less than from the near ones: 0.3 past the lower corner
    // is -0.7 from the upper.
    const float xf1 = xf0 - 1.0f, yf1 = yf0 - 1.0f, zf1 = zf0 - 1.0f;
    const float xs = Quintic(xf0), ys = Quintic(yf0), zs = Quintic(zf0);
    const std::int32_t x0 = WrapMul(ix, XPrime), y0 = WrapMul(iy, YPrime), z0 = WrapMul(iz, ZPrime);
    const std::int32_t x1 = WrapAdd(x0, XPrime), y1 = WrapAdd(y0, YPrime), z1 = WrapAdd(z0, ZPrime);

    const float xf00 = Lerp(GradientDot(seed, x0, y0, z0, xf0, yf0, zf0), GradientDot(seed, x1, y0, z0, xf1, yf0, zf0), xs);
    const float xf10 = Lerp(GradientDot(seed, x0, y1, z0, xf0, yf1, zf0), GradientDot(seed, x1, y1, z0, xf1, yf1, zf0), xs);
    const float xf01 = Lerp(GradientDot(seed, x0, y0, z1, xf0, yf0, zf1), GradientDot(seed, x1, y0, z1, xf1, yf0, zf1), xs);
    const float xf11 = Lerp(GradientDot(seed, x0, y1, z1, xf0, yf1, zf1), GradientDot(seed, x1, y1, z1, xf1, yf1, zf1), xs);
    return Lerp(Lerp(xf00, xf10, ys), Lerp(xf01, xf11, ys), zs);
}

// A simplex corner's share: w^4 (g . d) with w = 0.6 - |d|^2, none when w < 0. The radius^2 of
// 0.6 (not 0.5) is deliberate: it gives the contrast the program's noise was designed with.
inline float SimplexCorner(std::int32_t seed, std::int32_t x, std::int32_t y, std::int32_t z, float dx, float dy, float dz) {
    float t = 0.6f - dx * dx - dy * dy - dz * dz;
    if (t < 0.0f) return 0.0f;
    // Squared here and again in the return to reach the fourth power. A squared distance of 0.1
    // leaves t = 0.5 and a weight of 0.0625.
    t *= t;
    return t * t * GradientDot(seed, x, y, z, dx, dy, dz);
}

// Skews space so that the simplex grid lines up with integer cells, finds the tetrahedron holding
// the point and adds the shares of its four corners. That takes four gradient lookups where
// PerlinNoise() needs eight.
float SimplexNoise(std::int32_t seed, float x, float y, float z) {
    constexpr float F3 = 1.0f / 3.0f, G3 = 1.0f / 6.0f, G33 = G3 * 3.0f - 1.0f;
    const float f = F3 * ((x + y) + z);
    const std::int32_t i = FloorInt(x + f), j = FloorInt(y + f), k = FloorInt(z + f);
    // The index sum in 64 bits: three indices near the lattice limit would overflow 32.
    const float g = G3 * static_cast<float>(std::int64_t{i} + j + k);
    // Undoes the skew for the cell origin, leaving the sample's offset from the first corner. For
    // (0.5, 0.25, 0) the skew f is 0.25, all three indices are 0, and the offset is the point
    // itself.
    const float x0 = x - (static_cast<float>(i) - g);
    const float y0 = y - (static_cast<float>(j) - g);
    const float z0 = z - (static_cast<float>(k) - g);

    // The order of the offsets decides which of the cell's six tetrahedra holds the point. The
    // second corner steps along the largest offset, the third along every axis except the
    // smallest. Offsets (0.5, 0.25, 0) give steps (1, 0, 0) and then (1, 1, 0). With >= as the
    // test, ties still select exactly one axis first.
    const bool xy = x0 >= y0, yz = y0 >= z0, xz = x0 >= z0;
    const int i1 = xy && xz, j1 = !xy && yz, k1 = !xz && !yz;
    const int i2 = xy || xz, j2 = !xy || yz, k2 = !(xz && yz);

    // Each unit step in skewed space moves the corner by 1 on its own axis and by -G3 on all
    // three. Two steps add 2 * G3 = F3, and three add 3 * G3 - 1 = -0.5, which is G33.
    const float x1 = x0 - static_cast<float>(i1) + G3, y1 = y0 - static_cast<float>(j1) + G3, z1 = z0 - static_cast<float>(k1) + G3;
    const float x2 = x0 - static_cast<float>(i2) + F3, y2 = y0 - static_cast<float>(j2) + F3, z2 = z0 - static_cast<float>(k2) + F3;
    const float x3 = x0 + G33, y3 = y0 + G33, z3 = z0 + G33;

    const std::int32_t xp = WrapMul(i, XPrime), yp = WrapMul(j, YPrime), zp = WrapMul(k, ZPrime);
    const float n = SimplexCorner(seed, xp, yp, zp, x0, y0, z0) +
                    SimplexCorner(seed, i1 ? WrapAdd(xp, XPrime) : xp, j1 ? WrapAdd(yp, YPrime) : yp,
                                  k1 ? WrapAdd(zp, ZPrime) : zp, x1, y1, z1) +
                    SimplexCorner(seed, i2 ? WrapAdd(xp, XPrime) : xp, j2 ? WrapAdd(yp, YPrime) : yp,
                                  k2 ? WrapAdd(zp, ZPrime) : zp, x2, y2, z2) +
                    SimplexCorner(seed, WrapAdd(xp, XPrime), WrapAdd(yp, YPrime), WrapAdd(zp, ZPrime), x3, y3, z3);
    // A corner weight is at most 0.6^4 = 0.1296, so the raw sum is small and is scaled up here.
    return 32.0f * n;
}

float CubicNoise(std::int32_t seed, float x, float y, float z) {
    // Each of the three CubicLerp passes can enlarge values by up to 1.5, so dividing by 1.5^3
    // brings the result back into [-1, 1].
    constexpr float Bounding = 1.0f / (1.5f * 1.5f * 1.5f);
    const std::int32_t ix = FloorInt(x), iy = FloorInt(y), iz = FloorInt(z);
    const float xs = x - static_cast<float>(ix), ys = y - static_cast<float>(iy), zs = z - static_cast<float>(iz);
    std::int32_t xp[4], yp[4], zp[4];
    // Slot 1 is the cell holding the sample. Slot 0 lies before it and slots 2 and 3 after it,
    // since the cubic needs one extra neighbour on either side.
    xp[1] = WrapMul(ix, XPrime);
    yp[1] = WrapMul(iy, YPrime);
    zp[1] = WrapMul(iz, ZPrime);
    xp[0] = WrapSub(xp[1], XPrime);
    yp[0] = WrapSub(yp[1], YPrime);
    zp[0] = WrapSub(zp[1], ZPrime);
    for (int n = 2; n != 4; ++n) {
        xp[n] = WrapAdd(xp[n - 1], XPrime);
        yp[n] = WrapAdd(yp[n - 1], YPrime);
        zp[n] = WrapAdd(zp[n - 1], ZPrime);
    }
    float alongZ[4];
    // Reduces 64 lattice values one axis at a time: sixteen curves along x, four along y and a
    // last one along z.
    for (int c = 0; c != 4; ++c) {
        float alongY[4];
        for (int b = 0; b != 4; ++b)
            alongY[b] = CubicLerp(LatticeValue(seed, xp[0], yp[b], zp[c]), LatticeValue(seed, xp[1], yp[b], zp[c]),
                                  LatticeValue(seed, xp[2], yp[b], zp[c]), LatticeValue(seed, xp[3], yp[b], zp[c]), xs);
        alongZ[c] = CubicLerp(alongY[0], alongY[1], alongY[2], alongY[3], ys);
    }
    return CubicLerp(alongZ[0], alongZ[1], alongZ[2], alongZ[3], zs) * Bounding;
}

float WhiteNoise(std::int32_t seed, std::int32_t x, std::int32_t y, std::int32_t z) {
    return LatticeValue(seed, WrapMul(x, XPrime), WrapMul(y, YPrime), WrapMul(z, ZPrime));
}

// Sampling and FractalBounding() both go through this clamp, so the bounding matches the octaves
// actually summed. A count of 0 or less runs as 1, and 40 runs as 16.
std::int32_t ClampOctaves(std::int32_t octaves) { return std::clamp(octaves, std::int32_t{1}, MaxOctaves); }

// The base noise of a (fractal or plain) type; WhiteNoise and Cellular have none here.
float BaseNoise(NoiseType type, std::int32_t seed, float x, float y, float z) {
    switch (type) {
        case NoiseType::Value:
        case NoiseType::ValueFractal: return ValueNoise(seed, x, y, z);
        case NoiseType::Perlin:
        case NoiseType::PerlinFractal: return PerlinNoise(seed, x, y, z);
        case NoiseType::Simplex:
        case NoiseType::SimplexFractal: return SimplexNoise(seed, x, y, z);
        case NoiseType::Cubic:
        case NoiseType::CubicFractal: return CubicNoise(seed, x, y, z);
        default: return 0.0f;
    }
}

// Octave k runs on seed + k at the point times lacunarity^k; only the seed changes the pattern
// between octaves (no coordinate offset).
float FractalNoise(const NoiseSettings& s, NoiseType type, std::int32_t seed, float x, float y, float z) {
    const std::int32_t octaves = ClampOctaves(s.Octaves);
    float amplitude = 1.0f;
    switch (s.Fractal) {
        case FractalType::Billow: {
            // Taking the absolute value folds the noise at zero, and the scaling stretches [0, 1]
            // back to [-1, 1]: 0 becomes -1 and 0.75 becomes 0.5.
            float sum = std::abs(BaseNoise(type, seed, x, y, z)) * 2.0f - 1.0f;
            for (std::int32_t k = 1; k < octaves; ++k) {
                x *= s.Lacunarity;
                y *= s.Lacunarity;
                z *= s.Lacunarity;
                amplitude *= s.Gain;
                sum += (std::abs(BaseNoise(type, WrapAdd(seed, k), x, y, z)) * 2.0f - 1.0f) * amplitude;
            }
            return sum * s.FractalBounding;
        }
        case FractalType::RigidMulti: {
            // No bounding: later octaves are subtracted from the first.
            float sum = 1.0f - std::abs(BaseNoise(type, seed, x, y, z));
            for (std::int32_t k = 1; k < octaves; ++k) {
                x *= s.Lacunarity;
                y *= s.Lacunarity;
                z *= s.Lacunarity;
                amplitude *= s.Gain;
                // With gain 0.5 and base values 0.2 then 0.5, the result is 0.8 - 0.5 * 0.5 =
                // 0.55.
                sum -= (1.0f - std::abs(BaseNoise(type, WrapAdd(seed, k), x, y, z))) * amplitude;
            }
            return sum;
        }
        case FractalType::FBM:
        default: {
            float sum = BaseNoise(type, seed, x, y, z);
            for (std::int32_t k = 1; k < octaves; ++k) {
                x *= s.Lacunarity;
                y *= s.Lacunarity;
                z *= s.Lacunarity;
                amplitude *= s.Gain;
                // Three octaves with gain 0.5 weigh 1, 0.5 and 0.25, so the sum can reach 1.75
                // times the base range before the bounding scales it back.
                sum += BaseNoise(type, WrapAdd(seed, k), x, y, z) * amplitude;
            }
            return sum * s.FractalBounding;
        }
    }
}

bool IsFractal(NoiseType type) {
    return type == NoiseType::ValueFractal || type == NoiseType::PerlinFractal || type == NoiseType::SimplexFractal ||
           type == NoiseType::CubicFractal;
}

// The cellular lookup: a plain or fractal gradient/value noise with the generator's fractal
// settings; the types that make no sense there give 0.
float LookupNoise(const NoiseSettings& s, std::int32_t seed, float x, float y, float z) {
    if (IsFractal(s.LookupType)) return FractalNoise(s, s.LookupType, seed, x, y, z);
    return BaseNoise(s.LookupType, seed, x, y, z);
}

// --- Cellular ----------------------------------------------------------------------------------

// The vector from the sample to the feature point of a lattice point (jitter along the unit
// random vector: every point lies on a sphere of radius |jitter| around its lattice point).
struct Feature {
    float X, Y, Z;
    std::int32_t Hash;
};
inline Feature FeatureVector(std::int32_t seed, std::int32_t i, std::int32_t j, std::int32_t k, float jitter, float x,
                             float y, float z) {
    // Takes plain lattice indices and applies the primes itself, unlike the hash helpers, which
    // expect them already multiplied.
    const std::int32_t h = ValueHash(seed, WrapMul(i, XPrime), WrapMul(j, YPrime), WrapMul(k, ZPrime));
    const Offset o = RandomOffset(h);
    // Components are half-integers, so the length is never 0.
    const float scale = jitter / std::sqrt(o.X * o.X + o.Y * o.Y + o.Z * o.Z);
    // The lattice difference is taken first, so the result is relative to the sample. A jitter of
    // 0 leaves every feature point on its lattice point.
    return {(static_cast<float>(i) - x) + o.X * scale, (static_cast<float>(j) - y) + o.Y * scale,
            (static_cast<float>(k) - z) + o.Z * scale, h};
}

// The two groups of return types measure "Natural" differently (a sum for the cell value and
// the lookup, a product for the distances); that is how the look of each was designed.
inline float DistanceOfCell(CellularDistanceFunction function, const Feature& v) {
    const float squared = v.X * v.X + v.Y * v.Y + v.Z * v.Z;
    const float manhattan = std::abs(v.X) + std::abs(v.Y) + std::abs(v.Z);
    switch (function) {
        case CellularDistanceFunction::Manhattan: return manhattan;
        case CellularDistanceFunction::Natural: return squared + manhattan;
        default: return squared;
    }
}
// For the vector (0.5, 0.5, 0) the squared length is 0.5 and the Manhattan length 1, so Natural
// gives 0.5 here and 1.5 in DistanceOfCell(). The default stays squared, which preserves the order
// of distances without a square root.
inline float DistanceOfPoints(CellularDistanceFunction function, const Feature& v) {
    const float squared = v.X * v.X + v.Y * v.Y + v.Z * v.Z;
    const float manhattan = std::abs(v.X) + std::abs(v.Y) + std::abs(v.Z);
    switch (function) {
        case CellularDistanceFunction::Manhattan: return manhattan;
        case CellularDistanceFunction::Natural: return squared * manhattan;
        default: return squared;
    }
}

// Visits the 27 lattice points around the nearest one (x outer, z inner).
template <typename Visit>
inline void ForEachNearbyCell(std::int32_t seed, float jitter, float x, float y, float z, Visit&& visit) {
    // Rounding instead of flooring centres the block of cells on the sample. FloorInt()'s limit
    // also keeps the index one past either side within int32.
    const std::int32_t cx = RoundInt(x), cy = RoundInt(y), cz = RoundInt(z);
    for (std::int32_t i = cx - 1; i <= cx + 1; ++i)
        for (std::int32_t j = cy - 1; j <= cy + 1; ++j)
            for (std::int32_t k = cz - 1; k <= cz + 1; ++k) visit(FeatureVector(seed, i, j, k, jitter, x, y, z));
}

// D[0] <= D[1] <= ... of the (index1 + 1) smallest distances, then the return type's formula.
float CellularDistance2(const NoiseSettings& s, std::int32_t seed, float x, float y, float z) {
    // Relies on 0 <= index0 <= index1 <= 3, which SetCellularDistance2Indices() establishes; the
    // array has four slots, and only the first count of them are filled.
    const std::int32_t count = s.Distance2Index1 + 1;
    float d[4] = {EmptyDistance, EmptyDistance, EmptyDistance, EmptyDistance};
    ForEachNearbyCell(seed, s.Jitter, x, y, z, [&](const Feature& v) {
        const float distance = DistanceOfPoints(s.DistanceFunction, v);
        // Inserts the distance into the sorted list, from the far end down so that d[m - 1] still
        // holds its old value. With {1, 3}, a distance of 2 gives {1, 2}, and 0.5 gives {0.5, 1}.
        for (std::int32_t m = count - 1; m > 0; --m) d[m] = std::max(std::min(d[m], distance), d[m - 1]);
        d[0] = std::min(d[0], distance);
    });
    const float a = d[s.Distance2Index0], b = d[s.Distance2Index1];
    switch (s.Return) {
        case CellularReturnType::Distance2Add: return a + b;
        case CellularReturnType::Distance2Sub: return b - a;
        case CellularReturnType::Distance2Mul: return a * b;
        case CellularReturnType::Distance2Div:
        // As a is no larger than b, the ratio lies in [0, 1] and nears 1 where the two distances
        // are almost equal. When both are 0 it is NaN, which FillNoiseSet() stores as 0.
        case CellularReturnType::Distance2Cave: return a / b;
        default: return b;
    }
}

float CellularNoise(const NoiseSettings& s, std::int32_t seed, float x, float y, float z) {
    switch (s.Return) {
        case CellularReturnType::CellValue:
        case CellularReturnType::NoiseLookup: {
            // Strictly smaller wins, so a tie keeps the first point in scan order.
            float best = EmptyDistance;
            // If no point beats EmptyDistance, this zero feature makes the cell value 0 and the
            // lookup happen at the sample itself.
            Feature nearest{0.0f, 0.0f, 0.0f, 0};
            ForEachNearbyCell(seed, s.Jitter, x, y, z, [&](const Feature& v) {
                const float distance = DistanceOfCell(s.DistanceFunction, v);
                if (distance < best) {
                    best = distance;
                    nearest = v;
                }
            });
            // The hash that placed the feature point also colours its cell, so the value is
            // constant throughout the cell.
            if (s.Return == CellularReturnType::CellValue) return static_cast<float>(nearest.Hash) * IntToFloat;
            const float f = s.LookupFrequency;
            // Adding the relative vector to the sample recovers the feature point, so samples of
            // one cell look up the same place, apart from rounding.
            return LookupNoise(s, seed, (x + nearest.X) * f, (y + nearest.Y) * f, (z + nearest.Z) * f);
        }
        case CellularReturnType::Distance: {
            float best = EmptyDistance;
            ForEachNearbyCell(seed, s.Jitter, x, y, z,
                              [&](const Feature& v) { best = std::min(best, DistanceOfPoints(s.DistanceFunction, v)); });
            return best;
        }
        case CellularReturnType::Distance2Cave:
            // High only where both diagrams, offset by half a cell and reseeded, are near a border.
            return std::min(CellularDistance2(s, seed, x, y, z),
                            CellularDistance2(s, WrapAdd(seed, 1), x + 0.5f, y + 0.5f, z + 0.5f));
        default: return CellularDistance2(s, seed, x, y, z);
    }
}

// --- Perturb -----------------------------------------------------------------------------------

// One warp step: a smooth field of the lattice points' random vectors (quintic weights),
// scaled by amplitude and added to the point.
void WarpStep(std::int32_t seed, float amplitude, float frequency, Vector3& p) {
    // All three scaled coordinates are read before p changes, so the components of the shift come
    // from the same place in the field.
    const float fx = p.x * frequency, fy = p.y * frequency, fz = p.z * frequency;
    const std::int32_t ix = FloorInt(fx), iy = FloorInt(fy), iz = FloorInt(fz);
    const float xs = Quintic(fx - static_cast<float>(ix));
    const float ys = Quintic(fy - static_cast<float>(iy));
    const float zs = Quintic(fz - static_cast<float>(iz));
    const std::int32_t x0 = WrapMul(ix, XPrime), y0 = WrapMul(iy, YPrime), z0 = WrapMul(iz, ZPrime);
    const std::int32_t x1 = WrapAdd(x0, XPrime), y1 = WrapAdd(y0, YPrime), z1 = WrapAdd(z0, ZPrime);

    const auto corner = [&](std::int32_t x, std::int32_t y, std::int32_t z) { return RandomOffset(ValueHash(seed, x, y, z)); };
    const auto lerp = [](const Offset& a, const Offset& b, float t) {
        return Offset{Lerp(a.X, b.X, t), Lerp(a.Y, b.Y, t), Lerp(a.Z, b.Z, t)};
    };
    const Offset x00 = lerp(corner(x0, y0, z0), corner(x1, y0, z0), xs);
    const Offset x10 = lerp(corner(x0, y1, z0), corner(x1, y1, z0), xs);
    const Offset x01 = lerp(corner(x0, y0, z1), corner(x1, y0, z1), xs);
    const Offset x11 = lerp(corner(x0, y1, z1), corner(x1, y1, z1), xs);
    const Offset field = lerp(lerp(x00, x10, ys), lerp(x01, x11, ys), zs);
    // Field components reach 511.5 in size, so useful amplitudes are small: 0.01 can already move
    // a point by about 5.1 on each axis.
    p.x += amplitude * field.X;
    p.y += amplitude * field.Y;
    p.z += amplitude * field.Z;
}

void Normalise(const NoiseSettings& s, Vector3& p) {
    const float length = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    if (!(length > 0.0f)) return;  // the origin has no direction to keep
    // Puts the point on a sphere around the origin. FillNoiseSet() has already multiplied
    // positions by the frequency, so the radius is multiplied by it too. With length 10 and
    // frequency 0.1, the point (3, 4, 0) is scaled by 0.2 to (0.6, 0.8, 0).
    const float scale = s.PerturbNormaliseLength * s.Frequency / length;
    p *= scale;
}

// The fractal warp starts at the main fractal bounding (not a perturb bounding of its own), and
// each further octave warps the already warped point with the next lower seed.
void FractalWarp(const NoiseSettings& s, Vector3& p) {
    float amplitude = s.PerturbAmplitude * s.FractalBounding;
    float frequency = s.PerturbFrequency;
    // Warp seeds count down from Seed - 1 while noise octaves count up from Seed, so the two do
    // not share a pattern.
    std::int32_t seed = WrapSub(s.Seed, 1);
    WarpStep(seed, amplitude, frequency, p);
    const std::int32_t octaves = ClampOctaves(s.PerturbOctaves);
    for (std::int32_t k = 1; k < octaves; ++k) {
        frequency *= s.PerturbLacunarity;
        amplitude *= s.PerturbGain;
        seed = WrapSub(seed, 1);
        WarpStep(seed, amplitude, frequency, p);
    }
}

}  // namespace

// Returns the reciprocal of 1 + gain + gain^2 and so on, one term for each octave. Three octaves
// with gain 0.5 sum to 1.75 and give about 0.571.
float FractalBounding(std::int32_t octaves, float gain) {
    octaves = ClampOctaves(octaves);
    float amplitude = gain, sum = 1.0f;
    for (std::int32_t k = 1; k < octaves; ++k) {
        sum += amplitude;
        amplitude *= gain;
    }
    const float bounding = 1.0f / sum;
    // A sum of 0 (gain -1 and an even count) would make every fractal sample infinite.
    return std::isfinite(bounding) ? bounding : 1.0f;
}

NoiseGenerator::NoiseGenerator(std::int32_t seed) { mSettings.Seed = seed; }

float* NoiseGenerator::GetEmptySet(std::int64_t size) {
    // Zero and negative sizes are rejected first, so the unsigned cast sees only positive values,
    // and the division keeps the byte count below from overflowing.
    if (size <= 0 || static_cast<std::uint64_t>(size) > std::numeric_limits<std::size_t>::max() / sizeof(float))
        return nullptr;
    // Allocates on a 32-byte boundary and returns null on failure instead of throwing. The memory
    // is uninitialised and must go back through FreeNoiseSet(), because aligned storage needs the
    // matching aligned delete.
    void* memory = ::operator new[](static_cast<std::size_t>(size) * sizeof(float), std::align_val_t{32}, std::nothrow);
    return static_cast<float*>(memory);
}

float* NoiseGenerator::GetEmptySet(std::int32_t sizeX, std::int32_t sizeY, std::int32_t sizeZ) {
    if (sizeX <= 0 || sizeY <= 0 || sizeZ <= 0) return nullptr;
    // Widening the first factor makes the product 64-bit: 2048 * 2048 * 2048 is 8589934592, too
    // large for 32 bits.
    return GetEmptySet(std::int64_t{sizeX} * sizeY * sizeZ);
}

void NoiseGenerator::FreeNoiseSet(float* set) {
    if (set) ::operator delete[](set, std::align_val_t{32});
}

void NoiseGenerator::SetAxisScales(float x, float y, float z) {
    mSettings.AxisScaleX = x;
    mSettings.AxisScaleY = y;
    mSettings.AxisScaleZ = z;
}

void NoiseGenerator::SetFractalOctaves(std::int32_t octaves) {
    // The count is stored as given and clamped where it is used. The bounding depends on octaves
    // and gain together, so either setter must refresh it.
    mSettings.Octaves = octaves;
    mSettings.FractalBounding = FractalBounding(octaves, mSettings.Gain);
}

void NoiseGenerator::SetFractalGain(float gain) {
    mSettings.Gain = gain;
    mSettings.FractalBounding = FractalBounding(mSettings.Octaves, gain);
}

void NoiseGenerator::SetCellularDistance2Indices(std::int32_t index0, std::int32_t index1) {
    // Sorts the pair before clamping, so the order of the arguments does not matter: (5, 1) is
    // stored as 1 and 3.
    mSettings.Distance2Index0 = std::clamp(std::min(index0, index1), 0, 3);
    mSettings.Distance2Index1 = std::clamp(std::max(index0, index1), 0, 3);
}

// No bounding is refreshed here, because FractalWarp() scales by the main fractal's.
void NoiseGenerator::SetPerturbFractalOctaves(std::int32_t octaves) { mSettings.PerturbOctaves = octaves; }

Vector3 NoiseGenerator::Perturbed(Vector3 p) const {
    const NoiseSettings& s = mSettings;
    switch (s.Perturb) {
        case PerturbType::Gradient: WarpStep(WrapSub(s.Seed, 1), s.PerturbAmplitude, s.PerturbFrequency, p); break;
        case PerturbType::GradientFractal: FractalWarp(s, p); break;
        case PerturbType::Normalise: Normalise(s, p); break;
        case PerturbType::Gradient_Normalise:
            WarpStep(WrapSub(s.Seed, 1), s.PerturbAmplitude, s.PerturbFrequency, p);
            // Must follow the warp, which would otherwise move the point off the sphere again.
            Normalise(s, p);
            break;
        case PerturbType::GradientFractal_Normalise:
            FractalWarp(s, p);
            Normalise(s, p);
            break;
        default: break;
    }
    return p;
}

float NoiseGenerator::SampleAt(Vector3 p) const {
    const NoiseSettings& s = mSettings;
    switch (s.Type) {
        case NoiseType::Value:
        case NoiseType::Perlin:
        case NoiseType::Simplex:
        case NoiseType::Cubic: return BaseNoise(s.Type, s.Seed, p.x, p.y, p.z);
        case NoiseType::ValueFractal:
        case NoiseType::PerlinFractal:
        case NoiseType::SimplexFractal:
        case NoiseType::CubicFractal: return FractalNoise(s, s.Type, s.Seed, p.x, p.y, p.z);
        // Every point within a unit cell gets the same value. FillNoiseSet() does not come this
        // way for white noise; it hashes the integer position directly.
        case NoiseType::WhiteNoise: return WhiteNoise(s.Seed, FloorInt(p.x), FloorInt(p.y), FloorInt(p.z));
        case NoiseType::Cellular: return CellularNoise(s, s.Seed, p.x, p.y, p.z);
    }
    return 0.0f;
}

Vector3 NoiseGenerator::FeaturePoint(std::int32_t seed, std::int32_t i, std::int32_t j, std::int32_t k, float jitter) {
    // Sampling from the origin makes the relative vector equal to the feature point's absolute
    // position.
    const Feature v = FeatureVector(seed, i, j, k, jitter, 0.0f, 0.0f, 0.0f);
    return {v.X, v.Y, v.Z};
}

// Writes sizeX * sizeY * sizeZ values with z running fastest, then y, then x. In a 4 x 3 x 5 set,
// the cell (2, 1, 4) lands at (2 * 3 + 1) * 5 + 4 = 39. The caller must supply a buffer of that
// size; a null set or an empty dimension writes nothing.
void NoiseGenerator::FillNoiseSet(float* set, std::int32_t x0, std::int32_t y0, std::int32_t z0, std::int32_t sizeX,
                                  std::int32_t sizeY, std::int32_t sizeZ, float scaleModifier) {
    if (!set || sizeX <= 0 || sizeY <= 0 || sizeZ <= 0) return;
    // One copy for the whole fill, so the workers read settings that cannot change under them.
    const NoiseGenerator generator = *this;
    const NoiseSettings& s = generator.mSettings;
    const float step = scaleModifier * s.Frequency;
    const float stepX = step * s.AxisScaleX, stepY = step * s.AxisScaleY, stepZ = step * s.AxisScaleZ;
    const bool white = s.Type == NoiseType::WhiteNoise;
    const auto rows = static_cast<std::size_t>(sizeX) * static_cast<std::size_t>(sizeY);
    const auto rowLength = static_cast<std::size_t>(sizeZ);

    // The tasks split the x slabs further into rows of z, so thin sets use every thread too.
    ParallelForRange(0, rows, [&](std::size_t begin, std::size_t end) {
        for (std::size_t row = begin; row != end; ++row) {
            // A row number encodes x and y together: with sizeY 3, row 7 is x offset 2 and y
            // offset 1. The 64-bit sum keeps an origin near the int32 limit from overflowing.
            const std::int64_t x = std::int64_t{x0} + static_cast<std::int64_t>(row / static_cast<std::size_t>(sizeY));
            const std::int64_t y = std::int64_t{y0} + static_cast<std::int64_t>(row % static_cast<std::size_t>(sizeY));
            // Each row owns a separate stretch of the output, so rows can be filled in any order.
            float* out = set + row * rowLength;
            // Coordinates come from the absolute integer position, not from repeated addition, so
            // two sets that overlap agree exactly on the points they share.
            const float px = static_cast<float>(x) * stepX, py = static_cast<float>(y) * stepY;
            for (std::size_t iz = 0; iz != rowLength; ++iz) {
                const std::int64_t z = std::int64_t{z0} + static_cast<std::int64_t>(iz);
                float value;
                if (white) {
                    // White noise hashes the integer position itself: no step, no warp.
                    value = WhiteNoise(s.Seed, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
                                       static_cast<std::int32_t>(z));
                } else {
                    value = generator.SampleAt(generator.Perturbed(Vector3{px, py, static_cast<float>(z) * stepZ}));
                }
                // Infinite steps or 0/0 distance ratios must not reach the consumers' geometry.
                out[iz] = std::isfinite(value) ? value : 0.0f;
            }
        }
    });
}

}  // namespace Plastivox
