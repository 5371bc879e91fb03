#version 460 core

// SMAA neighbourhood blending, vertex stage: the coordinates of the right neighbour and of the
// neighbour one row on in memory order.

layout(location = 0) in vec2 position;
layout(location = 1) in vec2 textureCoordinates;

layout(location = 2) uniform vec2 SMAA_PIXEL_SIZE;
layout(location = 3) uniform vec2 dimensions;

out vec2 texcoord;
out vec4 offset;

void main() {
    texcoord = textureCoordinates * dimensions;
    offset = texcoord.xyxy + SMAA_PIXEL_SIZE.xyxy * vec4(1.0, 0.0, 0.0, 1.0);
    gl_Position = vec4(position, 0.0, 1.0);
}
