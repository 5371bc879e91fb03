// RippleEffect.h: RippleEffect, the deform effect that lays a travelling Gerstner-type wave over
// its stack's mesh.
#pragma once

#include <string>

#include "Core/Math.h"
#include "Effects/DeformEffect.h"
#include "Items/AttributeKey.h"

namespace Plastivox {

// Every vertex moves on a small circle in the vertical plane of the wave's direction, with the
// deep-water speed of a wave of the given length. The direction is the horizontal direction
// from the reference item to the mesh (the mesh's own Z axis when they coincide); the time is
// "Time", or with "UseCurrentFrame" the animation player's current frame in seconds. The
// constructor registers the effect in FrameDependentItems, so every frame change re-evaluates it.
class RippleEffect : public DeformEffect {
public:
    static constexpr AttributeKey SteepnessKey{"Steepness"};
    static constexpr AttributeKey WavelengthKey{"Wavelength"};
    static constexpr AttributeKey TimeKey{"Time"};
    static constexpr AttributeKey UseCurrentFrameKey{"UseCurrentFrame"};

    // The constants of one evaluation. All zero means no motion.
    struct Wave {
        float WaveNumber = 0.0f;  // k = 2 pi / wavelength
        float Amplitude = 0.0f;   // steepness / k
        float Speed = 0.0f;       // phase speed sqrt(g / k)
        float DirectionX = 0.0f;
        float DirectionZ = 0.0f;
        float Time = 0.0f;
    };

    // The wave for these attribute values, the mesh's absolute transformation and the position of
    // the frame item (the reference item, or the mesh itself). A wavelength below the editor's
    // minimum (zero or negative, from a file or an animation overshoot) counts as that minimum,
    // and non-finite inputs give no motion rather than NaN positions.
    static Wave MakeWave(float steepness, float wavelength, float time, const Matrix4& meshTransformation,
                         const Vector3& framePosition);
    // The displacement of a mesh-local point; zero where the phase overflows.
    static Vector3 Displacement(const Wave& wave, const Vector3& p) {
        const float theta = wave.WaveNumber * (wave.DirectionX * p.x + p.z * wave.DirectionZ - wave.Speed * wave.Time);
        if (!std::isfinite(theta)) return Vector3{0.0f};
        const float horizontal = wave.Amplitude * std::cos(theta);
        return Vector3{wave.DirectionX * horizontal, wave.Amplitude * std::sin(theta), wave.DirectionZ * horizontal};
    }
    // Seconds of animation at a frame; a frame rate that is not positive gives 0.
    static float FrameTime(int frame, int framesPerSecond);

    RippleEffect(Scene* scene, std::string name);
    ~RippleEffect() override;

    void Start() override;
    void Deform(DeformContext& context) override;
    // The same displacements as Deform, as one inlined loop over the batch.
    void DeformRange(const DeformBatch& batch) override;

    const Wave& CurrentWave() const { return mWave; }

private:
    Wave mWave;
};

}  // namespace Plastivox
