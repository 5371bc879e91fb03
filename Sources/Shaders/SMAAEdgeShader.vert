#version 460 core

// SMAA colour edge detection, vertex stage: the neighbour coordinates of every pixel. The quad's
// coordinates are scaled to the drawn lower-left corner of the allocation-sized targets.

layout(location = 0) in vec2 position;
layout(location = 1) in vec2 textureCoordinates;

layout(location = 2) uniform vec2 SMAA_PIXEL_SIZE;
layout(location = 3) uniform vec2 dimensions;

out vec2 texcoord;
out vec4 offset[3];

void main() {
    texcoord = textureCoordinates * dimensions;
    vec4 pixel = SMAA_PIXEL_SIZE.xyxy;
    offset[0] = texcoord.xyxy + pixel * vec4(-1.0, 0.0, 0.0, -1.0);
    offset[1] = texcoord.xyxy + pixel * vec4(1.0, 0.0, 0.0, 1.0);
    offset[2] = texcoord.xyxy + pixel * vec4(-2.0, 0.0, 0.0, -2.0);
    gl_Position = vec4(position, 0.0, 1.0);
}
