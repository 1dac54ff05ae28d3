/*
 * Binds the uText fitting routine to font metrics and uses it to fill labels whose whole text
 * shows as a tooltip when cut.
 */
#include "_shared_units/units/widgets/uTextWidth.h"

#include "_shared_units/units/uPlainText.h"
#include "_shared_units/units/uText.h"

#include <QLabel>

bool FitTextToWidth(QString &S, int MaxWidth, const QFontMetrics &Metrics, bool Ellipsis)
{
    return FitTextToWidth(S, MaxWidth, [&](const QString &t) { return Metrics.horizontalAdvance(t); }, Ellipsis);
}

void SetFittedLabelText(QLabel *Label, const QString &Text, int MaxWidth)
{
    QString s = Text;
    const bool cut = FitTextToWidth(s, MaxWidth, Label->fontMetrics(), true);
    // The plain-text format keeps markup in a name from being rendered.
    Label->setTextFormat(Qt::PlainText);
    Label->setText(s);
    Label->setToolTip(cut ? PlainToolTip(Text) : QString());
}
