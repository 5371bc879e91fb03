// AbstractTexture.h: class template Plastivox::AbstractTexture, the GL name and the sampler,
// mipmap and binding calls that Texture2D, Texture3D and CubeMapTexture share.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include <epoxy/gl.h>

#include "Core/GLContext.h"
#include "Core/GLCounters.h"
#include "Core/GLFormats.h"
#include "Core/GLTags.h"

namespace Plastivox {

// Derived is the texture class itself, so that the shared setters return it and chain with its
// own (texture.SetStorage(...).SetWrapping(...).SetSubImage(...)); Target is its GL target.
// Only the textures derive from it: it is not made, moved or destroyed on its own. The calls
// here use direct state access and change no binding, except Bind and BindImage themselves.
template <typename Derived, GLenum Target>
class AbstractTexture {
    static_assert(Target == GL_TEXTURE_2D || Target == GL_TEXTURE_3D || Target == GL_TEXTURE_CUBE_MAP,
                  "AbstractTexture: expected a 2D, 3D or cube map target");

public:
    AbstractTexture(const AbstractTexture&) = delete;
    AbstractTexture& operator=(const AbstractTexture&) = delete;

    GLuint Id() const { return mId; }
    GLuint Release() { return std::exchange(mId, 0); }

    Derived& SetMinificationFilter(SamplerFilter filter, SamplerMipmap mipmap = SamplerMipmap::Base);
    Derived& SetMagnificationFilter(SamplerFilter filter);
    // Every coordinate the target is sampled with: S and T, and R for a 3D texture or a cube
    // map (looked up by a direction).
    Derived& SetWrapping(SamplerWrapping wrapping);
    Derived& SetMaxAnisotropy(float anisotropy);
    Derived& SetBaseLevel(GLint level);
    Derived& SetMaxLevel(GLint level);
    Derived& GenerateMipmap();

    // Binds for sampling on a texture unit.
    void Bind(GLuint unit) const;
    // Binds one level as an image for load/store in compute or fragment shaders, a 3D texture
    // with all its slices (an image3D in GLSL) and a cube map with all six faces (an imageCube);
    // format is the image's layout qualifier (rgba16f etc.).
    void BindImage(GLuint unit, GLint level, ImageAccess access, TextureFormat format) const;

protected:
    AbstractTexture() {  // needs a current context
        glCreateTextures(Target, 1, &mId);
        GLCounters::Created();
    }
    explicit AbstractTexture(NoCreateTag) noexcept {}         // no GL call
    AbstractTexture(AbstractTexture&& other) noexcept : mId{std::exchange(other.mId, 0)} {}
    AbstractTexture& operator=(AbstractTexture&& other) noexcept {
        std::swap(mId, other.mId);
        return *this;
    }
    ~AbstractTexture() {
        if (mId != 0) {
            if (GLContext::IsCurrent())
                glDeleteTextures(1, &mId);
            else
                GLCounters::FreedWithoutContext();
        }
    }

    // Runs call (a glTexImage* upload, which has no direct state access form) with the texture
    // bound on the active unit, and puts the previous binding back.
    template <typename Call>
    void mWhileBound(Call&& call) const;

    // Bytes read back, as values of T (a trailing partial value is dropped).
    template <typename T>
    static std::vector<T> mPixelsAs(const std::vector<std::byte>& bytes);

    GLuint mId = 0;

private:
    Derived& mSelf() { return static_cast<Derived&>(*this); }
};

template <typename Derived, GLenum Target>
Derived& AbstractTexture<Derived, Target>::SetMinificationFilter(SamplerFilter filter, SamplerMipmap mipmap) {
    glTextureParameteri(mId, GL_TEXTURE_MIN_FILTER, GLint(MinificationFilter(filter, mipmap)));
    return mSelf();
}

template <typename Derived, GLenum Target>
Derived& AbstractTexture<Derived, Target>::SetMagnificationFilter(SamplerFilter filter) {
    glTextureParameteri(mId, GL_TEXTURE_MAG_FILTER, GLint(filter));
    return mSelf();
}

template <typename Derived, GLenum Target>
Derived& AbstractTexture<Derived, Target>::SetWrapping(SamplerWrapping wrapping) {
    glTextureParameteri(mId, GL_TEXTURE_WRAP_S, GLint(wrapping));
    glTextureParameteri(mId, GL_TEXTURE_WRAP_T, GLint(wrapping));
    if constexpr (Target != GL_TEXTURE_2D) glTextureParameteri(mId, GL_TEXTURE_WRAP_R, GLint(wrapping));
    return mSelf();
}

template <typename Derived, GLenum Target>
Derived& AbstractTexture<Derived, Target>::SetMaxAnisotropy(float anisotropy) {
    glTextureParameterf(mId, GL_TEXTURE_MAX_ANISOTROPY, anisotropy);
    return mSelf();
}

template <typename Derived, GLenum Target>
Derived& AbstractTexture<Derived, Target>::SetBaseLevel(GLint level) {
    glTextureParameteri(mId, GL_TEXTURE_BASE_LEVEL, level);
    return mSelf();
}

template <typename Derived, GLenum Target>
Derived& AbstractTexture<Derived, Target>::SetMaxLevel(GLint level) {
    glTextureParameteri(mId, GL_TEXTURE_MAX_LEVEL, level);
    return mSelf();
}

template <typename Derived, GLenum Target>
Derived& AbstractTexture<Derived, Target>::GenerateMipmap() {
    glGenerateTextureMipmap(mId);
    return mSelf();
}

template <typename Derived, GLenum Target>
void AbstractTexture<Derived, Target>::Bind(GLuint unit) const {
    glBindTextureUnit(unit, mId);
}

template <typename Derived, GLenum Target>
void AbstractTexture<Derived, Target>::BindImage(GLuint unit, GLint level, ImageAccess access,
                                                 TextureFormat format) const {
    const GLboolean layered = Target == GL_TEXTURE_2D ? GL_FALSE : GL_TRUE;
    glBindImageTexture(unit, mId, level, layered, 0, GLenum(access), GLenum(format));
}

template <typename Derived, GLenum Target>
template <typename Call>
void AbstractTexture<Derived, Target>::mWhileBound(Call&& call) const {
    constexpr GLenum binding = Target == GL_TEXTURE_2D   ? GL_TEXTURE_BINDING_2D
                               : Target == GL_TEXTURE_3D ? GL_TEXTURE_BINDING_3D
                                                         : GL_TEXTURE_BINDING_CUBE_MAP;
    GLint previous = 0;
    glGetIntegerv(binding, &previous);
    glBindTexture(Target, mId);
    call();
    glBindTexture(Target, GLuint(previous));
}

template <typename Derived, GLenum Target>
template <typename T>
std::vector<T> AbstractTexture<Derived, Target>::mPixelsAs(const std::vector<std::byte>& bytes) {
    std::vector<T> out(bytes.size() / sizeof(T));
    std::copy_n(bytes.data(), out.size() * sizeof(T), reinterpret_cast<std::byte*>(out.data()));
    return out;
}

}  // namespace Plastivox
