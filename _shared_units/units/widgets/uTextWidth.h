#pragma once
// Fitting text to a width measured with a font.
#include <QFontMetrics>
#include <QString>

class QLabel;

// FitTextToWidth of uText.h with the widths that Metrics gives.
bool FitTextToWidth(QString &S, int MaxWidth, const QFontMetrics &Metrics, bool Ellipsis);

// Shows Text in Label as it stands (plain text), cut with an ellipsis to MaxWidth; the whole
// text is the label's hint when it was cut.
void SetFittedLabelText(QLabel *Label, const QString &Text, int MaxWidth);
