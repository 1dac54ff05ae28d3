// Thumbnails of found files, made in the thumbnail helper and stored in the found file's
// record: a JPEG image no larger than the file list's thumbnail size, or a text; and two
// flags, Received (an attempt ended without being abandoned) and Broken (it gave nothing),
// that tell the file list not to ask again.
#include "preview/uPreviewLink.h"

#include "engine/e_uFiles.h"
#include "preview/decode/protocol/ThumbnailBox.h"
#include "preview/uDecoders.h"
#include "preview/uPreviewKinds.h"
#include "preview/uThumbnailStore.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <map>

using namespace plendor::decode;

namespace {

// JPEG qualities of thumbnails: pictures and video frames, everything else.
constexpr int kLowQuality = 70;

// What the entry looked like when its thumbnail was asked for. Entries are renumbered when
// a drive's files are cleared; a result is stored only on the entry it was made for.
struct TAsked {
    int FileIndex = -1;
    QString Name;
    Int64 Size = 0;
    int Drive = 0;
};

bool StillTheSame(const TAsked &a)
{
    return !PreviewLink.IsFileWrongNumber(a.FileIndex) && !Files.IsWrongNumber(a.FileIndex) &&
           PreviewLink.GetFileName(a.FileIndex) == a.Name && PreviewLink.GetFileSize(a.FileIndex) == a.Size &&
           PreviewLink.GetFileDriveNumber(a.FileIndex) == a.Drive;
}

// Sessions of thumbnails being made, and whether they were abandoned (user-interface thread
// only). A result that was already on its way when the thumbnail was abandoned is dropped
// all the same.
std::map<quint64, bool> &Running()
{
    static std::map<quint64, bool> running;
    return running;
}

void Store(const TAsked &asked, const TDecodeResult &result, int Quality, const std::function<void(TThumbnailOutcome)> &Done)
{
    auto tell = [&](TThumbnailOutcome outcome) {
        if (Done)
            Done(outcome);
    };
    if (result.Status == TDecodeStatus::Aborted || !StillTheSame(asked))
        return tell(TThumbnailOutcome::Aborted);
    TThumbnail &thumbnail = Files.List[size_t(asked.FileIndex)].FileInfo.EditThumbnail();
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
    TAsked asked{FileIndex, GetFileName(FileIndex), GetFileSize(FileIndex), GetFileDriveNumber(FileIndex)};
    const QString key = PreviewKey(asked.Name);

    // Pictures are the kind the helper decodes so far; a file of any other kind has nothing
    // to make its thumbnail and ends received and broken, like a file no frame can show.
    std::shared_ptr<plendor::FoundFileSource> source;
    if (PreviewTableOfKey(key) == TPreviewTable::Image)
        source = OpenReader(FileIndex);
    if (!source) {
        Post([asked, Done] { Store(asked, TDecodeResult{}, kLowQuality, Done); });
        return true;
    }

    int w = 0, h = 0;
    Files.GetThumbnailSize(w, h);
    if (w <= 0 || h <= 0)
        w = h = DefaultThumbnailSide;
    TDecodeHelper &decoder = Decoder(TDecoderUse::Thumbnails);
    const quint64 session = decoder.Open(quint32(DecodeKind::Picture), source, GetMaxPreviewSize(key));
    Running()[session] = false;
    TDecodeRequest request;
    request.Op = DecodeOp::Thumbnail;
    request.Width = w;
    request.Height = h;
    request.BudgetSeconds = ThumbnailBudgetSeconds;
    decoder.Request(session, request, [asked, Done, session](TDecodeResult result) {
        Post([asked, Done, session, result = std::move(result)] {
            const auto it = Running().find(session);
            const bool abandoned = it == Running().end() || it->second;
            if (it != Running().end())
                Running().erase(it);
            Store(asked, abandoned ? Aborted() : result, kLowQuality, Done);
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
