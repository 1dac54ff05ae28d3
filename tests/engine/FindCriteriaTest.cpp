// The test of one found file against the find dialog's criteria: name text and mask, case,
// whole name, attributes, size classes and sizes, and dates as calendar dates.
#include "_shared_units/units/uDates.h"
#include "engine/e_uFindCriteria.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A fixed day goes into each criteria's Today, so the date cases give the same answer whatever day
// the tests run.
const QDate kToday(2024, 3, 15);

// Fields left unset keep TFileInfo's defaults; the case of a file without a date relies on File
// setting no time stamps.
TFileInfo File(const char *Name, Int64 Size = 1000)
{
    TFileInfo f;
    f.blnFolder = false;
    f.strName = QString::fromUtf8(Name);
    f.aSize = Size;
    return f;
}

TFileInfo Folder(const char *Name)
{
    // A folder fails every size test, so its size of 0 is never compared.
    TFileInfo f = File(Name, 0);
    f.blnFolder = true;
    return f;
}

TFileInfo Hidden(TFileInfo f)
{
    f.Atributes.blnHidden = true;
    return f;
}

TFileInfo System(TFileInfo f)
{
    f.Atributes.blnSystem = true;
    return f;
}

// A file whose three dates lie Days days from today (negative: before) at that time of day.
TFileInfo DatedAll(int Days, int Hour = 12, int Minute = 0)
{
    TFileInfo f = File("dated.txt");
    const QDate d = kToday.addDays(Days);
    // All three stamps get one time, so whichever date kind is chosen sees the same value.
    const TDateTime t = EncodeDateTime(d.year(), d.month(), d.day(), Hour, Minute);
    f.TimeStamp = {t, t, t};
    return f;
}

// Only one of the three dates lies Days days from today; the others lie years back.
TFileInfo DatedOne(int Kind, int Days)
{
    // 4000 days back, about eleven years, lies outside even the last year, so only the one date
    // set next can match.
    TFileInfo f = DatedAll(-4000);
    const QDate d = kToday.addDays(Days);
    const TDateTime t = EncodeDateTime(d.year(), d.month(), d.day(), 9, 30);
    (Kind == fdkCreated ? f.TimeStamp.dtCreated : Kind == fdkModified ? f.TimeStamp.dtModified : f.TimeStamp.dtAccessed) = t;
    return f;
}

using TSet = std::function<void(TFindCriteria &)>;

TSet Name(const char *Text, bool CaseSensitive = false, bool WholeWords = false)
{
    // Sets only the name fields and leaves Advanced untouched, so attributes, size and date play
    // no part in these cases.
    return [=](TFindCriteria &c) {
        c.Text = QString::fromUtf8(Text);
        c.CaseSensitive = CaseSensitive;
        c.WholeWords = WholeWords;
    };
}

TSet Size(int Type, const char *Kb = "", int AtLeast = 0)
{
    // Advanced is set because size counts only while the advanced part is shown. SizeText is in KB
    // of 1024 bytes, so 10 means 10240. SizeAtLeast 0 keeps files of at least that size and 1
    // keeps those of at most it. The classes: small is up to 102400 bytes, not big runs from
    // 102400 to 1048576 with both ends in, and big is above 1048576.
    return [=](TFindCriteria &c) {
        c.Advanced = true;
        c.BySize = true;
        c.SizeType = Type;
        c.SizeText = QString::fromUtf8(Kb);
        c.SizeAtLeast = AtLeast;
    };
}

TSet Date(int Type, int Kind = fdkModified, QDate From = {}, QDate To = {})
{
    // DateCreated holds the date kind: fdkCreated, fdkModified or fdkAccessed. From and To count
    // only with fdtSpecify, and From after To finds nothing. Last week keeps dates back to 6 days
    // before today, and a date 3 days ahead; last month keeps 30 days and last year 365.
    return [=](TFindCriteria &c) {
        c.Advanced = true;
        c.ByDate = true;
        c.DateType = Type;
        c.DateCreated = Kind;
        c.DateFrom = From;
        c.DateTo = To;
    };
}

// One row: a label printed on failure, the change made to fresh criteria, the file, and whether it
// should be found.
struct TCase {
    const char *What;
    TSet Set;
    TFileInfo Info;
    bool Found;
};

}  // namespace

TEST(FindCriteria, EachCriterionFindsWhatItsLabelSays)
{
    // Text without mask characters is found anywhere in the name. A mask compares A to Z without
    // case even when the case counts, but other letters only when it does not. An invalid mask is
    // looked for as plain text. A size that passes the 64-bit range once multiplied by 1024 keeps
    // nothing with at least and everything with at most: 90000000000000000 KB is about 9.2e19
    // bytes.
    const TCase cases[] = {
        // Name text and mask.
        {"text inside the name, case ignored", Name("doc"), File("MyDocument.txt"), true},
        {"text inside the name, case counts", Name("doc", true), File("MyDocument.txt"), false},
        {"mask ignores A to Z case even when the case counts", Name("*.JPG", true), File("a.jpg"), true},
        {"mask without the case counting", Name("*.JPG"), File("a.jpg"), true},
        {"mask that does not match", Name("*.JPG"), File("a.jpeg"), false},
        {"case of other letters counts in the mask when the case counts", Name("ä*", true), File("Äpfel.txt"), false},
        {"case of other letters ignored without", Name("ä*"), File("Äpfel.txt"), true},
        {"upper-casing over all of Unicode", Name("straße"), File("STRASSE.TXT"), true},
        {"Cyrillic without case", Name("отчёт"), File("Удалённый ОТЧЁТ.txt"), true},
        {"one character", Name("?ip"), File("zip"), true},
        {"one character is one, not two", Name("?ip"), File("ship"), false},
        {"a set", Name("[xyz]*.log"), File("y2024.log"), true},
        {"a negated set", Name("[!a]*"), File("apple"), false},
        {"a negated set, other letter", Name("[!a]*"), File("banana"), true},
        {"an invalid mask is looked for as text", Name("x[abc"), File("the x[abc file"), true},
        {"an invalid mask matches nothing else", Name("[abc"), File("abc"), false},
        {"whole name equal", Name("report", false, true), File("report"), true},
        {"whole name, longer name", Name("report", false, true), File("report.doc"), false},
        {"whole name, case ignored", Name("REPORT", false, true), File("report"), true},
        {"whole name, case counts", Name("REPORT", true, true), File("report"), false},
        {"whole name is no mask", Name("*.doc", false, true), File("a.doc"), false},
        {"empty text, advanced part hidden: hidden and system files too", Name(""), System(Hidden(File("x"))), true},
        {"folders are found like files", Name("old"), Folder("Old Projects"), true},
        // Attributes count only while the advanced part is shown.
        {"hidden files left out",
         [](TFindCriteria &c) {
             c.Advanced = true;
             c.HiddenFiles = false;
         },
         Hidden(File("x")), false},
        {"hidden files left out, file not hidden",
         [](TFindCriteria &c) {
             c.Advanced = true;
             c.HiddenFiles = false;
         },
         File("x"), true},
        {"system files left out",
         [](TFindCriteria &c) {
             c.Advanced = true;
             c.SystemFiles = false;
         },
         System(File("x")), false},
        {"advanced part hidden: attributes do not count",
         [](TFindCriteria &c) {
             // With Advanced off, attributes and BySize are both ignored, so a hidden system
             // folder is still found.
             c.Advanced = false;
             c.HiddenFiles = c.SystemFiles = false;
             c.BySize = true;
         },
         System(Hidden(Folder("x"))), true},
        // Size classes and sizes.
        {"small holds 100 KiB", Size(fstSmall), File("a", 102400), true},
        {"small, one byte more", Size(fstSmall), File("a", 102401), false},
        {"folders never match a size", Size(fstSmall), Folder("a"), false},
        {"folders never match a specified size", Size(fstSpecify, ""), Folder("a"), false},
        {"not big from 100 KiB", Size(fstNotBig), File("a", 102400), true},
        {"not big below 100 KiB", Size(fstNotBig), File("a", 102399), false},
        {"not big up to 1 MiB", Size(fstNotBig), File("a", 1048576), true},
        {"not big above 1 MiB", Size(fstNotBig), File("a", 1048577), false},
        {"big: 500 MiB", Size(fstBig), File("a", 500LL << 20), true},
        {"big: just above 1 MiB", Size(fstBig), File("a", 1048577), true},
        {"big: 1 MiB is not big", Size(fstBig), File("a", 1048576), false},
        {"at least 10 KB", Size(fstSpecify, "10", 0), File("a", 10240), true},
        {"at least 10 KB, one byte less", Size(fstSpecify, "10", 0), File("a", 10239), false},
        {"at most 10 KB", Size(fstSpecify, "10", 1), File("a", 10240), true},
        {"at most 10 KB, one byte more", Size(fstSpecify, "10", 1), File("a", 10241), false},
        {"at most 10 KB, smaller", Size(fstSpecify, " 10 ", 1), File("a", 10239), true},
        {"empty size field: every size", Size(fstSpecify, "", 0), File("a", 5), true},
        {"size that is no number: every size", Size(fstSpecify, "1O", 1), File("a", 1LL << 40), true},
        {"size past the 64-bit range, at least", Size(fstSpecify, "90000000000000000", 0), File("a", 1LL << 62), false},
        {"size past the 64-bit range, at most", Size(fstSpecify, "90000000000000000", 1), File("a", 1LL << 62), true},
        {"no size class checked: any file", Size(-1), File("a", 1LL << 40), true},
        // Dates, as calendar dates with the day the search runs.
        {"last week: 6 days ago", Date(fdtLastWeek), DatedAll(-6, 23, 59), true},
        {"last week: 7 days ago", Date(fdtLastWeek), DatedAll(-7, 0, 0), false},
        {"last week: 8 days ago", Date(fdtLastWeek), DatedAll(-8), false},
        {"last week: 3 days ahead", Date(fdtLastWeek), DatedAll(3), true},
        {"last month: 30 days ago", Date(fdtLastMonth), DatedAll(-30), true},
        {"last month: 31 days ago", Date(fdtLastMonth), DatedAll(-31), false},
        {"last year: 365 days ago", Date(fdtLastYear), DatedAll(-365), true},
        {"last year: 366 days ago", Date(fdtLastYear), DatedAll(-366), false},
        {"today to today: early", Date(fdtSpecify, fdkModified, kToday, kToday), DatedAll(0, 0, 0), true},
        {"today to today: 23:59", Date(fdtSpecify, fdkModified, kToday, kToday), DatedAll(0, 23, 59), true},
        {"today to today: yesterday", Date(fdtSpecify, fdkModified, kToday, kToday), DatedAll(-1, 23, 59), false},
        {"today to today: tomorrow", Date(fdtSpecify, fdkModified, kToday, kToday), DatedAll(1, 0, 0), false},
        {"from after to: nothing", Date(fdtSpecify, fdkModified, kToday, kToday.addDays(-1)), DatedAll(0), false},
        {"created date chosen", Date(fdtLastWeek, fdkCreated), DatedOne(fdkCreated, -1), true},
        {"modified date chosen", Date(fdtLastWeek, fdkModified), DatedOne(fdkCreated, -1), false},
        {"accessed date chosen", Date(fdtLastWeek, fdkAccessed), DatedOne(fdkAccessed, -2), true},
        {"unknown date kind takes the creation date", Date(fdtLastWeek, 7), DatedOne(fdkCreated, -1), true},
        {"a file without a date", Date(fdtLastYear), File("x"), false},
    };
    for (const TCase &c : cases) {
        // Each case gets fresh criteria. Today is set before the case's change, and the matcher is
        // built from the result.
        TFindCriteria criteria;
        criteria.Today = kToday;
        c.Set(criteria);
        EXPECT_EQ(TFindMatcher(criteria).IsFileFind(c.Info), c.Found) << c.What;
    }
}
