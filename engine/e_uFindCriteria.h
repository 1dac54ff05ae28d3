#pragma once
// What a file search looks for, and the test of one found file against it.
//
// The criteria are a copy of what the find dialog showed when the search started: the search
// never looks at the dialog again, so a dialog shown meanwhile cannot change what is found.
//
// The name test: the name holds the text, or matches it as a file mask (TFileMask: "*", "?",
// "[set]"); unless the case counts, both are upper-cased over all of Unicode first. The mask
// itself ignores the case of the letters A to Z even when the case counts, and a text that is
// no valid mask is only looked for inside the name. "Whole words" asks for the whole name.
// The other tests count only while the dialog's advanced part is shown: attributes, a size
// class or a size in KB, and a date of the file compared as a calendar date with the day the
// search runs or with two dates.
#include "_shared_units/units/uFileMask.h"
#include "engine/e_uFileInfo.h"

#include <QDate>
#include <QString>

// Size classes: small files hold at most 100 KiB; "not big" ones 100 KiB to 1 MiB; big ones
// more than 1 MiB.
constexpr Int64 SmallFileLimit = 102400;
constexpr Int64 BigFileLimit = 1048576;

enum TFindSizeType : int { fstSmall = 0, fstNotBig = 1, fstBig = 2, fstSpecify = 3 };
enum TFindDateKind : int { fdkCreated = 0, fdkModified = 1, fdkAccessed = 2 };
enum TFindDateType : int { fdtLastWeek = 0, fdtLastMonth = 1, fdtLastYear = 2, fdtSpecify = 3 };

struct TFindCriteria {
    QString Text;  // the name text; empty: every name
    bool CaseSensitive = false;
    bool WholeWords = false;  // the whole name must equal the text
    // The dialog's advanced part is shown: only then do the tests below count.
    bool Advanced = false;
    bool HiddenFiles = true;  // hidden files may be found
    bool SystemFiles = true;  // system files may be found
    bool BySize = false;
    int SizeType = fstSmall;  // TFindSizeType; another value asks for no size class
    int SizeAtLeast = 0;      // with fstSpecify: 0 at least, 1 at most
    QString SizeText;         // with fstSpecify: the size in KB; no number, no size condition
    bool ByDate = false;
    int DateCreated = fdkCreated;  // TFindDateKind; another value takes the creation date
    int DateType = fdtLastWeek;    // TFindDateType; another value asks for no date condition
    QDate DateFrom, DateTo;        // with fdtSpecify, both included
    QDate Today;                   // the day the search runs
};

class TFindMatcher {
public:
    explicit TFindMatcher(const TFindCriteria &Criteria);

    const TFindCriteria &Criteria() const { return FCriteria; }
    // True when the found file or folder meets every criterion.
    bool IsFileFind(const TFileInfo &aFileInfo) const;

private:
    bool NameMatches(const QString &Name) const;
    bool SizeMatches(const TFileInfo &aFileInfo) const;
    bool DateMatches(const TFileInfo &aFileInfo) const;

    TFindCriteria FCriteria;
    QString FPattern;  // the text as names are compared with it
    TFileMask FMask;
    bool FHasSizeBound = false;  // fstSpecify with a number
    Int64 FSizeBound = 0;        // that number in bytes, held inside the 64-bit range
};
