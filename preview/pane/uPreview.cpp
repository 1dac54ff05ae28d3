/*
 * Builds the preview pane: a header with the file name, a progress bar and full-screen and close
 * buttons; the frame holding the viewers; and one tool strip each for general commands, PDF,
 * multimedia and archives. The viewer frames report through callbacks set here, and
 * UpdateMenuStrip decides from the preview type and the frames' state which strips are shown.
 * Callbacks from the controller are mostly passed on to this pane's own callbacks of the same
 * kind. ChangeLanguage fills every caption from the language tables and must run after all actions
 * exist, which is why the constructor calls it last.
 */
#include "preview/pane/uPreview.h"

#include "_shared_units/units/uArith.h"
#include "_shared_units/units/uColors.h"
#include "_shared_units/units/widgets/uSystemColors.h"
#include "_shared_units/units/uNumbers.h"
#include "_shared_units/units/uPlainText.h"
#include "core/uLanguage.h"
#include "preview/host/uPreviewController.h"
#include "preview/frames/uPreviewArchive.h"
#include "preview/frames/uPreviewImage.h"
#include "preview/frames/uPreviewMail.h"
#include "preview/frames/uPreviewMultimedia.h"
#include "preview/host/uPreviewHost.h"
#include "preview/frames/uPreviewPDF.h"
#include "preview/frames/uStripIcons.h"
#include "preview/pane/uNumberLabel.h"
#include "preview/uPreviewLink.h"

#include <QAction>
#include <QActionGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A strip's text on the right: it takes the room the tools leave and asks for none, so a
// narrow pane cuts it (its hint keeps the whole text) instead of moving it out of sight into
// the strip's overflow menu.
class TStripLabel : public QLabel {
public:
    // FitsText: the label never gets narrower than its text (the player's time, which a cut
    // makes unreadable); otherwise it takes what the strip leaves and shows the rest as a hint.
    explicit TStripLabel(QWidget *parent, bool FitsText = false) : QLabel(parent), FFitsText(FitsText)
    {
        // Expanding lets the label take all the room left on the strip.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        setContentsMargins(4, 0, 4, 0);
    }
    // Without FitsText the width asked is 1, so the toolbar gives the label only leftover room
    // rather than moving it into the overflow menu.
    QSize sizeHint() const override { return {TextWidth(), QLabel::sizeHint().height()}; }
    QSize minimumSizeHint() const override { return {TextWidth(), QLabel::minimumSizeHint().height()}; }

private:
    int TextWidth() const
    {
        if (!FFitsText || text().isEmpty())
            return 1;
        const QMargins m = contentsMargins();
        // The asked width covers the text, the two 4-pixel side margins and 2 more pixels.
        return fontMetrics().horizontalAdvance(text()) + m.left() + m.right() + 2;
    }
    bool FFitsText;
};

}  // namespace

// The order matters: the main frame must exist before the strips, which take its PDF, multimedia,
// archive and mail frames, and ChangeLanguage runs last because it sets text on every action
// created here.
TfrPreview::TfrPreview(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frPreview"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *pnHeader = new QWidget(this);
    pnHeader->setObjectName(QStringLiteral("pnHeader"));
    auto *header = new QHBoxLayout(pnHeader);
    header->setContentsMargins(6, 3, 3, 3);
    lblHeader = new QLabel(pnHeader);
    lblHeader->setObjectName(QStringLiteral("lblHeader"));
    lblHeader->setTextFormat(Qt::PlainText);  // holds the found file's name
    QFont bold = lblHeader->font();
    bold.setBold(true);
    lblHeader->setFont(bold);
    header->addWidget(lblHeader);
    // Hidden until ProgressChanged reports a value above 0.
    pgMain = new QProgressBar(pnHeader);
    pgMain->setObjectName(QStringLiteral("pgMain"));
    pgMain->setFixedSize(100, 13);
    pgMain->setTextVisible(false);
    pgMain->setRange(0, 100);
    pgMain->hide();
    header->addWidget(pgMain);
    header->addStretch(1);
    // The full-screen button starts hidden; TypeChanged shows it once a preview type other than
    // clear is set.
    sbtnFullScreen = new QToolButton(pnHeader);
    sbtnFullScreen->setObjectName(QStringLiteral("sbtnFullScreen"));
    sbtnFullScreen->setAutoRaise(true);
    sbtnFullScreen->setIcon(QIcon::fromTheme(QStringLiteral("view-fullscreen"),
                                             style()->standardIcon(QStyle::SP_TitleBarMaxButton)));
    sbtnFullScreen->hide();
    header->addWidget(sbtnFullScreen);
    sbtnClose = new QToolButton(pnHeader);
    sbtnClose->setObjectName(QStringLiteral("sbtnClose"));
    sbtnClose->setAutoRaise(true);
    sbtnClose->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    header->addWidget(sbtnClose);
    layout->addWidget(pnHeader);

    frPreview_main = new TfrPreview_main(this);
    layout->addWidget(frPreview_main, 1);

    pnMenu = new QToolBar(this);
    pnMenu->setObjectName(QStringLiteral("pnMenu"));
    pnMenu->setIconSize(QSize(16, 16));
    pnMenu->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The same action is also added to the image, multimedia and PDF menus, so setting its
    // visibility once applies everywhere.
    actChangeFirstCluster = pnMenu->addAction(StripIcon(TStripIcon::ChangeFirstCluster), {});
    actChangeFirstCluster->setObjectName(QStringLiteral("actChangeFirstCluster"));
    actChangeFirstCluster->setVisible(false);
    // The picture's rotations, shown with a picture only.
    actRotate90Left = pnMenu->addAction(StripIcon(TStripIcon::RotateLeft), {});
    actRotate180 = pnMenu->addAction(StripIcon(TStripIcon::Rotate180), {});
    actRotate90Right = pnMenu->addAction(StripIcon(TStripIcon::RotateRight), {});
    actRotate90Left->setObjectName(QStringLiteral("actRotate90Left"));
    actRotate180->setObjectName(QStringLiteral("actRotate180"));
    actRotate90Right->setObjectName(QStringLiteral("actRotate90Right"));
    for (QAction *a : {actRotate90Left, actRotate180, actRotate90Right})
        a->setVisible(false);
    layout->addWidget(pnMenu);
    tbPDF = new QToolBar(this);
    tbPDF->setObjectName(QStringLiteral("pnPDF"));
    lblPDFPages = new TNumberLabel(QStringLiteral("PDFPages"), tbPDF);
    lblPDFZoom = new TNumberLabel(QStringLiteral("PDFZoom"), tbPDF);
    // Page tools on the left, zoom tools on the right; the actions are the PDF frame's.
    TfrPreviewPDF *pdf = frPreview_main->frPreviewPDF;
    tbPDF->setIconSize(QSize(16, 16));
    tbPDF->addActions({pdf->actPDFFirstPage, pdf->actPDFPrevPage});
    tbPDF->addWidget(lblPDFPages);
    tbPDF->addActions({pdf->actPDFNextPage, pdf->actPDFLastPage});
    auto *pdfSpacer = new QWidget(tbPDF);
    pdfSpacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    tbPDF->addWidget(pdfSpacer);
    tbPDF->addActions({pdf->actPDFZoomOut, pdf->actPDFZoomIn, pdf->actPDFZoomWidth, pdf->actPDFZoomPage});
    tbPDF->addWidget(lblPDFZoom);
    // Only the page and the page count are used; the page is kept as the number the edit opens
    // with.
    pdf->OnPDFSetNavigate = [this](bool, bool, bool, bool, int Page, int PageCount) {
        lblPDFPages->SetText(QString::asprintf("%d / %d", Page, PageCount), Page);
    };
    pdf->OnPDFSetZoom = [this](int Zoom) { lblPDFZoom->SetText(QString::asprintf("%d%%", Zoom), Zoom); };
    // The PDF frame asks for this when CanShowMenuButtons may have changed, for example when a
    // protected PDF shows its lock panel.
    pdf->OnMenuButtonsChanged = [this] { UpdateMenuStrip(Controller()->PreviewType()); };
    // The PDF pop-up menu starts with the change-first-cluster command, shown when it applies.
    pdf->pmPDF->insertAction(pdf->pmPDF->actions().value(0), actChangeFirstCluster);
    pdf->pmPDF->insertSeparator(pdf->pmPDF->actions().value(1));
    lblPDFPages->OnApply = [pdf](int Page) { pdf->GoPage(Page); };
    lblPDFZoom->OnApply = [pdf](int Zoom) { pdf->SetZoom(Zoom); };
    // Both labels pass suspend requests on to the pane's owner, which holds the shortcuts.
    for (TNumberLabel *l : {lblPDFPages, lblPDFZoom})
        l->OnSuspendShortcuts = [this](bool s) {
            if (OnSuspendShortcuts)
                OnSuspendShortcuts(s);
        };
    tbPDF->hide();
    layout->addWidget(tbPDF);
    CreateMultimediaStrip();
    layout->addWidget(pnMultimedia);
    CreateArchiveStrip();
    layout->addWidget(pnArchive);
    CreateMailMenu();
    // Every strip starts hidden; UpdateMenuStrip shows the ones that apply.
    pnMenu->hide();

    pmImage = new QMenu(this);
    pmImage->setObjectName(QStringLiteral("pmImage"));
    pmImage->addAction(actChangeFirstCluster);
    pmImage->addSeparator();
    pmImage->addActions({actRotate90Left, actRotate180, actRotate90Right});
    frPreview_main->frPreviewImage->AddPopup(pmImage);
    connect(actRotate90Left, &QAction::triggered, this, [this] { frPreview_main->ImageRotateLeft(); });
    connect(actRotate180, &QAction::triggered, this, [this] { frPreview_main->ImageRotate180(); });
    connect(actRotate90Right, &QAction::triggered, this, [this] { frPreview_main->ImageRotateRight(); });
    // Images from a recovery-list preview are not passed on to the status bar.
    frPreview_main->frPreviewImage->OnImageReceived = [this](const QImage &anImage, QSize FullSize) {
        if (!IsRecoveryListPreview() && OnStatusBarPreviewChanged)
            OnStatusBarPreviewChanged(anImage, FullSize);
    };

    TPreviewController *c = frPreview_main->Controller();
    // Without a handler the controller is told that the full window is not showing.
    c->OnGetIsFullWindowShowing = [this] { return OnGetIsFullWindowShowing && OnGetIsFullWindowShowing(); };
    c->OnSetChangeFirstClusterVisible = [this](bool Value) {
        actChangeFirstCluster->setVisible(Value);
        // pnMenu's visibility also depends on this action, so the strips are re-evaluated whenever
        // it changes.
        UpdateMenuStrip(frPreview_main->Controller()->PreviewType());
    };
    c->OnStatusChanged = [this](int Status) { StatusChanged(Status); };
    c->OnTypeChanged = [this](TPreviewType Type) { TypeChanged(Type); };
    c->OnProgressChanged = [this](double p) { ProgressChanged(p); };
    c->OnPreviewStart = [this](int n) {
        if (OnPreviewStart)
            OnPreviewStart(n);
    };
    c->OnPreviewFinish = [this](int n) {
        if (OnPreviewFinish)
            OnPreviewFinish(n);
    };
    c->OnThumbnailFinished = [this](int n, bool r, bool byPreview) {
        if (OnThumbnailFinished)
            OnThumbnailFinished(n, r, byPreview);
    };
    c->OnDetailsReady = [this](TFileId Id, const TDetails &d) {
        if (OnDetailsReady)
            OnDetailsReady(Id, d);
    };
    c->OnPictureSizeReady = [this](TFileId Id, int Width, int Height) {
        if (OnPictureSizeReady)
            OnPictureSizeReady(Id, Width, Height);
    };

    // In full screen the button clears the preview, dropping pending work, and closes the window.
    // In the pane it only reports the click.
    connect(sbtnClose, &QToolButton::clicked, this, [this] {
        if (IsFullScreen) {
            ClearPreview(true);
            if (OnClose)
                OnClose();
        } else if (OnCloseClicked) {
            OnCloseClicked();
        }
    });
    connect(sbtnFullScreen, &QToolButton::clicked, this, [this] {
        if (OnFullScreen)
            OnFullScreen(PreviewedFileIndex(), IsRecoveryListPreview());
    });
    connect(actChangeFirstCluster, &QAction::triggered, this, [this] {
        const int n = PreviewedFileIndex();
        // The command is sent only for a valid file number.
        if (!PreviewLink.IsFileWrongNumber(n) && OnChangeFirstCluster)
            OnChangeFirstCluster(n);
    });
    ChangeLanguage();
}

TfrPreview::~TfrPreview() = default;

TPreviewController *TfrPreview::Controller() const
{
    return frPreview_main->Controller();
}

void TfrPreview::PreviewFile(int FileIndex, bool IsRecoveryListPreview)
{
    // An exception thrown by the controller stops here and does not reach the caller.
    try {
        Controller()->PreviewFile(FileIndex, IsRecoveryListPreview);
    } catch (...) {
    }
}

void TfrPreview::ClearPreview(bool DropPending)
{
    // The pane's own controls are hidden before the controller clears the preview.
    actChangeFirstCluster->setVisible(false);
    sbtnFullScreen->hide();
    Controller()->ClearPreview(DropPending);
}

void TfrPreview::SetFocusToShowed()
{
    frPreview_main->SetFocusToShowed();
}

void TfrPreview::ChangeLanguage()
{
    // SetHeader keeps the progress bar's visibility as it was.
    SetHeader(Preview[0]);
    // The close tooltip depends on IsFullScreen, which is why SetFrameToFullScreen calls this
    // again.
    sbtnClose->setToolTip(IsFullScreen ? Preview[1] : Preview[2]);
    sbtnFullScreen->setToolTip(Menu[82]);
    actChangeFirstCluster->setText(Preview[3]);
    actChangeFirstCluster->setToolTip(Preview[3]);
    QAction *const rotations[] = {actRotate90Left, actRotate180, actRotate90Right};
    for (int i = 0; i < 3; ++i) {
        rotations[i]->setText(s_PreviewMain[i]);
        rotations[i]->setToolTip(s_PreviewMain[i]);
    }
    lblPDFPages->SetHint(s_PreviewMain[18]);
    lblPDFZoom->SetHint(s_PreviewMain[19]);

    // Pairs each multimedia action with its entry in s_PreviewMain.
    const struct {
        QAction *Action;
        int Text;
    } multimedia[] = {{actMultimediaStop, 5}, {actMultimediaRew, 6}, {actMultimediaFwd, 7}};
    for (const auto &m : multimedia) {
        m.Action->setText(s_PreviewMain[m.Text]);
        m.Action->setToolTip(s_PreviewMain[m.Text]);
    }
    // The play action's text depends on the state, so it is rebuilt from whether the player is
    // playing.
    MultimediaPaused(!frPreview_main->frPreviewMultimedia->IsPlaying());
    // The volume panel opens beside the button, which a mirrored strip does not place.
    actMultimediaVolume->setVisible(!blnRightToLeft);
    // Re-run with the stored values, so the volume caption follows the new language.
    MultimediaVolumeChanged(MultimediaMute, MultimediaVolume);

    actArchiveLargeIcons->setText(Menu[32]);
    actArchiveIcons->setText(Menu[33]);
    actArchiveList->setText(Menu[34]);
    actArchiveDetails->setText(Menu[35]);
    // The archive button's tooltip names the current style through the menu's default action, set
    // by ArchiveViewStyleChanged.
    if (QAction *style = pmArchive->defaultAction())
        tbtnArchiveView->setToolTip(FormatText(Menu[69], {style->text()}));

    actMailSaveAttach->setText(s_PreviewMain[51]);
    actMailSaveAllAttach->setText(s_PreviewMain[52]);
    frPreview_main->frPreviewPDF->ChangeLanguage();
}

void TfrPreview::ChangeInterfaceStyle()
{
    try {
        // The header colour on the light default scheme only; elsewhere the labels keep the
        // system's text colour, which a dark scheme needs.
        const bool scheme = blnVistaLook && blnDefaultColors;
        for (QWidget *label : std::initializer_list<QWidget *>{lblHeader, lblMultimediaInfo, lblPDFZoom, lblPDFPages,
                                                               lblArchiveInfo}) {
            // The palette is copied from the parent strip. When the scheme is off, setting it
            // removes any header colour set earlier, since none is added.
            QPalette p = label->parentWidget()->palette();
            if (scheme)
                p.setColor(QPalette::WindowText, ToQColor(HeaderTextColor));
            label->setPalette(p);
        }
        const QColor panel = ToQColor(PanelColor);
        for (QWidget *strip : std::initializer_list<QWidget *>{pnMenu, tbPDF, pnMultimedia, pnArchive}) {
            QPalette p = strip->palette();
            p.setColor(QPalette::Window, panel);
            strip->setPalette(p);
            // autoFillBackground makes the strip paint its Window colour; without it the new panel
            // colour would not show.
            strip->setAutoFillBackground(true);
        }
        // The player frame gets the same panel colour for its own controls.
        frPreview_main->frPreviewMultimedia->ChangeInterfaceStyle(panel);
    } catch (...) {
    }
}

bool TfrPreview::IsPreviewedImage() const
{
    return Controller()->PreviewType() == ptImage;
}

bool TfrPreview::IsFilePreviewedImage(const QString &FileName)
{
    return TPreviewController::IsFilePreviewedImage(FileName);
}

bool TfrPreview::IsRecoveryListPreview() const
{
    return Controller()->IsRecoveryListPreview();
}

int TfrPreview::PreviewedFileIndex() const
{
    return Controller()->PreviewedFileIndex();
}

void TfrPreview::SetFrameToFullScreen()
{
    // The header label is disabled in full screen, and ChangeLanguage switches the close button's
    // tooltip.
    IsFullScreen = true;
    sbtnFullScreen->hide();
    lblHeader->setEnabled(false);
    ChangeLanguage();
}

bool TfrPreview::GetThumbnail(int FileIndex, bool &AbortedByPreview)
{
    return Controller()->GetThumbnail(FileIndex, AbortedByPreview);
}

void TfrPreview::AbortThumbnail()
{
    Controller()->AbortThumbnail();
}

void TfrPreview::GetDetails(int FileIndex, TFileId Id)
{
    Controller()->GetDetails(FileIndex, Id);
}

void TfrPreview::keyPressEvent(QKeyEvent *Event)
{
    // Only the full-window preview closes on Escape.
    if (Event->key() == Qt::Key_Escape && IsFullScreen && OnClose) {
        ClearPreview(true);
        OnClose();
        return;
    }
    QWidget::keyPressEvent(Event);
}

void TfrPreview::SetHeader(const QString &Text)
{
    // The progress bar's visibility is read before the text changes and restored after it, so
    // changing the header never shows or hides the bar.
    const bool progress = pgMain->isVisible();
    lblHeader->setText(Text);
    pgMain->setVisible(progress);
}

void TfrPreview::StatusChanged(int Status)
{
    // Status 1 hides the progress bar. In full screen the header then gets the file name after
    // three spaces, in brackets, for example "text   [name]". Any other status resets the
    // full-screen header.
    if (Status == 1) {
        pgMain->hide();
        const int n = PreviewedFileIndex();
        if (IsFullScreen && !PreviewLink.IsFileWrongNumber(n))
            SetHeader(QStringLiteral("%1   [%2]").arg(Preview[0], VisibleMarks(PreviewLink.GetFileName(n))));
    } else if (IsFullScreen) {
        SetHeader(Preview[0]);
    }
}

void TfrPreview::ProgressChanged(double Progress)
{
    // Values above 1 are capped. With a maximum of 100, 0.456 sets position 45 and the tooltip
    // "45%". The tooltip changes only when the bar's value does.
    const double x = std::min(Progress, 1.0);
    const int position = int(pgMain->maximum() * x);
    if (position != pgMain->value()) {
        pgMain->setValue(position);
        pgMain->setToolTip(QStringLiteral("%1%").arg(int(x * 100)));
    }
    // A progress of 0 or less hides the bar.
    pgMain->setVisible(x > 0);
}

void TfrPreview::TypeChanged(TPreviewType Type)
{
    // The button stays hidden in full screen and while nothing is previewed.
    sbtnFullScreen->setVisible(!IsFullScreen && Type != ptClear);
    UpdateMenuStrip(Type);
}

void TfrPreview::UpdateMenuStrip(TPreviewType Type)
{
    // A protected PDF shows its lock panel without the page and zoom tools.
    tbPDF->setVisible(Type == ptPDF && frPreview_main->frPreviewPDF->CanShowMenuButtons());
    for (QAction *a : {actRotate90Left, actRotate180, actRotate90Right})
        a->setVisible(Type == ptImage);
    // The general strip shows for an image, or for any type while change-first-cluster is visible.
    pnMenu->setVisible(actChangeFirstCluster->isVisible() || Type == ptImage);
    // The multimedia strip depends on the type alone; the PDF and archive strips also ask their
    // frames.
    pnMultimedia->setVisible(Type == ptMultimedia);
    // A locked or unreadable archive shows its panel without the style tools.
    pnArchive->setVisible(Type == ptArchive && frPreview_main->frPreviewArchive->CanShowMenuButtons());
}

void TfrPreview::CreateMultimediaStrip()
{
    TfrPreviewMultimedia *mm = frPreview_main->frPreviewMultimedia;
    pnMultimedia = new QToolBar(this);
    pnMultimedia->setObjectName(QStringLiteral("pnMultimedia"));
    pnMultimedia->setIconSize(QSize(16, 16));
    actMultimediaRew = pnMultimedia->addAction(StripIcon(TStripIcon::Rewind), {});
    actMultimediaPlay = pnMultimedia->addAction(StripIcon(TStripIcon::Play), {});
    actMultimediaFwd = pnMultimedia->addAction(StripIcon(TStripIcon::Forward), {});
    // The strip holds rewind, play and forward beside the time and the volume, which fit the
    // pane's default width; stopping stays a command of the pane.
    actMultimediaStop = new QAction(StripIcon(TStripIcon::Stop), {}, this);
    actMultimediaRew->setObjectName(QStringLiteral("actMultimediaRew"));
    actMultimediaPlay->setObjectName(QStringLiteral("actMultimediaPlay"));
    actMultimediaFwd->setObjectName(QStringLiteral("actMultimediaFwd"));
    actMultimediaStop->setObjectName(QStringLiteral("actMultimediaStop"));
    // FitsText keeps the time from being cut.
    lblMultimediaInfo = new TStripLabel(pnMultimedia, true);
    lblMultimediaInfo->setObjectName(QStringLiteral("lblMultimediaInfo"));
    pnMultimedia->addWidget(lblMultimediaInfo);
    actMultimediaVolume = new QAction(StripIcon(TStripIcon::Volume), {}, this);
    actMultimediaVolume->setObjectName(QStringLiteral("actMultimediaVolume"));
    tbtnMultimediaVolume = new QToolButton(pnMultimedia);
    tbtnMultimediaVolume->setObjectName(QStringLiteral("tbtnMultimediaVolume"));
    tbtnMultimediaVolume->setAutoRaise(true);
    tbtnMultimediaVolume->setFocusPolicy(Qt::NoFocus);
    // As the button's default action, clicking it triggers the volume action, the same as the menu
    // entry. NoFocus keeps the keyboard focus where it was.
    tbtnMultimediaVolume->setDefaultAction(actMultimediaVolume);
    pnMultimedia->addWidget(tbtnMultimediaVolume);
    pnMultimedia->hide();

    pmMultimedia = new QMenu(this);
    pmMultimedia->setObjectName(QStringLiteral("pmMultimedia"));
    pmMultimedia->addAction(actChangeFirstCluster);
    pmMultimedia->addSeparator();
    pmMultimedia->addActions({actMultimediaRew, actMultimediaPlay, actMultimediaFwd});
    pmMultimedia->addSeparator();
    pmMultimedia->addAction(actMultimediaVolume);
    mm->AddPopup(pmMultimedia);

    connect(actMultimediaPlay, &QAction::triggered, this, [mm] { mm->Play(); });
    connect(actMultimediaStop, &QAction::triggered, this, [mm] { mm->Stop(); });
    connect(actMultimediaRew, &QAction::triggered, this, [mm] { mm->Rew(); });
    connect(actMultimediaFwd, &QAction::triggered, this, [mm] { mm->Fwd(); });
    // The volume panel opens centred over the strip's volume button, also from the menu.
    connect(actMultimediaVolume, &QAction::triggered, this, [this, mm] {
        // Passes the global x of the button's horizontal centre.
        mm->ShowVolume(tbtnMultimediaVolume->mapToGlobal(QPoint(tbtnMultimediaVolume->width() / 2, 0)).x());
    });
    mm->OnMultimediaTimeChanged = [this](const QString &Text) {
        lblMultimediaInfo->setText(Text);
        lblMultimediaInfo->setToolTip(Text);
    };
    mm->OnMultimediaPaused = [this](bool Paused) { MultimediaPaused(Paused); };
    mm->OnMultimediaStopped = [this](bool Stopped) { MultimediaStopped(Stopped); };
    mm->OnMultimediaVolumeChanged = [this](bool Mute, double Volume) { MultimediaVolumeChanged(Mute, Volume); };
    mm->OnMultimediaGetVolumeButton = [this]() -> QWidget * { return tbtnMultimediaVolume; };
    // Seeking and stopping start disabled until the player reports that it is not stopped.
    MultimediaStopped(true);
}

void TfrPreview::MultimediaPaused(bool Paused)
{
    // When paused the action shows play; when playing it shows pause.
    actMultimediaPlay->setIcon(StripIcon(Paused ? TStripIcon::Play : TStripIcon::Pause));
    actMultimediaPlay->setText(s_PreviewMain[Paused ? 3 : 4]);
    actMultimediaPlay->setToolTip(actMultimediaPlay->text());
}

void TfrPreview::MultimediaStopped(bool Stopped)
{
    // Rewind, forward and stop are enabled only while not stopped and while the player allows
    // seeking.
    const bool enabled = !Stopped && frPreview_main->frPreviewMultimedia->FCanSeekEnabled;
    for (QAction *a : {actMultimediaRew, actMultimediaFwd, actMultimediaStop})
        a->setEnabled(enabled);
}

void TfrPreview::MultimediaVolumeChanged(bool Mute, double Volume)
{
    // Muted shows the muted text from the table; otherwise the volume fraction is shown as a
    // percentage, so 0.5 gives "50%".
    const QString level = Mute ? s_PreviewMain[9] : QString::number(RoundHalfEven(Volume * 100)) + QLatin1Char('%');
    actMultimediaVolume->setIcon(StripIcon(Mute ? TStripIcon::VolumeMuted : TStripIcon::Volume));
    actMultimediaVolume->setText(FormatText(s_PreviewMain[8], {level}));
    actMultimediaVolume->setToolTip(actMultimediaVolume->text());
    // Stored so that ChangeLanguage can rebuild the caption.
    MultimediaMute = Mute;
    MultimediaVolume = Volume;
}

void TfrPreview::CreateArchiveStrip()
{
    TfrPreviewArchive *ar = frPreview_main->frPreviewArchive;
    pnArchive = new QToolBar(this);
    pnArchive->setObjectName(QStringLiteral("pnArchive"));
    pnArchive->setIconSize(QSize(16, 16));
    pmArchive = new QMenu(this);
    pmArchive->setObjectName(QStringLiteral("pmArchive"));
    // The group is exclusive by default, so checking one style unchecks the others.
    auto *group = new QActionGroup(this);
    const struct {
        QAction **Action;
        int Style;
        const char *Name;
        TStripIcon Icon;
    } styles[] = {
        {&actArchiveLargeIcons, 0, "actArchiveLargeIcons", TStripIcon::LargeIcons},
        {&actArchiveIcons, 2, "actArchiveIcons", TStripIcon::Icons},
        {&actArchiveList, 3, "actArchiveList", TStripIcon::List},
        {&actArchiveDetails, 1, "actArchiveDetails", TStripIcon::Details},
    };
    for (const auto &st : styles) {
        QAction *a = pmArchive->addAction(StripIcon(st.Icon), {});
        a->setObjectName(QString::fromLatin1(st.Name));
        a->setCheckable(true);
        a->setData(st.Style);
        group->addAction(a);
        const int styleNumber = st.Style;
        connect(a, &QAction::triggered, this, [ar, styleNumber] { ar->ChangeViewStyle(styleNumber); });
        *st.Action = a;
    }
    tbtnArchiveView = new QToolButton(pnArchive);
    tbtnArchiveView->setObjectName(QStringLiteral("tbtnArchiveView"));
    tbtnArchiveView->setAutoRaise(true);
    tbtnArchiveView->setFocusPolicy(Qt::NoFocus);
    // The main part of the button moves to the next style; its arrow opens the style menu.
    tbtnArchiveView->setPopupMode(QToolButton::MenuButtonPopup);
    tbtnArchiveView->setMenu(pmArchive);
    pnArchive->addWidget(tbtnArchiveView);
    connect(tbtnArchiveView, &QToolButton::clicked, this, [ar] { ar->SetNextViewStyle(); });
    // Without FitsText, a long count and size are cut and shown whole in the tooltip.
    lblArchiveInfo = new TStripLabel(pnArchive);
    lblArchiveInfo->setObjectName(QStringLiteral("lblArchiveInfo"));
    pnArchive->addWidget(lblArchiveInfo);
    pnArchive->hide();

    ar->AddPopup(pmArchive);
    ar->OnArchiveViewStyleChanged = [this](int Style) { ArchiveViewStyleChanged(Style); };
    ar->OnArchiveInfoChanged = [this](int Count, bool ShowSize, qint64 Size) { ArchiveInfoChanged(Count, ShowSize, Size); };
    ar->OnMenuButtonsChanged = [this] { UpdateMenuStrip(Controller()->PreviewType()); };
    // The frame chose its first style before these were bound.
    ArchiveViewStyleChanged(ar->ViewStyle() < 0 ? 2 : ar->ViewStyle());
}

QAction *TfrPreview::ArchiveStyleAction(int Style) const
{
    // Any number other than 0, 1 or 3 maps to the icons action, style 2.
    switch (Style) {
    case 0:
        return actArchiveLargeIcons;
    case 1:
        return actArchiveDetails;
    case 3:
        return actArchiveList;
    default:
        return actArchiveIcons;
    }
}

void TfrPreview::ArchiveViewStyleChanged(int Style)
{
    QAction *a = ArchiveStyleAction(Style);
    // Checking the action does not trigger it, so the frame is not asked to change style again.
    a->setChecked(true);
    pmArchive->setDefaultAction(a);
    tbtnArchiveView->setIcon(a->icon());
    tbtnArchiveView->setToolTip(FormatText(Menu[69], {a->text()}));
}

void TfrPreview::ArchiveInfoChanged(int Count, bool ShowSize, qint64 Size)
{
    // The count always appears; the size is appended only when asked for and the interface is left
    // to right.
    QString text = FormatText(s_PreviewMain[39], {FormatNumber(Count)});
    // A mirrored strip has room for the count only.
    if (ShowSize && !blnRightToLeft)
        text += FormatText(s_PreviewMain[40], {FormatSize(false, Size)});
    lblArchiveInfo->setText(text);
    lblArchiveInfo->setToolTip(text);
}

void TfrPreview::CreateMailMenu()
{
    TfrPreviewMail *mail = frPreview_main->frPreviewMail;
    pmMail = new QMenu(this);
    pmMail->setObjectName(QStringLiteral("pmMail"));
    actMailSaveAttach = pmMail->addAction(QString());
    actMailSaveAttach->setObjectName(QStringLiteral("actMailSaveAttach"));
    // The frame turns this on through OnMailSaveAttachEnabled.
    actMailSaveAttach->setEnabled(false);  // until an attachment is selected
    actMailSaveAllAttach = pmMail->addAction(QString());
    actMailSaveAllAttach->setObjectName(QStringLiteral("actMailSaveAllAttach"));
    connect(actMailSaveAttach, &QAction::triggered, this, [mail] { mail->SaveAttach(); });
    connect(actMailSaveAllAttach, &QAction::triggered, this, [mail] { mail->SaveAllAttach(); });
    mail->OnMailSaveAttachEnabled = [this](bool Value) { actMailSaveAttach->setEnabled(Value); };
    mail->AddPopup(pmMail);
}

void TfrPreview::BeforeFullScreen()
{
    // Only the multimedia frame is prepared before going full screen.
    frPreview_main->frPreviewMultimedia->BeforeFullScreen();
}
