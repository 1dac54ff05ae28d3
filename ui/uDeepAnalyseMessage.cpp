/*
 * Builds the fixed-width modal question shown before a deep scan: a white heading band with an
 * explanation and a logo, the wizard picture beside the embedded file-type page, then Help, OK and
 * Cancel. Each showing not made by the desktop has the page prepare itself for a deep scan. OK
 * copies the page's choice into FileTypes and accepts only when the page reports that files are
 * chosen; otherwise it warns and returns focus to the type tree. ChangeLanguage sets every text
 * and grows the band and the dialog to fit the heading text, and a hook runs it again on each
 * language change.
 */
#include "ui/uDeepAnalyseMessage.h"

#include "_shared_units/units/uMessages.h"
#include "_shared_units/units/widgets/uBitmaps.h"
#include "_shared_units/units/widgets/uHelpWindow.h"
#include "core/uLanguage.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QShowEvent>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

// Cleared by the destructor when it still points at that dialog.
TfDeepAnalyseMessage *fDeepAnalyseMessage = nullptr;

namespace {

const char *const kHelpTopic = "using_content_aware.htm";
constexpr int kTopHeight = 61;
constexpr int kLogoSize = 48;

// A sunken horizontal line, used twice to separate the band, the middle and the button row.
QFrame *Bevel(QWidget *Parent)
{
    auto *line = new QFrame(Parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

}  // namespace

TfDeepAnalyseMessage::TfDeepAnalyseMessage(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("fDeepAnalyseMessage"));
    setModal(true);
    // Only the starting size: ChangeLanguage sets the height again to fit the heading.
    setFixedSize(ClientWidth, ClientHeight);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The white heading band: what a deep scan does, and the logo.
    pnTop = new QWidget(this);
    pnTop->setObjectName(QStringLiteral("pnTop"));
    pnTop->setFixedHeight(kTopHeight);
    pnTop->setAutoFillBackground(true);
    // With auto-fill and this palette, the band is painted white with black text whatever the
    // dialog's style.
    QPalette white = pnTop->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    pnTop->setPalette(white);
    auto *top = new QHBoxLayout(pnTop);
    top->setContentsMargins(12, 4, 8, 4);
    lblInfo = new QLabel(pnTop);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setWordWrap(true);
    lblInfo->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    imgLogo = new QLabel(pnTop);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    imgLogo->setFixedSize(kLogoSize, kLogoSize);
    imgLogo->setPixmap(QPixmap(QStringLiteral(":/pictures/BMP_MASTER_ICO.png")));
    top->addWidget(lblInfo, 1);
    top->addWidget(imgLogo, 0, Qt::AlignVCenter);
    layout->addWidget(pnTop);
    layout->addWidget(Bevel(this));

    // The wizard's side picture beside the file-type page. Qt places it on the right in a
    // right-to-left interface; the picture itself is mirrored here.
    auto *middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    imgWizard = new QLabel(this);
    imgWizard->setObjectName(QStringLiteral("imgWizard"));
    QImage side(QStringLiteral(":/pictures/BMP_MASTER.png"));
    if (blnRightToLeft && !side.isNull())
        FlipBitmap(side, true);
    // If the picture cannot be loaded, the label stays empty and takes no fixed width.
    if (!side.isNull()) {
        imgWizard->setFixedWidth(side.width());
        imgWizard->setPixmap(QPixmap::fromImage(side));
        imgWizard->setScaledContents(true);
    }
    pnMain = new QWidget(this);
    pnMain->setObjectName(QStringLiteral("pnMain"));
    auto *docked = new QVBoxLayout(pnMain);
    docked->setContentsMargins(0, 0, 0, 0);
    frmMasterFileTypes = new TfrmMasterFileTypes(pnMain);
    docked->addWidget(frmMasterFileTypes);
    middle->addWidget(imgWizard);
    middle->addWidget(pnMain, 1);
    layout->addLayout(middle, 1);
    layout->addWidget(Bevel(this));

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(8, 8, 8, 8);
    btnHelp = new QPushButton(this);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    btnHelp->setAutoDefault(false);
    btnOk = new QPushButton(this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    buttons->addWidget(btnHelp);
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);

    actHelp = new QAction(this);
    actHelp->setShortcut(Qt::Key_F1);
    addAction(actHelp);
    connect(actHelp, &QAction::triggered, this, [] { ShowHelpTopic(QString::fromLatin1(kHelpTopic)); });
    connect(btnHelp, &QPushButton::clicked, actHelp, &QAction::trigger);
    connect(btnOk, &QPushButton::clicked, this, &TfDeepAnalyseMessage::btnOkClick);
    // Cancel goes through reject and leaves FileTypes as the last OK left it.
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    ChangeLanguage();
    FLanguageHook = AddChangeLanguageHook([this] { ChangeLanguage(); });
}

TfDeepAnalyseMessage::~TfDeepAnalyseMessage()
{
    RemoveChangeLanguageHook(FLanguageHook);
    if (fDeepAnalyseMessage == this)
        fDeepAnalyseMessage = nullptr;
}

void TfDeepAnalyseMessage::ChangeLanguage()
{
    setWindowTitle(e_General[18]);
    lblInfo->setText(Message[4]);
    // The heading band holds its whole text in the dialog's font: the band, and the dialog
    // with it, grow by what the text needs beyond the designed band.
    const QMargins m = pnTop->layout()->contentsMargins();
    // The width left for the text: with margins 12 and 8, a 48-pixel logo and spacing s, it is
    // 594-12-8-48-s = 526-s, and a negative spacing counts as 0.
    const int textWidth = ClientWidth - m.left() - m.right() - kLogoSize - std::max(0, pnTop->layout()->spacing());
    // The largest of the designed 61, the text's height plus the 8 vertical margin pixels, and the
    // logo's 48+8 = 56. Text needing 90 pixels gives a band of 98 and a dialog height of 422+98-61
    // = 459.
    const int band = std::max({kTopHeight, lblInfo->heightForWidth(textWidth) + m.top() + m.bottom(),
                               kLogoSize + m.top() + m.bottom()});
    pnTop->setFixedHeight(band);
    setFixedSize(ClientWidth, ClientHeight + band - kTopHeight);
    btnOk->setText(e_Controls[0]);
    btnCancel->setText(e_Controls[1]);
    btnHelp->setText(e_Controls[2]);
}

TDeepScanTypeFilter TfDeepAnalyseMessage::ChosenTypes() const
{
    // A copy of the filter is returned, so a later OK does not change a scan that is already
    // running.
    return FileTypes.FileChoice == fcTypes ? TDeepScanTypeFilter(FileTypes.FileTypes) : TDeepScanTypeFilter();
}

void TfDeepAnalyseMessage::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A window brought back by the desktop keeps what the user chose meanwhile.
    if (event->spontaneous())
        return;
    // The page is prepared again, and OK takes the focus so that Enter confirms.
    frmMasterFileTypes->PrepareInfo(true);
    btnOk->setFocus();
}

void TfDeepAnalyseMessage::btnOkClick()
{
    // OK is refused while no type is chosen: a warning is shown and focus goes back to the type
    // tree.
    if (frmMasterFileTypes->IsFilesChosen()) {
        frmMasterFileTypes->GetFiles(FileTypes);
        accept();
        return;
    }
    TMsgRequest warning;
    warning.Text = MasterFileTypesTexts[12];
    warning.Icon = TMsgIcon::Warning;
    AskUser(warning);
    frmMasterFileTypes->tvFileTypes->setFocus();
}
