#pragma once
// The record of one mail as the preview shows it, and the kinds of file mails come from.
// The helper reads a file into a list of these; the pane gets them as JSON (headers of every
// mail in one answer, the body and attachments of one mail on request).
#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVector>

namespace plendor::mail {

enum TPreviewFileType { ftUnknown, ftSingleMail, ftTheBatTBN, ftTheBatTBB, ftThunderbird };

// The reader for a file's extension (lower-case, no dot): eml/mbs/msg, tbn, tbb, none (mbox).
TPreviewFileType FileTypeOfKey(const QString &key);

struct TMailAttachName {
    QString ID;        // "X-Attachment-Id", trimmed; empty for .tbn names
    QString Text;      // the file name
    QString ContentId; // Content-Id without its angle brackets
    QString Location;  // Content-Location
    QString MimeType;  // type/subtype, lower-case
};

struct TMailAttach {
    qint64 iStart = 0;  // where the message's bytes lie in the file
    qint64 iSize = 0;
    QVector<TMailAttachName> Names;
};

struct TMailHeader {
    QString sFrom, sTo, sTheme;
    QStringList ToList;  // the To entries; the pane joins them with its language's list format
};

struct TMailText {
    QString Body;
    bool IsHtml = false;
};

struct TMail {
    TMailHeader Header;
    TMailText Text;
    TMailAttach Attach;
};

using TMails = QVector<TMail>;

// The pane's view of a mail: headers and attachment names, with or without the body.
QJsonObject MailToJson(const TMail &m, bool withBody);
TMail MailFromJson(const QJsonObject &o);

}  // namespace plendor::mail
