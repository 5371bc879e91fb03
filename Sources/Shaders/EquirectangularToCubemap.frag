#version 460 core
// One face of the environment cube from the equirectangular panorama.
layout(binding = 0) uniform sampler2D equirectangularMap;
in vec3 direction;
layout(location = 0) out vec4 fragmentColor;
void main() {
    vec3 d = normalize(direction);
    vec2 uv = vec2(atan(d.z, d.x) * 0.1591 + 0.5, asin(d.y) * 0.3183 + 0.5);
    uv.x = 1.0 - uv.x;
    fragmentColor = vec4(clamp(texture(equirectangularMap, uv).rgb, 0.0, 1000.0), 1.0);
}
