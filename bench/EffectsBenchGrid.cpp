/*
 * Finds the benchmark grid by name or builds it on first use, then picks up its stack from the
 * mesh's children; removal goes through the registry's pending set.
 */
#include "EffectsBenchGrid.h"

#include <cmath>

#include "BenchSupport.h"

namespace Plastivox::Bench {

namespace {
constexpr const char* kMeshName = "Effects Benchmark Grid";
}

EffectsBenchGrid EffectsBenchGrid::Get() {
    EffectsBenchGrid grid;
    grid.Mesh = dynamic_cast<MeshItem*>(Registry::FindByName(kMeshName));
    if (!grid.Mesh) {
        if (!Registry::SceneRoot) Registry::NewScene("World");
        grid.Mesh = AddGridMesh(kMeshName, Side, Side, [](std::uint32_t x, std::uint32_t z) {
            // Dividing by Side, not Side - 1, runs u and w from -0.5 to 0.499 (999 / 1000 - 0.5).
            const float u = float(x) / Side - 0.5f, w = float(z) / Side - 0.5f;
            return Vector3{u, 0.3f * std::sin(12.0f * u) * std::cos(9.0f * w), w};
        }, true);
        AddBoundStack(grid.Mesh);
    }
    // Runs for a found mesh as well as a new one; with several stacks the last child wins.
    for (SceneItem* child = grid.Mesh->GetFirstChild(); child; child = child->GetNextSibling())
        if (auto* stack = dynamic_cast<DeformStack*>(child)) grid.Stack = stack;
    return grid;
}

void EffectsBenchGrid::Remove(SceneItem* item) {
    // Queued by Id first, so that DeleteItems finds it pending.
    Registry::PendingDelete.insert(item->Id);
    Registry::DeleteItems();
    Registry::ProcessChanges();
}

}  // namespace Plastivox::Bench
