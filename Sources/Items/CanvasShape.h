// CanvasShape.h: struct Plastivox::CanvasShape, one named shape of a ShapeCanvas: its style,
// points, handle and the GL mesh its points are drawn from.
#pragma once

#include <vector>

#include "Core/Buffer.h"
#include "Core/Math.h"
#include "Core/Mesh.h"
#include "Items/CanvasHandle.h"
#include "Items/ShapeStyle.h"

namespace Plastivox {

// The canvas owns its shapes behind stable addresses (a handle points back at its shape), so a
// shape is neither copied nor moved. The GL objects are made at the shape's first draw.
struct CanvasShape {
    ShapeStyle Style;
    std::vector<Vector3> Points;  // in the shape's own coordinates
    CanvasHandle Handle;

    // The primitive of the last draw; triangles until the first draw sets it.
    MeshPrimitive Primitive = MeshPrimitive::Triangles;
    // One vertex buffer per shape, refilled in place at every draw, so a shape that is drawn
    // every frame keeps one buffer rather than a new one per frame.
    Buffer VertexBuffer{NoCreate};
    Mesh GLMesh{NoCreate};

    CanvasShape() = default;
    CanvasShape(const CanvasShape&) = delete;
    CanvasShape& operator=(const CanvasShape&) = delete;
};

}  // namespace Plastivox
