// MeshShader.h: class MeshShader, the physically based mesh program of the PBR materials: vertex, geometry and fragment stages
// writing the viewport's opaque or transparency targets.
#pragma once

#include <memory>

#include <epoxy/gl.h>

#include "Core/GLTags.h"
#include "Shaders/TriangleMeshProgram.h"

// The physically based shading's own: the environment's maps, its rotation, the BRDF table, the
// material's textures and its block.
class MeshShader : public TriangleMeshProgram {
public:
    static constexpr GLint HasEnvironmentLocation = 9;
    static constexpr GLint EnvironmentRotationLocation = 11;
    static constexpr GLuint EnvironmentMapUnit = 2;
    static constexpr GLuint IrradianceMapUnit = 3;
    static constexpr GLuint PrefilterMapUnit = 4;
    static constexpr GLuint BrdfLutUnit = 5;
    // Albedo, metallic, specular, roughness and normal map, in this order from unit 7.
    static constexpr GLuint FirstMaterialTextureUnit = 7;
    static constexpr GLuint MaterialBinding = 6;

    // Compiles "Shaders/MeshShader.vert", ".geom" and ".frag". Needs a current OpenGL 4.6
    // context; a compile or link failure stops the program.
    MeshShader();
    explicit MeshShader(Plastivox::NoCreateTag) noexcept : TriangleMeshProgram{Plastivox::NoCreate} {}
    MeshShader(MeshShader&&) noexcept = default;
    MeshShader& operator=(MeshShader&&) noexcept = default;
    ~MeshShader() override;

    // The one program every PBR material draws with.
    static std::shared_ptr<MeshShader> Shared();
};
