// AttributeEditorBenchmark.cpp: one headless ImGui frame of the attribute editor alone, showing
// the selected items of scenes of growing size, in a window about 40 rows high.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include "AppWindow.h"
#include "BenchApplication.h"
#include "NestedNullScene.h"
#include "Panels/AttributeEditor.h"

namespace Plastivox {
namespace {

void BM_AttributeEditorFrame(benchmark::State& state) {
    BenchApplication();  // before the window: Qt needs its application first
    AppWindow window;
    if (!StartHeadlessWindow(window, state)) return;
    FillNestedNullScene(int(state.range(0)), int(state.range(1)));
    ImGui::SetCurrentContext(window.Integration().Context());
    ImGuiIO& io = ImGui::GetIO();
    BuildFontAtlas();
    const float rowHeight = ImGui::GetFrameHeightWithSpacing();
    const auto frame = [&] {
        io.DeltaTime = 1.0f / 60.0f;
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2{900.0f, 40.0f});
        ImGui::SetNextWindowSize(ImVec2{420.0f, rowHeight * 40.0f});
        ImGui::Begin("Attribute Editor");
        AttributeEditor::Draw();
        ImGui::End();
        ImGui::EndFrame();
    };
    for (int warm = 0; warm < 3; ++warm) frame();
    for (auto _ : state) frame();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AttributeEditorFrame)
    ->ArgNames({"items", "selected"})
    ->Args({100, 10})
    ->Args({10'000, 100})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace Plastivox
