#pragma once
// An ISO 9660 image (with Joliet when chosen) built by libisofs from the checked rows of a
// file tree: folders as directories, files as streams over the found files' data. Building
// is kept apart from writing: the image goes to a file (TIsoImageWriter) or to a disc.
//
// With Joliet, a name longer than Joliet holds (uJolietNames) gets a second node over the same
// stream: the whole name for Rock Ridge and ISO 9660, a shortened one only Joliet shows; the
// data is written once, and Notes lists each shortened name for the write page.
//
// Built on the user-interface thread: each file's row holds the found file's id, resolved
// to its number here; a file the engine has cleared fails that row and never reads another
// file. The readers are made here, so the library's writer thread reads without touching the
// engine's lists.
#include "recovery/uIsoStream.h"
#include "recovery/uRecoveryMasterLink.h"

#include <QStringList>
#include <memory>
#include <vector>

class TRecoveryFileTree;
struct Iso_Image;
struct iso_write_opts;

// The file systems the image options page offers: ISO 9660 with Joliet, ISO 9660 level 2,
// ISO 9660 level 1.
enum TIsoFileSystem : int { ifsJoliet, ifsLevel2, ifsLevel1 };

struct TIsoImageOptions {
    QString Label;  // the volume id, at most 16 characters
    TIsoFileSystem FileSystem = ifsJoliet;
};

// The largest file one ISO 9660 extent holds; larger files need level 3 (several extents).
inline constexpr Int64 kIsoExtentLimit = 4294967295LL;

// The ISO level an image is written with: 2 for Joliet and level 2, 1 for level 1, and 3
// whatever was chosen when a file is larger than one extent.
int IsoLevelFor(TIsoFileSystem FileSystem, Int64 LargestFile);

// Why an image of ImageSize bytes cannot be written to a volume with Free bytes available
// (-1: unknown) that is FAT (no file of 4 GiB or more); empty when it fits. Equal fits.
QString IsoImageFitProblem(Int64 ImageSize, Int64 Free, bool FatTarget);

// Starts libisofs once for the program; false when it cannot be started.
bool IsoLibraryReady();

class TIsoImage {
public:
    TIsoImage();
    ~TIsoImage();
    TIsoImage(const TIsoImage &) = delete;
    TIsoImage &operator=(const TIsoImage &) = delete;

    // Adds every checked row of Tree but the files it refuses (Refused); false when a row
    // could not be added (Failed lists them) or the library failed (Error). Base: the image of a disc's earlier session that
    // a further session grows (its nodes stay, the rows go beside them); null: a new image.
    bool Build(const TRecoveryFileTree &Tree, const TRecoveryMasterLink &Link, const TIsoImageOptions &Options,
               Iso_Image *Base = nullptr);
    // The size of the image in bytes as the library lays it out (metadata and 2 KiB blocks
    // included); -1 with Error set when it cannot tell.
    Int64 ComputeSize();
    // Write options for this image; the caller frees them with iso_write_opts_free.
    iso_write_opts *MakeWriteOptions(bool SizeOnly) const;

    Iso_Image *Image() const { return FImage; }
    const std::shared_ptr<TIsoRunState> &State() const { return FState; }
    int Level() const { return FLevel; }
    bool Joliet() const { return FJoliet; }
    Int64 LargestFile() const { return FLargest; }
    int Files() const { return FFiles; }

    QStringList Failed;  // "path: why" for each row that could not be added
    // "path: not written: why" for each checked file left out because its data is known to
    // be wrong (TFileDataReader::Refusal) or the image cannot hold its name (a folder so
    // refused is left out with what it holds); the image holds the other files.
    QStringList Refused;
    QStringList Notes;   // what the log should say (level 3 chosen, ...)
    // The volumes the tree's files come from that could not be read (the tree's
    // UnreadVolumes): the image holds none of their files.
    QStringList UnreadVolumes;
    // Files the image holds that may not hold their own bytes, and folders it holds that are
    // in doubt (written under a short name, a listing read on or in part), each with its kind.
    std::vector<TSaveDoubt> Doubts;
    QString Error;

private:
    Iso_Image *FImage = nullptr;
    std::shared_ptr<TIsoRunState> FState;
    int FLevel = 2;
    bool FJoliet = true;
    Int64 FLargest = 0;
    int FFiles = 0;
};
