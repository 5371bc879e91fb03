// IdleFrameBenchmark.cpp: one frame of the main window with nothing changed (the interface
// pass, the animation frame and the change test), headless, over scenes of growing size.
#include <memory>

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include "App.h"
#include "BenchApplication.h"
#include "AppWindow.h"
#include "Items/NullItem.h"
#include "Items/Registry.h"
#include "Items/Scene.h"

namespace Plastivox {
namespace {

void BM_IdleFrame(benchmark::State& state) {
    BenchApplication();  // before the window: Qt needs its application first
    AppWindow window;
    if (!StartHeadlessWindow(window, state)) return;
    for (int i = 0; i < state.range(0); ++i)
        Registry::AddItem(new NullItem(Registry::SceneRoot, "Null", Color4{1.0f}, Color4{1.0f}), false);
    Registry::ProcessChanges();
    SceneChanged = false;
    for (int warm = 0; warm < 3; ++warm) window.RunFrame();
    for (auto _ : state) window.RunFrame();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IdleFrame)->ArgName("items")->Arg(100)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace Plastivox
