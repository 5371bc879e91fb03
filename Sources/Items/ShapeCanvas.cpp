/*
 * Records named shapes as point lists with a style and draws them through one shader. A caller
 * pushes matrices, opens a shape, adds points and settings, closes it and pops; drawing comes
 * later and needs the shape closed and the stack empty. Two pieces of state steer this: the open
 * shape, which receives points and settings, and the accumulated matrix, which BeginShape copies
 * into the shape. Calls out of order end the program through Fatal, except for a surplus
 * PopMatrix, which is ignored.
 */
#include "Items/ShapeCanvas.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include <epoxy/gl.h>

#include "Core/Buffer.h"
#include "Core/GLState.h"
#include "Core/Mesh.h"
#include "Shaders/WireShader.h"

namespace Plastivox {

namespace {

constexpr const char* ShapeOpenMessage = "'EndShape()' is not called.";
constexpr const char* NoShapeOpenMessage = "'BeginShape()' is not called.";
constexpr const char* StackNotEmptyMessage = "There's no matching 'PopMatrix()' for a 'PushMatrix()'.";

// Misuse of the canvas is a programming error in gizmo code: say what was wrong and stop.
[[noreturn]] void Fatal(const char* message) {
    std::fprintf(stderr, "%s\n", message);
    // abort need not flush open streams, so the message is pushed out first.
    std::fflush(stderr);
    std::abort();
}

}  // namespace

ShapeCanvas::ShapeCanvas() = default;

// Shapes are held by pointer, so the open-shape pointer and each handle's Owner stay valid when
// the map moves. The source is left with no open shape and an identity matrix, the product of an
// empty stack.
ShapeCanvas::ShapeCanvas(ShapeCanvas&& other) noexcept
    : mCurrentStyle{other.mCurrentStyle},
      mOpenShape{std::exchange(other.mOpenShape, nullptr)},
      mShapes{std::move(other.mShapes)},
      mAccumulatedMatrix{std::exchange(other.mAccumulatedMatrix, Matrix4{1.0f})},
      mMatrixStack{std::move(other.mMatrixStack)},
      mShader{std::move(other.mShader)} {}

// Swapping hands this canvas's former shapes and shader to the other one, which releases them when
// it is destroyed.
ShapeCanvas& ShapeCanvas::operator=(ShapeCanvas&& other) noexcept {
    std::swap(mCurrentStyle, other.mCurrentStyle);
    std::swap(mOpenShape, other.mOpenShape);
    std::swap(mShapes, other.mShapes);
    std::swap(mAccumulatedMatrix, other.mAccumulatedMatrix);
    std::swap(mMatrixStack, other.mMatrixStack);
    std::swap(mShader, other.mShader);
    return *this;
}
ShapeCanvas::~ShapeCanvas() = default;

ShapeCanvas& ShapeCanvas::BeginShape(std::string name, const bool& keepPoints) {
    mRequireClosed();
    auto found = mShapes.find(name);
    // A known name reuses its shape, so its GL objects and its handle carry over from one rebuild
    // to the next.
    if (found == mShapes.end())
        found = mShapes.emplace(std::move(name), std::make_unique<CanvasShape>()).first;
    CanvasShape& shape = *found->second;
    if (!keepPoints) shape.Points.clear();
    // The whole style is replaced, so settings made while the shape was open last time are gone.
    // Placement is fixed here: pushes and pops made after this do not move the shape.
    shape.Style = mCurrentStyle;
    shape.Style.Placement = mAccumulatedMatrix;
    mOpenShape = &shape;
    return *this;
}

ShapeCanvas& ShapeCanvas::EndShape() {
    mRequireOpen();
    mOpenShape = nullptr;
    return *this;
}

ShapeCanvas& ShapeCanvas::PushMatrix(const Matrix4& m) {
    mAccumulatedMatrix = mAccumulatedMatrix * m;
    // The stack keeps the single factors, not the running products, because PopMatrix multiplies
    // the remaining ones up again.
    mMatrixStack.push_back(m);
    return *this;
}

ShapeCanvas& ShapeCanvas::PopMatrix() {
    // A pop without a push is ignored, unlike a push without a pop, which stops Draw.
    if (mMatrixStack.empty()) return *this;
    mMatrixStack.pop_back();
    // Multiplied up again in push order, so the result is bit for bit what the pushes gave.
    mAccumulatedMatrix = Matrix4{1.0f};
    for (const Matrix4& m : mMatrixStack) mAccumulatedMatrix = mAccumulatedMatrix * m;
    return *this;
}

ShapeCanvas& ShapeCanvas::AddPoints(const std::size_t& count, const Vector3* points) {
    CanvasShape& shape = mRequireOpen();
    // With a count of 0 the pointer is not used and may be null, but a shape must still be open.
    if (count != 0) shape.Points.insert(shape.Points.end(), points, points + count);
    return *this;
}

ShapeCanvas& ShapeCanvas::AddLine(const Vector3& a, const Vector3& b) {
    const Vector3 points[]{a, b};
    return AddPoints(2, points);
}

// Adds the corners only, in the given order. Whether a fourth side joins d to a depends on the
// primitive the style selects.
ShapeCanvas& ShapeCanvas::AddQuad(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d) {
    const Vector3 points[]{a, b, c, d};
    return AddPoints(4, points);
}

// Places the points in the XY plane around the centre, turning one offset by a fixed angle so that
// sine and cosine are computed once. Radius 1 with 4 segments gives (1, 0), (0, 1), (-1, 0) and
// (0, -1). The first point is not repeated, so a closed outline needs the loop mode.
ShapeCanvas& ShapeCanvas::AddCircle(const Vector3& centre, float radius, std::size_t segments) {
    CanvasShape& shape = mRequireOpen();
    if (segments == 0) return *this;
    const float angle = Constants::Tau / static_cast<float>(segments);
    const float sine = std::sin(angle);
    const float cosine = std::cos(angle);
    Vector2 offset{radius, 0.0f};
    shape.Points.reserve(shape.Points.size() + segments);
    for (std::size_t i = 0; i != segments; ++i) {
        shape.Points.push_back(centre + Vector3{offset, 0.0f});
        offset = Vector2{cosine * offset.x - sine * offset.y, sine * offset.x + cosine * offset.y};
    }
    return *this;
}

ShapeCanvas& ShapeCanvas::AddCross(float s, const Vector3& p) {
    const Vector3 points[]{{p.x - s, p.y, p.z}, {p.x + s, p.y, p.z}, {p.x, p.y - s, p.z},
                           {p.x, p.y + s, p.z}, {p.x, p.y, p.z - s}, {p.x, p.y, p.z + s}};
    return AddPoints(6, points);
}

ShapeCanvas& ShapeCanvas::AddPyramid(float w, float h, const Vector3& base) {
    const float x = base.x, y = base.y, z = base.z;
    // Ordered for a triangle fan: the apex, four base corners at distance w along X and Z, then
    // the first corner again to close the fourth side. The base itself has no face.
    const Vector3 points[]{{x, y + h, z}, {x + w, y, z}, {x, y, z + w}, {x - w, y, z}, {x, y, z - w}, {x + w, y, z}};
    return AddPoints(6, points);
}

ShapeCanvas& ShapeCanvas::SetHandle(CanvasHandle handle) {
    CanvasShape& shape = mRequireOpen();
    CanvasHandle& installed = shape.Handle;
    // The switch is on the handle already installed. The first call stores the whole handle; later
    // ones copy only the geometry for the installed kind, so whatever else was set on it survives
    // a rebuild. Callers should pass the same kind each time.
    switch (installed.Kind) {
        case HandleKind::None:
            installed = std::move(handle);
            installed.Owner = &shape;
            break;
        case HandleKind::Box:
            installed.BoxMin = handle.BoxMin;
            installed.BoxMax = handle.BoxMax;
            break;
        case HandleKind::Capsule:
            installed.CapsuleStart = handle.CapsuleStart;
            installed.CapsuleEnd = handle.CapsuleEnd;
            installed.CapsuleRadius = handle.CapsuleRadius;
            break;
    }
    return *this;
}

ShapeCanvas& ShapeCanvas::RemoveShape(const std::string& name) {
    // Removing the open shape would leave mOpenShape dangling, so it has to be closed first. An
    // unknown name changes nothing.
    mRequireClosed();
    mShapes.erase(name);  // erase, not unordered_erase: the others keep their order
    return *this;
}

ShapeCanvas& ShapeCanvas::Clear() {
    mRequireClosed();
    // Only the shapes go; the current style and the matrix stack stay.
    mShapes.clear();
    return *this;
}

ShapeCanvas& ShapeCanvas::SetColor(const Color4& color) {
    mTargetStyle().Color = color;
    return *this;
}

ShapeCanvas& ShapeCanvas::SetPointSize(float size) {
    mTargetStyle().PointSize = size;
    return *this;
}

ShapeCanvas& ShapeCanvas::SetLineWidth(float width) {
    mTargetStyle().LineWidth = width;
    return *this;
}

ShapeCanvas& ShapeCanvas::SetScreenSize(float size) {
    mTargetStyle().ScreenSize = size;
    return *this;
}

ShapeCanvas& ShapeCanvas::SetFlags(std::uint8_t flags) {
    // Flags are added, not replaced: passing 0 changes nothing, and no bit can be taken out this
    // way.
    mTargetStyle().DrawFlags |= flags;
    return *this;
}

ShapeCanvas& ShapeCanvas::SetLineMode(std::uint8_t mode) {
    // Modes add up in the same way; PrimitiveOf decides which bit wins.
    mTargetStyle().LineMode |= mode;
    return *this;
}

void ShapeCanvas::Draw(const Vector2& viewportSize, const Matrix4& projection, const Matrix4& camera) {
    mRequireClosed();
    if (!mMatrixStack.empty()) Fatal(StackNotEmptyMessage);
    if (mShapes.empty()) return;
    // Created at the first draw that has shapes, so a canvas can be filled before a GL context
    // exists.
    if (!mShader) mShader = std::make_unique<WireShader>();

    for (auto it = mShapes.begin(); it != mShapes.end(); ++it) {
        CanvasShape& shape = *it->second;
        ShapeStyle& style = shape.Style;

        shape.Primitive = PrimitiveOf(style, shape.Primitive);
        // An id of 0 marks a shape that has not been drawn yet. The layout is one attribute of
        // three floats, tightly packed as in Points.
        if (shape.GLMesh.Id() == 0) {
            shape.VertexBuffer = Buffer{};
            shape.GLMesh = Mesh{shape.Primitive};
            shape.GLMesh.AddVertexBuffer(shape.VertexBuffer, 0, sizeof(Vector3),
                                         {VertexAttribute{0, 3, VertexType::Float, 0}});
        }
        // The points are uploaded on each draw, so edits need no changed flag. The count is set
        // along with them because it may differ from the last draw.
        shape.VertexBuffer.SetData(shape.Points.data(), shape.Points.size() * sizeof(Vector3), BufferUsage::StaticDraw);
        shape.GLMesh.SetPrimitive(shape.Primitive).SetCount(static_cast<GLsizei>(shape.Points.size()));

        const bool noDepthTest = (style.DrawFlags & ShapeStyle::NoDepthTest) != 0;
        const bool doubleSided = (style.DrawFlags & ShapeStyle::DoubleSided) != 0;
        // Both states are read before either is switched off, so that the lines after the draw can
        // restore them.
        const bool depthWasOn = GLState::IsEnabled(GLFeature::DepthTest);
        const bool cullingWasOn = GLState::IsEnabled(GLFeature::FaceCulling);
        if (noDepthTest) GLState::Disable(GLFeature::DepthTest);
        if (doubleSided) GLState::Disable(GLFeature::FaceCulling);

        // Depends on the camera and the viewport, so it is worked out at each draw and not when
        // the shape is recorded.
        if ((style.DrawFlags & ShapeStyle::ConstantScreenSize) != 0)
            style.ScreenCorrection = ScreenCorrectionOf(style, viewportSize, projection, camera);

        const bool asPoints = (style.DrawFlags & ShapeStyle::AsPoints) != 0;
        const float width = asPoints ? style.PointSize : style.LineWidth;
        // The correction stands rightmost and so acts first, in the shape's own coordinates. It
        // changes the size about the shape's origin without moving where Placement puts it.
        mShader->SetModelViewProjectionMatrix(projection * camera * style.Placement * style.ScreenCorrection)
            .SetDimensions(viewportSize)
            .SetPointSize(style.PointSize)
            .SetLineWidth(width)
            .SetLineColor(style.Color);
        WireShader::SetGLLineWidth(width);
        mShader->Draw(shape.GLMesh);

        // Put back what the viewport had, which is both switched on in its normal state.
        if (doubleSided) GLState::SetFeature(GLFeature::FaceCulling, cullingWasOn);
        if (noDepthTest) GLState::SetFeature(GLFeature::DepthTest, depthWasOn);
    }
}

CanvasShape* ShapeCanvas::FindShape(const std::string& name) {
    const auto found = mShapes.find(name);
    return found == mShapes.end() ? nullptr : found->second.get();
}

const CanvasShape* ShapeCanvas::FindShape(const std::string& name) const {
    const auto found = mShapes.find(name);
    return found == mShapes.end() ? nullptr : found->second.get();
}

MeshPrimitive ShapeCanvas::PrimitiveOf(const ShapeStyle& style, MeshPrimitive previous) {
    // The order settles combined bits: points win over a fan, and a fan over lines. Segments and
    // Loop count only together with Lines, Segments first. A style with none of these keeps the
    // previous primitive.
    if ((style.DrawFlags & ShapeStyle::AsPoints) != 0) return MeshPrimitive::Points;
    if ((style.LineMode & ShapeStyle::TriangleFan) != 0) return MeshPrimitive::TriangleFan;
    if ((style.LineMode & ShapeStyle::Lines) != 0) {
        if ((style.LineMode & ShapeStyle::Segments) != 0) return MeshPrimitive::Lines;
        if ((style.LineMode & ShapeStyle::Loop) != 0) return MeshPrimitive::LineLoop;
        return MeshPrimitive::LineStrip;
    }
    return previous;
}

Matrix4 ShapeCanvas::ScreenCorrectionOf(const ShapeStyle& style, const Vector2& viewportSize, const Matrix4& projection,
                                        const Matrix4& camera) {
    // The camera matrix is the inverse of the camera's absolute transformation, so inverting it
    // gives the camera position back; the projection's [0][0] is 1 / tan(fov / 2) of the
    // horizontal field of view.
    const Vector3 cameraPosition = Math::TranslationPart(Math::Inverted(camera));
    const float distance = glm::length(Math::TranslationPart(style.Placement) - cameraPosition);
    const float visibleWidth = 2.0f / projection[0][0];
    // Makes one unit of the shape span ScreenSize pixels across. With a 90 degree field of view
    // [0][0] is 1, so at distance 10 the view is 20 units wide; for size 100 in a viewport 1000
    // wide, s is 10 * 2 * 100 / 1000 = 2, a tenth of the width.
    const float s = distance * visibleWidth * style.ScreenSize / viewportSize.x;
    // A viewport of zero width makes s infinite or not a number; the shape then keeps its own
    // size.
    if (!std::isfinite(s)) return Matrix4{1.0f};

    Vector3 columnScale = Math::ScalingPart(style.Placement);
    // Writing the test as not greater than 0 also catches NaN. Such columns count as 1, which
    // avoids dividing by zero below.
    for (int i = 0; i != 3; ++i)
        if (!(columnScale[i] > 0.0f) || !std::isfinite(columnScale[i])) columnScale[i] = 1.0f;
    // Dividing by the placement's scale cancels it: a placement scaled by 4 gets s / 4 here and
    // ends up at s.
    return Math::Scaling(Vector3{s}) * Math::Scaling(Vector3{1.0f} / columnScale);
}

CanvasShape& ShapeCanvas::mRequireOpen() {
    if (mOpenShape == nullptr) Fatal(NoShapeOpenMessage);
    return *mOpenShape;
}

void ShapeCanvas::mRequireClosed() const {
    if (mOpenShape != nullptr) Fatal(ShapeOpenMessage);
}

// With a shape open, the setters change that shape alone. Otherwise they change the style that
// later BeginShape calls copy, and shapes already recorded keep theirs.
ShapeStyle& ShapeCanvas::mTargetStyle() { return mOpenShape != nullptr ? mOpenShape->Style : mCurrentStyle; }

}  // namespace Plastivox
