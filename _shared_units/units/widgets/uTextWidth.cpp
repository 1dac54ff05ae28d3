#include "_shared_units/units/widgets/uTextWidth.h"

#include "_shared_units/units/uText.h"

bool FitTextToWidth(QString &S, int MaxWidth, const QFontMetrics &Metrics, bool Ellipsis)
{
    return FitTextToWidth(S, MaxWidth, [&](const QString &t) { return Metrics.horizontalAdvance(t); }, Ellipsis);
}
