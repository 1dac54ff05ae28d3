/*
 * Tests one found file or folder against a copy of the search criteria. The constructor works out
 * once what every test reuses: the text, upper-cased unless case counts; a file mask built from it
 * unless whole names are asked for; and the KB size as a byte bound. IsFileFind runs the name test
 * first. Only when the advanced part is shown does it go on to the attribute, size and date tests,
 * and it stops at the first test that fails.
 */
#include "engine/e_uFindCriteria.h"

#include "_shared_units/units/uDates.h"

#include <cstdlib>
#include <limits>

namespace {

// The file's date of that kind as a calendar date; an invalid date when it has none.
QDate FileDate(const TFileInfo &aFileInfo, int Kind)
{
    TDateTime stamp = aFileInfo.TimeStamp.dtCreated;
    if (Kind == fdkModified)
        stamp = aFileInfo.TimeStamp.dtModified;
    else if (Kind == fdkAccessed)
        stamp = aFileInfo.TimeStamp.dtAccessed;
    return QDateTimeFromDateTime(stamp).date();
}

}  // namespace

TFindMatcher::TFindMatcher(const TFindCriteria &Criteria) : FCriteria(Criteria)
{
    FPattern = FCriteria.CaseSensitive ? FCriteria.Text : FCriteria.Text.toUpper();
    if (!FPattern.isEmpty() && !FCriteria.WholeWords)
        FMask = TFileMask(FPattern);
    if (FCriteria.SizeType == fstSpecify) {
        bool ok = false;
        const qlonglong kb = FCriteria.SizeText.trimmed().toLongLong(&ok, 10);
        if (ok) {
            FHasSizeBound = true;
            // A number of KB past the 64-bit byte range stands for the range's end.
            constexpr Int64 most = std::numeric_limits<Int64>::max() / 1024;
            // most is the largest KB count whose product with 1024 still fits in Int64, so bigger
            // counts clamp instead of overflowing; with SizeText " 5 " the bound is 5 * 1024 =
            // 5120 bytes.
            FSizeBound = kb > most    ? std::numeric_limits<Int64>::max()
                         : kb < -most ? std::numeric_limits<Int64>::min()
                                      : Int64(kb) * 1024;
        }
    }
}

bool TFindMatcher::NameMatches(const QString &Name) const
{
    if (FPattern.isEmpty())
        return true;
    const QString name = FCriteria.CaseSensitive ? Name : Name.toUpper();
    if (FCriteria.WholeWords)
        return name == FPattern;
    // The contains test finds the text anywhere in the name; the mask test catches patterns such
    // as *.TXT that no name holds literally.
    return name.contains(FPattern) || FMask.Matches(name);
}

bool TFindMatcher::SizeMatches(const TFileInfo &aFileInfo) const
{
    // A folder never passes a size test, so with BySize on only files are found.
    if (aFileInfo.blnFolder)
        return false;
    const Int64 size = aFileInfo.aSize;
    switch (FCriteria.SizeType) {
    case fstSmall: return size <= SmallFileLimit;
    // A file of exactly 102400 bytes falls in both the small and the not-big class.
    case fstNotBig: return size >= SmallFileLimit && size <= BigFileLimit;
    case fstBig: return size > BigFileLimit;
    case fstSpecify:
        if (!FHasSizeBound)
            return true;
        // With SizeText 5 and SizeAtLeast 0, files of 5120 bytes or more match; any other
        // SizeAtLeast keeps files of at most 5120 bytes.
        return FCriteria.SizeAtLeast == 0 ? size >= FSizeBound : size <= FSizeBound;
    default: return true;
    }
}

bool TFindMatcher::DateMatches(const TFileInfo &aFileInfo) const
{
    const QDate date = FileDate(aFileInfo, FCriteria.DateCreated);
    if (!date.isValid())
        return false;
    // Whole days apart, either way: a week, a month of 30.4375 days or a year of 365.25
    // days holds the days fewer than that many apart, whatever the time of day.
    auto within = [&](double Days) {
        if (!FCriteria.Today.isValid())
            return false;
        // Example: a date 6 days from Today gives 6 < 7 and counts as last week, while 7 days does
        // not; llabs lets dates after Today count as well.
        return double(std::llabs(date.daysTo(FCriteria.Today))) < Days;
    };
    switch (FCriteria.DateType) {
    case fdtLastWeek: return within(7);
    case fdtLastMonth: return within(30.4375);
    case fdtLastYear: return within(365.25);
    case fdtSpecify:
        // If either bound is missing, no file matches; an open-ended range is not assumed.
        return FCriteria.DateFrom.isValid() && FCriteria.DateTo.isValid() && FCriteria.DateFrom <= date
               && date <= FCriteria.DateTo;
    default: return true;
    }
}

bool TFindMatcher::IsFileFind(const TFileInfo &aFileInfo) const
{
    try {
        if (!NameMatches(aFileInfo.strName))
            return false;
        if (!FCriteria.Advanced)
            return true;
        if (!FCriteria.HiddenFiles && aFileInfo.Atributes.blnHidden)
            return false;
        if (!FCriteria.SystemFiles && aFileInfo.Atributes.blnSystem)
            return false;
        if (FCriteria.BySize && !SizeMatches(aFileInfo))
            return false;
        if (FCriteria.ByDate && !DateMatches(aFileInfo))
            return false;
        return true;
    } catch (...) {
        // Any exception raised by a test counts as no match and never leaves IsFileFind.
        return false;
    }
}
