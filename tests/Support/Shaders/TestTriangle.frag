#version 460 core

in vec3 vColor;

// No explicit location: tests set it by name.
uniform vec3 tint;

layout(location = 0) out vec4 fragColor;

void main() {
    fragColor = vec4(vColor * tint, 1.0);
}
