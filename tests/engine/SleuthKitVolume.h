#pragma once
// A volume the program analysed beside The Sleuth Kit's view of it: the files fls lists, each
// read by icat, and the check that every one of them is found once and reads the same.
#include "tests/engine/AnalysedImage.h"
#include "tests/support/TestSupport.h"

#include "engine/e_uFoundFileReader.h"

#include <gtest/gtest.h>

#include <map>

// The files fls lists for a volume, by LoosePathKey, with the sha256 icat gives where known
// (empty where not): a committed listing of disk.img's partition (Listing), or fls and icat run
// on the volume beginning at sector Offset of Image.
inline std::map<QString, QString> FlsFiles(const QString &Listing, const QString &Image, long long Offset = 0)
{
    using namespace plendor::test;
    std::map<QString, QString> shas;
    std::vector<TFlsEntry> entries;
    if (!Listing.isEmpty()) {
        for (const QString &line : QString::fromUtf8(readWholeFile(sourcePath(QStringLiteral("tests/fixtures/%1.icat.sha256").arg(Listing))))
                                       .split(u'\n', Qt::SkipEmptyParts))
            shas[line.section(u'\t', 0, 0)] = line.section(u'\t', 1, 1);
        entries = FlsFromText(QString::fromUtf8(readWholeFile(sourcePath(QStringLiteral("tests/fixtures/%1.fls").arg(Listing)))));
    } else {
        entries = Fls(Image, Offset);
    }
    std::map<QString, QString> out;
    for (const TFlsEntry &e : entries) {
        // Named streams and the volume label are no files of their own in the list.
        if (e.Folder || e.Path.contains(u':') || e.Path.endsWith(QLatin1String("(Volume Label Entry)")))
            continue;
        QString sha = shas.count(e.Address) ? shas[e.Address] : QString();
        if (Listing.isEmpty()) {
            const TToolRun icat = Icat(Image, e.Address, Offset);
            if (icat.Ok)
                sha = sha256(icat.Out);
        }
        out[LoosePathKey(e.Path)] = sha;
    }
    return out;
}

// Every file fls lists is found once on the volume, and reads as icat gives it.
inline void ExpectFlsFiles(const QMultiMap<QString, int> &Found, const std::map<QString, QString> &Listed)
{
    ASSERT_FALSE(Listed.empty());
    for (const auto &[path, sha] : Listed) {
        SCOPED_TRACE(path.toStdString());
        const QList<int> hits = Found.values(path);
        ASSERT_EQ(hits.size(), 1) << "not found once";
        const TFile &f = Files.List[size_t(hits.front())];
        if (!sha.isEmpty())
            EXPECT_EQ(plendor::test::sha256(ReadFileData(f, -1, 0, f.FileInfo.aSize)), sha);
    }
}

// Analyses a volume of the drive list and gives its found files by LoosePathKey.
inline QMultiMap<QString, int> AnalyseVolume(int Volume)
{
    Drives.GetInfo(Volume, true, true, false);
    blnAnalysing = true;
    AnalyseDrive(Volume);
    blnAnalysing = false;
    EXPECT_EQ(Drives.List[size_t(Volume)].Analysed, aiFull);
    QMultiMap<QString, int> files;
    const TFoundPaths paths(Volume);
    for (size_t k = 0; k < Files.List.size(); ++k) {
        const TFile &f = Files.List[k];
        if (f.FileInfo.aDriveNumber == Volume && !f.FileInfo.blnFolder && f.FileInfo.FirstCluster >= 0
            && f.ParentCluster != pcLostAndFound && !f.FileInfo.aDeepAnalyse)
            files.insert(plendor::test::LoosePathKey(paths.PathOf(int(k))), int(k));
    }
    return files;
}
