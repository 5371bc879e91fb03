// BenchGLContext.h: the offscreen OpenGL 4.6 context of the GL benchmarks.
#pragma once

#include <string>

namespace Plastivox::Bench {

// Makes the benchmarks' own offscreen context current (made once per process, with the Qt
// application it needs). Returns an empty string when it is current, else why there is none (no
// display: run under scripts/with-display.sh; or no OpenGL 4.6), for SkipWithError.
std::string MakeGLContextCurrent();

}  // namespace Plastivox::Bench
