#include "engine/e_uDriveTexts.h"

QString DriveText(TDriveTextSection Section, int Index)
{
    (void)Section;
    (void)Index;
    return {};
}

QString FormatDriveText(const QString &Format, const QStringList &Args)
{
    QString out;
    out.reserve(Format.size() + 32);
    int next = 0;
    for (qsizetype i = 0; i < Format.size(); ++i) {
        const QChar c = Format[i];
        if (c == u'%' && i + 1 < Format.size()) {
            const QChar f = Format[i + 1];
            if (f == u'%') {
                out += u'%';
                ++i;
                continue;
            }
            if (f == u's' || f == u'd' || f == u'u') {
                if (next < Args.size())
                    out += Args[next];
                ++next;
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}
