#pragma once
// Dates as interface text. A date is a TDateTime: days since 30 December 1899 with the
// time of day as the fraction, local time, 0 meaning "no date".
//
// Patterns (letters in either case; text in '...' or "..." is copied):
//   c       short date, then the long time when the time of day is not 0
//   d dd    day            ddd dddd   short / long day name
//   ddddd   short date     dddddd     long date
//   m mm    month          mmm mmmm   short / long month name
//           (m and mm right after an h or hh are minutes)
//   yy yyyy year           h hh       hour (12-hour with ampm, am/pm or a/p)
//   n nn    minute         s ss       second
//   z zzz   millisecond    t tt       short / long time
//   /  :    date and time separators of FormatSettings()
#include <QDateTime>
#include <QString>

using TDateTime = double;

// The TDateTime of a calendar date and time; 0 when the date is not valid.
TDateTime EncodeDateTime(int Year, int Month, int Day, int Hour = 0, int Minute = 0, int Second = 0,
                         int MSec = 0);

// Conversions to and from Qt's local date and time; an invalid QDateTime gives 0 and
// 0 gives an invalid QDateTime.
TDateTime DateTimeFromQDateTime(const QDateTime &Value);
QDateTime QDateTimeFromDateTime(TDateTime Value);

// The value in the pattern; empty when the value lies outside the years 1 to 9999.
QString FormatDateTime(const QString &FormatText, TDateTime DateTime);

// The value in the pattern, trimmed; empty when the value is 0 or falls on
// 1 January 1980 (the stamp that file systems leave on entries without a date).
QString FormatFileDateTime(const QString &FormatText, TDateTime DateTime);
