#version 460 core
// The cube around the origin seen from inside: the position is the direction sampled.
layout(location = 0) in vec3 position;
layout(location = 1) uniform mat4 view;
layout(location = 2) uniform mat4 projection;
out vec3 direction;
void main() {
    direction = position;
    gl_Position = projection * view * vec4(position, 1.0);
}
