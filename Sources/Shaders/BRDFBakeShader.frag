#version 460 core
// The split-sum BRDF integration table: x = NdotV, y = roughness; red and green are the scale
// and bias applied to F0.
layout(location = 0) uniform int sampleCount;
in vec2 interpolatedTextureCoordinates;
layout(location = 0) out vec4 fragmentColor;
const float PI = 3.14159265359;

vec2 Hammersley(uint i, uint count) {
    return vec2(float(bitfieldReverse(i)) * 2.3283064365386963e-10, float(i) / float(count));
}

vec3 ImportanceSampleGGX(vec2 xi, vec3 n, float roughness) {
    float a = roughness * roughness;
    float phi = 2.0 * PI * xi.x;
    float cosTheta = sqrt((1.0 - xi.y) / (1.0 + (a * a - 1.0) * xi.y));
    float sinTheta = sqrt(max(0.0, 1.0 - cosTheta * cosTheta));
    vec3 h = vec3(cos(phi) * sinTheta, sin(phi) * sinTheta, cosTheta);
    vec3 up = abs(n.z) < 0.999 ? vec3(0.0, 0.0, 1.0) : vec3(1.0, 0.0, 0.0);
    vec3 right = normalize(cross(up, n));
    up = cross(n, right);
    return normalize(right * h.x + up * h.y + n * h.z);
}

float G1(float x, float k) { return x / (x * (1.0 - k) + k); }

void main() {
    float NdotV = interpolatedTextureCoordinates.x;
    float roughness = interpolatedTextureCoordinates.y;
    vec3 V = vec3(sqrt(max(0.0, 1.0 - NdotV * NdotV)), 0.0, NdotV);
    vec3 N = vec3(0.0, 0.0, 1.0);
    float k = roughness * roughness / 2.0;
    uint count = uint(max(sampleCount, 1));
    float A = 0.0, B = 0.0;
    for (uint i = 0u; i < count; ++i) {
        vec3 H = ImportanceSampleGGX(Hammersley(i, count), N, roughness);
        vec3 L = normalize(2.0 * dot(V, H) * H - V);
        float NdotL = L.z;
        if (NdotL <= 0.0) continue;
        float NdotH = max(H.z, 0.0);
        float VdotH = max(dot(V, H), 0.0);
        float G = G1(NdotL, k) * G1(NdotV, k);
        float Gvis = G * VdotH / (NdotH * NdotV);
        float Fc = pow(1.0 - VdotH, 5.0);
        A += (1.0 - Fc) * Gvis;
        B += Fc * Gvis;
    }
    fragmentColor = vec4(A / float(count), B / float(count), 0.0, 1.0);
}
