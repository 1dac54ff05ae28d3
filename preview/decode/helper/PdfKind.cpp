// PDF documents through poppler, read through READ: the document is opened once per session
// and read on demand, page by page, as the program asks; nothing is loaded ahead.
//
// A session answers
// - Layout: whether the document is locked and, once open, its page count and page sizes in
//   points. The request's text is the password to try; a locked document stays open so a
//   later Layout with another password unlocks it without reading it again;
// - Page: one page rendered Width pixels across (bounded by the pixel caps);
// - Thumbnail: page 1 fitted into Width x Height; a locked document fails;
// - Details: the document information as rows of key and raw value.
//
// Nothing in a document acts here: poppler's Qt frontend runs no JavaScript and follows no
// action while it renders, and the helper's confinement refuses sockets and program starts,
// so neither a link nor a launch action can reach anything. Every filter, JBIG2 included,
// is decoded by poppler inside this process.
#include "preview/decode/helper/DecodeKinds.h"
#include "preview/decode/protocol/ThumbnailBox.h"
#include "preview/source/FoundFileDevice.h"

#include <poppler-qt6.h>

#include <QBuffer>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace plendor::decode {

namespace {

// Poppler reports every damage it repairs on stderr; the program has no use for it.
void QuietPoppler(const QString &, const QVariant &) {}

// Page sizes beyond this many are not listed; the program takes the last size listed.
constexpr int kMaxListedPages = 60000;

class PdfSession final : public DecodeSession {
public:
    explicit PdfSession(std::shared_ptr<FoundFileSource> source)
        : m_device(std::make_unique<FoundFileDevice>(std::move(source)))
    {
    }

    Outcome Run(const RequestMsg &request) override
    {
        if (!Load())
            return Failure(m_error);
        switch (static_cast<DecodeOp>(request.Op)) {
        case DecodeOp::Layout: return Layout(m_password);
        case DecodeOp::Page:
            if (m_doc->isLocked())
                return Failure("the document is password protected");
            return Page(request);
        case DecodeOp::Thumbnail:
            if (m_doc->isLocked())
                return Failure("the document is password protected");
            return Thumbnail(request);
        case DecodeOp::Details: return Details();
        }
        return Failure("PDF documents give their layout, pages, thumbnail and details only");
    }

    void SetPassword(const std::string &password) override { m_password = password; }

private:
    bool Load()
    {
        if (m_doc)
            return true;
        if (!m_error.empty())
            return false;
        if (!m_device->open(QIODevice::ReadOnly)) {
            m_error = "the file cannot be read";
            return false;
        }
        m_doc = Poppler::Document::load(m_device.get());
        if (!m_doc) {
            m_error = m_device->LastError() ? "reading the file failed" : "the file is no PDF document poppler can read";
            return false;
        }
        m_doc->setRenderHint(Poppler::Document::Antialiasing);
        m_doc->setRenderHint(Poppler::Document::TextAntialiasing);
        m_doc->setRenderHint(Poppler::Document::TextHinting);
        return true;
    }

    Outcome Layout(const std::string &password)
    {
        if (m_doc->isLocked() && !password.empty()) {
            // AES-256 documents take UTF-8 passwords, older ones Latin-1; a password that is
            // the same in both is tried once.
            const QString text = QString::fromStdString(password);
            m_doc->unlock(QByteArray(), text.toUtf8());
            if (m_doc->isLocked() && text.toLatin1() != text.toUtf8())
                m_doc->unlock(QByteArray(), text.toLatin1());
        }
        std::vector<std::pair<std::string, std::string>> rows;
        const bool locked = m_doc->isLocked();
        rows.emplace_back("Locked", locked ? "1" : "0");
        if (locked)
            return RowsOf(rows);
        const int count = std::max(0, m_doc->numPages());
        rows.emplace_back("Pages", std::to_string(count));
        for (int i = 0; i < std::min(count, kMaxListedPages); ++i) {
            const std::unique_ptr<Poppler::Page> page = m_doc->page(i);
            // The size as shown: poppler has already turned it by the page's /Rotate.
            QSizeF size = page ? page->pageSizeF() : QSizeF();
            if (!(size.width() > 0) || !(size.height() > 0))
                size = QSizeF(612, 792);  // a page without a usable box: US Letter
            rows.emplace_back("Page", std::to_string(size.width()) + " " + std::to_string(size.height()));
        }
        return RowsOf(rows);
    }

    // Renders page index so that it is width pixels across, no taller than maxHeight.
    QImage Render(int index, std::uint32_t width, std::uint32_t maxHeight, std::string &error)
    {
        if (index < 0 || index >= m_doc->numPages()) {
            error = "no such page";
            return {};
        }
        const std::unique_ptr<Poppler::Page> page = m_doc->page(index);
        if (!page) {
            error = "the page cannot be read";
            return {};
        }
        // Already turned by the page's /Rotate, as renderToImage draws it.
        const QSizeF points = page->pageSizeF();
        if (!(points.width() > 0) || !(points.height() > 0)) {
            error = "the page has no size";
            return {};
        }
        double dpi = 72.0 * width / points.width();
        if (maxHeight > 0)
            dpi = std::min(dpi, 72.0 * maxHeight / points.height());
        // Keep the picture within what the protocol carries.
        const double area = (points.width() * dpi / 72.0) * (points.height() * dpi / 72.0);
        const double maxArea = double(MaxPixelBytes) / 4.0;
        if (area > maxArea)
            dpi *= std::sqrt(maxArea / area);
        const double side = std::max(points.width(), points.height()) * dpi / 72.0;
        if (side > MaxPixelSide)
            dpi *= MaxPixelSide / side;
        QImage image = page->renderToImage(dpi, dpi);
        if (image.isNull()) {
            error = "the page cannot be drawn";
            return {};
        }
        // Rounding may give a pixel more than the box asked for; the program refuses a
        // picture larger than it asked.
        const int maxW = int(width), maxH = maxHeight > 0 ? int(maxHeight) : image.height();
        if (image.width() > maxW || image.height() > maxH)
            image = image.copy(0, 0, std::min(image.width(), maxW), std::min(image.height(), maxH));
        if (image.hasAlphaChannel()) {
            // Pages are paper: what the document leaves transparent is white.
            QImage paper(image.size(), QImage::Format_RGB32);
            paper.fill(Qt::white);
            QPainter p(&paper);
            p.drawImage(0, 0, image);
            p.end();
            image = paper;
        }
        return image;
    }

    Outcome Page(const RequestMsg &request)
    {
        if (request.Width == 0 || request.Width > MaxPixelSide || request.Height > MaxPixelSide)
            return Failure("a page width out of bounds");
        std::string error;
        const QImage image = Render(int(std::min<std::uint32_t>(request.Arg, INT32_MAX)), request.Width, request.Height, error);
        if (image.isNull())
            return Failure(error);
        return PixelsOf(image);
    }

    Outcome Thumbnail(const RequestMsg &request)
    {
        if (request.Width == 0 || request.Height == 0 || request.Width > MaxPixelSide || request.Height > MaxPixelSide)
            return Failure("a thumbnail box out of bounds");
        std::string error;
        const QImage image = Render(0, request.Width, request.Height, error);
        if (image.isNull())
            return Failure(error);
        return PixelsOf(image);
    }

    Outcome Details()
    {
        std::vector<std::pair<std::string, std::string>> rows;
        if (m_doc->isLocked())
            return RowsOf(rows);
        for (const QString &key : m_doc->infoKeys()) {
            // Bounded in characters, so a long value is never cut inside a character.
            rows.emplace_back(key.left(256).toStdString(), m_doc->info(key).left(8192).toStdString());
        }
        return RowsOf(rows);
    }

    std::unique_ptr<FoundFileDevice> m_device;
    std::unique_ptr<Poppler::Document> m_doc;
    std::string m_error;
    std::string m_password;  // the last password the program sent; never sent back
};

// A one-page document with a line of text in Helvetica, a font that documents name without
// embedding it (the xref offsets worked out as it is built).
QByteArray SmallDocument()
{
    const QByteArray text = "BT /F1 12 Tf 10 20 Td (Plendor) Tj ET";
    const QByteArray objects[] = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 120 40] /Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Length " + QByteArray::number(text.size()) + " >>\nstream\n" + text + "\nendstream",
    };
    QByteArray pdf = "%PDF-1.4\n";
    QByteArray xref = "xref\n0 6\n0000000000 65535 f \n";
    for (int i = 0; i < 5; ++i) {
        xref += QByteArray::number(pdf.size()).rightJustified(10, '0') + " 00000 n \n";
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype start = pdf.size();
    pdf += xref + "trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(start) + "\n%%EOF\n";
    return pdf;
}

std::unique_ptr<DecodeSession> MakePdf(SessionContext &context)
{
    return std::make_unique<PdfSession>(context.Source);
}

}  // namespace

void PreloadPdfSupport()
{
    // Drawing a line of text once sets up what every first page needs (poppler's font
    // tables, fontconfig's match for a font the document does not embed, FreeType and the
    // font file), so that the first page asked for is drawn as fast as the next.
    QBuffer buffer;
    buffer.setData(SmallDocument());
    buffer.open(QIODevice::ReadOnly);
    const std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(&buffer);
    if (!doc)
        return;
    doc->setRenderHint(Poppler::Document::Antialiasing);
    doc->setRenderHint(Poppler::Document::TextAntialiasing);
    doc->setRenderHint(Poppler::Document::TextHinting);
    if (const std::unique_ptr<Poppler::Page> page = doc->page(0))
        (void)page->renderToImage(72, 72);
}

void RegisterPdfKind()
{
    Poppler::setDebugErrorFunction(&QuietPoppler, QVariant());
    RegisterKind(static_cast<std::uint32_t>(DecodeKind::Pdf), &MakePdf);
}

}  // namespace plendor::decode
