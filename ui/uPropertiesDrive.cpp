// The volume and physical-disk pages: what the drive is, and the geometry the next analysis
// takes, which the user may override. A page shows either the record's values or, after
// Reset, the values first read from the disk; OK writes the active page into the record when
// every field reads and the range lies on the disk, and drops the found files of a drive whose
// geometry it changed.
#include "ui/uProperties.h"
#include "ui/uPropertiesWidgets.h"

#include "_shared_units/units/uNumbers.h"
#include "_shared_units/units/uPlainText.h"
#include "_shared_units/units/widgets/uBitmaps.h"
#include "core/uLanguage.h"
#include "engine/e_uCompressedImage.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/ntfs/e_uNTFS.h"
#include "ui/uFolderTreeIcons.h"

#include <QComboBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

using namespace properties_widgets;

namespace {

// The geometry a volume page shows and writes.
struct TVolumeGeometry {
    TDriveSystem System = dsUnknown;
    Int64 FirstSector = 0;
    Int64 SectorsCount = 0;
    Int64 BytesPerSector = 0;
    Int64 SectorsPerCluster = 0;
    // Compares all five fields one by one, so ApplyDrivePage can tell that the page still holds
    // exactly the record's geometry and skip writing it (and clearing files) at all.
    bool operator==(const TVolumeGeometry &) const = default;
};

bool IsFAT(TDriveSystem s)
{
    return s == dsFAT12 || s == dsFAT16 || s == dsFAT32;
}

// FAT systems keep the count as shown. For NTFS the stored value goes into an otherwise blank
// probe record, and TNTFS::GetSectorsPerCluster turns it into the count shown. Every other system
// shows 0.
Int64 ShownSectorsPerCluster(const TDriveInfo &d, TDriveSystem system, int fatValue, int ntfsValue)
{
    if (IsFAT(system))
        return fatValue;
    if (system == dsNTFS) {
        TDriveInfo probe;
        probe.NTFSInfo.SectorsPerCluster = ntfsValue;
        return TNTFS::GetSectorsPerCluster(probe);
    }
    (void)d;
    return 0;
}

// The geometry the record holds now, with the sectors per cluster taken from the FAT or the NTFS
// field to match the record's own system.
TVolumeGeometry RecordGeometry(const TDriveInfo &d)
{
    return {d.DriveSystem, d.FirstSector, d.SectorsCount, d.BytesPerSector,
            ShownSectorsPerCluster(d, d.DriveSystem, d.FATInfo.SectorsPerCluster, d.NTFSInfo.SectorsPerCluster)};
}

// The geometry first read from the disk. The one default cluster value is passed as both the FAT
// and the NTFS value, so the default system alone picks the path it takes.
TVolumeGeometry DefaultGeometry(const TDriveInfo &d)
{
    const int spc = int(d.DefaultSectorsPerCluster);
    return {d.DefaultSystem, d.DefaultFirstSector, d.DefaultSectorsCount, d.DefaultBytesPerSector,
            ShownSectorsPerCluster(d, d.DefaultSystem, spc, spc)};
}

// The size of the drive as first read, which Reset shows beside the geometry first read.
Int64 DefaultSize(Int64 SectorsCount, Int64 BytesPerSector)
{
    // Example: 2,048,000 sectors of 512 bytes give 1,048,576,000 bytes. A zero or negative count
    // or sector size gives 0, not a product.
    return SectorsCount > 0 && BytesPerSector > 0 ? SectorsCount * BytesPerSector : 0;
}

// Selects the item that reads as the value; adds it for this showing when there is none.
void ChooseItem(QComboBox *combo, Int64 value)
{
    // Clears the selection first, so a value matching no item can never leave an earlier selection
    // standing.
    combo->setCurrentIndex(-1);
    const QString text = QString::number(value);
    int i = combo->findText(text, Qt::MatchExactly);
    // Items are matched by their plain decimal text. A value such as 8192 bytes per sector, which
    // is not among 512 to 4096, is appended as "8192" and selected.
    if (i < 0) {
        combo->addItem(text);
        i = combo->count() - 1;
    }
    combo->setCurrentIndex(i);
}

// The list cannot be edited, so its text is always one of the listed numbers or one ChooseItem
// added. ApplyDrivePage relies on this when it reads the combos without checking.
QComboBox *ListCombo(QWidget *page, const QStringList &items, int x, int y)
{
    auto *c = new QComboBox(page);
    c->addItems(items);
    c->setGeometry(x, y, 128, 21);
    c->setEditable(false);
    return c;
}

// Number fields take digits and blanks only; everything else they swallow as they are typed.
class TDigitsFilter : public QObject {
public:
    using QObject::QObject;
    // Returning true swallows the key. Only key presses are looked at; every other event passes.
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        const QString t = static_cast<QKeyEvent *>(e)->text();
        // Keys with no text or a control character (Backspace, Enter, arrows, shortcuts) pass, so
        // editing and navigation keep working.
        if (t.isEmpty() || t.at(0) < QChar(32))
            return false;
        // Only ASCII 0 to 9 and the space pass. A digit from another script, such as an
        // Arabic-Indic one, fails the < 128 test and is swallowed.
        for (QChar c : t)
            if (!(c.isDigit() && c.unicode() < 128) && c != u' ')
                return true;
        return false;
    }
};

}  // namespace

void TfProperties::BuildHardDrivePage()
{
    QWidget *p = tsHardDrive;
    imgHardIcon = new QLabel(p);
    imgHardIcon->setGeometry(9, 8, 32, 32);
    imgHardIcon->setFixedSize(32, 32);  // the texts are fitted to their words; the icon keeps its box
    edHardName = new QLineEdit(p);
    edHardName->setGeometry(85, 15, 238, 21);
    edHardName->setReadOnly(true);
    Line(p, 48);
    lblHardCaptionType = Caption(p, "Type:", 9, 61);
    edHardType = ValueField(p, "Drive type", 131, 61, 192);
    lblHardCaptionUsed = Caption(p, "Used:", 9, 91);
    imgHardUsed = new QLabel(p);
    imgHardUsed->setGeometry(131, 95, 128, 13);
    imgHardUsed->hide();
    edHardUsed = ValueField(p, "Unknown", 131, 91, 192);
    lblHardCaptionFree = Caption(p, "Free:", 9, 121);
    edHardFree = ValueField(p, "0 bytes", 131, 121, 192);
    lblHardCaptionSize = Caption(p, "Size:", 9, 151);
    edHardSize = ValueField(p, "0 bytes", 131, 151, 192);
    lblHardCaptionFileSystem = Caption(p, "File System:", 9, 181);
    cbHardFileSystem = ListCombo(p, {"FAT12", "FAT16", "FAT32", "NTFS"}, 131, 181);
    // Each item carries its TDriveSystem as data, counting up from dsFAT12, so ChosenSystem reads
    // the system from the data, not the text. FillHardDrivePage's index arithmetic relies on the
    // same order.
    for (int i = 0; i < 4; ++i)
        cbHardFileSystem->setItemData(i, int(dsFAT12) + i);
    Line(p, 216);
    lblHardCaptionFirstSector = Caption(p, "First Sector:", 9, 233);
    edHardFirstSector = new QLineEdit(p);
    edHardFirstSector->setGeometry(131, 233, 128, 21);
    lblHardCaptionSectorsCount = Caption(p, "Sectors Count:", 9, 263);
    edHardSectorsCount = new QLineEdit(p);
    edHardSectorsCount->setGeometry(131, 263, 128, 21);
    Line(p, 298);
    lblHardBytesPerSector = Caption(p, "Bytes per Sector:", 9, 315);
    cbHardBytesPerSector = ListCombo(p, {"512", "1024", "2048", "4096"}, 131, 315);
    lblHardSectorsPerCluster = Caption(p, "Sectors per Cluster:", 9, 345);
    cbHardSectorsPerCluster = ListCombo(p, {"2", "4", "8", "16", "32", "64"}, 131, 345);
    lblHardCaptionClusterSize = Caption(p, "Cluster Size:", 9, 375);
    edHardClusterSize = ValueField(p, "0 bytes", 131, 375, 192);

    // One filter object, owned by the dialog, serves both number fields.
    auto *digits = new TDigitsFilter(this);
    for (QLineEdit *e : {edHardFirstSector, edHardSectorsCount}) {
        e->installEventFilter(digits);
        // Typing into the marked field clears the mark. The changed flag is recomputed only for
        // user edits, not while FFilling is set.
        connect(e, &QLineEdit::textChanged, this, [this, e] {
            if (FMarkedField == e)
                UnmarkFields();
            if (!FFilling)
                blnPropertiesChanged = DrivePagesChanged();
        });
    }
    // A change of sector size or cluster count changes the computed cluster size, so it is
    // refreshed before the changed flag.
    for (QComboBox *c : {cbHardFileSystem, cbHardBytesPerSector, cbHardSectorsPerCluster})
        connect(c, &QComboBox::currentIndexChanged, this, [this] {
            if (!FFilling) {
                UpdateClusterSize();
                blnPropertiesChanged = DrivePagesChanged();
            }
        });
}

void TfProperties::BuildPhysicalDrivePage()
{
    QWidget *p = tsPhysicalDrive;
    imgPhysicalIcon = new QLabel(p);
    imgPhysicalIcon->setGeometry(9, 8, 32, 32);
    imgPhysicalIcon->setFixedSize(32, 32);  // the texts are fitted to their words; the icon keeps its box
    edPhysicalName = new QLineEdit(p);
    edPhysicalName->setGeometry(85, 15, 238, 21);
    edPhysicalName->setReadOnly(true);
    Line(p, 48);
    lblPhysicalCaptionType = Caption(p, "Type:", 9, 61);
    edPhysicalType = ValueField(p, "Drive type", 131, 61, 192);
    lblPhysicalCaptionSize = Caption(p, "Size:", 9, 89);
    edPhysicalSize = ValueField(p, "0 bytes", 131, 89, 192);
    Line(p, 124);
    lblPhysicalCaptionSectorsCount = Caption(p, "Sectors Count:", 9, 142);
    edPhysicalSectorsCount = new QLineEdit(p);
    edPhysicalSectorsCount->setGeometry(131, 139, 128, 21);
    lblPhysicalCaptionBytesPerSector = Caption(p, "Bytes per Sector:", 9, 170);
    cbPhysicalBytesPerSector = ListCombo(p, {"512", "1024", "2048", "4096"}, 131, 167);
    Line(p, 205);
    lblPhysicalCaptionSerialNumber = Caption(p, "Serial Number:", 9, 223);
    edPhysicalSerialNumber = ValueField(p, "Drive serial", 131, 223, 192);
    lblPhysicalDrives = Caption(p, "Drives:", 9, 264);
    lvPhysicalDrives = DriveList(p, QRect(9, 287, 314, 106));

    // The disk page has one number field and one combo. It needs no cluster-size refresh, only the
    // mark and changed-flag handling of the volume page.
    edPhysicalSectorsCount->installEventFilter(new TDigitsFilter(this));
    connect(edPhysicalSectorsCount, &QLineEdit::textChanged, this, [this] {
        if (FMarkedField == edPhysicalSectorsCount)
            UnmarkFields();
        if (!FFilling)
            blnPropertiesChanged = DrivePagesChanged();
    });
    connect(cbPhysicalBytesPerSector, &QComboBox::currentIndexChanged, this, [this] {
        if (!FFilling)
            blnPropertiesChanged = DrivePagesChanged();
    });
}

// Builds the volume page from the record or, for a drive in FDefaultDrives (after Reset), from the
// values first read. Free space always comes from the drive.
void TfProperties::FillHardDrivePage()
{
    const int drive = PropertiesInfo.DriveNumber;
    btnReset->show();
    AddCaption(TextOr(s_Properties[0], "Properties of %s").replace(QStringLiteral("%s"), Drives.List[size_t(drive)].Caption));
    Drives.GetInfo(drive, true, false, false);
    const TDriveInfo &d = Drives.List[size_t(drive)];
    // The same choice drives the shown size below, so geometry and size always come from one
    // source.
    const TVolumeGeometry g = FDefaultDrives.count(drive) ? DefaultGeometry(d) : RecordGeometry(d);

    imgHardIcon->setPixmap(FolderTreeIcon(d.DriveIcon).pixmap(32, 32));
    edHardName->setText(VisibleMarks(Drives.GetVolumeName(drive)));
    edHardType->setText(Drives.GetDriveTypeCaption(drive));

    // The four built-in systems map straight to their item index. Any other system is shown by
    // name.
    if (g.System >= dsFAT12 && g.System <= dsNTFS) {
        cbHardFileSystem->setCurrentIndex(int(g.System) - int(dsFAT12));
    } else {
        const QString name = TDrives::SystemName(g.System, true);
        int i = cbHardFileSystem->findText(name, Qt::MatchExactly);
        // A name missing from the list (-1) or matching a built-in item is appended with its
        // system as data. A name added by an earlier showing, at or past CountHardFileSystem, is
        // reused.
        if (i < CountHardFileSystem) {
            cbHardFileSystem->addItem(name, int(g.System));
            i = cbHardFileSystem->count() - 1;
        }
        cbHardFileSystem->setCurrentIndex(i);
    }

    const Int64 size = FDefaultDrives.count(drive) ? DefaultSize(d.DefaultSectorsCount, d.DefaultBytesPerSector)
                                                   : Drives.GetSize(drive, false);
    edHardSize->setText(FormatSize(true, size));
    const Int64 freeSize = Drives.GetFreeSize(drive, false);
    // The bar needs a positive size and free space no larger than the size. Otherwise the Used
    // field shows "Unknown" in its place.
    const bool bar = size > 0 && freeSize > 0 && size >= freeSize;
    if (freeSize > 0) {
        edHardFree->setText(FormatSize(true, freeSize));
        if (bar)
            ShowUsageBar(imgHardUsed, 128, size, freeSize);
    } else {
        edHardFree->setText(TextOr(s_Properties[4], "Unknown"));
    }
    imgHardUsed->setVisible(bar);
    edHardUsed->setVisible(!bar);
    edHardUsed->setText(TextOr(s_Properties[4], "Unknown"));

    edHardFirstSector->setText(FormatNumber(g.FirstSector));
    edHardSectorsCount->setText(FormatNumber(g.SectorsCount));
    ChooseItem(cbHardBytesPerSector, g.BytesPerSector);
    ChooseItem(cbHardSectorsPerCluster, g.SectorsPerCluster);
    UpdateClusterSize();
    // The page has just been loaded, so it counts as unchanged whatever its own fill signals did
    // to the flag.
    blnPropertiesChanged = false;
    for (QLineEdit *e : {edHardSize, edHardFree, edHardClusterSize})
        SetHintWhenWider(e);
}

// Loads the disk page the same way: record values, or the values first read when the disk is in
// FDefaultDrives.
void TfProperties::FillPhysicalDrivePage()
{
    const int disk = aPhysicalDriveNumber;
    btnReset->show();
    const TDriveInfo &d = Drives.List[size_t(disk)];
    AddCaption(TextOr(s_Properties[0], "Properties of %s").replace(QStringLiteral("%s"), d.Caption));
    const bool defaults = FDefaultDrives.count(disk) > 0;
    edPhysicalName->setText(VisibleMarks(Drives.GetVolumeName(disk)));
    imgPhysicalIcon->setPixmap(FolderTreeIcon(d.DriveIcon).pixmap(32, 32));
    edPhysicalType->setText(Drives.GetDriveTypeCaption(disk));
    edPhysicalSize->setText(FormatSize(true, defaults ? DefaultSize(d.DefaultSectorsCount, d.DefaultBytesPerSector)
                                                      : Drives.GetSize(disk, false)));
    edPhysicalSectorsCount->setText(FormatNumber(defaults ? d.DefaultSectorsCount : d.SectorsCount));
    ChooseItem(cbPhysicalBytesPerSector, defaults ? d.DefaultBytesPerSector : d.BytesPerSector);
    edPhysicalSerialNumber->setText(d.Serial.isEmpty() ? TextOr(s_Properties[4], "Unknown") : d.Serial);
    // A mounted disk hides the list of volumes. Otherwise the list is rebuilt from the disk's
    // volumes, skipping invalid drive numbers, and shown.
    if (Drives.IsMounted(disk)) {
        lblPhysicalDrives->hide();
        lvPhysicalDrives->hide();
    } else {
        lvPhysicalDrives->hide();
        lvPhysicalDrives->clear();
        for (int volume : Drives.GetPhysicalDriveVolumes(disk, false))
            if (!Drives.IsWrongNumber(volume))
                AddDriveRow(lvPhysicalDrives, volume);
        lblPhysicalDrives->show();
        lvPhysicalDrives->show();
    }
    SetHintWhenWider(edPhysicalSize);
    SetHintWhenWider(edPhysicalSerialNumber);
}

// Example: 8 sectors of 512 bytes show as 4,096 bytes. If either combo text is not a number, the
// previous text stays.
void TfProperties::UpdateClusterSize()
{
    bool a = false, b = false;
    const Int64 spc = cbHardSectorsPerCluster->currentText().toLongLong(&a);
    const Int64 bps = cbHardBytesPerSector->currentText().toLongLong(&b);
    if (a && b)
        edHardClusterSize->setText(FormatSize(true, spc * bps));
    SetHintWhenWider(edHardClusterSize);
}

namespace {

// An item without data, as with no selection (index -1), reads as dsUnknown.
TDriveSystem ChosenSystem(const QComboBox *combo)
{
    const QVariant v = combo->currentData();
    return v.isValid() ? TDriveSystem(v.toInt()) : dsUnknown;
}

}  // namespace

// Compares against the record, never the defaults, so a page showing Reset values that differ from
// the record counts as changed. A field that does not read as a number also counts as changed.
bool TfProperties::DrivePagesChanged()
{
    const auto differs = [](const QString &text, Int64 value) {
        Int64 v = 0;
        return !ReadNumber(text, v) || v != value;
    };
    // Only visible pages with a valid drive number are compared.
    if (pcMain->isTabVisible(ppHardDrive) && !Drives.IsWrongNumber(PropertiesInfo.DriveNumber)) {
        const TVolumeGeometry r = RecordGeometry(Drives.List[size_t(PropertiesInfo.DriveNumber)]);
        if (ChosenSystem(cbHardFileSystem) != r.System || differs(edHardFirstSector->text(), r.FirstSector) ||
            differs(edHardSectorsCount->text(), r.SectorsCount) ||
            differs(cbHardBytesPerSector->currentText(), r.BytesPerSector) ||
            differs(cbHardSectorsPerCluster->currentText(), r.SectorsPerCluster))
            return true;
    }
    if (pcMain->isTabVisible(ppPhysicalDrive) && !Drives.IsWrongNumber(aPhysicalDriveNumber)) {
        const TDriveInfo &d = Drives.List[size_t(aPhysicalDriveNumber)];
        if (differs(edPhysicalSectorsCount->text(), d.SectorsCount) ||
            differs(cbPhysicalBytesPerSector->currentText(), d.BytesPerSector))
            return true;
    }
    return false;
}

// Only one field is marked at a time. The red border, focus and full selection let the user retype
// the value at once.
void TfProperties::MarkField(QWidget *Field)
{
    UnmarkFields();
    FMarkedField = Field;
    Field->setStyleSheet(QStringLiteral("QLineEdit { border: 2px solid #d00000; }"));
    Field->setFocus();
    if (auto *e = qobject_cast<QLineEdit *>(Field))
        e->selectAll();
}

void TfProperties::UnmarkFields()
{
    if (FMarkedField)
        FMarkedField->setStyleSheet(QString());
    FMarkedField = nullptr;
}

namespace {

// The sectors a volume may span: those of the disk that holds it, or of the image file it is.
// 0 when nothing bounds it.
Int64 VolumeLimit(int drive, Int64 bytesPerSector)
{
    // A volume on a disk is bounded by the disk's recorded sector count. An uncompressed partition
    // image is bounded by its file size: 1,048,576,000 bytes at 512 bytes per sector give
    // 2,048,000 sectors. A chosen size of 0 falls back to 512.
    int parent = -1;
    if (Drives.GetParentPhysicalDriveNumber(drive, parent) && !Drives.IsWrongNumber(parent))
        return Drives.List[size_t(parent)].SectorsCount;
    const TDriveInfo &d = Drives.List[size_t(drive)];
    if (d.DriveType == dkPartitionImage && !d.DiskImage.Compressed) {
        const Int64 bytes = QFileInfo(d.Drive).size();
        return bytes / (bytesPerSector > 0 ? bytesPerSector : 512);
    }
    return 0;
}

// The bytes a disk holds: what the system reported for a machine's disk, the file's size for a
// raw disk image, the whole blocks of a compressed one. 0 when nothing bounds it (a VMware
// image, whose capacity its reader checks).
Int64 DiskLimitBytes(int disk)
{
    // The size first read wins, e.g. 1,000,000 sectors of 4,096 bytes give 4,096,000,000 bytes,
    // with 512 taken when no sector size was read. Without it, only disk images are bounded: a
    // compressed image by its table entries times the block size, a raw one by its file size.
    const TDriveInfo &d = Drives.List[size_t(disk)];
    if (d.DefaultSectorsCount > 0)
        return d.DefaultSectorsCount * (d.DefaultBytesPerSector > 0 ? d.DefaultBytesPerSector : 512);
    if (d.DriveType != dkDiskImage)
        return 0;
    if (d.DiskImage.Compressed)
        return Int64(d.DiskImage.Table.size()) * DskImage::BlockSize;
    return QFileInfo(d.Drive).size();
}

// A drive whose found files a geometry change outdates.
bool HasFoundFiles(int drive)
{
    // Any finished quick or deep analysis counts, as does any listed file on this drive that has a
    // parent cluster.
    const TDriveInfo &d = Drives.List[size_t(drive)];
    if (d.Analysed != aiNone || d.DeepAnalysed != aiNone)
        return true;
    for (const TFile &f : Files.List)
        if (f.FileInfo.aDriveNumber == drive && f.ParentCluster != pcNoParent)
            return true;
    return false;
}

}  // namespace

// Only the active page is written. A page for an invalid drive number passes with nothing written.
bool TfProperties::ApplyDrivePage()
{
    const int page = ActivePage();
    if (page == ppHardDrive) {
        const int drive = PropertiesInfo.DriveNumber;
        if (Drives.IsWrongNumber(drive))
            return true;
        TVolumeGeometry g;
        g.System = ChosenSystem(cbHardFileSystem);
        // Fields are read in page order, so the first unreadable one is the one marked.
        if (!ReadNumber(edHardFirstSector->text(), g.FirstSector)) {
            MarkField(edHardFirstSector);
            return false;
        }
        if (!ReadNumber(edHardSectorsCount->text(), g.SectorsCount)) {
            MarkField(edHardSectorsCount);
            return false;
        }
        // The combos are not editable and hold numbers only, so their texts are converted without
        // a check.
        g.BytesPerSector = cbHardBytesPerSector->currentText().toLongLong();
        g.SectorsPerCluster = cbHardSectorsPerCluster->currentText().toLongLong();
        TDriveInfo &d = Drives.List[size_t(drive)];
        if (g == RecordGeometry(d))
            return true;
        // A zero count is allowed: the reader takes it from the boot sector then.
        const Int64 limit = VolumeLimit(drive, g.BytesPerSector);
        if (limit > 0) {
            // Example with a 2,048,000-sector limit: a first sector of 2,048,000 is refused. With
            // a first sector of 2,000,000, a count of 48,001 is refused because it exceeds the
            // 48,000 left. Subtracting from the limit, rather than adding to the first sector,
            // keeps the sum from overflowing.
            if (g.FirstSector >= limit) {
                MarkField(edHardFirstSector);
                return false;
            }
            if (g.SectorsCount > limit - g.FirstSector) {
                MarkField(edHardSectorsCount);
                return false;
            }
        }
        d.DriveSystem = g.System;
        d.FirstSector = g.FirstSector;
        d.SectorsCount = g.SectorsCount;
        d.BytesPerSector = int(g.BytesPerSector);
        // The cluster count goes to the field of the chosen system. For any other system both
        // stored counts stay as they were.
        if (IsFAT(g.System))
            d.FATInfo.SectorsPerCluster = int(g.SectorsPerCluster);
        else if (g.System == dsNTFS)
            d.NTFSInfo.SectorsPerCluster = int(g.SectorsPerCluster);
        // Files found under the old geometry are cleared only when this drive has any.
        if (HasFoundFiles(drive))
            Files.Clear(drive, false);
        return true;
    }
    if (page == ppPhysicalDrive) {
        const int disk = aPhysicalDriveNumber;
        if (Drives.IsWrongNumber(disk))
            return true;
        Int64 count = 0;
        if (!ReadNumber(edPhysicalSectorsCount->text(), count)) {
            MarkField(edPhysicalSectorsCount);
            return false;
        }
        const int bps = cbPhysicalBytesPerSector->currentText().toInt();
        TDriveInfo &d = Drives.List[size_t(disk)];
        // An unchanged disk passes without touching its found files.
        if (d.SectorsCount == count && d.BytesPerSector == bps)
            return true;
        const Int64 limit = DiskLimitBytes(disk);
        // Dividing the limit, rather than multiplying the count, avoids overflow. Example:
        // 1,000,000,000 bytes at 4,096 bytes per sector allow 244,140 sectors, so 244,141 is
        // refused. A sector size of 0 skips the check.
        if (limit > 0 && bps > 0 && count > limit / bps) {
            MarkField(edPhysicalSectorsCount);
            return false;
        }
        d.SectorsCount = count;
        d.BytesPerSector = bps;
        if (HasFoundFiles(disk))
            Files.Clear(disk, false);
    }
    return true;
}
