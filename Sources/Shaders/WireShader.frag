#version 460 core

// Antialiased lines into weighted blended order-independent transparency (McGuire and Bavoil):
// output 0 accumulates premultiplied colour times a depth weight, output 1 takes the alpha for
// the revealage product. The composite divides the one by the other.

layout(location = 3) uniform vec2 dimensions;
layout(location = 4) uniform float lineWidth = 5.0;
layout(location = 5) uniform vec4 lineColor = vec4(0.0, 0.0, 0.0, 0.75);

in vec4 pos;

layout(location = 0) out vec4 accumColor;
layout(location = 1) out float alphaValue;

void main() {
    // The interpolated clip position is the line's centre along its length at this fragment;
    // the fragment's own window position lies off it across the rasterised width.
    vec2 lineCenter = dimensions * 0.5 * (vec2(1.0) + pos.xy / pos.w);
    float d = distance(lineCenter, gl_FragCoord.xy);
    if (!(lineWidth > 0.0) || d > lineWidth) {
        accumColor = vec4(0.0);
        alphaValue = 0.0;
        return;
    }

    float a = clamp(lineColor.a * pow((lineWidth - d) / lineWidth, 1.5), 0.0, 1.0);
    float viewDepth = abs(1.0 / gl_FragCoord.w);
    float linearDepth = viewDepth / 200.0;
    float weight = clamp(0.03 / (1e-5 + pow(linearDepth, 4.0)), 1e-2, 3e3);
    accumColor = vec4(lineColor.rgb * a, a) * weight;
    alphaValue = a;
}
