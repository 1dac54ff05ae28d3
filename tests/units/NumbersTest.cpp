// Number and size texts.
#include "UnitsTestSupport.h"

#include "_shared_units/units/uNumbers.h"

#include <cstdint>
#include <limits>

namespace {

// The minimum has no positive counterpart in 64 bits, so cases with it show whether grouping and
// sizes work from the magnitude without negating into overflow.
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

class NumbersTest : public FixedFormatTest {};

TEST_F(NumbersTest, FormatNumberGroupsEveryDigitExactly)
{
    const struct {
        std::int64_t value;
        const char *text;
    } cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {-1234567, "-1,234,567"},
        // Beyond what a floating-point detour keeps exact.
        {kMax, "9,223,372,036,854,775,807"},
        {kMin, "-9,223,372,036,854,775,808"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatNumber(c.value), QString::fromLatin1(c.text)) << c.value;
}

// 1023.999 at two decimals rounds to 1024.00; the zeros and the point go and the whole part is
// grouped as "1,024".
TEST_F(NumbersTest, FloatToShortStrDropsTrailingZeros)
{
    const struct {
        // precision caps the significant digits, digits caps the decimals, and integerOnly rounds
        // to a whole number.
        int precision, digits;
        bool integerOnly;
        long double value;
        const char *text;
    } cases[] = {
        {15, 2, false, 1.5L, "1.5"},
        {15, 2, false, 1.25L, "1.25"},
        {15, 2, false, 1.0L, "1"},
        {15, 2, false, 0.999L, "1"},
        {15, 2, false, 1023.999L, "1,024"},
        {15, 2, false, 2.999L, "3"},
        {15, 2, false, 2.10L, "2.1"},
        {15, 2, false, 0.05L, "0.05"},
        {15, 2, false, 100.10L, "100.1"},
        {15, 2, false, 1234567.891L, "1,234,567.89"},
        {15, 2, false, -1.5L, "-1.5"},
        {15, 2, false, -0.001L, "0"},  // no minus sign on a value that shows as zero
        // Exact halves go to the even neighbour.
        {15, 2, false, 1.125L, "1.12"},
        {15, 2, false, 1.375L, "1.38"},
        {15, 0, true, 2.5L, "2"},
        {15, 0, true, 3.5L, "4"},
        {15, 2, true, 2.75L, "3"},
        // Three decimals: zeros go one by one, a whole number loses the point.
        {15, 3, false, 2.050L, "2.05"},
        {15, 3, false, 1.0004L, "1"},
        {15, 1, false, 10.5L, "10.5"},
        {15, 1, false, 20.0L, "20"},
        // Significant digits limit the decimals.
        {4, 2, false, 123.456L, "123.5"},
        {3, 2, false, 123.456L, "123"},
        // More whole digits than significant ones: no exponent, zeros instead.
        {15, 2, false, 1e20L, "100,000,000,000,000,000,000"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FloatToShortStr(c.precision, c.digits, c.integerOnly, c.value), QString::fromLatin1(c.text))
            << double(c.value) << " precision " << c.precision << " digits " << c.digits;
}

// 1048575 bytes is 1023.999 KB. The unit is chosen before rounding to two decimals, so it shows as
// "1,024 KB" and not "1 MB".
TEST_F(NumbersTest, FormatSizeUsesBinaryUnits)
{
    const struct {
        bool withBytes;
        std::int64_t size;
        const char *text;
    } cases[] = {
        {false, 0, "0 bytes"},
        {false, 1023, "1023 bytes"},
        {false, 1024, "1 KB"},
        {false, 1536, "1.5 KB"},
        {false, -2048, "2 KB"},
        {false, 1048575, "1,024 KB"},  // rounds up to the next unit's boundary
        {false, 1048576, "1 MB"},
        {false, 1073741823, "1,024 MB"},
        {false, 5368709120, "5 GB"},
        {false, 1099511627775, "1,024 GB"},
        {false, 1099511627776, "1 TB"},
        {false, 1649267441664, "1.5 TB"},
        {false, kMax, "8,388,608 TB"},
        {false, kMin, "8,388,608 TB"},
        {true, 0, "0 bytes"},
        {true, 1023, "1023 bytes (1,023 bytes)"},
        {true, 1536, "1.5 KB (1,536 bytes)"},
        {true, -1536, "1.5 KB (1,536 bytes)"},
        {true, kMin, "8,388,608 TB (9,223,372,036,854,775,808 bytes)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatSize(c.withBytes, c.size), QString::fromLatin1(c.text)) << c.size;
    EXPECT_EQ(FormatBytes(1536), QStringLiteral("1,536 bytes"));
}

TEST_F(NumbersTest, SeparatorsComeFromTheLocale)
{
    // German settings swap the marks: a comma for decimals and a point for grouping.
    SetFormatSettings(FormatSettingsFromLocale(QLocale(QLocale::German, QLocale::Germany)));
    EXPECT_EQ(FormatSize(true, 1536), QStringLiteral("1,5 KB (1.536 bytes)"));
    EXPECT_EQ(FloatToShortStr(15, 2, false, 1023.999L), QStringLiteral("1.024"));
    EXPECT_EQ(FormatNumber(-1234567), QStringLiteral("-1.234.567"));
}

TEST(TryHexToInt64, ReadsHexAndRejectsOtherCharacters)
{
    const struct {
        const char *text;
        bool ok;
        std::int64_t value;
    } cases[] = {
        {" 0xff ", true, 255},
        {"0XFF", true, 255},
        {"aBc", true, 0xabc},
        {"", true, 0},
        {"0x", true, 0},
        {"ffffffffffffffff", true, -1},
        {"1ffffffffffffffff", true, -1},  // the 17th digit shifts out
        {"12G", false, 77},
        {"-1", false, 77},
        {"1 2", false, 77},
    };
    for (const auto &c : cases) {
        // Set to 77 first, so a rejected text must leave the value as it was, while accepted texts
        // overwrite it.
        std::int64_t value = 77;
        EXPECT_EQ(TryHexToInt64(QString::fromLatin1(c.text), value), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

}  // namespace
