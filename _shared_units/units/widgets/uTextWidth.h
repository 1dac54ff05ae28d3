#pragma once
// Fitting text to a width measured with a font.
#include <QFontMetrics>
#include <QString>

// FitTextToWidth of uText.h with the widths that Metrics gives.
bool FitTextToWidth(QString &S, int MaxWidth, const QFontMetrics &Metrics, bool Ellipsis);
