/*
 * Bakes a lookup texture by drawing one quad with the bake shader, and caches the results per GL
 * context, table size and sample count. The first table of a context also hooks that context's
 * destruction signal, which later removes the context's entries while its GL names can still be
 * deleted. The cache is one process-wide object without a lock.
 */
#include "Items/BrdfTable.h"

#include <algorithm>
#include <map>
#include <memory>
#include <tuple>

#include <QObject>
#include <QOffscreenSurface>
#include <QOpenGLContext>

#include "Core/Assert.h"
#include "Core/Buffer.h"
#include "Core/Framebuffer.h"
#include "Core/GLState.h"
#include "Core/GLStateGuard.h"
#include "Core/Mesh.h"
#include "Core/Renderbuffer.h"
#include "Shaders/BRDFBakeShader.h"

namespace Plastivox {

namespace {

struct Table {
    Texture2D Texture{NoCreate};
};

using Key = std::tuple<const QOpenGLContext*, int, int>;

struct Tables {
    // The context is part of the key because a texture name belongs to its context. Entries must
    // not outlive the context: a later one could be allocated at the same address and would find
    // names that are not its own.
    std::map<Key, std::unique_ptr<Table>> ByKey;
    std::size_t Baked = 0;
};

Tables& AllTables() {
    static Tables tables;
    return tables;
}

// Deletes the context's tables with the context current: Qt destroys the native context right
// after this signal, and a GL name must go while its context is current.
void ReleaseTablesOf(QOpenGLContext* context) {
    Tables& tables = AllTables();
    QOpenGLContext* previous = QOpenGLContext::currentContext();
    QSurface* previousSurface = previous ? previous->surface() : nullptr;
    // Declared outside the branch so that the surface lives until doneCurrent below.
    std::unique_ptr<QOffscreenSurface> surface;
    if (previous != context) {
        surface = std::make_unique<QOffscreenSurface>();
        surface->setFormat(context->format());
        surface->create();
        if (!context->makeCurrent(surface.get())) {
            // No way to make it current: drop the names with the context.
            for (auto it = tables.ByKey.begin(); it != tables.ByKey.end();)
                it = std::get<0>(it->first) == context ? (it->second->Texture.Release(), tables.ByKey.erase(it)) : std::next(it);
            return;
        }
    }
    // erase returns the following iterator, so the loop advances by itself only past entries it
    // keeps.
    for (auto it = tables.ByKey.begin(); it != tables.ByKey.end();)
        it = std::get<0>(it->first) == context ? tables.ByKey.erase(it) : std::next(it);
    if (previous != context) {
        context->doneCurrent();
        if (previous && previousSurface) previous->makeCurrent(previousSurface);
    }
}

}  // namespace

// Needs a current context. A block size positive in both directions limits the drawing to that
// rectangle, and the other texels keep the clear colour; otherwise the whole table is drawn.
Texture2D BrdfTable::BakeNew(int size, int samples, Vector2i blockOffset, Vector2i blockSize) {
    // Declared first and so destroyed last, after the temporary GL objects below have gone.
    GLStateGuard guard{GLState::All};
    Texture2D texture;
    texture.SetStorage(1, TextureFormat::RGB16F, Vector2i{size})
        .SetWrapping(SamplerWrapping::ClampToEdge)
        .SetMinificationFilter(SamplerFilter::Linear, SamplerMipmap::Linear)
        .SetMagnificationFilter(SamplerFilter::Linear);
    Renderbuffer depth;
    depth.SetStorage(TextureFormat::DepthComponent24, Vector2i{size});
    Framebuffer framebuffer{Vector2i{size}};
    framebuffer.AttachRenderbuffer(FramebufferAttachment::Depth(), depth)
        .AttachTexture(FramebufferAttachment::Color(0), texture, 0)
        .MapForDraw({0});
    GLState::Disable(GLFeature::Blending);
    // Clearing obeys the scissor box and the write masks, so these are set before Clear; a setting
    // left by the caller could keep part of the new texture from being cleared.
    GLState::Disable(GLFeature::ScissorTest);
    GLState::Enable(GLFeature::DepthTest);
    GLState::SetDepthMask(true);
    GLState::SetColorMask(true, true, true, true);
    GLfloat clearDepth = 1.0f;
    // The previous clear depth is read from GL and put back by hand once the clear is done.
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &clearDepth);
    GLState::SetClearDepth(1.0f);
    framebuffer.Clear(FramebufferClear::Color | FramebufferClear::Depth);
    GLState::SetClearDepth(clearDepth);

    // A strip of four vertices, position then texture coordinate.
    const float quad[] = {-1.0f, 1.0f, 0.0f, 1.0f, -1.0f, -1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, -1.0f, 1.0f, 0.0f};
    Buffer vertices;
    vertices.SetData(quad, sizeof quad);
    Mesh mesh{MeshPrimitive::TriangleStrip};
    // Each vertex is four floats, 16 bytes: the position at byte 0 and the texture coordinate at
    // byte 8.
    mesh.AddVertexBuffer(std::move(vertices), 0, 16, {VertexAttribute{0, 2, VertexType::Float, 0}, VertexAttribute{1, 2, VertexType::Float, 8}})
        .SetCount(4);
    BRDFBakeShader shader;
    shader.SetUniform(BRDFBakeShader::SampleCountLocation, GLint(samples));
    framebuffer.Bind();
    // The scissor is set only after the clear, so that even a block bake starts from a fully
    // cleared texture.
    if (blockSize.x > 0 && blockSize.y > 0) {
        GLState::Enable(GLFeature::ScissorTest);
        GLState::SetScissor(blockOffset, blockSize);
    }
    shader.Draw(mesh);
    return texture;
}

const Texture2D& BrdfTable::ForCurrentContext(const BakeQuality& quality) {
    QOpenGLContext* context = QOpenGLContext::currentContext();
    PLASTIVOX_ASSERT(context, "BrdfTable::ForCurrentContext(): no current GL context");
    // Clamped before the key is built, so requests that end up with the same numbers share a
    // table: sizes 16384 and 20000 both give 16384.
    const BakeQuality q = quality.Sanitized(16384);
    Tables& tables = AllTables();
    const Key key{context, q.BrdfSize, q.BrdfSamples};
    auto it = tables.ByKey.find(key);
    if (it != tables.ByKey.end()) return it->second->Texture;
    // Looked up before the new entry is added, so the signal is connected once for all of the
    // context's tables rather than once per table.
    const bool firstOfContext = std::none_of(tables.ByKey.begin(), tables.ByKey.end(),
                                             [&](const auto& entry) { return std::get<0>(entry.first) == context; });
    // A direct connection runs the release inside the signal, while the native context still
    // exists; a queued one would run too late.
    if (firstOfContext)
        QObject::connect(context, &QOpenGLContext::aboutToBeDestroyed, context, [context] { ReleaseTablesOf(context); },
                         Qt::DirectConnection);
    auto table = std::make_unique<Table>();
    // The bake finishes before anything is inserted, so an exception from it leaves neither an
    // empty entry nor a raised count.
    table->Texture = BakeNew(q.BrdfSize, q.BrdfSamples);
    ++tables.Baked;
    return tables.ByKey.emplace(key, std::move(table)).first->second->Texture;
}

// Counts the bakes made for the cache; direct calls of BakeNew are not included, and releasing
// tables does not lower it.
std::size_t BrdfTable::BakeCount() { return AllTables().Baked; }

}  // namespace Plastivox
