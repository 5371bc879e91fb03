// VolumetricItemDraw.cpp: VolumetricItem::Draw, the ray-marched fog volume in the transparent
// pass, and the upload of the density image.
#include <cmath>
#include <cstdio>

#include <epoxy/gl.h>
#include <fmt/format.h>

#include "Core/CompileMesh.h"
#include "Core/GLState.h"
#include "Core/Primitives.h"
#include "Items/Attribute.h"
#include "Items/CameraItem.h"
#include "Items/VolumetricItem.h"
#include "Viewport.h"

namespace Plastivox {

// Needs a current GL context, which is why it runs from Draw and not from the pipeline. The cube
// and the shader start out as NoCreate and are made on the first draw; after that, a frame without
// a new image ends at the stale check.
void VolumetricItem::mUploadTexture() {
    if (mBoxMesh.Id() == 0) mBoxMesh = CompileMesh(Primitives::CubeSolid());
    if (mShader.Id() == 0) mShader = VolumetricShader{};
    if (!mImageStale) return;
    // Cleared before the size check, so an image too large for the GPU is reported once and not on
    // every frame. The next mBuildTexture sets it again.
    mImageStale = false;
    // An empty image means the pipeline dropped its output, so the old texture must not be drawn
    // any more.
    if (mDensityImage.empty()) {
        mTextureReady = false;
        return;
    }

    GLint largest = 0;
    glGetIntegerv(GL_MAX_3D_TEXTURE_SIZE, &largest);
    const Vector3i size = mDensityImageSize;
    if (size.x > largest || size.y > largest || size.z > largest) {
        // The last texture that fitted stays on screen.
        mReport(fmt::format("a density texture of {} x {} x {} texels exceeds the GPU's limit of {} per side; the "
                            "volume shows its previous texture",
                            size.x, size.y, size.z, largest));
        return;
    }
    if (mDensityTexture.Id() == 0) mDensityTexture = Texture3D{};
    mDensityTexture.SetWrapping(SamplerWrapping::ClampToEdge)
        .SetMagnificationFilter(SamplerFilter::Linear)
        .SetMinificationFilter(SamplerFilter::Linear, SamplerMipmap::Base);
    mDensityTexture.SetImage(0, TextureFormat::R32F, size, PixelFormat::Red, PixelType::Float, mDensityImage.data());
    // Copied together with the texels: if a later image is refused, the box still fits the texture
    // that stays on screen.
    mUploadedBoxTransformation = mBoxTransformation;
    mTextureReady = true;
    // The texture has it now; the memory would only double the volume's footprint.
    mDensityImage = {};
}

void VolumetricItem::Draw(Viewport& viewport, const Matrix4& projection, const Matrix4&) {
    if (viewport.ViewportPass != 1) return;
    mUploadTexture();
    // The fog volume can be null or the texture not yet uploaded, for example when the first image
    // was too large.
    if (!mFogVolume || !mTextureReady || !viewport.mCamera) return;

    const float density = mAttributes.Get(DensityKey).Get<Float>();
    const Color3 scattering = mAttributes.Get(ScatteringKey).Get<ColorRgb>();
    const float lightAmplitude = mAttributes.Get(LightAmplitudeKey).Get<Float>();
    // A value that is not a number would turn every marched pixel into NaN in the composite.
    if (!std::isfinite(density) || !std::isfinite(lightAmplitude) || !std::isfinite(scattering.r) ||
        !std::isfinite(scattering.g) || !std::isfinite(scattering.b))
        return;

    const Matrix4 boxToWorld = AbsoluteTransformation() * mUploadedBoxTransformation;
    const Vector3 camera = Vector3{viewport.mCamera->AbsoluteTransformation()[3]};
    const Vector3 cameraInBox = Math::TransformPoint(Math::Inverted(boxToWorld), camera);
    // In box coordinates the volume spans -1..1 on each axis. With a half size of 2 along x and
    // the box at the origin, a camera at x = 1 maps to 0.5 and is inside, one at x = 3 maps to 1.5
    // and is outside. A camera exactly on a face counts as outside.
    const bool inside = std::abs(cameraInBox.x) < 1.0f && std::abs(cameraInBox.y) < 1.0f && std::abs(cameraInBox.z) < 1.0f;

    mShader.SetUniform(VolumetricShader::ModelViewProjectionMatrixLocation, projection * mModelViewMatrix * mUploadedBoxTransformation)
        .SetUniform(VolumetricShader::VdbTransformationMatrixLocation, boxToWorld)
        .SetUniform(VolumetricShader::CamPosLocation, camera)
        .SetUniform(VolumetricShader::ScatPlusOpaLocation,
                    Vector4{scattering.r, scattering.g, scattering.b, VolumetricShader::UsableDensity(density)})
        .SetUniform(VolumetricShader::StepSizeLocation,
                    VolumetricShader::UsableStepSize(mAttributes.Get(StepSizeKey).Get<Float>()))
        .SetUniform(VolumetricShader::LightDirLocation,
                    VolumetricShader::LightDirection(mAttributes.Get(LightHKey).Get<Float>(), mAttributes.Get(LightPKey).Get<Float>()))
        .SetUniform(VolumetricShader::LightAmpLocation, lightAmplitude);

    // One march per pixel: the faces toward the camera from outside, the far faces from inside
    // (where the march starts at the camera). Everything changed here is put back as found.
    const GLboolean cullingWasOn = glIsEnabled(GL_CULL_FACE);
    GLint cullFace = GL_BACK, activeTexture = GL_TEXTURE0, boundTexture = 0;
    glGetIntegerv(GL_CULL_FACE_MODE, &cullFace);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
    // The 3D binding is queried for the active unit, so the voxel unit is selected just for this
    // query and the caller's unit is put back at once.
    glActiveTexture(GL_TEXTURE0 + VolumetricShader::VoxelTextureUnit);
    glGetIntegerv(GL_TEXTURE_BINDING_3D, &boundTexture);
    glActiveTexture(GLenum(activeTexture));
    GLint program = 0, vertexArray = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);

    glEnable(GL_CULL_FACE);
    glCullFace(inside ? GL_FRONT : GL_BACK);
    mDensityTexture.Bind(VolumetricShader::VoxelTextureUnit);
    mShader.Draw(mBoxMesh);

    glCullFace(GLenum(cullFace));
    if (!cullingWasOn) glDisable(GL_CULL_FACE);
    // Names its unit directly, so the restore neither depends on the active unit nor changes it.
    glBindTextureUnit(VolumetricShader::VoxelTextureUnit, GLuint(boundTexture));
    glUseProgram(GLuint(program));
    glBindVertexArray(GLuint(vertexArray));
}

}  // namespace Plastivox
