// Thumbnails of found files, made in the thumbnail helper and stored in the found file's
// record: a JPEG image no larger than the file list's thumbnail size, or a text; and two
// flags, Received (an attempt ended without being abandoned) and Broken (it gave nothing),
// that tell the file list not to ask again.
#include "preview/uPreviewLink.h"

#include "engine/e_uFiles.h"
#include "preview/uDecoders.h"
#include "preview/uPreviewKinds.h"
#include "preview/uThumbnailStore.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <map>

using namespace plendor::decode;

namespace {

// JPEG quality of the thumbnails of pictures and video frames (the others keep more, 90).
constexpr int kLowQuality = 70;

// Sessions of thumbnails being made, and whether they were abandoned (user-interface thread
// only). A result that was already on its way when the thumbnail was abandoned is dropped
// all the same.
std::map<quint64, bool> &Running()
{
    static std::map<quint64, bool> running;
    return running;
}

// The thumbnail goes to the entry by its id: the list may have been renumbered meanwhile (a
// drive's files cleared), and the entry is wherever it stands now, or gone.
void Store(TFileId Id, const TDecodeResult &result, int Quality, const std::function<void(TThumbnailOutcome)> &Done)
{
    auto tell = [&](TThumbnailOutcome outcome) {
        if (Done)
            Done(outcome);
    };
    const int file = Files.IndexOfId(Id);
    if (result.Status == TDecodeStatus::Aborted || file < 0)
        return tell(TThumbnailOutcome::Aborted);
    TThumbnail &thumbnail = Files.List[size_t(file)].FileInfo.EditThumbnail();
    if (result.ok()) {
        if (!result.Text.isEmpty()) {
            thumbnail.Text = result.Text;
        } else if (!result.Image.isNull()) {
            int w = 0, h = 0;
            Files.GetThumbnailSize(w, h);
            const QByteArray jpeg = SaveThumbnailJPEG(result.Image, w, h, Quality);
            if (!jpeg.isEmpty())
                thumbnail.Image = jpeg;
        }
    }
    thumbnail.Received = true;
    thumbnail.Broken = thumbnail.Image.isEmpty() && thumbnail.Text.isEmpty();
    tell(thumbnail.Broken ? TThumbnailOutcome::Broken : TThumbnailOutcome::Stored);
}

TDecodeResult Aborted()
{
    TDecodeResult r;
    r.Status = TDecodeStatus::Aborted;
    return r;
}

// Runs f on the user-interface thread later.
void Post(std::function<void()> f)
{
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(f), Qt::QueuedConnection);
}

}  // namespace

bool TPreviewLink::GetThumbnail(int FileIndex, std::function<void(TThumbnailOutcome)> Done)
{
    if (IsFileWrongNumber(FileIndex) || GetFileIsFolder(FileIndex) || GetFileThumbnailReceived(FileIndex))
        return false;
    if (Files.IsWrongNumber(FileIndex))
        return false;
    const TFileId id = Files.List[size_t(FileIndex)].Id;
    const QString key = PreviewKey(GetFileName(FileIndex));

    // Pictures, audio and video are the kinds the helper decodes so far; a file of any other
    // kind has nothing to make its thumbnail and ends received and broken, like a file no
    // frame can show.
    const TPreviewTable table = PreviewTableOfKey(key);
    const bool media = IsPlayableMediaKey(key);
    std::shared_ptr<plendor::FoundFileSource> source;
    if (table == TPreviewTable::Image || media)
        source = OpenReader(FileIndex);
    if (!source) {
        Post([id, Done] { Store(id, TDecodeResult{}, kLowQuality, Done); });
        return true;
    }

    int w = 0, h = 0;
    Files.GetThumbnailSize(w, h);
    if (w <= 0 || h <= 0)
        w = h = DefaultThumbnailSide;
    TDecodeHelper &decoder = Decoder(TDecoderUse::Thumbnails);
    // Audio and video are read through READ as FFmpeg asks for them, never preloaded. A
    // sound's thumbnail is a note with its duration; a video's is one frame.
    const quint64 session = media ? decoder.Open(quint32(DecodeKind::Media), source, -1)
                                  : decoder.Open(quint32(DecodeKind::Picture), source, GetMaxPreviewSize(key));
    Running()[session] = false;
    TDecodeRequest request;
    request.Op = DecodeOp::Thumbnail;
    request.Width = w;
    request.Height = h;
    request.Arg = media && table == TPreviewTable::Audio ? 1 : 0;
    request.BudgetSeconds = ThumbnailBudgetSeconds;
    const int quality = media && table == TPreviewTable::Audio ? 90 : kLowQuality;
    decoder.Request(session, request, [id, Done, session, quality](TDecodeResult result) {
        Post([id, Done, session, quality, result = std::move(result)] {
            const auto it = Running().find(session);
            const bool abandoned = it == Running().end() || it->second;
            if (it != Running().end())
                Running().erase(it);
            Store(id, abandoned ? Aborted() : result, quality, Done);
        });
    });
    decoder.Close(session);
    return true;
}

void TPreviewLink::AbortThumbnail()
{
    if (Running().empty())
        return;
    TDecodeHelper &decoder = Decoder(TDecoderUse::Thumbnails);
    for (auto &[session, abandoned] : Running()) {
        abandoned = true;
        decoder.Cancel(session);
    }
}
