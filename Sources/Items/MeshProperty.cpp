/*
 * Prints operand length mismatches to stderr and nothing more, so callers must bound their own
 * loops.
 */
#include "Items/MeshProperty.h"

#include <cstdio>

#include <fmt/format.h>

namespace Plastivox {

void ReportMeshPropertyMismatch(const char* operation, std::size_t a, std::size_t b) {
    // The last number is the smaller count: 5 and 3 print 3.
    fmt::print(stderr, "{}: operands have {} and {} elements; only the first {} are used\n", operation, a, b,
               a < b ? a : b);
}

}  // namespace Plastivox
