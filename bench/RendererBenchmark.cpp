// RendererBenchmark.cpp: the GPU side of meshes and frames. The mesh vertex refresh against a
// plain upload of the same records (after every vertex changed, and after a 100 x 100 patch of a
// 1000 x 1000 grid changed), and the CPU time of preparing a frame (Viewport::Draw of 1,000 cubes
// over ten PBR materials) against a plain GL loop issuing the same draws, uniforms and bindings.
// Each makes its own offscreen context and skips with a message without one.
//
// Goals, in real time: RefreshAll <= 2 x UploadPlain, RefreshPatch <= 0.05 x UploadPlain; in
// thread CPU time: ViewportDrawCpu <= 1.5 x RawDrawFloor.
#include <epoxy/gl.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchGLContext.h"
#include "BenchSupport.h"
#include "Core/Buffer.h"
#include "Core/Math.h"
#include "Geometry/MeshVertex.h"
#include "Items/CameraItem.h"
#include "Items/MeshItem.h"
#include "Items/PBRMaterialItem.h"
#include "Items/Registry.h"
#include "Items/Scene.h"
#include "Shaders/MeshShader.h"
#include "Viewport.h"

namespace Plastivox {
namespace {

// Times two kinds of GPU-facing work, and the place of glFinish decides what is measured. The
// upload and refresh benchmarks work on a grid of Side x Side vertices and wait for the GPU in
// each iteration, so wall time includes the transfer. The two frame benchmarks build the same
// CubeScene, prepare everything before the loop and wait only outside it, so their time is that of
// issuing commands. The GL context has to be current before a buffer, mesh or viewport is made.
// Scenes live in the global Registry, so the benchmarks that fill it replace the scene when they
// are done.
constexpr std::uint32_t Side = 1000;
constexpr std::uint32_t PatchSide = 100;

// True means the caller must return at once. An empty string from MakeGLContextCurrent is the
// success case; any other text becomes the skip message.
bool SkipWithoutContext(benchmark::State& state) {
    const std::string why = Bench::MakeGLContextCurrent();
    if (why.empty()) return false;
    state.SkipWithError(why.c_str());
    return true;
}

void BM_VertexUploadPlain(benchmark::State& state) {
    if (SkipWithoutContext(state)) return;
    std::vector<MeshVertex> records(std::size_t(Side) * Side);
    for (std::size_t i = 0; i < records.size(); ++i) records[i].Position = Vector4{float(i), 0.0f, 0.0f, 0.0f};
    {
        Buffer buffer;
        // The storage is allocated once, outside the loop, so an iteration pays only for
        // overwriting 1,000,000 existing records.
        buffer.SetData(std::span<const MeshVertex>{records}, BufferUsage::DynamicDraw);
        for (auto _ : state) {
            buffer.SetSubData(0, std::span<const MeshVertex>{records});
            // GL may queue the upload and return early; waiting here puts the whole transfer
            // inside the iteration.
            glFinish();
        }
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(records.size()));
    state.SetBytesProcessed(state.iterations() * std::int64_t(records.size() * sizeof(MeshVertex)));
}
// Real time is needed because the thread may sleep in glFinish, which CPU time would not count.
BENCHMARK(BM_VertexUploadPlain)->Unit(benchmark::kMillisecond)->UseRealTime();

// Replaces the current scene, so item pointers from an earlier one must not be used afterwards.
// The GPU objects are made here so that the timed refreshes find them in place. Callers do not
// delete the mesh; they end with Registry::NewScene.
MeshItem* GridMesh() {
    Registry::NewScene("World");
    MeshItem* mesh = Bench::AddGridMesh("Grid", Side, Side, [](std::uint32_t x, std::uint32_t z) {
        return Vector3{float(x) * 0.01f, 0.0f, float(z) * 0.01f};
    }, true);
    mesh->CreateGpuObjects();
    return mesh;
}

void BM_MeshGpuRefreshAll(benchmark::State& state) {
    if (SkipWithoutContext(state)) return;
    MeshItem* mesh = GridMesh();
    // The identity list 0 to 999,999 names every vertex. It is filled before the loop, so building
    // it costs the measurement nothing.
    IndexList all(mesh->VertexData().size());
    for (std::uint32_t v = 0; v < all.size(); ++v) all[v] = v;
    for (auto _ : state) {
        mesh->RefreshVertexBuffers(all);
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(all.size()));
    Registry::NewScene("World");
}
BENCHMARK(BM_MeshGpuRefreshAll)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MeshGpuRefreshPatch(benchmark::State& state) {
    if (SkipWithoutContext(state)) return;
    MeshItem* mesh = GridMesh();
    // The list the mesh's update refreshes after a patch moved: the vertices of the faces around it.
    IndexList patch;
    // The index z * Side + x relies on the grid being numbered row by row: the patch runs from
    // 450,450 to 549,549. It lies well inside the border, so it has neighbours on all sides.
    for (std::uint32_t z = 450; z < 450 + PatchSide; ++z)
        for (std::uint32_t x = 450; x < 450 + PatchSide; ++x) patch.push_back(z * Side + x);
    // Going from vertices to their faces and back adds the ring around the patch. If faces join
    // only neighbouring grid points, that gives at most 102 x 102 = 10,404 vertices for the 10,000
    // in the patch. The search stays outside the timed loop.
    const IndexList vertices = mesh->GetVerticesOfFaces(mesh->GetFacesOfVertices(patch));
    for (auto _ : state) {
        mesh->RefreshVertexBuffers(vertices);
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(vertices.size()));
    // Reports the real size of the widened list, which is needed to judge the time against the
    // upload of 1,000,000 records.
    state.counters["vertices"] = double(vertices.size());
    Registry::NewScene("World");
}
BENCHMARK(BM_MeshGpuRefreshPatch)->Unit(benchmark::kMillisecond)->UseRealTime();

// 1,000 cubes on a 10 x 10 x 10 lattice in front of the camera, over ten PBR materials.
struct CubeScene {
    CubeScene() {
        Registry::NewScene("World");
        camera = new CameraItem(Registry::SceneRoot, "Camera", 60.0f, 1.0f, 0.1f, 1000.0f);
        Registry::AddItem(camera, true);
        view = std::make_unique<Viewport>(camera, nullptr, Range2D{Vector2{0.0f}, Vector2{256.0f}},
                                          Color4{31.0f / 255.0f, 31.0f / 255.0f, 31.0f / 255.0f, 1.0f});
        camera->Attributes().Get(SceneItem::PositionZKey).Set<Float>(40.0f);
        for (const AttributeKey& key : {SceneItem::RotationHKey, SceneItem::RotationPKey, SceneItem::RotationBKey})
            camera->Attributes().Get(key).Set<Float>(0.0f);
        std::vector<PBRMaterialItem*> materials;
        for (int m = 0; m < 10; ++m) {
            auto* material = new PBRMaterialItem(Registry::SceneRoot, "Material");
            Registry::AddItem(material, false);
            material->Attributes().Get(PBRMaterialItem::AlbedoKey).Set<ColorRgb>(Color3{0.1f * float(m), 0.5f, 0.5f});
            materials.push_back(material);
        }
        for (int i = 0; i < 1000; ++i) {
            auto* cube = new MeshItem(Registry::SceneRoot, "Cube");
            cube->Attributes().Get(MeshItem::ObjectKey).Get<File>().Path = "/Cube";
            Registry::AddItem(cube, false);
            // The decimal digits of i are the lattice coordinates: ones for x, tens for y,
            // hundreds for z. Cube 345 lands at x = 5 * 3 - 13.5 = 1.5, y = 4 * 3 - 13.5 = -1.5
            // and z = -9. In x and y the lattice is centred on zero, from -13.5 to 13.5.
            cube->Attributes().Get(SceneItem::PositionXKey).Set<Float>(float(i % 10) * 3.0f - 13.5f);
            cube->Attributes().Get(SceneItem::PositionYKey).Set<Float>(float(i / 10 % 10) * 3.0f - 13.5f);
            cube->Attributes().Get(SceneItem::PositionZKey).Set<Float>(-float(i / 100) * 3.0f);
            for (const AttributeKey& key : {SceneItem::ScaleXKey, SceneItem::ScaleYKey, SceneItem::ScaleZKey})
                cube->Attributes().Get(key).Set<Float>(0.5f);
            // The material follows the ones digit, so each is shared by 100 cubes and two
            // consecutive cubes never have the same one.
            Registry::AssignMaterial(cube->Id, materials[std::size_t(i % 10)]->Id);
            cubes.push_back(cube);
        }
        Registry::ProcessChanges();
        view->Draw();  // the first draw makes the programs and the meshes' GPU objects
        SceneChanged = false;
        // Drains the GPU work of the setup so that it does not run into the timed frames.
        glFinish();
    }
    // The viewport was built on the camera, so it goes before NewScene replaces the scene that
    // holds the camera.
    ~CubeScene() {
        view.reset();
        Registry::NewScene("World");
    }
    // The camera and the cubes are plain pointers to registered items and are not deleted here;
    // only the viewport is owned.
    CameraItem* camera = nullptr;
    std::unique_ptr<Viewport> view;
    std::vector<MeshItem*> cubes;
};

void BM_ViewportDrawCpu(benchmark::State& state) {
    if (SkipWithoutContext(state)) return;
    CubeScene scene;
    // There is no glFinish inside the loop: waiting for the GPU is not part of the cost of
    // preparing a frame.
    for (auto _ : state) scene.view->Draw();
    glFinish();
    state.SetItemsProcessed(state.iterations() * std::int64_t(scene.cubes.size()));
}
BENCHMARK(BM_ViewportDrawCpu)->Unit(benchmark::kMillisecond);

// The same frame as plain GL: per cube the uniforms, bindings and draw its material issues, the
// same state changes and clears around the passes, and the six screen passes.
void BM_RawDrawFloor(benchmark::State& state) {
    if (SkipWithoutContext(state)) return;
    CubeScene scene;
    Viewport& view = *scene.view;
    const Matrix4 projection = scene.camera->ProjectionMatrix();
    const Matrix4 camera = scene.camera->CameraMatrix();
    const std::shared_ptr<MeshShader> shader = MeshShader::Shared();
    // Everything one draw needs, looked up in advance, so that the timed loop touches no items,
    // attributes or matrix products.
    struct Draw {
        GLuint VertexArray;
        GLsizei Count;
        Matrix4 Transformation;
        Matrix4 ModelView;
        Matrix3 NormalMatrix;
        GLuint Block;
        GLuint Normals;
        GLuint TexCoords;
    };
    std::vector<Draw> draws;
    for (MeshItem* cube : scene.cubes) {
        // The cast is unchecked. It holds because CubeScene assigns nothing but PBRMaterialItem
        // objects to its cubes.
        auto* material = static_cast<PBRMaterialItem*>(
            Registry::Find(cube->Attributes().Get(MeshItem::MaterialKey).Get<ItemId>()));
        const Matrix4 t = cube->AbsoluteTransformation();
        // The values fill Draw by position, so their order must follow the order of its fields.
        draws.push_back({cube->TriangleMesh().Id(), cube->TriangleMesh().Count(), t, camera * t,
                         Math::NormalMatrix(t), material->MaterialBuffer().Id(), cube->PerFacePerVertexNormals().Id(),
                         cube->PerFacePerVertexTexCoords().Id()});
    }
    const GLuint program = shader->Id();
    // The camera matrix takes world space to view space, so the last column of its inverse is the
    // camera's position in the world, here (0, 0, 40).
    const Vector3 eye{Math::Inverted(camera)[3]};
    // In these lists the position is the shader output and the value is the attachment it goes to:
    // opaque output 0 writes attachment 1, output 1 writes attachment 3.
    const GLenum opaqueOutputs[] = {GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT3};
    const GLenum transparentOutputs[] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    const GLenum output[] = {GL_COLOR_ATTACHMENT0};
    const GLenum sceneOutput[] = {GL_COLOR_ATTACHMENT1};
    const GLenum corrected[] = {GL_COLOR_ATTACHMENT2};
    const GLenum second[] = {GL_COLOR_ATTACHMENT1};
    const GLuint mainTarget = view.mMainFramebuffer.Id();
    const GLuint post = view.mPostFramebuffer.Id();
    const GLuint transparency = view.mTransparencyFramebuffer.Id();
    auto frame = [&] {
        glBindFramebuffer(GL_FRAMEBUFFER, mainTarget);
        glViewport(0, 0, 256, 256);
        glNamedFramebufferDrawBuffers(mainTarget, 2, opaqueOutputs);
        const float clear[4] = {0.1f, 0.1f, 0.1f, 1.0f};
        const float far[4] = {10000.0f, 10000.0f, 10000.0f, 10000.0f};
        // The number after GL_COLOR is an index into the draw buffer list set above, not an
        // attachment number: 0 clears attachment 1 and 1 clears attachment 3.
        glClearNamedFramebufferfv(mainTarget, GL_COLOR, 0, clear);
        glClearNamedFramebufferfv(mainTarget, GL_COLOR, 1, far);
        const float one = 1.0f;
        glClearNamedFramebufferfv(mainTarget, GL_DEPTH, 0, &one);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        for (const Draw& d : draws) {
            glProgramUniform1i(program, MeshShader::HasEnvironmentLocation, 0);
            // Projection, camera and eye are the same for the whole frame, yet are sent again for
            // each cube. Moving them out of the loop would lower the floor and make the comparison
            // stricter.
            glProgramUniformMatrix4fv(program, MeshShader::ProjectionMatrixLocation, 1, GL_FALSE, &projection[0][0]);
            glProgramUniformMatrix4fv(program, MeshShader::CameraMatrixLocation, 1, GL_FALSE, &camera[0][0]);
            glProgramUniformMatrix4fv(program, MeshShader::TransformationMatrixLocation, 1, GL_FALSE, &d.Transformation[0][0]);
            glProgramUniformMatrix4fv(program, MeshShader::ModelViewMatrixLocation, 1, GL_FALSE, &d.ModelView[0][0]);
            glProgramUniformMatrix3fv(program, MeshShader::NormalMatrixLocation, 1, GL_FALSE, &d.NormalMatrix[0][0]);
            glProgramUniform3fv(program, MeshShader::CameraPosLocation, 1, &eye.x);
            glProgramUniform1i(program, MeshShader::SplitNormalsLocation, 0);
            glProgramUniform1i(program, MeshShader::FlatShadedLocation, 0);
            glBindBufferBase(GL_SHADER_STORAGE_BUFFER, MeshShader::MaterialBinding, d.Block);
            glBindBufferBase(GL_SHADER_STORAGE_BUFFER, MeshShader::PerFaceNormalsBinding, d.Normals);
            glBindBufferBase(GL_SHADER_STORAGE_BUFFER, MeshShader::PerFaceTexCoordsBinding, d.TexCoords);
            glUseProgram(program);
            glBindVertexArray(d.VertexArray);
            glDrawElements(GL_TRIANGLES, d.Count, GL_UNSIGNED_INT, nullptr);
            glBindVertexArray(0);
        }
        // The transparent pass draws nothing here (every material is opaque).
        glDepthMask(GL_FALSE);
        glEnable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glBindFramebuffer(GL_FRAMEBUFFER, transparency);
        glNamedFramebufferDrawBuffers(transparency, 2, transparentOutputs);
        const float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        const float ones[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        glClearNamedFramebufferfv(transparency, GL_COLOR, 0, zero);
        glClearNamedFramebufferfv(transparency, GL_COLOR, 1, ones);
        // Output 0 adds up its sources; output 1 multiplies what is there by one minus the source.
        // Starting from 1, sources of 0.25 and 0.5 leave 1 * 0.75 * 0.5 = 0.375 in either order.
        // The clears to 0 and 1 are the neutral values of the two.
        glBlendFuncSeparatei(0, GL_ONE, GL_ONE, GL_ONE, GL_ONE);
        glBlendFuncSeparatei(1, GL_ZERO, GL_ONE_MINUS_SRC_COLOR, GL_ZERO, GL_ONE_MINUS_SRC_COLOR);
        glBindFramebuffer(GL_FRAMEBUFFER, mainTarget);
        glNamedFramebufferDrawBuffers(mainTarget, 1, sceneOutput);
        glDisable(GL_DEPTH_TEST);
        // glBlendFunc sets all draw buffers at once, which also replaces the two per-buffer
        // functions above.
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        view.mAccumTexture.Bind(0);
        view.mAlphaTexture.Bind(1);
        view.mOITCompositeShader.Draw(view.mFullScreenQuad);
        glNamedFramebufferDrawBuffers(mainTarget, 1, corrected);
        view.mSceneTexture.Bind(0);
        view.mColorCorrectionShader.Draw(view.mFullScreenQuad);
        glDisable(GL_BLEND);
        glBindFramebuffer(GL_FRAMEBUFFER, post);
        glNamedFramebufferDrawBuffers(post, 1, output);
        glClearNamedFramebufferfv(post, GL_COLOR, 0, zero);
        view.mCorrectedTexture.Bind(0);
        view.mSMAAEdgeShader.Draw(view.mFullScreenQuad);
        glNamedFramebufferDrawBuffers(post, 1, second);
        // Draw buffer 0 now means attachment 1, so this clear leaves the result of the edge pass
        // in attachment 0 intact.
        glClearNamedFramebufferfv(post, GL_COLOR, 0, zero);
        view.mEdgesTexture.Bind(0);
        view.mAreaTexture.Bind(1);
        view.mSearchTexture.Bind(2);
        view.mSMAABlendShader.Draw(view.mFullScreenQuad);
        glBindFramebuffer(GL_FRAMEBUFFER, mainTarget);
        glNamedFramebufferDrawBuffers(mainTarget, 1, output);
        glClearNamedFramebufferfv(mainTarget, GL_COLOR, 0, zero);
        view.mCorrectedTexture.Bind(0);
        view.mBlendTexture.Bind(1);
        view.mSMAANeighborhoodShader.Draw(view.mFullScreenQuad);
        // Depth writes must be back on before the next frame: the mask also applies to clears, so
        // with it off the depth clear at the start would have no effect.
        glDepthMask(GL_TRUE);
        glEnable(GL_BLEND);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
    };
    frame();  // the driver builds its code for these states at their first use
    glFinish();
    for (auto _ : state) frame();
    glFinish();
    // One item is one cube, as in BM_ViewportDrawCpu, so the two item rates compare directly.
    state.SetItemsProcessed(state.iterations() * std::int64_t(draws.size()));
}
BENCHMARK(BM_RawDrawFloor)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace Plastivox
