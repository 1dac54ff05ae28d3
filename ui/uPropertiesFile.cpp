// The file page and the Details page. The file page reads the found file's record once, when
// the dialog is shown, and later reaches the list entry only through its id, so a list that
// was cleared or renumbered meanwhile is never written at the wrong place. The size the user
// types is taken only when committed (the button or Enter) and only when it is a number that
// fits on the drive. The Details page shows the general facts at once and asks the preview
// for the rest, which arrives later; the dialog never waits for it.
#include "ui/uProperties.h"
#include "ui/uPropertiesWidgets.h"

#include "_shared_units/units/uDates.h"
#include "_shared_units/units/uNumbers.h"
#include "_shared_units/units/uPlainText.h"
#include "_shared_units/units/uText.h"
#include "_shared_units/units/widgets/uFileIcons.h"
#include "core/uLanguage.h"
#include "engine/e_uFileDoubtText.h"
#include "engine/e_uDrives.h"
#include "engine/e_uEngineTexts.h"
#include "engine/e_uFiles.h"
#include "engine/e_uFoundFileReader.h"
#include "engine/ntfs/e_uNTFS.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

using namespace properties_widgets;

namespace {

constexpr int kBusyRole = Qt::UserRole + 1;

bool IsFATOrNTFS(TDriveSystem s)
{
    return s == dsFAT12 || s == dsFAT16 || s == dsFAT32 || s == dsNTFS;
}

// The bytes of one cluster of the drive; 0 while its geometry is not read.
Int64 ClusterBytes(int drive)
{
    if (Drives.IsWrongNumber(drive))
        return 0;
    const TDriveInfo &d = Drives.List[size_t(drive)];
    if (d.DriveSystem == dsFAT12 || d.DriveSystem == dsFAT16 || d.DriveSystem == dsFAT32)
        return Int64(d.BytesPerSector) * d.FATInfo.SectorsPerCluster;
    if (d.DriveSystem == dsNTFS)
        return Int64(d.BytesPerSector) * TNTFS::GetSectorsPerCluster(d);
    return 0;
}

QString FileDate(TDateTime t)
{
    return FormatFileDateTime(QStringLiteral("c"), t);
}

}  // namespace

void TfProperties::BuildFilePage()
{
    QWidget *p = tsFile;
    imgFileIcon = new QLabel(p);
    imgFileIcon->setGeometry(9, 8, 32, 32);
    imgFileIcon->setFixedSize(32, 32);  // the texts are fitted to their words; the icon keeps its box
    edFileName = new QLineEdit(p);
    edFileName->setGeometry(85, 15, 238, 21);
    edFileName->setReadOnly(true);
    Line(p, 48);
    lblFileCaptionType = Caption(p, "File type:", 9, 61);
    edFileType = ValueField(p, "File type", 95, 61, 228);
    lblFileCaptionStatus = Caption(p, "File status:", 9, 88);
    edFileStatus = ValueField(p, "Status", 95, 88, 228);
    Line(p, 115);
    lblFileCaptionLocation = Caption(p, "Location:", 9, 126);
    edFileLocation = ValueField(p, "Location", 95, 126, 228);
    lblFileCaptionSize = Caption(p, "Size:", 9, 153);
    edFileSize = ValueField(p, "Size", 95, 153, 194);
    edChangeFileSize = new QLineEdit(p);
    edChangeFileSize->setGeometry(95, 150, 194, 21);
    edChangeFileSize->hide();
    sbtnChangeFileSize = new QToolButton(p);
    sbtnChangeFileSize->setGeometry(300, 150, 23, 22);
    sbtnChangeFileSize->setAutoRaise(true);
    sbtnChangeFileSize->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    sbtnChangeFileSize->setToolTip(QStringLiteral("Change file size"));
    connect(sbtnChangeFileSize, &QToolButton::clicked, this, [this] { sbtnChangeFileSizeClick(); });
    lblFileCaptionOnDisk = Caption(p, "On a disk:", 9, 180);
    edFileOnDisk = ValueField(p, "On a disk", 95, 180, 228);
    Line(p, 205);
    lblFileCaptionCreated = Caption(p, "Created:", 9, 217);
    edFileCreated = ValueField(p, "Created", 95, 217, 228);
    lblFileCaptionModified = Caption(p, "Modified:", 9, 244);
    edFileModified = ValueField(p, "Modified", 95, 244, 228);
    lblFileCaptionAccessed = Caption(p, "Accessed:", 9, 271);
    edFileAccessed = ValueField(p, "Accessed", 95, 271, 228);
    Line(p, 295);
    lblFileCaptionAttributes = Caption(p, "Attributes:", 9, 308);
    lblFileAttributes = new QLabel(QStringLiteral("Attributes"), p);
    lblFileAttributes->setGeometry(95, 311, 228, 69);
    lblFileAttributes->setWordWrap(true);
    lblFileAttributes->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // Enter and Esc belong to the editor while it has the focus; the dialog does not close.
    edChangeFileSize->installEventFilter(this);
}

bool TfProperties::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == edChangeFileSize) {
        switch (Event->type()) {
        case QEvent::FocusIn:
            SetSizeEditorFocus(true);
            break;
        case QEvent::FocusOut:
            SetSizeEditorFocus(false);
            break;
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress: {
            auto *k = static_cast<QKeyEvent *>(Event);
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || k->key() == Qt::Key_Escape) {
                if (Event->type() == QEvent::ShortcutOverride) {
                    Event->accept();
                    return true;
                }
                if (k->key() == Qt::Key_Escape)
                    CancelSizeEditor();
                else
                    sbtnChangeFileSizeClick();
                return true;
            }
            if (Event->type() == QEvent::KeyPress) {
                const QString t = k->text();
                if (!t.isEmpty() && t.at(0) >= QChar(32))
                    for (QChar c : t)
                        if (!(c.isDigit() && c.unicode() < 128) && c != u' ')
                            return true;
            }
            break;
        }
        default:
            break;
        }
    }
    return QDialog::eventFilter(Watched, Event);
}

void TfProperties::SetSizeEditorFocus(bool Focused)
{
    btnOk->setDefault(!Focused);
    btnOk->setAutoDefault(!Focused);
}

void TfProperties::FillFilePage()
{
    const bool byBuffer = PropertiesInfo.PropertiesObject == poFileByBuffer;
    TFile file;
    bool recycleBin = false;
    if (byBuffer) {
        file = PropertiesInfo.aFile;
        btnReset->hide();
    } else {
        file = Files.List[size_t(PropertiesInfo.FileNumber)];
        btnReset->setVisible(!file.FileInfo.blnFolder);
        recycleBin = Drives.IsRecycleBinFileNumber(file.FileInfo.aDriveNumber, PropertiesInfo.FileNumber);
    }
    FFileId = file.Id;
    const TFileInfo &f = file.FileInfo;
    const int drive = byBuffer ? PropertiesInfo.DriveNumber : f.aDriveNumber;
    AddCaption(TextOr(s_Properties[0], "Properties of %s").replace(QStringLiteral("%s"), f.strName));

    const int icon = FileIcons().GetFileIconIndex(f.strName, PropertiesInfo.IsFileDeleted, f.blnFolder, recycleBin, false);
    imgFileIcon->setPixmap(FileIcons().Icon(icon).pixmap(32, 32));
    edFileName->setText(VisibleMarks(f.strName));

    if (f.blnFolder) {
        edFileType->setText(TextOr(e_General[6], "Folder"));
        edFileSize->clear();
        edFileOnDisk->clear();
        edChangeFileSize->clear();
    } else {
        edFileType->setText(VisibleMarks(Files.GetType(f.strName)));
        edFileSize->setText(FormatSize(true, f.aSize));
        edChangeFileSize->setText(FormatNumber(f.aSize));
        const Int64 cluster = ClusterBytes(drive);
        // Without a read geometry the size on disk is unknown, not a division by zero.
        if (cluster > 0 && f.aSize >= 0)
            edFileOnDisk->setText(FormatSize(true, (f.aSize / cluster + (f.aSize % cluster ? 1 : 0)) * cluster));
        else
            edFileOnDisk->clear();
    }
    edFileLocation->setText(VisibleMarks(PropertiesInfo.Location));
    for (QLineEdit *e : {edFileLocation, edFileSize, edFileOnDisk})
        SetHintWhenWider(e);

    // A file whose data the image does not give whole says why, as its save does.
    const QString problem = f.blnFolder || byBuffer ? QString() : FoundFileDataProblem(PropertiesInfo.FileNumber);
    // One whose record was written only in part is written out, with a prognosis that says so;
    // a folder whose listing was read on past a broken chain, or only in part, says so too, as
    // the list's tip and the status bar do.
    const QString doubt = byBuffer || !problem.isEmpty() ? QString() : FileDoubtText(FoundFileDoubt(PropertiesInfo.FileNumber));
    // One with data that does not decode is written with zeros there.
    const QString notWhole =
        f.blnFolder || byBuffer || !problem.isEmpty() ? QString() : NotWholeText(FoundFileUndecodedData(PropertiesInfo.FileNumber));
    QString status;
    if (!PropertiesInfo.IsFileDeleted
        && (f.blnFolder || (problem.isEmpty() && doubt.isEmpty() && notWhole.isEmpty() && f.intPrognosis != prBad)))
        status = TextOr(e_Files[0], "The file exists");
    else if (!PropertiesInfo.IsFileDeleted && !f.blnFolder && !byBuffer)
        status = FormatText(TextOr(s_Properties[60], "The file exists, prognosis: %s"),
                            {Files.GetState(PropertiesInfo.FileNumber, false)});
    else if (f.blnFolder || byBuffer)
        status = TextOr(e_Files[1], "Deleted");
    else
        status = FormatText(TextOr(s_Properties[23], "Deleted, prognosis: %s"), {Files.GetPrognosis(PropertiesInfo.FileNumber)});
    status = JoinSentences({status, problem.isEmpty() ? QString() : FormatText(e_FilesText(17), {problem}), notWhole,
                            doubt});
    edFileStatus->setText(status);
    edFileStatus->setCursorPosition(0);  // a long status shows its start, the whole in the hint
    SetHintWhenWider(edFileStatus);

    const TDriveSystem system = Drives.IsWrongNumber(drive) ? dsUnknown : Drives.List[size_t(drive)].DriveSystem;
    edFileCreated->setText(FileDate(f.TimeStamp.dtCreated));
    edFileModified->setText(FileDate(f.TimeStamp.dtModified));
    edFileAccessed->setText(IsFATOrNTFS(system) ? FileDate(f.TimeStamp.dtAccessed) : QString());
    lblFileAttributes->setText(TFiles::GetProperties(file));

    // A record the caller holds has details only while it still names a live entry.
    const int entry = byBuffer ? (file.Id != 0 ? Files.IndexOfId(file.Id) : -1) : PropertiesInfo.FileNumber;
    pcMain->setTabVisible(ppDetails, entry >= 0 && !Files.List[size_t(entry)].FileInfo.blnFolder);
    pcMain->setTabVisible(ppADS, false);
    FillStreamsPage();

    for (QLineEdit *e : {edFileStatus, edFileLocation, edFileSize, edFileOnDisk, edFileCreated, edFileModified,
                         edFileAccessed})
        e->setVisible(!e->text().trimmed().isEmpty());
    edChangeFileSize->hide();
}

void TfProperties::sbtnChangeFileSizeClick()
{
    const int entry = Files.IndexOfId(FFileId);
    if (!edChangeFileSize->isVisible()) {
        if (entry < 0)
            return;
        edFileSize->hide();
        edChangeFileSize->show();
        edChangeFileSize->setFocus();
        edChangeFileSize->selectAll();
        return;
    }
    Int64 size = 0;
    if (entry < 0 || !ReadNumber(edChangeFileSize->text(), size)) {
        MarkField(edChangeFileSize);
        return;
    }
    // A size beyond the drive cannot be the file's.
    const Int64 driveSize = Drives.GetSize(Files.List[size_t(entry)].FileInfo.aDriveNumber, false);
    if (driveSize > 0 && size > driveSize) {
        MarkField(edChangeFileSize);
        return;
    }
    UnmarkFields();
    FSizeCommitted = true;
    FCommittedSize = size;
    blnPropertiesChanged = true;
    edFileSize->setText(FormatSize(true, size));
    SetHintWhenWider(edFileSize);
    edChangeFileSize->setText(FormatNumber(size));
    edChangeFileSize->hide();
    edFileSize->setVisible(true);
    SetSizeEditorFocus(false);
}

void TfProperties::CancelSizeEditor()
{
    // The shown value comes back; what was typed is forgotten.
    if (edChangeFileSize->isVisibleTo(tsFile)) {
        const int entry = Files.IndexOfId(FFileId);
        if (FSizeCommitted)
            edChangeFileSize->setText(FormatNumber(FCommittedSize));
        else if (entry >= 0)
            edChangeFileSize->setText(FormatNumber(Files.List[size_t(entry)].FileInfo.aSize));
    }
    if (FMarkedField == edChangeFileSize)
        UnmarkFields();
    edChangeFileSize->hide();
    edFileSize->setVisible(!edFileSize->text().trimmed().isEmpty());
    SetSizeEditorFocus(false);
}

bool TfProperties::ApplyFileSize()
{
    // A value still open in the editor is taken as if committed; one that cannot be taken
    // keeps the dialog open.
    if (edChangeFileSize->isVisibleTo(tsFile)) {
        sbtnChangeFileSizeClick();
        if (edChangeFileSize->isVisibleTo(tsFile))
            return false;
    }
    if (!FSizeCommitted)
        return true;
    const int entry = Files.IndexOfId(FFileId);
    if (entry >= 0)
        Files.List[size_t(entry)].FileInfo.aSize = FCommittedSize;
    return true;
}

// ---- Details -------------------------------------------------------------------------------

void TfProperties::FillDetailsPage()
{
    if (ActivePage() != ppDetails || lvDetails->topLevelItemCount() > 0 || FDetailsAsked)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        const int entry = Files.IndexOfId(FFileId);
        FDetailsAsked = true;
        if (entry >= 0 && OnGetDetails) {
            // A row that says the rest is on its way; the answer replaces it.
            auto *busy = new QTreeWidgetItem(lvDetails);
            busy->setText(0, QStringLiteral("…"));
            busy->setData(0, kBusyRole, true);
            busy->setFirstColumnSpanned(true);
            busy->setFlags(Qt::ItemIsEnabled);
        }
        AddGeneralDetailsGroup();
        if (entry >= 0 && OnGetDetails) {
            FDetailsAskedId = FFileId;
            OnGetDetails(entry, FFileId);
        }
    } catch (...) {
    }
    QApplication::restoreOverrideCursor();
}

void TfProperties::AddGeneralDetailsGroup()
{
    const int entry = Files.IndexOfId(FFileId);
    if (entry < 0)
        return;
    const TFileInfo &f = Files.List[size_t(entry)].FileInfo;
    auto *group = new QTreeWidgetItem(lvDetails);
    group->setText(0, TextOr(s_Properties[53], "General"));
    group->setFirstColumnSpanned(true);
    QFont bold = group->font(0);
    bold.setBold(true);
    group->setFont(0, bold);
    group->setFlags(Qt::ItemIsEnabled);
    const auto row = [group](const QString &caption, const QString &value) {
        auto *r = new QTreeWidgetItem(group);
        r->setText(0, caption);
        r->setText(1, value);
    };
    row(TextOr(s_Properties[54], "Name"), VisibleMarks(f.strName));
    row(TextOr(s_Properties[55], "Type"), VisibleMarks(Files.GetType(f.strName)));
    row(TextOr(s_Properties[56], "Location"), VisibleMarks(PropertiesInfo.Location));
    row(TextOr(s_Properties[57], "Created"), FileDate(f.TimeStamp.dtCreated));
    row(TextOr(s_Properties[58], "Modified"), FileDate(f.TimeStamp.dtModified));
    row(TextOr(s_Properties[59], "Size"), FormatSize(false, f.aSize));
    group->setExpanded(true);
}

void TfProperties::DetailsReady(TFileId Id, const TDetails &Details)
{
    // Late answers: for another file, for an earlier showing, or after the dialog closed.
    if (!FShowing || !FDetailsAsked || Id == 0 || Id != FDetailsAskedId)
        return;
    FDetailsAskedId = 0;
    AddDetailRows(Details);
}

void TfProperties::AddDetailRows(const TDetails &Details)
{
    int at = 0;
    if (lvDetails->topLevelItemCount() > 0 && lvDetails->topLevelItem(0)->data(0, kBusyRole).toBool())
        delete lvDetails->takeTopLevelItem(0);
    QTreeWidgetItem *group = nullptr;
    const auto newGroup = [&](const QString &caption) {
        group = new QTreeWidgetItem;
        group->setText(0, caption);
        group->setFirstColumnSpanned(true);
        QFont bold = group->font(0);
        bold.setBold(true);
        group->setFont(0, bold);
        group->setFlags(Qt::ItemIsEnabled);
        lvDetails->insertTopLevelItem(at++, group);
        group->setExpanded(true);
    };
    for (const TDetail &d : Details) {
        if (d.IsGroup) {
            newGroup(d.Caption);
            continue;
        }
        // Rows before the first heading get a group without a title rather than no place.
        if (!group)
            newGroup(QString());
        auto *r = new QTreeWidgetItem(group);
        r->setText(0, d.Caption);
        r->setText(1, VisibleMarks(d.Value));
    }
    for (int i = 0; i < lvDetails->topLevelItemCount(); ++i)
        lvDetails->topLevelItem(i)->setExpanded(true);
}
