#version 460 core

// The backdrop: each corner of the screen-filling triangle is unprojected onto the near plane,
// so the interpolated ray runs from the camera through every pixel.

layout(location = 0) in vec2 position;
layout(location = 1) in vec2 textureCoordinates;

layout(location = 2) uniform mat4 modelViewMatrixInverse;
layout(location = 3) uniform mat3 environmentRotation;
layout(location = 4) uniform vec3 cameraPos;

out vec3 rayDirection;

void main() {
    vec4 unprojected = modelViewMatrixInverse * vec4(position, 0.0, 1.0);
    rayDirection = environmentRotation * (unprojected.xyz / unprojected.w - cameraPos);
    gl_Position = vec4(position, 0.0, 1.0);
}
