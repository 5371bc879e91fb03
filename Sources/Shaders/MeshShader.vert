#version 460 core

// Mesh shading, vertex stage: the geometry stage transforms, so positions and normals pass on.

layout(location = 0) in vec4 position;
layout(location = 1) in vec4 normal;

out vec3 vertexNormal;

void main() {
    gl_Position = position;
    vertexNormal = normal.xyz;
}
