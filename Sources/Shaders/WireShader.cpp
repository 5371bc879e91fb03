/*
 * Builds the two-stage line program and sets the rasterised line width, which is context state
 * rather than a uniform of the program and so needs its own call.
 */
#include "Shaders/WireShader.h"

#include <algorithm>

#include "Core/GLContext.h"
#include "Core/Shader.h"

namespace Plastivox {

WireShader::WireShader() {
    GLContext::RequireVersion(4, 6);

    // The sources carry their own "#version 460 core" line.
    Shader vert{ShaderStage::Vertex};
    Shader frag{ShaderStage::Fragment};
    vert.AddResource("Shaders", "Shaders/WireShader.vert");
    frag.AddResource("Shaders", "Shaders/WireShader.frag");
    Shader::CompileOrAbort({vert, frag});

    AttachShaders({vert, frag});
    LinkOrAbort();
}

WireShader::~WireShader() = default;

void WireShader::SetGLLineWidth(float width) {
    if (!(width > 0.0f)) return;
    GLint flags = 0;
    glGetIntegerv(GL_CONTEXT_FLAGS, &flags);
    if ((flags & GL_CONTEXT_FLAG_FORWARD_COMPATIBLE_BIT) != 0) width = 1.0f;
    GLfloat range[2]{1.0f, 1.0f};
    glGetFloatv(GL_ALIASED_LINE_WIDTH_RANGE, range);
    // std::clamp needs its upper bound to be no less than its lower one, which the inner max
    // ensures. With a range of 1 to 10, a width of 12 becomes 10.
    glLineWidth(std::clamp(width, range[0], std::max(range[0], range[1])));
}

}  // namespace Plastivox
