// UnitsTest.cpp: unit-aware reading and showing of numbers, independent of the process locale.
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "Items/Units.h"

namespace Plastivox {
namespace {

// Tables of text, unit and limits are run through the Units parsing and formatting functions, and
// each result is compared with an expected number or string. Units and limits are passed by
// pointer, with null for none, which is why the units are copied into constants whose address can
// be taken. Parsing applies the unit's scale and then the limits, and values too large for the
// result type end at its limit. The last two tests repeat some of this under a German numeric
// locale, which a scoped helper sets and restores.
const int kNone = Units::None;
const int kPercent = Units::Percent;
const int kDegrees = Units::Degrees;
const int kDistance = Units::Distance;

TEST(UnitsTest, ParseFloat) {
    const float minimum = 0.001f;
    const float maximum = 10.0f;
    struct Case {
        const char* Text;
        const int* Units;
        const float* Min;
        const float* Max;
        float Expected;
    };
    // The number is scaled by its suffix or unit and then limited: "5km" gives 5 * 1000 = 5000,
    // and "50" as a percentage gives 0.5. Text without a number counts as 0 and is still limited,
    // so "" with a minimum of 0.001 gives 0.001. "1e38 km" would be 1e41, past the float range,
    // and ends at the largest float.
    const Case cases[] = {
        {"5km", &kDistance, nullptr, nullptr, 5000.0f},
        {"5 m", &kDistance, nullptr, nullptr, 5.0f},
        {"2mm", &kDistance, nullptr, nullptr, 0.002f},
        {"3 Mm", &kDistance, nullptr, nullptr, 3000000.0f},
        {"7", &kDistance, nullptr, nullptr, 7.0f},
        {"  1.5 cm", &kDistance, nullptr, nullptr, 0.015f},
        {"50", &kPercent, nullptr, nullptr, 0.5f},
        {"90", &kDegrees, nullptr, nullptr, 90.0f},
        {"0", &kNone, &minimum, nullptr, 0.001f},
        {"50", nullptr, nullptr, &maximum, 10.0f},
        {"abc", nullptr, nullptr, nullptr, 0.0f},
        {"+2.5", nullptr, nullptr, nullptr, 2.5f},
        {"-2.5e1", nullptr, nullptr, nullptr, -25.0f},
        {"", nullptr, &minimum, nullptr, 0.001f},
        // Not numbers a user means: read as 0, never as NaN or infinity.
        {"nan", nullptr, nullptr, nullptr, 0.0f},
        {"inf", nullptr, nullptr, nullptr, 0.0f},
        {"1e60", nullptr, nullptr, nullptr, std::numeric_limits<float>::max()},
        {"-1e400", nullptr, nullptr, nullptr, -std::numeric_limits<float>::max()},
        {"1e-400", nullptr, nullptr, nullptr, 0.0f},
        {"1e38 km", &kDistance, nullptr, nullptr, std::numeric_limits<float>::max()},
    };
    for (const Case& c : cases) {
        // Names the input text in a failure message, since all rows share one assertion.
        SCOPED_TRACE(c.Text);
        EXPECT_FLOAT_EQ(Units::ParseFloat(c.Text, c.Units, c.Min, c.Max), c.Expected);
    }
}

TEST(UnitsTest, ParseInteger) {
    const std::int32_t minimum = 1;
    struct Case {
        const char* Text;
        const int* Units;
        const std::int32_t* Min;
        std::int32_t Expected;
    };
    // Scaling comes before truncation: 250 percent is 2.5 and becomes 2. The limit also applies
    // after scaling, because 9999999 fits in 32 bits but 9999999 km is 9,999,999,000 m and does
    // not.
    const Case cases[] = {
        {"50", &kPercent, nullptr, 0},  // 0.5 truncated
        {"250", &kPercent, nullptr, 2},
        {"2km", &kDistance, nullptr, 2000},
        {"-7", nullptr, nullptr, -7},
        {"x", nullptr, &minimum, 1},
        {"99999999999", nullptr, nullptr, std::numeric_limits<std::int32_t>::max()},
        {"9999999 km", &kDistance, nullptr, std::numeric_limits<std::int32_t>::max()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(Units::ParseInteger(c.Text, c.Units, c.Min, nullptr), c.Expected);
    }
}

TEST(UnitsTest, FormatChoosesTheDistanceUnitByMagnitude) {
    struct Case {
        float Value;
        const int* Units;
        const char* Expected;
    };
    // The unit follows the size of the value and ignores its sign: 0.5 m reads better as 50 cm,
    // and -2000 m becomes -2 km. Percentages keep one decimal and Units::None keeps two, while a
    // null unit shows 0.123456789 as 0.123457.
    const Case cases[] = {
        {0.0f, &kDistance, "0 m"},       {0.5f, &kDistance, "50 cm"},     {1500.0f, &kDistance, "1.5 km"},
        {5e-10f, &kDistance, "0.5 nm"},  {-2000.0f, &kDistance, "-2 km"}, {0.5f, &kPercent, "50.0%"},
        {90.0f, &kDegrees, "90°"},       {0.5f, &kNone, "0.50"},          {0.123456789f, nullptr, "0.123457"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Expected);
        EXPECT_EQ(Units::FormatFloat(c.Value, c.Units), c.Expected);
    }
    EXPECT_EQ(Units::FormatInteger(7, &kNone), "7");
    EXPECT_EQ(Units::FormatInteger(7, nullptr), "7");
}

// Switches LC_NUMERIC to German (decimal comma) for the test, compiling the locale into a
// scratch directory when the system has none; skips when that is impossible.
class GermanNumericLocale {
public:
    GermanNumericLocale() {
        // A null name only asks for the current locale. The answer is copied into a string because
        // later setlocale calls may overwrite the returned buffer.
        mPrevious = std::setlocale(LC_NUMERIC, nullptr);
        if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
            mActive = true;
            return;
        }
        const auto dir = std::filesystem::temp_directory_path() / "plastivox-locales";
        // A locale compiled by an earlier run is used again, so localedef runs only when its
        // LC_NUMERIC entry is absent.
        if (!std::filesystem::exists(dir / "de_DE.UTF-8" / "LC_NUMERIC")) {
            std::filesystem::create_directories(dir);
            const std::string command = "localedef -i de_DE -f UTF-8 " + (dir / "de_DE.UTF-8").string() + " >/dev/null 2>&1";
            // Leaves mActive false and the numeric locale as it was, which callers find out
            // through Active().
            if (std::system(command.c_str()) != 0) return;
        }
        // Has to be set before the next setlocale call, which looks up compiled locales in this
        // directory.
        setenv("LOCPATH", dir.c_str(), 1);
        mActive = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    }
    // Also correct when the switch failed, since it then sets the locale that is already in force.
    ~GermanNumericLocale() { std::setlocale(LC_NUMERIC, mPrevious.c_str()); }
    bool Active() const { return mActive; }

private:
    std::string mPrevious;
    bool mActive = false;
};

// Texts beyond even a double's range clamp by the direction of their value, however it is
// spelled: a long run of zeros after the point is tiny, a long run before it is huge, and the
// written exponent counts with the digits.
TEST(UnitsTest, OutOfRangeTextClampsByTheDirectionOfItsValue) {
    // 400 zeros put a number outside the range of a double, which ends near 1e308 at the top and
    // 5e-324 at the bottom.
    const std::string zeros(400, '0');
    const float largest = std::numeric_limits<float>::max();
    const float maximum = 10.0f;
    const float minimum = -10.0f;
    struct Case {
        std::string Text;
        const float* Min;
        const float* Max;
        float Expected;
    };
    // Digits and exponent have to be weighed together. "0.", 400 zeros and "1e800" is 1e-401 *
    // 1e800 = 1e399, which is huge, while "1", 400 zeros and "e-900" is 1e-500, which is tiny.
    // Looking at the digits or the exponent alone would clamp both the wrong way.
    const Case cases[] = {
        {"0." + zeros + "1", nullptr, nullptr, 0.0f},
        {"-0." + zeros + "1", nullptr, nullptr, -0.0f},
        {"1" + zeros + "e-5", nullptr, nullptr, largest},
        {"-1" + zeros, nullptr, nullptr, -largest},
        {"1" + zeros, nullptr, &maximum, 10.0f},
        {"-1" + zeros + ".5", &minimum, nullptr, -10.0f},
        {"0." + zeros + "1e800", nullptr, nullptr, largest},
        {"1" + zeros + "e-900", nullptr, nullptr, 0.0f},
        {"1e-99999999999999999999999", nullptr, nullptr, 0.0f},
        {"1e99999999999999999999999", nullptr, nullptr, largest},
        {"0.00" + zeros + "5 km", nullptr, nullptr, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text.substr(0, 8) + "... (" + std::to_string(c.Text.size()) + " characters)");
        const float value = Units::ParseFloat(c.Text, nullptr, c.Min, c.Max);
        EXPECT_FLOAT_EQ(value, c.Expected);
        // EXPECT_FLOAT_EQ treats 0 and -0 as equal, so the sign of a tiny negative value needs its
        // own check.
        EXPECT_EQ(std::signbit(value), std::signbit(c.Expected));
    }
    // The same in a locale with a decimal comma.
    GermanNumericLocale german;
    // No skip is needed here: these results must hold whether or not the German locale became
    // active.
    EXPECT_FLOAT_EQ(Units::ParseFloat("0." + zeros + "1", nullptr, nullptr, nullptr), 0.0f);
    EXPECT_FLOAT_EQ(Units::ParseFloat("1" + zeros + "e-5", nullptr, nullptr, nullptr), largest);
}

TEST(UnitsTest, ReadingAndShowingIgnoreTheProcessLocale) {
    GermanNumericLocale german;
    if (!german.Active()) GTEST_SKIP() << "no German locale available";
    // Without this check the test could pass in a locale that still uses a decimal point, and
    // would prove nothing.
    ASSERT_FLOAT_EQ(std::strtof("0,5", nullptr), 0.5f);  // the locale really reads commas
    EXPECT_FLOAT_EQ(Units::ParseFloat("0.5", nullptr, nullptr, nullptr), 0.5f);
    EXPECT_FLOAT_EQ(Units::ParseFloat("1.5 km", &kDistance, nullptr, nullptr), 1500.0f);
    EXPECT_EQ(Units::FormatFloat(0.25f, &kNone), "0.25");
    EXPECT_EQ(Units::FormatFloat(1500.0f, &kDistance), "1.5 km");
}

}  // namespace
}  // namespace Plastivox
