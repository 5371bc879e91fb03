// NoiseGeneratorTest.cpp: the noise generator against the facts its design rests on: set
// layout, sub-box and thread independence, scale equivalences, lattice and fractal identities,
// white noise, perturb, cellular feature points, distance-2 indices and the value statistics
// of every type.
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include "Core/NoiseGenerator.h"

namespace Plastivox {
namespace {

// Hands each set back to the generator's own FreeNoiseSet, because the default deleter of
// unique_ptr<float[]> would call delete[] on memory that came from GetEmptySet. unique_ptr does
// not call its deleter for null, so freeing null is tested separately in EmptySetsAndBadSizes.
struct SetDeleter {
    void operator()(float* set) const { NoiseGenerator::FreeNoiseSet(set); }
};
using NoiseSet = std::unique_ptr<float[], SetDeleter>;

// Allocates and fills with the same three sizes, so the buffer always matches what FillNoiseSet
// writes. Ownership passes to the caller through the returned NoiseSet.
NoiseSet Fill(NoiseGenerator& generator, std::int32_t x0, std::int32_t y0, std::int32_t z0, std::int32_t sx,
              std::int32_t sy, std::int32_t sz, float scaleModifier = 1.0f) {
    NoiseSet set{NoiseGenerator::GetEmptySet(sx, sy, sz)};
    generator.FillNoiseSet(set.get(), x0, y0, z0, sx, sy, sz, scaleModifier);
    return set;
}

// Copies the set into a vector so that tests can compare, index and loop over it after the set
// itself is freed. Sizes should be positive: a negative one can turn into a huge count in the
// casts to size_t.
std::vector<float> FillVector(NoiseGenerator& generator, std::int32_t x0, std::int32_t y0, std::int32_t z0,
                              std::int32_t sx, std::int32_t sy, std::int32_t sz, float scaleModifier = 1.0f) {
    const NoiseSet set = Fill(generator, x0, y0, z0, sx, sy, sz, scaleModifier);
    // The braces pick the iterator-range constructor, since pointers do not convert to float
    // elements. Each size is widened before multiplying, so the product is not computed in 32
    // bits.
    return {set.get(), set.get() + std::size_t(sx) * std::size_t(sy) * std::size_t(sz)};
}

// Comparing bit patterns is stricter than == on floats: +0 and -0 count as different, while a NaN
// equals another NaN with the same bits.
std::uint32_t Bits(float value) { return std::bit_cast<std::uint32_t>(value); }

// Counts the elements whose bits differ (NaN-safe and exact).
std::size_t BitDifferences(const std::vector<float>& a, const std::vector<float>& b) {
    // Vectors of different length cannot both be empty, so the larger size is at least 1 and an
    // expectation of 0 differences fails instead of reading past the shorter one.
    if (a.size() != b.size()) return std::max(a.size(), b.size());
    std::size_t differences = 0;
    for (std::size_t i = 0; i != a.size(); ++i) differences += Bits(a[i]) != Bits(b[i]);
    return differences;
}

// A generator on each noise type, with a perturb, so that every code path is in the fills.
struct TypeCase {
    const char* Name;
    NoiseType Type;
    // Rows for the other noise types leave this out; Configured passes it to the generator in
    // either case.
    CellularReturnType Return = CellularReturnType::Distance;
};
// Cellular appears three times because its return type selects what is computed: a distance, a
// lookup into another noise, or a value built from two distances. The names show up in failure
// messages through SCOPED_TRACE.
const TypeCase AllTypes[] = {
    {"Value", NoiseType::Value},
    {"ValueFractal", NoiseType::ValueFractal},
    {"Perlin", NoiseType::Perlin},
    {"PerlinFractal", NoiseType::PerlinFractal},
    {"Simplex", NoiseType::Simplex},
    {"SimplexFractal", NoiseType::SimplexFractal},
    {"WhiteNoise", NoiseType::WhiteNoise},
    {"CellularDistance", NoiseType::Cellular, CellularReturnType::Distance},
    {"CellularLookup", NoiseType::Cellular, CellularReturnType::NoiseLookup},
    {"CellularCave", NoiseType::Cellular, CellularReturnType::Distance2Cave},
    {"Cubic", NoiseType::Cubic},
    {"CubicFractal", NoiseType::CubicFractal},
};

// Builds a fresh generator on each call, so two calls with the same case give independent but
// equally configured generators. The three axis scales differ, so mixing up two axes changes the
// values instead of passing unnoticed.
NoiseGenerator Configured(const TypeCase& c) {
    NoiseGenerator generator{777};
    generator.SetNoiseType(c.Type);
    generator.SetCellularReturnType(c.Return);
    generator.SetFrequency(0.05f);
    generator.SetAxisScales(1.0f, 0.7f, 1.3f);
    generator.SetPerturbType(PerturbType::GradientFractal);
    generator.SetPerturbAmp(2.0f);
    return generator;
}

TEST(NoiseGeneratorTest, DefaultsAndSetters) {
    NoiseGenerator generator;
    // Bound once and read again after the setters, so the later expectations depend on Settings()
    // giving access to the live settings and not to a snapshot.
    const NoiseSettings& s = generator.Settings();
    EXPECT_EQ(s.Seed, 1337);
    EXPECT_EQ(s.Type, NoiseType::SimplexFractal);
    EXPECT_FLOAT_EQ(s.Frequency, 0.01f);
    EXPECT_EQ(s.Octaves, 3);
    // With gain 0.5 and three octaves the weights add up to 1 + 0.5 + 0.25 = 1.75, and 1 / 1.75 =
    // 0.571429.
    EXPECT_NEAR(s.FractalBounding, 0.571429f, 1e-6f);
    // The default amplitude is stored as it is; the setter divides by the largest offset.
    EXPECT_FLOAT_EQ(s.PerturbAmplitude, 1.0f);
    // Passing the default value explicitly is therefore not a no-op: the stored amplitude drops
    // from 1 to about 0.00196.
    generator.SetPerturbAmp(1.0f);
    EXPECT_FLOAT_EQ(s.PerturbAmplitude, 1.0f / 511.5f);
    // Changing the octave count must refresh the derived bounding as well: five octaves weigh
    // 1.9375 in total, and 1 / 1.9375 = 0.516129.
    generator.SetFractalOctaves(5);
    EXPECT_NEAR(s.FractalBounding, 0.516129f, 1e-6f);
    EXPECT_NEAR(FractalBounding(3, 0.5f), 0.571429f, 1e-6f);
    // A zero sum (gain -1, two octaves) must not make every fractal sample infinite.
    EXPECT_TRUE(std::isfinite(FractalBounding(2, -1.0f)));
}

TEST(NoiseGeneratorTest, EnumValuesAreTheChoiceIndices) {
    // Pins the numeric value of selected enumerators. Inserting or reordering an entry ahead of
    // one of them shifts its number and fails here, even though code that uses the enumerators by
    // name would still compile.
    EXPECT_EQ(int(NoiseType::CubicFractal), 9);
    EXPECT_EQ(int(NoiseType::WhiteNoise), 6);
    EXPECT_EQ(int(FractalType::RigidMulti), 2);
    EXPECT_EQ(int(PerturbType::GradientFractal), 2);
    EXPECT_EQ(int(CellularDistanceFunction::Natural), 2);
    EXPECT_EQ(int(CellularReturnType::NoiseLookup), 7);
    EXPECT_EQ(int(CellularReturnType::Distance2Cave), 8);
}

TEST(NoiseGeneratorTest, EmptySetsAndBadSizes) {
    // Zero, negative and partly zero sizes all yield null and no allocation. The largest request
    // below is 2^62 floats, which is 2^64 bytes and wraps to 0 in 64-bit arithmetic, so a plain
    // multiplication by the element size would ask for almost nothing.
    EXPECT_EQ(NoiseGenerator::GetEmptySet(0), nullptr);
    EXPECT_EQ(NoiseGenerator::GetEmptySet(-5), nullptr);
    EXPECT_EQ(NoiseGenerator::GetEmptySet(4, 0, 4), nullptr);
    NoiseGenerator::FreeNoiseSet(nullptr);
    // A size no machine has fails cleanly instead of returning garbage.
    EXPECT_EQ(NoiseGenerator::GetEmptySet(std::int64_t{1} << 62), nullptr);

    NoiseGenerator generator;
    NoiseSet set{NoiseGenerator::GetEmptySet(8)};
    // 42 lies far outside the -1 to 1 range of the default fractal noise, so a single stray write
    // by the calls below becomes visible.
    for (int i = 0; i != 8; ++i) set[i] = 42.0f;
    // The first two calls have a zero and a negative side, the third has valid sizes but no
    // buffer. Each must return without writing.
    generator.FillNoiseSet(set.get(), 0, 0, 0, 2, 0, 4);
    generator.FillNoiseSet(set.get(), 0, 0, 0, -1, 2, 4);
    generator.FillNoiseSet(nullptr, 0, 0, 0, 2, 2, 2);
    for (int i = 0; i != 8; ++i) EXPECT_EQ(set[i], 42.0f);
    // Exactly X * Y * Z floats are written.
    generator.FillNoiseSet(set.get(), 0, 0, 0, 1, 1, 7);
    // Seven floats go into a buffer of eight, which leaves index 7 as a guard. A fill that rounded
    // the z run up to a whole group of eight would overwrite it.
    EXPECT_EQ(set[7], 42.0f);
}

TEST(NoiseGeneratorTest, DeterministicAndSeeded) {
    for (const TypeCase& c : AllTypes) {
        SCOPED_TRACE(c.Name);
        NoiseGenerator a = Configured(c), b = Configured(c);
        const std::vector<float> first = FillVector(a, 3, -2, 5, 6, 7, 9);
        // Filling twice from the same generator shows that a fill leaves no state behind that
        // alters the next one; the line after it shows that a separately built generator with
        // equal settings agrees too.
        EXPECT_EQ(BitDifferences(first, FillVector(a, 3, -2, 5, 6, 7, 9)), 0u);
        EXPECT_EQ(BitDifferences(first, FillVector(b, 3, -2, 5, 6, 7, 9)), 0u);
        b.SetSeed(778);
        const std::vector<float> other = FillVector(b, 3, -2, 5, 6, 7, 9);
        double difference = 0.0;
        for (std::size_t i = 0; i != first.size(); ++i) difference += std::abs(first[i] - other[i]);
        // Uses the mean absolute difference over the 378 samples instead of a bit comparison, so a
        // seed that only disturbed the last bits would not count as a working seed.
        EXPECT_GT(difference / double(first.size()), 1e-3);
    }
}

TEST(NoiseGeneratorTest, LayoutIsXSlowestZFastest) {
    for (const TypeCase& c : AllTypes) {
        SCOPED_TRACE(c.Name);
        NoiseGenerator generator = Configured(c);
        // The three sizes differ from each other, so an index formula with swapped axes lands on
        // other elements, and the starts mix negative and positive coordinates.
        const std::int32_t x0 = -3, y0 = 4, z0 = -7, sx = 3, sy = 4, sz = 5;
        const std::vector<float> set = FillVector(generator, x0, y0, z0, sx, sy, sz);
        for (std::int32_t ix = 0; ix != sx; ++ix)
            for (std::int32_t iy = 0; iy != sy; ++iy)
                for (std::int32_t iz = 0; iz != sz; ++iz) {
                    // A 1x1x1 fill has only one element and so no layout to get wrong. That makes
                    // it the reference for the value at an absolute position.
                    const float one = FillVector(generator, x0 + ix, y0 + iy, z0 + iz, 1, 1, 1)[0];
                    // The index grows fastest in z. For ix = 1, iy = 2, iz = 3 with sy = 4 and sz
                    // = 5 it is (1 * 4 + 2) * 5 + 3 = 33.
                    ASSERT_EQ(Bits(set[(std::size_t(ix) * sy + iy) * sz + iz]), Bits(one)) << ix << " " << iy << " " << iz;
                }
    }
}

TEST(NoiseGeneratorTest, SubBoxesAreBitEqualToTheirBlock) {
    // z sizes on and off multiples of 4 and 8, negative starts, and z size 1 (a 2-D set).
    struct Box {
        std::int32_t X, Y, Z, SX, SY, SZ;
    };
    // Spans x -6..3, y -5..3 and z -9..7. Each box below must lie inside it, because the offsets
    // are cast to unsigned and a box sticking out would index outside the outer set.
    const Box outer{-6, -5, -9, 10, 9, 17};
    const Box boxes[] = {{-6, -5, -9, 10, 9, 17}, {-4, -3, -8, 3, 2, 4}, {0, 0, 0, 2, 3, 8}, {-1, 1, -9, 4, 2, 1},
                         {1, -5, -2, 3, 4, 5},    {-6, 0, -9, 1, 1, 16}, {-1, 2, -3, 5, 1, 9}};
    for (const TypeCase& c : AllTypes) {
        SCOPED_TRACE(c.Name);
        NoiseGenerator generator = Configured(c);
        const std::vector<float> all = FillVector(generator, outer.X, outer.Y, outer.Z, outer.SX, outer.SY, outer.SZ);
        for (const Box& b : boxes) {
            const std::vector<float> part = FillVector(generator, b.X, b.Y, b.Z, b.SX, b.SY, b.SZ);
            std::vector<float> block;
            for (std::int32_t ix = 0; ix != b.SX; ++ix)
                for (std::int32_t iy = 0; iy != b.SY; ++iy)
                    for (std::int32_t iz = 0; iz != b.SZ; ++iz) {
                        // Turns the box's absolute position into an offset in the outer set. For
                        // the box starting at (0, 0, 0) the first element has offsets 6, 5 and 9,
                        // which gives index (6 * 9 + 5) * 17 + 9 = 1012.
                        const std::size_t ox = std::size_t(b.X + ix - outer.X), oy = std::size_t(b.Y + iy - outer.Y),
                                          oz = std::size_t(b.Z + iz - outer.Z);
                        block.push_back(all[(ox * outer.SY + oy) * outer.SZ + oz]);
                    }
            EXPECT_EQ(BitDifferences(part, block), 0u) << b.SX << "x" << b.SY << "x" << b.SZ;
        }
    }
}

TEST(NoiseGeneratorTest, OneThreadAndAllThreadsAreBitEqual) {
    for (const TypeCase& c : AllTypes) {
        SCOPED_TRACE(c.Name);
        NoiseGenerator generator = Configured(c);
        const std::vector<float> parallel = FillVector(generator, -10, 3, -20, 24, 20, 33);
        std::vector<float> serial;
        {
            // The limit lasts only as long as this object, hence the inner block: the next case's
            // parallel fill must run without it. The result vector is declared outside so that it
            // outlives the block.
            tbb::global_control one{tbb::global_control::max_allowed_parallelism, 1};
            serial = FillVector(generator, -10, 3, -20, 24, 20, 33);
        }
        EXPECT_EQ(BitDifferences(parallel, serial), 0u);
    }
}

TEST(NoiseGeneratorTest, ScaleEquivalences) {
    for (const TypeCase& c : AllTypes) {
        if (c.Type == NoiseType::WhiteNoise) continue;  // it has no step (tested below)
        SCOPED_TRACE(c.Name);
        NoiseGenerator generator = Configured(c);
        // Drops the perturb and the uneven axis scales from Configured, so that only the frequency
        // and the scale modifier set the step in the first comparison.
        generator.SetPerturbType(PerturbType::None);
        generator.SetAxisScales(1.0f, 1.0f, 1.0f);
        generator.SetFrequency(0.04f);
        const std::vector<float> modified = FillVector(generator, 0, 0, 0, 6, 5, 7, 2.5f);
        generator.SetFrequency(2.5f * 0.04f);
        const std::vector<float> plain = FillVector(generator, 0, 0, 0, 6, 5, 7);
        // Compared with a tolerance because the step can be reached through differently ordered
        // float products, which may round differently in the last bits.
        for (std::size_t i = 0; i != plain.size(); ++i) ASSERT_NEAR(modified[i], plain[i], 1e-5f) << i;

        // Halving the x scale: element (2i, j, k) is the unscaled element (i, j, k), exactly.
        generator.SetFrequency(0.04f);
        const std::vector<float> unscaled = FillVector(generator, 0, 0, 0, 4, 3, 5);
        // Bit equality can be demanded here because 0.5 is a power of two: halving the step is
        // exact, so 2i half steps and i whole steps are the same real number and round alike.
        // Starting at 0 keeps the element indices equal to the coordinates. For (1, 2, 3) the
        // stretched index is (2 * 3 + 2) * 5 + 3 = 43 and the unscaled one is 28.
        generator.SetAxisScales(0.5f, 1.0f, 1.0f);
        const std::vector<float> stretched = FillVector(generator, 0, 0, 0, 8, 3, 5);
        for (std::size_t i = 0; i != 4; ++i)
            for (std::size_t j = 0; j != 3; ++j)
                for (std::size_t k = 0; k != 5; ++k)
                    ASSERT_EQ(Bits(stretched[((2 * i) * 3 + j) * 5 + k]), Bits(unscaled[(i * 3 + j) * 5 + k]));
    }
}

// Frequency 1 and no perturb: every sample sits on a lattice point.
NoiseGenerator OnLattice(NoiseType type) {
    NoiseGenerator generator;
    generator.SetFrequency(1.0f);
    generator.SetNoiseType(type);
    return generator;
}

TEST(NoiseGeneratorTest, LatticeFacts) {
    NoiseGenerator perlin = OnLattice(NoiseType::Perlin);
    // Gradient noise multiplies gradients by the offset from the lattice point, which is zero
    // here. ASSERT_EQ compares values, so a -0 passes as well, where a bit comparison would reject
    // it.
    for (float v : FillVector(perlin, -4, -3, -5, 8, 7, 9)) ASSERT_EQ(v, 0.0f);

    NoiseGenerator value = OnLattice(NoiseType::Value), white = OnLattice(NoiseType::WhiteNoise);
    // On a lattice point the interpolation weights vanish and value noise returns that corner's
    // own random value, which must be bit for bit what white noise gives for the same cell. Both
    // generators keep the default seed.
    EXPECT_EQ(BitDifferences(FillVector(value, -4, -3, -5, 8, 7, 9), FillVector(white, -4, -3, -5, 8, 7, 9)), 0u);

    NoiseGenerator simplex = OnLattice(NoiseType::Simplex);
    // Simplex noise works on a skewed grid, so integer points are not in general its vertices. The
    // origin is one, and it is checked through both the fill and the single-point path.
    EXPECT_EQ(FillVector(simplex, 0, 0, 0, 1, 1, 1)[0], 0.0f);
    EXPECT_EQ(simplex.SampleAt({0.0f, 0.0f, 0.0f}), 0.0f);

    NoiseGenerator cellular = OnLattice(NoiseType::Cellular);
    // Without jitter the feature points sit on the lattice itself, as
    // FeaturePointsLieAtTheJitterDistance checks, so a sample on the lattice is at distance 0 from
    // its nearest point.
    cellular.SetCellularJitter(0.0f);
    for (float v : FillVector(cellular, -4, -3, -5, 8, 7, 9)) ASSERT_EQ(v, 0.0f);
}

TEST(NoiseGeneratorTest, FractalFacts) {
    const NoiseType bases[][2] = {{NoiseType::Value, NoiseType::ValueFractal},
                                  {NoiseType::Perlin, NoiseType::PerlinFractal},
                                  {NoiseType::Simplex, NoiseType::SimplexFractal},
                                  {NoiseType::Cubic, NoiseType::CubicFractal}};
    for (const auto& pair : bases) {
        SCOPED_TRACE(int(pair[0]));
        NoiseGenerator base, fractal;
        base.SetNoiseType(pair[0]);
        fractal.SetNoiseType(pair[1]);
        fractal.SetFractalOctaves(1);
        base.SetFrequency(0.07f);
        fractal.SetFrequency(0.07f);
        // One octave has a total weight of 1 and so a bounding of 1, which leaves the base noise
        // unchanged down to the bits.
        EXPECT_EQ(BitDifferences(FillVector(base, -3, 2, 1, 5, 6, 7), FillVector(fractal, -3, 2, 1, 5, 6, 7)), 0u);

        // Two octaves: B * (N(seed, p) + gain * N(seed + 1, lacunarity * p)).
        fractal.SetFractalOctaves(2);
        fractal.SetFractalGain(0.6f);
        fractal.SetFractalLacunarity(2.5f);
        // Stands in for the second octave: a copy of the base noise whose seed is one above the
        // default 1337.
        NoiseGenerator second = base;
        second.SetSeed(1338);
        // For gain 0.6 this is 1 / (1 + 0.6) = 0.625.
        const float bounding = FractalBounding(2, 0.6f);
        for (const Vector3& p : {Vector3{0.3f, -1.7f, 2.2f}, Vector3{5.5f, 0.25f, -3.1f}}) {
            const float expected = (base.SampleAt(p) + second.SampleAt(p * 2.5f) * 0.6f) * bounding;
            EXPECT_NEAR(fractal.SampleAt(p), expected, 1e-6f);
        }
    }

    // At the origin every gradient-noise octave is 0.
    for (NoiseType type : {NoiseType::PerlinFractal, NoiseType::SimplexFractal}) {
        NoiseGenerator generator;
        generator.SetNoiseType(type);
        generator.SetFractalOctaves(5);
        generator.SetFractalGain(0.5f);
        generator.SetFractalType(FractalType::FBM);
        EXPECT_EQ(generator.SampleAt({0, 0, 0}), 0.0f);
        generator.SetFractalType(FractalType::Billow);
        // Billow's usual 2 * |n| - 1 turns each zero octave into -1. The weighted sum is -1.9375,
        // and the bounding 1 / 1.9375 brings it to -1.
        EXPECT_FLOAT_EQ(generator.SampleAt({0, 0, 0}), -1.0f);
        generator.SetFractalType(FractalType::RigidMulti);
        EXPECT_FLOAT_EQ(generator.SampleAt({0, 0, 0}), 0.0625f);  // 1 - (0.5 + 0.25 + 0.125 + 0.0625)
    }
}

TEST(NoiseGeneratorTest, WhiteNoiseIgnoresStepsAndPerturb) {
    NoiseGenerator plain;
    plain.SetNoiseType(NoiseType::WhiteNoise);
    const std::vector<float> reference = FillVector(plain, -5, 2, 3, 7, 6, 5);
    // Copied before any setting is touched, so the seed stays the same. Everything that could move
    // a sample is then altered, including the scale modifier passed to the fill.
    NoiseGenerator changed = plain;
    changed.SetFrequency(3.7f);
    changed.SetAxisScales(0.1f, 9.0f, 2.0f);
    changed.SetPerturbType(PerturbType::GradientFractal);
    changed.SetPerturbAmp(50.0f);
    EXPECT_EQ(BitDifferences(reference, FillVector(changed, -5, 2, 3, 7, 6, 5, 0.125f)), 0u);
}

TEST(NoiseGeneratorTest, PerturbAmplitudeZeroIsNoPerturb) {
    for (const TypeCase& c : AllTypes) {
        SCOPED_TRACE(c.Name);
        NoiseGenerator none = Configured(c);
        none.SetPerturbType(PerturbType::None);
        NoiseGenerator zero = Configured(c);
        zero.SetPerturbAmp(0.0f);
        for (PerturbType type : {PerturbType::Gradient, PerturbType::GradientFractal}) {
            // The amplitude was set to 0 before the type, so the test also needs it to survive a
            // change of perturb type.
            zero.SetPerturbType(type);
            EXPECT_EQ(BitDifferences(FillVector(none, -2, 3, 1, 4, 5, 6), FillVector(zero, -2, 3, 1, 4, 5, 6)), 0u);
        }
    }
}

TEST(NoiseGeneratorTest, PerturbStaysWithinTheAmplitude) {
    NoiseGenerator generator;
    generator.SetNoiseType(NoiseType::Simplex);
    generator.SetFrequency(0.1f);
    // The setter normalises by the largest offset, so 3 is the limit per axis. For the fractal
    // type, the default bounding of 1 / 1.75 cancels the factor 1.75 in the bound below, which
    // therefore also comes to about 3.
    generator.SetPerturbAmp(3.0f);
    generator.SetPerturbFrequency(0.7f);
    // Collected over both perturb types. Without this, a Perturbed that returned its input
    // unchanged would meet the upper bound trivially.
    double largest = 0.0;
    for (PerturbType type : {PerturbType::Gradient, PerturbType::GradientFractal}) {
        generator.SetPerturbType(type);
        // The fractal bound: Amplitude * B_main * (1 + g + g^2) with the default 3 octaves.
        const float bound = type == PerturbType::Gradient ? 3.0f : 3.0f * generator.Settings().FractalBounding * 1.75f;
        const std::vector<float> set = FillVector(generator, 0, 0, 0, 12, 12, 12);
        for (std::int32_t x = 0; x != 12; ++x)
            for (std::int32_t y = 0; y != 12; ++y)
                for (std::int32_t z = 0; z != 12; ++z) {
                    // SampleAt and Perturbed take positions that already include the frequency.
                    // The products must be formed in float, one per axis, because the result is
                    // later compared with the fill by bits.
                    const Vector3 p{float(x) * 0.1f, float(y) * 0.1f, float(z) * 0.1f};
                    const Vector3 moved = generator.Perturbed(p);
                    const Vector3 delta = glm::abs(moved - p);
                    // The small factor absorbs rounding in the addition and in the subtraction
                    // that recovers the offset.
                    ASSERT_LE(std::max({delta.x, delta.y, delta.z}), bound * 1.0001f);
                    largest = std::max<double>(largest, std::max({delta.x, delta.y, delta.z}));
                    // Ties the two paths together: filling a set must equal perturbing each
                    // position and then sampling there, bit for bit.
                    ASSERT_EQ(Bits(set[(std::size_t(x) * 12 + y) * 12 + z]), Bits(generator.SampleAt(moved)));
                }
    }
    EXPECT_GT(largest, 0.5);  // the warp does move the samples
}

TEST(NoiseGeneratorTest, FeaturePointsLieAtTheJitterDistance) {
    for (float jitter : {0.0f, 0.45f, -0.3f, 1.0f}) {
        for (std::int32_t i = -3; i <= 3; ++i)
            for (std::int32_t j = -2; j <= 2; ++j) {
                const Vector3 lattice{float(i), float(j), 5.0f};
                // The point is the lattice position plus a unit direction times the jitter, so its
                // distance is |jitter|. A negative jitter flips the direction without changing the
                // length, and zero must return the lattice position exactly.
                const Vector3 point = NoiseGenerator::FeaturePoint(1337, i, j, 5, jitter);
                EXPECT_NEAR(glm::length(point - lattice), std::abs(jitter), 1e-5f);
                if (jitter == 0.0f) {
                    EXPECT_EQ(point, lattice);
                }
            }
    }
}

TEST(NoiseGeneratorTest, Distance2IndicesAreSymmetricAndClamped) {
    NoiseGenerator a, b;
    for (NoiseGenerator* g : {&a, &b}) {
        g->SetNoiseType(NoiseType::Cellular);
        g->SetFrequency(0.2f);
        // The difference of two distances is used because swapped indices would flip its sign if
        // they were not put in order first.
        g->SetCellularReturnType(CellularReturnType::Distance2Sub);
    }
    a.SetCellularDistance2Indices(1, 3);
    b.SetCellularDistance2Indices(3, 1);
    EXPECT_EQ(BitDifferences(FillVector(a, 0, 0, 0, 6, 6, 6), FillVector(b, 0, 0, 0, 6, 6, 6)), 0u);
    // 9 and -4 clamp to 3 and 0 and are then stored in ascending order as 0 and 3.
    b.SetCellularDistance2Indices(9, -4);
    EXPECT_EQ(b.Settings().Distance2Index0, 0);
    EXPECT_EQ(b.Settings().Distance2Index1, 3);
    // Equal indices give no difference anywhere.
    a.SetCellularDistance2Indices(2, 2);
    for (float v : FillVector(a, 0, 0, 0, 6, 6, 6)) ASSERT_EQ(v, 0.0f);
}

// --- Statistics ------------------------------------------------------------------------------

struct Stats {
    // Min and Max start at opposite extremes, so the first sample replaces both.
    double Min = 1e30, Max = -1e30, Mean = 0.0, SD = 0.0;
};
// Takes two passes, since the deviations need the finished mean, and accumulates in double to keep
// rounding small over large sets. It divides by n, not n - 1, and needs at least one value, as an
// empty vector would give 0 / 0.
Stats Measure(const std::vector<float>& values) {
    Stats s;
    double sum = 0.0, squares = 0.0;
    for (float v : values) {
        s.Min = std::min<double>(s.Min, v);
        s.Max = std::max<double>(s.Max, v);
        sum += v;
    }
    s.Mean = sum / double(values.size());
    for (float v : values) squares += (v - s.Mean) * (v - s.Mean);
    s.SD = std::sqrt(squares / double(values.size()));
    return s;
}

struct StatsCase {
    const char* Name;
    NoiseType Type;
    std::int32_t Octaves;
    FractalType Fractal;
    CellularReturnType Return;
    CellularDistanceFunction Function;
    float Low, High;        // every sample within
    // Also selects the check: 0 gets an absolute tolerance, values above -1 a relative one, and -1
    // turns the check off. A true mean of -1 or below can therefore not be tested through this
    // table.
    double Mean;            // expected mean
    double SD;              // expected standard deviation (0: not checked)
    float Jitter = 0.45f;
};

constexpr auto FBM = FractalType::FBM;
constexpr auto Billow = FractalType::Billow;
constexpr auto Rigid = FractalType::RigidMulti;
constexpr auto Euclid = CellularDistanceFunction::Euclidean;
constexpr auto Manhattan = CellularDistanceFunction::Manhattan;
constexpr auto Natural = CellularDistanceFunction::Natural;
constexpr auto Dist = CellularReturnType::Distance;

// Several figures follow from theory. Uniform noise on -1 to 1 has a deviation of 1 / sqrt(3) =
// 0.577. Rigid noise reaches down to 0 - (0.5 + 0.25 + 0.125 + 0.0625) = -0.9375. Without jitter
// the nearest point is at most half a cell away on each axis, which limits Manhattan to 3 * 0.5 =
// 1.5 and Euclidean to 3 * 0.25 = 0.75, a squared length with no root taken. Distance2Add's mean,
// 0.83, is the sum of the two distance means, 0.30 and 0.53.
const StatsCase StatsCases[] = {
    {"Value", NoiseType::Value, 3, FBM, Dist, Euclid, -1, 1, 0.0, 0.40},
    {"Perlin", NoiseType::Perlin, 3, FBM, Dist, Euclid, -1, 1, 0.0, 0.27},
    {"Simplex", NoiseType::Simplex, 3, FBM, Dist, Euclid, -1, 1, 0.0, 0.43},
    {"Cubic", NoiseType::Cubic, 3, FBM, Dist, Euclid, -0.6f, 0.6f, 0.0, 0.15},
    {"WhiteNoise", NoiseType::WhiteNoise, 3, FBM, Dist, Euclid, -1, 1, 0.0, 0.577},
    {"ValueFBM", NoiseType::ValueFractal, 5, FBM, Dist, Euclid, -1, 1, 0.0, 0.24},
    {"PerlinFBM", NoiseType::PerlinFractal, 5, FBM, Dist, Euclid, -1, 1, 0.0, 0.16},
    {"SimplexFBM", NoiseType::SimplexFractal, 5, FBM, Dist, Euclid, -1, 1, 0.0, 0.25},
    {"CubicFBM", NoiseType::CubicFractal, 5, FBM, Dist, Euclid, -1, 1, 0.0, 0.09},
    {"ValueBillow", NoiseType::ValueFractal, 5, Billow, Dist, Euclid, -1, 1, -0.34, 0.27},
    {"PerlinBillow", NoiseType::PerlinFractal, 5, Billow, Dist, Euclid, -1, 1, -0.56, 0.19},
    {"SimplexBillow", NoiseType::SimplexFractal, 5, Billow, Dist, Euclid, -1, 1, -0.30, 0.28},
    {"CubicBillow", NoiseType::CubicFractal, 5, Billow, Dist, Euclid, -1, 1, -0.76, 0.10},
    {"ValueRigid", NoiseType::ValueFractal, 5, Rigid, Dist, Euclid, -0.9375f, 1, 0.04, 0.27},
    {"PerlinRigid", NoiseType::PerlinFractal, 5, Rigid, Dist, Euclid, -0.9375f, 1, 0.05, 0.18},
    {"SimplexRigid", NoiseType::SimplexFractal, 5, Rigid, Dist, Euclid, -0.9375f, 1, 0.04, 0.28},
    {"CubicRigid", NoiseType::CubicFractal, 5, Rigid, Dist, Euclid, -0.9375f, 1, 0.05, 0.10},
    {"CellValue", NoiseType::Cellular, 3, FBM, CellularReturnType::CellValue, Euclid, -1, 1, 0.0, 0.58},
    {"DistanceEuclidean", NoiseType::Cellular, 3, FBM, Dist, Euclid, 0, 1.6f, 0.30, 0},
    {"DistanceManhattan", NoiseType::Cellular, 3, FBM, Dist, Manhattan, 0, 2.1f, 0.76, 0},
    {"DistanceNatural", NoiseType::Cellular, 3, FBM, Dist, Natural, 0, 3.2f, 0.27, 0},
    {"Distance2Euclidean", NoiseType::Cellular, 3, FBM, CellularReturnType::Distance2, Euclid, 0, 1.8f, 0.53, 0},
    {"Distance2Manhattan", NoiseType::Cellular, 3, FBM, CellularReturnType::Distance2, Manhattan, 0, 2.2f, 1.05, 0},
    {"Distance2Natural", NoiseType::Cellular, 3, FBM, CellularReturnType::Distance2, Natural, 0, 3.3f, 0.60, 0},
    {"Distance2Add", NoiseType::Cellular, 3, FBM, CellularReturnType::Distance2Add, Euclid, 0, 3.2f, 0.83, 0},
    {"Distance2Sub", NoiseType::Cellular, 3, FBM, CellularReturnType::Distance2Sub, Euclid, 0, 1.6f, 0.24, 0},
    {"Distance2MulEuclidean", NoiseType::Cellular, 3, FBM, CellularReturnType::Distance2Mul, Euclid, 0, 2.3f, 0.17, 0},
    {"Distance2MulNatural", NoiseType::Cellular, 3, FBM, CellularReturnType::Distance2Mul, Natural, 0, 9.5f, 0.20, 0},
    {"Distance2Div", NoiseType::Cellular, 3, FBM, CellularReturnType::Distance2Div, Euclid, 0, 1, 0.57, 0},
    {"Distance2Cave", NoiseType::Cellular, 3, FBM, CellularReturnType::Distance2Cave, Euclid, 0, 1, 0.41, 0},
    {"NoiseLookup", NoiseType::Cellular, 3, FBM, CellularReturnType::NoiseLookup, Euclid, -1, 1, 0.0, 0.42},
    {"JitterZeroEuclidean", NoiseType::Cellular, 3, FBM, Dist, Euclid, 0, 0.75f, -1, 0, 0.0f},
    {"JitterZeroManhattan", NoiseType::Cellular, 3, FBM, Dist, Manhattan, 0, 1.5f, -1, 0, 0.0f},
};

TEST(NoiseGeneratorTest, RangesMeansAndDeviationsPerType) {
    // Large sets at the frequency the reference figures were measured at.
    const std::int32_t n = 96;
    for (const StatsCase& c : StatsCases) {
        SCOPED_TRACE(c.Name);
        NoiseGenerator generator;
        // At this step the 96 samples per axis cross about 16.6 lattice cells, so the 884,736
        // samples average over thousands of cells.
        generator.SetFrequency(0.173f);
        generator.SetNoiseType(c.Type);
        generator.SetFractalOctaves(c.Octaves);
        generator.SetFractalType(c.Fractal);
        generator.SetCellularReturnType(c.Return);
        generator.SetCellularDistanceFunction(c.Function);
        generator.SetCellularJitter(c.Jitter);
        const Stats s = Measure(FillVector(generator, 0, 0, 0, n, n, n));
        EXPECT_GE(s.Min, c.Low);
        EXPECT_LE(s.Max, c.High);
        if (c.Mean == 0.0) {
            EXPECT_NEAR(s.Mean, 0.0, 0.02);
        } else if (c.Mean > -1.0) {
            // Allows 5 percent, but at least 0.01, since a small mean would otherwise get a tiny
            // margin: 0.04 would allow only 0.002, while -0.76 allows 0.038.
            EXPECT_NEAR(s.Mean, c.Mean, std::max(0.01, 0.05 * std::abs(c.Mean)));
        }
        if (c.SD > 0.0) {
            EXPECT_NEAR(s.SD, c.SD, 0.05 * c.SD);
        }
    }
}

TEST(NoiseGeneratorTest, Distance2IsNeverBelowDistance) {
    // Both keep the default seed and so share the same feature points. The first is left on the
    // default return type, which the comparison relies on being the nearest distance.
    NoiseGenerator nearest, second;
    for (NoiseGenerator* g : {&nearest, &second}) {
        g->SetNoiseType(NoiseType::Cellular);
        g->SetFrequency(0.173f);
    }
    second.SetCellularReturnType(CellularReturnType::Distance2);
    const std::vector<float> d = FillVector(nearest, 0, 0, 0, 20, 20, 20), d2 = FillVector(second, 0, 0, 0, 20, 20, 20);
    // Equality is allowed, because two feature points can be equally far from a sample.
    for (std::size_t i = 0; i != d.size(); ++i) ASSERT_GE(d2[i], d[i]);
}

TEST(NoiseGeneratorTest, NonFiniteStepsGiveFiniteSets) {
    for (const TypeCase& c : AllTypes) {
        SCOPED_TRACE(c.Name);
        NoiseGenerator generator = Configured(c);
        // Infinity and NaN enter through different axes, while y stays finite but huge once the
        // modifier of 1e30 is applied. The box runs from -2 to 1, so it includes index 0, where 0
        // times infinity is NaN and not 0.
        generator.SetAxisScales(std::numeric_limits<float>::infinity(), 1.0f, std::nanf(""));
        for (float v : FillVector(generator, -2, -2, -2, 4, 4, 4, 1e30f)) ASSERT_TRUE(std::isfinite(v));
    }
}

}  // namespace
}  // namespace Plastivox
