#pragma once
// How the file list's tips, the status bar, the properties and the finish page say why a
// written file may not hold its own bytes: a record's reason as a damaged record's, the
// other kinds' reasons (a start not of its type, a first cluster only the table marks used,
// clusters other files hold or claim, a chain, a folder's listing, a long name read only in
// pieces) as they stand, for they say it whole.
#include "core/uLanguage.h"
#include "engine/e_uEngineTexts.h"
#include "engine/e_uFoundFileReader.h"

inline QString FileDoubtText(const TFileDoubt &Doubt)
{
    if (Doubt.Reason.isEmpty())
        return {};
    // Every kind named here, so that a new one is placed, not taken for another's.
    switch (Doubt.Kind) {
    case TFileDoubtKind::None:
        return {};
    case TFileDoubtKind::Record:
        return FormatText(e_FilesText(18), {Doubt.Reason});
    case TFileDoubtKind::NotItsType:
    case TFileDoubtKind::MarkedOnly:
    case TFileDoubtKind::Claimed:
    case TFileDoubtKind::CopiesDiffer:
    case TFileDoubtKind::BrokenChain:
    case TFileDoubtKind::FolderListing:
    case TFileDoubtKind::FolderInPart:
    case TFileDoubtKind::LongName:
    case TFileDoubtKind::SharedListing:
        return Doubt.Reason;
    }
    return Doubt.Reason;
}

// A file that is written with zeros for data that does not decode (FoundFileUndecodedData).
inline QString NotWholeText(const QString &Reason)
{
    return Reason.isEmpty() ? QString() : FormatText(e_FilesText(19), {Reason});
}
