#include "Effects/RippleEffect.h"

#include <cmath>

#include "Animation/AnimationPlayerController.h"
#include "Animation/FrameDependentItems.h"
#include "Effects/BatchTrig.h"
#include "Effects/DeformColumn.h"
#include "Items/Units.h"
#include "Items/ValueKinds.h"

namespace Plastivox {

namespace {
constexpr float kTwoPi = 6.2831855f;
constexpr float kGravity = 9.8f;
// The editor's lower bound of "Wavelength".
constexpr float kMinimumWavelength = 0.001f;
}  // namespace

RippleEffect::Wave RippleEffect::MakeWave(float steepness, float wavelength, float time, const Matrix4& meshTransformation,
                                          const Vector3& framePosition) {
    Wave wave;
    if (!std::isfinite(steepness) || !std::isfinite(wavelength)) return wave;
    // Below the minimum, k grows without bound and a wavelength of 0 or less would make the
    // speed the root of infinity or of a negative number.
    if (!(wavelength >= kMinimumWavelength)) wavelength = kMinimumWavelength;
    wave.WaveNumber = kTwoPi / wavelength;
    wave.Amplitude = steepness / wave.WaveNumber;
    wave.Speed = std::sqrt(kGravity / wave.WaveNumber);

    const Vector3 meshPosition = Math::TranslationPart(meshTransformation);
    const bool coincident = Math::FuzzyEqual(framePosition.x, meshPosition.x) &&
                            Math::FuzzyEqual(framePosition.y, meshPosition.y) &&
                            Math::FuzzyEqual(framePosition.z, meshPosition.z);
    if (coincident) {
        // The mesh's local Z axis in world space, as it is (not normalised).
        wave.DirectionX = meshTransformation[2][0];
        wave.DirectionZ = meshTransformation[2][2];
    } else {
        // Not coincident means some component differs by at least the tolerance, so the length
        // is not zero. Normalised by the full length: a vertical part shortens the direction.
        const Vector3 v = meshPosition - framePosition;
        const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        if (length > 0.0f && std::isfinite(length)) {
            wave.DirectionX = v.x / length;
            wave.DirectionZ = v.z / length;
        }
    }
    if (!std::isfinite(wave.DirectionX) || !std::isfinite(wave.DirectionZ)) wave.DirectionX = wave.DirectionZ = 0.0f;
    wave.Time = std::isfinite(time) ? time : 0.0f;
    return wave;
}

float RippleEffect::FrameTime(int frame, int framesPerSecond) {
    if (framesPerSecond <= 0) return 0.0f;
    return static_cast<float>(frame) / static_cast<float>(framesPerSecond);
}

RippleEffect::RippleEffect(Scene* scene, std::string name) : DeformEffect(scene, std::move(name), "RippleEffect") {
    mAttributes.Add(SteepnessKey, Attribute(Float{0.5f}))
        .SetMeta("min", -1.0f)
        .SetMeta("max", 1.0f)
        .SetMeta("units", Units::Percent);
    mAttributes.Add(WavelengthKey, Attribute(Float{1.0f}))
        .SetMeta("min", 0.001f)
        .SetMeta("max", 100.0f)
        .SetMeta("units", Units::Distance);
    mAttributes.Add(TimeKey, Attribute(Float{0.0f}));
    mAttributes.Add(UseCurrentFrameKey, Attribute(Boolean{false}));
    FrameDependentItems.insert(Id);
}

RippleEffect::~RippleEffect() = default;

void RippleEffect::Start() {
    if (!GetMesh()) {
        mWave = Wave{};
        return;
    }
    float time = mAttributes.Get(TimeKey).Get<Float>();
    if (mAttributes.Get(UseCurrentFrameKey).Get<Boolean>()) {
        AnimationPlayerController& player = GetAnimationPlayerController();
        // Each value under its own mutex: the rate is written by the GUI thread only, so the two
        // still belong to the same moment.
        time = FrameTime(player.GetCurrentFrame(), player.GetPlaybackFps());
    }
    mWave = MakeWave(mAttributes.Get(SteepnessKey).Get<Float>(), mAttributes.Get(WavelengthKey).Get<Float>(), time,
                     GetMeshTransformation(), Math::TranslationPart(GetFrameTransformation()));
}

void RippleEffect::Deform(DeformContext& context) { *context.Displacement = Displacement(mWave, *context.Position); }

void RippleEffect::DeformRange(const DeformBatch& batch) {
    const Wave wave = mWave;
    const float waveNumber = wave.WaveNumber, amplitude = wave.Amplitude, travelled = wave.Speed * wave.Time;
    const float directionX = wave.DirectionX, directionZ = wave.DirectionZ;
    // Displacement over columns with the in-range sine and cosine; a phase out of that range
    // (or not finite) is done again by Displacement.
    ForEachColumn(
        batch,
        [=](DeformColumn& column, const Vector3* positions, Vector3* displacements) {
            column.Load(positions);
            int redo = 0;
            for (std::size_t k = 0; k != column.Count; ++k) {
                const float theta = waveNumber * (directionX * column.X[k] + column.Z[k] * directionZ - travelled);
                float sine, cosine;
                const bool inRange = SinCosOrRedo(theta, sine, cosine);
                column.Redo[k] = inRange ? 0 : 1;
                redo += inRange ? 0 : 1;
                const float horizontal = amplitude * cosine;
                column.X[k] = directionX * horizontal;
                column.Y[k] = amplitude * sine;
                column.Z[k] = directionZ * horizontal;
            }
            column.Store(displacements);
            return redo;
        },
        [&](const Vector3& p) { return Displacement(wave, p); });
}

}  // namespace Plastivox
