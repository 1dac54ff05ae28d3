#pragma once
// Word-processor documents read for the preview inside the decoding helper: the text as lines
// and a neutral summary. One reader per family (Office Open XML, OpenDocument, Word binary,
// WordPerfect, Write, Palm Doc); ReadDocument picks by the file's key after checking its
// signature.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <span>
#include <string>

namespace plendor::decode::docs {

enum class DocStatus {
    Ok,
    WrongSignature,  // the bytes are not of the format the key names
    Encrypted,       // a password protects the text
    Damaged,
};

// Summary fields by the names the program's details builder knows; dates in ISO 8601.
namespace field {
inline constexpr const char *Title = "Title";
inline constexpr const char *Author = "Author";
inline constexpr const char *AppName = "AppName";
inline constexpr const char *Template = "Template";
inline constexpr const char *Company = "Company";
inline constexpr const char *Manager = "Manager";
inline constexpr const char *LastAuthor = "LastAuthor";
inline constexpr const char *Pages = "Pages";
inline constexpr const char *Created = "Created";
inline constexpr const char *LastSaved = "LastSaved";
inline constexpr const char *LastPrinted = "LastPrinted";
}  // namespace field

struct DocumentText {
    DocStatus Status = DocStatus::Damaged;
    QStringList Lines;
    bool HasSummary = false;
    std::map<std::string, QString> Summary;
    std::string Message;  // why it failed
};

// The largest part of a container read into memory (document.xml, content.xml, a stream).
constexpr std::size_t MaxPartBytes = 256u << 20;
// Text lines are not gathered past this many characters; a preview shows no more.
constexpr qsizetype MaxTextChars = 16 * 1024 * 1024;

DocumentText ReadDocument(std::span<const std::uint8_t> bytes, const QString &key);

// The readers, each on the whole file's bytes.
DocumentText ReadDocx(std::span<const std::uint8_t> bytes);
DocumentText ReadOpenDocument(std::span<const std::uint8_t> bytes);
DocumentText ReadWordBinary(std::span<const std::uint8_t> bytes);
DocumentText ReadWordPerfect(std::span<const std::uint8_t> bytes);
DocumentText ReadWrite(std::span<const std::uint8_t> bytes);
DocumentText ReadPalmDoc(std::span<const std::uint8_t> bytes);

// A compound file that holds "EncryptionInfo" and "EncryptedPackage": a password-protected
// Office Open XML file.
bool IsEncryptedOoxml(std::span<const std::uint8_t> bytes);

// Lines of text gathered from a stream of characters: a line ends at every break.
class LineCollector {
public:
    void Add(QStringView text);
    void AddChar(QChar c) { Add(QStringView(&c, 1)); }
    void Break();
    bool Full() const { return m_chars >= MaxTextChars; }
    QStringList Take();

private:
    QStringList m_lines;
    QString m_current;
    qsizetype m_chars = 0;
};

}  // namespace plendor::decode::docs
