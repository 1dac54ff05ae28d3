/*
 * Unpacks installer stream names one UTF-16 unit at a time: packed units are mapped through Digit
 * to the 64-character set, and all other units are copied unchanged.
 */
#include "preview/decode/cfb/MsiStreamName.h"

#include <QString>

namespace plendor::decode {

namespace {

QChar Digit(int x)
{
    if (x < 10)
        return QChar(u'0' + x);
    if (x < 36)
        return QChar(u'A' + x - 10);
    if (x < 62)
        return QChar(u'a' + x - 36);
    return x == 62 ? QChar(u'.') : QChar(u'_');
}

}  // namespace

std::string UnpackMsiStreamName(const std::string &utf8)
{
    const QString in = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    QString out;
    out.reserve(in.size() * 2);
    for (const QChar c : in) {
        const int u = c.unicode();
        if (u == 0x4840) {
            out += QLatin1Char('!');
        } else if (u >= 0x4800 && u < 0x4840) {
            out += Digit(u - 0x4800);
        } else if (u >= 0x3800 && u < 0x4800) {
            // The low six bits come first: U+3881 holds 1 and 2 and gives "12".
            out += Digit((u - 0x3800) & 0x3F);
            out += Digit(((u - 0x3800) >> 6) & 0x3F);
        } else {
            out += c;
        }
    }
    return out.toStdString();
}

}  // namespace plendor::decode
