/*
 * Keeps the settings the shared dialogs read as function-local statics with fixed defaults and
 * answers the settings, language and first-run calls without reading or writing a file: Text
 * returns the English it is given, load and save report success, and no first-run language is
 * found.
 */
#include "_shared_units/units/uFoundationSeam.h"

#include <QCoreApplication>
#include <QDir>

bool blnRightToLeft = false;

namespace FoundationSeam {

QString &Language()
{
    static QString value = QStringLiteral("English");
    return value;
}

bool &CanReplaceSymbols()
{
    static bool value = false;
    return value;
}

QString &UnknownSymbols()
{
    static QString value = QStringLiteral("_");
    return value;
}

bool LoadSettings(QString *error)
{
    Q_UNUSED(error);
    return true;
}

bool SaveSettings(QString *error)
{
    Q_UNUSED(error);
    return true;
}

bool GetFirstRunLanguage(QString &name)
{
    Q_UNUSED(name);
    return false;
}

QString Text(const char *section, int index, const QString &english)
{
    Q_UNUSED(section);
    Q_UNUSED(index);
    return english;
}

bool IsRightToLeftLanguage(const QString &name)
{
    // toUpper makes the test case-insensitive.
    return name.toUpper() == QStringLiteral("ARABIC");
}

void SetAppFolderAsCurrent()
{
    // Skipped when no application object exists yet.
    if (QCoreApplication::instance())
        QDir::setCurrent(QCoreApplication::applicationDirPath());
}

}  // namespace FoundationSeam
