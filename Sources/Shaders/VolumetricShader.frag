#version 460 core

// One ray march per pixel through the density texture with single scattering from one
// directional light, into weighted blended order-independent transparency (output 0 the
// weighted premultiplied colour and opacity, output 1 the opacity for the revealage product).
// The draw rasterises only the faces the camera looks at from where it is, so every pixel runs
// this once. Both loops stop at a hard step count as well, so no setting can hang the GPU.

in VS_OUT {
    vec3 pos;
    vec3 cam;
} fs_in;

layout(location = 5) uniform vec4 scatPlusOpa;  // scattering colour, density scale
layout(location = 7) uniform float stepSize;    // box units, clamped by the draw
layout(location = 8) uniform vec3 lightDir;     // box coordinates
layout(location = 9) uniform float lightAmp;

layout(binding = 1) uniform sampler3D voxelTex;

layout(location = 0) out vec4 accumColor;
layout(location = 1) out float alphaValue;

const int MaxViewSteps = 2048;
const int MaxLightSteps = 1024;
const float Cutoff = 0.00001;

// The TEA-based seed of "GPU random numbers via the tiny encryption algorithm".
uint InitRandomSeed(uint v0, uint v1) {
    uint s0 = 0u;
    for (int n = 0; n < 16; n++) {
        s0 += 0x9E3779B9u;
        v0 += ((v1 << 4) + 0xA341316Cu) ^ (v1 + s0) ^ ((v1 >> 5) + 0xC8013EA4u);
        v1 += ((v0 << 4) + 0xAD90777Du) ^ (v0 + s0) ^ ((v0 >> 5) + 0x7E95761Eu);
    }
    return v0;
}

uint RandomInt(inout uint state) {
    state = 1664525u * state + 1013904223u;
    return state;
}

// [0, 1): the state's high bits as the mantissa of a float in [1, 2).
float RandomFloat(inout uint state) {
    return uintBitsToFloat(0x3F800000u | (0x007FFFFFu & (RandomInt(state) >> 9))) - 1.0;
}

bool InsideBox(vec3 p) {
    return all(greaterThan(p, vec3(-1.0))) && all(lessThan(p, vec3(1.0)));
}

// Slab test against the box -1..1 within [0, 100000]: (entry, exit); a miss has entry > exit.
vec2 IntersectBox(vec3 origin, vec3 direction) {
    vec3 t1 = (vec3(-1.0) - origin) / direction;
    vec3 t2 = (vec3(1.0) - origin) / direction;
    vec3 near = min(t1, t2);
    vec3 far = max(t1, t2);
    float entry = max(max(near.x, near.y), max(near.z, 0.0));
    float exit = min(min(far.x, far.y), min(far.z, 100000.0));
    return vec2(entry, exit);
}

// Transmittance toward the light from p0, starting from a, in steps twice as long as the view's.
float Tau(vec3 p0, vec3 direction, float a, inout uint state) {
    vec3 e = direction * (stepSize * 2.0);
    vec3 q = p0 + e * 0.00001;
    vec3 r = q + e * RandomFloat(state);
    float tau = a;
    for (int n = 0; n < MaxLightSteps && InsideBox(r); n++) {
        if (tau < Cutoff) break;
        float density = texture(voxelTex, 0.5 * (r + 1.0)).r;
        if (density > 0.0) tau *= exp(-length(r - q) * density * scatPlusOpa.w);
        q = r;
        r += e;
    }
    return tau;
}

void main() {
    vec3 v = normalize(fs_in.pos - fs_in.cam);
    vec2 range = IntersectBox(fs_in.cam, v);
    if (range.x > range.y) discard;

    vec3 s = fs_in.cam + v * range.x;
    vec3 d = v * stepSize;
    uint state = InitRandomSeed(uint(gl_FragCoord.x), uint(gl_FragCoord.y));
    vec3 q = s + v * 0.00001;
    vec3 p = q + d * RandomFloat(state);

    float transmittance = 1.0;
    vec3 light = vec3(0.0);
    uint lightState = 123456789u;
    for (int n = 0; n < MaxViewSteps && InsideBox(p); n++) {
        float density = texture(voxelTex, 0.5 * (p + 1.0)).r;
        if (density > 0.0) {
            transmittance *= exp(-length(p - q) * density * scatPlusOpa.w);
            light += lightAmp * 4.0 * scatPlusOpa.rgb *
                     Tau(p, lightDir, stepSize * density * transmittance, lightState);
        }
        if (transmittance < Cutoff) break;
        q = p;
        p += d;
    }

    float opacity = 1.0 - clamp(transmittance, 0.0, 1.0);
    float viewDepth = abs(1.0 / gl_FragCoord.w);
    float linearDepth = viewDepth / 200.0;
    float weight = clamp(0.03 / (0.00001 + pow(linearDepth, 4.0)), 0.01, 3000.0);
    accumColor = vec4(light * opacity, opacity) * weight;
    alphaValue = opacity;
}
