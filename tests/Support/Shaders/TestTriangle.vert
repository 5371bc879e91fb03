#version 460 core

// Test-only program: a coloured triangle moved by an offset uniform.
layout(location = 0) in vec3 position;
layout(location = 2) in vec3 color;

layout(location = 0) uniform vec2 offset;

out vec3 vColor;

void main() {
    vColor = color;
    gl_Position = vec4(position.xy + offset, position.z, 1.0);
}
