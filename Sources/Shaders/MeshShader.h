// MeshShader.h: class MeshShader, the physically based mesh program of the PBR materials: vertex, geometry and fragment stages
// writing the viewport's opaque or transparency targets.
#pragma once

#include <memory>

#include <epoxy/gl.h>

#include "Core/GLTags.h"
#include "Core/ShaderProgram.h"

// In the global namespace, like the program classes it sits beside in the renderer's design.
// Draws a mesh item's GL mesh (attribute 0 the position, 1 the normal) with its two per-triangle
// storage buffers; every location and binding is fixed in the GLSL.
class MeshShader : public Plastivox::ShaderProgram {
public:
    static constexpr GLint TransformationMatrixLocation = 0;
    static constexpr GLint CameraMatrixLocation = 1;
    static constexpr GLint ModelViewMatrixLocation = 2;
    static constexpr GLint ProjectionMatrixLocation = 3;
    static constexpr GLint NormalMatrixLocation = 4;
    static constexpr GLint CameraPosLocation = 5;
    static constexpr GLint FlatShadedLocation = 6;
    static constexpr GLint HasEnvironmentLocation = 9;
    static constexpr GLint EnvironmentRotationLocation = 11;
    static constexpr GLint SplitNormalsLocation = 12;
    static constexpr GLuint PerFaceNormalsBinding = 0;
    static constexpr GLuint PerFaceTexCoordsBinding = 1;
    static constexpr GLuint EnvironmentMapUnit = 2;
    static constexpr GLuint IrradianceMapUnit = 3;
    static constexpr GLuint PrefilterMapUnit = 4;
    static constexpr GLuint BrdfLutUnit = 5;
    // Albedo, metallic, specular, roughness and normal map, in this order from unit 7.
    static constexpr GLuint FirstMaterialTextureUnit = 7;
    static constexpr GLuint MaterialBinding = 6;

    // Compiles "Shaders/MeshShader.vert", ".geom" and ".frag". Needs a current OpenGL 4.6 context; a
    // compile or link failure stops the program.
    MeshShader();
    explicit MeshShader(Plastivox::NoCreateTag) noexcept : ShaderProgram{Plastivox::NoCreate} {}
    MeshShader(MeshShader&&) noexcept = default;
    MeshShader& operator=(MeshShader&&) noexcept = default;
    ~MeshShader() override;

    // The one program every PBR material draws with, made at the first call (with a context
    // current) and released with the last material that holds it: the uniforms are set on every
    // draw, so a scene of many materials needs no program of its own per material.
    static std::shared_ptr<MeshShader> Shared();
};
