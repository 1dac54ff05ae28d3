#pragma once
// Small pieces the benchmark programs share: their application, a bounded wait on the event
// loop and an engine with one analysed drive.
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"

#include <QApplication>
#include <QByteArray>
#include <QElapsedTimer>

#include <functional>

namespace bench {

// The program's application on the offscreen platform, made on the first call (Name is its
// argv[0]). Never destroyed: a static application would end after Qt's own statics and crash
// on exit.
inline QApplication &OffscreenApplication(const char *Name)
{
    static int argc = 1;
    static QByteArray name(Name);
    static char *argv[] = {name.data(), nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static auto *a = new QApplication(argc, argv);
    return *a;
}

// Runs the event loop, SliceMs at a time, until Done or Ms have passed; returns Done() as it
// stands then.
inline bool PumpUntil(const std::function<bool()> &Done, int Ms, int SliceMs = 1)
{
    QElapsedTimer t;
    t.start();
    while (!Done() && t.elapsed() < Ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, SliceMs);
    return Done();
}

// The engine's lists emptied down to one fully analysed drive whose root folder is the only
// found file; returns the root's number.
inline int OneAnalysedDrive()
{
    Files.List.clear();
    Files.OnAdded = nullptr;
    Drives.List.clear();
    Drives.List.resize(1);
    Drives.List[0].DriveType = 1;
    Drives.List[0].Analysed = aiFull;
    Drives.Current = 0;
    TFileInfo root;
    TFiles::ClearInfo(root, 0);
    root.FirstCluster = pcDriveRoot;
    return Files.Add(root, pcNoParent, false);
}

}  // namespace bench
