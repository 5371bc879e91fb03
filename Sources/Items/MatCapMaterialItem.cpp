#include "Items/MatCapMaterialItem.h"

#include <algorithm>
#include <cstdio>

#include <fmt/format.h>

#include "Items/Attribute.h"
#include "Items/Scene.h"
#include "Items/Units.h"
#include "Shaders/MatCapShader.h"
#include "UserMessages.h"
#include "Viewport.h"

namespace Plastivox {

namespace {

// "Transmittance" may come from a file or an animation beyond its range (or as NaN); the opacity
// must stay within [0, 1], or the revealage of the transparent pass turns negative.
float OpacityOf(float transmittance) {
    if (!(transmittance > 0.0f)) return 1.0f;
    return 1.0f - std::min(transmittance, 1.0f);
}

}  // namespace

MatCapMaterialItem::MatCapMaterialItem(Scene* scene, std::string name)
    : MaterialItem(scene, std::move(name), "MatCapMaterialItem") {
    mAttributes.Add(TransmittanceKey, Attribute(Float{0.0f}))
        .SetMeta("units", Units::Percent)
        .SetMeta("min", 0.0f)
        .SetMeta("max", 1.0f)
        .SetMeta("separator", true);
    mAttributes.Add(MatCapIndexKey, Attribute(Integer{27})).SetMeta("min", Integer{1}).SetMeta("max", Integer{49});
    // Both attributes are flagged changed: this sets the opacity and loads the default matcap.
    Update();
}

MatCapMaterialItem::~MatCapMaterialItem() {
    mMaterialBuffer = Buffer{NoCreate};
    mShader.reset();
}

bool MatCapMaterialItem::AcceptParent(AbstractItem*, AbstractItem*) { return true; }

std::string MatCapMaterialItem::MatCapPath(int index) { return fmt::format("Textures/{:05}.png", index); }

void MatCapMaterialItem::Update() {
    if (const Attribute& transmittance = mAttributes.Get(TransmittanceKey); transmittance.Changed) {
        mOpacity = OpacityOf(transmittance.Get<Float>());
        mIsOpaque = mOpacity == 1.0f;
        mBlockChanged = true;
    }
    if (const Attribute& index = mAttributes.Get(MatCapIndexKey); index.Changed) mLoadMatCap(index.Get<Integer>());
}

void MatCapMaterialItem::mLoadMatCap(int index) {
    // The constructor's own update has loaded the default already when the registry's first
    // processing sees the flags still raised: that picture is not read twice.
    if (mPicture.Image() && index == mLoadedIndex) return;
    // Decoded into a fresh image first: a failure must keep the previous picture.
    const std::string path = MatCapPath(index);
    Image2D decoded;
    std::string error;
    if (!LoadImage(path, decoded, &error)) {
        UserMessages::Report("MatCapMaterialItem: " + error);
        return;
    }
    if (decoded.IsEmpty()) {
        UserMessages::Report("MatCapMaterialItem: " + path + " holds no picture");
        return;
    }
    mPicture.SetImage(std::move(decoded));
    mLoadedIndex = index;
    ++mLoadCount;
}

void MatCapMaterialItem::DrawMesh(const Mesh& mesh, Viewport& viewport, const Matrix4& transformation,
                                  const Matrix4& modelView, const Matrix3&, const Matrix3& viewNormalMatrix,
                                  const Matrix4& projection, const Matrix4& camera, const Buffer& normals,
                                  const Buffer& texCoords) {
    if ((viewport.ViewportPass == 0) != mIsOpaque) return;
    if (!mShader) mShader = MatCapShader::Shared();
    if (mMaterialBuffer.Id() == 0) {
        mMaterialBuffer = Buffer{};
        mMaterialBuffer.SetData(&mOpacity, sizeof mOpacity, BufferUsage::DynamicDraw);
    } else if (mBlockChanged) {
        mMaterialBuffer.SetSubData(0, &mOpacity, sizeof mOpacity);
    }
    mBlockChanged = false;
    MatCapShader& shader = *mShader;
    // The eye is where the camera really is, parents included: the camera matrix's inverse.
    const Vector3 eye{Math::Inverted(camera)[3]};
    shader.SetUniform(MatCapShader::ProjectionMatrixLocation, projection)
        .SetUniform(MatCapShader::CameraMatrixLocation, camera)
        .SetUniform(MatCapShader::TransformationMatrixLocation, transformation)
        .SetUniform(MatCapShader::ModelViewMatrixLocation, modelView)
        .SetUniform(MatCapShader::NormalMatrixLocation, viewNormalMatrix)
        .SetUniform(MatCapShader::CameraPosLocation, eye)
        .SetUniform(MatCapShader::SplitNormalsLocation, mSplitNormals)
        .SetUniform(MatCapShader::FlatShadedLocation, mFlatShaded);
    mMaterialBuffer.BindBase(BufferTarget::ShaderStorage, MatCapShader::MaterialBinding);
    normals.BindBase(BufferTarget::ShaderStorage, MatCapShader::PerFaceNormalsBinding);
    texCoords.BindBase(BufferTarget::ShaderStorage, MatCapShader::PerFaceTexCoordsBinding);
    mPicture.Texture().Bind(MatCapShader::MatCapUnit);
    shader.Draw(mesh);
}

void MatCapMaterialItem::SetSplitNormals(const bool& split) { mSplitNormals = split; }

void MatCapMaterialItem::SetFlatShaded(const bool& flat) { mFlatShaded = flat; }

void MatCapMaterialItem::BindPerVertexNormals(const Buffer& buffer) {
    buffer.BindBase(BufferTarget::ShaderStorage, MatCapShader::PerFaceNormalsBinding);
}

void MatCapMaterialItem::BindPerVertexTexCoords(const Buffer& buffer) {
    buffer.BindBase(BufferTarget::ShaderStorage, MatCapShader::PerFaceTexCoordsBinding);
}

}  // namespace Plastivox
