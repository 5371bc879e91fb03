#version 460 core

// The proxy cube of a volume: positions in box coordinates (-1..1), and the camera taken into
// the same coordinates, so that the fragment stage marches in box units.

layout(location = 0) in vec3 position;

layout(location = 1) uniform mat4 modelViewProjectionMatrix;
layout(location = 3) uniform mat4 vdbTransformationMatrix;
layout(location = 4) uniform vec3 camPos;

out VS_OUT {
    vec3 pos;
    vec3 cam;
} vs_out;

void main() {
    gl_Position = modelViewProjectionMatrix * vec4(position, 1.0);
    vs_out.pos = position;
    vec4 cam = inverse(vdbTransformationMatrix) * vec4(camPos, 1.0);
    vs_out.cam = cam.xyz / cam.w;
}
