#pragma once
// A small drive with a folder tree built by hand in the found-file list, shared by the
// file-list tests: drive 0 "C" (analysed) and drive 1 "D", each with a root entry.
#include "tests/support/TestSupport.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uFolders.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QString>

#include <functional>

struct TFileSpec {
    const char *Name;
    bool Folder;
    bool Deleted;
    Int64 Size;
    double Modified;  // days since 1899-12-30
    double Created;
};

class TListFixture {
public:
    TListFixture()
    {
        Files.List.clear();
        Files.OnAdded = nullptr;
        // A window of an earlier test may have left its tree's folders and system folders,
        // whose entries would count as libraries here.
        Folders.List.clear();
        for (int i = 0; i < 5; ++i)
            *Folders.SystemFolders(i) = TSystemFolder{};
        Drives.List.clear();
        Drives.List.resize(2);
        for (int d = 0; d < 2; ++d) {
            TDriveInfo &info = Drives.List[size_t(d)];
            info.Caption = d == 0 ? QStringLiteral("C") : QStringLiteral("D");
            info.DriveType = 1;  // fixed volume
            info.Analysed = aiFull;
        }
        Drives.Current = 0;
    }
    ~TListFixture()
    {
        Files.List.clear();
        Drives.List.clear();
    }

    int Add(int drive, Int64 parent, Int64 firstCluster, const TFileSpec &s)
    {
        TFileInfo f;
        TFiles::ClearInfo(f, drive);
        f.blnFolder = s.Folder;
        f.blnDeleted = s.Deleted;
        f.aSize = s.Size;
        f.FirstCluster = firstCluster;
        f.strName = QString::fromUtf8(s.Name);
        f.TimeStamp.dtModified = s.Modified;
        f.TimeStamp.dtCreated = s.Created;
        f.intPrognosis = prGood;
        return Files.Add(f, parent, true);
    }
    int AddRoot(int drive)
    {
        return Add(drive, pcNoParent, pcDriveRoot, {"", true, false, 0, 0, 0});
    }
    // Adds children under the folder whose first cluster is parent; returns their numbers.
    std::vector<int> AddChildren(int drive, Int64 parent, std::initializer_list<TFileSpec> specs)
    {
        std::vector<int> numbers;
        Int64 cluster = 100 + Int64(Files.List.size()) * 10;
        for (const TFileSpec &s : specs)
            numbers.push_back(Add(drive, parent, cluster++, s));
        return numbers;
    }
};

using plendor::test::WaitUntil;
