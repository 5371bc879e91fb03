#version 460 core

// Matcap shading, fragment stage: the colour of a sphere image at the view-space reflection of
// the view direction, written like the mesh shader's into the opaque or the transparency targets.

layout(binding = 2) uniform sampler2D matCap;

layout(std430, binding = 3) readonly buffer material { float mOpacity; };

in vec3 worldPosition;
in vec3 worldNormal;
in vec3 eyeVector;
in float eyeDistance;
in vec3 viewDirection;
in vec2 textureCoordinate;

layout(location = 0) out vec4 accumColor;
layout(location = 1) out float alphaValue;

void main() {
    // The geometry stage hands over the view normal (normalMatrix is the view normal matrix).
    vec3 n = dot(worldNormal, worldNormal) > 0.0 ? normalize(worldNormal) : vec3(0.0, 0.0, 1.0);
    vec3 r = reflect(normalize(viewDirection), n);
    float m = 2.0 * sqrt(r.x * r.x + r.y * r.y + (r.z + 1.0) * (r.z + 1.0));
    // m is 0 only for a reflection straight away from the viewer (r = (0, 0, -1)); any point of the
    // image's rim is as good there as another, and dividing by 0 would spread NaN.
    vec2 uv = m > 1e-6 ? r.xy / m + 0.5 : vec2(0.5, 0.0);
    vec3 color = texture(matCap, uv).rgb;

    if (mOpacity < 1.0) {
        float a = max(mOpacity, 0.001);
        float z = abs(1.0 / gl_FragCoord.w);
        float w = clamp(0.03 / (1e-5 + pow(z / 200.0, 4.0)), 0.01, 3000.0);
        accumColor = vec4(color * a, a) * w;
        alphaValue = a;
    } else {
        accumColor = vec4(color, 1.0);
        alphaValue = eyeDistance;
    }
}
