/*
 * Prints the condition, location and any detail to stderr, flushing first because abort() need not
 * write out buffered text.
 */
#include "Core/Assert.h"

#include <cstdio>
#include <cstdlib>

namespace Plastivox {

void AssertionFailed(const char* condition, const char* file, int line, const std::string& detail) {
    std::fprintf(stderr, "Assertion %s failed at %s:%d\n", condition, file, line);
    if (!detail.empty()) std::fprintf(stderr, "%s\n", detail.c_str());
    std::fflush(stderr);
    std::abort();
}

}  // namespace Plastivox
