#include "preview/frames/uPdfDocument.h"

#include <chrono>
#include <future>

using namespace plendor::decode;

namespace {

// US Letter, for a document that lists no page size at all.
const QSizeF kLetter(612, 792);

}  // namespace

TPdfLayout ParsePdfLayout(const TDecodeResult &Result)
{
    TPdfLayout l;
    if (!Result.ok()) {
        l.Error = Result.Message;
        return l;
    }
    qint64 count = -1;
    for (const Row &r : Result.Rows) {
        if (r.Caption == "Locked") {
            l.Locked = r.Value == "1";
        } else if (r.Caption == "Pages") {
            bool ok = false;
            count = QString::fromStdString(r.Value).toLongLong(&ok);
            if (!ok || count < 0)
                count = 0;
        } else if (r.Caption == "Page") {
            const QStringList wh = QString::fromStdString(r.Value).split(u' ');
            const double w = wh.value(0).toDouble(), h = wh.value(1).toDouble();
            // Sizes beyond 200 inches are damage: such a page is drawn at Letter size.
            l.Sizes.push_back(w > 0 && h > 0 && w < 14400 && h < 14400 ? QSizeF(w, h) : kLetter);
        }
    }
    l.Ok = true;
    if (l.Locked) {
        l.Sizes.clear();
        return l;
    }
    // The helper lists a bounded number of sizes; the pages past them take the last one.
    constexpr qint64 kMaxPages = 1000000;
    count = std::min(count, kMaxPages);
    if (qint64(l.Sizes.size()) > count)
        l.Sizes.resize(size_t(std::max<qint64>(count, 0)));
    while (qint64(l.Sizes.size()) < count)
        l.Sizes.push_back(l.Sizes.empty() ? kLetter : l.Sizes.back());
    return l;
}

QStringList PdfInfoLines(const TDecodeResult &Result)
{
    QStringList lines;
    if (!Result.ok())
        return lines;
    for (const Row &r : Result.Rows) {
        // A line break inside a value would start a line of its own.
        QString value = QString::fromStdString(r.Value);
        value.replace(u'\r', u' ').replace(u'\n', u' ');
        lines << QString::fromStdString(r.Caption) + u'=' + value;
    }
    return lines;
}

TPdfDocument::TPdfDocument(TDecodeHelper &Helper, std::shared_ptr<plendor::FoundFileSource> Source)
    : Helper(Helper), Session(Helper.Open(quint32(DecodeKind::Pdf), std::move(Source), -1))
{
}

TPdfDocument::~TPdfDocument()
{
    Helper.Close(Session);
}

void TPdfDocument::Abandon()
{
    Helper.Cancel(Session);
}

TDecodeResult TPdfDocument::AskAndWait(const TDecodeRequest &Request, const plendor::CancelToken *Token)
{
    auto promise = std::make_shared<std::promise<TDecodeResult>>();
    std::future<TDecodeResult> answer = promise->get_future();
    Helper.Request(Session, Request, [promise](TDecodeResult r) { promise->set_value(std::move(r)); });
    // The token is looked at every 20 ms: a newer preview abandons this one at once, without
    // waiting for a decoder that does not read (the helper's answer then goes nowhere).
    while (answer.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        if (Token && Token->Cancelled()) {
            Helper.Cancel(Session);
            TDecodeResult aborted;
            aborted.Status = TDecodeStatus::Aborted;
            aborted.Message = QStringLiteral("cancelled");
            return aborted;
        }
    }
    return answer.get();
}

void TPdfDocument::Ask(const TDecodeRequest &Request, TDecodeHelper::TDone Done)
{
    Helper.Request(Session, Request, std::move(Done));
}

TDecodeRequest TPdfDocument::LayoutRequest(const QString &Password, double Budget)
{
    // The password travels as the session's secret, the one road every locked kind takes.
    if (!Password.isEmpty())
        Helper.SetPassword(Session, Password);
    TDecodeRequest r;
    r.Op = DecodeOp::Layout;
    r.BudgetSeconds = Budget;
    return r;
}

TDecodeRequest TPdfDocument::PageRequest(int Index, int Width)
{
    TDecodeRequest r;
    r.Op = DecodeOp::Page;
    r.Arg = quint32(std::max(0, Index));
    r.Width = std::clamp(Width, 1, int(MaxPixelSide));
    r.BudgetSeconds = PreviewBudgetSeconds;
    return r;
}
