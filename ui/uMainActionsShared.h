#pragma once
// Small pieces the main window's action files share: themed icons with a fallback, the "%s"
// of a language text, and an action's caption and hint that a missing text leaves alone.
#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QString>
#include <QStyle>

namespace main_actions {

inline QIcon Icon(const char *themeName, QStyle::StandardPixmap fallback)
{
    return QIcon::fromTheme(QString::fromLatin1(themeName), QApplication::style()->standardIcon(fallback));
}

// Language texts carry one "%s" for their argument.
inline QString Fmt(const QString &text, const QString &arg)
{
    QString r = text;
    const int at = r.indexOf(QLatin1String("%s"));
    return at < 0 ? r : r.replace(at, 2, arg);
}

// A text of a language that lacks it leaves the English default in place.
inline void SetText(QAction *a, const QString &caption)
{
    if (a && !caption.isEmpty())
        a->setText(caption);
}

inline void SetHint(QAction *a, const QString &hint)
{
    if (a && !hint.isEmpty()) {
        a->setToolTip(hint);
        a->setStatusTip(hint);
    }
}

}  // namespace main_actions
