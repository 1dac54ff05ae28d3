#pragma once
// The kinds of content the helper decodes. A session holds one opened file of one kind and
// answers its requests (a thumbnail, later pages, sheets or attachments) from what it keeps.
#include "preview/decode/protocol/DecodeMessages.h"
#include "preview/decode/protocol/FrameRing.h"
#include "preview/decode/protocol/HelperChannel.h"
#include "preview/decode/protocol/PictureKeys.h"
#include "preview/source/FoundFileSource.h"

#include <QImage>

#include <cerrno>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace plendor::decode {

// A request's one answer; its request number is filled in by the helper's loop.
using Outcome = std::variant<PixelsMsg, TextMsg, RowsMsg, FailedMsg, SlotMsg>;

inline Outcome Failure(std::string message, int code = 0)
{
    FailedMsg m;
    m.Code = code;
    m.Message = std::move(message);
    return m;
}

class DecodeSession {
public:
    virtual ~DecodeSession() = default;
    virtual Outcome Run(const RequestMsg &request) = 0;
    // The password to try on the file; kinds without protected files ignore it.
    virtual void SetPassword(const std::string &) {}
    // The ring the session's frames may be written into; kinds without frames ignore it.
    virtual void SetFrameRing(std::shared_ptr<FrameRing>) {}
};

struct SessionContext {
    std::shared_ptr<FoundFileSource> Source;
    HelperChannel &Channel;
    std::uint64_t Session = 0;
};

using KindFactory = std::unique_ptr<DecodeSession> (*)(SessionContext &context);

void RegisterKind(std::uint32_t kind, KindFactory factory);
KindFactory FindKind(std::uint32_t kind);

// A picture as the protocol carries it: RGBA, straight alpha, within the pixel caps.
Outcome PixelsOf(const QImage &image);
// Rows of caption and value.
Outcome RowsOf(const std::vector<std::pair<std::string, std::string>> &rows);

// The kinds of the released helper.
void RegisterPictureKind();
void RegisterRawKind();
void RegisterExecutableKind();
void RegisterDocumentKind();
void RegisterSpreadsheetKind();
void RegisterPdfKind();
void RegisterHtmlKind();
void RegisterMailKind();
void RegisterMediaKind();
void RegisterArchiveKind();
// Kinds that misbehave on purpose; linked only into the helper built for tests.
void RegisterTestKinds();

// Loads what decoders need from disk (image plugins, fonts) before the helper is confined.
void PreloadPictureSupport();
// Draws a small document once, so that the first PDF page is not slowed by setting up fonts.
void PreloadPdfSupport();

}  // namespace plendor::decode
