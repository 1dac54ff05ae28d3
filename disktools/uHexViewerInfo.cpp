// The hex viewer's information panel: the facts of the disk, volume or found file open in the
// window, in caption and value rows under its picture.
#include "disktools/uHexViewer.h"

#include "_shared_units/units/uDates.h"
#include "_shared_units/units/uNumbers.h"
#include "_shared_units/units/uPlainText.h"
#include "_shared_units/units/widgets/uFileIcons.h"
#include "disktools/uHexViewerText.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uFolders.h"

#include <QFormLayout>
#include <QLabel>

using namespace hex_viewer;

namespace {
// The 48-pixel picture of a drive by the drive record's icon kind.
QPixmap DrivePixmap(int DriveIcon)
{
    const TStandardIconIndexes &i = FileIcons().StandardIconIndexes();
    // Three icon kinds get their own standard picture; any other value of DriveIcon falls through
    // to the plain drive picture.
    const int index = DriveIcon == tiMountedDrive ? i.Mounted
                      : DriveIcon == tiRemovable  ? i.Removable
                      : DriveIcon == tiDeletedDrive ? i.DeletedDrive
                                                    : i.Drive;
    return FileIcons().Icon(index).pixmap(48, 48);
}

QString SizeWithHint(QLabel *L, std::int64_t Size)
{
    // Side effect on L: its tooltip gets the exact count through FormatNumber with the word for
    // bytes, while the returned short form from FormatSize is what the caller puts on that same
    // label.
    L->setToolTip(FormatNumber(Size) + u' ' + Text(e_General, 0, "bytes"));
    return FormatSize(false, Size);
}
}  // namespace

// Makes the pair of labels for one row and returns the value label, which the caller keeps and
// fills later. A caption with a text number is kept in FRows with that number and its fallback,
// and it sits beside the value. The value shows its text without markup and can be selected with
// the mouse.
QLabel *TfHexViewer::AddRow(QFormLayout *Form, int CaptionText, const char *Fallback, bool Unbroken)
{
    auto *caption = new QLabel(Form->parentWidget());
    caption->setProperty("Tag", 1);
    auto *value = new QLabel(Form->parentWidget());
    value->setProperty("Tag", 2);
    // Values are names, labels and serials off the disk: shown as they stand.
    value->setTextFormat(Qt::PlainText);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Names, paths and sizes wrap at blanks; a date and time is one value, never broken.
    value->setWordWrap(!Unbroken);
    if (CaptionText >= 0) {
        FRows.push_back({caption, CaptionText, Fallback});
        Form->addRow(caption, value);
    } else {
        // A negative text number makes a heading row: the caption is dropped, and the value alone
        // fills the whole row, in bold.
        delete caption;
        QFont f = value->font();
        f.setBold(true);
        value->setFont(f);
        Form->addRow(value);
    }
    return value;
}

void TfHexViewer::FitInfoPanel()
{
    // About forty-five characters of the interface's font, wider where a value that is never
    // broken (a date and time) or a caption needs more.
    const int usual = pnInfo->fontMetrics().averageCharWidth() * 45;
    // The width is the larger of the two. For example, an average character width of 7 gives 315
    // pixels; if a date row makes the layout's minimum width 340, the panel is fixed at 340.
    pnInfo->setFixedWidth(std::max(usual, pnInfo->layout()->minimumSize().width()));
}

void TfHexViewer::FillInfoPanel()
{
    // Everything is hidden and the picture cleared first, so a wrong drive number leaves an empty
    // panel rather than the facts of the object shown before; that early return also skips
    // FitInfoPanel.
    pnPhysical->hide();
    pnVolume->hide();
    pnFile->hide();
    lblInfoIcon->clear();
    const int drive = HexViewerInfo.DriveNumber;
    if (Drives.IsWrongNumber(drive))
        return;
    // A found file takes the file rows whatever kind of drive holds it; otherwise the drive number
    // chooses between disk and volume rows.
    if (HexViewerInfo.HexViewerObject == hvoFile)
        FillFileInfo();
    else if (Drives.IsPhysical(drive))
        FillPhysicalInfo(drive);
    else
        FillVolumeInfo(drive);
    FitInfoPanel();
}

// The drive's sectors, and the bytes of an image after the last whole one.
QString TfHexViewer::SectorsText(std::int64_t Count) const
{
    // A count of 2048 with FTailBytes 100 fills "%s and %s bytes" with 2048 and 100, each passed
    // through FormatNumber; zero or negative tail bytes give the bare count.
    if (FTailBytes <= 0)
        return FormatNumber(Count);
    return FormatText(Text(::HexViewer, 83, "%s and %s bytes"), {FormatNumber(Count), FormatNumber(FTailBytes)});
}

void TfHexViewer::FillPhysicalInfo(int Drive)
{
    const TDriveInfo &d = Drives.List[Drive];
    lblInfoIcon->setPixmap(DrivePixmap(d.DriveIcon));
    // FSearchImage is the picture the search box shows while a search of this object runs.
    FSearchImage = QIcon(DrivePixmap(d.DriveIcon));
    lblPhysName->setText(Text(::HexViewer, 42, "Disk %s").replace(QStringLiteral("%s"), VisibleMarks(d.Drive)));
    lblPhysType->setText(Drives.GetDriveTypeCaption(Drive));
    lblPhysLabel->setText(VisibleMarks(Drives.GetVolumeName(Drive)));
    lblPhysSerial->setText(d.Serial.isEmpty() ? Text(::HexViewer, 31, "Unknown") : VisibleMarks(d.Serial));
    // FTailBytes is added so the size agrees with the sectors row, which names the same tail.
    lblPhysSize->setText(SizeWithHint(lblPhysSize, Drives.GetSize(Drive, false) + FTailBytes));
    lblPhysSectors->setText(SectorsText(d.SectorsCount));
    lblPhysBps->setText(QString::number(d.BytesPerSector));
    pnPhysical->show();
}

void TfHexViewer::FillVolumeInfo(int Drive)
{
    const TDriveInfo &d = Drives.List[Drive];
    lblInfoIcon->setPixmap(DrivePixmap(d.DriveIcon));
    FSearchImage = QIcon(DrivePixmap(d.DriveIcon));
    lblVolName->setText(VisibleMarks(d.Caption));
    lblVolType->setText(Drives.GetDriveTypeCaption(Drive));
    lblVolLabel->setText(VisibleMarks(Drives.GetVolumeLabel(Drive)));
    lblVolSystem->setText(Drives.GetSystemName(Drive, true));
    const std::int64_t total = Drives.GetSize(Drive, false) + FTailBytes;
    lblVolSize->setText(SizeWithHint(lblVolSize, total));
    // A free size of zero shows as unknown, the same as a negative one.
    const std::int64_t free = Drives.GetFreeSize(Drive, false);
    if (free > 0)
        lblVolFree->setText(SizeWithHint(lblVolFree, free));
    else
        lblVolFree->setText(Text(::HexViewer, 31, "Unknown"));
    lblVolFirst->setText(FormatNumber(d.FirstSector));
    lblVolSectors->setText(SectorsText(d.SectorsCount));
    lblVolBps->setText(QString::number(d.BytesPerSector));
    // Only FAT and NTFS volumes give sectors per cluster; any other file system shows 0, and its
    // cluster size shows 0 bytes.
    int spc = 0;
    if (d.DriveSystem == dsFAT12 || d.DriveSystem == dsFAT16 || d.DriveSystem == dsFAT32)
        spc = d.FATInfo.SectorsPerCluster;
    else if (d.DriveSystem == dsNTFS)
        spc = d.NTFSInfo.SectorsPerCluster;
    lblVolSpc->setText(QString::number(spc));
    // Widened before multiplying so the product is 64-bit: 8 sectors of 512 bytes gives a
    // 4096-byte cluster.
    lblVolCluster->setText(SizeWithHint(lblVolCluster, std::int64_t(spc) * d.BytesPerSector));
    int parent = -1;
    // The parent's caption, size and sector count go on three lines of one value; the row hides
    // when there is no parent or its number is out of range.
    if (Drives.GetParentPhysicalDriveNumber(Drive, parent) && !Drives.IsWrongNumber(parent)) {
        const TDriveInfo &p = Drives.List[parent];
        lblVolDisk->setText(VisibleMarks(p.Caption) + u'\n' + FormatSize(false, Drives.GetSize(parent, false)) + u'\n' +
                            FormatNumber(p.SectorsCount));
        static_cast<QFormLayout *>(pnVolume->layout())->setRowVisible(lblVolDisk, true);
    } else {
        lblVolDisk->setText(QString());
        // No disk holds the volume (an image of one volume): the row goes.
        static_cast<QFormLayout *>(pnVolume->layout())->setRowVisible(lblVolDisk, false);
    }
    pnVolume->show();
}

void TfHexViewer::FillFileInfo()
{
    const TFile &f = HexViewerInfo.aFile;
    const TFileInfo &i = f.FileInfo;
    // The file's own drive is used when its number is valid. Otherwise the window's drive is used,
    // which FillInfoPanel has already checked.
    const TDriveInfo &d = Drives.List[i.aDriveNumber >= 0 && !Drives.IsWrongNumber(i.aDriveNumber) ? i.aDriveNumber
                                                                                                      : HexViewerInfo.DriveNumber];
    FSearchImage = FileIcons().Icon(FileIcons().GetFileIconIndex(i.strName, i.blnDeleted, i.blnFolder, false, false));
    lblInfoIcon->setPixmap(FSearchImage.pixmap(48, 48));
    lblFileName->setText(VisibleMarks(i.strName));
    lblFileType->setText(VisibleMarks(Files.GetType(i.strName)));
    lblFileStatus->setText(Text(e_Files, i.blnDeleted ? 1 : 0, i.blnDeleted ? "Deleted" : "Existing"));
    lblFileLocation->setText(HexViewerInfo.Location);
    lblFileSize->setText(SizeWithHint(lblFileSize, i.aSize));
    std::int64_t cluster = 0;
    if (d.DriveSystem == dsFAT12 || d.DriveSystem == dsFAT16 || d.DriveSystem == dsFAT32)
        cluster = std::int64_t(d.BytesPerSector) * d.FATInfo.SectorsPerCluster;
    else if (d.DriveSystem == dsNTFS)
        cluster = std::int64_t(d.BytesPerSector) * std::max(1, d.NTFSInfo.SectorsPerCluster);
    // Size on disk is rounded up to whole clusters: 5000 bytes with 4096-byte clusters gives (5000
    // + 4095) / 4096 = 2 clusters, 8192 bytes. An NTFS count of zero still counts as one sector; a
    // FAT count of zero leaves the row blank.
    if (cluster > 0)
        lblFileOnDisk->setText(SizeWithHint(lblFileOnDisk, (i.aSize + cluster - 1) / cluster * cluster));
    else {
        lblFileOnDisk->setText(QString());
        // The tooltip is cleared as well, since SizeWithHint left one from an earlier file.
        lblFileOnDisk->setToolTip(QString());
    }
    lblFileCreated->setText(FormatFileDateTime(QStringLiteral("c"), i.TimeStamp.dtCreated));
    lblFileModified->setText(FormatFileDateTime(QStringLiteral("c"), i.TimeStamp.dtModified));
    const bool fat = d.DriveSystem == dsFAT12 || d.DriveSystem == dsFAT16 || d.DriveSystem == dsFAT32;
    // FAT volumes format the access time with the "ddddd" pattern and NTFS with the "c" pattern
    // used for created and modified; on other systems the value stays blank.
    lblFileAccessed->setText(fat                          ? FormatFileDateTime(QStringLiteral("ddddd"), i.TimeStamp.dtAccessed)
                             : d.DriveSystem == dsNTFS ? FormatFileDateTime(QStringLiteral("c"), i.TimeStamp.dtAccessed)
                                                       : QString());
    lblFileAttributes->setText(TFiles::GetProperties(f));
    pnFile->show();
}
