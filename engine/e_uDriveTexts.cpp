#include "engine/e_uDriveTexts.h"

#include "core/uLanguage.h"

QString DriveText(TDriveTextSection Section, int Index)
{
    switch (Section) {
    case TDriveTextSection::e_General: return e_General[Index];
    case TDriveTextSection::e_Drives:
        // Partition captions also name volumes in the messages of the command-line tools.
        return Index == 15 ? TextOr(e_Drives[Index], "Partition %d") : e_Drives[Index];
    case TDriveTextSection::e_Message: return e_Message[Index];
    case TDriveTextSection::s_Properties: return s_Properties[Index];
    }
    return {};
}

