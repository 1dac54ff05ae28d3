#pragma once
// One rule for the data of a deleted file, whatever its file system.
//
// Deleting a file gives its clusters back to the volume, and a file written since may have
// taken them. Only a live file proves that: a cluster that a live file's or folder's chain
// (FAT) or run list (NTFS) holds now has that file's bytes, so a deleted file whose first
// data cluster lies there is judged bad, the preview does not show it as the file, and no
// output writes it. The volume's allocation record alone (the FAT's entries, the $Bitmap
// file) proves nothing: a volume not cleanly shut down, or a damaged first FAT, marks clusters
// used that no file holds. Such a start is read as a free one, and the file is written with
// a line that says so. Each file system says who holds a cluster; this rule says what
// follows from it.
#include "engine/e_uTypes.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

enum class TClusterUse {
    Free,        // free in the volume's allocation record
    InUse,       // a live file or folder holds it now (its chain or run list)
    MarkedOnly,  // the allocation record marks it used, but no live file or folder holds it
    Outside,     // no cluster of the volume's data area
    Unknown,     // the allocation record could not be read
};

// Why a deleted file's data cannot be its own, from the use of its first data cluster
// Cluster now; Owner is the path of the live file or folder that holds it (InUse). Empty
// when nothing speaks against it (free, marked only, or its use is not known).
QString DeletedFirstClusterProblem(Int64 Cluster, TClusterUse Use, const QString &Owner = {});

// What a file written from that cluster must say of it: for MarkedOnly, that the volume's
// table marks it used though no file holds it; empty otherwise.
QString DeletedFirstClusterDoubt(Int64 Cluster, TClusterUse Use);

// What a file written from a start that does not begin as its type does must say of it:
// "written, but its start does not begin as a .jpg does: it may hold another file's bytes"
// (the extension of Name, lower-cased).
QString NotItsTypeDoubt(const QString &Name);

// Where a deleted file's data lies in clusters that another file holds or claims. Its bytes
// there are written as they lie (only a live file holding its first cluster refuses it):
// the line names the other file and the bytes, so the user knows which part may be its.
//
// Which of two deleted files wrote the clusters last is told by their times: the one written
// later holds them, unless something wrote them after both. Each entry's latest time (made
// or modified) stands for when it was written: a copy keeps its source's modified time but
// is made now, and a camera makes and modifies a photo at once. That holds only where both
// files' starts are known: a start found by a search over several possible ones (a FAT32
// entry that lost the high half of its first cluster) may never have been the file's, and
// the file may never have lain there at all.
enum class TClaimAge {
    Unknown,  // the times do not tell (equal, or missing), or a start is not known
    Later,    // the other file was written after this one: the bytes are likely its
    Earlier,  // the other file was written before this one: the bytes are likely this one's
};
// How the other file is read from the clusters, where it does not hold them (Live).
enum class TClaimRead : std::uint8_t {
    Start,         // a deleted entry that begins where this file does: it claims them too
    Rest,          // the rest of a live file whose chain both copies of the FAT break
    RestOneCopy,   // the same on a volume with one copy of the FAT
    OtherCopy,     // a deleted file read through its chain in the other copy of the FAT
    Walk,          // a deleted file read from its start over the free clusters after it
    FreeStart,     // a live entry read as contiguous: the FAT has its chain free from its first cluster, in both copies
    FreeStartOneCopy,  // the same on a volume with one copy of the FAT
    LiveOtherCopy, // a live file's chain where only the other copy of the FAT holds it
    Listing,       // a live folder's listing where both copies of the FAT have its chain free
    ListingOneCopy,  // the same on a volume with one copy of the FAT
};
struct TClusterClaim {
    Int64 FirstByte = 0;  // of this file's data
    Int64 LastByte = 0;
    std::int64_t Key = 0;  // the other file (its id or record): parts that follow each other with one Key are one
    bool Live = false;     // a live file holds the clusters now; else another file claims them (Read)
    bool Guessed = false;  // the other's start is one of several its search found
    TClaimAge Age = TClaimAge::Unknown;  // for a deleted one
    TClaimRead Read = TClaimRead::Start;
};
struct TTimeStamp;
// How the other entry's times stand against this one's.
TClaimAge ClaimAge(const TTimeStamp &Mine, const TTimeStamp &Theirs);
// How many parts a line names; the rest it counts.
constexpr size_t kClaimsNamed = 4;
// How many parts a line counts past those it names. AtLeast: not every part could be kept (an
// index that keeps a bounded number of them on a hostile card), and Count is the least there
// are ("and at least 3 more parts"; "and perhaps more parts" where none is sure).
struct TMoreParts {
    size_t Count = 0;
    bool AtLeast = false;
    TMoreParts() = default;
    TMoreParts(size_t aCount, bool aAtLeast = false) : Count(aCount), AtLeast(aAtLeast) {}
    TMoreParts &operator+=(const TMoreParts &o)
    {
        Count += o.Count;
        AtLeast = AtLeast || o.AtLeast;
        return *this;
    }
    // Whether the line says anything of more parts.
    bool Any() const { return Count > 0 || AtLeast; }
};
// "written as it lies, but other files hold or claim its clusters: bytes 262144 to 1310719
// lie in clusters that Pics/Z2.BIN holds now; bytes 0 to 262143 lie in clusters that the
// deleted Pics/Z1.BIN claims too, written later, so they likely hold its bytes". Parts that
// follow each other with the same other file are said as one, the first kClaimsNamed named
// and the rest counted, with More parts the caller left out (each of another file). Name
// gives the other file's path from the volume's root, for the parts a line names only (and
// may set their Age there). Candidates: this file's own start is one of them (a guess), and
// it is written from From. Empty when there are none.
QString ClaimedClustersDoubt(std::vector<TClusterClaim> Claims, const std::function<QString(TClusterClaim &)> &Name,
                             TMoreParts More = {}, const std::vector<Int64> &Candidates = {}, Int64 From = 0);
// The parts of such a line alone ("bytes 0 to 511 lie in clusters that ...; and 3 more parts"),
// for a line that says something else first. Empty when there are none.
QString ClaimedClustersParts(std::vector<TClusterClaim> Claims, const std::function<QString(TClusterClaim &)> &Name,
                             TMoreParts More = {});

// Whether the found file aFileNumber is a deleted file with data, of a type the signature
// table knows, whose prognosis (worked out now when it is pending) is bad. Whatever else
// makes a deleted file's prognosis bad (its start held by a live file, its data past the end
// of a cut image, a size no volume holds) keeps every output from writing it; what is left
// where one writes it is a start that does not begin as its type does. The one judgement of
// it is the prognosis, on every file system. User-interface thread.
bool StartNotOfItsType(int aFileNumber);

struct TDriveInfo;

// Bytes the data area of drive d holds: its clusters that can hold a file's data (FAT), or
// all its clusters (NTFS). 0 when its geometry is not known.
Int64 VolumeDataBytes(const TDriveInfo &d);

// Why an entry of drive d, live or deleted, is damaged by its size alone: the Stored bytes
// that must lie on the volume (Size, less what an NTFS file keeps as sparse ranges; -1:
// Size) are more than the volume's data area holds. No output writes such an entry: what it
// gave would be other files' bytes up to the size it claims. Empty when they fit, or when the
// data area is not known.
QString SizeBeyondVolumeProblem(const TDriveInfo &d, Int64 Size, Int64 Stored = -1);
