// Thumbnails of found files, made in the thumbnail helper and stored in the found file's
// record: a JPEG image no larger than the file list's thumbnail size, or a text; and two
// flags, Received (an attempt ended without being abandoned) and Broken (it gave nothing),
// that tell the file list not to ask again.
#include "preview/uPreviewLink.h"

#include "engine/e_uFiles.h"
#include "_shared_units/units/widgets/uFileIcons.h"
#include "preview/decode/protocol/PictureKeys.h"
#include "preview/frames/uPreviewExe.h"
#include "preview/uDecoders.h"
#include "preview/uPreviewKinds.h"
#include "preview/uThumbnailStore.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <map>

using namespace plendor::decode;

namespace {

// JPEG quality of the thumbnails of pictures and video frames; programs' cards keep more.
constexpr int kLowQuality = 70;
constexpr int kHighQuality = 90;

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
            if (w <= 0 || h <= 0)
                w = h = DefaultThumbnailSide;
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

// A program's card: its icon and version texts, read in the helper (resource sections of
// 16 MiB or more are skipped), drawn here. With OnlyProgram a file that is no program ends
// broken instead of getting a card of empty values (a screen saver may hold a picture).
void StartProgramCard(std::shared_ptr<plendor::FoundFileSource> source, TFileId id, const QString &name, bool deleted,
                      int w, int h, bool OnlyProgram, const std::function<void(TThumbnailOutcome)> &Done)
{
    TDecodeHelper &decoder = Decoder(TDecoderUse::Thumbnails);
    const quint64 session = decoder.Open(quint32(DecodeKind::Executable), std::move(source), -1);
    Running()[session] = false;
    auto facts = std::make_shared<TProgramFacts>();
    TDecodeRequest icon;
    icon.Op = DecodeOp::Thumbnail;
    icon.Width = icon.Height = 48;
    icon.Arg = ExecutableCard | (OnlyProgram ? ExecutableOnlyProgram : 0);
    icon.BudgetSeconds = ThumbnailBudgetSeconds;
    TDecodeRequest rows = icon;
    rows.Op = DecodeOp::Details;
    decoder.Request(session, icon, [facts](TDecodeResult r) {
        if (r.ok())
            facts->Icon = r.Image;
    });
    decoder.Request(session, rows, [facts, session, id, Done, name, deleted, w, h](TDecodeResult r) {
        if (r.ok())
            facts->Values = ProgramValuesOfRows(r.Rows);
        const TDecodeStatus status = r.ok() || r.Status == TDecodeStatus::Aborted ? r.Status : TDecodeStatus::Failed;
        Post([facts, session, id, Done, name, deleted, w, h, status] {
            const auto it = Running().find(session);
            const bool abandoned = it == Running().end() || it->second || status == TDecodeStatus::Aborted;
            if (it != Running().end())
                Running().erase(it);
            if (abandoned)
                return Store(id, Aborted(), kHighQuality, Done);
            if (status != TDecodeStatus::Done)
                return Store(id, TDecodeResult{}, kHighQuality, Done);
            const QImage typeIcon =
                FileIcons().Icon(FileIcons().GetFileIconIndex(name, deleted, false, false, false)).pixmap(48, 48).toImage();
            TDecodeResult card;
            card.Status = TDecodeStatus::Done;
            card.Image = DrawProgramCard(name, Files.GetType(name), *facts, typeIcon, w, h, ThumbnailTileColor());
            Store(id, card, kHighQuality, Done);
        });
    });
    decoder.Close(session);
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

    // Pictures, RAW photos, programs, audio and video are the kinds the helper decodes so far;
    // a file of any other kind has nothing to make its thumbnail and ends received and broken,
    // like a file no frame can show.
    const TPreviewTable table = PreviewTableOfKey(key);
    const bool media = IsPlayableMediaKey(key);
    std::shared_ptr<plendor::FoundFileSource> source;
    if (table == TPreviewTable::Image || table == TPreviewTable::RAW || table == TPreviewTable::Executable || media)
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
    TDecodeRequest request;
    request.Op = DecodeOp::Thumbnail;
    request.Width = w;
    request.Height = h;
    request.BudgetSeconds = ThumbnailBudgetSeconds;
    // The answer goes to the user-interface thread, where it is stored unless abandoned.
    auto finish = [id, Done](quint64 session, int quality, TDecodeResult result) {
        Post([id, Done, session, quality, result = std::move(result)] {
            const auto it = Running().find(session);
            const bool abandoned = it == Running().end() || it->second;
            if (it != Running().end())
                Running().erase(it);
            Store(id, abandoned ? Aborted() : result, quality, Done);
        });
    };

    if (table == TPreviewTable::Image) {
        const quint64 session = decoder.Open(quint32(DecodeKind::Picture), source, GetMaxPreviewSize(key));
        Running()[session] = false;
        request.Arg = quint32(PictureKeyOf(key.toStdString()));
        if (key == QLatin1String("scr")) {
            // A screen saver is mostly a program: when its bytes are no picture, its card.
            const QString name = GetFileName(FileIndex);
            const bool deleted = GetFileDeleted(FileIndex);
            decoder.Request(session, request, [id, Done, session, name, deleted, w, h](TDecodeResult r) {
                Post([id, Done, session, name, deleted, w, h, r = std::move(r)] {
                    const auto it = Running().find(session);
                    const bool abandoned = it == Running().end() || it->second;
                    if (it != Running().end())
                        Running().erase(it);
                    const int now = Files.IndexOfId(id);
                    std::shared_ptr<plendor::FoundFileSource> again;
                    if (!abandoned && !r.ok() && r.Status != TDecodeStatus::Aborted && now >= 0)
                        again = PreviewLink.OpenReader(now);
                    if (again)
                        return StartProgramCard(again, id, name, deleted, w, h, true, Done);
                    Store(id, abandoned ? Aborted() : r, kLowQuality, Done);
                });
            });
        } else {
            decoder.Request(session, request,
                            [finish, session](TDecodeResult r) { finish(session, kLowQuality, std::move(r)); });
        }
        decoder.Close(session);
    } else if (table == TPreviewTable::RAW) {
        // The camera's embedded preview when it is at least as large as the thumbnail, else
        // the photo decoded at half size.
        const quint64 session = decoder.Open(quint32(DecodeKind::Raw), source, -1);
        Running()[session] = false;
        request.Arg = 1;
        TDecodeHelper *helper = &decoder;
        decoder.Request(session, request, [finish, session, helper, request](TDecodeResult r) mutable {
            if (r.ok() || r.Status == TDecodeStatus::Aborted) {
                helper->Close(session);
                return finish(session, kLowQuality, std::move(r));
            }
            request.Arg = 0;
            helper->Request(session, request, [finish, session](TDecodeResult half) {
                finish(session, kLowQuality, std::move(half));
            });
            helper->Close(session);
        });
    } else if (media) {
        // Audio and video are read through READ as FFmpeg asks for them, never preloaded. A
        // sound's thumbnail is a note with its duration; a video's is one frame.
        const quint64 session = decoder.Open(quint32(DecodeKind::Media), source, -1);
        Running()[session] = false;
        request.Arg = table == TPreviewTable::Audio ? 1 : 0;
        const int quality = table == TPreviewTable::Audio ? 90 : kLowQuality;
        decoder.Request(session, request,
                        [finish, session, quality](TDecodeResult r) { finish(session, quality, std::move(r)); });
        decoder.Close(session);
    } else {
        StartProgramCard(source, id, GetFileName(FileIndex), GetFileDeleted(FileIndex), w, h, false, Done);
    }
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
