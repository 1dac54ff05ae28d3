#pragma once
// A recovery link over an in-memory found-file list, for the trees, streams and images of
// the disc outputs: entries by number, id = number + 100, folders list their children.
#include "recovery/uRecoveryMasterLink.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <atomic>
#include <map>
#include <memory>

// A found file's bytes in memory; counts the reads that reach it and fails from FailAt on.
struct TMemoryReader : TFileDataReader {
    QByteArray Data;
    Int64 FailAt = -1;
    QString Refused;  // the data is known to be wrong: reads fail with this reason
    mutable std::atomic<int> Calls{0};
    Int64 Size() const override { return Data.size(); }
    QString Refusal() const override { return Refused; }
    TReadEnd ReadInto(Int64 Offset, void *Buffer, Int64 Size, Int64 &Got) const override
    {
        ++Calls;
        Got = 0;
        if (!Refused.isEmpty())
            return {TReadStatus::Failed, EUCLEAN, Refused};
        if (FailAt >= 0 && Offset + Size > FailAt)
            return {TReadStatus::Failed, EIO, QStringLiteral("reading sector %1 failed").arg(FailAt / 512)};
        const Int64 n = std::max<Int64>(0, std::min<Int64>(Size, Data.size() - Offset));
        if (n > 0)
            std::memcpy(Buffer, Data.constData() + Offset, size_t(n));
        Got = n;
        return {n < Size ? TReadStatus::EndOfData : TReadStatus::Ok, 0, {}};
    }
};

struct TFakeFile {
    QString Name;
    bool Folder = false;
    QByteArray Data;
    std::vector<Int64> Children;
    bool Deleted = false;
    Int64 MTime = 1600000000;  // seconds since 1970
    Int64 Size = -1;           // -1: Data's size
    Int64 FailAt = -1;         // reads from this offset on fail
    QString Refused;           // the data is known to be wrong, for this reason
    Int64 ATime = -1, CTime = -1;  // last access and creation; -1: MTime
    TFileDoubt Doubt;              // why it may not hold its own bytes (a folder: its listing, its name)
};

struct TFakeLink {
    std::map<int, TFakeFile> Entries;
    TSelectedFiles Selection;
    bool ShowExisting = true, ShowDeleted = true;
    TRecoveryMasterLink Link;

    TFakeLink()
    {
        Link.OnGetFileNumber = [this](TFileId id) { return Entries.count(int(id - 100)) ? int(id - 100) : -1; };
        Link.OnGetFileId = [this](int n) { return Entries.count(n) ? TFileId(n + 100) : TFileId(0); };
        Link.OnGetIsFileWrongNumber = [this](int n) { return !Entries.count(n); };
        Link.OnGetFileIsFolder = [this](int n) { return Entries.at(n).Folder; };
        Link.OnGetFileName = [this](int n) { return Entries.at(n).Name; };
        Link.OnGetFileSize = [this](int n) { return SizeOf(n); };
        Link.OnGetFileDeleted = [this](int n) { return Entries.at(n).Deleted; };
        Link.OnGetFileDriveNumber = [](int) { return 0; };
        Link.OnGetFileFirstCluster = [](int n) { return Int64(n); };
        Link.OnGetIsFiltered = [this](int n, bool parentDeleted, bool e, bool d) {
            return (Entries.at(n).Deleted || parentDeleted) ? d : e;
        };
        Link.OnGetIsFiltered2 = [](bool f, bool p, bool e, bool d) { return (f || p) ? d : e; };
        Link.OnGetParentClusters = [this](int, Int64 c) { return Entries.at(int(c)).Children; };
        Link.OnGetFileSource = [](int) { return std::string("/dev/fake"); };
        Link.OnGetFileReader = [this](int n) -> std::shared_ptr<const TFileDataReader> {
            if (!Entries.count(n) || Entries.at(n).Folder)
                return nullptr;
            auto r = std::make_shared<TMemoryReader>();
            r->Data = Entries.at(n).Data;
            r->FailAt = Entries.at(n).FailAt;
            r->Refused = Entries.at(n).Refused;
            return r;
        };
        Link.OnGetFileDoubt = [this](int n, Int64) { return Entries.count(n) ? Entries.at(n).Doubt : TFileDoubt(); };
        Link.OnGetFileTimes = [this](int n) {
            TFileTimes t;
            const TFakeFile &f = Entries.at(n);
            t.Modified = f.MTime;
            t.Accessed = f.ATime >= 0 ? f.ATime : f.MTime;
            t.Created = f.CTime >= 0 ? f.CTime : f.MTime;
            return t;
        };
        Link.OnGetSelectedFiles = [this](TSelectedFiles &s, bool &e, bool &d) {
            s = Selection;
            e = ShowExisting;
            d = ShowDeleted;
        };
    }
    Int64 SizeOf(int n) const { return Entries.at(n).Size >= 0 ? Entries.at(n).Size : Entries.at(n).Data.size(); }
    void Select(int n, bool Deleted = false) { Selection.push_back({TFileId(n + 100), Deleted}); }
};
