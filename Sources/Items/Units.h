// Units.h: Units, the codes of an attribute's "units" metadata, the unit names and scales, and
// the unit-aware reading and showing of numbers. Reading and showing never depend on the
// process locale: the decimal separator is always '.'.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace Plastivox {

struct Units {
    enum Code : int {
        None = 0,
        Percent = 1,
        Degrees = 2,
        Distance = 3,
    };

    static constexpr std::array<const char*, 7> UnitNames{"nm", "um", "mm", "cm", "m", "km", "Mm"};
    static constexpr std::array<float, 7> UnitScales{1e-9f, 1e-6f, 0.001f, 0.01f, 1.0f, 1000.0f, 1000000.0f};

    // Reads typed text: the leading number (white space skipped, none gives 0), scaled by the
    // units (Distance: the first unit name found in the text, metres otherwise; Percent: / 100),
    // then clamped to min and max. Never fails; values beyond the float range are clamped to it
    // and non-finite texts ("nan", "inf") read as 0.
    static float ParseFloat(std::string_view text, const int* units, const float* min, const float* max);
    // As ParseFloat with an integer read; scaled results are truncated toward zero and clamped
    // to the int range.
    static std::int32_t ParseInteger(std::string_view text, const int* units, const std::int32_t* min,
                                     const std::int32_t* max);

    // Shows a value as the attribute editor does: Distance "50 cm" (unit chosen by magnitude),
    // Degrees "90°", Percent "50.0%", None "0.50"; without units (null) the default format,
    // up to six significant digits.
    static std::string FormatFloat(float value, const int* units);
    // As FormatFloat; None and no units show the plain integer.
    static std::string FormatInteger(std::int32_t value, const int* units);
    // The index into UnitNames/UnitScales used to show a distance.
    static int DistanceUnitIndex(float value);

    // The leading number of a text, as strtof reads it but in the "C" locale; false when the text
    // does not start with a number. Used for every number the program reads from text.
    static bool ReadLeadingFloat(std::string_view text, float& value);
    static bool ReadLeadingInteger(std::string_view text, long long& value);
};

}  // namespace Plastivox
