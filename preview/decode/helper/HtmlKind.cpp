// The start of a web page, drawn for the file list's thumbnail. The page is laid out by Qt's
// rich-text engine from its first 8 KiB alone (read through READ): every resource it names
// (pictures, style sheets, anything by a URL) is answered empty, so nothing is read.
//
// A thumbnail request: Width x Height is the picture's size (the caller asks for 1.5 times
// its thumbnail and fits the picture), Arg the width the page is laid out at (the preview
// pane's), Text the legacy code page of the interface language. The page is drawn into the
// picture less an 8-pixel margin, which stays in the background colour at the right and
// bottom.
#include "preview/decode/helper/DecodeKinds.h"
#include "preview/decode/html/InertDocument.h"
#include "preview/decode/html/HtmlCharset.h"
#include "preview/decode/html/HtmlLimits.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QImage>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace plendor::decode {

namespace {

constexpr qsizetype kThumbnailBytes = 8192;
constexpr int kMargin = 8;

class HtmlSession final : public DecodeSession {
public:
    explicit HtmlSession(std::shared_ptr<FoundFileSource> source) : m_source(std::move(source)) {}

    Outcome Run(const RequestMsg &request) override
    {
        if (static_cast<DecodeOp>(request.Op) != DecodeOp::Thumbnail)
            return Failure("web pages give their thumbnail only");
        if (request.Width == 0 || request.Height == 0 || request.Width > 4096 || request.Height > 4096)
            return Failure("a thumbnail box out of bounds");
        QByteArray bytes(qsizetype(std::min<std::int64_t>(m_source->Size(), kThumbnailBytes)), Qt::Uninitialized);
        const SourceRead r = m_source->Read(0, bytes.data(), std::size_t(bytes.size()));
        if (!r.ok())
            return Failure("reading the page failed", r.Error);
        bytes.truncate(qsizetype(r.Bytes));

        TInertDocument doc;
        // Bounded like the pane's page: nested tables would otherwise hold the helper until
        // its budget runs out.
        doc.setHtml(
            BoundHtml(DecodeHtmlBytes(bytes, QByteArray::fromStdString(request.Text), m_source->Size() > bytes.size()))
                .Html);
        const int w = std::max(1, int(request.Width) - kMargin);
        const int h = std::max(1, int(request.Height) - kMargin);
        const int layoutWidth = request.Arg > 0 ? int(std::min<std::uint32_t>(request.Arg, 8192)) : w;
        doc.setTextWidth(layoutWidth);
        QImage page(int(request.Width), int(request.Height), QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter p(&page);
        // The page at the pane's width, scaled so that its width fills the drawing.
        const double scale = double(w) / layoutWidth;
        p.setClipRect(0, 0, w, h);
        p.scale(scale, scale);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = QRectF(0, 0, layoutWidth, h / scale);
        context.palette.setColor(QPalette::Text, Qt::black);
        doc.documentLayout()->draw(&p, context);
        p.end();
        return PixelsOf(page);
    }

private:
    std::shared_ptr<FoundFileSource> m_source;
};

std::unique_ptr<DecodeSession> MakeHtml(SessionContext &context)
{
    return std::make_unique<HtmlSession>(context.Source);
}

}  // namespace

void RegisterHtmlKind()
{
    RegisterKind(static_cast<std::uint32_t>(DecodeKind::Html), &MakeHtml);
}

}  // namespace plendor::decode
