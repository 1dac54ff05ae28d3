#include "disktools/uHexViewerFind.h"

#include "_shared_units/units/widgets/uComboHistory.h"
#include "disktools/uHexViewerText.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QPainter>
#include <QVBoxLayout>

#include "_shared_units/units/widgets/uBitmaps.h"

namespace {

// The width of the shadow around the panel's inner area.
constexpr int kShadow = 6;

}  // namespace

TfrmHexViewerFind::TfrmHexViewerFind(QWidget *Parent) : QFrame(Parent)
{
    setObjectName(QStringLiteral("frmFind"));
    // No frame of the style's: its width would change the panel's size between the two looks
    // below. The panel draws its own edge.
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(true);
    auto *g = new QGridLayout(this);
    // As large as its controls need in the interface's font and language, and no larger.
    g->setSizeConstraint(QLayout::SetFixedSize);
    // The controls stay inside the shadow.
    g->setContentsMargins(kShadow + 8, kShadow + 6, kShadow + 8, kShadow + 6);
    lblText = new QLabel(this);
    cmbText = new QComboBox(this);
    cmbText->setObjectName(QStringLiteral("cmbText"));
    cmbText->setEditable(true);
    cmbText->setInsertPolicy(QComboBox::NoInsert);
    // Room for a pattern of a dozen bytes, in characters of the font.
    cmbText->setMinimumContentsLength(36);
    cmbText->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    lblText->setBuddy(cmbText);
    rbtnText = new QRadioButton(this);
    rbtnText->setChecked(true);
    rbtnHexData = new QRadioButton(this);
    cbCaseSensitive = new QCheckBox(this);
    cbWholeWords = new QCheckBox(this);
    gbDirection = new QGroupBox(this);
    auto *dv = new QVBoxLayout(gbDirection);
    rbDirectionUp = new QRadioButton(gbDirection);
    rbDirectionDown = new QRadioButton(gbDirection);
    rbDirectionDown->setChecked(true);
    dv->addWidget(rbDirectionUp);
    dv->addWidget(rbDirectionDown);
    // Radio buttons left to find their group among their parent's children take in every
    // radio button below that parent: the kind's pair would count the direction's as its own,
    // and clicking the kind already checked would then uncheck it, leaving neither kind
    // checked while the search went on as text. Each pair is its own group.
    grpKind = new QButtonGroup(this);
    grpKind->addButton(rbtnText, kindText);
    grpKind->addButton(rbtnHexData, kindHexData);
    grpDirection = new QButtonGroup(this);
    grpDirection->addButton(rbDirectionDown, directionDown);
    grpDirection->addButton(rbDirectionUp, directionUp);
    btnFind = new QPushButton(this);
    btnFind->setObjectName(QStringLiteral("btnFind"));
    btnFind->setDefault(true);
    btnCancel = new QPushButton(this);
    g->addWidget(lblText, 0, 0, 1, 2);
    g->addWidget(cmbText, 1, 0, 1, 2);
    g->addWidget(rbtnText, 2, 0);
    g->addWidget(rbtnHexData, 2, 1);
    g->addWidget(cbCaseSensitive, 3, 0, 1, 2);
    g->addWidget(cbWholeWords, 4, 0, 1, 2);
    g->addWidget(gbDirection, 5, 0, 2, 1);
    g->addWidget(btnFind, 5, 1);
    g->addWidget(btnCancel, 6, 1);

    connect(cmbText, &QComboBox::editTextChanged, this, &TfrmHexViewerFind::UpdateControls);
    connect(grpKind, &QButtonGroup::idToggled, this, &TfrmHexViewerFind::UpdateControls);
    connect(btnFind, &QPushButton::clicked, this, &TfrmHexViewerFind::btnFindClick);
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        if (OnClose)
            OnClose();
    });
    // Leaving the panel closes it: focus moving to a widget outside it.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (isVisible() && now && now->window() == window() && !isAncestorOf(now) && now != this && OnClose)
            OnClose();
    });
    ChangeLanguage();
    UpdateControls();
}

void TfrmHexViewerFind::PrepareInfo(const QImage &bmpBack)
{
    if (bmpBack.isNull() || width() <= 2 * kShadow || height() <= 2 * kShadow) {
        FBack = QImage();
        setAutoFillBackground(true);
        update();
        return;
    }
    QImage back(size(), QImage::Format_RGB32);
    back.fill(palette().color(QPalette::Window));
    QPainter p(&back);
    DrawShadowFrame(bmpBack, p, bmpBack.rect(), back.rect());
    // The inner area in the colour of a menu, outlined as one.
    const QRect inner = back.rect().adjusted(kShadow, kShadow, -kShadow, -kShadow);
    p.fillRect(inner, palette().color(QPalette::Window));
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(inner.adjusted(0, 0, -1, -1));
    p.end();
    FBack = std::move(back);
    setAutoFillBackground(false);
    update();
}

void TfrmHexViewerFind::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (FBack.isNull()) {
        // Without the window's pixels: a plain panel with an edge.
        p.setPen(palette().color(QPalette::Mid));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        return;
    }
    p.drawImage(0, 0, FBack);
}

void TfrmHexViewerFind::ChangeLanguage()
{
    btnFind->setText(LanguageText(e_Controls, 15, "Find"));
    btnCancel->setText(LanguageText(e_Controls, 1, "Cancel"));
    lblText->setText(LanguageText(HexViewer, 65, "Find what:"));
    rbtnHexData->setText(LanguageText(HexViewer, 66, "Hex bytes"));
    rbtnText->setText(LanguageText(HexViewer, 67, "Text"));
    cbCaseSensitive->setText(LanguageText(HexViewer, 68, "Match case"));
    cbWholeWords->setText(LanguageText(HexViewer, 69, "Whole words only"));
    gbDirection->setTitle(u' ' + LanguageText(HexViewer, 70, "Direction") + u' ');
    rbDirectionUp->setText(u' ' + LanguageText(HexViewer, 71, "Up") + u' ');
    rbDirectionDown->setText(u' ' + LanguageText(HexViewer, 72, "Down") + u' ');
}

THexViewerFindOptions TfrmHexViewerFind::FindOptions() const
{
    THexViewerFindOptions o;
    o.Text = cmbText->currentText();
    o.HexData = grpKind->checkedId() == kindHexData;
    o.CaseSensitive = cbCaseSensitive->isChecked();
    o.WholeWords = cbWholeWords->isChecked();
    o.Backward = grpDirection->checkedId() == directionUp;
    return o;
}

void TfrmHexViewerFind::UpdateControls()
{
    btnFind->setEnabled(!cmbText->currentText().isEmpty());
    const bool text = grpKind->checkedId() != kindHexData;
    cbCaseSensitive->setEnabled(text);
    cbWholeWords->setEnabled(text);
}

void TfrmHexViewerFind::btnFindClick()
{
    if (cmbText->currentText().isEmpty())
        return;
    AddComboHistory(cmbText);
    if (OnFind)
        OnFind();
}

void TfrmHexViewerFind::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        if (OnClose)
            OnClose();
        return;
    }
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && btnFind->isEnabled()) {
        btnFindClick();
        return;
    }
    QFrame::keyPressEvent(e);
}
