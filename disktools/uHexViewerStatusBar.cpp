// The hex viewer's status bar: the sector in view, the selection and its size, in the
// window's texts and colours.
#include "disktools/uHexViewer.h"

#include "_shared_units/units/uNumbers.h"
#include "_shared_units/units/widgets/uSystemColors.h"
#include "disktools/uHexViewerText.h"

#include <QHBoxLayout>
#include <QLabel>

using namespace hex_viewer;

// The row holds three caption and value pairs, left to right. The values start as "0 of 0", "0 -
// 0" and "0 bytes" until ChangeSector and ChangeSelection first run. The captions stay empty until
// the ChangeLanguage call at the end fills them.
TfrmHexViewerStatusBar::TfrmHexViewerStatusBar(QWidget *Parent) : QWidget(Parent)
{
    setObjectName(QStringLiteral("frmStatusBar"));
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(6, 2, 6, 2);
    // The user can select and copy a value label's text. Each pair is followed by 24 pixels of
    // space, and the stretch after the last pair keeps all three to the left.
    auto pair = [&](QLabel *&c, QLabel *&v, const QString &value) {
        c = new QLabel(this);
        v = new QLabel(value, this);
        v->setTextInteractionFlags(Qt::TextSelectableByMouse);
        h->addWidget(c);
        h->addWidget(v);
        h->addSpacing(24);
    };
    pair(lblCaption0, lblValue0, QStringLiteral("0 of 0"));
    pair(lblCaption1, lblValue1, QStringLiteral("0 - 0"));
    pair(lblCaption2, lblValue2, QStringLiteral("0 bytes"));
    h->addStretch();
    ChangeLanguage();
}

void TfrmHexViewerStatusBar::ChangeLanguage()
{
    lblCaption0->setText(Text(HexViewer, 7, "Sector:"));
    lblCaption1->setText(Text(HexViewer, 9, "Selection:"));
    lblCaption2->setText(Text(HexViewer, 10, "Selection size:"));
}

void TfrmHexViewerStatusBar::ChangeSector(std::int64_t SectorNumber, std::int64_t SectorsCount)
{
    // When SectorNumber is above SectorsCount, only the number is shown. Otherwise the "of"
    // template replaces this text.
    QString t = FormatNumber(SectorNumber);
    if (SectorNumber <= SectorsCount) {
        // "%s of %s": the sector, then the count.
        t = Text(HexViewer, 8, "%s of %s");
        // The first "%s" takes the sector and the second takes the count: sector 5 of 100 gives "5
        // of 100". A template without "%s" is shown as it stands. If it has only one, the count is
        // left out.
        const int a = t.indexOf(QStringLiteral("%s"));
        if (a >= 0) {
            const QString n = FormatNumber(SectorNumber);
            t.replace(a, 2, n);
            // The second "%s" is searched for after the number just put in, so a "%s" inside that
            // number's text is never taken for it.
            const int b = t.indexOf(QStringLiteral("%s"), a + n.size());
            if (b >= 0)
                t.replace(b, 2, FormatNumber(SectorsCount));
        }
    }
    // A label is set only when its text changes.
    if (lblValue0->text() != t)
        lblValue0->setText(t);
}

void TfrmHexViewerStatusBar::ChangeSelection(std::int64_t SelStart, std::int64_t SelSize)
{
    // The range shows the first and last selected byte in uppercase hex: start 0x10 with 0x20
    // bytes gives "10 - 2F". An empty selection shows no range, but its size is still formatted.
    const QString range = SelSize > 0 ? QString::number(quint64(SelStart), 16).toUpper() + QStringLiteral(" - ") +
                                            QString::number(quint64(SelStart + SelSize - 1), 16).toUpper()
                                      : QString();
    const QString size = FormatSize(false, SelSize);
    if (lblValue1->text() != range)
        lblValue1->setText(range);
    if (lblValue2->text() != size)
        lblValue2->setText(size);
}

void TfrmHexViewerStatusBar::ChangeColors(bool VistaStyle)
{
    QPalette p = palette();
    // Only the Vista style gives the bar its own filled background, in InfoBarColor. In both
    // styles the captions and the values get their own text colours below.
    if (VistaStyle) {
        p.setColor(QPalette::Window, ToQColor(InfoBarColor));
        setAutoFillBackground(true);
    }
    setPalette(p);
    for (QLabel *c : {lblCaption0, lblCaption1, lblCaption2}) {
        QPalette lp = c->palette();
        lp.setColor(QPalette::WindowText, ToQColor(CaptionTextColor));
        c->setPalette(lp);
    }
    for (QLabel *v : {lblValue0, lblValue1, lblValue2}) {
        QPalette lp = v->palette();
        lp.setColor(QPalette::WindowText, ToQColor(ValueTextColor));
        v->setPalette(lp);
    }
}
