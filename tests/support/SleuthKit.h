#pragma once
// Volumes made as users' disks are made (mkfs.vfat and mtools through
// tests/fixtures/make_stick.py) and The Sleuth Kit's view of them (fls, icat), for tests
// that compare what the program recovers with what icat gives for the same entry.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <map>
#include <vector>

namespace plendor::test {

// A tool by name, also from sbin, which a user's PATH may lack; empty when not installed.
QString ToolPath(const QString &name);
// Whether every tool is installed.
bool HaveTools(const QStringList &tools);

struct TToolRun {
    bool Ok = false;  // started and exited with 0
    QByteArray Out, Err;
};
// Runs a tool (found by ToolPath) and waits for it, at most several minutes.
TToolRun RunTool(const QString &tool, const QStringList &args);

// One file that make_stick.py wrote, as it recorded it.
struct TStickFile {
    QString Path;  // from the volume's root, as written
    long long Size = 0;
    bool Deleted = false;
    QString Sha256;
    QString Where;  // low, after-folder or high
};
// Writes the stick image (96 MiB unless MiB says otherwise); empty on success, else why not.
QString MakeStickImage(const QString &Image, std::vector<TStickFile> &Record, int MiB = 96);

// One file or folder that make_card.py wrote on the memory card, as it recorded it.
struct TCardFile {
    QString Path;  // from the volume's root, as written
    long long Size = 0;
    bool Deleted = false;
    QString Sha256;  // empty for a folder
    long long FirstCluster = 0;  // where it was written
    long long EntryCluster = 0;  // what its entry says now (only the low half once deleted)
};
// Writes the memory card as Windows leaves it after "delete all" in DCIM (the video kept live
// with KeepVideo); empty on success, else why not ("... not installed" when a tool is missing).
QString MakeCardImage(const QString &Image, std::vector<TCardFile> &Record, bool KeepVideo = false);
// Writes one of the small FAT32 cards of make_high_cards.py ("typed", "untyped", "taken"),
// deleted files on both sides of cluster 65536 with the high halves cleared; the record as
// MakeCardImage's.
QString MakeHighCardImage(const QString &Image, const QString &Kind, std::vector<TCardFile> &Record);

// A small FAT16 volume (FatBits 32: FAT32) written by mkfs.vfat and mtools: each folder made
// by mmd, each file copied by mcopy with its own modification time.
struct TMtoolsFile {
    QString Path;          // on the volume, "/"-separated; ending in "/" for a folder
    QByteArray Data;
    long long MTime = 0;   // seconds since 1970; 0: the time of copying
};
// Empty on success, else why not ("... not installed" when a tool is missing). Folders are
// made before the files, in the order given.
QString MakeMtoolsVolume(const QString &Image, const std::vector<TMtoolsFile> &Files, int MiB = 16, int FatBits = 16);
// Deletes a folder and everything in it with mdeltree.
QString MtoolsDeleteTree(const QString &Image, const QString &Folder);
// Sets characters in long names that no tool writes (a tab, a backslash): each UTF-16 name
// piece From (ASCII, as stored in a long-name entry) becomes To. Empty on success.
QString PatchLongName(const QString &Image, const QString &From, const QString &To);

// One line of `fls -r -p`: the entry's address for icat, its path and kind.
struct TFlsEntry {
    QString Address;
    QString Path;
    bool Deleted = false;
    bool Folder = false;
};
// The listing of the volume that begins at sector Offset of Image.
std::vector<TFlsEntry> Fls(const QString &Image, long long Offset = 0);
// The same from a listing fls printed before (a fixture's .fls file).
std::vector<TFlsEntry> FlsFromText(const QString &Listing);
// icat of one entry; Ok false when icat failed.
TToolRun Icat(const QString &Image, const QString &Address, long long Offset = 0);

// A path as fls prints it and as the program shows it, with the two differences that are no
// faults: a deleted short name's lost first letter ("_" in fls, "?" here) and the case of a
// short name's extension.
QString LoosePathKey(const QString &path);

// What xorriso extracts from one view of an ISO image into Out: "ecma119" reads the ISO 9660
// records, "norock" the Joliet ones, "any" Rock Ridge. Paths below Out with their
// modification times.
std::map<QString, long long> IsoView(const QString &Iso, const QString &View, const QString &Out);

}  // namespace plendor::test
