#pragma once
// TFAT reads FAT12, FAT16 and FAT32 volumes below the operating system.
//
// From the boot sector it fills the drive record's FAT layout and reads the copy of the
// allocation table the file system keeps (the first, or on FAT32 with mirroring off the
// active one) into memory, one 32-bit value per cluster; where that copy holds many values no
// table holds (bad-cluster marks over the whole volume, pointers past its end) and the other
// far fewer, the other is read instead. The other copy is read only where a chain breaks in
// the table (e_uFATCopies.h). The analysis then walks
// the root directory and every directory it reaches, breadth-first, live or deleted, and
// adds each entry to the found-file list under its parent's first cluster. A deleted
// folder is walked while its first cluster still holds its own directory (free in the
// table, "." naming the cluster, ".." naming the folder's parent); otherwise its listing is
// gone and the folder is kept without a first cluster. On FAT32 the high half of a deleted
// entry's first cluster is lost (Windows clears it), so it is searched for. Found files'
// data is read through the cluster chain; a deleted file's chain is free, so its data is
// taken from its first cluster and the free clusters after it (e_uFATData.cpp). No file's data is longer than its size, nor than the data area,
// and no chain visits a cluster twice.
//
// Every value from the disk is checked before use: directory clusters are walked once per
// analysis whatever the chains and entries say, cluster numbers outside the data area are
// never read, and chains are bounded.
#include "engine/e_uDeletedData.h"
#include "engine/e_uDriveInfo.h"
#include "engine/e_uFileInfo.h"
#include "engine/fat/e_uFATBootSector.h"
#include "engine/fat/e_uFATClusterSet.h"
#include "engine/fat/e_uFATCopies.h"
#include "engine/fat/e_uFATDirEntry.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct TFATLiveOwners;

class TFAT {
public:
    std::vector<Cardinal> AnalysedClusters;  // first clusters of the directories walked
    std::vector<Cardinal> WaitingClusters;   // directories found and not yet walked (a queue)
    // Asks which candidate first cluster to use; 10 = one copy per candidate.
    std::function<int(TFile &aFile, bool DontShowSensitive, bool CanChangePreview)> OnShowChangeFirstClusterForm;
    // What the last boot-sector read found wrong (empty after success).
    QString LastError;
    // The boot sector the last successful read took the volume's layout from: "the boot
    // sector", or its backup at sector 6.
    QString BootSectorName;

    // Boot sector and, with CanFillTable, the table (the analysis reads it; a look at the
    // layout alone keeps whatever table the record holds).
    bool GetDriveInfo(TDriveInfo &aDriveInfo, bool CanFillTable);
    TFATBootResult ReadFATBootSector(TDriveInfo &aDriveInfo, Int64 Sector, bool CanFillTable);
    // Unread, when given, gets the sectors of the copy (counted from its first) that could not
    // be read; their entries are 0.
    void FillTable(TDriveInfo &aDriveInfo, std::vector<Cardinal> &aFATTable, int FATNumber,
                   std::vector<Int64> *Unread = nullptr);

    // The analysis of one drive.
    void AnalyseSystem(int aDriveNumber);
    void ChangeFilePrognosis(TFileInfo &FileInfo, bool CanReadSectors);
    // The volume sectors (absolute) that ChangeFilePrognosis with CanReadSectors reads for the
    // entry as it stands (its first cluster searched already), appended to Sectors, so that a
    // pass over many files can read them ahead (TSectorsReadAhead).
    void PrognosisSectors(const TFileInfo &FileInfo, std::vector<Int64> &Sectors) const;

    // Chains and data.
    Cardinal GetNextCluster(int aDriveNumber, Cardinal Cluster) const;
    // OverOtherHeld: the clusters live chains reach only through the other copy of the table
    // are taken as free ones (a walk that begins in them); otherwise they are passed.
    Cardinal GetNextRecoveryCluster(int aDriveNumber, Cardinal ClusterNumber, bool OverOtherHeld = false) const;
    // Where a found file's data lies: its clusters in file order as runs of consecutive
    // clusters, walked once from the entry's first cluster (run ChangeFileFirstCluster on the
    // entry before). A live file follows its chain; a deleted one takes its first cluster
    // and the free clusters after it. No more clusters than the file's size needs or the
    // data area holds, none twice. The file's data is read from these (TFoundFileReader).
    // Cluster numbers and counts fit 28 bits: 8 bytes a run, so a file in as many pieces as
    // clusters costs twice its share of the table, not six times.
    struct TRun {
        Cardinal First = 0;  // cluster number
        Cardinal Count = 0;  // clusters
    };
    // Id: the found file's, so that a live entry listed as deleted for its free first cluster
    // (FreeStartOf) is read as the rest of a broken chain is, from its first cluster.
    std::vector<TRun> GetFileRuns(const TFileInfo &Info, std::int64_t Id = -1) const;
    // Counts the tables read, so that runs worked out from an older table can be told apart.
    unsigned TableGeneration() const { return FTableGeneration; }
    // The drive whose directory walk runs now (-1: none).
    int WalkingDrive() const { return FWalking ? FDrive : -1; }
    QByteArray GetClusterData(int aDriveNumber, Int64 ClusterNumber, Int64 SizeInBytes) const;
    // The search for a deleted FAT32 file's first cluster (e_uFATData.cpp): fills the
    // entry's FirstClusters and sets its FirstCluster to the first of them, once per entry.
    void ChangeFileFirstCluster(TFileInfo &FileInfo) const;
    // The same search for many found files at once, for the outputs that write many files:
    // the candidates' first sectors of all of them are read in disk order, in large reads,
    // in one pass over the volume at most, and each entry of the list gets its candidates,
    // so that writing it searches nothing. Entries searched already are left as they are.
    // Stopped, asked between pieces of the pass, ends it early; the entries not finished
    // then stay unsearched.
    void SearchFirstClusters(const std::vector<int> &FileNumbers, const std::function<bool()> &Stopped = {});
    // Why a deleted file's data cannot be what it held (run ChangeFileFirstCluster on the
    // entry before): a live file's or folder's chain holds its first cluster (named), it lies
    // outside the volume, or the search for its start reached the missing part of a cut image
    // without finding it. Empty when nothing speaks against the data; a start the table alone
    // marks used is written (DeletedDataDoubt says so).
    QString DeletedDataProblem(const TFileInfo &FileInfo) const;
    // A searched deleted FAT32 file none of whose possible starts begins as its type does.
    bool NoStartOfItsType(const TFileInfo &FileInfo) const;
    // What a deleted file written from its first cluster must say of it (DeletedFirstClusterDoubt):
    // empty when nothing needs saying.
    QString DeletedDataDoubt(const TFileInfo &FileInfo) const;
    // What a deleted file must say of other deleted entries that begin at its first cluster
    // too (FATClaimedDataDoubt, e_uFATClaims.h): empty when none does.
    QString ClaimedDataDoubt(const TFile &aFile) const;
    // Who holds a cluster now: free, a live file (Owner: its found-file id, or
    // TFATLiveOwners::kRoot), the table alone, or none of the data area.
    TClusterUse ClusterUse(const TDriveInfo &d, int aDriveNumber, Int64 Cluster, std::int64_t *Owner = nullptr) const;
    // How a typed file's data read from a start ends, as its type's row says, best first:
    // its end pattern ends the data exactly at its size; it is followed by nothing but zeros
    // to the end of the last cluster (a camera's padding, or a shorter file's slack); it lies
    // elsewhere in the data's last sector; not there.
    enum class TDataEnd : uint8_t { None, InLastSector, Padded, Exact };
    // How the data of a typed file read from its first cluster ends (EndsAsItsType, among its
    // starts as the search ranks them); nothing when the row has no end pattern or the file no
    // row.
    std::optional<TDataEnd> DataEndsAsItsType(const TFileInfo &FileInfo) const;
    // Some of the file's clusters lie past the end of a cut image.
    bool DataPastEnd(const TFileInfo &FileInfo) const;
    // What a walk of a file's chain met (RunsFrom): for a live file, where the table's chain
    // broke and the other copy's went on (OtherAt, OtherWhy: the first such cluster), where
    // both copies broke it before its size and the rest began to be read as contiguous
    // (RestAt, RestWhy, RestByte: the byte of the file the rest begins at; RestLead: where the
    // other copy's value there led, RestLeadTo: the cluster it names, where it led into a
    // chain the table holds or back into its own); for a deleted
    // file, whether it was read through its own chain in the other copy (Own), and whether
    // that chain held all it needs (OwnReaches; else OwnEndsAt: its last cluster taken).
    struct TChainNote {
        Int64 OtherAt = -1;
        TChainEnd OtherWhy = TChainEnd::None;
        Int64 RestAt = -1;
        TChainEnd RestWhy = TChainEnd::None;
        // What the other copy holds there, where it holds no way on (None: there is no other
        // copy, or its entry could not be read).
        TChainEnd RestOtherWhy = TChainEnd::None;
        Int64 RestByte = -1;
        TOtherLead RestLead = TOtherLead::On;
        Int64 RestLeadTo = -1;
        bool Own = false;
        bool OwnReaches = false;
        Int64 OwnEndsAt = -1;
    };
    // The runs of data Size bytes long read from First, as GetFileRuns reads a found file's
    // (Deleted: as a deleted file's), and what the walk met.
    std::vector<TRun> RunsFrom(int aDriveNumber, Int64 First, Int64 Size, bool Deleted, TChainNote *Note = nullptr) const;
    // Whether a deleted file's start begins a chain in the other copy that may be its own: its
    // first cluster is free in the table, begins a chain there that no other entry of it
    // names, and the file needs more than that cluster. It is read through it where the chain
    // is its (OwnChainFor).
    bool OwnChainInOtherCopy(const TDriveInfo &d, int aDriveNumber, Int64 First, Int64 Size) const;
    // Whether the deleted file of Size bytes from First is read through that chain: it begins
    // one, and no other deleted entry that begins there fits it better (e_uFATReadFrom.h).
    bool OwnChainFor(const TDriveInfo &d, int aDriveNumber, Int64 First, Int64 Size) const;
    // The next cluster of a live chain after Cluster: the table's value where it names a
    // data cluster; where it breaks the chain (End says how), the other copy's value of
    // Cluster where that names one (FromOther) and Lead says it leads on, unless the chain is
    // wanted no further (an end mark ends a folder's, and a file's once its size is reached).
    // Led: where Lead said the other copy's value leads (On where it was not asked). An empty
    // Lead knows of no chain (while the analysis runs). 0: the chain ends.
    Int64 LiveNext(const TDriveInfo &d, Int64 Cluster, TChainWant Want, TChainEnd &End, bool &FromOther,
                   const std::function<TOtherLead(Int64)> &Lead, TOtherLead *Led = nullptr) const;
    // Why the table's value Value of Cluster ends a chain (None where it names a data cluster).
    TChainEnd ChainEndAt(const TDriveInfo &d, Int64 Cluster, Cardinal Value) const;
    // How many clusters the other copy's chain from First holds, counted up to Bound: it ends
    // at a value that names no data cluster, or at a cluster it passed already.
    Int64 OtherChainLength(const TDriveInfo &d, Int64 First, Int64 Bound) const;
    // The deleted file (its id) whose chain the other copy holds from Cluster: Cluster is free
    // in the table, a deleted entry of the map (Owners) begins there and the other copy's chain
    // from it has as many clusters as that entry's size. -1: none.
    std::int64_t DeletedChainAt(const TDriveInfo &d, const TFATLiveOwners &Owners, Int64 Cluster) const;
    // Why the other copy's entry of Cluster ends a chain: None where it names a data cluster,
    // where there is no other copy, or where its entry could not be read.
    TChainEnd OtherCopyEnd(const TDriveInfo &d, Int64 Cluster) const;
    // The other copy of the drive's table (e_uFATCopies.h), made when first asked where the
    // table was not read in this session (an analysis file); null for a volume with one copy.
    TFATOtherCopy *OtherCopyOf(const TDriveInfo &d) const;
    // The other copy's entry of Cluster; nothing where there is no other copy or its sector
    // could not be read.
    std::optional<Cardinal> OtherCopyEntry(const TDriveInfo &d, Int64 Cluster) const;
    // Whether an entry of the other copy names Cluster (it is not the start of a chain there).
    bool OtherCopyNames(const TDriveInfo &d, Int64 Cluster) const;
    // Some of the clusters First .. First + Count - 1 are free in the table but held by a live
    // chain: one of the table's broken at that free entry, or (with OtherHeld) one read on in
    // the other copy. A deleted file's data is not read from them, unless it begins in those
    // the other copy gives (a claim, no proof: TFATLiveOwners::OtherHeld).
    bool HeldWhileFree(const TDriveInfo &d, int aDriveNumber, Int64 First, Int64 Count, bool OtherHeld = true) const;
    // What a file written from a chain that the other copy of the table gave must say of it:
    // a live file whose chain broke in the table and went on in the other copy, a deleted one
    // read through its own chain there. Empty when neither.
    QString CopiesDifferDoubt(const TFile &aFile) const;
    // What a live file must say whose chain both copies break before its size (a free entry,
    // a reserved value, a value past the volume: the rest is read as contiguous), or whose
    // chain reaches its size in a cluster both copies have free (e_uFATChainIntoFree.h), or
    // that runs into another live chain, or that another live chain runs into; and a file
    // whose entry is live but whose first cluster both copies have free (listed and read as
    // deleted). Empty when none of these.
    QString BrokenChainDoubt(const TFile &aFile) const;
    // What a live folder read on past its broken chain must say (TFolderRest): where its chain
    // breaks, over how many clusters its listing is read on, where and why the read-on stopped
    // when it is read only in part, and the files read from its clusters too; where its chain
    // did not break before its listing ended but the table has clusters of it free, only those
    // files. Empty when neither.
    QString FolderRestDoubt(const TFile &aFile) const;
    // What the root of a drive the last analysis read only in part says, as a folder's line
    // does: its listing lost (it holds no entry while the table holds chains no entry names),
    // or the FAT32 root's chain broken (FolderRestDoubt). Empty when neither.
    QString RootRestDoubt(int aDriveNumber) const;
    // A found file whose directory entry is live but whose first cluster the table has free, in
    // both copies: listed as deleted, and read as the rest of a live chain both copies break is,
    // from its first cluster (RunsFrom with Deleted false).
    bool FreeStartOf(std::int64_t Id) const { return FFreeStarts.count(Id) != 0; }
    // A found file or folder whose long name was there only in part (its listing read in
    // pieces): it is listed under its short name, and says so (LongNameDoubt).
    // So too a live short entry that begins a cluster the read-on took with no parts of its own
    // before it, whose name looks made from a long one (ShortNameLooksMade): its long name may
    // have lain in a cluster not read, and it says that it may.
    bool LongNameCut(std::int64_t Id) const { return FCutNames.count(Id) != 0; }
    QString LongNameDoubt(const TFile &aFile) const;
    // A live folder whose first cluster another live folder entry names too (A and B naming
    // one listing, neither inside it): nothing shows which name is its own, so its files are
    // written under each, and each says so, naming the others. Empty where no other names it.
    QString SharedListingDoubt(const TFile &aFile) const;
    // A live folder whose chain both copies break before its listing ends (a free entry, a
    // reserved value, a value past the volume: not an end mark): its listing is read on as
    // contiguous from there, as a file's rest is, over the clusters that the volume gives to no
    // other folder or file (e_uFATFolderReadOn.cpp), while they hold folder entries
    // (HoldsFolderEntries). At: the cluster whose entry breaks the chain (-1: its chain did not
    // break before its listing ended, but the table has clusters of it free); Why, OtherWhy:
    // what the table and the other copy hold there; Runs: all the clusters its listing was read
    // from, in order; Byte: where the rest begins in them. Stop: why the read-on ended, StopAt:
    // the cluster it ended at (-1: none was left); InPart: the listing was not shown to end
    // (the folder is among the drive's folders read in part).
    enum class TListingStop : uint8_t {
        Ended,      // an entry of zeros after entries of it, or the end mark of the chain of its cut-off tail
        NoEntries,  // the cluster holds no folder entries, or could not be read
        Zeros,      // the cluster begins with an entry of zeros: no proof that the listing ended
        Contested,  // the listing of another folder whose chain breaks may go on there as well
        Unread,     // the cluster could not be read
        Nothing,    // no cluster is left that no other folder or file holds
        Passed,     // it passed as many clusters others hold as a read-on may in one step
    };
    // What ended a live folder's walk along its own chain before its listing showed its end
    // (its folder is then read only in part): its chain leads (at FaultAt, to FaultTo) into a
    // cluster another chain leads into too, or that another folder's listing begins at or was
    // read from; back into itself; into a cluster the table has free; into one that holds no
    // folder entries; or entries follow a stretch of zeros in its listing (FaultAt: the cluster
    // holding them; listed, as the chain holds them); or its first cluster (FaultAt) holds no
    // "." and ".." and another chain holds it (nothing of it is listed).
    enum class TListingFault : uint8_t { None, Crossed, Loops, LeadsFree, NoEntries, ZerosStretch, NotItsStart };
    struct TFolderRest {
        Int64 At = -1;
        TChainEnd Why = TChainEnd::None;
        TChainEnd OtherWhy = TChainEnd::None;
        Int64 Byte = 0;
        std::vector<TRun> Runs;
        bool InPart = false;
        TListingStop Stop = TListingStop::Ended;
        Int64 StopAt = -1;
        Int64 Passed = 0;  // clusters others hold passed in the step it stopped at (Stop Passed)
        TListingFault Fault = TListingFault::None;
        Int64 FaultAt = -1, FaultTo = -1;
        bool FaultToListing = false;  // Crossed: FaultTo holds folder entries
    };
    // The rest of the live folder whose listing begins at FirstCluster (the FAT32 root's too),
    // as the drive's last analysis read it; null where its chain did not break so.
    const TFolderRest *FolderRestOf(int aDriveNumber, Int64 FirstCluster) const;
    bool IsClusterBad(int aDriveNumber, Cardinal Value) const;
    bool IsClusterEOF(int aDriveNumber, Cardinal Value) const;

private:
    std::atomic<unsigned> FTableGeneration{0};

    int FDrive = -1;  // drive of the running analysis
    bool FWalking = false;
    std::unordered_set<Cardinal> FAnalysed, FWaiting, FWalkedClusters;
    std::unordered_set<Cardinal> FDeletedFolders;  // first clusters of the deleted folders queued
    // Found files (ids, never reused) whose directory entry is live but whose first cluster
    // the table has free (in both copies): listed and read as deleted, and named for it.
    std::unordered_set<std::int64_t> FFreeStarts;
    // LongNameCut, and what shows it: parts of its long name there but not whole, parts with its
    // checksum there but all marked deleted, or only its short name looking made from a long one
    // where it begins a piece of its listing read on or follows a stretch of zeros.
    enum class TCutName : unsigned char { Pieces, DeletedParts, ReadOn, AfterZeros };
    std::unordered_map<std::int64_t, TCutName> FCutNames;
    // The next entry listed begins a cluster the read-on took, or follows a stretch of zeros
    // (FClusterStartWhy): a long name whose parts lay before it may have been elsewhere.
    bool FClusterStart = false;
    TCutName FClusterStartWhy = TCutName::ReadOn;
    // How many entries of the table name each cluster, up to two (bit vectors: once, twice),
    // made before the walk: a chain that leads into a cluster another chain leads into too
    // crosses it.
    std::vector<std::uint64_t> FNamedOnce, FNamedTwice;
    void CountNamedClusters(const TDriveInfo &d);
    int NamedCount(Int64 Cluster) const;
    // Deleted folders found, walked once every live folder of the queue is (a live folder that
    // begins at the same cluster is the one whose listing it is).
    std::vector<Cardinal> FDeletedWaiting;
    // Live folders' first clusters, with the id of the first live entry found naming each (-1
    // until it is listed): a deleted folder entry that names one is not its parent.
    std::unordered_map<Cardinal, std::int64_t> FLiveFolders;
    // The live folder entries (ids, in the order found) that name one first cluster, by drive
    // and cluster, where more than one does (SharedListingDoubt); NoteLiveFolderName keeps them.
    std::map<std::pair<int, Int64>, std::vector<std::int64_t>> FSharedListings;
    void NoteLiveFolderName(Cardinal FirstCluster, std::int64_t Id);
    // Whether a live folder's listing, ended by an entry of zeros at entry Zero of cluster c
    // (Bytes), goes on with live entries after them in its own chain; Resume gets where (the
    // cluster, its bytes and the entry to go on from).
    bool EntriesAfterZeros(const TDriveInfo &d, Cardinal c, const QByteArray &Bytes, Int64 Zero, Cardinal &ResumeAt,
                           QByteArray &ResumeBytes, Int64 &ResumeEntry);
    // The live folders read on past a broken chain, or with clusters the table has free, by
    // drive and first cluster (TFolderRest).
    std::map<std::pair<int, Int64>, TFolderRest> FFolderRests;
    // A folder whose listing had not ended where its chain broke (e_uFATFolderReadOn.cpp): a
    // live one waits to be read on until every folder whose chain holds has been walked; a
    // deleted one read in its first cluster, which its listing filled, is read on no further,
    // but its listing may go on after it as well, so it contests the clusters it would take.
    struct TPendingListing {
        Cardinal F = 0;      // its first cluster
        Int64 Parent = 0;    // its children's parent number
        Int64 DotDot = 0;    // what its subfolders' ".." entries give for it (0: the root)
        bool Live = true;
        bool Done = false;
        bool EndMark = false;  // its chain ended at an end mark with its last cluster full
        bool FreeInTable = false;  // the table has clusters of its listing free (in both copies)
        Int64 Last = 0;      // the last cluster read of it in its order
        bool InTail = false; // Last lies in the chain of its cut-off tail, which the table holds
        TLFNs Parts;         // long-name parts its last cluster left open
        int OpenSeq = 0;     // the order number of the last of them (0: none is open)
        int OpenSum = 0;     // and their checksum
        TFolderRest Rest;
    };
    std::vector<TPendingListing> FPending;
    // Live folders whose walk along their own chain ended in a fault (ChainFault): their
    // listings may go on in a chain no entry names, which is then no other listing's tail.
    std::vector<TPendingListing> FBrokenChains;
    // Clusters of one listing, at most, against looping or hostile chains.
    static constexpr int kMaxChainClusters = 8193;
    // Clusters that the volume gives to another folder or file than a folder read on: walked,
    // queued, a found entry's first cluster, named by an entry of either copy of the table; one
    // bit each, made when the first listing is read on.
    std::vector<std::uint64_t> FReadOnHeld;
    std::unordered_set<Cardinal> FContested;  // clusters two listings read on may go on in
    size_t FWaitingHead = 0;
    TLFNs FParts;
    Int64 FRootEntries = 0;  // entries of the root the walk took (named or a volume label)

    // The table's entry of the cluster is not 0 (a file, a lost chain or a damaged table).
    static bool IsClusterInUse(const TDriveInfo &d, Int64 Cluster);
    // A live file's or folder's chain holds the cluster (e_uFATLiveOwners.h).
    bool HeldByLiveFile(const TDriveInfo &d, int aDriveNumber, Int64 Cluster) const;
    // One entry's candidate search: where it stands and what it found so far.
    struct TCandidateSearch;
    enum class TCandidateLook : uint8_t;
    // Whether the entry is searched at all; fills Search when it is.
    bool StartCandidateSearch(const TFileInfo &FileInfo, TCandidateSearch &Search) const;
    // Whether cluster c is a candidate whose first sector is to be looked at (constant time).
    bool IsCandidateToLook(const TDriveInfo &d, const TCandidateSearch &Search, Int64 c) const;
    bool WholeRunFree(const TDriveInfo &d, const TCandidateSearch &Search, Int64 c) const;
    // What a candidate's first sector says (an empty one: the read failed). The one rule of
    // the per-file search and of the search over many files.
    TCandidateLook LookAtCandidate(const TDriveInfo &d, int Row, Int64 c, const QByteArray &FirstSector) const;
    void TakeCandidate(const TDriveInfo &d, TCandidateSearch &Search, Int64 c, TCandidateLook Look) const;
    // Several starts of a type whose row has an end pattern: the last sector of each decides
    // their order (Ends: per start, how the data read from it ends, as EndsAsItsType says).
    static bool NeedsEndCheck(const TCandidateSearch &Search);
    static void OrderByEnd(TCandidateSearch &Search, const std::vector<char> &Ends);
    static void FinishCandidateSearch(TFileInfo &FileInfo, const TCandidateSearch &Search);
    // The volume sectors, in file order, that hold at least the last Want bytes of Size bytes
    // of a deleted file read from First and the rest of the cluster holding its last byte;
    // FileEnd: where the file's data ends in them. false when the data ends before.
    bool DataTailSectors(int aDriveNumber, Int64 First, Int64 Size, Int64 Want, std::vector<Int64> &Sectors,
                         Int64 &FileEnd) const;
    // How the data ends in Tail (its bytes through the end of its last cluster, the data's
    // own ending at FileEnd): Exact where the row's end pattern ends the data, Padded where
    // only zeros follow it to the end of the cluster (Zeros: how many of them lie before
    // FileEnd), InLastSector where it lies elsewhere in the last sector (or just before it
    // when the last sector holds a few bytes), None not there. The one test of the end pattern.
    static TDataEnd EndsAsItsType(int Row, const QByteArray &Tail, Int64 FileEnd, Int64 BytesPerSector,
                                  Int64 *Zeros = nullptr);
    // How the data of Size bytes read from start c ends (Tail and FileEnd as EndsAsItsType
    // takes them); where c is one of several starts, a mark followed by zeros that ends exactly
    // at the size of another deleted entry whose starts include c is that entry's end, not
    // this file's (None). The one rank of a start, for one file and for many.
    TDataEnd EndOfStart(int aDriveNumber, int Row, Int64 c, Int64 Size, const QByteArray &Tail, Int64 FileEnd,
                        bool Several) const;
    // Another deleted entry of the drive, Size bytes long, whose starts include c (the search
    // found or would find it there: its type begins at c, or its entry names c).
    bool StartOfAnotherEntry(const TDriveInfo &d, int aDriveNumber, int Row, Int64 c, Int64 Size) const;
    // How many of the data's last bytes the end test looks at: those in its last cluster and
    // the sector before.
    static Int64 EndWindow(const TDriveInfo &d, Int64 Size);
    // EndOfStart of the data read from First, read for one file.
    TDataEnd EndOfDataRead(int Row, int aDriveNumber, Int64 First, Int64 Size, bool Several) const;
    // Reads the volume sectors (ascending) in few large reads and hands each to Take, by index.
    void ReadSectorsInOrder(const TDriveInfo &d, const std::vector<Int64> &Sectors,
                            const std::function<void(size_t, const QByteArray &)> &Take) const;
    // A searched entry none of whose starts was found before the missing part of a cut image.
    bool SearchLostWithCutPart(const TFileInfo &FileInfo) const;
    // Where a live chain broken in both copies goes on (RunsFrom): the table's value where it
    // names a cluster no live chain holds (the chain's own tail, cut off from it where the
    // table lost the entries between), else the next cluster after Cluster that no live chain
    // holds and the walk has not taken (while the analysis runs, when the live chains are not
    // known yet, none the table has in use). 0: none is left.
    Int64 RestNext(const TDriveInfo &d, int aDriveNumber, Int64 Cluster, const TFATClusterSet &Taken) const;
    QByteArray CandidateFirstSector(const TDriveInfo &d, Int64 c) const;
    bool ClusterHoldsOnlyZeros(const TDriveInfo &d, Int64 Cluster) const;
    void ReadVolumeName(TDriveInfo &d);
    bool IsFirstClusterFree(const TDriveInfo &d, Int64 Cluster) const;
    bool IsDirectoryCluster(const TDriveInfo &d, const Byte *p, Int64 size, bool Root) const;
    // Walks the FAT12/16 fixed root; gives the bytes read of it.
    QByteArray WalkFixedRoot(TDriveInfo &d);
    void WalkDirectoryChain(const QByteArray &First, Cardinal F);
    // Lists the entries of one cluster of a listing (the "." and ".." entries when First) from
    // entry From; true when an entry of zeros ended the listing in it (ZeroAt: that entry).
    bool ListCluster(const QByteArray &Bytes, Int64 Parent, bool First, bool Root, Int64 From = 0,
                     Int64 *ZeroAt = nullptr);
    // Reads on the listings whose chains broke (FPending), in rounds, walking the folders they
    // name as they are found (e_uFATFolderReadOn.cpp).
    void ReadOnListings();
    // What the clusters a read-on may go into must not be: FReadOnHeld's bits of Count
    // clusters from Cluster, set.
    void HoldForReadOn(Int64 Cluster, Int64 Count = 1);
    // A live entry's start, and where its first cluster is free (in both copies) the clusters
    // its data is read from as contiguous.
    void HoldEntryForReadOn(const TFileInfo &Info, bool FreeStart);
    // The folder (as its subfolders' ".." entries give it: 0 the root, else its first
    // cluster) whose listing the cluster's entries are: -1 where no subfolder says, -2 where
    // they disagree.
    Int64 ListingOwner(const TDriveInfo &d, const QByteArray &Bytes);
    // Keeps a pending listing's place after the cluster Bytes (c) was read of it.
    void NoteListingEnd(TPendingListing &p, Int64 c, const QByteArray &Bytes);
    void KeepFolderRest(const TPendingListing &p);
    // Ends a live folder's walk along its chain in part, for Fault (TFolderRest).
    void ChainFault(TPendingListing &p, TListingFault Fault, Int64 At, Int64 To);

    // Processes one entry; false when it was rejected (AllZeros tells why).
    bool ProcessDirEntry(const Byte *entry, Int64 Parent, bool &AllZeros);
    // Whether a deleted folder's first cluster still holds its own directory: Own (its
    // FirstCluster set, on FAT32 to the high half found), Gone (no directory of its own
    // is there, or the cluster is impossible), PastEnd (past the end of a cut image: the
    // folder is marked damaged).
    enum class TFolderListing { Own, Gone, PastEnd };
    TFolderListing DeletedFolderListing(TFileInfo &Info, Int64 Parent);
    // A deleted FAT32 folder whose first cluster lost its high half: the candidate that holds
    // its own directory.
    TFolderListing RecoverFAT32FolderCluster(TFileInfo &Info, Int64 Parent);
    bool IsOwnDirectory(const TDriveInfo &d, const QByteArray &Sector, Int64 Cluster, Int64 Parent) const;
    void QueueFolderCluster(Cardinal c, bool Deleted = false);
    // A folder (by its children's parent number) whose clusters lie past the end of a cut image.
    void MarkFolderDamaged(Int64 Parent);
    // A root that lists nothing while the table holds other chains is read in part.
    void RootLost();
    std::map<int, QString> FRootLines;  // RootRestDoubt of roots whose entries were lost, by drive
    // The analysis cannot read the volume (Why: its boot sector, its root folder): said on the
    // drive, and its root is named as read in part.
    void VolumeUnread(const QString &Why);
    // Whether the root folder read into Root (its first cluster, or the fixed root) holds what
    // a root does; Why says what speaks against it. Called after the walk over it.
    bool RootLooksRead(const QByteArray &Root, Int64 Sector, QString &Why) const;
    // Some of Count sectors from RelSector (relative to the volume) lie past the end of a cut image.
    bool SectorsPastEnd(const TDriveInfo &d, Int64 RelSector, Int64 Count) const;
    void MarkClusterAnalysed(Cardinal c);
    void ProcessWaitingClusters();
    // Reads Count clusters from c into a buffer; empty on a failed or short read.
    QByteArray ReadClusters(const TDriveInfo &d, Int64 c, Int64 Count) const;
    QByteArray ReadVolumeSectors(const TDriveInfo &d, Int64 RelSector, Int64 Count) const;
    // Entries of a table (or of copy FATNumber on the volume) that hold a value no sound
    // table holds at a data cluster.
    Int64 ImpossibleEntries(const TDriveInfo &d, const std::vector<Cardinal> &Table) const;
    Int64 ImpossibleEntriesOfCopy(const TDriveInfo &d, int FATNumber) const;
    // Count sectors of the volume from RelSector, read for the table: a read that fails is
    // tried again sector by sector, a sector that still fails is left zeros and listed in
    // Unread (as IndexBase + its place). Sectors past the end of a cut image are not there:
    // the bytes end before them (empty when none is there).
    QByteArray ReadTableSectors(const TDriveInfo &d, Int64 RelSector, Int64 Count, Int64 IndexBase,
                                std::vector<Int64> *Unread) const;
    // Keeps the other copy of the table just read from copy Read (Unread: the sectors of that
    // copy that could not be read), for the chains that need it (e_uFATCopies.cpp).
    void SetUpOtherCopy(TDriveInfo &d, int Read, std::vector<Int64> Unread);
    // Reads Count sectors of the other copy from its sector First into Values (entries from
    // FirstEntry), as the table's are decoded.
    bool ReadOtherCopyEntries(const TDriveInfo &d, const TFATOtherCopy &Other, Int64 FirstEntry, Int64 Count,
                              std::vector<Cardinal> &Values) const;
};

// The process-wide FAT reader.
extern TFAT FAT;

// Lets the drive list learn FAT drives' layout from this reader. Done when the module is
// loaded; programs call it once at start-up so that it holds whichever parts they link.
void InstallFATReader();

// The FAT entry values of a drive's file system: the bad-cluster mark (values above it
// end a chain); 0 for a drive that is not FAT.
Cardinal FATBadClusterMark(TDriveSystem system);

// Decodes entries of a FAT copy: Bytes hold Size bytes of the copy from ByteOffset; entries from cluster 2
// up to Table.size() - 1 are filled where their bytes lie inside Bytes.
void DecodeFATEntries(TDriveSystem system, const Byte *Bytes, Int64 Size, Int64 ByteOffset, std::vector<Cardinal> &Table);
