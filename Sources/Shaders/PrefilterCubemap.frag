#version 460 core
// Specular radiance prefiltered for one roughness (rghres.x): GGX importance samples around the
// direction (N = V), each read from a mip level that matches its solid angle.
layout(binding = 0) uniform samplerCube cubeMap;
layout(location = 3) uniform vec2 rghres;
layout(location = 4) uniform int sampleCount;
in vec3 direction;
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

void main() {
    vec3 N = normalize(direction);
    vec3 V = N;
    float roughness = rghres.x;
    uint count = uint(max(sampleCount, 1));
    float texelSolidAngle = 4.0 * PI / (6.0 * rghres.y * rghres.y);
    vec3 sum = vec3(0.0);
    float weight = 0.0;
    for (uint i = 0u; i < count; ++i) {
        vec3 H = ImportanceSampleGGX(Hammersley(i, count), N, roughness);
        vec3 L = normalize(2.0 * dot(V, H) * H - V);
        float NdotL = dot(N, L);
        if (NdotL <= 0.0) continue;
        // At roughness 0 the distribution is 0/0; its level is 0 anyway, so it is not evaluated.
        float level = 0.0;
        if (roughness > 0.0) {
            float alpha = roughness * roughness;
            float NdotH = max(dot(N, H), 0.0);
            float HdotV = max(dot(H, V), 0.0);
            float alpha2 = alpha * alpha;
            float denominator = NdotH * NdotH * (alpha2 - 1.0) + 1.0;
            float D = alpha2 / (PI * denominator * denominator);
            float pdf = D * NdotH / (4.0 * HdotV) + 0.0001;
            float sampleSolidAngle = 1.0 / (float(count) * pdf + 0.0001);
            level = 0.5 * log2(sampleSolidAngle / texelSolidAngle);
        }
        sum += textureLod(cubeMap, L, level).rgb * NdotL;
        weight += NdotL;
    }
    fragmentColor = vec4(sum / max(weight, 1e-6), 1.0);
}
