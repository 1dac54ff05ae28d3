/*
 * Works through the decode helper for one mail file. Open starts a helper session and pulls the
 * whole mail list in pages. ThumbnailOf uses a short-lived session for one mail and its text.
 * Body, Picture and Attachment ask the object's own session for one mail's parts. Answers are JSON
 * in the result text, turned into mails by MailFromJson. RunDecodeRequest makes the helper's
 * callback a blocking, cancellable call, while Body and Picture hand their answers to the caller's
 * callback. The destructor closes the session.
 */
#include "preview/frames/uMailSession.h"

#include "core/uCodePages.h"
#include "preview/source/ByteArraySource.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>
#include <cstring>
#include <future>

using namespace plendor;
using namespace plendor::decode;
using namespace plendor::mail;

namespace {

// More mails than any base holds: the helper's count is not believed beyond it.
constexpr qint64 MailListMax = 1 << 24;

QJsonObject JsonOf(const TDecodeResult &r)
{
    // Text that is not a JSON object gives an empty object, whose lookups below read as 0 or
    // empty.
    return QJsonDocument::fromJson(r.Text.toUtf8()).object();
}

}  // namespace

TDecodeResult RunDecodeRequest(TDecodeHelper &Decoder, quint64 Session, const TDecodeRequest &Request,
                               const CancelToken *Token)
{
    // Shared, so the callback keeps the promise alive however late the helper answers.
    auto promise = std::make_shared<std::promise<TDecodeResult>>();
    std::future<TDecodeResult> future = promise->get_future();
    Decoder.Request(Session, Request, [promise](TDecodeResult r) { promise->set_value(std::move(r)); });
    bool cancelled = false;
    // Polls every 50 ms so that a cancel is noticed. Cancel is sent only once, and the loop still
    // waits for the helper's answer, which becomes the result.
    while (future.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        if (Token && Token->Cancelled() && !cancelled) {
            Decoder.Cancel(Session);
            cancelled = true;
        }
    }
    return future.get();
}

std::shared_ptr<TMailSession> TMailSession::Open(TDecodeHelper &Decoder, const QByteArray &Bytes, TPreviewFileType Type,
                                                 const CancelToken &Token, QString *Error)
{
    if (Type == ftUnknown)
        return nullptr;
    const quint64 id = Decoder.Open(quint32(DecodeKind::Mail), std::make_shared<plendor::ByteArraySource>(Bytes), 0);
    // Wrapped at once, so every return below that drops it closes the helper session through the
    // destructor.
    std::shared_ptr<TMailSession> session(new TMailSession(Decoder, id));
    session->FType = Type;
    // The list comes in answers of a few MiB each, the next asked from where one ended.
    qint64 total = -1;
    // Total starts at -1, so the first page is always asked; after that, pages are asked until the
    // count reaches the total of the last answer.
    while (total < 0 || session->FMails.size() < total) {
        TDecodeRequest request;
        request.Op = DecodeOp::MailList;
        request.Arg = quint32(Type);
        request.Height = quint32(InterfaceCodePage());
        // Width carries the index to continue from, Height the interface code page and Arg the
        // file type.
        request.Width = quint32(session->FMails.size());
        request.BudgetSeconds = PreviewBudgetSeconds;
        const TDecodeResult r = RunDecodeRequest(Decoder, id, request, &Token);
        if (!r.ok()) {
            if (Error)
                *Error = r.Message;
            return nullptr;
        }
        const QJsonObject o = JsonOf(r);
        total = qint64(o.value(QStringLiteral("total")).toDouble());
        const QJsonArray mails = o.value(QStringLiteral("mails")).toArray();
        // A helper that answers nothing new would keep us asking: what came so far is shown.
        if (mails.isEmpty() || total > MailListMax)
            break;
        for (const QJsonValue &v : mails)
            session->FMails.append(MailFromJson(v.toObject()));
    }
    // An empty list gives no session, even after a successful answer.
    if (session->FMails.isEmpty())
        return nullptr;
    return session;
}

bool TMailSession::ThumbnailOf(TDecodeHelper &Decoder, const QByteArray &Bytes, TPreviewFileType Type,
                               const CancelToken &Token, TThumbnail &Out)
{
    if (Type == ftUnknown)
        return false;
    // A session of its own, closed right after the one request, whatever its outcome.
    const quint64 id = Decoder.Open(quint32(DecodeKind::Mail), std::make_shared<plendor::ByteArraySource>(Bytes), 0);
    TDecodeRequest request;
    request.Op = DecodeOp::Thumbnail;
    request.Arg = quint32(Type);
    request.Height = quint32(InterfaceCodePage());
    request.BudgetSeconds = ThumbnailBudgetSeconds;
    const TDecodeResult r = RunDecodeRequest(Decoder, id, request, &Token);
    Decoder.Close(id);
    if (!r.ok())
        return false;
    const QJsonObject o = JsonOf(r);
    Out.Mail = MailFromJson(o.value(QStringLiteral("mail")).toObject());
    Out.Text = o.value(QStringLiteral("text")).toString();
    return true;
}

TMailSession::~TMailSession()
{
    FDecoder.Close(FSession);
}

void TMailSession::Body(int Mail, std::function<void(bool, TMail)> Done)
{
    TDecodeRequest request;
    request.Op = DecodeOp::MailBody;
    // Width carries the mail's index for the helper.
    request.Width = quint32(Mail);
    request.BudgetSeconds = PreviewBudgetSeconds;
    // Done is moved into the callback; a failed answer gives false and an empty mail.
    FDecoder.Request(FSession, request, [Done = std::move(Done)](TDecodeResult r) {
        Done(r.ok(), r.ok() ? MailFromJson(JsonOf(r)) : TMail{});
    });
}

void TMailSession::Picture(int Mail, int Number, std::function<void(QImage)> Done)
{
    TDecodeRequest request;
    request.Op = DecodeOp::MailPicture;
    // Cast to unsigned, a negative index becomes huge and fails the same limit check; Done is then
    // called at once with a null image.
    if (quint64(Mail) > MailPictureMaxMail || quint64(Number) > MailPictureMaxNumber)
        return Done(QImage());
    request.Width = MailPictureSide;
    request.Height = MailPictureSide;
    request.Arg = MailPictureArg(quint32(Mail), quint32(Number));
    request.BudgetSeconds = PreviewBudgetSeconds;
    FDecoder.Request(FSession, request, [Done = std::move(Done)](TDecodeResult r) { Done(r.ok() ? r.Image : QImage()); });
}

bool TMailSession::Attachment(int Mail, int Number, QByteArray &Bytes)
{
    Bytes.clear();
    // Pieces are asked one after another, the piece number in Height; each answer holds base64
    // data and the full size.
    for (quint32 piece = 0;; ++piece) {
        TDecodeRequest request;
        request.Op = DecodeOp::MailAttachment;
        request.Width = quint32(Mail);
        request.Arg = quint32(Number);
        request.Height = piece;
        request.BudgetSeconds = PreviewBudgetSeconds;
        const TDecodeResult r = RunDecodeRequest(FDecoder, FSession, request);
        if (!r.ok())
            return false;
        const QJsonObject o = JsonOf(r);
        const qint64 size = qint64(o.value(QStringLiteral("size")).toDouble());
        const QByteArray data = QByteArray::fromBase64(o.value(QStringLiteral("data")).toString().toLatin1());
        // The helper is not trusted: a piece that does not move on, or moves past the stated
        // size, ends the transfer.
        if (data.isEmpty() || Bytes.size() + data.size() > size) {
            // Example: with size 10, 10 bytes held and an empty piece end in success, while 6
            // bytes held and a 5-byte piece go past the size, so the bytes are cleared and the
            // call fails.
            if (Bytes.size() == size)
                return true;
            Bytes.clear();
            return false;
        }
        Bytes += data;
        if (Bytes.size() == size)
            return true;
    }
}
