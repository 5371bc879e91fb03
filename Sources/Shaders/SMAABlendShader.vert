#version 460 core

// SMAA blending weight calculation, vertex stage: the pixel coordinate, the start points of the
// four line searches (a quarter pixel off, so one bilinear fetch reads two edges) and their limits.

layout(location = 0) in vec2 position;
layout(location = 1) in vec2 textureCoordinates;

layout(location = 2) uniform vec4 SMAA_PIXEL_SIZE;  // 1 / size, size
layout(location = 3) uniform vec2 dimensions;

out vec2 texcoord;
out vec2 pixcoord;
out vec4 offset[3];

const float MaxSearchSteps = 32.0;

void main() {
    texcoord = textureCoordinates * dimensions;
    pixcoord = texcoord * SMAA_PIXEL_SIZE.zw;
    vec4 pixel = SMAA_PIXEL_SIZE.xyxy;
    offset[0] = texcoord.xyxy + pixel * vec4(-0.25, -0.125, 1.25, -0.125);
    offset[1] = texcoord.xyxy + pixel * vec4(-0.125, -0.25, -0.125, 1.25);
    offset[2] = vec4(offset[0].xz, offset[1].yw) +
                SMAA_PIXEL_SIZE.xxyy * vec4(-2.0, 2.0, -2.0, 2.0) * MaxSearchSteps;
    gl_Position = vec4(position, 0.0, 1.0);
}
