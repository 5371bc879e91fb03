#version 460 core

// Wire and gizmo lines: positions only.

layout(location = 0) in vec3 position;

layout(location = 1) uniform mat4 modelViewProjectionMatrix;
layout(location = 2) uniform float pointSize = 1.0;

// The clip position as drawn, for the fragment stage to find the line's centre.
out vec4 pos;

void main() {
    vec4 clip = modelViewProjectionMatrix * vec4(position, 1.0);
    gl_PointSize = pointSize;
    // Pull every vertex a little towards the viewer, in proportion to its normalized device
    // coordinates, so that wires drawn over surfaces at the same depth win the depth test.
    pos = clip - vec4(0.00005 * clip.xyz / clip.w, 0.0);
    gl_Position = pos;
}
