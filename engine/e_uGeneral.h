#pragma once
// Engine-wide state and drivers: the flags through which long operations are followed and
// cancelled, their event hooks, the two analysis drivers, the two routines through which
// every found file's data is read (ReadFileData) and written out (SaveFileToDisk), the
// pending-prognosis step and the small byte and number helpers of every reader.
#include "engine/e_uDetails.h"
#include "engine/e_uFileInfo.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

// Cleared to cancel: the readers' and the carver's loops stop when they see it clear.
extern bool blnAnalysing;
extern bool blnRecovering;
extern bool blnSearching;
// Always true here: reads and writes use the large block sizes.
extern bool blnWinNT;

// Whether a run that writes files is to stop: Cancel cleared blnRecovering, or a stop
// signal came while the run takes them (TStopSignals). Asked by the run's long loops, on the
// user-interface thread; cheap enough to ask per block.
bool RecoveryStopped();

using TProgressOnProgressChanged = std::function<void(double NewPosition)>;

extern std::function<void(int aDriveNumber, bool Status)> OnChangeAnalysingStatus;
extern TProgressOnProgressChanged OnAnalyseProgress;     // fraction 0..1; 0 at every end
extern std::function<void(Int64 aSize)> OnRecoveryProgress;  // bytes written per chunk
extern TProgressOnProgressChanged OnStreamSaveProgress;
// Starts a deep scan of a drive whose folders cannot be read, after the user agreed to it
// (set by the main window; without it the analysis only says what the volume holds).
extern std::function<void(int aDriveNumber)> OnOfferDeepScan;

// What the analysis says of a drive cut short (its image ends before the volume does): how
// much is missing; empty when nothing is.
QString CutVolumeText(int aDriveNumber);
QString CutVolumeText(const QString &Caption, Int64 MissingBytes, Int64 VolumeBytes);
// What the analysis says of a volume it could not read (TDriveInfo::ReadProblem): its name
// and why; empty when it could.
QString UnreadVolumeText(int aDriveNumber);
// Why a folder's list is empty or short: its contents lie past the end of a cut image, it
// is a deleted folder whose listing could not be read (its first cluster holds no directory
// of its own), or it is the root of a volume that could not be read; empty for any other
// folder.
QString FolderDamageText(int aFileNumber);
// Why found data is not written: What ("its data", "its MFT record") lies past the end of a
// cut image that holds only Present of the volume's Total bytes.
QString PastEndReason(const QString &What, Int64 Present, Int64 Total);
// A folder of a cut image whose listing the image gives only in part: its number (a
// FirstCluster, or the root and system-data codes) and its path on the volume ("/" for the
// root, "/Documents/Old"; one whose own entry was not found is named as lost and found names
// it).
struct TPartListedFolder {
    Int64 Folder = 0;
    QString Path;
};
// The drive's folders read only in part (TDriveInfo::DamagedFolders), in path order.
std::vector<TPartListedFolder> PartListedFolders(int aDriveNumber);
// What the analysis says of them: the paths, the first few of many; empty when none.
QString PartListedFoldersText(int aDriveNumber);

struct TDriveExtent;

// Where the deep scan plugs in: the carver installs these three steps. Without them a
// deep scan does nothing.
struct TDeepScanHooks {
    // Prepares a scan of the drive's Extent (the bytes its disk or image holds); false
    // cancels it, with the reason in Problem.
    std::function<bool(int aDriveNumber, const TDriveExtent &Extent, QString &Problem)> DoBeforeDeepAnalyse;
    // Looks at one sector: the sector at Offset of Buffer, SectorNumber relative to the
    // drive. Buffer also holds the sector after it whenever the drive has one, whatever the
    // batching of the reads.
    std::function<void(std::span<const Byte> Buffer, Int64 Offset, Int64 SectorNumber)> DeepAnalyseSystem;
    // Ends the scan; LastSector is the last sector number passed to DeepAnalyseSystem.
    std::function<void(int aDriveNumber, Int64 LastSector)> DoAfterDeepAnalyse;
};
extern TDeepScanHooks DeepScanHooks;

// What a reader knows of a file's data besides its bytes, for the write-out: the ranges that
// hold no data on the volume (sparse runs; they read as zeros), and damage that keeps the
// data from being read at all.
struct TByteRange {
    Int64 Start = 0;
    Int64 End = 0;  // one past the last byte
};
struct TDataLayout {
    QString Damage;                 // what is damaged, for the user; empty when the data reads
    std::vector<TByteRange> Holes;  // ascending, apart from one another, within the data's size
};


// Where the NTFS reader plugs in.
struct TNTFSHooks {
    std::function<void(int aDriveNumber)> AnalyseSystem;
    std::function<void(int aFileNumber)> ChangeFilePrognosis;
};
extern TNTFSHooks NTFSHooks;

// The file-system analysis of one drive, with progress, cancel and the empty-result warning.
// Connects the FAT and NTFS readers and the carver to the drive list and the analysis
// drivers, and the engine's lists to the language switch. The program, plendor-bench and
// the tests call it once before any drive is read.
void InstallEngine();

void AnalyseDrive(int aDriveNumber);
// The signature scan of one drive; the caller sets blnAnalysing around it.
void DeepAnalyseDrive(int aDriveNumber);

// Bytes iStart .. iStart + iSize - 1 of a found file's data (ADSNumber -1: the main data,
// else an NTFS stream), through a TFoundFileReader (e_uFoundFileReader.h). Shorter at the
// end of the data and where reading fails; empty when nothing can be read. The reader made
// for a file is kept for the next call, so a file read piece after piece is mapped once.
// It looks at the drive list: user-interface thread only (other threads read through a
// TFoundFileReader of their own; a call from one of them gives nothing). Never pumps messages.
QByteArray ReadFileData(const TFile &aFile, int ADSNumber, Int64 iStart, Int64 iSize);

enum class TFileSaveStatus {
    Saved,        // every copy written in full
    Cancelled,    // blnRecovering was cleared; nothing is left under the target's name
    ShortData,    // the data ended before Size bytes: the target is truncated
    ReadFailed,   // reading the data failed (Message says where and why): the target is truncated
    WriteFailed,  // the target could not be created, written or closed
    // The entry is damaged (its size is more than the volume holds, its record of where the
    // data lies is damaged, its data was written over): nothing written; or part of its data
    // does not decode: the target has the whole file, those bytes as zeros.
    Damaged,
};
// One copy of a file written once per first cluster it may have begun at (a deleted FAT32
// file whose candidates the change-first-cluster question's Save All asked for): its target,
// the candidate it was read from and how its writing ended.
struct TFileSaveCopy {
    QString FileName;        // the target as written or tried; empty when the copy was not tried
    Int64 FirstCluster = 0;  // the candidate it was read from
    bool Skipped = false;    // its name was not settled (the caller's answer): not written
    TFileSaveStatus Status = TFileSaveStatus::Saved;
    QString Message;
    Int64 BytesWritten = 0;
    Int64 HoleBytes = 0;
    int Error = 0;
};

struct TPendingSave;

// Why a file, an image or a disc image was not written where the target cannot hold a file of
// its length (EFBIG: the target's file system, FAT's 4 GiB less one byte, or the process's
// file-size limit as prlimit --fsize sets it). Said also where no language is loaded (the
// bench tool).
QString TooLargeReason();

struct TFileSaveResult {
    // With several copies: Saved only when every copy that was tried was written in full,
    // else the first failure's status and message (Copies says how each ended).
    TFileSaveStatus Status = TFileSaveStatus::Saved;
    QString Message;  // what went wrong, with the target's name; empty when saved
    Int64 BytesWritten = 0;  // the targets' lengths over all copies, holes included
    // The part of BytesWritten the targets keep as holes: set as a length, never written, and
    // taking no room there. Ranges without data written as zeros (a target whose file system
    // keeps no holes) are not in it.
    Int64 HoleBytes = 0;
    int Error = 0;  // WriteFailed: the system's error number (ENOSPC, EACCES, EEXIST, ...) when known
    // Every copy, the first one (FileName) too, when more than one was asked for; empty for
    // a file written once.
    std::vector<TFileSaveCopy> Copies;
    // Written once, a deleted FAT32 file's data was read from this first cluster: its
    // entry's, the one its search put first, or the one picked in the first-cluster question
    // (-1: any other file).
    Int64 FirstCluster = -1;
    // Set when the file was read whole and handed to the write-behind pool its caller offered
    // (plendor::TWriteBehind): the outcome is Pending->Result once the pool has run its
    // ticket; until then this result only says what was read.
    std::shared_ptr<TPendingSave> Pending;
    bool ok() const { return Status == TFileSaveStatus::Saved; }
};

// A file being written by a write-behind thread: Result is its outcome after Ticket has run.
struct TPendingSave {
    std::uint64_t Ticket = 0;
    TFileSaveResult Result;
};

// Names copy Copy (1, 2, ...) of a file written once per candidate first cluster. FileName
// comes in as the name beside the first copy's, "name (Copy + 1).ext", and may be changed to
// another in the same folder; Replace: the name is of a file that stood there and may be
// written over. False leaves the copy out.
using TSaveCopyNaming = std::function<bool(int Copy, Int64 FirstCluster, QString &FileName, bool &Replace)>;

// Writes a found file's data (or one NTFS stream) to FileName; Size -1 = the file's aSize.
// Ranges that hold no data on the volume (sparse runs) stay holes in the target. BelowFolder
// is the folder the user chose for the recovery: no symbolic link below it is followed, so a
// link where a folder or the file would go makes the save fail. Empty: FileName's own folder.
// The data goes to a file without a name in the target's folder (or, where its file system
// has none, to a temporary name) and gets its final name only when it is complete; a
// cancelled or failed save leaves nothing. Without Replace an existing name is never
// written over (the save fails with EEXIST); with it only a regular file is.
// A file written once per candidate first cluster names its further copies through
// CopyNaming (without it "name (k).ext" beside FileName, with Replace as given); a copy that
// fails leaves the others to be written, a cancel ends them all.
// Where the calling thread offers a write-behind pool, a file's main data that reads whole in
// one chunk, with no holes, written once, is read here and written by the pool (Pending).
TFileSaveResult SaveFileToDisk(const TFile &aFile, const QString &FileName, int ADSNumber = -1, Int64 Size = -1,
                               const QString &BelowFolder = {}, bool Replace = true,
                               const TSaveCopyNaming &CopyNaming = {});

// Works out a pending prognosis (value 3) of a file entry.
void UpdatePrognosis(int aFileNumber);

// A file name from a disk made safe to create inside a chosen folder: no path separators,
// no control characters (C0, DEL, C1) nor halves of surrogate pairs, not "." or "..", not empty nor blanks only (each blank
// becomes "_"), at most 255 bytes in UTF-8 (the extension is kept when the name is cut).
QString SafeFileName(const QString &aName);

// The effective user may read the machine's block devices (stands in for "administrator").
bool IsUserAdmin();

// Byte and number helpers on zero-based byte arrays.
quint64 GetNumber(const QByteArray &Bytes, bool LittleEndian, Int64 Count, Int64 Index);
quint64 GetNumber(const Byte *Bytes, Int64 Size, bool LittleEndian, Int64 Count, Int64 Index);
Int64 GetSignedNumber(const QByteArray &Bytes, Int64 Count, Int64 Index);
void SetNumber(QByteArray &Bytes, quint64 Value, Int64 Count, Int64 Index);
inline Word MakeWord(Byte Low, Byte High) { return Word(High * 256 + Low); }
inline Cardinal MakeDWord(Byte b0, Byte b1, Byte b2, Byte b3)
{
    return Cardinal(b0) | (Cardinal(b1) << 8) | (Cardinal(b2) << 16) | (Cardinal(b3) << 24);
}
inline Word GetFAT12Entry(Byte b0, Byte b1, bool EvenCluster)
{
    return EvenCluster ? Word(b0 + (b1 & 0x0F) * 256) : Word((b0 >> 4) + b1 * 16);
}
// One byte of the OEM code page (850) as a character.
QChar OemCharToAnsi(Byte b);
