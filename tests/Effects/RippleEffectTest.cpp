/*
 * Checks the wave a ripple effect adds to mesh vertices against values worked out here by hand: a
 * vertex moves by (dx A cos(theta), A sin(theta), dz A cos(theta)) with theta = k (dx x + dz z - c
 * t). The direction (dx, dz) comes from a reference item or, without one, from the mesh's Z axis;
 * the time comes from an attribute or from the playback frame. A test builds mesh, stack and
 * effect in that order, edits attributes, has the registry evaluate them, then reads the deformed
 * vertices or the effect's current wave. Playback frame and rate live in a shared controller,
 * outside the items a test creates.
 */
#include "Effects/RippleEffect.h"

#include <cmath>
#include <limits>
#include <optional>

#include "Animation/FrameDependentItems.h"
#include "MeshEffectFixture.h"

using namespace Plastivox;
using namespace Plastivox::EffectTest;

namespace {

class RippleEffectTest : public MeshEffectTest {};

constexpr float kTwoPi = 6.2831855f;

// The wave of "Wavelength" 1: k = 2 pi, A = steepness / 2 pi, c = sqrt(9.8 / 2 pi).
float Amplitude(float steepness) { return steepness / kTwoPi; }
const float kSpeed = std::sqrt(9.8f / kTwoPi);

// One row of the table. Displacement is the movement relative to Vertex, not the final position,
// and an empty Reference means that no reference item is added.
struct RippleCase {
    const char* Name;
    float Steepness;
    float Time;
    std::optional<Vector3> Reference;  // the mesh sits at the world origin
    Vector3 Vertex;
    Vector3 Displacement;
};

// About 0.0796, the amplitude for steepness 0.5. The rows below use it directly, so a row with
// another non-zero steepness needs its own Amplitude() call.
const float kA = Amplitude(0.5f);

// The table reads kA and kSpeed while it is initialised, and objects of one source file are
// initialised in the order they are defined, so both constants must stay above it. Example with
// time, "ReferenceAboveOnlyVertical": theta = -2 pi x 1.2489 x 0.1, about -0.785, so y moves by
// 0.0796 x sin(-0.785), about -0.056.
const RippleCase kRippleCases[] = {
    {"ZeroSteepnessMovesNothing", 0.0f, 0.3f, std::nullopt, {0.3f, 1.0f, 0.2f}, {0, 0, 0}},
    // No reference and an unrotated mesh: along +Z, (0, A sin(kz), A cos(kz)) at t = 0.
    {"AlongZAtOrigin", 0.5f, 0.0f, std::nullopt, {0, 0, 0}, {0, 0, kA}},
    {"AlongZQuarterWave", 0.5f, 0.0f, std::nullopt, {0.7f, -2.0f, 0.25f}, {0, kA, kA * std::cos(kTwoPi * 0.25f)}},
    {"AlongZEighthWave", 0.5f, 0.0f, std::nullopt, {5.0f, 3.0f, 0.125f},
     {0, kA * std::sin(kTwoPi * 0.125f), kA * std::cos(kTwoPi * 0.125f)}},
    // A reference straight above the mesh: no horizontal direction, only A sin(-k c t), the same
    // for every vertex.
    {"ReferenceAboveOnlyVertical", 0.5f, 0.1f, Vector3{0, 5, 0}, {0.4f, 0.0f, -0.9f},
     {0, kA * std::sin(-kTwoPi * kSpeed * 0.1f), 0}},
    // A reference closer than the tolerance counts as coincident: the mesh's Z axis again.
    {"NearlyCoincidentReferenceUsesMeshAxis", 0.5f, 0.0f, Vector3{5e-6f, 0, -5e-6f}, {0, 0, 0.25f},
     {0, kA, kA * std::cos(kTwoPi * 0.25f)}},
    // A reference on the -X side: the wave travels along +X, (dx, dz) = (1, 0).
    {"ReferenceOnTheSideTravelsAlongX", 0.5f, 0.0f, Vector3{-3, 0, 0}, {0.25f, 0, 0.4f},
     {kA * std::cos(kTwoPi * 0.25f), kA, 0}},
    // A vertical part in the offset shortens the direction: v = (3, 4, 0), (dx, dz) = (0.6, 0).
    {"VerticalOffsetShortensDirection", 0.5f, 0.0f, Vector3{-3, -4, 0}, {0, 0, 0}, {0.6f * kA, 0, 0}},
};

}  // namespace

TEST_F(RippleEffectTest, AttributesInOrder) {
    MeshItem* mesh = AddMesh({{0, 0, 0}});
    auto* ripple = AddEffect<RippleEffect>(AddStack(mesh), "Ripple");
    EXPECT_EQ(ripple->TypeName, "RippleEffect");
    std::vector<std::string> visible;
    for (const Attribute& record : ripple->Attributes())
        if (!record.Hidden) visible.push_back(record.Name);
    // The whole list is compared, so an added, renamed or reordered visible attribute fails here.
    EXPECT_EQ(visible, (std::vector<std::string>{"Influence", "ReferenceItem", "Steepness", "Wavelength", "Time",
                                                 "UseCurrentFrame"}));
    const Attribute& steepness = ripple->Attributes().Get(RippleEffect::SteepnessKey);
    EXPECT_EQ(steepness.Get<Float>(), 0.5f);
    EXPECT_EQ(steepness.GetMeta<Float>("min")->Data, -1.0f);
    EXPECT_EQ(steepness.GetMeta<Float>("max")->Data, 1.0f);
    EXPECT_EQ(*steepness.GetMeta<int>("units"), 1);
    const Attribute& wavelength = ripple->Attributes().Get(RippleEffect::WavelengthKey);
    EXPECT_EQ(wavelength.Get<Float>(), 1.0f);
    EXPECT_EQ(wavelength.GetMeta<Float>("min")->Data, 0.001f);
    EXPECT_EQ(wavelength.GetMeta<Float>("max")->Data, 100.0f);
    EXPECT_EQ(*wavelength.GetMeta<int>("units"), 3);
    EXPECT_EQ(ripple->Attributes().Get(RippleEffect::TimeKey).Get<Float>(), 0.0f);
    EXPECT_FALSE(ripple->Attributes().Get(RippleEffect::UseCurrentFrameKey).Get<Boolean>());
}

TEST_F(RippleEffectTest, CaseTable) {
    for (const RippleCase& c : kRippleCases) {
        SCOPED_TRACE(c.Name);
        // A fresh mesh, stack and effect for each row, so no attribute value carries over from the
        // row before.
        MeshItem* mesh = AddMesh({c.Vertex});
        auto* ripple = AddEffect<RippleEffect>(AddStack(mesh), "Ripple");
        if (c.Reference) AddReference(ripple, *c.Reference);
        ripple->Attributes().Get(RippleEffect::SteepnessKey).Set<Float>(c.Steepness);
        SetFloat(*ripple, RippleEffect::TimeKey, c.Time);
        // Subtracting the rest position leaves the displacement alone. There is no
        // ProcessChanges() in this loop: the steepness set with plain Set() has to be evaluated by
        // the helper calls that follow it.
        ExpectNear(Deformed(*mesh)[0] - c.Vertex, c.Displacement, 1e-6f, c.Name);
    }
}

TEST_F(RippleEffectTest, WaveConstantsOfWavelengthOne) {
    MeshItem* mesh = AddMesh({{0, 0, 0}});
    auto* ripple = AddEffect<RippleEffect>(AddStack(mesh), "Ripple");
    // Nothing is set first, so these are the constants of the default steepness 0.5 and wavelength
    // 1, already evaluated by the time AddEffect returns.
    const RippleEffect::Wave& wave = ripple->CurrentWave();
    EXPECT_FLOAT_EQ(wave.WaveNumber, kTwoPi);
    EXPECT_FLOAT_EQ(wave.Amplitude, 0.5f / kTwoPi);
    EXPECT_NEAR(wave.Speed, 1.249f, 0.001f);
    EXPECT_EQ(wave.DirectionX, 0.0f);
    EXPECT_EQ(wave.DirectionZ, 1.0f);
}

TEST_F(RippleEffectTest, RotatedMeshTravelsAlongItsOwnZAxis) {
    // Turned 90 degrees about Y, the mesh's Z axis points along world +X: (dx, dz) = (1, ~0),
    // and the phase is taken from the local x coordinate.
    MeshItem* mesh = AddMesh({{0.25f, 0, 0}});
    SetFloat(*mesh, SceneItem::RotationHKey, 90.0f);
    auto* ripple = AddEffect<RippleEffect>(AddStack(mesh), "Ripple");
    EXPECT_NEAR(ripple->CurrentWave().DirectionX, 1.0f, 1e-6f);
    EXPECT_NEAR(ripple->CurrentWave().DirectionZ, 0.0f, 1e-6f);
    // theta = 2 pi x 0.25, so the sine is 1 and the cosine 0: the vertex only rises, by A. If the
    // phase came from the local z coordinate, which is 0 here, y would not move at all.
    ExpectNear(Deformed(*mesh)[0] - Vector3{0.25f, 0, 0}, {0, kA, 0}, 1e-6f, "quarter wave along local x");
}

TEST_F(RippleEffectTest, CurrentFrameGivesTheTime) {
    MeshItem* mesh = AddMesh({{0, 0, 0}});
    auto* ripple = AddEffect<RippleEffect>(AddStack(mesh), "Ripple");
    ripple->Attributes().Get(RippleEffect::TimeKey).Set<Float>(5.0f);  // ignored from now on
    ripple->Attributes().Get(RippleEffect::UseCurrentFrameKey).Set<Boolean>(true);
    GetAnimationPlayerController().SetCurrentFrame(30);
    GetAnimationPlayerController().SetPlaybackFps(30);
    Registry::ProcessChanges();
    // Frame 30 at 30 frames per second is second 1. The comparison can be exact because 30 / 30
    // has no rounding, and a result of 5 would mean that the stored "Time" was still in use.
    EXPECT_EQ(ripple->CurrentWave().Time, 1.0f);
    const float theta = kTwoPi * (0.0f - kSpeed * 1.0f);
    ExpectNear(Deformed(*mesh)[0], {0, kA * std::sin(theta), kA * std::cos(theta)}, 1e-6f, "t = 1");
}

TEST_F(RippleEffectTest, RegistersAsFrameDependentAndFollowsTheFrame) {
    MeshItem* mesh = AddMesh({{0, 0, 0}});
    auto* ripple = AddEffect<RippleEffect>(AddStack(mesh), "Ripple");
    // Checked while "UseCurrentFrame" still has its default of false: the effect is in the list
    // whether or not it reads the frame at that moment.
    EXPECT_TRUE(FrameDependentItems.contains(ripple->Id));
    ripple->Attributes().Get(RippleEffect::UseCurrentFrameKey).Set<Boolean>(true);
    Registry::ProcessChanges();
    const Vector3 atFrameZero = Deformed(*mesh)[0];

    // What the frame loop does on a frame change: the frame-dependent items are flagged, so the
    // stack and the mesh evaluate again.
    GetAnimationPlayerController().SetCurrentFrame(15);
    // Has to come after the new frame is set and before ProcessChanges(), which is what evaluates
    // the flagged items.
    SetFrameDependentItemsDirty();
    Registry::ProcessChanges();
    // 15 / 30. This test sets no playback rate itself, so the expected value relies on 30 frames
    // per second being in force.
    EXPECT_EQ(ripple->CurrentWave().Time, 0.5f);
    // At time 0 the vertex sits at (0, 0, A), about (0, 0, 0.080); at 0.5 theta is about -3.92 and
    // it sits near (0, 0.056, -0.056).
    EXPECT_NE(Deformed(*mesh)[0], atFrameZero);

    // Copied before the deletion, because the effect must not be read through its pointer once
    // DeleteItems() has run.
    const std::uint64_t id = ripple->Id;
    Registry::PendingDelete.insert(id);
    Registry::DeleteItems();
    EXPECT_FALSE(FrameDependentItems.contains(id));
}

TEST_F(RippleEffectTest, OutOfRangeInputsStayFinite) {
    struct Input {
        const char* Name;
        float Wavelength;
        float Steepness;
        float Time;
        int Fps;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Each row breaks a different step of the plain formula. Wavelength 0 divides by zero in k,
    // and a negative one puts a negative number under the square root of the speed. "HugeTime" is
    // itself finite, but 3e38 x 1.2489 is about 3.7e38, above the largest float of about 3.4e38,
    // so c t overflows to infinity, whose sine is NaN.
    const Input inputs[] = {
        {"ZeroWavelength", 0.0f, 0.5f, 0.3f, 30},   {"NegativeWavelength", -2.0f, 0.5f, 0.3f, 30},
        {"TinyWavelength", 1e-30f, 0.5f, 0.3f, 30}, {"NaNWavelength", nan, 0.5f, 0.3f, 30},
        {"InfiniteWavelength", inf, 0.5f, 0.3f, 30}, {"NaNSteepness", 1.0f, nan, 0.3f, 30},
        {"HugeTime", 1.0f, 0.5f, 3e38f, 30},         {"NaNTime", 1.0f, 0.5f, nan, 30},
        {"ZeroFps", 1.0f, 0.5f, -1.0f, 0},           {"NegativeFps", 1.0f, 0.5f, -1.0f, -24},
    };
    for (const Input& input : inputs) {
        SCOPED_TRACE(input.Name);
        MeshItem* mesh = AddMesh({{0.3f, 0.1f, 0.7f}, {-4.0f, 2.0f, 9.0f}});
        auto* ripple = AddEffect<RippleEffect>(AddStack(mesh), "Ripple");
        ripple->Attributes().Get(RippleEffect::WavelengthKey).Set<Float>(input.Wavelength);
        ripple->Attributes().Get(RippleEffect::SteepnessKey).Set<Float>(input.Steepness);
        ripple->Attributes().Get(RippleEffect::TimeKey).Set<Float>(input.Time);
        // A negative "Time" marks the cases that read the frame.
        ripple->Attributes().Get(RippleEffect::UseCurrentFrameKey).Set<Boolean>(input.Time == -1.0f);
        GetAnimationPlayerController().SetCurrentFrame(12);
        // The controller is shared between rows, so frame and rate are set again for every one;
        // otherwise a rate of 0 could reach the next row.
        GetAnimationPlayerController().SetPlaybackFps(input.Fps);
        Registry::ProcessChanges();
        for (const Vector3& p : Deformed(*mesh)) EXPECT_TRUE(IsFinite(p)) << p.x << ' ' << p.y << ' ' << p.z;
    }
}

TEST_F(RippleEffectTest, WavelengthBelowTheMinimumActsAsTheMinimum) {
    // At wavelength 0.001 the z coordinate 0.0003 is 0.3 of a wave, where sine and cosine are both
    // non-zero, so the vertex moves in y and in z.
    MeshItem* mesh = AddMesh({{0.0002f, 0, 0.0003f}});
    auto* ripple = AddEffect<RippleEffect>(AddStack(mesh), "Ripple");
    SetFloat(*ripple, RippleEffect::WavelengthKey, 0.001f);
    const Vector3 atMinimum = Deformed(*mesh)[0];
    SetFloat(*ripple, RippleEffect::WavelengthKey, 0.0f);
    // Compared exactly: the amplitude here is only 0.5 x 0.001 / (2 pi), about 0.00008, so a loose
    // tolerance could hide a difference.
    EXPECT_EQ(Deformed(*mesh)[0], atMinimum);
}
