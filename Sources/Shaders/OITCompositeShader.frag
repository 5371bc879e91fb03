#version 460 core

// Weighted blended order-independent transparency, resolve step: the averaged transparent colour
// with coverage 1 - revealage, blended over the opaque image by the fixed-function blend.

layout(binding = 0) uniform sampler2D accumMap;
layout(binding = 1) uniform sampler2D alphaMap;

layout(location = 0) out vec4 fragmentColor;

void main() {
    ivec2 texel = ivec2(gl_FragCoord.xy);
    vec4 accum = texelFetch(accumMap, texel, 0);
    float r = 1.0 - texelFetch(alphaMap, texel, 0).r;
    fragmentColor = vec4(accum.rgb / max(accum.a, 0.00001), r);
}
