// The hex viewer's structure panel: the map of what is open in the window (a disk's volumes,
// the areas of a FAT or NTFS volume, a found file's sector runs), the width of its columns,
// jumping to a row's sector and the properties of a row's volume or MFT record.
#include "disktools/uHexViewer.h"

#include "_shared_units/units/widgets/uATBinHex.h"
#include "core/uLanguage.h"
#include "core/uSettings.h"
#include "disktools/uHexStructureModel.h"
#include "disktools/uHexViewerText.h"
#include "engine/e_uDrives.h"
#include "engine/ntfs/e_uNTFS.h"

#include <QAction>
#include <QLabel>
#include <QLayout>
#include <QSplitter>
#include <QStyle>
#include <QTreeView>
#include <functional>

using namespace hex_viewer;

void TfHexViewer::FitRightInfoColumns()
{
    // In any mode without two columns, only the panel's width is set: the stored
    // HexViewer_RightInfoWidth, or 300 pixels when none is stored. The splitter is changed only
    // when its panel differs and the splitter is wider than that width.
    if (RightInfo->columnCount() != 2) {
        // The volumes of a disk: rows drawn to the panel's width.
        const int width = HexViewer_RightInfoWidth > 0 ? HexViewer_RightInfoWidth : 300;
        if (spRightInfo->sizes().value(1) != width && spRightInfo->width() > width)
            spRightInfo->setSizes({spRightInfo->width() - width, width});
        return;
    }
    // The value column as wide as its longest text, the names taking the rest (at least
    // their own longest text: a narrower panel scrolls rather than cutting both).
    // The widest texts of the rows that can show: the top rows and those of open branches
    // (a FAT copy holds a row per cluster: a bounded look is enough).
    int names = 0, values = 0, looked = 0;
    const QFontMetrics fm = vstRightInfo->fontMetrics();
    const int indent = vstRightInfo->indentation();
    // This walks the top rows, and the children of each expanded row, depth first. Every row
    // counts toward the shared limit of 2000, so a deep tree and a wide one are bounded alike. A
    // name's width includes its indentation: at depth 1 with an indentation of 20, 40 pixels are
    // added.
    std::function<void(const QModelIndex &, int)> measure = [&](const QModelIndex &Parent, int Depth) {
        for (int r = 0; r < RightInfo->rowCount(Parent) && looked < 2000; ++r, ++looked) {
            const QModelIndex name = RightInfo->index(r, 0, Parent);
            names = std::max(names, (Depth + 1) * indent + fm.horizontalAdvance(name.data().toString()));
            values = std::max(values, fm.horizontalAdvance(RightInfo->index(r, 1, Parent).data().toString()));
            if (vstRightInfo->isExpanded(name))
                measure(name, Depth + 1);
        }
    };
    measure(QModelIndex(), 0);
    // 12 pixels of room are added to each column's widest text.
    names += 12;
    values += 12;
    const QMargins margins = pnRightInfo->layout()->contentsMargins();
    const int chrome = margins.left() + margins.right() + 2 * vstRightInfo->frameWidth();
    // The wanted width adds the panel's margins, the tree's frame on both sides and room for a
    // vertical scroll bar. A stored HexViewer_RightInfoWidth overrides it.
    const int wanted = names + values + chrome
                       + vstRightInfo->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, vstRightInfo);
    const int width = HexViewer_RightInfoWidth > 0 ? HexViewer_RightInfoWidth : wanted;
    if (spRightInfo->sizes().value(1) != width && spRightInfo->width() > width)
        spRightInfo->setSizes({spRightInfo->width() - width, width});
    // The viewport width is taken after the splitter may have been resized. Column 0 takes the
    // rest beside the values, but never less than its names. With room 300, names 120 and values
    // 80, column 0 is 220. With room 150 it stays 120, and the horizontal scroll bar is allowed.
    const int room = vstRightInfo->viewport()->width();
    vstRightInfo->setColumnWidth(0, std::max(names, room - values));
    vstRightInfo->setColumnWidth(1, values);
    vstRightInfo->setHorizontalScrollBarPolicy(room < names + values ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void TfHexViewer::FillRightInfo()
{
    try {
        // The model's read succeeds only when every asked byte came without a failure. A partial
        // read counts as failed. Without FRead, the model gets an empty read function.
        THexStructureModel::TDriveRead read;
        if (FRead) {
            const THexSearchRead r = FRead;
            read = [r](Int64 Offset, char *Buffer, int Size) {
                std::int64_t got = 0;
                const TReadEnd e = r(Offset, Buffer, Size, got);
                return !e.failed() && got == Size;
            };
        }
        // An exception while filling is swallowed, but the panel's visibility and actions below
        // are brought up to date in either case.
        RightInfo->Fill(HexViewerInfo, read);
        // A disk's volumes use the volume delegate and no root decoration. The other modes use the
        // default delegate with branch decorations.
        if (RightInfo->Mode() == THexStructureModel::rimDisk) {
            vstRightInfo->setItemDelegate(FVolumeDelegate);
            vstRightInfo->setRootIsDecorated(false);
        } else {
            vstRightInfo->setItemDelegate(FDefaultDelegate);
            vstRightInfo->setRootIsDecorated(true);
        }
        lblRightInfo->setText(RightInfo->Title());
        // The tree is hidden when the model has no rows, leaving the title alone.
        vstRightInfo->setVisible(RightInfo->rowCount() > 0);
        FitRightInfoColumns();
    } catch (...) {
    }
    UpdateRightInfoPanel();
    UpdateRightInfoActions();
}

void TfHexViewer::UpdateRightInfoPanel()
{
    // The toggle action shows whenever the model has a mode. The panel shows only when the user
    // also has it switched on in blnTable. The action's text and tooltip describe the toggle for
    // the current state.
    const bool any = RightInfo->Mode() != THexStructureModel::rimNone;
    actRightInfo->setVisible(any);
    pnRightInfo->setVisible(any && blnTable);
    actRightInfo->setChecked(blnTable);
    actRightInfo->setToolTip(RightInfo->ToggleHint(blnTable));
    actRightInfo->setText(RightInfo->ToggleHint(blnTable));
}

void TfHexViewer::actRightInfoExecute()
{
    // The find panel is closed before the structure panel is toggled.
    CloseFindPanel();
    blnTable = !blnTable;
    UpdateRightInfoPanel();
}

void TfHexViewer::UpdateRightInfoActions()
{
    const QModelIndex i = vstRightInfo->currentIndex();
    Int64 sector = 0;
    // Go to sector is enabled only when the current row has a target sector.
    const bool go = i.isValid() && RightInfo->GoToTarget(i, sector);
    actRightInfoGotoSector->setEnabled(go);
    actRightInfoGotoSector->setText(RightInfo->GoToCaption(i));
    bool props = false, propsEnabled = false;
    // For a disk, the properties action shows when the row is a volume. For NTFS, it shows when
    // the row is an MFT record, and it is enabled only when that record can be read and parsed.
    // This read runs on each update and fills MFTRecordFile. In other modes the action stays
    // hidden.
    if (RightInfo->Mode() == THexStructureModel::rimDisk) {
        props = propsEnabled = RightInfo->VolumeAt(i) >= 0;
    } else if (RightInfo->Mode() == THexStructureModel::rimNTFS) {
        Int64 mft = 0, s = 0;
        props = RightInfo->RecordAt(i, mft, s);
        propsEnabled = props && ReadSelectedMFTRecord();
    }
    actRightInfoProperties->setVisible(props);
    actRightInfoProperties->setEnabled(propsEnabled);
}

void TfHexViewer::RightInfoGotoSector()
{
    Int64 sector = 0;
    if (RightInfo->GoToTarget(vstRightInfo->currentIndex(), sector))
        HexViewer->GoToSector(sector, true);
}

bool TfHexViewer::ReadSelectedMFTRecord()
{
    Int64 mft = 0, sector = 0;
    const int drive = HexViewerInfo.DriveNumber;
    // The record is read through the window's own reader, FRead, at the record's sector times the
    // drive's sector size.
    if (!FRead || Drives.IsWrongNumber(drive) || !RightInfo->RecordAt(vstRightInfo->currentIndex(), mft, sector))
        return false;
    try {
        const TDriveInfo &d = Drives.List[size_t(drive)];
        const int size = d.NTFSInfo.MFTRecordSize;
        // Record sizes from 1 to 64 KiB are accepted. A record must come back whole and parse, or
        // the answer is false.
        if (size <= 0 || size > 64 * 1024 || d.BytesPerSector <= 0)
            return false;
        QByteArray buf(size, '\0');
        std::int64_t got = 0;
        const TReadEnd e = FRead(sector * d.BytesPerSector, buf.data(), size, got);
        if (e.failed() || got != size)
            return false;
        TFile file;
        bool haveMain = false;
        QString volumeName;
        if (!NTFS.AnalyseMFTRecord(reinterpret_cast<const Byte *>(buf.constData()), size, 0, drive, false, file, haveMain,
                                   volumeName, mft, sector))
            return false;
        // MFTRecordFile holds the last record that read and parsed. RightInfoProperties uses it.
        MFTRecordFile = file;
        return true;
    } catch (...) {
        return false;
    }
}

void TfHexViewer::RightInfoProperties()
{
    // Without a properties handler, nothing happens.
    if (!OnShowProperties)
        return;
    const QModelIndex i = vstRightInfo->currentIndex();
    if (RightInfo->Mode() == THexStructureModel::rimDisk) {
        const int drive = RightInfo->VolumeAt(i);
        if (drive < 0)
            return;
        TPropertiesInfo info;
        info.PropertiesObject = poDrive;
        info.DriveNumber = drive;
        if (OnShowProperties(info)) {
            // A confirmed dialog may have changed the volume: the panel is made anew and
            // the same volume selected again.
            FillRightInfo();
            const QModelIndex again = RightInfo->VolumeIndex(drive);
            if (again.isValid()) {
                vstRightInfo->setCurrentIndex(again);
                vstRightInfo->scrollTo(again);
            }
            UpdateRightInfoActions();
            vstRightInfo->setFocus();
        }
        return;
    }
    if (RightInfo->Mode() == THexStructureModel::rimNTFS) {
        // Updating the actions reads the record again into MFTRecordFile. An unreadable record
        // stops here.
        UpdateRightInfoActions();
        if (!actRightInfoProperties->isVisible() || !actRightInfoProperties->isEnabled())
            return;
        Int64 mft = 0, sector = 0;
        // RecordAt gives the record's MFT number again, for the location text.
        RightInfo->RecordAt(i, mft, sector);
        TPropertiesInfo info;
        info.PropertiesObject = poFileByBuffer;
        info.DriveNumber = HexViewerInfo.DriveNumber;
        info.aFile = MFTRecordFile;
        info.IsFileDeleted = MFTRecordFile.FileInfo.blnDeleted;
        // ::HexViewer names the global language section. Inside this class, HexViewer is the hex
        // view used by GoToSector. The text reads, for example, "Cluster 1234, MFT record 56".
        info.Location = FormatText(Text(::HexViewer, 49, "Cluster %s, MFT record %s"),
                                {QString::number(MFTRecordFile.FileInfo.FirstCluster), QString::number(mft)});
        OnShowProperties(info);
    }
}
