// The Data Streams page: the attributes of a found NTFS file's MFT record, by default only
// its named data streams, the selected one in the hex view and saved to a file on request.
//
// The page works on a copy of the file's record taken when it is filled, so a list that is
// renumbered while the dialog is open does not change what it reads. The hex view reads on
// worker threads of its own: its callback owns a found-file reader made for the selected
// stream (the same reader ReadFileData uses), never the engine's globals. The save writes
// through SaveFileToDisk under the modal progress window and says how it ended: the engine's
// message when it failed or came up short, nothing when the user cancelled.
#include "ui/uProperties.h"
#include "ui/uPropertiesWidgets.h"

#include "_shared_units/units/uFileChooser.h"
#include "_shared_units/units/uMessages.h"
#include "_shared_units/units/uNumbers.h"
#include "_shared_units/units/uPlainText.h"
#include "_shared_units/units/widgets/uATBinHex.h"
#include "_shared_units/units/widgets/uHexGoTo.h"
#include "_shared_units/units/widgets/uProgress.h"
#include "_shared_units/units/widgets/uRightToLeft.h"
#include "core/uLanguage.h"
#include "disktools/uHexViewerSource.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uFoundFileReader.h"
#include "engine/e_uGeneral.h"
#include "recovery/uSaveWalk.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <memory>

using namespace properties_widgets;

namespace {

// The index of the row's stream in ADS, kept on the ID cell. Rows are dropped while system
// attributes are hidden, so a row number alone would not map back to its stream.
constexpr int kStreamIndexRole = Qt::UserRole;
// Compared with TADS::aType in ShowStreamViewer: only a stream of this attribute type gets the
// drive's sector size in the viewer. Every other type gets 0.
constexpr Int64 kDataAttribute = 0x80;
// Sizes from here up get the exact byte count as their hint; below it the row says it all.
constexpr Int64 kExactSizeHintFrom = 1024;

// The order must match the header labels set in BuildStreamsPage and ChangeStreamsLanguage.
enum TStreamColumn { scID = 0, scName = 1, scSize = 2, scType = 3 };

// Takes the desktop theme's icon of that name when the theme has one, and the style's standard
// pixmap otherwise.
QIcon ThemeIcon(const char *name, QStyle::StandardPixmap fallback, const QWidget *w)
{
    return QIcon::fromTheme(QString::fromLatin1(name), w->style()->standardIcon(fallback));
}

// The viewer's read callback over one stream of Record: the bytes it delivers go only into
// the Count bytes the view asked for, and a sector that fails is skipped, not zero-filled.
TATBinHex::TReadBuffer StreamViewerSource(const TFile &Record, int ADSNumber, int BytesPerSector)
{
    // The reader sits behind a shared_ptr captured by value, so it lives as long as any copy of
    // the returned callback that the viewer holds, not only for this call.
    auto reader = std::make_shared<TFoundFileReader>(Record, ADSNumber, Record.Id);
    // The unit used to step past failing reads; a drive reporting no sector size falls back to
    // 512, so the step is never zero.
    const int step = BytesPerSector > 0 ? BytesPerSector : 512;
    return [reader, step](char *Buffer, int Count, THexDelivered &Delivered, std::int64_t Pos) {
        // A null buffer, a non-positive count or a negative position is refused with false before
        // the reader is touched.
        if (!Buffer || Count <= 0 || Pos < 0)
            return false;
        // The reader's ReadInto is the read function, and step is the unit in which
        // ReadAroundFailures reads around failures into Buffer and records what came through in
        // Delivered.
        return ReadAroundFailures(
            [&](std::int64_t o, void *b, std::int64_t n, std::int64_t &got) { return reader->ReadInto(o, b, n, got); },
            Buffer, Count, Delivered, Pos, step);
    };
}

}  // namespace

// Example: a 1000-byte stream gets no hint, while a 4096-byte one gets the FormatBytes text of its
// exact count.
QString TfProperties::StreamSizeHint(Int64 Size)
{
    return Size >= kExactSizeHintFrom ? FormatBytes(Size) : QString();
}

// Builds a splitter (attribute list above the hex viewer), the "not found" label and a bottom bar
// with actions, encoding list and checkbox. All start hidden; FillStreamsPage and ShowStreamViewer
// decide what shows.
void TfProperties::BuildStreamsPage()
{
    auto *page = new QVBoxLayout(tsADS);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    spADS = new QSplitter(Qt::Vertical, tsADS);
    // Neither pane can be dragged to nothing; together with the 60-pixel minimum heights, both
    // stay usable.
    spADS->setChildrenCollapsible(false);
    spADS->setHandleWidth(3);
    lvADS = new QTreeWidget(spADS);
    lvADS->setObjectName(QStringLiteral("lvADS"));
    lvADS->setColumnCount(4);
    lvADS->setHeaderLabels({QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Type")});
    lvADS->setColumnWidth(scName, 230);
    lvADS->setColumnWidth(scSize, 100);
    lvADS->setColumnWidth(scType, 200);
    lvADS->headerItem()->setTextAlignment(scSize, Qt::AlignRight | Qt::AlignVCenter);
    // Header clicks are off, so the rows stay in ADS order.
    lvADS->header()->setSectionsClickable(false);
    lvADS->setRootIsDecorated(false);
    lvADS->setFrameShape(QFrame::NoFrame);
    // Single selection, because SelectedStream reads only the first selected row.
    lvADS->setSelectionMode(QAbstractItemView::SingleSelection);
    lvADS->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvADS->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvADS->setMinimumHeight(60);
    lvADS->setContextMenuPolicy(Qt::CustomContextMenu);

    ADSViewer = new TATBinHex(spADS);
    ADSViewer->setObjectName(QStringLiteral("ADSViewer"));
    ADSViewer->setFrameShape(QFrame::NoFrame);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(13);
    ADSViewer->setFont(mono);
    const QColor windowText = palette().color(QPalette::WindowText);
    ADSViewer->TextColorHex = windowText;
    ADSViewer->TextColorHex2 = windowText;
    ADSViewer->TextColorHexBack = palette().color(QPalette::Base);
    ADSViewer->TextColorLines = QColor(205, 218, 232);
    ADSViewer->setContextMenuPolicy(Qt::CustomContextMenu);
    ADSViewer->setMinimumHeight(60);
    spADS->addWidget(lvADS);
    spADS->addWidget(ADSViewer);
    // Extra height goes to the viewer; the list starts at 160 pixels and the viewer at 240.
    spADS->setStretchFactor(0, 0);
    spADS->setStretchFactor(1, 1);
    spADS->setSizes({160, 240});
    page->addWidget(spADS, 1);

    // This label shares the page with the splitter at the same stretch. FillStreamsList shows
    // exactly one of the list and this label.
    stNoADS = new QLabel(QStringLiteral("Alternate data streams are not found"), tsADS);
    stNoADS->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    stNoADS->setContentsMargins(0, 120, 0, 0);
    stNoADS->setWordWrap(true);
    page->addWidget(stNoADS, 1);

    pnADS = new QWidget(tsADS);
    pnADS->setFixedHeight(30);
    auto *bottom = new QHBoxLayout(pnADS);
    bottom->setContentsMargins(0, 0, 4, 0);
    pnADSMenu = new QWidget(pnADS);
    auto *menu = new QHBoxLayout(pnADSMenu);
    menu->setContentsMargins(0, 0, 0, 0);
    tbADSMenu = new QToolBar(pnADSMenu);
    tbADSMenu->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tbADSMenu->setIconSize(QSize(16, 16));
    cmbADSEncoding = new QComboBox(pnADSMenu);
    cmbADSEncoding->setFixedWidth(210);
    menu->addWidget(tbADSMenu);
    menu->addSpacing(7);
    menu->addWidget(cmbADSEncoding);
    bottom->addWidget(pnADSMenu);
    bottom->addStretch(1);
    cbShowSystemADS = new QCheckBox(QStringLiteral("Show MFT system attribures"), pnADS);
    bottom->addWidget(cbShowSystemADS);
    page->addWidget(pnADS);

    // Both actions are added to the dialog itself, so Ctrl+G and Ctrl+S fire from any page. Their
    // handlers therefore check the active page first.
    actADSGoTo = new QAction(ThemeIcon("go-jump", QStyle::SP_ArrowRight, this), QStringLiteral("Goto"), this);
    actADSGoTo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    actADSSave =
        new QAction(ThemeIcon("document-save", QStyle::SP_DialogSaveButton, this), QStringLiteral("Save to file"), this);
    actADSSave->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    // Stays off until a stream is selected; FillStreamsList and lvADSSelectionChange keep it in
    // step with the selection.
    actADSSave->setEnabled(false);
    addAction(actADSGoTo);
    addAction(actADSSave);
    tbADSMenu->addAction(actADSGoTo);
    tbADSMenu->addSeparator();
    tbADSMenu->addAction(actADSSave);
    actADSEncoding = new QAction(ThemeIcon("preferences-desktop-locale", QStyle::SP_FileDialogDetailedView, this),
                                 QStringLiteral("Encoding"), this);
    tbADSMenu->addSeparator();
    tbADSMenu->addAction(actADSEncoding);
    // Beside the encoding list its picture says enough; the name is its hint.
    if (auto *button = qobject_cast<QToolButton *>(tbADSMenu->widgetForAction(actADSEncoding)))
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The list's menu only saves, while the viewer's menu can also go to a position.
    pmADSList = new QMenu(this);
    pmADSList->addAction(actADSSave);
    pmADS = new QMenu(this);
    pmADS->addAction(actADSGoTo);
    pmADS->addSeparator();
    pmADS->addAction(actADSSave);

    // Everything waits hidden until a record with attributes is filled in.
    lvADS->hide();
    ADSViewer->hide();
    stNoADS->hide();
    pnADSMenu->hide();

    // The encodings are listed once, here, with that dash string as the viewer's separator.
    ADSViewer->FillEncodingsList(cmbADSEncoding, QStringLiteral("--------------------"));
    connect(actADSGoTo, &QAction::triggered, this, [this] { actADSGoToExecute(); });
    connect(actADSSave, &QAction::triggered, this, [this] { actADSSaveExecute(); });
    // The encoding menu opens at the centre of its toolbar button, or at the mouse when the
    // toolbar gives no widget for the action.
    connect(actADSEncoding, &QAction::triggered, this, [this] {
        QWidget *button = tbADSMenu->widgetForAction(actADSEncoding);
        ADSViewer->TextEncodingsMenu(button ? button->mapToGlobal(button->rect().center()) : QCursor::pos());
    });
    // Rebuilds with Initial false, so the stream selected before stays selected if it is still
    // listed.
    connect(cbShowSystemADS, &QCheckBox::toggled, this, [this] { FillStreamsList(false); });
    connect(lvADS, &QTreeWidget::itemSelectionChanged, this, [this] { lvADSSelectionChange(); });
    // A right click selects the row under the mouse first; Qt opens the menu at the
    // mirrored place in a right-to-left interface.
    connect(lvADS, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        // The row under the mouse is selected first, so Save in the menu acts on the row that was
        // clicked.
        SelectItemUnderMouse(lvADS, at);
        pmADSList->popup(lvADS->viewport()->mapToGlobal(at));
    });
    connect(ADSViewer, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { pmADS->popup(ADSViewer->viewport()->mapToGlobal(at)); });
}

// Each text comes from the language tables with an English fallback. The GoTo dialog is updated
// only if it was already made; HexGoTo sets its language when it creates it.
void TfProperties::ChangeStreamsLanguage()
{
    pcMain->setTabText(ppADS, TextOr(s_Properties[35], "Data Streams"));
    stNoADS->setText(TextOr(s_Properties[36], "Alternate data streams are not found"));
    cbShowSystemADS->setText(TextOr(s_Properties[37], "Show MFT system attribures"));
    actADSSave->setText(TextOr(s_Properties[38], "Save to file"));
    actADSSave->setToolTip(TextOr(s_Properties[39], "Save selected stream to file"));
    lvADS->setHeaderLabels({TextOr(s_Properties[41], "ID"), TextOr(s_Properties[42], "Name"),
                            TextOr(s_Properties[43], "Size"), TextOr(s_Properties[44], "Type")});
    actADSGoTo->setText(TextOr(s_Goto[0], "Goto"));
    actADSGoTo->setToolTip(actADSGoTo->text());
    // The hex viewer's "Encoding:" caption is reused without its colon.
    actADSEncoding->setText(TextOr(HexViewer[1], "Encoding:").remove(u':').trimmed());
    actADSEncoding->setToolTip(actADSEncoding->text());
    ADSViewer->lngByte = TextOr(s_Goto[7], "Byte: %s");
    ADSViewer->lngSector = TextOr(s_Goto[8], "Sector: %s");
    ADSViewer->lngFromStart = TextOr(s_Goto[9], "From start: %s");
    if (FHexGoTo)
        FHexGoTo->ChangeLanguage();
}

// Empties ADS and the record first. Signals are blocked while the list is cleared, so
// lvADSSelectionChange does not run against the emptied state.
void TfProperties::ClearStreamsPage()
{
    ADS.clear();
    FStreamsFile = TFile();
    FStreamsDrive = -1;
    {
        const QSignalBlocker block(lvADS);
        lvADS->clear();
    }
    // The viewer is closed and its callback dropped, so it no longer holds the previous record's
    // reader.
    ADSViewer->Close(false);
    ADSViewer->OnReadBuffer = nullptr;
    ADSViewer->hide();
    lvADS->hide();
    stNoADS->hide();
    pnADSMenu->hide();
    actADSSave->setEnabled(false);
}

// The tab is shown only when the drive is NTFS, the record is a listable MFT record on that same
// drive, and FillADS returns at least one attribute; FillFilePage hides the tab before calling
// this.
void TfProperties::FillStreamsPage()
{
    ClearStreamsPage();
    const int drive = PropertiesInfo.DriveNumber;
    if (Drives.IsWrongNumber(drive) || Drives.List[size_t(drive)].DriveSystem != dsNTFS)
        return;
    if (PropertiesInfo.PropertiesObject == poFileByBuffer) {
        // A record the caller holds is used as given, with no list entry behind it.
        FStreamsFile = PropertiesInfo.aFile;
    } else if (PropertiesInfo.PropertiesObject == poFile && !Files.IsWrongNumber(PropertiesInfo.FileNumber)) {
        const TFile &entry = Files.List[size_t(PropertiesInfo.FileNumber)];
        const TFileInfo &f = entry.FileInfo;
        // A carved file, a synthetic entry or one directly in lost and found has no MFT
        // record of its own to list.
        if (f.aDeepAnalyse || !(f.FirstCluster >= 0 || f.FirstCluster == pcUnknownFirstCluster) ||
            entry.ParentCluster == pcLostAndFound)
            return;
        FStreamsFile = entry;
    } else {
        return;
    }
    // The record must lie on the drive the request names: its sector size and its source
    // decide the marks and the save's guard.
    if (FStreamsFile.FileInfo.aDriveNumber != drive)
        return;
    FStreamsDrive = drive;
    // If FillADS returns no attributes, the page stays cleared and the tab hidden.
    ADS = NTFS.FillADS(FStreamsFile);
    if (ADS.empty())
        return;
    // Initial is true here, so nothing is reselected: the page opens with no stream selected and
    // Save off.
    FillStreamsList(true);
    pcMain->setTabVisible(ppADS, true);
}

void TfProperties::FillStreamsList(bool Initial)
{
    // The ADS index is read before the rebuild, because row numbers shift when system attributes
    // are shown or hidden. Example: with four system attributes hidden, ADS index 4 sits in row 0;
    // with all shown, it sits in row 4.
    const int selected = SelectedStream();
    {
        const QSignalBlocker block(lvADS);
        // Repaints are held off while the rows are rebuilt.
        lvADS->setUpdatesEnabled(false);
        lvADS->clear();
        const bool all = cbShowSystemADS->isChecked();
        for (size_t i = 0; i < ADS.size(); ++i) {
            const TADS &a = ADS[i];
            if (a.IsSystem && !all)
                continue;
            auto *row = new QTreeWidgetItem(lvADS);
            // Example: type 128 shows as "0x80" with the hint "128".
            row->setText(scID, QStringLiteral("0x%1").arg(QString::number(quint64(a.aType), 16).toUpper()));
            row->setData(scID, kStreamIndexRole, int(i));
            row->setToolTip(scID, QString::number(a.aType));
            row->setText(scName, VisibleMarks(a.Name));
            row->setText(scSize, FormatSize(false, a.aSize));
            row->setTextAlignment(scSize, Qt::AlignRight | Qt::AlignVCenter);
            row->setToolTip(scSize, StreamSizeHint(a.aSize));
            row->setText(scType, TNTFS::GetAttributeNameByType(a.aType));
        }
        // When every attribute is a hidden system one, the "not found" label shows even though ADS
        // is not empty.
        const bool rows = lvADS->topLevelItemCount() > 0;
        lvADS->setVisible(rows);
        stNoADS->setVisible(!rows);
        // The old selection is restored only on a refill and only if its stream is listed again;
        // otherwise no row is selected.
        if (!Initial && selected >= 0)
            for (int r = 0; r < lvADS->topLevelItemCount(); ++r) {
                QTreeWidgetItem *row = lvADS->topLevelItem(r);
                if (row->data(scID, kStreamIndexRole).toInt() == selected) {
                    // Signals are still blocked here, so lvADSSelectionChange does not run; the
                    // viewer is handled after the block ends.
                    lvADS->setCurrentItem(row);
                    row->setSelected(true);
                    break;
                }
            }
        lvADS->setUpdatesEnabled(true);
    }
    // Selecting again the row shown keeps the viewer where it was; anything else starts anew.
    const int now = SelectedStream();
    actADSSave->setEnabled(now >= 0);
    // The viewer is reopened only when nothing is selected, the selection moved, or the viewer is
    // hidden. The same stream, still shown, keeps its position.
    if (now < 0 || now != selected || !ADSViewer->isVisibleTo(tsADS))
        ShowStreamViewer(now >= 0);
}

// Returns -1 when no row is selected or the stored index falls outside ADS, for example after
// ClearStreamsPage emptied it.
int TfProperties::SelectedStream() const
{
    const QList<QTreeWidgetItem *> rows = lvADS->selectedItems();
    if (rows.isEmpty())
        return -1;
    const int i = rows.first()->data(scID, kStreamIndexRole).toInt();
    return i >= 0 && size_t(i) < ADS.size() ? i : -1;
}

void TfProperties::lvADSSelectionChange()
{
    const int selected = SelectedStream();
    actADSSave->setEnabled(selected >= 0);
    ShowStreamViewer(selected >= 0);
}

// Opens the viewer on a new reader over the selected stream of the copied record, or hides and
// closes it. The bottom bar follows the viewer.
void TfProperties::ShowStreamViewer(bool Show)
{
    const int selected = SelectedStream();
    // A valid FStreamsDrive is needed because the sector size comes from its Drives entry.
    if (Show && selected >= 0 && !Drives.IsWrongNumber(FStreamsDrive)) {
        const TADS &a = ADS[size_t(selected)];
        const int bytesPerSector = Drives.List[size_t(FStreamsDrive)].BytesPerSector;
        // The previous stream's view is closed before its read callback is replaced.
        ADSViewer->Close(false);
        ADSViewer->SetBytesPerSector(a.aType == kDataAttribute ? bytesPerSector : 0);
        ADSViewer->OnReadBuffer = StreamViewerSource(FStreamsFile, selected, bytesPerSector);
        // The viewer is opened for the stream's full size and pulls bytes through OnReadBuffer.
        ADSViewer->OpenBuf(a.aSize, true);
        ADSViewer->setVisible(true);
    } else {
        ADSViewer->hide();
        ADSViewer->Close(false);
        ADSViewer->OnReadBuffer = nullptr;
    }
    // isVisibleTo(tsADS) keeps the bar right even while the tab itself is not shown.
    pnADSMenu->setVisible(ADSViewer->isVisibleTo(tsADS));
}

// The dialog is made once, parented to this one, and reused; later language changes reach it
// through ChangeStreamsLanguage.
TfHexGoTo *TfProperties::HexGoTo()
{
    if (!FHexGoTo) {
        FHexGoTo = new TfHexGoTo(this);
        FHexGoTo->ChangeLanguage();
    }
    return FHexGoTo;
}

void TfProperties::actADSGoToExecute()
{
    // The shortcut lives on the dialog, so it is ignored unless this page and its viewer are
    // shown.
    if (!isVisible() || ActivePage() != ppADS || !ADSViewer->isVisible())
        return;
    TfHexGoTo *goTo = HexGoTo();
    if (goTo->exec() != QDialog::Accepted)
        return;
    const Int64 position = goTo->Position();
    // Unit 1 goes to a sector and 2 to a line; any other value is taken as a byte offset.
    switch (goTo->Unit()) {
    case 1: ADSViewer->GoToSector(position, true); break;
    case 2: ADSViewer->GoToLine(position, true); break;
    default: ADSViewer->GoToByte(position, true); break;
    }
}

void TfProperties::actADSSaveExecute()
{
    if (!isVisible() || ActivePage() != ppADS || !lvADS->isVisible())
        return;
    const int stream = SelectedStream();
    if (stream < 0)
        return;
    // Copies are taken so that the save body below reads neither ADS nor FStreamsFile while the
    // progress window runs.
    const TADS a = ADS[size_t(stream)];
    const TFile record = FStreamsFile;

    TFileChooseRequest request;
    request.Save = true;
    request.Filters = ParseFileFilters(TextOr(s_Properties[40], "Data File (DAT)|*.dat|All Files|*.*"));
    request.DefaultSuffix = QStringLiteral("dat");
    // A named stream offers its name through SafeFileName as the file name; an unnamed one offers
    // none.
    if (!a.Name.isEmpty())
        request.FileName = SafeFileName(a.Name);
    const QString target = ChooseFileToSave(request);
    // An empty result means the chooser was cancelled.
    if (target.isEmpty())
        return;

    // Writing onto the medium being read can overwrite the deleted data still to be found
    // there; the user may know better (another partition's free space), so it is asked.
    if (TargetLiesOnSource(SystemSaveEnvironment(), target, DriveSource(FStreamsDrive))) {
        const QString question =
            QStringLiteral("%1 lies on %2, which holds the stream being saved. Writing there can overwrite deleted "
                           "data that is still to be recovered.\n\nSave there anyway?")
                .arg(target, QString::fromStdString(DriveSource(FStreamsDrive)));
        // No is the default answer, so only an explicit Yes writes onto the source medium.
        if (AskUser({question, QString(), TMsgIcon::Warning, mbYes | mbNo, mbNo}) != mbYes)
            return;
    }

    // The shared progress window is used when there is one; otherwise one is made here and
    // destroyed when this function returns.
    std::unique_ptr<TfProgress> ownProgress;
    TfProgress *progress = fProgress;
    if (!progress) {
        ownProgress = std::make_unique<TfProgress>(this);
        progress = ownProgress.get();
    }
    TFileSaveResult result;
    bool ran = false;
    // Set before the save and cleared by the second callback given to ShowProgress; finding it
    // cleared afterwards counts as a cancel below.
    blnRecovering = true;
    try {
        progress->ShowProgress(
            this, TextOr(s_Properties[45], "Data stream is saving to file..."),
            [&] {
                // Records that the save body started at all; if it never ran, nothing is reported.
                ran = true;
                result = SaveFileToDisk(record, target, stream, a.aSize);
                return result.ok();
            },
            [] { blnRecovering = false; }, OnStreamSaveProgress, false, true);
    } catch (...) {
        // An exception becomes a write failure, with a message naming the target unless one was
        // already set.
        result.Status = TFileSaveStatus::WriteFailed;
        if (result.Message.isEmpty())
            result.Message = QStringLiteral("saving %1 failed").arg(target);
    }
    // The progress handler is dropped so a later save does not find a stale one.
    OnStreamSaveProgress = nullptr;
    const bool cancelled = !blnRecovering || result.Status == TFileSaveStatus::Cancelled;
    blnRecovering = false;
    // A cancelled save, or one that never started, ends silently.
    if (cancelled || !ran)
        return;
    if (!result.ok()) {
        // The engine's message is shown when it gave one; otherwise a fallback names the target.
        ShowError(result.Message.isEmpty() ? QStringLiteral("%1 could not be written.").arg(target) : result.Message);
        return;
    }
    ShowInfo(TextOr(s_Properties[46], "The data stream is saved."));
}
