#pragma once
// What the files of a FAT volume are read from where no live chain of the table holds it: the
// rest of a live file whose chain both copies break (read on as contiguous, TFAT::RestNext), a
// live entry whose chain both copies have free from its first cluster (read as contiguous from
// there, as a rest is), the clusters a live file's chain reaches only through the
// other copy where the table breaks it (TFAT::LiveNext), the clusters a deleted file is
// read from through its own chain in the other copy (TFAT::OwnChainInOtherCopy), and every
// cluster a live folder's listing is read from that the table has free (TFAT::FolderRestOf).
// None is proof that a cluster is taken: only a live chain of the table is (e_uDeletedData.h),
// so no file is refused for them. But a file read from a cluster another file is read from
// too holds one of their bytes there: both are named, with the bytes.
//
// Where several deleted entries begin at the start of such a chain, the chain is the one whose
// size it fits (its cluster count is the size's); the others are read as any deleted file is,
// from their start over the free clusters after it. Where none fits, each is read through it.
//
// Made once per reading of the table and generation of the found-file list, when first asked:
// the runs of the few files read so (the live-owner map noted the live ones; the deleted ones
// are looked at in the order of their starts, so the other copy is read in order), then, only
// where there are any, one walk of the data of every deleted file read from its start over the
// free clusters (as far as the index does not hold it as that file's already), which keeps for
// each file of the index the parts other deleted files read from it. A file's own line asks
// its own runs against the index: the runs that begin at one cluster are one slice of the
// sorted runs, counted without a walk over them and walked only as far as the line names
// them, so thousands of chains that end in one stretch cost each file a few look-ups, not a
// walk of the others. User-interface thread only, as the table's other
// readers.
#include "engine/e_uDeletedData.h"
#include "engine/e_uTypes.h"
#include "engine/fat/e_uFAT.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

struct TDriveInfo;

struct TFATReadFrom {
    enum class TWay : std::uint8_t {
        Rest,           // a live file's rest past a chain both copies break
        OtherCopy,      // a deleted file's own chain in the other copy
        FreeStart,      // a live entry whose chain is free from its first cluster: all of its data
        LiveOtherCopy,  // a live file's chain where only the other copy holds it
        Listing,        // a live folder's listing where the FAT has its chain free (before any rest)
    };
    struct TRun {
        Int64 First = 0;  // cluster
        Int64 Count = 0;
        std::int64_t Id = 0;  // the found file's id
        Int64 Byte = 0;       // the byte of that file's data the run begins at
        TWay Way = TWay::Rest;
    };
    // By first cluster, then file, then length; runs of two files may overlap (two rests read
    // over one stretch, chains of the other copy that end in one).
    std::vector<TRun> Runs;
    // Starts of a chain in the other copy at which several deleted entries begin, and the
    // cluster count of that chain where the size of one of them fits it (-1: none does).
    struct TSharedStart {
        Int64 Cluster = 0;
        Int64 Fits = -1;
        bool operator<(const TSharedStart &o) const { return Cluster < o.Cluster; }
    };
    std::vector<TSharedStart> SharedStarts;
    // A part of a file of Runs (Owner) that a deleted file (Reader) is read from too, walking
    // from its start over free clusters: the bytes of the owner's data. Sorted by owner, then
    // by first byte and reader, so that a line joins them as it joins every part.
    struct TCrossing {
        std::int64_t Owner = 0;
        std::int64_t Reader = 0;
        Int64 FirstByte = 0;
        Int64 LastByte = 0;
    };
    std::vector<TCrossing> Crossings;
    // Per owner (sorted), what its line adds for the parts read from it that are not kept in
    // Crossings: those of the walks begun once kCrossingsKept parts are kept (a hostile card
    // of thousands of walks over thousands of chains; the walk the bound falls in is kept
    // whole, so that no part is cut in two). Each such walk adds the stretches of the owner's
    // bytes it reads, as its parts join where it reads them in order (one where it does not,
    // none where the walked file has runs of the index too: its parts may join those). Other
    // files' parts the line does not hold may lie between: the count is the least there are,
    // and an owner listed here says so ("at least"), even with a count of 0.
    std::vector<std::pair<std::int64_t, size_t>> MoreCrossings;
    static constexpr size_t kCrossingsKept = size_t(1) << 20;
    // The size of each file of Runs, where it ends inside its last cluster (a part past its
    // size is no part): for Cross, let go by FinishCrossings.
    std::unordered_map<std::int64_t, Int64> Sizes;

    // Whether a deleted file of Size bytes (Clusters of them) whose start First begins a chain
    // in the other copy is read through it: unless other entries begin there too and one of
    // them fits the chain, not this one.
    bool ChainIsFor(Int64 First, Int64 Clusters) const;
    // The parts of clusters [First, First + Count) that runs of files other than Self are read
    // from, each clipped, with the run it lies in.
    struct TPart {
        Int64 First;
        Int64 Count;
        const TRun *Run;
    };
    std::vector<TPart> PartsIn(Int64 First, Int64 Count, std::int64_t Self) const;
    // The crossings kept for Owner, and what its line adds for those not kept (MoreCrossings).
    std::pair<const TCrossing *, const TCrossing *> CrossingsOf(std::int64_t Owner, TMoreParts &More) const;
    bool Empty() const { return Runs.empty(); }
    // Sorts the runs and works out what the look-ups need; call after the last run is added.
    void Finish();
    // The parts of the files of Runs that the deleted file Reader is read from, walking as
    // Walk from byte From of its data on (the bytes before are the index's as its own): each
    // a crossing of the file whose part it is, kept while fewer than Kept are (tests lower
    // the bound). After Finish; then FinishCrossings.
    void Cross(std::int64_t Reader, const std::vector<TFAT::TRun> &Walk, Int64 From, Int64 ClusterBytes,
               size_t Kept = kCrossingsKept);
    void FinishCrossings();
    // What the file Self, its data read as FileRuns (Size bytes, clusters of ClusterBytes),
    // must say of the others: the parts of its data that runs of other files lie in, and its
    // crossings, as its line joins them (ClaimedClustersParts): the first kClaimsNamed, each
    // claim's Key the other file's id, and More, how many parts follow them. TwoCopies: the
    // volume has two copies of the FAT (how a rest is said).
    std::vector<TClusterClaim> ClaimsOf(std::int64_t Self, const std::vector<TFAT::TRun> &FileRuns, Int64 Size,
                                        Int64 ClusterBytes, bool TwoCopies, TMoreParts &More) const;

    // Internal: the furthest end of the runs up to each one, and how many runs up to each one
    // begin where the run before does with its file (the files of the runs that begin at one
    // cluster are counted without a walk).
    std::vector<Int64> Reach;
    std::vector<std::uint32_t> Repeats;
    std::vector<std::int64_t> RunFiles;  // the files of Runs, sorted
    std::unordered_map<std::int64_t, size_t> Beyond;  // MoreCrossings while Cross adds
};

// The index of drive aDriveNumber (whose record is d); an empty one while its analysis runs.
const TFATReadFrom &FATReadFromOf(const TDriveInfo &d, int aDriveNumber);

// What the file Id (its data read as Runs, Size bytes) must say of the files of the index: the
// parts of its data that lie in clusters another file of the index is read from, and, where it
// is one of them, the parts other deleted files are read from too. The parts come as its line
// joins them (ClaimedClustersParts): the first kClaimsNamed, and More, how many follow them
// (those counted and those not kept, then the least there are). Each claim's Key is the other
// file's number in the list. Empty when none.
std::vector<TClusterClaim> FATReadFromClaims(const TDriveInfo &d, int aDriveNumber, std::int64_t Id,
                                             const std::vector<TFAT::TRun> &Runs, Int64 Size, TMoreParts &More);
