// MatCapShader.h: class MatCapShader, the matcap mesh program of the matcap materials: vertex, geometry and fragment stages
// writing the viewport's opaque or transparency targets.
#pragma once

#include <memory>

#include <epoxy/gl.h>

#include "Core/GLTags.h"
#include "Shaders/TriangleMeshProgram.h"

// The matcap's own: the matcap picture's unit and the material block (the opacity).
class MatCapShader : public TriangleMeshProgram {
public:
    static constexpr GLuint MatCapUnit = 2;
    static constexpr GLuint MaterialBinding = 3;

    // Compiles "Shaders/MatCapShader.vert", ".geom" and ".frag". Needs a current OpenGL 4.6
    // context; a compile or link failure stops the program.
    MatCapShader();
    explicit MatCapShader(Plastivox::NoCreateTag) noexcept : TriangleMeshProgram{Plastivox::NoCreate} {}
    MatCapShader(MatCapShader&&) noexcept = default;
    MatCapShader& operator=(MatCapShader&&) noexcept = default;
    ~MatCapShader() override;

    // The one program every matcap material draws with.
    static std::shared_ptr<MatCapShader> Shared();
};
