// GLState.h: class Plastivox::GLState, the global OpenGL switches and settings the renderer
// and the interface change (face culling, depth test, blending, scissor, seamless cube maps,
// program point size), memory barriers, and the Part flags a GLStateGuard saves.
#pragma once

#include <cstdint>

#include <epoxy/gl.h>

#include "Core/Math.h"

namespace Plastivox {

enum class GLFeature : GLenum {
    FaceCulling = GL_CULL_FACE,
    DepthTest = GL_DEPTH_TEST,
    Blending = GL_BLEND,
    ScissorTest = GL_SCISSOR_TEST,
    SeamlessCubeMapTexture = GL_TEXTURE_CUBE_MAP_SEAMLESS,
    ProgramPointSize = GL_PROGRAM_POINT_SIZE,
    StencilTest = GL_STENCIL_TEST,
    PolygonOffsetFill = GL_POLYGON_OFFSET_FILL,
    Multisampling = GL_MULTISAMPLE,
};

enum class BlendFunction : GLenum {
    Zero = GL_ZERO,
    One = GL_ONE,
    SourceColor = GL_SRC_COLOR,
    OneMinusSourceColor = GL_ONE_MINUS_SRC_COLOR,
    SourceAlpha = GL_SRC_ALPHA,
    OneMinusSourceAlpha = GL_ONE_MINUS_SRC_ALPHA,
    DestinationColor = GL_DST_COLOR,
    OneMinusDestinationColor = GL_ONE_MINUS_DST_COLOR,
    DestinationAlpha = GL_DST_ALPHA,
    OneMinusDestinationAlpha = GL_ONE_MINUS_DST_ALPHA,
};

enum class BlendEquation : GLenum {
    Add = GL_FUNC_ADD,
    Subtract = GL_FUNC_SUBTRACT,
    ReverseSubtract = GL_FUNC_REVERSE_SUBTRACT,
    Min = GL_MIN,
    Max = GL_MAX,
};

enum class DepthFunction : GLenum {
    Never = GL_NEVER,
    Less = GL_LESS,
    Equal = GL_EQUAL,
    LessOrEqual = GL_LEQUAL,
    Greater = GL_GREATER,
    NotEqual = GL_NOTEQUAL,
    GreaterOrEqual = GL_GEQUAL,
    Always = GL_ALWAYS,
};

enum class FaceCullingMode : GLenum { Front = GL_FRONT, Back = GL_BACK, FrontAndBack = GL_FRONT_AND_BACK };

// What a compute or fragment pass wrote that later work reads; combine with |.
enum class MemoryBarrierBits : GLbitfield {
    ShaderImageAccess = GL_SHADER_IMAGE_ACCESS_BARRIER_BIT,
    TextureFetch = GL_TEXTURE_FETCH_BARRIER_BIT,
    AtomicCounter = GL_ATOMIC_COUNTER_BARRIER_BIT,
    ShaderStorage = GL_SHADER_STORAGE_BARRIER_BIT,
    TextureUpdate = GL_TEXTURE_UPDATE_BARRIER_BIT,
    BufferUpdate = GL_BUFFER_UPDATE_BARRIER_BIT,
    Framebuffer = GL_FRAMEBUFFER_BARRIER_BIT,
    VertexAttribArray = GL_VERTEX_ATTRIB_ARRAY_BARRIER_BIT,
    ElementArray = GL_ELEMENT_ARRAY_BARRIER_BIT,
    Uniform = GL_UNIFORM_BARRIER_BIT,
    All = GL_ALL_BARRIER_BITS,
};

constexpr MemoryBarrierBits operator|(MemoryBarrierBits a, MemoryBarrierBits b) {
    return MemoryBarrierBits(GLbitfield(a) | GLbitfield(b));
}

// Static functions only: the state belongs to the context, not to an object.
class GLState {
public:
    // The pieces of state a GLStateGuard saves and restores; combine with |.
    enum Part : std::uint32_t {
        FaceCulling = 1u << 0,   // switch and culled face
        Depth = 1u << 1,         // depth-test switch, function and write mask
        Blend = 1u << 2,         // switch, functions and equations (of draw buffer 0 and those set globally)
        Scissor = 1u << 3,       // switch and box
        Viewport = 1u << 4,
        Program = 1u << 5,       // program in use
        VertexArray = 1u << 6,
        Framebuffer = 1u << 7,   // draw and read framebuffer bindings
        Texture = 1u << 8,       // active unit and its 2D texture binding
        ArrayBuffer = 1u << 9,
        ColorMask = 1u << 10,
        Switches = 1u << 11,     // seamless cube maps, program point size, stencil test, polygon offset
        All = (1u << 12) - 1,
    };
    using Parts = std::uint32_t;

    GLState() = delete;

    static void Enable(GLFeature feature);
    static void Disable(GLFeature feature);
    static void SetFeature(GLFeature feature, bool enabled);
    static bool IsEnabled(GLFeature feature);

    static void SetBlendFunction(BlendFunction source, BlendFunction destination);
    static void SetBlendFunction(BlendFunction sourceRgb, BlendFunction destinationRgb, BlendFunction sourceAlpha,
                                 BlendFunction destinationAlpha);
    // For one draw buffer of the bound framebuffer only.
    static void SetBlendFunction(GLuint drawBuffer, BlendFunction source, BlendFunction destination);
    static void SetBlendEquation(BlendEquation equation);
    static void SetBlendEquation(GLuint drawBuffer, BlendEquation equation);

    static void SetDepthFunction(DepthFunction function);
    static void SetDepthMask(bool write);
    static void SetColorMask(bool red, bool green, bool blue, bool alpha);
    static void SetFaceCullingMode(FaceCullingMode mode);
    static void SetScissor(Vector2i offset, Vector2i size);
    static void SetViewport(Vector2i offset, Vector2i size);
    static void SetClearColor(const Color4& color);
    static void SetClearDepth(float depth);

    static void MemoryBarrier(MemoryBarrierBits barriers);
};

}  // namespace Plastivox
