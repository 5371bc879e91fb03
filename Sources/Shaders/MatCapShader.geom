#version 460 core

// Matcap shading, geometry stage: as the mesh shader's (smooth, flat or split normals per
// triangle), with the normal and the view direction in view space for the sphere-map lookup.

layout(triangles) in;
layout(triangle_strip, max_vertices = 3) out;

layout(location = 0) uniform mat4 transformationMatrix;
layout(location = 1) uniform mat4 cameraMatrix;
layout(location = 2) uniform mat4 modelViewMatrix;
layout(location = 3) uniform mat4 projectionMatrix;
layout(location = 4) uniform mat3 normalMatrix;
layout(location = 5) uniform vec3 cameraPos;
layout(location = 6) uniform bool flatShaded = false;
layout(location = 12) uniform bool splitNormals = false;

layout(std430, binding = 0) readonly buffer perFacePerVertexNormals { mat3x4 perVertexNormals[]; };
layout(std430, binding = 1) readonly buffer perFacePerVertexTexCoords2D { mat3x2 perVertexTexCoords2D[]; };

in vec3 vertexNormal[];

out vec3 worldPosition;
out vec3 worldNormal;
out vec3 eyeVector;
out float eyeDistance;
out vec3 viewDirection;
out vec2 textureCoordinate;

void main() {
    vec3 p[3] = vec3[3](gl_in[0].gl_Position.xyz, gl_in[1].gl_Position.xyz, gl_in[2].gl_Position.xyz);
    vec3 faceNormal = cross(p[1] - p[0], p[2] - p[0]);
    // A degenerate triangle has no face normal; it keeps its vertex normals.
    bool hasFace = dot(faceNormal, faceNormal) > 0.0;

    for (int k = 0; k < 3; ++k) {
        vec3 n = vertexNormal[k];
        if (flatShaded && hasFace) n = normalize(faceNormal);
        if (splitNormals) {
            vec3 split = perVertexNormals[gl_PrimitiveIDIn][k].xyz;
            // Built-in primitives and files without normals have zero corners: keep the vertex
            // (or face) normal there instead of shading with a zero vector.
            if (dot(split, split) > 1e-12) n = split;
        }
        vec4 world = transformationMatrix * vec4(p[k], 1.0);
        worldPosition = world.xyz / world.w;
        worldNormal = normalMatrix * n;
        eyeVector = cameraPos - worldPosition;
        eyeDistance = length(eyeVector);
        vec3 view = (modelViewMatrix * vec4(p[k], 1.0)).xyz;
        viewDirection = dot(view, view) > 0.0 ? normalize(view) : vec3(0.0, 0.0, -1.0);
        textureCoordinate = perVertexTexCoords2D[gl_PrimitiveIDIn][k];
        gl_PrimitiveID = gl_PrimitiveIDIn;
        gl_Position = projectionMatrix * modelViewMatrix * vec4(p[k], 1.0);
        EmitVertex();
    }
    EndPrimitive();
}
