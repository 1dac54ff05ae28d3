// Date texts in the program's patterns.
#include "UnitsTestSupport.h"

#include "_shared_units/units/uDates.h"

#include <cmath>
#include <limits>

namespace {

class DatesTest : public FixedFormatTest {};

// Cases as the patterns read: "c" drops the time at midnight, "m" right after an hour is the
// minute, quoted text is kept literally, and the am/pm forms keep their own case.
TEST_F(DatesTest, FormatDateTimePatterns)
{
    const TDateTime afternoon = EncodeDateTime(2024, 3, 5, 14, 7, 9, 45);  // a Tuesday
    const TDateTime midnight = EncodeDateTime(2024, 3, 5);
    // Half past midnight on a 12-hour clock shows as 12, not 0.
    const TDateTime earlyMorning = EncodeDateTime(2024, 3, 5, 0, 30);
    const struct {
        TDateTime value;
        const char *pattern;
        const char *text;
    } cases[] = {
        {afternoon, "c", "05.03.2024 14:07:09"},
        {midnight, "c", "05.03.2024"},  // no time of day, no time
        {afternoon, "ddddd t", "05.03.2024 14:07"},
        {afternoon, "dddddd", "Tuesday, 5 March 2024"},
        {afternoon, "d/m/yy", "5.3.24"},
        {afternoon, "yyyy-mm-dd hh:nn:ss.zzz", "2024-03-05 14:07:09.045"},
        {afternoon, "h:mm", "14:07"},  // m right after h is the minute
        {afternoon, "mm h", "03 14"},
        {afternoon, "hh:nn am/pm", "02:07 pm"},
        {afternoon, "h AMPM", "2 PM"},
        {afternoon, "h a/p", "2 p"},
        {earlyMorning, "h:nn ampm", "12:30 AM"},
        {afternoon, "ddd dddd mmm mmmm", "Tue Tuesday Mar March"},
        {afternoon, "'dd' \"mm\" d", "dd mm 5"},
        {afternoon, "tt", "14:07:09"},
        // Rounded to the millisecond first: a hair before midnight is the next day.
        {EncodeDateTime(2024, 3, 6) - 1e-10, "c", "06.03.2024"},
        // Before day 0 the time of day still counts from midnight.
        {-1.25, "c", "29.12.1899 06:00:00"},
        {1e9, "c", ""},
        {std::numeric_limits<double>::quiet_NaN(), "c", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatDateTime(QString::fromLatin1(c.pattern), c.value), QString::fromLatin1(c.text))
            << c.pattern << " " << c.value;
}

// A zero value and any time on 1 January 1980 both give an empty text. The blanks around " ddddd t
// " do not reach the output.
TEST_F(DatesTest, FormatFileDateTimeHidesMissingDates)
{
    const struct {
        TDateTime value;
        const char *pattern;
        const char *text;
    } cases[] = {
        {0, "c", ""},
        {EncodeDateTime(1980, 1, 1), "c", ""},
        {EncodeDateTime(1980, 1, 1, 13, 45), "c", ""},
        {EncodeDateTime(1980, 1, 2), "c", "02.01.1980"},
        {EncodeDateTime(1980, 1, 2, 8, 0), " ddddd t ", "02.01.1980 08:00"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatFileDateTime(QString::fromLatin1(c.pattern), c.value), QString::fromLatin1(c.text))
            << c.value;
}

TEST(DateConversion, RoundTripsThroughQtAndRejectsBadDates)
{
    // Day 0 is 30 December 1899, so noon on 1 January 1900 is 2 days plus a half, 2.5. Impossible
    // dates such as 29 February 2023 or hour 24 give 0.0.
    EXPECT_EQ(EncodeDateTime(1899, 12, 30), 0.0);
    EXPECT_EQ(EncodeDateTime(1900, 1, 1, 12), 2.5);
    EXPECT_EQ(EncodeDateTime(2023, 2, 29), 0.0);
    EXPECT_EQ(EncodeDateTime(2024, 1, 1, 24), 0.0);

    const QDateTime qt(QDate(2021, 7, 14), QTime(9, 15, 30, 250));
    const TDateTime dt = DateTimeFromQDateTime(qt);
    EXPECT_EQ(dt, EncodeDateTime(2021, 7, 14, 9, 15, 30, 250));
    EXPECT_EQ(QDateTimeFromDateTime(dt), qt);
    // 0 converts to an invalid QDateTime, and a null QDateTime converts back to 0.
    EXPECT_FALSE(QDateTimeFromDateTime(0).isValid());
    EXPECT_EQ(DateTimeFromQDateTime(QDateTime()), 0.0);
}

// MM becomes mm, and a minute mm becomes nn. AP and ap both become ampm, a trailing 't' is
// dropped, and single-quoted text becomes double-quoted.
TEST(PatternFromQtFormat, TurnsLocaleFormatsIntoPatterns)
{
    const struct {
        const char *qt;
        const char *pattern;
    } cases[] = {
        {"dd.MM.yyyy", "dd.mm.yyyy"},
        {"M/d/yy", "m/d/yy"},
        {"HH:mm:ss", "hh:nn:ss"},
        {"h:mm AP", "h:nn ampm"},
        {"h:mm:ss ap t", "h:nn:ss ampm"},
        {"d 'de' MMMM", "d \"de\" mmmm"},
        {"dddd, d. MMMM yyyy", "dddd, d. mmmm yyyy"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PatternFromQtFormat(QString::fromLatin1(c.qt)), QString::fromLatin1(c.pattern)) << c.qt;
}

TEST_F(DatesTest, LocaleSettingsFormatWithTheLocalesNames)
{
    // The German locale settings supply the day and month names that the dddd and mmmm patterns
    // print.
    SetFormatSettings(FormatSettingsFromLocale(QLocale(QLocale::German, QLocale::Germany)));
    EXPECT_EQ(FormatDateTime(QStringLiteral("dddd d. mmmm"), EncodeDateTime(2024, 3, 5)),
              QStringLiteral("Dienstag 5. März"));
}

}  // namespace
