#version 460 core
// Diffuse irradiance: the cosine-weighted hemisphere around the direction, sampled on a grid of
// `sampleDelta` steps in phi and theta, each sample read from a mip level that matches its
// solid angle. The sum is divided by every grid point, theta = 0 included.
layout(binding = 0) uniform samplerCube cubeMap;
layout(location = 3) uniform ivec2 dimensions;
layout(location = 4) uniform float sampleDelta;
in vec3 direction;
layout(location = 0) out vec4 fragmentColor;
const float PI = 3.14159265359;
void main() {
    vec3 forward = normalize(direction);
    vec3 up = abs(forward.z) < 0.999 ? vec3(0.0, 0.0, 1.0) : vec3(1.0, 0.0, 0.0);
    vec3 right = normalize(cross(up, forward));
    up = cross(forward, right);
    float texelSolidAngle = 4.0 * PI / (6.0 * float(dimensions.x) * float(dimensions.x));
    vec3 sum = vec3(0.0);
    float count = 0.0;
    // Integer steps, so the grid has the same points whatever rounding a running sum would give.
    for (int i = 0; float(i) * sampleDelta < 2.0 * PI; ++i) {
        float phi = float(i) * sampleDelta;
        for (int j = 0; float(j) * sampleDelta < 0.5 * PI; ++j) {
            float theta = float(j) * sampleDelta;
            count += 1.0;
            float pdf = cos(theta) * sin(theta);
            if (pdf <= 0.0) continue;
            vec3 tangentSample = vec3(sin(theta) * cos(phi), sin(theta) * sin(phi), cos(theta));
            vec3 sampleDirection = tangentSample.x * right + tangentSample.y * up + tangentSample.z * forward;
            float sampleSolidAngle = 1.0 / (float(dimensions.y) * pdf);
            float level = 0.25 * log2(sampleSolidAngle / texelSolidAngle);
            sum += textureLod(cubeMap, sampleDirection, level).rgb * pdf;
        }
    }
    fragmentColor = vec4(PI * sum / max(count, 1.0), 1.0);
}
