#pragma once
// Paths of found entries from their volume's root, built from the flat found-file list:
// an entry's parent is the folder of the same drive whose FirstCluster is its
// ParentCluster (a live folder wins over a deleted one of the same cluster). Damaged
// volumes can make folders each other's parents; such a walk stops where it would repeat.
#include "engine/e_uFiles.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <string>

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
        if (f.ParentCluster == pcDriveRoot || f.ParentCluster == pcNoParent)
            return f.FileInfo.strName;
        auto it = FFolders.constFind(f.ParentCluster);
        if (it == FFolders.constEnd())
            return f.FileInfo.strName;
        // Most entries share their folder's path: it is worked out once per folder.
        const QString *folder = FolderPath(*it);
        if (!folder)
            return WalkedPath(FileNumber);
        return *folder + QLatin1Char('/') + f.FileInfo.strName;
    }

    // PathOf(FileNumber) in UTF-8, appended to out.
    void AppendPathUtf8(int FileNumber, std::string &out) const
    {
        const TFile &f = Files.List[size_t(FileNumber)];
        if (f.ParentCluster != pcDriveRoot && f.ParentCluster != pcNoParent) {
            // Entries of one folder mostly follow each other: the last folder is kept at hand.
            if (f.ParentCluster != FLastParent || !FLastFolder) {
                FLastParent = f.ParentCluster;
                FLastFolder = nullptr;
                auto it = FFolders.constFind(f.ParentCluster);
                if (it != FFolders.constEnd()) {
                    if (!FolderPath(*it)) {
                        FLastParent = pcNoParent;
                        const QByteArray walked = WalkedPath(FileNumber).toUtf8();
                        out.append(walked.constData(), size_t(walked.size()));
                        return;
                    }
                    TFolderPath &folder = FPaths[*it];
                    if (folder.Utf8.isNull())
                        folder.Utf8 = folder.Path.toUtf8();
                    FLastFolder = &folder;
                }
            }
            if (FLastFolder) {
                out.append(FLastFolder->Utf8.constData(), size_t(FLastFolder->Utf8.size()));
                out += '/';
            }
        }
        appendUtf8(f.FileInfo.strName, out);
    }

private:
    struct TFolderPath {
        bool Loops = false;  // its walk repeats itself: each entry below walks on its own
        QString Path;
        QByteArray Utf8;  // Path in UTF-8, made when first asked for
    };

    static void appendUtf8(const QString &s, std::string &out)
    {
        const size_t at = out.size();
        out.resize(at + size_t(s.size()));
        char *to = out.data() + at;
        for (QChar c : s) {
            if (c.unicode() >= 0x80) {
                out.resize(at);
                const QByteArray utf8 = s.toUtf8();
                out.append(utf8.constData(), size_t(utf8.size()));
                return;
            }
            *to++ = char(c.unicode());
        }
    }

    // The path of the folder at file number Folder, or nullptr when its walk towards the
    // root repeats itself.
    const QString *FolderPath(int Folder) const
    {
        auto known = FPaths.constFind(Folder);
        if (known == FPaths.constEnd()) {
            // Up from Folder until the root, a folder whose path is known, or a repeat.
            QList<int> chain;
            QSet<int> inChain;
            const QString *base = nullptr;
            bool loops = false;
            for (int n = Folder;;) {
                chain.append(n);
                inChain.insert(n);
                const TFile &f = Files.List[size_t(n)];
                if (f.ParentCluster == pcDriveRoot || f.ParentCluster == pcNoParent)
                    break;
                auto up = FFolders.constFind(f.ParentCluster);
                if (up == FFolders.constEnd())
                    break;
                auto seen = FPaths.constFind(*up);
                if (seen != FPaths.constEnd()) {
                    loops = seen->Loops;
                    base = &seen->Path;
                    break;
                }
                if (inChain.contains(*up)) {
                    loops = true;
                    break;
                }
                n = *up;
            }
            const bool haveBase = base && !loops;
            QString path = haveBase ? *base : QString();
            for (qsizetype i = chain.size() - 1; i >= 0; --i) {
                const QString &name = Files.List[size_t(chain[i])].FileInfo.strName;
                if (!loops)
                    path = i == chain.size() - 1 && !haveBase ? name : path + QLatin1Char('/') + name;
                FPaths.insert(chain[i], TFolderPath{loops, loops ? QString() : path, {}});
            }
            FLastFolder = nullptr;  // the insertions may have moved it
            known = FPaths.constFind(Folder);
        }
        return known->Loops ? nullptr : &known->Path;
    }

    // The walk from the entry itself, for folders that are each other's parents: it stops
    // where it would repeat.
    QString WalkedPath(int FileNumber) const
    {
        QStringList parts;
        QSet<int> seen;
        int n = FileNumber;
        while (n >= 0 && !seen.contains(n)) {
            seen.insert(n);
            const TFile &f = Files.List[size_t(n)];
            parts.prepend(f.FileInfo.strName);
            if (f.ParentCluster == pcDriveRoot || f.ParentCluster == pcNoParent)
                break;
            auto it = FFolders.constFind(f.ParentCluster);
            n = it == FFolders.constEnd() ? -1 : *it;
        }
        return parts.join(QLatin1Char('/'));
    }

    int FDrive;
    QHash<Int64, int> FFolders;
    mutable QHash<int, TFolderPath> FPaths;
    mutable Int64 FLastParent = pcNoParent;
    mutable TFolderPath *FLastFolder = nullptr;
};
