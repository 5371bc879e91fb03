#version 460 core

// SMAA colour edge detection (Jimenez et al.), on the gamma-corrected image. Red marks an edge
// with the pixel to the left, green with the neighbour one row back in memory order (GL's row
// below; SMAA's passes and tables all work in memory order, so the picture is merely mirrored).

layout(binding = 0) uniform sampler2D albedo_tex;

in vec2 texcoord;
in vec4 offset[3];

layout(location = 0) out vec4 fragmentColor;

const float Threshold = 0.05;
// An edge survives only where its contrast is at least half the largest one around it.
const float LocalContrastAdaptationFactor = 2.0;

float Delta(vec3 a, vec2 coordinate) {
    vec3 t = abs(a - textureLod(albedo_tex, coordinate, 0.0).rgb);
    return max(max(t.r, t.g), t.b);
}

void main() {
    vec3 c = textureLod(albedo_tex, texcoord, 0.0).rgb;
    vec4 delta;
    delta.x = Delta(c, offset[0].xy);
    delta.y = Delta(c, offset[0].zw);
    vec2 edges = step(vec2(Threshold), delta.xy);
    if (dot(edges, vec2(1.0)) == 0.0) discard;

    delta.z = Delta(c, offset[1].xy);
    delta.w = Delta(c, offset[1].zw);
    vec2 maxDelta = max(delta.xy, delta.zw);
    delta.z = Delta(c, offset[2].xy);
    delta.w = Delta(c, offset[2].zw);
    maxDelta = max(maxDelta, delta.zw);
    float finalDelta = max(maxDelta.x, maxDelta.y);
    edges *= step(finalDelta, LocalContrastAdaptationFactor * delta.xy);
    fragmentColor = vec4(edges, 0.0, 0.0);
}
