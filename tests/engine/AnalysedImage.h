#pragma once
// An image as the engine sees it after a user opens and analyses it, for engine tests: mounted,
// every FAT and NTFS volume on it analysed, with the messages it showed on the way. The engine's
// lists are emptied again when it goes.
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uFoundPaths.h"
#include "engine/e_uGeneral.h"
#include "engine/e_uSectors.h"
#include "_shared_units/units/uMessages.h"
#include "tests/support/SleuthKit.h"

#include <QMultiMap>
#include <QString>
#include <QStringList>

#include <vector>

struct TAnalysedImage {
    QStringList Messages;
    std::vector<int> Volumes;
    TMsgHandler Previous;

    explicit TAnalysedImage(const QString &Image)
    {
        Files.List.clear();
        Drives.List.clear();
        CloseDriveHandle();
        InstallEngine();
        Previous = SetMessageHandler([this](const TMsgRequest &r) {
            Messages << r.Text;
            return r.Default;
        });
        if (!Drives.Mount(Image))
            return;
        for (int i = 0; i < Drives.Count(); ++i) {
            if (Drives.IsPhysical(i))
                continue;
            Drives.GetInfo(i, true, true, false);
            const TDriveSystem s = Drives.List[size_t(i)].DriveSystem;
            if (s != dsFAT12 && s != dsFAT16 && s != dsFAT32 && s != dsNTFS)
                continue;
            blnAnalysing = true;
            AnalyseDrive(i);
            blnAnalysing = false;
            Volumes.push_back(i);
        }
    }
    ~TAnalysedImage()
    {
        SetMessageHandler(Previous);
        blnRecovering = false;
        Files.List.clear();
        Drives.List.clear();
        CloseDriveHandle();
    }

    // The found files of a volume by LoosePathKey of their paths.
    QMultiMap<QString, int> FilesOf(int Volume) const
    {
        QMultiMap<QString, int> out;
        const TFoundPaths paths(Volume);
        for (size_t i = 0; i < Files.List.size(); ++i) {
            const TFile &f = Files.List[i];
            if (f.FileInfo.aDriveNumber == Volume && !f.FileInfo.blnFolder && f.FileInfo.FirstCluster >= 0
                && f.ParentCluster != pcLostAndFound && !f.FileInfo.aDeepAnalyse)
                out.insert(plendor::test::LoosePathKey(paths.PathOf(int(i))), int(i));
        }
        return out;
    }
};
