#pragma once
// File types known by content and by name.
//
// The signature table `Signatures` holds, per extension, the bytes a file of that type
// begins with (a pattern: one value per byte, 0..255 = that byte, -1 = any byte), the
// bytes it may end with, and the rules the carver applies to it. Several rows may share an
// extension (the three MP3 frame starts); the first row of an extension carries that
// extension's extra lists, its counter and its folder in a deep scan. A type whose files
// begin in more than one way (the header versions of a bitmap) has further begin patterns
// on its row; a match of any of them is a match of the row. The table order
// matters: the carver tries rows in it and the first row that may open a file wins.
//
// Two catalogues for the user interface sit beside it: `MasterFileTypes`, every type the
// recovery wizard can filter by, and `DeepFileTypes`, the types a deep scan can find, each
// split into groups whose captions are language texts (the group arrays hold their ids).
//
// The one instance `FileSignatures` fills all tables when the program starts; they are
// read-only afterwards and may be read from any thread.
#include <QString>
#include <QStringView>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// A byte pattern: 0..255 = that byte, -1 = any byte.
using TSignatureBytes = std::vector<int16_t>;

struct TSameSignature {
    QString Ext;            // "." + lower-case extension of the alternative type
    TSignatureBytes Data;   // text to look for inside the file; empty = the fall-back type
};

struct TSignature {
    QString Ext;                                   // "." + lower-case extension, e.g. ".jpg"
    TSignatureBytes Data;                          // begin pattern
    std::vector<TSignatureBytes> OtherBeginData;   // further begin patterns of the same type
    TSignatureBytes EndData;                       // end pattern, empty when the type has none
    std::vector<TSignatureBytes> DuplicateBeginData;  // sector tails that keep a file from splitting
    std::vector<TSameSignature> SameSignatures;    // types sharing this begin pattern
    bool CanDeepSearch = false;                    // a begin match opens a carved file
    bool CanTruncate = false;                      // a zero sector tail ends the file
    bool CanSplitIfLastByteNotNil = false;         // split only after a sector ending in 00 00
    int64_t MinSize = 0;                           // smaller carved files are dropped; 0 = none
};
using TSignatures = std::vector<TSignature>;

struct TMasterFileType {
    QString Ext;      // "." + upper-case extension, e.g. ".JPG"
    QString Caption;  // display text
    int Group = 0;    // index into the catalogue's group array
};
using TMasterFileTypes = std::vector<TMasterFileType>;

extern TSignatures Signatures;

// The catalogues are qualified by their module's name: the language module has a text
// array of the same name, MasterFileTypes (the section holding the group captions).
namespace e_uSignatures {
extern TMasterFileTypes MasterFileTypes;
extern TMasterFileTypes DeepFileTypes;
// One language id per group: the index of the group caption in the language section
// "MasterFileTypes".
extern std::vector<int> MasterFileTypeGroups;
extern std::vector<int> DeepFileTypeGroups;
}  // namespace e_uSignatures

class TFileSignatures {
public:
    // Fills, in this order, the signature table, the full catalogue's groups, the full
    // catalogue, the deep catalogue's groups and the deep catalogue. A step that fails
    // leaves the later tables empty.
    TFileSignatures();
    // Empties every table.
    ~TFileSignatures();
    TFileSignatures(const TFileSignatures &) = delete;
    TFileSignatures &operator=(const TFileSignatures &) = delete;

    static void AddFileType(TMasterFileTypes &AFileTypes, int aGroup, const QString &anExt,
                            const QString &aCaption);
    static void AddFileTypeGroup(std::vector<int> &AFileTypeGroupsLanguageID, int aLanguageID);

    // Pattern text to pattern: upper-cased, read in pairs; a pair holding an X is a
    // wildcard, any other pair is two hexadecimal digits; an odd last character is
    // ignored. A text with any other character gives an empty pattern.
    static TSignatureBytes HexToSignature(QStringView aText);

private:
    // The builder steps; each appends to or changes `Signatures`.
    int AddSignature(const QString &ext, QStringView begin, QStringView end = {});
    void SetCanDeepSearch(const QString &ext);
    void SetCanTruncate(const QString &ext);
    void SetCanSplitIfLastByteNotNil(const QString &ext);
    void SetMinSize(const QString &ext, int64_t size);
    void AddDuplicateBeginData(const QString &ext, QStringView pattern);
    void AddSameSignature(const QString &rowExt, const QString &ext, QStringView pattern);
    void AddOtherBeginData(const QString &ext, QStringView pattern);

    // The table contents (e_uSignatureTable.cpp).
    void FillSignatures();
    void FillMasterFileTypeGroups();
    void FillMasterFileTypes();
    void FillDeepFileTypeGroups();
    void FillDeepFileTypes();
};

// The one instance, created when the program starts.
extern TFileSignatures *FileSignatures;

// True when every non-wildcard value of the pattern equals the byte at the same distance
// from offset and the whole pattern lies inside bytes. An empty pattern matches anywhere
// inside the buffer.
bool SignatureMatches(const TSignatureBytes &pattern, std::span<const uint8_t> bytes,
                      size_t offset = 0);

// True when the row's begin pattern, or one of its other begin patterns, matches bytes at
// offset (as SignatureMatches).
bool BeginMatches(const TSignature &row, std::span<const uint8_t> bytes, size_t offset = 0);

// Row number of the first row whose extension equals ext (trimmed, lower-cased, with its
// dot: ".JPG " finds ".jpg"); -1 when there is none.
int GetSignatureRow(QStringView ext);

// Row number of the type of a file name: the first row of the name's extension (the part
// after the last dot); -1 when the name has no extension or no row has it.
int GetSignatureRowOfFileName(QStringView fileName);

// The prognosis check of a file's first data sector against its type.
enum class TFirstSectorCheck {
    NoType,    // the name's extension has no signature row
    Matches,   // the sector begins with the type's begin pattern
    Differs,   // it does not (or the sector is shorter than the pattern)
};
TFirstSectorCheck CheckFirstSector(QStringView fileName, std::span<const uint8_t> sector);
