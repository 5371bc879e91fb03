// ShapeCanvas.h: class Plastivox::ShapeCanvas, the immediate-mode drawer of gizmos: named shapes
// of lines, loops, segments, triangle fans or points, placed by a matrix stack, styled by a
// current style and drawn with the canvas's own WireShader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <tsl/ordered_map.h>

#include "Core/Math.h"
#include "Core/MeshData.h"
#include "Items/CanvasHandle.h"
#include "Items/CanvasShape.h"
#include "Items/ShapeStyle.h"

namespace Plastivox {

class WireShader;

// A caller opens a named shape, appends points, closes it; Draw draws every shape each frame in
// the order the shapes were first opened. Shapes persist until removed or cleared, so gizmo code
// rebuilds them only when its item changes.
//
// Open/closed discipline: BeginShape, RemoveShape, Clear and Draw need the canvas closed (Draw
// also an empty matrix stack), the point and handle calls need a shape open. Breaking it is a
// programming error that stops the program with "'EndShape()' is not called.",
// "'BeginShape()' is not called." or "There's no matching 'PopMatrix()' for a 'PushMatrix()'.".
//
// Construction makes no GL call: the shader and the shapes' meshes are created at the first
// Draw, which needs a current OpenGL 4.6 context. Calls that build shapes return the canvas, so
// they chain.
class ShapeCanvas {
public:
    using ShapeMap = tsl::ordered_map<std::string, std::unique_ptr<CanvasShape>>;

    ShapeCanvas();
    ShapeCanvas(const ShapeCanvas&) = delete;
    ShapeCanvas& operator=(const ShapeCanvas&) = delete;
    ShapeCanvas(ShapeCanvas&&) noexcept;
    ShapeCanvas& operator=(ShapeCanvas&&) noexcept;
    ~ShapeCanvas();

    // Opens the named shape. A new name is appended to the draw order; an existing shape keeps
    // its place, handle and mesh and loses its points unless keepPoints is true. Either way the
    // shape's style becomes a copy of the current style placed by the accumulated matrix.
    ShapeCanvas& BeginShape(std::string name, const bool& keepPoints = false);
    ShapeCanvas& EndShape();

    // Accumulated matrix = accumulated matrix x m.
    ShapeCanvas& PushMatrix(const Matrix4& m);
    // Drops the top matrix (nothing on an empty stack). The accumulated matrix is recomputed as
    // the product of the remaining stack, not multiplied by the inverse of the top: a singular
    // matrix (a zero scale) pushed and popped would otherwise leave it NaN for good.
    ShapeCanvas& PopMatrix();

    ShapeCanvas& AddPoints(const std::size_t& count, const Vector3* points);
    ShapeCanvas& AddLine(const Vector3& a, const Vector3& b);
    ShapeCanvas& AddQuad(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d);
    // `segments` points on a circle in the XY plane, starting at centre + (radius, 0, 0) and
    // turning counter-clockwise about Z; the first point is not repeated (draw as a loop).
    ShapeCanvas& AddCircle(const Vector3& centre, float radius, std::size_t segments);
    // Three axis-aligned segments of half length s through p.
    ShapeCanvas& AddCross(float halfSize, const Vector3& p);
    // A triangle fan: apex (x, y + h, z), then the diamond of half width w around the base in
    // the XZ plane, closed by repeating its first corner.
    ShapeCanvas& AddPyramid(float halfWidth, float height, const Vector3& base);

    // On the open shape: a shape without a handle takes this one whole (its owner becomes the
    // shape); a shape with a handle takes only the geometry of its own kind from it, so its
    // callbacks, owner and kind never change.
    ShapeCanvas& SetHandle(CanvasHandle handle);

    // Erases the shape if present; the others keep their order.
    ShapeCanvas& RemoveShape(const std::string& name);
    // Erases all shapes; style, accumulated matrix and stack stay.
    ShapeCanvas& Clear();

    // Style setters write to the open shape's style, or with no shape open to the current style,
    // where they stay for every shape opened later. SetFlags and SetLineMode OR their bits in.
    ShapeCanvas& SetColor(const Color4& color);
    ShapeCanvas& SetPointSize(float size);
    ShapeCanvas& SetLineWidth(float width);
    ShapeCanvas& SetScreenSize(float size);
    ShapeCanvas& SetFlags(std::uint8_t flags);
    ShapeCanvas& SetLineMode(std::uint8_t mode);

    // Draws every shape into the bound framebuffer with the viewport size in pixels, the
    // projection and the camera (view) matrix. Called in the viewport's transparent pass.
    void Draw(const Vector2& viewportSize, const Matrix4& projection, const Matrix4& camera);

    // --- Reading the canvas (tools hit-test the handles; tests check the shapes) ---------------
    bool IsOpen() const { return mOpenShape != nullptr; }
    const ShapeStyle& CurrentStyle() const { return mCurrentStyle; }
    const Matrix4& AccumulatedMatrix() const { return mAccumulatedMatrix; }
    std::size_t StackDepth() const { return mMatrixStack.size(); }
    const ShapeMap& Shapes() const { return mShapes; }
    std::size_t ShapeCount() const { return mShapes.size(); }
    // Null when there is no shape of that name.
    CanvasShape* FindShape(const std::string& name);
    const CanvasShape* FindShape(const std::string& name) const;

    // The primitive a shape of this style is drawn as; `previous` when no rule applies.
    static MeshPrimitive PrimitiveOf(const ShapeStyle& style, MeshPrimitive previous);
    // The screen correction of a constant-screen-size shape: Scale(s) x inverse(Scale(column
    // lengths of the placement)), with s = d x 2 tan(fov / 2) x screen size / viewport width, d
    // the distance from the shape's origin to the camera. The field of view and the camera
    // position are those the projection and the camera matrix were made from. Identity when the
    // view gives no finite scale (zero width, singular camera); a zero-length placement column
    // is left unscaled rather than divided by zero.
    static Matrix4 ScreenCorrectionOf(const ShapeStyle& style, const Vector2& viewportSize, const Matrix4& projection,
                                      const Matrix4& camera);

private:
    CanvasShape& mRequireOpen();
    void mRequireClosed() const;
    ShapeStyle& mTargetStyle();

    ShapeStyle mCurrentStyle;
    CanvasShape* mOpenShape = nullptr;
    ShapeMap mShapes;
    Matrix4 mAccumulatedMatrix{1.0f};
    std::vector<Matrix4> mMatrixStack;
    std::unique_ptr<WireShader> mShader;
};

}  // namespace Plastivox
