/*
 * Defines the global PreviewLink and binds each of its events to a handler that reads the engine's
 * Files and Drives lists. Every public getter routes its event through Guarded. An unset handler,
 * or one that throws, therefore gives a default-constructed value instead of an error. The default
 * handlers also check the number themselves through Entry.
 */
#include "preview/uPreviewLink.h"

#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uFoundFileReader.h"
#include "engine/e_uGeneral.h"
#include "engine/fat/e_uFAT.h"
#include "preview/uFoundFileReaderSource.h"

TPreviewLink PreviewLink;

namespace {

// Calls the event when it is set; any failure inside gives the neutral value.
template <class R, class F, class... A> R Guarded(const F &event, A... args)
{
    // R{} is the neutral value: false, 0, an empty string or array, or a null source pointer.
    if (!event)
        return R{};
    try {
        // catch (...) takes every exception type, so no throw from a handler leaves these getters.
        return event(args...);
    } catch (...) {
        return R{};
    }
}

// The entry of a valid number, or nullptr.
const TFile *Entry(int FileNumber)
{
    if (Files.IsWrongNumber(FileNumber))
        return nullptr;
    // Reached only after IsWrongNumber passed, so the index is used without another bounds check.
    return &Files.List[size_t(FileNumber)];
}

bool DefaultFirstClusters(int FileIndex)
{
    if (Files.IsWrongNumber(FileIndex))
        return false;
    TFileInfo &info = Files.List[size_t(FileIndex)].FileInfo;
    // A record that names an unknown drive gives false before any drive lookup.
    if (Drives.IsWrongNumber(info.aDriveNumber))
        return false;
    // Only on FAT32 drives is the record handed to FAT before its first clusters are counted. Any
    // change lands in the list itself, because info is a reference into Files.List.
    if (Drives.List[size_t(info.aDriveNumber)].DriveSystem == dsFAT32)
        FAT.ChangeFileFirstCluster(info);
    // True only when the record holds more than one first cluster.
    return info.FirstClusters().size() > 1;
}

}  // namespace

TPreviewLink::TPreviewLink()
{
    // A link is usable as soon as it exists. A caller that replaced events can restore them by
    // calling ResetToDefaults again.
    ResetToDefaults();
}

void TPreviewLink::ResetToDefaults()
{
    OnGetIsFileWrongNumber = [](int n) { return Files.IsWrongNumber(n); };
    OnGetFileIsFolder = [](int n) { const TFile *f = Entry(n); return f && f->FileInfo.blnFolder; };
    OnGetFileName = [](int n) { const TFile *f = Entry(n); return f ? f->FileInfo.strName : QString(); };
    OnGetFileSize = [](int n) { const TFile *f = Entry(n); return f ? f->FileInfo.aSize : Int64(0); };
    OnGetFileDeleted = [](int n) { const TFile *f = Entry(n); return f && f->FileInfo.blnDeleted; };
    OnGetFileDriveNumber = [](int n) { const TFile *f = Entry(n); return f ? f->FileInfo.aDriveNumber : 0; };
    OnGetFileThumbnailReceived = [](int n) { const TFile *f = Entry(n); return f && f->FileInfo.Thumbnail().Received; };
    OnGetFirstClusters = &DefaultFirstClusters;
    OnGetFileData = [](int n, Int64 iStart, Int64 iSize) {
        const TFile *f = Entry(n);
        return f ? ReadFileData(*f, -1, iStart, iSize) : QByteArray();
    };
    OnOpenReader = &OpenFoundFileSource;
    OnGetFileRefusal = &FoundFileDataProblem;
}

bool TPreviewLink::IsFileWrongNumber(int FileNumber) const
{
    return Guarded<bool>(OnGetIsFileWrongNumber, FileNumber);
}

bool TPreviewLink::GetFileIsFolder(int FileNumber) const
{
    return Guarded<bool>(OnGetFileIsFolder, FileNumber);
}

QString TPreviewLink::GetFileName(int FileNumber) const
{
    return Guarded<QString>(OnGetFileName, FileNumber);
}

Int64 TPreviewLink::GetFileSize(int FileNumber) const
{
    return Guarded<Int64>(OnGetFileSize, FileNumber);
}

bool TPreviewLink::GetFileDeleted(int FileNumber) const
{
    return Guarded<bool>(OnGetFileDeleted, FileNumber);
}

int TPreviewLink::GetFileDriveNumber(int FileNumber) const
{
    return Guarded<int>(OnGetFileDriveNumber, FileNumber);
}

bool TPreviewLink::GetFileThumbnailReceived(int FileNumber) const
{
    return Guarded<bool>(OnGetFileThumbnailReceived, FileNumber);
}

bool TPreviewLink::GetFirstClusters(int FileIndex) const
{
    return Guarded<bool>(OnGetFirstClusters, FileIndex);
}

QByteArray TPreviewLink::GetFileData(int FileNumber, Int64 iStart, Int64 iSize) const
{
    return Guarded<QByteArray>(OnGetFileData, FileNumber, iStart, iSize);
}

std::shared_ptr<plendor::FoundFileSource> TPreviewLink::OpenReader(int FileNumber) const
{
    return Guarded<std::shared_ptr<plendor::FoundFileSource>>(OnOpenReader, FileNumber);
}

QString TPreviewLink::GetFileRefusal(int FileNumber) const
{
    return Guarded<QString>(OnGetFileRefusal, FileNumber);
}
