#version 460 core

// The screen-filling quad of the post passes: clip-space positions, texture coordinates passed on.

layout(location = 0) in vec2 position;
layout(location = 1) in vec2 textureCoordinates;

out vec2 interpolatedTextureCoordinates;

void main() {
    interpolatedTextureCoordinates = textureCoordinates;
    gl_Position = vec4(position, 0.0, 1.0);
}
