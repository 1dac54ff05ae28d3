#include "engine/e_uDriveTexts.h"

#include "core/uLanguage.h"

QString DriveText(TDriveTextSection Section, int Index)
{
    switch (Section) {
    case TDriveTextSection::e_General: return e_General[Index];
    case TDriveTextSection::e_Drives: return e_Drives[Index];
    case TDriveTextSection::e_Message: return e_Message[Index];
    case TDriveTextSection::s_Properties: return s_Properties[Index];
    }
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
