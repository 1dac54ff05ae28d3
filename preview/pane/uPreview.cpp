#include "preview/pane/uPreview.h"

#include "core/uLanguage.h"
#include "preview/host/uPreviewController.h"
#include "preview/frames/uPreviewImage.h"
#include "preview/frames/uPreviewMultimedia.h"
#include "preview/host/uPreviewHost.h"
#include "preview/frames/uPreviewPDF.h"
#include "preview/pane/uNumberLabel.h"
#include "preview/uPreviewLink.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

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
    QFont bold = lblHeader->font();
    bold.setBold(true);
    lblHeader->setFont(bold);
    header->addWidget(lblHeader);
    pgMain = new QProgressBar(pnHeader);
    pgMain->setObjectName(QStringLiteral("pgMain"));
    pgMain->setFixedSize(100, 13);
    pgMain->setTextVisible(false);
    pgMain->setRange(0, 100);
    pgMain->hide();
    header->addWidget(pgMain);
    header->addStretch(1);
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
    actChangeFirstCluster = pnMenu->addAction(
        QIcon::fromTheme(QStringLiteral("edit-find-replace"), style()->standardIcon(QStyle::SP_BrowserReload)), {});
    actChangeFirstCluster->setObjectName(QStringLiteral("actChangeFirstCluster"));
    actChangeFirstCluster->setVisible(false);
    // The picture's rotations, shown with a picture only.
    auto themed = [](const char *name) {
        const QString n = QString::fromLatin1(name);
        return QIcon::fromTheme(n, QIcon::fromTheme(n + QStringLiteral("-symbolic")));
    };
    actRotate90Left = pnMenu->addAction(themed("object-rotate-left"), {});
    actRotate180 = pnMenu->addAction(themed("view-refresh"), {});
    actRotate90Right = pnMenu->addAction(themed("object-rotate-right"), {});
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
    pdf->OnPDFSetNavigate = [this](bool, bool, bool, bool, int Page, int PageCount) {
        lblPDFPages->SetText(QString::asprintf("%d / %d", Page, PageCount), Page);
    };
    pdf->OnPDFSetZoom = [this](int Zoom) { lblPDFZoom->SetText(QString::asprintf("%d%%", Zoom), Zoom); };
    pdf->OnMenuButtonsChanged = [this] { UpdateMenuStrip(Controller()->PreviewType()); };
    // The PDF pop-up menu starts with the change-first-cluster command, shown when it applies.
    pdf->pmPDF->insertAction(pdf->pmPDF->actions().value(0), actChangeFirstCluster);
    pdf->pmPDF->insertSeparator(pdf->pmPDF->actions().value(1));
    lblPDFPages->OnApply = [pdf](int Page) { pdf->GoPage(Page); };
    lblPDFZoom->OnApply = [pdf](int Zoom) { pdf->SetZoom(Zoom); };
    for (TNumberLabel *l : {lblPDFPages, lblPDFZoom})
        l->OnSuspendShortcuts = [this](bool s) {
            if (OnSuspendShortcuts)
                OnSuspendShortcuts(s);
        };
    tbPDF->hide();
    layout->addWidget(tbPDF);
    pnMenu->hide();

    connect(actRotate90Left, &QAction::triggered, this, [this] { frPreview_main->ImageRotateLeft(); });
    connect(actRotate180, &QAction::triggered, this, [this] { frPreview_main->ImageRotate180(); });
    connect(actRotate90Right, &QAction::triggered, this, [this] { frPreview_main->ImageRotateRight(); });
    frPreview_main->frPreviewImage->OnImageReceived = [this](const QImage &anImage, QSize FullSize) {
        if (!IsRecoveryListPreview() && OnStatusBarPreviewChanged)
            OnStatusBarPreviewChanged(anImage, FullSize);
    };

    TPreviewController *c = frPreview_main->Controller();
    c->OnGetIsFullWindowShowing = [this] { return OnGetIsFullWindowShowing && OnGetIsFullWindowShowing(); };
    c->OnSetChangeFirstClusterVisible = [this](bool Value) {
        actChangeFirstCluster->setVisible(Value);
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
    try {
        Controller()->PreviewFile(FileIndex, IsRecoveryListPreview);
    } catch (...) {
    }
}

void TfrPreview::ClearPreview(bool DropPending)
{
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
    SetHeader(Preview[0]);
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
    frPreview_main->frPreviewPDF->ChangeLanguage();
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
    const bool progress = pgMain->isVisible();
    lblHeader->setText(Text);
    pgMain->setVisible(progress);
}

void TfrPreview::StatusChanged(int Status)
{
    if (Status == 1) {
        pgMain->hide();
        const int n = PreviewedFileIndex();
        if (IsFullScreen && !PreviewLink.IsFileWrongNumber(n))
            SetHeader(QStringLiteral("%1   [%2]").arg(Preview[0], PreviewLink.GetFileName(n)));
    } else if (IsFullScreen) {
        SetHeader(Preview[0]);
    }
}

void TfrPreview::ProgressChanged(double Progress)
{
    const double x = std::min(Progress, 1.0);
    const int position = int(pgMain->maximum() * x);
    if (position != pgMain->value()) {
        pgMain->setValue(position);
        pgMain->setToolTip(QStringLiteral("%1%").arg(int(x * 100)));
    }
    pgMain->setVisible(x > 0);
}

void TfrPreview::TypeChanged(TPreviewType Type)
{
    sbtnFullScreen->setVisible(!IsFullScreen && Type != ptClear);
    UpdateMenuStrip(Type);
}

void TfrPreview::UpdateMenuStrip(TPreviewType Type)
{
    // A protected PDF shows its lock panel without the page and zoom tools.
    tbPDF->setVisible(Type == ptPDF && frPreview_main->frPreviewPDF->CanShowMenuButtons());
    for (QAction *a : {actRotate90Left, actRotate180, actRotate90Right})
        a->setVisible(Type == ptImage);
    pnMenu->setVisible(actChangeFirstCluster->isVisible() || Type == ptImage);
}

void TfrPreview::BeforeFullScreen()
{
    frPreview_main->frPreviewMultimedia->BeforeFullScreen();
}
