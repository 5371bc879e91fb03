// MatCapShader.h: class MatCapShader, the matcap mesh program of the matcap materials: vertex, geometry and fragment stages
// writing the viewport's opaque or transparency targets.
#pragma once

#include <memory>

#include <epoxy/gl.h>

#include "Core/GLTags.h"
#include "Core/ShaderProgram.h"

// In the global namespace, like the program classes it sits beside in the renderer's design.
// Draws a mesh item's GL mesh (attribute 0 the position, 1 the normal) with its two per-triangle
// storage buffers; every location and binding is fixed in the GLSL.
class MatCapShader : public Plastivox::ShaderProgram {
public:
    static constexpr GLint TransformationMatrixLocation = 0;
    static constexpr GLint CameraMatrixLocation = 1;
    static constexpr GLint ModelViewMatrixLocation = 2;
    static constexpr GLint ProjectionMatrixLocation = 3;
    static constexpr GLint NormalMatrixLocation = 4;
    static constexpr GLint CameraPosLocation = 5;
    static constexpr GLint FlatShadedLocation = 6;
    static constexpr GLint SplitNormalsLocation = 12;
    static constexpr GLuint PerFaceNormalsBinding = 0;
    static constexpr GLuint PerFaceTexCoordsBinding = 1;
    static constexpr GLuint MatCapUnit = 2;
    static constexpr GLuint MaterialBinding = 3;

    // Compiles "Shaders/MatCapShader.vert", ".geom" and ".frag". Needs a current OpenGL 4.6 context; a
    // compile or link failure stops the program.
    MatCapShader();
    explicit MatCapShader(Plastivox::NoCreateTag) noexcept : ShaderProgram{Plastivox::NoCreate} {}
    MatCapShader(MatCapShader&&) noexcept = default;
    MatCapShader& operator=(MatCapShader&&) noexcept = default;
    ~MatCapShader() override;

    // The one program every matcap material draws with, made at the first call (with a context
    // current) and released with the last material that holds it: the uniforms are set on every
    // draw, so a scene of many materials needs no program of its own per material.
    static std::shared_ptr<MatCapShader> Shared();
};
