/*
 * Maps a file extension to the mail reader for it and turns a mail record into the JSON the pane
 * receives and back. MailToJson and MailFromJson use the same keys, so a record survives the round
 * trip, except that sTo is never carried and, when withBody is false, the body and its HTML flag
 * come back empty and false.
 */
#include "preview/decode/protocol/MailModel.h"

#include <QJsonArray>

namespace plendor::mail {

TPreviewFileType FileTypeOfKey(const QString &key)
{
    // The key is lowered first, so the match ignores case. An empty key, a file with no extension,
    // selects the Thunderbird reader.
    const QString k = key.toLower();
    if (k == QLatin1String("eml") || k == QLatin1String("mbs") || k == QLatin1String("msg"))
        return ftSingleMail;
    if (k == QLatin1String("tbn"))
        return ftTheBatTBN;
    if (k == QLatin1String("tbb"))
        return ftTheBatTBB;
    if (k.isEmpty())
        return ftThunderbird;
    return ftUnknown;
}

QJsonObject MailToJson(const TMail &m, bool withBody)
{
    QJsonObject o;
    o[QStringLiteral("from")] = m.Header.sFrom;
    o[QStringLiteral("to")] = QJsonArray::fromStringList(m.Header.ToList);
    o[QStringLiteral("subject")] = m.Header.sTheme;
    // Offsets pass through double because JSON numbers are doubles; whole values up to 2^53 come
    // back exactly.
    o[QStringLiteral("start")] = double(m.Attach.iStart);
    o[QStringLiteral("size")] = double(m.Attach.iSize);
    QJsonArray names;
    for (const TMailAttachName &n : m.Attach.Names) {
        QJsonObject a;
        a[QStringLiteral("name")] = n.Text;
        a[QStringLiteral("id")] = n.ID;
        a[QStringLiteral("cid")] = n.ContentId;
        a[QStringLiteral("location")] = n.Location;
        a[QStringLiteral("type")] = n.MimeType;
        names.append(a);
    }
    o[QStringLiteral("attachments")] = names;
    if (withBody) {
        o[QStringLiteral("body")] = m.Text.Body;
        o[QStringLiteral("html")] = m.Text.IsHtml;
    }
    return o;
}

TMail MailFromJson(const QJsonObject &o)
{
    TMail m;
    m.Header.sFrom = o.value(QStringLiteral("from")).toString();
    for (const QJsonValue &v : o.value(QStringLiteral("to")).toArray())
        m.Header.ToList << v.toString();
    m.Header.sTheme = o.value(QStringLiteral("subject")).toString();
    // A missing key reads as 0, an empty string or false, so an object written without a body
    // gives an empty plain-text body.
    m.Attach.iStart = qint64(o.value(QStringLiteral("start")).toDouble());
    m.Attach.iSize = qint64(o.value(QStringLiteral("size")).toDouble());
    for (const QJsonValue &v : o.value(QStringLiteral("attachments")).toArray()) {
        const QJsonObject a = v.toObject();
        TMailAttachName n;
        n.Text = a.value(QStringLiteral("name")).toString();
        n.ID = a.value(QStringLiteral("id")).toString();
        n.ContentId = a.value(QStringLiteral("cid")).toString();
        n.Location = a.value(QStringLiteral("location")).toString();
        n.MimeType = a.value(QStringLiteral("type")).toString();
        m.Attach.Names.append(n);
    }
    m.Text.Body = o.value(QStringLiteral("body")).toString();
    m.Text.IsHtml = o.value(QStringLiteral("html")).toBool();
    return m;
}

}  // namespace plendor::mail
