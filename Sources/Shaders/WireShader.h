// WireShader.h: class Plastivox::WireShader, the GL program of all line and wire drawing (shape
// canvases, the grid, nulls, wireframe overlays and effect gizmos), writing the two targets of
// the viewport's order-independent transparency.
#pragma once

#include <epoxy/gl.h>

#include "Core/GLTags.h"
#include "Core/Math.h"
#include "Core/ShaderProgram.h"

namespace Plastivox {

// Draws meshes whose attribute 0 holds Vector3 positions. Lines fade out over `lineWidth` pixels
// from their centre; output 0 is the weighted colour accumulation and output 1 the revealage
// of weighted blended order-independent transparency. Uniform locations are fixed in the GLSL.
class WireShader : public ShaderProgram {
public:
    static constexpr GLint ModelViewProjectionMatrixLocation = 1;
    static constexpr GLint PointSizeLocation = 2;
    static constexpr GLint DimensionsLocation = 3;  // viewport width and height in pixels
    static constexpr GLint LineWidthLocation = 4;
    static constexpr GLint LineColorLocation = 5;

    // Compiles "Shaders/WireShader.vert" and "Shaders/WireShader.frag" of the "Shaders" resource
    // group. Needs a current OpenGL 4.6 context; a compile or link failure stops the program.
    WireShader();
    explicit WireShader(NoCreateTag) noexcept : ShaderProgram{NoCreate} {}
    WireShader(WireShader&&) noexcept = default;
    WireShader& operator=(WireShader&&) noexcept = default;
    ~WireShader() override;

    WireShader& SetModelViewProjectionMatrix(const Matrix4& matrix) {
        SetUniform(ModelViewProjectionMatrixLocation, matrix);
        return *this;
    }
    WireShader& SetPointSize(float size) {
        SetUniform(PointSizeLocation, size);
        return *this;
    }
    WireShader& SetDimensions(const Vector2& size) {
        SetUniform(DimensionsLocation, size);
        return *this;
    }
    WireShader& SetLineWidth(float width) {
        SetUniform(LineWidthLocation, width);
        return *this;
    }
    WireShader& SetLineColor(const Color4& color) {
        SetUniform(LineColorLocation, Vector4{color});
        return *this;
    }

    // Sets GL's rasterised line width to go with `lineWidth`, as far as the context draws wide
    // lines: a forward-compatible core context refuses any width above 1 (lines stay one pixel
    // wide there), other contexts clamp to their range. Widths that are not positive are skipped.
    static void SetGLLineWidth(float width);
};

}  // namespace Plastivox
