#version 460 core

// Tone curve on the luminance (Reinhard with a white value of 2.0) in Yxy, then gamma 1/2.2.

layout(binding = 0) uniform sampler2D textureMap;

layout(location = 0) out vec4 fragmentColor;

const float White = 2.0;

void main() {
    vec3 rgb = texelFetch(textureMap, ivec2(gl_FragCoord.xy), 0).rgb;

    vec3 xyz = vec3(0.5141364 * rgb.r + 0.3238786 * rgb.g + 0.16036376 * rgb.b,
                    0.265068 * rgb.r + 0.67023428 * rgb.g + 0.06409157 * rgb.b,
                    0.0241188 * rgb.r + 0.1228178 * rgb.g + 0.84442666 * rgb.b);
    float w = xyz.x + xyz.y + xyz.z;
    vec3 yxy = w > 0.0 ? vec3(xyz.y, xyz.x / w, xyz.y / w) : vec3(0.0);

    float luminance = yxy.x * (1.0 + yxy.x / (White * White)) / (1.0 + yxy.x);
    float x = 0.0;
    float z = 0.0;
    if (luminance > 0.0 && yxy.y > 0.0 && yxy.z > 0.0) {
        x = yxy.y * luminance / yxy.z;
        z = x / yxy.y - x - luminance;
    }

    vec3 corrected = vec3(2.5651 * x - 1.1665 * luminance - 0.3986 * z,
                          -1.0217 * x + 1.9777 * luminance + 0.0439 * z,
                          0.0753 * x - 0.2543 * luminance + 1.1892 * z);
    // The matrices do not invert each other exactly: a pure primary comes back with tiny
    // negative channels, and pow of a negative number is NaN, which SMAA would spread.
    fragmentColor = vec4(pow(max(corrected, vec3(0.0)), vec3(1.0 / 2.2)), 1.0);
}
