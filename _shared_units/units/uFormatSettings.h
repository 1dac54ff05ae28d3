#pragma once
// Process-wide number and date format settings. They are taken once from the system
// locale (LC_NUMERIC / LC_TIME through QLocale::system()) and nothing in the helpers
// changes them; start-up code and tests may replace them with SetFormatSettings.
//
// Date and time formats use the program's own pattern letters (see uDates.h):
// d/dd/ddd/dddd day, m/mm/mmm/mmmm month, yy/yyyy year, h/hh hour, n/nn minute,
// s/ss second, z/zzz millisecond, ampm, "/" date separator, ":" time separator.
#include <QLocale>
#include <QString>
#include <array>

struct TFormatSettings {
    QString ThousandSeparator = QStringLiteral(",");
    QString DecimalSeparator = QStringLiteral(".");
    QString DateSeparator = QStringLiteral("/");
    QString TimeSeparator = QStringLiteral(":");
    QString ShortDateFormat = QStringLiteral("m/d/yyyy");
    QString LongDateFormat = QStringLiteral("dddd, mmmm d, yyyy");
    QString ShortTimeFormat = QStringLiteral("h:nn ampm");
    QString LongTimeFormat = QStringLiteral("h:nn:ss ampm");
    QString TimeAMString = QStringLiteral("AM");
    QString TimePMString = QStringLiteral("PM");
    std::array<QString, 12> ShortMonthNames;
    std::array<QString, 12> LongMonthNames;
    std::array<QString, 7> ShortDayNames;  // [0] Sunday
    std::array<QString, 7> LongDayNames;   // [0] Sunday
};

// The settings of a locale: separators, the locale's short and long date and time
// formats turned into the program's pattern letters, month and day names.
TFormatSettings FormatSettingsFromLocale(const QLocale &Locale);

// The current settings; the first call takes them from QLocale::system().
const TFormatSettings &FormatSettings();

// Replaces the current settings (start-up and tests only: not synchronised).
void SetFormatSettings(const TFormatSettings &Settings);

// Turns a Qt date/time format ("dd.MM.yyyy HH:mm") into the program's pattern letters
// ("dd.mm.yyyy hh:nn"); letters that are text in the Qt format stay text.
QString PatternFromQtFormat(const QString &QtFormat);
