// The size of a found picture for its details, read in the thumbnail helper like its
// thumbnail: a picture's bytes go over in a sealed memory file, a camera RAW photo's are
// read as LibRaw asks for them. The helper answers with the rows "Width" and "Height"; it is
// not trusted, so only two whole positive numbers of sensible size make a size.
#include "preview/uPreviewLink.h"

#include "engine/e_uFiles.h"
#include "preview/decode/protocol/PictureKeys.h"
#include "preview/uDecoders.h"
#include "preview/uPreviewKinds.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <map>

using namespace plendor::decode;

namespace {

// Requests running and the helper's sessions that serve them (user-interface thread only).
std::map<quint64, quint64> &Sessions()
{
    static std::map<quint64, quint64> sessions;
    return sessions;
}

quint64 &NextRequest()
{
    static quint64 next = 1;
    return next;
}

// A side of the helper's answer. Pictures larger than any result the helper may send exist
// (panoramas, scans), so the bound only keeps nonsense out of the status bar and the dialog.
int SideOf(const std::vector<Row> &Rows, const char *Caption)
{
    for (const Row &r : Rows) {
        if (r.IsGroup || r.Caption != Caption)
            continue;
        bool ok = false;
        const qlonglong v = QString::fromStdString(r.Value).toLongLong(&ok);
        return ok && v > 0 && v <= 1'000'000 ? int(v) : 0;
    }
    return 0;
}

TPictureSize SizeOf(const TDecodeResult &Result)
{
    TPictureSize s;
    if (!Result.ok())
        return s;
    s.Width = SideOf(Result.Rows, "Width");
    s.Height = SideOf(Result.Rows, "Height");
    s.Ok = s.Width > 0 && s.Height > 0;
    if (!s.Ok)
        s = {};
    return s;
}

void Post(std::function<void()> f)
{
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(f), Qt::QueuedConnection);
}

}  // namespace

quint64 TPreviewLink::GetPictureSize(int FileIndex, std::function<void(TPictureSize)> Done)
{
    if (IsFileWrongNumber(FileIndex) || GetFileIsFolder(FileIndex))
        return 0;
    const QString key = PreviewKey(GetFileName(FileIndex));
    const TPreviewTable table = PreviewTableOfKey(key);
    if (table != TPreviewTable::Image && table != TPreviewTable::RAW)
        return 0;
    std::shared_ptr<plendor::FoundFileSource> source = OpenReader(FileIndex);
    if (!source)
        return 0;

    TDecodeHelper &decoder = Decoder(TDecoderUse::Thumbnails);
    TDecodeRequest request;
    request.Op = DecodeOp::Details;
    request.BudgetSeconds = ThumbnailBudgetSeconds;
    quint64 session = 0;
    if (table == TPreviewTable::Image) {
        session = decoder.Open(quint32(DecodeKind::Picture), source, GetMaxPreviewSize(key));
        request.Arg = quint32(PictureKeyOf(key.toStdString()));
    } else {
        // LibRaw reads only the parts of a photo it needs.
        session = decoder.Open(quint32(DecodeKind::Raw), source, -1);
    }
    const quint64 number = NextRequest()++;
    Sessions()[number] = session;
    decoder.Request(session, request, [number, Done](TDecodeResult result) {
        Post([number, Done, result = std::move(result)] {
            // A cancelled request answers Ok false, whatever the helper managed before.
            const bool running = Sessions().erase(number) > 0;
            if (Done)
                Done(running ? SizeOf(result) : TPictureSize{});
        });
    });
    decoder.Close(session);
    return number;
}

void TPreviewLink::CancelPictureSize(quint64 Request)
{
    const auto it = Sessions().find(Request);
    if (it == Sessions().end())
        return;
    const quint64 session = it->second;
    Sessions().erase(it);
    Decoder(TDecoderUse::Thumbnails).Cancel(session);
}
