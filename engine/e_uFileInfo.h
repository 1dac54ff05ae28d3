#pragma once
// One found file or folder. The found-file list (TFiles::List) is flat: an entry's index is
// its file number, its parent is named by ParentCluster (the parent folder's FirstCluster,
// or a special code), and a folder's children are found through the drive's parent index.
#include "engine/e_uTypes.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

// Special codes: the FirstCluster of synthetic entries and so the ParentCluster of their children.
enum TSpecialParent : Int64 {
    pcNoParent = -1,        // top-level synthetic entry
    pcDesktop = -2,
    pcDriveRoot = -8,
    pcNTFSSystemData = -9,
    pcLostAndFound = -10,
    pcDeepScanRoot = -11,
    pcMyDocuments = -12,
    pcMyMusic = -13,
    pcMyPictures = -14,
    pcMyVideo = -15,
    pcUnknownFirstCluster = -16,
    pcCarvedTypeBase = -100,  // -(100 + signature row): folder of one carved file type
};

enum TFirstClusterInfo : std::uint8_t { fciNormal, fciUnknown };

// One bit each: the six share a byte of the entry.
struct TAtributes {
    bool blnReadOnly : 1 = false;
    bool blnHidden : 1 = false;
    bool blnSystem : 1 = false;
    bool blnArchive : 1 = false;
    bool blnCompressed : 1 = false;
    bool blnEncrypted : 1 = false;
};

struct TThumbnail {
    bool Received = false;
    bool Broken = false;
    QByteArray Image;  // JPEG data, empty when none
    QString Text;
};

struct TTimeStamp {
    TDateTime dtCreated = 0;
    TDateTime dtModified = 0;
    TDateTime dtAccessed = 0;
};

// Prognosis values.
enum TPrognosis : int { prBad = 0, prUncertain = 1, prGood = 2, prNotComputed = 3 };

// Members few entries ever fill: kept apart from the entry, made only when one is set.
struct TFileInfoRare {
    std::vector<Int64> FirstClusters;  // candidate first clusters (deleted FAT32 files)
    TThumbnail Thumbnail;
};

// Owns an entry's rare members; copying an entry copies them.
class TFileInfoRareHolder {
public:
    TFileInfoRareHolder() = default;
    TFileInfoRareHolder(const TFileInfoRareHolder &o) : p(o.p ? std::make_unique<TFileInfoRare>(*o.p) : nullptr) {}
    TFileInfoRareHolder(TFileInfoRareHolder &&) noexcept = default;
    TFileInfoRareHolder &operator=(const TFileInfoRareHolder &o)
    {
        if (this != &o)
            p = o.p ? std::make_unique<TFileInfoRare>(*o.p) : nullptr;
        return *this;
    }
    TFileInfoRareHolder &operator=(TFileInfoRareHolder &&) noexcept = default;

    const TFileInfoRare *get() const { return p.get(); }
    TFileInfoRare &edit()
    {
        if (!p)
            p = std::make_unique<TFileInfoRare>();
        return *p;
    }

private:
    std::unique_ptr<TFileInfoRare> p;
};

// The members are ordered so that the small ones share words: the list holds one of these
// per found file, so every byte counts many times over.
struct TFileInfo {
    bool blnFolder = true;
    bool blnDeleted = false;
    bool aDeepAnalyse = false;
    bool FirstClustersChanged = false;
    int intPrognosis = prNotComputed;
    TAtributes Atributes;
    bool blnChecked = true;
    TFirstClusterInfo FirstClusterInfo = fciNormal;
    int aDriveNumber = 0;
    Int64 FirstCluster = 0;  // FAT first cluster, NTFS record number, carved start sector, or a code
    Int64 aSize = 0;
    Int64 DefaultSize = 0;
    Int64 FirstSector = -1;  // NTFS: sector of the MFT record
    Int64 DataStartingSector = -1;  // NTFS: cached first data sector
    QString strName;
    TTimeStamp TimeStamp;
    TFileInfoRareHolder Rare;

    // Candidate first clusters (deleted FAT32 files) and the thumbnail: read without making
    // room for them, Edit... makes it.
    const std::vector<Int64> &FirstClusters() const;
    std::vector<Int64> &EditFirstClusters() { return Rare.edit().FirstClusters; }
    const TThumbnail &Thumbnail() const;
    TThumbnail &EditThumbnail() { return Rare.edit().Thumbnail; }
};

inline const std::vector<Int64> &TFileInfo::FirstClusters() const
{
    static const std::vector<Int64> none;
    return Rare.get() ? Rare.get()->FirstClusters : none;
}

inline const TThumbnail &TFileInfo::Thumbnail() const
{
    static const TThumbnail none;
    return Rare.get() ? Rare.get()->Thumbnail : none;
}

// The identity of a found entry: given when the entry joins the list and never given again
// in this process, so whoever keeps an entry past a clearing of the list (which renumbers
// it) keeps its id and finds it again with TFiles::IndexOfId. 0 names nothing.
using TFileId = std::int64_t;

struct TFile {
    Int64 ParentCluster = pcNoParent;
    TFileInfo FileInfo;
    TFileId Id = 0;  // a copy of an entry carries the entry's id
};
// The list holds one entry per found file, millions on a large disk.
static_assert(sizeof(void *) != 8 || sizeof(TFile) <= 128, "a found-file entry grew beyond 128 bytes");

// One entry chosen for a recovery, named by its found-file id so that a renumbering of the
// list meanwhile cannot make it another file; resolved when the recovery walks it.
struct TSelectedFile {
    TFileId Id = 0;
    bool blnDeleted = false;  // deleted itself, or through the folder it was chosen in
};
using TSelectedFiles = std::vector<TSelectedFile>;
