/*
 * Builds a fixed-size modal dialog with a picture, a bold header, a scrolling column of four step
 * blocks, and a checkbox and Ok button at the bottom. The constructor builds every widget, fills
 * in the texts through ChangeLanguage and registers a hook so the texts follow later language
 * changes; the destructor removes that hook. Each show clears the recorded action, sets the
 * checkbox from Main_WhereBar and decides which links are visible. A visible link records its
 * action and accepts the dialog, and done writes the checkbox back to Main_WhereBar.
 */
#include "ui/uWhere.h"

#include "_shared_units/units/widgets/uSystemColors.h"
#include "core/uLanguage.h"
#include "core/uSettings.h"
#include "engine/e_uGeneral.h"
#include "ui/uDialogParts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

// The destructor clears this only when it points at the dialog being destroyed, so deleting any
// other instance leaves it unchanged.
TfWhere *fWhere = nullptr;

namespace {

constexpr int ClientWidth = 374;
constexpr int ClientHeight = 520;
constexpr int PictureHeight = 150;
constexpr int StepPictureSize = 120;

// Whether a step's link shows asks the main window; a question that fails counts as no.
bool Ask(const std::function<bool()> &Question)
{
    // An unset function gives false without being called, and any exception it throws gives false
    // as well.
    try {
        return Question && Question();
    } catch (...) {
        return false;
    }
}

QLabel *WrappedLabel(QWidget *Parent)
{
    auto *label = new QLabel(Parent);
    // Plain text keeps translated strings that contain markup characters from being read as rich
    // text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    return label;
}

}  // namespace

TfWhere::TfWhere(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("fWhere"));
    SetDialogFrame(this);
    setModal(true);
    SetWhiteBackground(this);
    setFixedSize(ClientWidth, ClientHeight);

    imgMain = new QLabel(this);
    imgMain->setObjectName(QStringLiteral("imgMain"));
    imgMain->setFixedSize(ClientWidth, PictureHeight);
    imgMain->setAlignment(Qt::AlignCenter);
    const QImage picture = DialogPicture(QStringLiteral("where"));
    if (!picture.isNull())
        imgMain->setPixmap(QPixmap::fromImage(picture));

    lblHeader = new QLabel(this);
    lblHeader->setObjectName(QStringLiteral("lblHeader"));
    lblHeader->setTextFormat(Qt::PlainText);
    lblHeader->setAlignment(Qt::AlignCenter);
    lblHeader->setWordWrap(true);
    QFont headerFont = lblHeader->font();
    headerFont.setBold(true);
    // The header is a quarter larger than the label's default font, so an 8 pt font becomes 10 pt.
    headerFont.setPointSizeF(headerFont.pointSizeF() * 1.25);
    lblHeader->setFont(headerFont);

    sbMain = new QScrollArea(this);
    sbMain->setObjectName(QStringLiteral("sbMain"));
    sbMain->setFrameShape(QFrame::NoFrame);
    sbMain->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sbMain->setWidgetResizable(true);
    // This panel has no parent until setWidget hands it to the scroll area further down, which
    // then owns it.
    auto *steps = new QWidget;
    SetWhiteBackground(steps);
    auto *stepsLayout = new QVBoxLayout(steps);
    stepsLayout->setContentsMargins(12, 4, 0, 8);
    stepsLayout->setSpacing(32);

    const QColor linkColor = ToQColor(SystemColor(TSystemColor::HotLight));
    for (int i = 0; i < BlockCount; ++i) {
        TInfoBlock &b = FInfoBlocks[size_t(i)];
        b.Outer = new QWidget(steps);
        b.Outer->setObjectName(QStringLiteral("pnBlock%1").arg(i));
        auto *outer = new QHBoxLayout(b.Outer);
        outer->setContentsMargins(0, 0, 8, 0);
        outer->setSpacing(16);
        b.Picture = new QLabel(b.Outer);
        b.Picture->setFixedSize(StepPictureSize, StepPictureSize);
        // Step pictures are named from 1 ("where-1" to "where-4"). A missing picture leaves the
        // label empty, but its fixed 120 by 120 size keeps the block's layout.
        const QImage step = DialogPicture(QStringLiteral("where-%1").arg(i + 1));
        if (!step.isNull())
            b.Picture->setPixmap(QPixmap::fromImage(step));
        outer->addWidget(b.Picture, 0, Qt::AlignTop);

        b.Content = new QWidget(b.Outer);
        auto *content = new QVBoxLayout(b.Content);
        content->setContentsMargins(0, 0, 0, 0);
        content->setSpacing(8);
        b.Header = WrappedLabel(b.Content);
        QFont bold = b.Header->font();
        bold.setBold(true);
        b.Header->setFont(bold);
        b.Text = WrappedLabel(b.Content);
        // The link's panel keeps its room when the link is hidden, so every step has the
        // same shape.
        b.LinkPanel = new QWidget(b.Content);
        b.LinkPanel->setFixedHeight(16);
        auto *linkRow = new QHBoxLayout(b.LinkPanel);
        linkRow->setContentsMargins(0, 0, 0, 0);
        linkRow->addStretch(1);
        b.Link = new TLinkLabel(b.LinkPanel);
        b.Link->setObjectName(QStringLiteral("lblLink%1").arg(i));
        b.Link->SetAlwaysUnderlined(true);
        QPalette p = b.Link->palette();
        p.setColor(QPalette::WindowText, linkColor);
        b.Link->setPalette(p);
        // Links start hidden. LayoutBlocks decides at each show which of them appear.
        b.Link->setVisible(false);
        linkRow->addWidget(b.Link);
        // The index is captured by value, so each link reports its own block number as the tag to
        // LinkClick.
        connect(b.Link, &TLinkLabel::Clicked, this, [this, i] { LinkClick(i); });
        content->addWidget(b.Header);
        content->addWidget(b.Text);
        content->addWidget(b.LinkPanel);
        content->addStretch(1);
        outer->addWidget(b.Content, 1);
        stepsLayout->addWidget(b.Outer);
    }
    stepsLayout->addStretch(1);
    sbMain->setWidget(steps);

    cbDontShow = new QCheckBox(QStringLiteral("Don't show in future"), this);
    cbDontShow->setObjectName(QStringLiteral("cbDontShow"));
    btnOk = new QPushButton(QStringLiteral("Ok"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(12, 8, 12, 12);
    bottom->addWidget(cbDontShow);
    bottom->addStretch(1);
    bottom->addWidget(btnOk);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(imgMain);
    layout->addWidget(lblHeader);
    layout->addWidget(sbMain, 1);
    layout->addLayout(bottom);

    ChangeLanguage();
    // The hook id is kept so the destructor can remove the hook and it is never called on a
    // destroyed dialog.
    FLanguageHook = AddChangeLanguageHook([this] { ChangeLanguage(); });
}

TfWhere::~TfWhere()
{
    RemoveChangeLanguageHook(FLanguageHook);
    if (fWhere == this)
        fWhere = nullptr;
}

void TfWhere::showEvent(QShowEvent *Event)
{
    // This is reset so that a link chosen during an earlier showing does not carry over to this
    // one.
    FWhereAction = waNone;
    // The checkbox is the inverse of the setting: it is checked when the where bar is off.
    cbDontShow->setChecked(!Main_WhereBar);
    LayoutBlocks();
    sbMain->verticalScrollBar()->setValue(0);
    QDialog::showEvent(Event);
}

void TfWhere::LayoutBlocks()
{
    // Block 0 never has a link. Blocks 1 and 2 ask the main window's callbacks, and block 3 shows
    // its link only while no search is running.
    const bool shown[BlockCount] = {false, Ask(OnGetLostAndFound), Ask(OnGetDeepAnalyse), !blnSearching};
    for (int i = 0; i < BlockCount; ++i)
        FInfoBlocks[size_t(i)].Link->setVisible(shown[i]);
    // Resizes the step panel after the link visibility has changed, before the scroll position is
    // reset to the top.
    if (QWidget *steps = sbMain->widget())
        steps->adjustSize();
}

void TfWhere::LinkClick(int Tag)
{
    // The table is indexed by tag. Entry 0 is never used, because the check below rejects tag 0.
    static const TWhereAction actions[BlockCount] = {waNone, waSelectLostAndFound, waSelectDeepAnalyse,
                                                     waShowFindFile};
    // A link that is not showing stands for nothing that can be done now.
    if (Tag < 1 || Tag >= BlockCount || !FInfoBlocks[size_t(Tag)].Link->isVisible())
        return;
    // The action is recorded before accept, so it is already set when done runs and when the
    // caller reads WhereAction after the dialog has closed.
    FWhereAction = actions[Tag];
    accept();
}

void TfWhere::done(int Result)
{
    // This runs for accept, reject and any other close, so the checkbox state is always saved.
    Main_WhereBar = !cbDontShow->isChecked();
    QDialog::done(Result);
}

void TfWhere::ChangeLanguage()
{
    // An empty translation leaves the label's current text in place, which keeps the text of the
    // previous language.
    auto set = [](QLabel *label, const QString &text) {
        if (!text.isEmpty())
            label->setText(text);
    };
    // The English title is used only when there is no translation and no title has been set yet.
    if (!Menu[86].isEmpty())
        setWindowTitle(Menu[86]);
    else if (windowTitle().isEmpty())
        setWindowTitle(QStringLiteral("Where Are My Files?"));
    set(lblHeader, WhereFiles[0]);
    if (!WhereFiles[1].isEmpty())
        cbDontShow->setText(WhereFiles[1]);
    if (!e_Controls[0].isEmpty())
        btnOk->setText(e_Controls[0]);

    // These names serve both as step headers and as the values inserted into the step text and
    // link text.
    const QString &lostAndFound = e_General[17];
    const QString &deepAnalysis = e_General[18];
    const struct {
        QString Name, Text, Link;
    } steps[BlockCount] = {
        {WhereFiles[3], WhereFiles[5], QString()},
        {lostAndFound, FormatText(WhereFiles[6], {lostAndFound}),
         FormatText(WhereFiles[9], {lostAndFound})},
        {deepAnalysis, FormatText(WhereFiles[7], {deepAnalysis}),
         FormatText(WhereFiles[9], {deepAnalysis})},
        {WhereFiles[4], WhereFiles[8], WhereFiles[10]},
    };
    // Each header is built from WhereFiles[2] with the step number counted from 1 and the step
    // name, so block 1 gets "2" together with the lost-and-found name.
    for (int i = 0; i < BlockCount; ++i) {
        TInfoBlock &b = FInfoBlocks[size_t(i)];
        set(b.Header, FormatText(WhereFiles[2], {QString::number(i + 1), steps[i].Name}));
        set(b.Text, steps[i].Text);
        set(b.Link, steps[i].Link);
    }
}
