// Assert.h: PLASTIVOX_ASSERT, the fatal assertion for programming errors.
//
// The message names the condition and the source location, in the form
// "Assertion <condition> failed at <file>:<line>", followed by an optional formatted detail;
// it goes to the error output and the process aborts. Bad input data is never asserted on:
// readers report it as an error instead.
#pragma once

#include <string>

#include <fmt/format.h>

namespace Plastivox {
[[noreturn]] void AssertionFailed(const char* condition, const char* file, int line, const std::string& detail);
}

#define PLASTIVOX_ASSERT(condition, ...)                                                            \
    do {                                                                                            \
        if (!(condition))                                                                           \
            ::Plastivox::AssertionFailed(#condition, __FILE__, __LINE__, ::fmt::format("" __VA_ARGS__)); \
    } while (false)
