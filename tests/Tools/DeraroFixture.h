// DeraroFixture.h: the tool fixture plus meshes written as small OBJ files, the five tools, and a
// deraro layer made the way the toolbox makes it (CanActivate, then SetActiveTool).
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Effects/VertexMorphEffect.h"
#include "Items/MeshItem.h"
#include "Support/TestFiles.h"
#include "ToolFixture.h"
#include "Tools/DeraroTool.h"
#include "Tools/DeraroToolState.h"

namespace Plastivox::ToolTest {

struct Triangle {
    std::uint32_t A, B, C;
};

struct MeshSource {
    std::vector<Vector3> Vertices;
    std::vector<Triangle> Triangles;
};

// A square grid of (n + 1)^2 vertices from -half to +half on two axes (0 x, 1 y, 2 z), lying in
// the plane of the third axis at 0; two triangles per cell, wound so that their normal points
// along +the third axis.
inline MeshSource Grid(int n, float half, int a = 0, int b = 1) {
    MeshSource grid;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            Vector3 p{0.0f};
            p[a] = -half + 2.0f * half * static_cast<float>(i) / static_cast<float>(n);
            p[b] = -half + 2.0f * half * static_cast<float>(j) / static_cast<float>(n);
            grid.Vertices.push_back(p);
        }
    const auto at = [n](int i, int j) { return static_cast<std::uint32_t>(j * (n + 1) + i); };
    for (int j = 0; j != n; ++j)
        for (int i = 0; i != n; ++i) {
            grid.Triangles.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
            grid.Triangles.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
        }
    return grid;
}

class DeraroFixture : public ToolFixture {
protected:
    void SetUp() override {
        ToolFixture::SetUp();
        CreateTools();
        for (const auto& [id, tool] : ToolMap)
            if (auto* deraro = dynamic_cast<DeraroTool*>(tool)) Tool = deraro;
        mSaved = {BrushRadius, BrushHardness, BrushStrength, BrushSpacing};
    }
    void TearDown() override {
        Tool = nullptr;
        ToolFixture::TearDown();
        BrushRadius = mSaved[0], BrushHardness = mSaved[1], BrushStrength = mSaved[2], BrushSpacing = mSaved[3];
        StrokeState = DeraroStrokeState{};
    }

    MeshItem* AddMesh(const MeshSource& source, const std::string& name = "Mesh") {
        const std::filesystem::path path = mScratch() / ("mesh" + std::to_string(mFiles++) + ".obj");
        {
            std::ofstream out{path};
            out.precision(9);
            for (const Vector3& v : source.Vertices) out << "v " << v.x << ' ' << v.y << ' ' << v.z << '\n';
            for (const Triangle& t : source.Triangles) out << "f " << t.A + 1 << ' ' << t.B + 1 << ' ' << t.C + 1 << '\n';
        }
        auto* mesh = new MeshItem(Registry::SceneRoot, name);
        Registry::AddItem(mesh, true);
        TFile file = mesh->Attributes().Get(MeshItem::ObjectKey).Get<File>();
        file.Path = path.string();
        mesh->Attributes().Get(MeshItem::ObjectKey).Set<File>(file);
        Registry::ProcessChanges();
        return mesh;
    }

    // Selects the mesh, lets the tool choose its layer and activates it, as the toolbox does.
    VertexMorphEffect* Deraro(MeshItem* mesh) {
        Registry::Selection.clear();
        Registry::Select(mesh->Id);
        EXPECT_TRUE(Tool->CanActivate());
        SetActiveTool(Tool->Id);
        Registry::ProcessChanges();
        return Tool->Layer();
    }

    static MeshProperty3& Morph(VertexMorphEffect& layer) { return *layer.GetMorph(); }
    static void SetBool(VertexMorphEffect& layer, const AttributeKey& key, bool value) {
        layer.Attributes().Get(key).Get<Boolean>() = value;
    }
    static void SetBrush(VertexMorphEffect& layer, int type) { layer.Attributes().Get(VertexMorphEffect::BrushKey).Get<Choice>().Selected = type; }

    // One dab at a pose with an exact radius and strength, through the tool's dab path.
    void DabAt(const Vector3& position, const Vector3& normal, float radius, float dabStrength,
               const Vector3& stroke = Vector3{0.0f}) {
        BrushPosition = position;
        BrushNormal = normal;
        BrushWorldRadius = radius;
        StrokeState.DabStrength = dabStrength;
        StrokeState.StrokeDelta = stroke;
        StrokeState.StrokeDistance = glm::length(stroke);
        Tool->ApplyDab();
        Registry::ProcessChanges();
    }

    DeraroTool* Tool = nullptr;

private:
    std::filesystem::path mScratch() {
        if (mDirectory.empty()) mDirectory = Plastivox::Test::ScratchDirectory();
        return mDirectory;
    }
    std::filesystem::path mDirectory;
    int mFiles = 0;
    std::array<float, 4> mSaved{};
};

}  // namespace Plastivox::ToolTest
