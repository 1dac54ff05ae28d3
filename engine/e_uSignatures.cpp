/*
 * Builds the signature table and the two type catalogues when the program starts, and answers
 * lookups on them. The constructor of a file-scope instance runs the fill steps in order. Its
 * helpers turn hex pattern text into byte patterns. The flag setters change every row of an
 * extension, while the list adders change only its first row. GetSignatureRow keeps the first row
 * of each extension in a hash behind a mutex and rebuilds it when the table's buffer or size
 * changes. The file-name and first-sector checks build on it.
 */
#include "engine/e_uSignatures.h"

#include <QHash>

#include <exception>
#include <mutex>

TSignatures Signatures;
namespace e_uSignatures {
TMasterFileTypes MasterFileTypes;
TMasterFileTypes DeepFileTypes;
std::vector<int> MasterFileTypeGroups;
std::vector<int> DeepFileTypeGroups;
}  // namespace e_uSignatures

using namespace e_uSignatures;

namespace {

// Defined after the tables in this file, so they exist before it fills them and outlive
// its destructor.
TFileSignatures theFileSignatures;

// Brings an extension to the form stored in Ext: " JPG" becomes ".jpg".
QString dotted(const QString &ext)
{
    return QStringLiteral(".") + ext.trimmed().toLower();
}

// Accepts only digits and upper-case letters, because HexToSignature upper-cases its text first;
// any other character gives -1.
int hexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

}  // namespace

// Other modules reach the instance only through this pointer.
TFileSignatures *FileSignatures = &theFileSignatures;

TFileSignatures::TFileSignatures()
{
    // Each step depends on nothing but its own data; a failing step still stops the later
    // ones so that a half-built catalogue is never mistaken for a whole one.
    try {
        FillSignatures();
        FillMasterFileTypeGroups();
        FillMasterFileTypes();
        FillDeepFileTypeGroups();
        FillDeepFileTypes();
    } catch (const std::exception &) {
    }
}

TFileSignatures::~TFileSignatures()
{
    Signatures.clear();
    MasterFileTypes.clear();
    DeepFileTypes.clear();
    MasterFileTypeGroups.clear();
    DeepFileTypeGroups.clear();
}

void TFileSignatures::AddFileType(TMasterFileTypes &AFileTypes, int aGroup, const QString &anExt,
                                  const QString &aCaption)
{
    // Unlike dotted, this keeps the extension's case, so a catalogue holds it as the caller wrote
    // it.
    AFileTypes.push_back({QStringLiteral(".") + anExt.trimmed(), aCaption.trimmed(), aGroup});
}

void TFileSignatures::AddFileTypeGroup(std::vector<int> &AFileTypeGroupsLanguageID, int aLanguageID)
{
    AFileTypeGroupsLanguageID.push_back(aLanguageID);
}

// Example: "ffd8xx" is upper-cased to "FFD8XX" and gives {255, 216, -1}; "ABC" gives {171}, and
// the lone C is dropped.
TSignatureBytes TFileSignatures::HexToSignature(QStringView aText)
{
    TSignatureBytes result;
    const QString text = aText.toString().toUpper();
    result.reserve(text.size() / 2);
    for (qsizetype i = 0; i + 1 < text.size(); i += 2) {
        const char16_t a = text[i].unicode();
        const char16_t b = text[i + 1].unicode();
        // One X in a pair is enough: "X1" is a wildcard too.
        if (a == u'X' || b == u'X') {
            result.push_back(-1);
            continue;
        }
        const int hi = hexDigit(a);
        const int lo = hexDigit(b);
        if (hi < 0 || lo < 0)
            return {};  // not a pattern: the row keeps an empty one
        result.push_back(static_cast<int16_t>(hi * 16 + lo));
    }
    return result;
}

// Returns the new row's index. An empty end text gives an empty EndData. Appending can move the
// buffer, and then GetSignatureRow rebuilds its hash.
int TFileSignatures::AddSignature(const QString &ext, QStringView begin, QStringView end)
{
    TSignature row;
    row.Ext = dotted(ext);
    row.Data = HexToSignature(begin);
    row.EndData = HexToSignature(end);
    Signatures.push_back(std::move(row));
    return static_cast<int>(Signatures.size()) - 1;
}

// Marks every row that shares the extension, not only the first; the other setters below do the
// same.
void TFileSignatures::SetCanDeepSearch(const QString &ext)
{
    const QString e = dotted(ext);
    for (TSignature &row : Signatures)
        if (row.Ext == e)
            row.CanDeepSearch = true;
}

void TFileSignatures::SetCanTruncate(const QString &ext)
{
    const QString e = dotted(ext);
    for (TSignature &row : Signatures)
        if (row.Ext == e)
            row.CanTruncate = true;
}

void TFileSignatures::SetCanSplitIfLastByteNotNil(const QString &ext)
{
    const QString e = dotted(ext);
    for (TSignature &row : Signatures)
        if (row.Ext == e)
            row.CanSplitIfLastByteNotNil = true;
}

void TFileSignatures::SetMinSize(const QString &ext, int64_t size)
{
    const QString e = dotted(ext);
    for (TSignature &row : Signatures)
        if (row.Ext == e)
            row.MinSize = size;
}

void TFileSignatures::AddDuplicateBeginData(const QString &ext, QStringView pattern)
{
    // Text shorter than one pair would give an empty pattern, so it is skipped. The call does
    // nothing if the extension has no row yet, so its AddSignature must come first.
    if (pattern.size() < 2)
        return;
    const int r = GetSignatureRow(dotted(ext));
    if (r >= 0)
        Signatures[r].DuplicateBeginData.push_back(HexToSignature(pattern));
}

void TFileSignatures::AddSameSignature(const QString &rowExt, const QString &ext, QStringView pattern)
{
    const int r = GetSignatureRow(dotted(rowExt));
    if (r >= 0)
        Signatures[r].SameSignatures.push_back({dotted(ext), HexToSignature(pattern)});
}

void TFileSignatures::AddOtherBeginData(const QString &ext, QStringView pattern)
{
    const int r = GetSignatureRow(dotted(ext));
    TSignatureBytes p = HexToSignature(pattern);
    // An empty (invalid) pattern is dropped, because it would match anywhere and make every buffer
    // a begin match.
    if (r >= 0 && !p.empty())
        Signatures[r].OtherBeginData.push_back(std::move(p));
}

bool SignatureMatches(const TSignatureBytes &pattern, std::span<const uint8_t> bytes, size_t offset)
{
    // Comparing with size - offset instead of offset + size keeps the test from overflowing.
    if (offset > bytes.size() || bytes.size() - offset < pattern.size())
        return false;
    const uint8_t *p = bytes.data() + offset;
    for (size_t i = 0; i < pattern.size(); ++i)
        if (pattern[i] >= 0 && pattern[i] != p[i])
            return false;
    return true;
}

bool BeginMatches(const TSignature &row, std::span<const uint8_t> bytes, size_t offset)
{
    if (SignatureMatches(row.Data, bytes, offset))
        return true;
    for (const TSignatureBytes &p : row.OtherBeginData)
        if (SignatureMatches(p, bytes, offset))
            return true;
    return false;
}

int GetSignatureRow(QStringView ext)
{
    const QString e = ext.trimmed().toString().toLower();
    if (e.isEmpty())
        return -1;
    // Asked once or more per found file (prognoses, first-cluster searches, saves): the first
    // row of each extension is kept in a hash made from the table as it stands, made again
    // when the table is not the one it was made from. Any thread may ask.
    static std::mutex lock;
    static const TSignature *madeFrom = nullptr;
    static size_t madeSize = 0;
    static QHash<QString, int> firstRows;
    const std::lock_guard<std::mutex> hold(lock);
    // The cache is made from the table and is made again when its address or length is not what it
    // was made from.
    if (madeFrom != Signatures.data() || madeSize != Signatures.size()) {
        firstRows.clear();
        // Example: if rows 3, 4 and 5 are ".mp3", they are inserted as 5, 4, 3, so the hash ends
        // up holding 3.
        for (size_t i = Signatures.size(); i-- > 0;)  // the first row of an extension last
            firstRows.insert(Signatures[i].Ext, int(i));
        madeFrom = Signatures.data();
        madeSize = Signatures.size();
    }
    return firstRows.value(e, -1);
}

int GetSignatureRowOfFileName(QStringView fileName)
{
    const QStringView name = fileName.trimmed();
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0 || dot + 1 >= name.size())
        return -1;
    // The slice keeps its dot: "photo.JPG" gives ".JPG", which GetSignatureRow lowers to ".jpg". A
    // name ending in a dot returns -1 above.
    return GetSignatureRow(name.mid(dot));
}

TFirstSectorCheck CheckFirstSector(QStringView fileName, std::span<const uint8_t> sector)
{
    const int r = GetSignatureRowOfFileName(fileName);
    if (r < 0)
        return TFirstSectorCheck::NoType;
    // Only the first row of the extension is tested; the patterns of other rows that share it are
    // not.
    return BeginMatches(Signatures[r], sector) ? TFirstSectorCheck::Matches
                                                        : TFirstSectorCheck::Differs;
}
