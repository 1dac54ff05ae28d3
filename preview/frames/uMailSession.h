#pragma once
// The pane's side of one mail file read in the decoding helper: the session holds the file's
// bytes in the helper, the mails' headers here; bodies, attachments and pictures are asked of
// the helper when the user reaches them. Closing the last reference closes the session.
#include "preview/decode/protocol/MailModel.h"
#include "preview/decode/uDecodeHelper.h"

#include <QByteArray>
#include <QImage>
#include <functional>
#include <memory>

class TMailSession {
public:
    // Opens a session over the bytes and reads the mail list; nullptr when the helper fails,
    // the token is cancelled, or the file holds no mail.
    static std::shared_ptr<TMailSession> Open(TDecodeHelper &Decoder, const QByteArray &Bytes,
                                              plendor::mail::TPreviewFileType Type,
                                              const plendor::CancelToken &Token, QString *Error = nullptr);
    ~TMailSession();

    // The last mail of a file and its body as text, for the file list's thumbnail; the
    // session lives only for this call.
    struct TThumbnail {
        plendor::mail::TMail Mail;
        QString Text;
    };
    static bool ThumbnailOf(TDecodeHelper &Decoder, const QByteArray &Bytes, plendor::mail::TPreviewFileType Type,
                            const plendor::CancelToken &Token, TThumbnail &Out);

    plendor::mail::TPreviewFileType Type() const { return FType; }
    const plendor::mail::TMails &Mails() const { return FMails; }

    // The mail with its body; Done gets it on the helper's thread.
    void Body(int Mail, std::function<void(bool Ok, plendor::mail::TMail)> Done);
    // The attachment decoded as a picture; Done gets it on the helper's thread.
    void Picture(int Mail, int Number, std::function<void(QImage)> Done);
    // The attachment's bytes, waiting for them (they are asked in pieces). False when the
    // helper could not give them.
    bool Attachment(int Mail, int Number, QByteArray &Bytes);

private:
    TMailSession(TDecodeHelper &Decoder, quint64 Session) : FDecoder(Decoder), FSession(Session) {}
    TDecodeHelper &FDecoder;
    quint64 FSession = 0;
    plendor::mail::TPreviewFileType FType = plendor::mail::ftUnknown;
    plendor::mail::TMails FMails;
};

// Asks a request and waits for its answer; a cancelled token cancels the session's request.
TDecodeResult RunDecodeRequest(TDecodeHelper &Decoder, quint64 Session, const TDecodeRequest &Request,
                               const plendor::CancelToken *Token = nullptr);
