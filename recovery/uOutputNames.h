#pragma once
// The names one run of an output gives what it writes: the folder output, the file tree of
// a disc, an image or an upload, and the upload run. One road for all of them.
//
// A name as found, a file's or a folder's, is repaired first (Repair): a character Windows
// names refuse is replaced without asking when the user chose so (before the run, or in the
// rename dialog during it, with the character chosen there), else the rename dialog asks;
// control characters, halves of surrogate pairs, "." and ".." and names of more than 255
// bytes are then made safe (RepairFileName).
//
// It is then settled in its place, a folder of what the output writes:
// - a name the run gave before in the place is never written over, whatever the file-exists
//   answers: the newcomer takes the first free "name (n).ext" without a question;
// - the own names of the entries about to go into a place, those that need no repair, are
//   kept for them (Keep): a repaired name, or another entry, that would take one takes the
//   "(n)" form instead, so that no file loses its name to a repaired one;
// - a name that stood in the place before the run goes to the file-exists prompt: Replace
//   and Replace All write over what was there before, and only over a file; what cannot be
//   written over (a folder, a link, an earlier session's row) is asked about without Replace,
//   and a Replace answer there takes the proposal.
// A folder's name is never asked about: a folder that stood there before is entered, and a
// name the run gave to a file, a name kept for another file or a file standing there takes
// "(n)". A folder of the run of that name is entered where the output merges folders of one
// name (the folder output), else it takes "(n)" too (a tree whose rows never share a name).
//
// A "(n)" form holds at most 255 bytes of UTF-8, as every target takes (a Linux or FTP file
// name, a Rock Ridge name): a long stem is cut to make room for the number. The numbers of
// one name go on in a place from where the run left them, so that n clashes of one name cost
// about 2n probes, not n²/2; a name that stood there before is still looked for each time.
//
// Names are compared without regard to case, as the targets that Windows readers use (FAT,
// NTFS, Joliet, most FTP servers) compare them.
#include "_shared_units/units/widgets/uFileExists.h"
#include "recovery/uRecoveryMasterLink.h"

#include <QHash>
#include <QString>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// Whether Name holds one of the nine characters Windows names refuse (IsRefusedFileNameChar).
bool HasRefusedSymbol(const QString &Name);
// A name from a disk repaired for any output: refused characters by Replacement, then no
// control characters (C0, DEL and C1), halves of surrogate pairs, "." or "..", empty name or
// more than 255 bytes (SafeFileName).
QString RepairFileName(const QString &Name, QChar Replacement);
// The replacement character as the settings hold it: its first character, "_" when that is
// empty or itself refused.
QChar ReplacementSymbol(const QString &Setting);

// Why an entry found as Found is written as Written (names, not paths): the repair, a clash
// with another name of its folder, or both; Typed: the name the user gave in a question. A
// repair that put Replacement in place of refused characters names it and them.
QString RenameReason(const QString &Found, const QString &Written, QChar Replacement, bool Typed = false);

// What a settled file name is for.
enum class TNameStep {
    Write,    // a name free in its place
    Replace,  // the name of a file that stood there before the run; the user chose to write over it
    Skip,     // not written (the user's answer, or no free name)
};

// What stood at a name in a place before the run.
enum class TStanding {
    Nothing,
    File,    // a file that Replace may write over
    Folder,  // a folder: a folder of the run enters it, a file cannot replace it
    Other,   // anything else that cannot be replaced (a link, a row of an earlier session)
};

class TOutputNames {
public:
    using TBefore = std::function<TStanding(const QString &Name)>;

    bool CanReplaceSymbols = false;
    QChar UnknownSymbol = QLatin1Char('_');
    // The rename dialog for a name holding a refused character: 1 go on with the changed
    // Name, 7 skip, 9 skip all.
    std::function<int(QString &Name, bool IsFolder)> ValidName;
    // Asked after the dialog's Rename: whether the user chose there to replace refused
    // characters without asking from now on, and with what. The rest of the run then repairs
    // every name, a folder's as a file's, with that character and asks no more.
    std::function<bool(QChar &Symbol)> ReplaceChosen;
    // The file-exists prompt: Standing stands in Location; Name heads the question (the name
    // as found when what stands there is its repair, else Standing); Proposal is offered,
    // Replace only with CanReplace. Returns the answer and, for rrRename, the new name.
    std::function<TRenameResult(const QString &Name, const QString &Standing, const QString &Location,
                                const QString &Proposal, bool CanReplace, QString &NewName)>
        FileExists;

    // A new run: the answers asked again, every name free.
    void StartRun();

    // The first step: Name as found becomes the name repaired. False when the entry is to be
    // skipped (the rename dialog's answer now or Skip All before). Typed: the user typed the
    // name in the dialog.
    bool Repair(QString &Name, bool IsFolder, bool *Typed = nullptr);

    // Keeps FoundName in Place for the entry Owner (a file, or a folder with IsFolder) when it
    // needs no repair: its own name. Of two entries with one own name the first keeps it, but
    // a live entry before a deleted one.
    void Keep(const QString &Place, int Owner, const QString &FoundName, bool Deleted, bool IsFolder = false);
    // Keep for each of the entries about to go into a folder: files, and folders where the
    // output keeps folders (FoldersKept), under the name they go out with. PlaceOf gives an
    // entry's place.
    void KeepEntries(const TRecoveryMasterLink &Link, const std::vector<int> &Numbers, bool FoldersKept,
                     const std::function<QString(int FileNumber, bool IsFolder)> &PlaceOf);
    // The entry's turn ended without a name: what was kept for it is free again.
    void Forget(int Owner);

    // The collision step of a file (Owner: its number, or -1 for what was not announced):
    // Name, repaired, becomes the name to write it under. Before tells what stood at a name
    // before the run; Location is the place as the prompt shows it; Found, the name as found,
    // heads the question about its repair (a name the user typed heads its own). Typed: the
    // user typed the final name. The name is the run's from then on unless the step skips.
    // NumberFrom: the name whose "(n)" forms are proposed instead of Name's (a further copy of
    // one file, "a (2).jpg", numbers on from "a.jpg", not "a (2) (2).jpg").
    TNameStep SettleFile(const QString &Place, int Owner, QString &Name, const QString &Location, const TBefore &Before,
                         bool *Typed = nullptr, const QString &Found = {}, const QString &NumberFrom = {});
    // The same for a folder, never asking; EnterRunFolders: a folder the run gave the name
    // is entered (Name becomes its spelling). False when no name is free.
    bool SettleFolder(const QString &Place, int Owner, QString &Name, const TBefore &Before, bool EnterRunFolders);

    // Whether the run gave Name in Place.
    bool Given(const QString &Place, const QString &Name) const;

private:
    enum class THeld { No, File, Folder };
    // Name is the run's in Place, or kept there for an entry other than Owner: for what.
    THeld Held(const QString &Place, int Owner, const QString &Name) const;
    void Give(const QString &Place, int Owner, const QString &Name, bool IsFolder);

    struct TKept {
        int Owner = -1;
        bool Deleted = false;
        bool Folder = false;
    };
    int FRenameAnswer = 1;
    TRenameResult FExistsAnswer = rrSkip;
    struct TGiven {
        QString Name;  // as given
        bool Folder = false;
    };
    // What the run gave and keeps in one place, by case-folded name, and where its "(n)"
    // forms stood.
    // Names are hashed as their UTF-16 code units: a lighter hash than QHash's seeded one,
    // and each file's name is hashed a few times.
    struct TNameHash {
        std::size_t operator()(const QString &s) const noexcept
        {
            return std::hash<std::u16string_view>{}(
                std::u16string_view(reinterpret_cast<const char16_t *>(s.constData()), std::size_t(s.size())));
        }
    };
    template <typename T>
    using TByName = std::unordered_map<QString, T, TNameHash>;
    struct TPlace {
        TByName<TGiven> Given;
        TByName<TKept> Kept;
        TProposalNumbers Numbers;
    };
    // A place stays where it is while others are added: the entries and the last place
    // asked hold on to it.
    TByName<TPlace> FPlaces;
    QHash<int, std::pair<TPlace *, QString>> FKeptOf;  // entry: its place and kept name
    // The place asked last: the names of one folder are settled one after another.
    mutable QString FLastPlaceName;
    mutable TPlace *FLastPlace = nullptr;
    // Name compared without regard to case: the key of every name of a place. The last one
    // is kept, as the steps of one name ask for it in turn.
    QString Folded(const QString &Name) const;
    mutable QString FLastFoldedName, FLastFolded;
    // The place, null when the run has nothing there yet.
    TPlace *Find(const QString &Place) const;
    // The place, made when needed.
    TPlace &At(const QString &Place);
};
