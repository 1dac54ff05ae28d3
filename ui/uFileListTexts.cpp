/*
 * Turns found-file and drive entries into the texts of the file list's columns and tiles, using
 * the Files, Drives and Folders lists and the language tables. A list column c > 0 shows sub-item
 * c - 1, and tiles use sub-items 5 and 6. An entry that is gone, or a root entry whose drive is
 * invalid, gives an empty text. DriveUsageText fills a size text, or a free and size text, into a
 * language format.
 */
#include "ui/uFileListTexts.h"

#include "_shared_units/units/uDates.h"
#include "_shared_units/units/uNumbers.h"
#include "core/uLanguage.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uFolders.h"

namespace {

// Replaces the first %s (or %d) of a language text by each argument in turn.
QString formatTexts(QString format, std::initializer_list<QString> args)
{
    qsizetype from = 0;
    for (const QString &arg : args) {
        qsizetype at = -1;
        // Stopping at size - 1 means a trailing '%' is never read past the end of the text.
        for (qsizetype i = from; i + 1 < format.size(); ++i)
            if (format[i] == u'%' && (format[i + 1] == u's' || format[i + 1] == u'd')) {
                at = i;
                break;
            }
        if (at < 0)
            break;
        format.replace(at, 2, arg);
        // The search resumes after the inserted text, so a placeholder inside an argument is never
        // replaced. With "%s / %s" and {"1 GB", "4 GB"} the result is "1 GB / 4 GB". Extra
        // arguments are ignored, and surplus placeholders stay in the text.
        from = at + arg.size();
    }
    return format;
}

const TFileInfo *fileInfo(int FileNumber)
{
    if (Files.IsWrongNumber(FileNumber))
        return nullptr;
    return &Files.List[size_t(FileNumber)].FileInfo;
}

// The drive of a root-folder entry, or -1.
int driveOfRoot(int FileNumber)
{
    const TFileInfo *f = fileInfo(FileNumber);
    if (!f || Drives.IsWrongNumber(f->aDriveNumber))
        return -1;
    return f->aDriveNumber;
}

}  // namespace

QString FileCaption(int FileNumber)
{
    const TFileInfo *f = fileInfo(FileNumber);
    return f ? f->strName : QString();
}

QString FileSubItem(int FileNumber, int SubItem, bool AllFilesDeleted)
{
    const TFileInfo *f = fileInfo(FileNumber);
    if (!f)
        return {};
    switch (SubItem) {
    case 0:
    case 5:
        // Sub-items 0 and 5 (type column and first tile line) give the same text; folders get one
        // fixed language text.
        return f->blnFolder ? e_General[6] : Files.GetType(f->strName);
    case 1:
        return Files.GetSizeInKB(FileNumber);
    case 2:
        // Folders have no state text.
        if (f->blnFolder)
            return {};
        return Files.GetState(FileNumber, AllFilesDeleted);
    case 3:
        return FormatFileDateTime(QStringLiteral("ddddd t"), f->TimeStamp.dtModified);
    case 4:
        return FormatFileDateTime(QStringLiteral("ddddd t"), f->TimeStamp.dtCreated);
    case 6:
        // Second tile line: the size of a file; folders stay blank.
        return f->blnFolder ? QString() : FormatSize(false, f->aSize);
    default:
        return {};
    }
}

QString DriveCaption(int FileNumber)
{
    const int d = driveOfRoot(FileNumber);
    return d < 0 ? QString() : Drives.List[size_t(d)].Caption;
}

QString DriveUsageText(int aDriveNumber)
{
    if (Drives.IsWrongNumber(aDriveNumber))
        return {};
    const Int64 size = Drives.GetSize(aDriveNumber, false);
    // An unknown or zero size gives an empty text. With no free size only the size is filled in;
    // otherwise both are.
    if (size <= 0)
        return {};
    const QString sizeText = FormatSize(false, size);
    const Int64 freeSize = Drives.GetFreeSize(aDriveNumber, false);
    if (freeSize <= 0)
        return formatTexts(e_Drives[25], {sizeText});
    const QString freeText = FormatSize(false, freeSize);
    // When the current language is "Chinese", the arguments go in the other order.
    if (sCurrentLanguage == QLatin1String("Chinese"))
        return formatTexts(e_Drives[27], {sizeText, freeText});
    return formatTexts(e_Drives[27], {freeText, sizeText});
}

QString DriveSubItem(int FileNumber, int SubItem)
{
    const int d = driveOfRoot(FileNumber);
    if (d < 0)
        return {};
    switch (SubItem) {
    case 0:
        return Drives.GetDriveTypeCaption(d);
    case 1: {
        const Int64 size = Drives.GetSize(d, false);
        return size > 0 ? FormatSize(false, size) : QString();
    }
    case 2: {
        // Free size is shown for volumes only.
        if (!Drives.IsVolume(d))
            return {};
        const Int64 freeSize = Drives.GetFreeSize(d, false);
        return freeSize > 0 ? FormatSize(false, freeSize) : QString();
    }
    case 3:
        if (Drives.IsPhysical(d))
            return {};
        // A floppy whose sector size is not above zero shows no file system.
        if (Drives.IsFloppy(d) && Drives.List[size_t(d)].BytesPerSector <= 0)
            return {};
        return Drives.GetSystemName(d, false);
    case 5:
        // A partition listed from a mounted image's table: the tree shows it under the image's
        // node, and its tile names that image (two images of one layout hold partitions of one
        // caption).
        if (const TTreeNode *image = Folders.GetImageNodeOf(d))
            return image->Text;
        return {};
    case 6:
        return DriveUsageText(d);
    default:
        return {};
    }
}

QString FileListColumnCaption(int Column, bool DrivesCategory)
{
    switch (Column) {
    case 0: return e_Files[11];
    case 1: return e_Files[12];
    case 2: return e_Files[13];
    // Columns 3 and 4 take their captions from the drive texts in the drives' columns. Column 5
    // has no caption there, since that layout has five columns.
    case 3: return DrivesCategory ? e_Drives[28] : e_Files[14];
    case 4: return DrivesCategory ? e_Drives[29] : e_Files[15];
    case 5: return DrivesCategory ? QString() : e_Files[16];
    default: return {};
    }
}
