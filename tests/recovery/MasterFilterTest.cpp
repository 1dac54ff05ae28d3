// What the full wizard lets through to its results: the file-type choice (mask, types) and
// the options (deleted only, attributes, size classes and limits, date classes and ranges).
#include "recovery/uMasterFilter.h"

#include "_shared_units/units/uDates.h"

#include <gtest/gtest.h>

namespace {

TFileInfo File(const char *Name, Int64 Size = 0)
{
    TFileInfo f;
    f.blnFolder = false;
    f.strName = QString::fromUtf8(Name);
    f.aSize = Size;
    return f;
}

struct TTypeCase {
    TMasterFileChoice Choice;
    const char *Mask;
    QStringList Types;
    const char *Name;
    bool Listed;
};

class MasterFilterTypes : public ::testing::TestWithParam<TTypeCase> {};

TEST_P(MasterFilterTypes, ListsWhatTheChoiceNames)
{
    const TTypeCase &c = GetParam();
    TMasterFile t;
    t.FileChoice = c.Choice;
    t.FileMask = QString::fromUtf8(c.Mask);
    t.FileTypes = c.Types;
    EXPECT_EQ(TMasterFilter(t, {}).IsFileTypeMatched(File(c.Name)), c.Listed) << c.Mask << " " << c.Name;
}

const TTypeCase kTypes[] = {
    {fcAll, "", {}, "anything", true},
    {fcMask, "", {}, "anything", true},
    {fcMask, "*.jp?", {}, "photo.JPG", true},
    {fcMask, "*.jp?", {}, "photo.png", false},
    {fcMask, "[a-c]*.txt", {}, "Budget.txt", true},
    {fcMask, "[!a-c]*.txt", {}, "Budget.txt", false},
    // No wildcard: a name holding the mask in any case is listed.
    {fcMask, "doc", {}, "Report.DOCX", true},
    {fcMask, "doc", {}, "Report.pdf", false},
    {fcTypes, "", {"JPG"}, "photo.jpg", true},
    {fcTypes, "", {"JPG"}, "photo.Jpg", true},
    {fcTypes, "", {"JPG"}, "photo.jpeg", false},
    {fcTypes, "", {"JPG"}, "archive.tar.jpg", true},
    // A name without an extension is never of a chosen type, also not of a type ending in it.
    {fcTypes, "", {"JPG"}, "JPG", false},
    {fcTypes, "", {"JPG", "TXT"}, "README", false},
    {fcTypes, "", {}, "photo.jpg", false},
};
INSTANTIATE_TEST_SUITE_P(Choices, MasterFilterTypes, ::testing::ValuesIn(kTypes));

TEST(MasterFilterMask, AnUnclosedSetCannotBeRead)
{
    EXPECT_FALSE(TFileMask(u"[abc").IsValid());
    EXPECT_TRUE(TFileMask(u"[abc]*").IsValid());
}

struct TSizeCase {
    TMasterSizeType Type;
    bool AtLeast;
    Int64 KB;
    Int64 Size;
    bool Listed;
};

class MasterFilterSizes : public ::testing::TestWithParam<TSizeCase> {};

TEST_P(MasterFilterSizes, ListsTheClassWithBothEnds)
{
    const TSizeCase &c = GetParam();
    TMasterFileOptions o;
    o.FilterBySize = true;
    o.SizeType = c.Type;
    o.SizeAtLeast = c.AtLeast;
    o.SizeInKB = c.KB;
    EXPECT_EQ(TMasterFilter({}, o).IsFileOptionsMatched(File("f.bin", c.Size), false), c.Listed)
        << int(c.Type) << " " << c.Size;
}

const TSizeCase kSizes[] = {
    {stNotBig, true, 0, 102399, false},  {stNotBig, true, 0, 102400, true},   {stNotBig, true, 0, 1048576, true},
    {stNotBig, true, 0, 1048577, false}, {stSmall, true, 0, 102400, true},    {stSmall, true, 0, 102401, false},
    {stBig, true, 0, 1048575, false},    {stBig, true, 0, 1048576, true},     {stSpecified, true, 2, 2047, false},
    {stSpecified, true, 2, 2048, true},  {stSpecified, false, 2, 2048, true}, {stSpecified, false, 2, 2049, false},
    // A limit beyond 64 bits counts as the largest size, not as a negative one.
    {stSpecified, true, INT64_MAX / 512, 1, false},
};
INSTANTIATE_TEST_SUITE_P(Classes, MasterFilterSizes, ::testing::ValuesIn(kSizes));

// Date classes count whole periods between now and the stamp's day: the stamp's time of day
// does not count, the current time does. "Now" is fixed at 10:30 on 15 March 2024, so a
// month (30.4375 days) reaches back 30 days to 0:00 and no further, a year 364 days.
struct TDateCase {
    TMasterDateType Type;
    int DaysBefore;
    int Hour;  // the stamp's time of day
    bool Listed;
};

class MasterFilterDates : public ::testing::TestWithParam<TDateCase> {};

TEST_P(MasterFilterDates, CountFromTheStampsDay)
{
    const TDateCase &c = GetParam();
    TMasterFileOptions o;
    o.FilterByDate = true;
    o.DateAttribute = daModified;
    o.DateType = c.Type;
    o.DateFrom = QDate(2024, 3, 1);
    o.DateTo = QDate(2024, 3, 10);
    TMasterFilter filter({}, o);
    const QDateTime now(QDate(2024, 3, 15), QTime(10, 30));
    filter.Now = [now] { return now; };
    TFileInfo f = File("f.txt");
    f.TimeStamp.dtModified = DateTimeFromQDateTime(QDateTime(now.date().addDays(-c.DaysBefore), QTime(c.Hour, 0)));
    f.TimeStamp.dtCreated = DateTimeFromQDateTime(now);  // another stamp never counts
    EXPECT_EQ(filter.IsFileOptionsMatched(f, false), c.Listed) << c.DaysBefore << " days at " << c.Hour;
}

const TDateCase kDates[] = {
    {dtLastWeek, 0, 23, true},    {dtLastWeek, 6, 23, true},   {dtLastWeek, 6, 0, true},
    {dtLastWeek, 7, 23, false},   {dtLastWeek, -1, 12, true},  {dtLastMonth, 29, 12, true},
    {dtLastMonth, 30, 12, false}, {dtLastYear, 364, 12, true}, {dtLastYear, 365, 12, false},
    {dtSpecify, 5, 23, true},     {dtSpecify, 14, 0, true},    {dtSpecify, 15, 12, false},
    {dtSpecify, 4, 12, false},
};
INSTANTIATE_TEST_SUITE_P(Classes, MasterFilterDates, ::testing::ValuesIn(kDates));

TEST(MasterFilterOptions, DeletedOnlyAndAttributes)
{
    TMasterFileOptions o;
    o.DeletedOnly = true;
    o.HiddenFiles = false;
    o.SystemFiles = true;
    const TMasterFilter filter({}, o);
    TFileInfo f = File("a.txt");
    EXPECT_FALSE(filter.IsFileOptionsMatched(f, false));
    EXPECT_TRUE(filter.IsFileOptionsMatched(f, true)) << "in a deleted folder counts as deleted";
    f.Atributes.blnSystem = true;
    EXPECT_TRUE(filter.IsFileOptionsMatched(f, true));
    f.Atributes.blnHidden = true;
    EXPECT_FALSE(filter.IsFileOptionsMatched(f, true));
}

}  // namespace
