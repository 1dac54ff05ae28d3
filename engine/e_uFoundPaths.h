#pragma once
// Paths of found entries from their volume's root, built from the flat found-file list:
// an entry's parent is the folder of the same drive whose FirstCluster is its
// ParentCluster (a live folder wins over a deleted one of the same cluster). Damaged
// volumes can make folders each other's parents; such a walk stops where it would repeat.
//
// Each folder keeps only its parent folder, never its whole path: a chain of folders
// thousands deep would otherwise hold a path per folder, each as long as the chain. The
// path of the folder asked for last is kept, and the listing asks for folders in the
// order the analysis found them, so most paths are made once, from their parent's.
#include "_shared_units/units/uFileNames.h"
#include "engine/e_uFiles.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class TFoundPaths {
public:
    explicit TFoundPaths(int aDriveNumber) : FDrive(aDriveNumber)
    {
        for (size_t i = 0; i < Files.List.size(); ++i) {
            const TFile &f = Files.List[i];
            if (f.FileInfo.aDriveNumber != FDrive || !f.FileInfo.blnFolder)
                continue;
            const Int64 key = f.FileInfo.FirstCluster;
            auto it = FFolders.find(key);
            if (it == FFolders.end() || (Files.List[size_t(*it)].FileInfo.blnDeleted && !f.FileInfo.blnDeleted))
                FFolders.insert(key, int(i));
        }
    }

    // "a/b/c.txt" for an entry under the root; folders of the engine's own (lost and found)
    // appear by their names.
    QString PathOf(int FileNumber) const
    {
        const TFile &f = Files.List[size_t(FileNumber)];
        const int parent = ParentOf(f);
        if (parent < 0)
            return f.FileInfo.strName;
        if (Folder(parent).Loops)
            return WalkedPath(FileNumber);
        return Prefix(parent, FText) + QLatin1Char('/') + f.FileInfo.strName;
    }

    // Whether the entry is one a walk from the root begins at: it lies directly below the
    // root, or it is the first by number of folders that are each other's parents (no walk
    // from the root reaches them, and one walk from it reaches the others). Asked without
    // building its path. A name may hold a "/" (FAT and NTFS names may): it is one name all
    // the same, never a folder.
    bool IsTopLevel(int FileNumber) const
    {
        const TFile &f = Files.List[size_t(FileNumber)];
        const int parent = ParentOf(f);
        if (parent < 0)
            return true;
        if (!Folder(parent).Loops || !f.FileInfo.blnFolder)
            return false;
        // Up from it until the walk comes back to it (it lies on the loop) or repeats another.
        std::unordered_set<int> seen;
        int first = FileNumber;
        for (int n = parent; n >= 0 && seen.insert(n).second; n = ParentOf(Files.List[size_t(n)])) {
            if (n == FileNumber)
                return first == FileNumber;
            first = std::min(first, n);
        }
        return false;
    }

    // The folder holding the entry: its file number, -1 at the root (or where it was not found).
    int ParentFolder(int FileNumber) const { return ParentOf(Files.List[size_t(FileNumber)]); }

    // The names of the folders the entry lies in, from the root's child down; empty for an
    // entry directly below the root. Each name whole, whatever it holds ("/" too).
    QStringList FolderNamesOf(int FileNumber) const
    {
        const TFile &f = Files.List[size_t(FileNumber)];
        const int parent = ParentOf(f);
        if (parent < 0)
            return {};
        if (Folder(parent).Loops) {
            QStringList names = WalkedNames(FileNumber);
            names.removeLast();
            return names;
        }
        QStringList names;
        for (int n = parent; n >= 0; n = Folder(n).Parent)
            names.prepend(Files.List[size_t(n)].FileInfo.strName);
        return names;
    }

    // PathOf(FileNumber) as a listing line shows it, appended to out: in UTF-8, each name
    // with its control characters, backslashes and halves of surrogate pairs escaped
    // (EscapedName) and a "/" it holds as \x2F (ListedName), so that one entry stays one
    // line, says what its name holds, and "/" stands only between folders.
    void AppendPathUtf8(int FileNumber, std::string &out) const
    {
        const TFile &f = Files.List[size_t(FileNumber)];
        const int parent = ParentOf(f);
        if (parent >= 0) {
            if (Folder(parent).Loops) {
                QStringList names = WalkedNames(FileNumber);
                for (QString &name : names)
                    name = ListedName(name);
                const QByteArray walked = names.join(QLatin1Char('/')).toUtf8();
                out.append(walked.constData(), size_t(walked.size()));
                return;
            }
            out += Prefix(parent, FUtf8);
            out += '/';
        }
        appendName(f.FileInfo.strName, out);
    }

    // The file number of the first entry of the drive (carved ones left out) whose FirstCluster
    // is this one (an NTFS file's record number), -1 when none is; worked out on the first call.
    int EntryOf(Int64 FirstCluster) const
    {
        if (!FEntriesMade) {
            for (size_t i = 0; i < Files.List.size(); ++i) {
                const TFileInfo &f = Files.List[i].FileInfo;
                if (f.aDriveNumber == FDrive && !f.aDeepAnalyse)
                    FEntries.push_back({f.FirstCluster, int(i)});
            }
            std::stable_sort(FEntries.begin(), FEntries.end(),
                             [](const TEntry &a, const TEntry &b) { return a.FirstCluster < b.FirstCluster; });
            FEntriesMade = true;
        }
        const auto at = std::lower_bound(FEntries.begin(), FEntries.end(), FirstCluster,
                                         [](const TEntry &e, Int64 c) { return e.FirstCluster < c; });
        return at != FEntries.end() && at->FirstCluster == FirstCluster ? at->Number : -1;
    }

private:
    struct TEntry {
        Int64 FirstCluster;
        int Number;
    };
    struct TFolder {
        int Parent = -1;     // file number of its parent folder; -1 at the root
        bool Loops = false;  // its walk towards the root repeats itself
    };
    // The path of one folder, kept while the next folders asked for lie below it.
    template <class S>
    struct TPrefix {
        int Folder = -1;
        S Path;
    };

    // One name of a listed path: EscapedName, and a "/" of the name (a FAT or NTFS name may
    // hold one; Linux cannot) as \x2F, as a control character is written.
    static QString ListedName(const QString &s)
    {
        return EscapedName(s).replace(QLatin1Char('/'), QLatin1String("\\x2F"));
    }
    static void appendName(const QString &s, QString &out) { out += s; }
    static void appendName(const QString &s, std::string &out)
    {
        const size_t at = out.size();
        out.resize(at + size_t(s.size()));
        char *to = out.data() + at;
        for (QChar c : s) {
            if (c.unicode() >= 0x7F || c.unicode() < 0x20 || c.unicode() == u'\\' || c.unicode() == u'/') {
                out.resize(at);
                const QByteArray utf8 = ListedName(s).toUtf8();
                out.append(utf8.constData(), size_t(utf8.size()));
                return;
            }
            *to++ = char(c.unicode());
        }
    }
    static void appendSlash(QString &out) { out += QLatin1Char('/'); }
    static void appendSlash(std::string &out) { out += '/'; }

    // The folder holding an entry, or -1 for the root (or a parent that was not found).
    int ParentOf(const TFile &f) const
    {
        if (f.ParentCluster == pcDriveRoot || f.ParentCluster == pcNoParent)
            return -1;
        auto it = FFolders.constFind(f.ParentCluster);
        return it == FFolders.constEnd() ? -1 : *it;
    }

    // A folder's parent and whether its walk up repeats, worked out once per folder: the
    // walk up stops at the root, at a folder already worked out, or at a repeat.
    const TFolder &Folder(int Number) const
    {
        auto known = FFolderInfo.find(Number);
        if (known != FFolderInfo.end())
            return known->second;
        std::vector<int> chain;
        std::unordered_set<int> inChain;
        bool loops = false;
        for (int n = Number; n >= 0;) {
            auto seen = FFolderInfo.find(n);
            if (seen != FFolderInfo.end()) {
                loops = seen->second.Loops;
                break;
            }
            if (!inChain.insert(n).second) {
                loops = true;
                break;
            }
            chain.push_back(n);
            n = ParentOf(Files.List[size_t(n)]);
        }
        for (int n : chain)
            FFolderInfo[n] = TFolder{ParentOf(Files.List[size_t(n)]), loops};
        return FFolderInfo[Number];
    }

    // The path of a folder whose walk up does not repeat.
    template <class S>
    const S &Prefix(int Number, TPrefix<S> &kept) const
    {
        if (kept.Folder == Number)
            return kept.Path;
        const int parent = Folder(Number).Parent;
        if (parent >= 0 && kept.Folder == parent) {
            appendSlash(kept.Path);
        } else {
            std::vector<int> up;
            for (int n = parent; n >= 0; n = Folder(n).Parent)
                up.push_back(n);
            kept.Path = S();
            for (auto it = up.rbegin(); it != up.rend(); ++it) {
                appendName(Files.List[size_t(*it)].FileInfo.strName, kept.Path);
                appendSlash(kept.Path);
            }
        }
        appendName(Files.List[size_t(Number)].FileInfo.strName, kept.Path);
        kept.Folder = Number;
        return kept.Path;
    }

    // The walk from the entry itself, for folders that are each other's parents: it stops
    // where it would repeat.
    QString WalkedPath(int FileNumber) const { return WalkedNames(FileNumber).join(QLatin1Char('/')); }
    QStringList WalkedNames(int FileNumber) const
    {
        QStringList parts;
        std::unordered_set<int> seen;
        for (int n = FileNumber; n >= 0 && seen.insert(n).second;) {
            const TFile &f = Files.List[size_t(n)];
            parts.prepend(f.FileInfo.strName);
            n = ParentOf(f);
        }
        return parts;
    }

    int FDrive;
    QHash<Int64, int> FFolders;
    mutable std::vector<TEntry> FEntries;
    mutable bool FEntriesMade = false;
    mutable std::unordered_map<int, TFolder> FFolderInfo;
    mutable TPrefix<QString> FText;
    mutable TPrefix<std::string> FUtf8;
};

// The paths of drive aDriveNumber's entries for the found-file list as it stands: kept from
// call to call and made again once the list has changed (TFiles::Generation), so that naming
// many entries, one call each, walks the list once. User-interface thread, as the list.
const TFoundPaths &FoundPathsOf(int aDriveNumber);
