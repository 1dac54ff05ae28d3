/*
 * Routes a file to its format's reader by the key it was opened under, first refusing it when its
 * leading bytes lack that format's signature. Readers gather text through LineCollector: they call
 * Add, AddChar and Break as they walk their text, then call Take once, and the collector stops
 * accepting text after MaxTextChars characters. An encrypted Office Open XML file is recognised by
 * opening it as a compound file and finding both of its encryption streams.
 */
#include "preview/decode/documents/DocumentText.h"

#include "preview/decode/cfb/CompoundFile.h"

#include <cstring>

namespace plendor::decode::docs {

namespace {

// A negative entry in sig matches any byte, as the Write check's leading -1 does; a file shorter
// than sig never matches.
bool StartsWith(std::span<const std::uint8_t> bytes, std::initializer_list<int> sig)
{
    std::size_t i = 0;
    for (int b : sig) {
        if (i >= bytes.size())
            return false;
        if (b >= 0 && bytes[i] != std::uint8_t(b))
            return false;
        ++i;
    }
    return true;
}

DocumentText Wrong(const char *what)
{
    DocumentText t;
    t.Status = DocStatus::WrongSignature;
    t.Message = what;
    return t;
}

}  // namespace

void LineCollector::Add(QStringView text)
{
    // The limit is checked before adding, so the last accepted run can carry the count past
    // MaxTextChars by up to its own length.
    if (Full())
        return;
    m_current += text;
    m_chars += text.size();
}

void LineCollector::Break()
{
    // Once full, a break only flushes text already gathered; otherwise an empty current line is
    // still pushed, so an empty paragraph stays as a blank line.
    if (Full() && m_current.isEmpty())
        return;
    m_lines.push_back(std::move(m_current));
    m_current.clear();
}

QStringList LineCollector::Take()
{
    // Flushes an unfinished last line.
    if (!m_current.isEmpty())
        Break();
    return std::move(m_lines);
}

bool IsEncryptedOoxml(std::span<const std::uint8_t> bytes)
{
    if (!HasCompoundSignature(bytes))
        return false;
    // A file the compound reader cannot open counts as not encrypted.
    const std::unique_ptr<CompoundFile> cf = CompoundFile::Open(bytes, nullptr);
    return cf && cf->HasStream("EncryptionInfo") && cf->HasStream("EncryptedPackage");
}

DocumentText ReadDocument(std::span<const std::uint8_t> bytes, const QString &key)
{
    // Signatures are compared only where there are four bytes to compare: a shorter file is
    // left to its reader, which finds it damaged.
    const bool check = bytes.size() > 3;
    const bool zip = StartsWith(bytes, {0x50, 0x4B, 0x03, 0x04});
    if (key == QLatin1String("docx")) {
        // A password-protected docx is a compound file that wraps the encrypted package.
        if (check && HasCompoundSignature(bytes)) {
            DocumentText t;
            // Encrypted carries no lines and no message; any other compound file under docx is
            // taken for the binary format.
            if (IsEncryptedOoxml(bytes)) {
                t.Status = DocStatus::Encrypted;
                return t;
            }
            return Wrong("an old Word file under the docx extension");
        }
        if (check && !zip)
            return Wrong("no zip container");
        return ReadDocx(bytes);
    }
    if (key == QLatin1String("odt") || key == QLatin1String("ods") || key == QLatin1String("odp")) {
        if (check && !zip)
            return Wrong("no zip container");
        return ReadOpenDocument(bytes);
    }
    if (key == QLatin1String("doc") || key == QLatin1String("dot")) {
        if (check && !StartsWith(bytes, {0xD0, 0xCF, 0x11, 0xE0}))
            return Wrong("no compound file");
        return ReadWordBinary(bytes);
    }
    if (key == QLatin1String("wpd")) {
        if (check && !StartsWith(bytes, {0xFF, 0x57, 0x50, 0x43}))
            return Wrong("no WordPerfect header");
        return ReadWordPerfect(bytes);
    }
    if (key == QLatin1String("wri")) {
        if (check && !StartsWith(bytes, {-1, 0xBE, 0x00, 0x00}))
            return Wrong("no Write header");
        return ReadWrite(bytes);
    }
    if (key == QLatin1String("pdb"))
        return ReadPalmDoc(bytes);  // checks its own type and creator
    return Wrong("not a document kind");
}

}  // namespace plendor::decode::docs
