#pragma once
// What the full wizard lists of a drive's found files: the file-type choice (all files, a
// name mask, or catalogue types) and the further options (deleted only, hidden and system
// files, a size class or limit, a date range on one time stamp). TMasterFilter applies
// both to one found entry; the results page asks it for every file an analysis finds or
// an earlier one left, so it is compiled once (upper-cased types in a set, the mask parsed)
// and asked millions of times. Masks read as the find dialog reads them (uFileMask.h).
#include "_shared_units/units/uFileMask.h"
#include "engine/e_uFileInfo.h"

#include <QDate>
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

enum TMasterFileChoice { fcAll, fcMask, fcTypes };

// The file-type page's answer.
struct TMasterFile {
    TMasterFileChoice FileChoice = fcAll;
    QString FileMask;       // the trimmed mask text
    QStringList FileTypes;  // catalogue extensions of the checked types: upper case, no dot ("JPG")
};

enum TMasterSizeType { stSmall, stNotBig, stBig, stSpecified };
enum TMasterDateAttribute { daCreated, daModified, daAccessed };
enum TMasterDateType { dtLastWeek, dtLastMonth, dtLastYear, dtSpecify };

// The file-options page's answer.
struct TMasterFileOptions {
    bool DeletedOnly = false;
    bool HiddenFiles = true;
    bool SystemFiles = true;
    bool FilterBySize = false;
    TMasterSizeType SizeType = stSmall;
    bool SizeAtLeast = true;
    Int64 SizeInKB = 0;
    bool FilterByDate = false;
    TMasterDateAttribute DateAttribute = daCreated;
    TMasterDateType DateType = dtLastWeek;
    QDate DateFrom, DateTo;
};

// The extension of a name: the part after its last dot, empty when it has none.
QString FileExtensionOf(const QString &Name);

class TMasterFilter {
public:
    TMasterFilter() = default;
    TMasterFilter(const TMasterFile &Types, const TMasterFileOptions &Options);

    // The current date and time the date classes count back from; the clock unless a test
    // fixes it.
    std::function<QDateTime()> Now;

    bool IsFileTypeMatched(const TFileInfo &aFile) const;
    // Deleted: the file is deleted or lies in a folder shown as deleted.
    bool IsFileOptionsMatched(const TFileInfo &aFile, bool Deleted) const;
    bool IsFileMatched(const TFileInfo &aFile, bool Deleted) const
    {
        return IsFileTypeMatched(aFile) && IsFileOptionsMatched(aFile, Deleted);
    }

    const TMasterFile &Types() const { return FTypes; }
    const TMasterFileOptions &Options() const { return FOptions; }

private:
    bool IsDateMatched(TDateTime Stamp) const;
    TMasterFile FTypes;
    TMasterFileOptions FOptions;
    TFileMask FMask;
    QString FMaskUpper;
    QSet<QString> FTypeSet;
};
