/*
 * Implements the checks TMasterFilter runs on each found file: the type choice through a parsed
 * mask or a set of upper-cased extensions, and then deleted, attribute, size and date options in
 * that order, with the first failed option rejecting the file. Date classes count from the Now
 * hook, or from the clock when Now is unset.
 */
#include "recovery/uMasterFilter.h"

#include "_shared_units/units/uDates.h"

#include <cmath>

namespace {

// Size classes: small up to 100 KiB, "not big" from 100 KiB to 1 MiB (both ends listed),
// big from 1 MiB.
constexpr Int64 kSmallLimit = 102400;
// The limits are in bytes: 100 KiB and 1 MiB.
constexpr Int64 kBigLimit = 1048576;

constexpr qint64 kMsPerDay = 86400000;

}  // namespace

QString FileExtensionOf(const QString &Name)
{
    const qsizetype dot = Name.lastIndexOf(u'.');
    // "archive.tar.gz" gives "gz", "README" gives an empty string, and "name." also gives an empty
    // string.
    return dot < 0 ? QString() : Name.mid(dot + 1);
}

// ---- filter --------------------------------------------------------------------------------

TMasterFilter::TMasterFilter(const TMasterFile &Types, const TMasterFileOptions &Options)
    : FTypes(Types), FOptions(Options), FMask(Types.FileMask), FMaskUpper(Types.FileMask.toUpper())
{
    // The types are upper-cased into a set, so each file's upper-cased extension needs a single
    // lookup.
    for (const QString &t : Types.FileTypes)
        FTypeSet.insert(t.toUpper());
}

bool TMasterFilter::IsFileTypeMatched(const TFileInfo &aFile) const
{
    switch (FTypes.FileChoice) {
    case fcMask:
        // An empty mask matches every name.
        if (FTypes.FileMask.isEmpty())
            return true;
        // A mask without wildcards still finds names that hold it ("doc" lists Report.DOCX).
        return FMask.Matches(aFile.strName) || aFile.strName.toUpper().contains(FMaskUpper);
    case fcTypes:
        // An empty type set matches nothing.
        return !FTypeSet.isEmpty() && FTypeSet.contains(FileExtensionOf(aFile.strName).toUpper());
    default: return true;
    }
}

bool TMasterFilter::IsDateMatched(TDateTime Stamp) const
{
    // The stamp is local time; only its day counts (midnight), the current time counts whole.
    const double day = std::floor(Stamp);
    if (FOptions.DateType == dtSpecify) {
        // TDateTime counts days from 30 Dec 1899, so a stamp of 45000.7 becomes the date 45000
        // days after that. An invalid DateFrom or DateTo leaves that end of the range open.
        const QDate date = QDate(1899, 12, 30).addDays(qint64(day));
        return !(FOptions.DateFrom.isValid() && date < FOptions.DateFrom)
               && !(FOptions.DateTo.isValid() && date > FOptions.DateTo);
    }
    const TDateTime now = DateTimeFromQDateTime(Now ? Now() : QDateTime::currentDateTime());
    // Measures from the stamp's midnight to now. For example, at noon with a stamp at 23:00 seven
    // days earlier, the distance is 7.5 days, so the file is outside the last week even though its
    // stamp is only about 6.5 days old. Stamps in the future also count by their distance.
    const qint64 distance = std::llabs(std::llround((now - day) * double(kMsPerDay)));
    // The period is 7 days for a week, 30.4375 days for a month and 365.25 days for a year.
    const qint64 period = FOptions.DateType == dtLastWeek    ? 7 * kMsPerDay
                          : FOptions.DateType == dtLastMonth ? qint64(30.4375 * kMsPerDay)
                                                             : qint64(365.25 * kMsPerDay);
    return distance < period;
}

bool TMasterFilter::IsFileOptionsMatched(const TFileInfo &aFile, bool Deleted) const
{
    const TMasterFileOptions &o = FOptions;
    if (o.DeletedOnly && !Deleted)
        return false;
    if (!o.HiddenFiles && aFile.Atributes.blnHidden)
        return false;
    if (!o.SystemFiles && aFile.Atributes.blnSystem)
        return false;
    if (o.FilterBySize) {
        const Int64 size = aFile.aSize;
        switch (o.SizeType) {
        case stSmall:
            if (size > kSmallLimit)
                return false;
            break;
        case stNotBig:
            // Both limits themselves count as "not big", so a file of exactly 102400 or 1048576
            // bytes also falls in the small or big class.
            if (size < kSmallLimit || size > kBigLimit)
                return false;
            break;
        case stBig:
            if (size < kBigLimit)
                return false;
            break;
        case stSpecified: {
            // A limit past what 64 bits hold counts as the largest size.
            const Int64 limit = o.SizeInKB > INT64_MAX / 1024 ? INT64_MAX : o.SizeInKB * 1024;
            if (o.SizeAtLeast ? size < limit : size > limit)
                return false;
            break;
        }
        }
    }
    if (o.FilterByDate) {
        const TTimeStamp &t = aFile.TimeStamp;
        // Any value other than modified or accessed selects the creation time.
        const TDateTime stamp = o.DateAttribute == daModified   ? t.dtModified
                                : o.DateAttribute == daAccessed ? t.dtAccessed
                                                                : t.dtCreated;
        if (!IsDateMatched(stamp))
            return false;
    }
    return true;
}
