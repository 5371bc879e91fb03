#version 460 core

// SMAA neighbourhood blending: each pixel is mixed with the neighbour across its strongest edge
// by one bilinear fetch placed between the two at the weight's distance.

layout(location = 2) uniform vec2 SMAA_PIXEL_SIZE;
layout(binding = 0) uniform sampler2D albedo_tex;
layout(binding = 1) uniform sampler2D blend_tex;

in vec2 texcoord;
in vec4 offset;

layout(location = 0) out vec4 fragmentColor;

void main() {
    // x: own weight towards the row back, y: the next row's weight towards us, z: own weight
    // towards the left, w: the right neighbour's weight towards us.
    vec4 a;
    a.xz = textureLod(blend_tex, texcoord, 0.0).xz;
    a.y = textureLod(blend_tex, offset.zw, 0.0).g;
    a.w = textureLod(blend_tex, offset.xy, 0.0).a;

    if (dot(a, vec4(1.0)) < 1e-5) {
        fragmentColor = textureLod(albedo_tex, texcoord, 0.0);
        return;
    }

    vec2 shift;
    shift.x = a.w > a.z ? a.w : -a.z;
    shift.y = a.y > a.x ? a.y : -a.x;
    // The stronger direction wins; a tie goes to the vertical one.
    if (abs(shift.x) > abs(shift.y)) {
        shift.y = 0.0;
    } else {
        shift.x = 0.0;
    }
    fragmentColor = textureLod(albedo_tex, texcoord + shift * SMAA_PIXEL_SIZE, 0.0);
}
