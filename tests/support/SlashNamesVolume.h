#pragma once
// A FAT32 volume made by mkfs.fat and mtools whose long names hold "/" and "\", as a FAT long
// name may and no tool writes: mtools writes each name with "+" in their place, and the
// characters are set in the long-name entries afterwards (the entries' checksum covers only
// the short name, so they stay the names of their entries). Live folders "sl/ash" (with a
// folder "in" below it) and "a/b", files "x/y.txt", "deep/er/z.txt" and "back\slash.txt"
// beside plain names; and deleted ones, a folder "gone/dir" with its files and a file
// "del/x.txt", for the wizard's results road, which takes the deleted files.
#include "tests/support/SleuthKit.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace plendor::test {

struct TSlashFile {
    QStringList Path;  // the names from the volume's root, each whole
    QByteArray Data;
    bool Deleted = false;
};

// What the volume holds, each file with bytes of its own.
inline std::vector<TSlashFile> SlashNamesLayout()
{
    const std::vector<std::pair<QStringList, bool>> files = {
        {{"plain.txt"}, false},
        {{"x/y.txt"}, false},
        {{"deep/er/z.txt"}, false},
        {{"back\\slash.txt"}, false},
        {{"sl/ash", "s1.txt"}, false},
        {{"sl/ash", "s2.txt"}, false},
        {{"sl/ash", "in", "n/1.txt"}, false},
        {{"sl/ash", "in", "n2.txt"}, false},
        {{"a/b", "b1.txt"}, false},
        {{"a/b", "q/r.txt"}, false},
        {{"plain", "p1.txt"}, false},
        {{"plain", "y/x.txt"}, false},
        {{"plain", "e/f/g.txt"}, false},
        {{"plain", "h\\i.txt"}, false},
        {{"plain", "p2.txt"}, false},
        {{"plain", "p3.txt"}, false},
        {{"gone/dir", "g one.txt"}, true},
        {{"gone/dir", "g/2.txt"}, true},
        {{"del/x.txt"}, true},
    };
    std::vector<TSlashFile> out;
    for (const auto &[path, deleted] : files) {
        QByteArray data;
        for (int i = 0; i < 700 + 37 * int(out.size()); ++i)
            data += char('a' + (i * 7 + int(out.size())) % 26);
        out.push_back({path, path.join(u'|').toUtf8() + '\n' + data, deleted});
    }
    return out;
}

// Writes the volume; empty on success, else why not ("... not installed" when a tool is
// missing).
inline QString MakeSlashNamesVolume(const QString &Image)
{
    const auto mtoolsName = [](QString Name) { return Name.replace(u'/', u'+').replace(u'\\', u'+'); };
    const std::vector<TSlashFile> layout = SlashNamesLayout();
    std::vector<TMtoolsFile> files;
    QStringList folders, names;
    for (const TSlashFile &f : layout) {
        QString path;
        for (qsizetype i = 0; i + 1 < f.Path.size(); ++i) {
            path += mtoolsName(f.Path[i]) + u'/';
            if (!folders.contains(path)) {
                folders << path;
                files.push_back({path, {}, 0});
                names << f.Path[i];
            }
        }
        files.push_back({path + mtoolsName(f.Path.back()), f.Data, 0});
        names << f.Path.back();
    }
    QString why = MakeMtoolsVolume(Image, files, 40, 32);
    if (!why.isEmpty())
        return why;
    for (const QString &gone : {QStringLiteral("gone+dir"), QStringLiteral("del+x.txt")}) {
        why = MtoolsDeleteTree(Image, gone);
        if (!why.isEmpty())
            return why;
    }
    // Each piece of a long-name entry holding a "+" (13 characters an entry, 5 + 6 + 2 a
    // piece), set to the name's own characters; every such piece is in the volume once.
    names.removeDuplicates();
    for (const QString &name : names) {
        for (qsizetype at = 0; at < name.size(); at += 13) {
            for (const auto &[from, length] : {std::pair<int, int>{0, 5}, {5, 6}, {11, 2}}) {
                const QString piece = name.mid(at + from, length);
                if (piece.contains(u'/') || piece.contains(u'\\'))
                    if (const QString failed = PatchLongName(Image, mtoolsName(piece), piece); !failed.isEmpty())
                        return failed;
            }
        }
    }
    return {};
}

}  // namespace plendor::test
