#pragma once
// TPreviewLink: the one road by which the preview reaches found files. Its events are bound
// at start-up to handlers that read the engine's found-file list; each operation calls its
// event inside a guard and answers the neutral value (false, 0, "" or nothing) when the event
// is unset or fails.
//
// Decoders never get a found file's bytes from GetFileData, which cannot tell a read error
// from the end of the file: they get a source from OpenReader, whose reads carry errors, and
// they run only in the decoding helpers (uDecoders.h). Thumbnails are made there and stored
// in the found file's record.
#include "engine/e_uTypes.h"
#include "preview/source/FoundFileSource.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

// How a thumbnail attempt ended.
enum class TThumbnailOutcome {
    Stored,   // an image or a text is now the file's thumbnail
    Broken,   // the attempt ended without one: the file is marked received and broken
    Aborted,  // abandoned: the file's thumbnail flags are as they were
};

// A picture's own size as the details helper read it; Ok false when it could not.
struct TPictureSize {
    bool Ok = false;
    int Width = 0;
    int Height = 0;
};

class TPreviewLink {
public:
    using TFileBool = std::function<bool(int FileNumber)>;

    TFileBool OnGetIsFileWrongNumber;
    TFileBool OnGetFileIsFolder;
    std::function<QString(int FileNumber)> OnGetFileName;
    std::function<Int64(int FileNumber)> OnGetFileSize;
    TFileBool OnGetFileDeleted;
    std::function<int(int FileNumber)> OnGetFileDriveNumber;
    TFileBool OnGetFileThumbnailReceived;
    std::function<bool(int FileIndex)> OnGetFirstClusters;
    std::function<QByteArray(int FileNumber, Int64 iStart, Int64 iSize)> OnGetFileData;
    // A source of the file's main data for decoders: made here on the user-interface
    // thread, read on one other thread at a time; nullptr when the file has none.
    std::function<std::shared_ptr<plendor::FoundFileSource>(int FileNumber)> OnOpenReader;
    // Why the file's data is known not to be the file (past the end of a cut image, a start
    // another file holds now): the reason its save gives. OpenReader then gives no source,
    // and the pane says this instead of showing another file's bytes. Empty when nothing
    // speaks against the data.
    std::function<QString(int FileNumber)> OnGetFileRefusal;

    TPreviewLink();

    bool IsFileWrongNumber(int FileNumber) const;
    bool GetFileIsFolder(int FileNumber) const;
    QString GetFileName(int FileNumber) const;
    Int64 GetFileSize(int FileNumber) const;
    bool GetFileDeleted(int FileNumber) const;
    int GetFileDriveNumber(int FileNumber) const;
    bool GetFileThumbnailReceived(int FileNumber) const;
    bool GetFirstClusters(int FileIndex) const;
    // Up to iSize bytes from iStart; shorter or empty at the end and on any failure.
    QByteArray GetFileData(int FileNumber, Int64 iStart, Int64 iSize) const;
    std::shared_ptr<plendor::FoundFileSource> OpenReader(int FileNumber) const;
    QString GetFileRefusal(int FileNumber) const;

    // Binds every event to the engine's handlers.
    void ResetToDefaults();

    // Starts making the file's thumbnail in the thumbnail helper and returns true; Done
    // gets the outcome later on the user-interface thread, after the thumbnail (or the
    // broken mark) is stored. False, and nothing happens, for a wrong number, a folder or a
    // file whose thumbnail was received already.
    bool GetThumbnail(int FileIndex, std::function<void(TThumbnailOutcome)> Done);
    // Abandons the thumbnails being made; they end Aborted.
    void AbortThumbnail();

    // Starts reading the size of a picture or a camera RAW photo in the thumbnail helper and
    // returns the request's number; Done gets the size later on the user-interface thread (Ok
    // false when the helper could not read it or the request was cancelled). 0, and Done is
    // never called, for a wrong number, a folder, a file of another kind or one without data.
    quint64 GetPictureSize(int FileIndex, std::function<void(TPictureSize)> Done);
    // Abandons a request of GetPictureSize; its Done still comes, with Ok false.
    void CancelPictureSize(quint64 Request);
};

// The program's one link, bound to the engine from the start.
extern TPreviewLink PreviewLink;
