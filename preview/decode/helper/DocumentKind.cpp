// Word-processor documents from the preload's sealed memory file: Text gives the lines,
// Details the summary as rows of field and value ("HasSummary" first). A password-protected
// document fails with PasswordProtectedCode, a file of another kind with its reason.
#include "preview/decode/documents/DocumentText.h"
#include "preview/decode/helper/DecodeKinds.h"
#include "preview/decode/protocol/OfficeKeys.h"

#include <QStringList>

namespace plendor::decode {

namespace {

// Reads and parses the whole file once, on its first valid request, and answers later Text and
// Details requests from the kept result. A failed read leaves m_read false, so the next request
// tries again.
class DocumentSession final : public DecodeSession {
public:
    explicit DocumentSession(std::shared_ptr<FoundFileSource> source) : m_source(std::move(source)) {}

    Outcome Run(const RequestMsg &request) override
    {
        const auto op = static_cast<DecodeOp>(request.Op);
        if (op != DecodeOp::Text && op != DecodeOp::Details)
            return Failure("documents give their text and details only");
        // Arg picks the format through DocumentKeys. The key is checked on every request but given
        // to ReadDocument only on the first read.
        const QString key = KeyOfNumber(DocumentKeys, request.Arg);
        if (key.isEmpty())
            return Failure("no document kind given");
        if (!m_read) {
            // Sized from the source's reported size, then trimmed to the bytes actually read, so a
            // short read is not parsed with trailing zeros.
            std::vector<std::uint8_t> bytes(std::size_t(m_source->Size()));
            const SourceRead r = m_source->Read(0, bytes.data(), bytes.size());
            if (!r.ok())
                return Failure("reading the document failed", r.Error);
            bytes.resize(r.Bytes);
            m_text = docs::ReadDocument(bytes, key);
            m_read = true;
        }
        // The kept status is answered again on every request, so a protected or damaged file fails
        // the same way each time without being parsed again.
        switch (m_text.Status) {
        case docs::DocStatus::Ok:
            break;
        case docs::DocStatus::Encrypted:
            return Failure("the document is password protected", PasswordProtectedCode);
        case docs::DocStatus::WrongSignature:
            return Failure("not a " + key.toStdString() + " document: " + m_text.Message);
        case docs::DocStatus::Damaged:
            return Failure(m_text.Message.empty() ? "the document is damaged" : m_text.Message);
        }
        if (op == DecodeOp::Text) {
            TextMsg text;
            text.Utf8 = m_text.Lines.join(QLatin1Char('\n')).toStdString();
            // A text longer than a result may be is cut at a character's start.
            if (text.Utf8.size() > MaxTextBytes) {
                // UTF-8 continuation bytes start with the bits 10. If the bytes at MaxTextBytes
                // and MaxTextBytes-1 are both continuation bytes, end stops at MaxTextBytes-2, the
                // lead byte, and the resize drops that whole character.
                std::size_t end = MaxTextBytes;
                while (end > 0 && (std::uint8_t(text.Utf8[end]) & 0xC0) == 0x80)
                    --end;
                text.Utf8.resize(end);
            }
            return text;
        }
        std::vector<std::pair<std::string, std::string>> rows;
        // "1" or "0", always the first row, ahead of the summary's fields in their stored order.
        rows.emplace_back("HasSummary", m_text.HasSummary ? "1" : "0");
        for (const auto &[name, value] : m_text.Summary)
            rows.emplace_back(name, value.toStdString());
        return RowsOf(rows);
    }

private:
    std::shared_ptr<FoundFileSource> m_source;
    docs::DocumentText m_text;
    bool m_read = false;
};

std::unique_ptr<DecodeSession> MakeDocument(SessionContext &context)
{
    return std::make_unique<DocumentSession>(context.Source);
}

}  // namespace

void RegisterDocumentKind()
{
    RegisterKind(static_cast<std::uint32_t>(DecodeKind::Document), &MakeDocument);
}

}  // namespace plendor::decode
