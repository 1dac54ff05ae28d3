#pragma once
// TNTFS: the NTFS reader. It takes a volume's geometry from its boot sector, maps every
// MFT record number to the sector where the record lies, and walks the MFT, live and
// deleted records alike, turning each base record into a found-file entry. It also reads
// any stream of a found file, lists a file's streams and sectors, and works out the
// recovery prognosis of deleted files.
//
// Records are numbered from 0 in the order of the $MFT file's own data; a record whose
// in-use flag is clear belongs to a deleted file or folder. The entry's FirstCluster is its
// record number and its parent is the record number of the folder named by its $FILE_NAME.
#include "engine/e_uClusterOwners.h"
#include "engine/e_uDeletedData.h"
#include "engine/e_uDriveInfo.h"
#include "engine/e_uFileInfo.h"
#include "engine/e_uGeneral.h"
#include "engine/ntfs/e_NtfsAttribute.h"
#include "engine/ntfs/e_NtfsIndexNode.h"
#include "engine/ntfs/e_NtfsMftMap.h"
#include "engine/ntfs/e_NtfsRecordWalk.h"
#include "engine/ntfs/e_NtfsRunList.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

struct TDriveAccess;

// One attribute or stream of a file, as the properties dialog lists them.
struct TADS {
    Int64 aType = 0;
    Int64 aSize = 0;
    bool IsSystem = true;  // false only for a named $DATA stream
    QString Name;
};
using TADSDynArray = std::vector<TADS>;

// Where one stream's bytes lie: its resident value, or its runs gathered over every extent.
// FILETIME (100 ns since 1601, UTC) as a local TDateTime; 0 when there is none.
TDateTime NtfsFileTimeToDateTime(std::uint64_t FileTime);

struct TStreamMap {
    bool Found = false;
    bool Resident = false;
    std::vector<Byte> Value;
    std::vector<ntfs::TRun> Runs;
    Int64 RealSize = 0;
    Int64 InitializedSize = 0;
    int CompressionUnit = 0;  // clusters per compression unit; 0 = not compressed
    QString Damage;           // why the stream cannot be read; empty when it can
};

class TNTFS {
public:
    // Set by the main window: whether alternate data streams are written out with a file.
    std::function<bool()> OnGetRecoveryADS;

    // Volume side.
    bool GetDriveInfo(TDriveInfo &aDriveInfo, bool CanFillClustersUsage, bool ForSubDrive);
    void AnalyseSystem(int aDriveNumber);
    bool AnalyseRecord(const Byte *buf, Int64 bufSize, Int64 iStart, int aDriveNumber, Int64 MFTNumber,
                       Int64 SectorNumber, bool CanCheckNewDrive);
    void DoBeforeAnalyse(int aDriveNumber);
    void DoAfterAnalyse(int aDriveNumber);
    static bool IsMFT(const QByteArray &buf, Int64 atrStart);
    static int GetSectorsPerCluster(const TDriveInfo &aDriveInfo);
    void GetSectorsPerClusterByIndex(int &SectorsPerCluster, int aDriveNumber, Int64 ClusterNumber);
    bool GetMFTRecordSector(int aDriveNumber, Int64 &Sector, bool Exact, Int64 MFTNumber) const;
    bool GetFileRecordSector(const TFile &aFile, Int64 &Sector) const;
    // What lies where record Number of drive aDriveNumber is read, from the bytes read there
    // (ntfs::PlaceOfRecord with the drive's MFT bitmap; a record the bitmap does not cover, and
    // the volume's own and reserved records 0 to 23, count as free). A record whose own number
    // alone disagrees with a place the other records of its cluster confirm is Number's: its
    // number field is damaged (NumberDamaged), where the number it gives is held at its own
    // place by its own record or is not in use (else it is that number's record, lost from its
    // place, and read as it: RecordPosition). Another: those bytes are not record Number's,
    // and are never read as it. d is the drive's record, also one not in the drive list yet (a
    // volume read for its label before it is added: aDriveNumber -1), which has no state kept.
    ntfs::TRecordPlace PlaceOf(const TDriveInfo &d, int aDriveNumber, ntfs::Bytes Record, Int64 Number);
    // Whether record Number of drive aDriveNumber lies at its own place with a damaged number
    // field; Said gets the number its header gives.
    bool NumberDamaged(int aDriveNumber, Int64 Number, Int64 *Said = nullptr) const;
    // Where in the MFT record Number is read: its own place, or, where the runs put another
    // record or none there, the place of the MFT that holds a record whose header names it.
    Int64 RecordPosition(int aDriveNumber, Int64 Number) const;
    // Who holds a cluster of drive aDriveNumber: InUse when a run of a live (in-use) record
    // holds it (OwnerRecord, when given, gets that record's number), MarkedOnly when only the
    // $Bitmap marks it, Free, Outside the volume, Unknown when neither can tell. The runs of
    // the live records are gathered once per analysis, as its walk parses every record (a
    // drive whose analysis was loaded from a file has them gathered at the first question).
    TClusterUse ClusterUse(int aDriveNumber, Int64 Cluster, Int64 *OwnerRecord = nullptr);
    // Why a deleted file of drive aDriveNumber whose data begins at Cluster cannot hold its
    // own bytes (DeletedFirstClusterProblem, naming the live file that holds the cluster);
    // empty when nothing speaks against it.
    QString DeletedDataProblem(int aDriveNumber, Int64 Cluster);
    // The path from the volume's root of the file or folder of MFT record Record, from the
    // names its records give ("a/b/c.txt"; "the root folder" for record 5).
    QString RecordPath(int aDriveNumber, Int64 Record);

    // Records.
    // A found file's base record, fixed up. One file is asked several things in a row (where
    // its data lies, whether its record is torn, which streams it has): the record read last
    // is kept, so that each file's record is read once for all of them.
    struct TFileRecord {
        std::vector<Byte> Bytes;
        ntfs::TFixupState Fixups;  // whether it was written only in part or its header is broken
    };
    // The record at volume-relative Sector of drive aDriveNumber: the one read last when it
    // was read there, from the same disk or image, since the MFT map was last built (a new
    // analysis or a drive mounted again reads it afresh). nullptr when it cannot be read or
    // is no record; it is then read again the next time it is asked for.
    // Number: the record's number where the caller knows it (-1: not).
    std::shared_ptr<const TFileRecord> FileRecord(int aDriveNumber, Int64 Sector, Int64 Number = -1);
    // Walks the records of a found file whose base record lies at Sector (GetFileRecordSector),
    // the base record through FileRecord. Torn, when given, names the first record that was
    // written only in part or whose update-sequence header is broken, the base record included.
    // A base record that is not the file's (PlaceOf) is not read: FirstUnreadable. Unplaced
    // as TNTFSWalk::Walk gives it.
    TNTFSWalk::TResult WalkFile(const TFile &aFile, Int64 Sector, const TNTFSWalk::TVisitor &visit,
                                TNTFSWalk::TTorn *Torn = nullptr, Int64 *Unplaced = nullptr);
    bool AnalyseMFTRecord(const Byte *buf, Int64 bufSize, Int64 iStart, int aDriveNumber, bool CanCheckForAnalysing,
                          TFile &aFile, bool &HaveMainRecord, QString &sVolumeName, Int64 MFTNumber,
                          Int64 SectorNumber);
    void ChangeFilePrognosis(int FileIndex);
    // Why what a found file's records say may be wrong although they are read: one of them
    // was written only in part, or its number is damaged, or the record of a folder it lies in
    // (at any depth) is one whose number is damaged. Empty when they are whole or cannot be read.
    QString TornRecordReason(const TFile &aFile);
    // What a deleted file written from its first cluster must say of it (DeletedFirstClusterDoubt):
    // empty when nothing needs saying.
    QString DeletedDataDoubt(const TFile &aFile);
    // What a deleted file written as it lies must say of its clusters that a live record's
    // runs hold (past its first cluster: a held first cluster refuses it) or another deleted
    // record's runs claim too (ClaimedClustersDoubt, with the bytes and the other file, and
    // which of two deleted ones was written later). Empty when no other file holds or claims them.
    QString ClaimedDataDoubt(const TFile &aFile);
    TADSDynArray FillADS(const TFile &aFile);
    static QString GetAttributeNameByType(Int64 aType);

    // File data. Where one stream of a found file lies (ADSNumber -1: the main data), read
    // from its records: Unreadable when the file's record cannot be found or read (Reason
    // says which), NoStream when the record holds no such stream. The file's data is read
    // from the map (TFoundFileReader).
    enum class TStreamFind { Found, NoStream, Unreadable };
    TStreamFind GetStreamMap(const TFile &aFile, int ADSNumber, TStreamMap &Map, QString *Reason = nullptr);
    // Counts the MFT maps built, so that stream maps worked out from an older one can be told
    // apart.
    unsigned MapGeneration() const { return m_mapGeneration; }
    std::vector<Int64> GetFileSectors(const TFile &aFile);

    // Names found in a record besides the one the entry shows (hard links), filled by
    // AnalyseMFTRecord for AnalyseRecord.
    struct TLinkName {
        QString Name;
        Int64 Parent = 0;
        Word ParentSequence = 0;
    };

private:
    friend struct TNTFSWalk;
    struct TVolumeState {
        // MFT extents: records First .. First + Count - 1 start at Sector + i * sectors per record.
        struct TExtent {
            Int64 First = 0;
            Int64 Sector = 0;
            Int64 Count = 0;
        };
        std::vector<TExtent> Extents;
        // Where the MFT's bytes lie: its runs, through which every record is read.
        ntfs::TMftMap Map;
        // Records, by number, that lie where the MFT's damaged run list does not say: [first,
        // end) in order. Nothing is read for them. They are those no run holds (Unheld: a run
        // outside the volume, or after the list could no longer be decoded) and those the
        // analysis found another record, or none, at the place the runs give (Misplaced, in
        // order; found for the runs MisplacedFor). Records: how many the MFT holds by its size.
        std::vector<std::pair<Int64, Int64>> Unplaced;
        std::vector<std::pair<Int64, Int64>> Unheld;
        std::vector<Int64> Misplaced;
        std::vector<ntfs::TRun> MisplacedFor;
        // Records the runs put at cluster 0, on the boot sector ([first, end), in Unheld too):
        // placed, as the misplaced ones, where no record of theirs lies.
        std::vector<std::pair<Int64, Int64>> AtBoot;
        // Records found at another record's place of the MFT whose header names them, where
        // their own place holds no record of theirs (by number: not in Unplaced), each read
        // there; and records at their own place whose number field alone is damaged (by
        // place, with the number their header gives). Both found for the runs MisplacedFor.
        struct TRelocated {
            Int64 Number = 0;
            Int64 Position = 0;  // the place in the MFT that holds it
            Int64 Sector = 0;    // volume-relative
        };
        std::vector<TRelocated> Relocated;
        std::vector<std::pair<Int64, Int64>> Renumbered;
        Int64 Records = 0;
        // The clusters the runs of live records hold, each with its record's number; built
        // for the MFT map at OwnersFor (its first entry's address and its size).
        TClusterOwners Owners;
        // The same for the runs deleted records still name, built with Owners: two deleted
        // files whose runs meet each claim the other's bytes there.
        TClusterOwners Deleted;
        bool OwnersBuilt = false;
        const void *OwnersFor = nullptr;
        std::size_t OwnersForSize = 0;
    };
    struct TParentCheck {  // one per entry of the walk: ordered to fit 16 bytes
        Int64 Parent = 0;
        int FileNumber = 0;
        Word ParentSequence = 0;
    };

    // A folder's index as its record gives it, kept during the walk over a cut volume
    // only, so that folders whose listing the image cannot give whole can be told.
    struct TFolderIndex {
        Int64 Record = 0;
        std::vector<Byte> Root;                      // the $I30 $INDEX_ROOT value
        std::vector<ntfs::TRun> AllocationRuns;      // the $I30 $INDEX_ALLOCATION runs
        Int64 AllocationSize = 0;
        std::vector<Byte> Bitmap;                    // the $I30 $BITMAP: index blocks in use
        bool BitmapKnown = false;
        bool PastEnd = false;                        // part of its attributes lie past the end
        bool Deleted = false;
    };

    bool RecordSector(const TDriveInfo &d, int aDriveNumber, Int64 &Sector, bool Exact, Int64 MFTNumber) const;
    // Why a file's folders may be wrong: the record of a folder it lies in, at any depth, is
    // read with a damaged number (NumberDamaged). Empty where none is.
    QString DamagedFolderReason(const TFile &aFile) const;
    // Whether record Record of drive aDriveNumber lies where the MFT's damaged run list does
    // not say (TVolumeState::Unplaced).
    bool RecordUnplaced(int aDriveNumber, Int64 Record) const;
    // Whether the runs put record Record where another record, or none, lies (Misplaced and
    // AtBoot): the list or the record there is damaged, where an unheld one's list is.
    bool RecordMisplaced(int aDriveNumber, Int64 Record) const;
    // Why nothing of a file whose record is Record can be read where it is unplaced.
    QString UnplacedRecordReason(int aDriveNumber, Int64 Record) const;
    // Unplaced from Unheld and Misplaced, less the records found elsewhere (Relocated).
    static void JoinUnplaced(TVolumeState &State);
    // PlaceOfRecord with d's MFT bitmap.
    static ntfs::TRecordPlace BitmapPlaceOf(const TDriveInfo &d, ntfs::Bytes Record, Int64 Number);
    // Whether the records beside record Number in its cluster of the MFT confirm its place
    // (ntfs::NeighboursConfirmPlace) and the number the record there gives is accounted for
    // (ntfs::SaidNumberAccountedFor): the record is Number's, its number damaged. Buf, when
    // given, holds the records from place BufFirst on (BufCount of them); the records it lacks
    // are read.
    bool PlaceConfirmed(int aDriveNumber, Int64 Number, const Byte *Buf = nullptr, Int64 BufFirst = 0,
                        Int64 BufCount = 0);
    // The record at place Position of the MFT, as it lies, into Out (one record's bytes);
    // false when it cannot be read whole.
    bool ReadAtPosition(int aDriveNumber, Int64 Position, Byte *Out) const;
    // The MFT runs of drive aDriveNumber as its MFT map was last built (empty when unknown).
    const ntfs::TMftMap &MftMap(int aDriveNumber) const;
    bool ReadBootSector(TDriveInfo &d, int aDriveNumber, Int64 Sector, bool CanFillClustersUsage, bool ForSubDrive);
    void FillMFTStructure(TDriveInfo &d, int aDriveNumber);
    void FillClustersUsage(TDriveInfo &d, int aDriveNumber);
    void ReadVolumeName(TDriveInfo &d, int aDriveNumber);
    // Reads every record of the MFT of drive aDriveNumber in large pieces along its runs and
    // hands each to Visit (its buffer, the bytes read into it, the record's offset there and
    // its number); after each piece Piece is told the records done and their total, and ends
    // the walk by returning false. True when the walk reached the last record.
    // A record that could not be read is handed on as zeros, Read false.
    using TRecordVisit = std::function<void(const Byte *Buf, Int64 Got, Int64 Offset, Int64 Number, bool Read)>;
    using TPieceDone = std::function<bool(Int64 Done, Int64 Total)>;
    bool WalkMFT(int aDriveNumber, const TRecordVisit &Visit, const TPieceDone &Piece);
    // Adds the runs of a non-resident attribute of a live record to Owners.
    static void AddOwnedRuns(TClusterOwners &Owners, const TDriveInfo &d, ntfs::Bytes Record,
                             const ntfs::TAttribute &a, Int64 Number);
    // The owner map of drive aDriveNumber, gathered by a walk of its MFT when the analysis did
    // not gather it; null while the drive's analysis runs or when its MFT map is empty.
    TClusterOwners *Owners(int aDriveNumber);
    // The runs of the deleted records of drive aDriveNumber, each with its record's number,
    // gathered with the owner map; null when that is.
    TClusterOwners *DeletedClaims(int aDriveNumber);
    // The made and modified times of record Record's $STANDARD_INFORMATION, read from it.
    TTimeStamp RecordTimes(int aDriveNumber, Int64 Record);
    // Record's path and times as its found entry has them (the path the list shows); read from
    // the record where the list holds none.
    QString OwnerPath(int aDriveNumber, Int64 Record);
    TTimeStamp OwnerTimes(int aDriveNumber, Int64 Record);
    // What the walk could not judge while it went: deleted files whose first cluster a live
    // file's runs hold (known once it has met every live file), and files whose size is more
    // than the volume holds (as their reader finds them). Both are bad.
    void JudgeAfterWalk(int aDriveNumber);
    void AssignRootParent(TFile &aFile);
    void AddSystemDataFolder(int aDriveNumber);
    void CheckParentSequences(int aDriveNumber);
    void MarkDamagedFolders(int aDriveNumber);
    void AddEntriesPastEnd(int aDriveNumber, const std::vector<std::pair<Int64, ntfs::TIndexEntry>> &Named);
    void ListUnreadRecords(int aDriveNumber);
    // Names the volume as read in part when its MFT's run list leaves records unplaced.
    void SayUnplacedRecords(int aDriveNumber);
    // Whether a record the walk could not read may have held a user's file (ListUnreadRecords).
    static bool MayNameUserFile(const TDriveInfo &d, Int64 Record);
    // Keeps what an attribute of a folder's record says of its index ($I30) in Index.
    static void NoteFolderIndex(const TDriveInfo &d, int aDriveNumber, ntfs::Bytes Record, const ntfs::TAttribute &a,
                                TFolderIndex &Index);
    bool FolderIndexPastEnd(const TDriveInfo &d, int aDriveNumber, const TFolderIndex &f,
                            std::vector<ntfs::TIndexEntry> &entries, bool &Unreadable);
    TStreamFind FindStream(int aDriveNumber, const TFile &aFile, Int64 RecordSector, int ADSNumber, TStreamMap &out);

    std::map<int, TVolumeState> m_volumes;
    // Filled during AnalyseSystem: sequence number and in-use flag per record, and the
    // entries whose parent must be checked against them once the walk has seen every record.
    std::vector<Word> m_sequences;
    std::vector<Byte> m_inUse;
    std::vector<TParentCheck> m_parentChecks;
    std::vector<TLinkName> m_links;
    Word m_lastParentSequence = 0;
    // Kept during the walk over a cut volume: the folders' indexes and the records whose
    // attribute list or extension records lie past the end.
    bool m_collectFolders = false;
    std::vector<TFolderIndex> m_folderIndexes;
    std::vector<Int64> m_pastEndRecords;
    // Records of the walk that gave no entry for damage (see ListUnreadRecords).
    std::vector<Int64> m_unreadRecords;
    // During the analysis walk: base records whose extension record lies where the runs put
    // another record, or none (it may be found elsewhere once the walk has met every record),
    // read again after it.
    bool m_deferBases = false;
    std::vector<Int64> m_deferredBases;
    // The names found in extension records (on a cut volume): a file whose attribute list
    // lies past the end still has them in the MFT, and they tell where its names were.
    struct TExtensionName {
        Int64 Base = 0;
        Int64 Parent = 0;
        QString Name;
    };
    std::vector<TExtensionName> m_extensionNames;
    unsigned m_mapGeneration = 0;
    // While an analysis walks a drive's records: that drive, and the owner map it fills.
    int m_walkingDrive = -1;
    TClusterOwners *m_walkOwners = nullptr;
    TClusterOwners *m_walkDeleted = nullptr;  // and the runs of its deleted records
    // Where the record FileRecord read last came from.
    struct TRecordPlace {
        // The disk or image: not kept alive (nor its image tables) once the drive list lets
        // it go, and never taken for another one made since.
        std::weak_ptr<const TDriveAccess> Access;
        Int64 At = -1;  // byte of the record there
        Int64 Size = 0;
        unsigned Generation = 0;
        bool Same(const TRecordPlace &o) const
        {
            return !Access.owner_before(o.Access) && !o.Access.owner_before(Access) && At == o.At && Size == o.Size
                   && Generation == o.Generation;
        }
    };
    std::mutex m_recordLock;
    TRecordPlace m_recordPlace;
    std::shared_ptr<const TFileRecord> m_record;
    // The block of the MFT FileRecord read last (At: its first byte in the MFT's own data, or
    // on the volume for a record no run of the MFT holds), and the bytes of it that could be
    // read.
    static constexpr Int64 kRecordBlockBytes = 64 * 1024;
    TRecordPlace m_blockPlace;
    bool m_blockInMft = false;
    std::vector<Byte> m_block;
    Int64 m_blockBytes = 0;
};

// The process-wide NTFS reader.
extern TNTFS NTFS;

// Connects the reader to the drive list and the analysis driver (done at start-up; callers
// that link the engine statically call it once to be sure the module is linked in).
void InstallNTFSReader();
