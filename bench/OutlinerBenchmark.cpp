// OutlinerBenchmark.cpp: one headless ImGui frame of the outliner alone, over scenes of growing
// size, in a window about 40 rows high.
#include <memory>

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <imgui.h>

#include "App.h"
#include "BenchApplication.h"
#include "AppWindow.h"
#include "NestedNullScene.h"
#include "Panels/ItemList.h"

namespace Plastivox {
namespace {

void BM_OutlinerFrame(benchmark::State& state) {
    BenchApplication();  // before the window: Qt needs its application first
    AppWindow window;
    if (!StartHeadlessWindow(window, state)) return;
    if (!window.Outliner()) {
        state.SkipWithError("the window has no outliner");
        return;
    }
    FillNestedNullScene(int(state.range(0)), int(state.range(1)));
    ImGui::SetCurrentContext(window.Integration().Context());
    ImGuiIO& io = ImGui::GetIO();
    BuildFontAtlas();
    const float rowHeight = ImGui::GetFrameHeight();
    const auto frame = [&] {
        io.DeltaTime = 1.0f / 60.0f;
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2{8.0f, 40.0f});
        ImGui::SetNextWindowSize(ImVec2{320.0f, rowHeight * 40.0f});
        const ImGuiID id = ImGui::GetID("Outliner");
        if (ImGui::Begin("Outliner")) (*window.Outliner())(id, ImVec2{0.0f, 0.0f});
        ImGui::End();
        ImGui::EndFrame();
    };
    for (int warm = 0; warm < 3; ++warm) frame();
    for (auto _ : state) frame();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OutlinerFrame)->ArgNames({"items", "selected"})->Args({100, 10})->Args({10'000, 100})->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace Plastivox
