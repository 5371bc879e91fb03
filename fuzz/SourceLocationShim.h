// SourceLocationShim.h: std::source_location for clang 14 on GCC 12's standard library, which
// declares it only for compilers with __builtin_source_location. Forced into every file of the
// fuzz build (the program's GL and resource code takes source locations for its messages);
// locations then read as empty, which only the messages of aborts would show.
#pragma once

#if defined(__clang__) && !__has_builtin(__builtin_source_location)
#include <cstdint>

namespace std {
struct source_location {
    // constexpr, not consteval: clang 14 refuses consteval functions as default arguments.
    static constexpr source_location current() noexcept { return {}; }
    constexpr std::uint_least32_t line() const noexcept { return 0; }
    constexpr std::uint_least32_t column() const noexcept { return 0; }
    constexpr const char* file_name() const noexcept { return ""; }
    constexpr const char* function_name() const noexcept { return ""; }
};
}  // namespace std
#endif
