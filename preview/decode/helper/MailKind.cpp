// Mail files and bases, in a sealed memory file. The session reads the file once, on its
// first MailList request (Arg: the reader by the file's extension), and answers:
// - MailList (Width: the first mail wanted): {"total": the number of mails, "mails": [headers
//   and attachment names of the mails from Width on, in file order, as many as fit one
//   answer]}; the pane asks again from where an answer ended;
// - MailBody (Width: the mail): the mail with its body;
// - MailAttachment (Width: the mail, Arg: the attachment, Height: the piece): {"size": the
//   attachment's length, "data": base64 of bytes [piece * kPiece, ...)}, so that an attachment
//   of any size crosses the text cap in pieces;
// - MailPicture (Arg: MailPictureArg of the mail and attachment): the attachment decoded as a
//   picture, fitted to Width x Height; this is how a mail's HTML body gets its pictures;
// MailList and Thumbnail name in Height the Windows code page of text that names no charset
// and is not UTF-8 (the interface language's).
// - Thumbnail (Arg: the reader): only the last mail, as text: {"mail": ..., "text": body}, an
//   HTML body turned into text by a document that loads nothing.
#include "preview/decode/helper/DecodeKinds.h"
#include "preview/decode/html/InertDocument.h"
#include "preview/decode/mail/MailBases.h"
#include "preview/decode/mail/MimeMessage.h"

#include <QBuffer>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QImage>
#include <QTextDocument>

#include <cstring>

namespace plendor::decode {

namespace {

using namespace plendor::mail;

constexpr qint64 kPiece = 3 << 20;  // 4 MiB of base64, under the text cap
constexpr qint64 kListAnswer = 4 << 20;
constexpr qsizetype kBodyChars = 1 << 20;

Outcome TextOf(const QJsonObject &o)
{
    TextMsg m;
    const QByteArray json = QJsonDocument(o).toJson(QJsonDocument::Compact);
    if (quint64(json.size()) > MaxTextBytes)
        return Failure("the mail list is too large to show");
    m.Utf8.assign(json.constData(), size_t(json.size()));
    return m;
}

class MailSession final : public DecodeSession {
public:
    explicit MailSession(std::shared_ptr<FoundFileSource> source) : m_source(std::move(source)) {}

    Outcome Run(const RequestMsg &request) override
    {
        const auto op = static_cast<DecodeOp>(request.Op);
        if (const int error = Load(); error)
            return Failure(std::string("reading the mail file failed: ") + std::strerror(error), error);
        switch (op) {
        case DecodeOp::Thumbnail: return Thumbnail(request.Arg, FallbackCharsetOf(request.Height));
        case DecodeOp::MailList: {
            ReadAll(request.Arg, FallbackCharsetOf(request.Height));
            QJsonArray list;
            qint64 bytes = 0;
            for (qsizetype i = request.Width; i < m_mails.size(); ++i) {
                const QJsonObject m = MailToJson(m_mails[i], false);
                // Keep each answer well under the text cap, whatever the headers hold.
                bytes += QJsonDocument(m).toJson(QJsonDocument::Compact).size() + 1;
                if (bytes > kListAnswer && !list.isEmpty())
                    break;
                list.append(m);
            }
            QJsonObject o;
            o[QStringLiteral("total")] = double(m_mails.size());
            o[QStringLiteral("mails")] = list;
            return TextOf(o);
        }
        case DecodeOp::MailBody: {
            if (request.Width >= quint32(m_mails.size()))
                return Failure("no such mail");
            TMail m = m_mails[int(request.Width)];
            // Escaped, a character takes at most 6 bytes of JSON: the body stays under the cap.
            if (m.Text.Body.size() > kBodyChars)
                m.Text.Body.truncate(kBodyChars);
            return TextOf(MailToJson(m, true));
        }
        case DecodeOp::MailAttachment: {
            const QByteArray *bytes = Attachment(request.Width, request.Arg);
            if (!bytes)
                return Failure("no such attachment");
            const qint64 from = qint64(request.Height) * kPiece;
            QJsonObject o;
            o[QStringLiteral("size")] = double(bytes->size());
            o[QStringLiteral("data")] = from < bytes->size()
                ? QString::fromLatin1(bytes->mid(from, kPiece).toBase64()) : QString();
            return TextOf(o);
        }
        case DecodeOp::MailPicture: {
            if (request.Width == 0 || request.Height == 0 || request.Width > MaxPixelSide || request.Height > MaxPixelSide)
                return Failure("a picture box out of bounds");
            const QByteArray *bytes = Attachment(request.Arg >> 12, request.Arg & MailPictureMaxNumber);
            if (!bytes || bytes->isEmpty())
                return Failure("no such picture");
            QByteArray copy = *bytes;
            QBuffer buffer(&copy);
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer);
            reader.setDecideFormatFromContent(true);
            const QSize size = reader.size();
            const QSize box(int(request.Width), int(request.Height));
            if (size.isValid() && (size.width() > box.width() || size.height() > box.height()))
                reader.setScaledSize(size.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
            QImage image = reader.read();
            if (image.isNull())
                return Failure("the picture cannot be decoded: " + reader.errorString().toStdString());
            // A reader that ignores the scaled size still answers within the box.
            if (image.width() > box.width() || image.height() > box.height())
                image = image.scaled(box, Qt::KeepAspectRatio);
            return PixelsOf(image);
        }
        default: return Failure("mail files give lists, bodies, attachments and thumbnails only");
        }
    }

private:
    int Load()
    {
        if (m_loaded)
            return 0;
        m_bytes.resize(qsizetype(m_source->Size()));
        const SourceRead r = m_source->Read(0, m_bytes.data(), size_t(m_bytes.size()));
        if (!r.ok())
            return r.Error;
        m_bytes.resize(qsizetype(r.Bytes));
        m_loaded = true;
        return 0;
    }

    void ReadAll(quint32 type, const QByteArray &fallback)
    {
        if (m_read)
            return;
        m_type = static_cast<TPreviewFileType>(type);
        ReadMailFile(m_bytes, m_type, m_mails, false, {}, fallback);
        m_read = true;
    }

    const QByteArray *Attachment(quint32 mail, quint32 number)
    {
        if (mail >= quint32(m_mails.size()) || number >= quint32(m_mails[int(mail)].Attach.Names.size()))
            return nullptr;
        if (m_cacheMail != qint64(mail) || m_cacheNumber != qint64(number)) {
            m_cache = GetAttach(m_bytes, m_type, m_mails[int(mail)], int(number));
            m_cacheMail = mail;
            m_cacheNumber = number;
        }
        return &m_cache;
    }

    Outcome Thumbnail(quint32 type, const QByteArray &fallback)
    {
        TMails last;
        ReadMailFile(m_bytes, static_cast<TPreviewFileType>(type), last, true, {}, fallback);
        if (last.isEmpty())
            return Failure("the file holds no mail");
        const TMail &m = last.back();
        QString text = m.Text.Body;
        if (m.Text.IsHtml) {
            TInertDocument doc;
            doc.setHtml(text);
            text = doc.toPlainText();
        }
        QJsonObject o;
        o[QStringLiteral("mail")] = MailToJson(m, false);
        o[QStringLiteral("text")] = text.trimmed().left(4096);
        return TextOf(o);
    }

    std::shared_ptr<FoundFileSource> m_source;
    QByteArray m_bytes;
    bool m_loaded = false;
    bool m_read = false;
    TPreviewFileType m_type = ftUnknown;
    TMails m_mails;
    QByteArray m_cache;
    qint64 m_cacheMail = -1, m_cacheNumber = -1;
};

std::unique_ptr<DecodeSession> MakeMail(SessionContext &context)
{
    return std::make_unique<MailSession>(context.Source);
}

}  // namespace

void RegisterMailKind()
{
    InitMime();
    RegisterKind(static_cast<std::uint32_t>(DecodeKind::Mail), &MakeMail);
}

}  // namespace plendor::decode
