// TriangleMeshProgram.h: class TriangleMeshProgram, what the material programs that draw mesh
// items share: vertex, geometry and fragment stages, the geometry stage's transforms and normal
// options, its two per-triangle storage buffers, and one program for every material.
#pragma once

#include <memory>
#include <string>

#include <epoxy/gl.h>

#include "Core/GLTags.h"
#include "Core/ShaderProgram.h"

// In the global namespace, like the program classes it sits beside in the renderer's design.
// Draws a mesh item's GL mesh (attribute 0 the position, 1 the normal) with its two per-triangle
// storage buffers; every location and binding is fixed in the GLSL.
class TriangleMeshProgram : public Plastivox::ShaderProgram {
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

    ~TriangleMeshProgram() override;

protected:
    // Compiles "Shaders/<name>.vert", ".geom" and ".frag". Needs a current OpenGL 4.6 context; a
    // compile or link failure stops the program.
    explicit TriangleMeshProgram(const std::string& name);
    explicit TriangleMeshProgram(Plastivox::NoCreateTag) noexcept : ShaderProgram{Plastivox::NoCreate} {}
    TriangleMeshProgram(TriangleMeshProgram&&) noexcept = default;
    TriangleMeshProgram& operator=(TriangleMeshProgram&&) noexcept = default;

    // The one program of its class, made at the first call (with a context current) and released
    // with the last material that holds it: the uniforms are set on every draw, so a scene of
    // many materials needs no program of its own per material. Only a weak reference stays here,
    // so the program never outlives the materials (and their context) and nothing GL is left for
    // static destruction.
    template <typename Program>
    static std::shared_ptr<Program> SharedOf() {
        static std::weak_ptr<Program> shared;
        std::shared_ptr<Program> program = shared.lock();
        if (!program) {
            program = std::make_shared<Program>();
            shared = program;
        }
        return program;
    }
};
