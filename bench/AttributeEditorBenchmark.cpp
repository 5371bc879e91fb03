// AttributeEditorBenchmark.cpp: one headless frame of the main window with the attribute editor
// showing the selected items of a scene, about 40 rows high, over scenes of growing size.
#include <algorithm>

#include <benchmark/benchmark.h>
#include <imgui.h>

#include "AppWindow.h"
#include "BenchApplication.h"
#include "Items/NullItem.h"
#include "Items/Registry.h"
#include "Items/Scene.h"

namespace Plastivox {
namespace {

void BM_AttributeEditorFrame(benchmark::State& state) {
    BenchApplication();
    AppWindow window;
    window.SetDataDirectory(PLASTIVOX_RUN_DIR "/");
    window.resize(1280, 720);
    if (!window.InitializeHeadless()) {
        state.SkipWithError("the window did not start (data folder missing?)");
        return;
    }
    std::vector<std::uint64_t> ids;
    for (int i = 0; i < state.range(0); ++i)
        ids.push_back(Registry::AddItem(new NullItem(Registry::SceneRoot, "Null", Color4{1.0f}, Color4{1.0f}), false));
    Registry::ProcessChanges();
    Registry::Selection.clear();
    const auto selected = static_cast<std::size_t>(std::min<std::int64_t>(state.range(1), state.range(0)));
    for (std::size_t i = 0; i < selected; ++i) Registry::Selection.insert(ids[i]);
    window.RunFrame();
    ImGui::SetWindowSize("Attribute Editor", ImVec2{420.0f, 40.0f * ImGui::GetFrameHeightWithSpacing()});
    SceneChanged = false;
    for (int warm = 0; warm < 3; ++warm) window.RunFrame();
    for (auto _ : state) window.RunFrame();
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(selected));
}
BENCHMARK(BM_AttributeEditorFrame)
    ->ArgNames({"items", "selected"})
    ->Args({100, 10})
    ->Args({10'000, 100})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace Plastivox
