#include "Items/Units.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include <fmt/format.h>

namespace Plastivox {

namespace {
// White space as the "C" locale's isspace knows it.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Skips leading white space and a '+' sign (from_chars accepts only '-').
const char* NumberStart(std::string_view text, const char*& end) {
    const char* p = text.data();
    end = p + text.size();
    while (p != end && IsSpace(*p)) ++p;
    if (p != end && *p == '+' && p + 1 != end && *(p + 1) != '-') ++p;
    return p;
}

constexpr std::array<int, 6> kDistanceSearchOrder{0, 1, 2, 3, 5, 6};  // every unit but "m"

float ClampToFloatRange(float value) {
    if (std::isfinite(value)) return value;
    if (std::isnan(value)) return 0.0f;
    return std::copysign(std::numeric_limits<float>::max(), value);
}

// Of a decimal number text (as from_chars reads it) too far from 1 for a double: whether it is
// huge rather than tiny. The power of ten of the leading significant digit plus the written
// exponent gives the value's order of magnitude, whatever the spelling ("1e400", "1000...0",
// "0.000...01", "1000...0e-5").
bool mIsHuge(std::string_view digits) {
    std::size_t i = 0;
    if (i < digits.size() && digits[i] == '-') ++i;
    long long integerDigits = 0;    // digits before the point, leading zeros included
    long long leading = -1;         // position of the first nonzero digit among all digits
    long long position = 0;
    bool point = false;
    for (; i < digits.size() && digits[i] != 'e' && digits[i] != 'E'; ++i) {
        if (digits[i] == '.') {
            point = true;
            continue;
        }
        if (leading < 0 && digits[i] != '0') leading = position;
        ++position;
        if (!point) ++integerDigits;
    }
    // Saturated far beyond any double exponent, so that no digit count overflows the sum.
    constexpr long long kCap = 1LL << 40;
    long long exponent = 0;
    if (i < digits.size()) {
        ++i;
        bool minus = false;
        if (i < digits.size() && (digits[i] == '-' || digits[i] == '+')) minus = digits[i++] == '-';
        for (; i < digits.size(); ++i) exponent = std::min(kCap, exponent * 10 + (digits[i] - '0'));
        if (minus) exponent = -exponent;
    }
    if (leading < 0) return false;  // all zeros: never out of range, but zero is not huge
    return integerDigits - 1 - leading + exponent >= 0;
}

std::int32_t TruncateToInt(float value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0f) return std::numeric_limits<std::int32_t>::max();
    if (value <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);  // truncation toward zero
}

std::int32_t ClampToInt(long long value) {
    if (value > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}
}  // namespace

bool Units::ReadLeadingFloat(std::string_view text, float& value) {
    value = 0.0f;
    const char* end = nullptr;
    const char* p = NumberStart(text, end);
    double number = 0.0;
    const auto [last, error] = std::from_chars(p, end, number, std::chars_format::general);
    if (last == p) return false;
    if (error == std::errc::result_out_of_range) {
        // Beyond even a double: the decimal exponent of the value says which way, overflow to the
        // largest float or underflow to zero (the sign kept either way).
        const bool negative = *p == '-';
        const float magnitude = mIsHuge({p, static_cast<std::size_t>(last - p)}) ? std::numeric_limits<float>::max() : 0.0f;
        value = negative ? -magnitude : magnitude;
        return true;
    }
    if (!std::isfinite(number)) return false;  // "inf", "nan": not a number a user means
    if (std::fabs(number) > std::numeric_limits<float>::max())
        value = std::copysign(std::numeric_limits<float>::max(), static_cast<float>(number));
    else
        value = static_cast<float>(number);
    return true;
}

bool Units::ReadLeadingInteger(std::string_view text, long long& value) {
    value = 0;
    const char* end = nullptr;
    const char* p = NumberStart(text, end);
    const auto [last, error] = std::from_chars(p, end, value, 10);
    if (last == p) return false;
    if (error == std::errc::result_out_of_range)
        value = *p == '-' ? std::numeric_limits<long long>::min() : std::numeric_limits<long long>::max();
    return true;
}

float Units::ParseFloat(std::string_view text, const int* units, const float* min, const float* max) {
    float v = 0.0f;
    ReadLeadingFloat(text, v);
    if (units) {
        if (*units == Distance) {
            for (const int index : kDistanceSearchOrder) {
                if (text.find(UnitNames[index]) != std::string_view::npos) {
                    v = v * UnitScales[index];
                    break;
                }
            }
        } else if (*units == Percent) {
            v = v / 100.0f;
        }
    }
    v = ClampToFloatRange(v);
    if (min && *min > v) v = *min;
    if (max && *max < v) v = *max;
    return v;
}

std::int32_t Units::ParseInteger(std::string_view text, const int* units, const std::int32_t* min, const std::int32_t* max) {
    long long number = 0;
    ReadLeadingInteger(text, number);
    std::int32_t v = ClampToInt(number);
    if (units) {
        if (*units == Distance) {
            for (const int index : kDistanceSearchOrder) {
                if (text.find(UnitNames[index]) != std::string_view::npos) {
                    v = TruncateToInt(static_cast<float>(number) * UnitScales[index]);
                    break;
                }
            }
        } else if (*units == Percent) {
            v = TruncateToInt(static_cast<float>(number) / 100.0f);
        }
    }
    if (min && *min > v) v = *min;
    if (max && *max < v) v = *max;
    return v;
}

int Units::DistanceUnitIndex(float value) {
    if (value == 0.0f) return 4;
    const float magnitude = std::fabs(value);
    int k = 0;
    for (const float scale : UnitScales)
        if (!(scale > magnitude)) ++k;
    return k == 0 ? 0 : k - 1;
}

std::string Units::FormatFloat(float value, const int* units) {
    if (!units) return fmt::format("{:g}", value);
    switch (*units) {
    case Distance: {
        const int index = DistanceUnitIndex(value);
        return fmt::format("{:g} {}", value / UnitScales[index], UnitNames[index]);
    }
    case Degrees: return fmt::format("{:g}°", value);
    case Percent: return fmt::format("{:.1f}%", value * 100.0f);
    default: return fmt::format("{:.2f}", value);
    }
}

std::string Units::FormatInteger(std::int32_t value, const int* units) {
    if (!units || *units == None) return fmt::format("{}", value);
    return FormatFloat(static_cast<float>(value), units);
}

}  // namespace Plastivox
