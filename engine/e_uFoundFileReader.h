#pragma once
// Reading found files and drives on any thread.
//
// A TFoundFileReader is made on the user-interface thread, where the found-file list and the
// drive list live and change. It copies the entry and works out once where the data lies:
// the cluster chain of a FAT file (a deleted file's data from its first cluster and the free
// clusters after it), the runs of an NTFS stream with its sparse runs, compression units,
// initialized size or resident bytes, the one stretch of a carved file. It also copies what
// reading the drive takes: the path that is opened, the geometry and the tables of a
// compressed or VMware image (shared with other readers and never changed). From then on it
// touches no global state and reads through a source of its own, so readers on several
// threads read at once while the user-interface thread analyses, mounts and removes drives.
//
// A TDriveReader is the same for a whole drive's bytes (from its first sector on), for views
// that show a drive's sectors.
//
// Every read says how it ended: all bytes asked, the end of the data, or a failure with the
// system's error and a message for the user. A failure is never turned into zeros or into an
// early end of data. Results carry the entry's id (TFile::Id), so that a caller who has moved
// on to another file drops results that come late.
#include "engine/e_uFileInfo.h"
#include "engine/e_uGeneral.h"

#include <QByteArray>
#include <QString>
#include <memory>

enum class TReadStatus {
    Ok,         // every byte asked was read
    EndOfData,  // the data ends: the bytes read are all there is from the offset asked
    Failed,     // reading failed after the bytes read; Error and Message say why
    // Every byte asked was placed, but some of them stand for data that does not decode (a
    // compression unit that does not decompress) and are zeros; Message says which. It
    // counts as failed(): a caller that cannot write the zeros and name the file for them
    // leaves the file out, as for any failure; one that can (the save) asks damaged().
    Damaged,
};

// How a read ended.
struct TReadEnd {
    TReadStatus Status = TReadStatus::Ok;
    int Error = 0;    // errno value when Failed
    QString Message;  // when Failed: what could not be read and why, for the user
    bool failed() const { return Status == TReadStatus::Failed || Status == TReadStatus::Damaged; }
    bool damaged() const { return Status == TReadStatus::Damaged; }
};

// What a read gave: the bytes from the offset asked, and how the read ended.
struct TReadBytes {
    TFileId Id = 0;  // the entry read (TFoundFileReader::Id); 0 for a drive
    QByteArray Data;
    TReadEnd End;
};

class TDriveReader;
struct TDriveAccess;

// A run that reads many found files one after another (a save of thousands of small files).
// While one is open on the user-interface thread, the readers made there share the disks and
// images they read: a reader takes an open source of its drive from the run at its first
// read and gives it back when it is released or destroyed, so a disk or image is opened and
// checked once per run, not once per file, and the run closes what it holds when it ends. A
// source still serves one reader at a time, and one whose read failed is closed, not given
// back: the next reader opens the disk again and meets the failure itself.
class TKeptSources {
public:
    TKeptSources();
    ~TKeptSources();
    TKeptSources(const TKeptSources &) = delete;
    TKeptSources &operator=(const TKeptSources &) = delete;

    struct TShared;  // what the run holds; readers that outlive the run give back to nothing
    // What the run open on the calling thread holds; null when none is open.
    static std::shared_ptr<TShared> Current();

    static constexpr std::size_t kKeptSources = 8;

private:
    std::shared_ptr<TShared> m_shared;
    TKeptSources *m_outer = nullptr;
};

class TFoundFileReader {
public:
    // Made on the user-interface thread from the found-file list's entry aFileNumber;
    // ADSNumber -1 reads the main data, k >= 0 the k-th stream of an NTFS file. A number
    // that names no entry makes a reader whose reads fail.
    explicit TFoundFileReader(int aFileNumber, int ADSNumber = -1);
    // The same from a copy of an entry (a save trying another first cluster), read under Id
    // (the entry's own, aFile.Id, where the copy stands for it).
    TFoundFileReader(const TFile &aFile, int ADSNumber, TFileId Id);
    ~TFoundFileReader();
    TFoundFileReader(const TFoundFileReader &) = delete;
    TFoundFileReader &operator=(const TFoundFileReader &) = delete;

    // The entry's id (TFile::Id): stays with the entry while the list is renumbered; 0 when
    // the reader was made for no entry.
    TFileId Id() const { return m_id; }
    int ADSNumber() const { return m_ads; }
    // The entry as it was copied (name, size, flags).
    const TFile &File() const { return m_file; }
    // Bytes of the data: the entry's size for the main data, the stream's size for a stream.
    // Reads end earlier where the file system keeps less (a chain shorter than the size).
    Int64 Size() const { return m_size; }
    // The ranges that hold no data on the drive (sparse runs, past the initialized size;
    // they read as zeros), and damage that keeps the data from being read at all.
    TDataLayout Layout() const;
    // The bytes of the data that hold data: Size() less the holes of Layout(). The room the
    // file takes on a target that keeps holes as holes (sparse runs and the range past the
    // initialized size are set as a length there, never written).
    Int64 StoredBytes() const;
    // Why the data is known to be wrong, for the user (Layout().Damage without the holes):
    // written out it would not be the file. Empty when nothing speaks against the data.
    QString Damage() const;
    // Any thread. Reads and decodes the compression units from the file's start while their
    // packed clusters add up to no more than MaxPackedBytes, and says which unit first does not
    // decompress (as a read of it says); empty when none of those does. Complete tells whether
    // every unit of the file was decoded.
    QString UndecodedUnit(Int64 MaxPackedBytes, bool &Complete) const;

    // Any thread, also several at once. Reads up to Size bytes from byte Offset into Buffer;
    // Got tells how many were placed there.
    TReadEnd ReadInto(Int64 Offset, void *Buffer, Int64 Size, Int64 &Got) const;
    TReadBytes Read(Int64 Offset, Int64 Size) const;
    // Any thread. Closes the disk or image the reads opened (gives it back to the run it came
    // from, TKeptSources); the next read opens it again. For callers that hold many readers,
    // each read in its turn.
    void Release() const;

    // Whether a reader made now for aFile and ADSNumber would read the same (the entry, its
    // drive and the file system's tables unchanged), so that a reader can be kept for a file
    // read piece after piece. User-interface thread.
    bool IsCurrentFor(const TFile &aFile, int ADSNumber) const;

private:
    struct TMap;
    void Prepare();
    // Marks the data damaged where it reaches past the end of a cut image.
    void NoteDataPastEnd();
    // Marks the entry damaged when the bytes its size claims on the volume are more than the
    // volume's data area holds (SizeBeyondVolumeProblem).
    void NoteSizeBeyondVolume();

    TFile m_file;
    int m_ads = -1;
    TFileId m_id = 0;
    Int64 m_size = 0;
    std::unique_ptr<TDriveReader> m_drive;
    std::unique_ptr<TMap> m_map;
};

// The room the found file aFileNumber's main data takes on a target that keeps holes: its
// reader's StoredBytes(), the one measure every output that keeps holes judges by. 0 for a
// folder and a wrong number. User-interface thread.
Int64 FoundFileStoredBytes(int aFileNumber);

// Why the found file aFileNumber, as the list holds it now, is not written out: its reader's
// Damage(), the reason every output gives and the list, the status bar, the preview and the
// properties show. Empty for a folder, a wrong number and a file nothing speaks against.
// User-interface thread.
QString FoundFileDataProblem(int aFileNumber);

// Why a found file that is written out may not hold its own bytes, each kind named on a line
// of its own by the outputs (the finish page, the bench tool) and shown by the list's hint,
// the status bar and the properties beside the prognosis. The file is written all the same.
enum class TFileDoubtKind {
    None,
    Record,      // its NTFS record was written only in part or its header is broken
    NotItsType,  // none of its possible starts begins as its type does
    MarkedOnly,  // its first cluster is marked used in the table, but no live file holds it
    Claimed,     // clusters of its data are held by a live file, or claimed by another deleted entry
    CopiesDiffer,  // the two copies of the FAT differ on its chain
    BrokenChain,   // its chain breaks in both copies of the FAT or runs into another live chain
    FolderListing, // a FAT folder whose listing is read on past a chain both copies break
    FolderInPart,  // a FAT folder whose listing ends where both copies break its chain, and
                   // nothing after the break could be read on: it is among the folders read in
                   // part, and named there only
    LongName,      // a FAT file or folder whose long name could be read only in pieces, or may
                   // have lain in a piece of its listing not read: written under its short name
    SharedListing, // a FAT folder whose first cluster another live folder entry names too: its
                   // files are written under each name
};
struct TFileDoubt {
    TFileDoubtKind Kind = TFileDoubtKind::None;
    QString Reason;  // empty for None
};
// The doubts of the found file aFileNumber as the list holds it now: every one that applies,
// said one after another ("; ") in Reason: a damaged record, clusters held or claimed, a
// start not of its type, a first cluster only the table marks, a broken chain, copies that
// differ. Kind is the first's, under which the outputs group the file. A folder has one only
// where it is a FAT one whose chain both copies break before its listing ends: FolderListing
// where its listing was read on past the break, FolderInPart where nothing was; whose long
// name was not read whole (LongName); or whose first cluster another live folder entry names
// too (SharedListing, said first and grouped under, whatever else is said of it). None for a
// wrong number and a file nothing speaks against. FirstCluster: the first cluster a deleted
// FAT32 file was read from where it is another of its possible starts than the list's (a
// start picked in the first-cluster question, a copy per candidate): the doubts of that start
// (-1: the list's). User-interface thread.
TFileDoubt FoundFileDoubt(int aFileNumber, Int64 FirstCluster = -1);
// The doubt of a drive's root, which has no found file of its own, as a folder's is said: a
// FAT32 root whose chain broke and whose listing was read on whole (FolderListing). None where
// nothing speaks against it, and where the root is read in part: its volume says that
// (UnreadVolumeText).
TFileDoubt FoundRootDoubt(int aDriveNumber);
// FoundFileDoubt(aFileNumber).Reason.
QString FoundFileRecordProblem(int aFileNumber);

// Why the found file aFileNumber, written out, is not whole: the first of its compression
// units that does not decompress, written as zeros (the save names the file for it, the
// preview says it). Decoding a unit means reading it, so the answer is kept per entry until
// what the entry reads from changes, and the units of a file are checked only while their
// packed clusters add up to kUndecodedCheckBytes: past that, a unit is known to be damaged
// once a read (the preview, a save) has met it. Empty for a folder, a wrong number, a file
// without compression units and one that is not written at all (FoundFileDataProblem).
// User-interface thread.
constexpr Int64 kUndecodedCheckBytes = Int64(8) << 20;
QString FoundFileUndecodedData(int aFileNumber);

class TDriveReader {
public:
    // Made on the user-interface thread from the drive list's record aDriveNumber. A number
    // that names no drive makes a reader whose reads fail.
    explicit TDriveReader(int aDriveNumber);
    // The same over the first Bytes bytes of the drive, whatever its record claims: the
    // extent its disk or image holds (TDrives::HeldExtent), partial last sector included.
    TDriveReader(int aDriveNumber, Int64 Bytes);
    ~TDriveReader();
    TDriveReader(const TDriveReader &) = delete;
    TDriveReader &operator=(const TDriveReader &) = delete;

    int DriveNumber() const { return m_driveNumber; }
    int BytesPerSector() const { return m_bytesPerSector; }
    // Bytes of the drive; -1 while the record does not know its sector count (reads then go
    // on to the end of the disk or image).
    Int64 Size() const { return m_size; }

    // Any thread, also several at once. Byte Offset counts from the drive's first sector.
    TReadEnd ReadInto(Int64 Offset, void *Buffer, Int64 Size, Int64 &Got) const;
    TReadBytes Read(Int64 Offset, Int64 Size) const;
    // Any thread. Closes the source the reads opened (or gives it back to the run it came
    // from); the next read opens it again.
    void Release() const;

private:
    friend class TFoundFileReader;
    struct TSource;

    int m_driveNumber = -1;
    int m_bytesPerSector = 512;
    Int64 m_size = -1;
    std::unique_ptr<TSource> m_source;
};
