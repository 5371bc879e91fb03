// BenchApplication.h: BenchApplication, the one Qt application object of the benchmark process,
// shared by every benchmark that builds a window (Qt allows one at a time).
#pragma once

namespace Plastivox {

class App;

// Made on first use on the offscreen platform; lives until the process ends.
App& BenchApplication();

}  // namespace Plastivox
