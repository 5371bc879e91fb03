// BenchApplication.h: BenchApplication, the one Qt application object of the benchmark process,
// shared by every benchmark that builds a window (Qt allows one at a time).
#pragma once

#include <benchmark/benchmark.h>

namespace Plastivox {

class App;
class AppWindow;

// Made on first use on the offscreen platform; lives until the process ends.
App& BenchApplication();

// Starts `window` (made after BenchApplication) headless at 1280 x 720 on the run directory's data;
// false (the benchmark marked skipped) when it does not start.
bool StartHeadlessWindow(AppWindow& window, benchmark::State& state);

// Builds the font atlas of the current ImGui context: without a renderer nothing else does, and
// a frame drawn without a renderer still needs the glyph metrics.
void BuildFontAtlas();

}  // namespace Plastivox
