#version 460 core

// The environment cube map along the pixel's ray, or the environment's flat colour.

layout(location = 5) uniform bool useEnv;
layout(location = 6) uniform vec3 backdropColor;
layout(binding = 0) uniform samplerCube cubeMap;

in vec3 rayDirection;

layout(location = 0) out vec4 fragmentColor;

void main() {
    if (useEnv) {
        fragmentColor = vec4(texture(cubeMap, normalize(rayDirection)).rgb, 1.0);
    } else {
        fragmentColor = vec4(backdropColor, 1.0);
    }
}
