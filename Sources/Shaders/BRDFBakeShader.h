// BRDFBakeShader.h: class Plastivox::BRDFBakeShader, the split-sum BRDF integration table, drawn over a full-screen quad.
#pragma once

#include <epoxy/gl.h>

#include "Core/GLTags.h"
#include "Core/ShaderProgram.h"

namespace Plastivox {

// Locations and bindings are fixed in the GLSL; a bake sets them by number.
class BRDFBakeShader : public ShaderProgram {
public:
    static constexpr GLint SampleCountLocation = 0;  // int: importance samples per texel

    // Compiles "Shaders/ScreenSpace.vert" and "Shaders/BRDFBakeShader.frag" of the "Shaders" resource group (each carries its own
    // version line). Needs a current OpenGL 4.6 context; a compile or link failure stops the program.
    BRDFBakeShader();
    explicit BRDFBakeShader(NoCreateTag) noexcept : ShaderProgram{NoCreate} {}
    BRDFBakeShader(BRDFBakeShader&&) noexcept = default;
    BRDFBakeShader& operator=(BRDFBakeShader&&) noexcept = default;
    ~BRDFBakeShader() override;
};

}  // namespace Plastivox
