#pragma once
// What the preview's controller and its frames share: the kinds of content the pane shows,
// what a job hands a frame, and the two roads by which a frame takes part in a job.
//
// A frame never reads a found file itself. The controller reads the bytes a frame asks for
// on a worker thread (a preload), hands them to the frame's preparer there (a pure function
// of the bytes: decoding, never a widget), and gives what the preparer made back to the
// frame on the user-interface thread to show.
#include "preview/uPreviewKinds.h"
#include "preview/source/FoundFileSource.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <functional>
#include <memory>

enum TPreviewType {
    ptClear,
    ptImage,
    ptMultimedia,
    ptDocument,
    ptSpreadsheet,
    ptPDF,
    ptHtml,
    ptArchive,
    ptExe,
    ptMail,
    ptContact,
    ptText,
};

// The type a table's frame shows (ptClear for no table).
TPreviewType PreviewTypeOfTable(TPreviewTable Table);

// One job's file and the bytes read for it.
struct TPreviewInput {
    int FileIndex = -1;
    QString FileName;
    QString Key;
    TPreviewTable Table = TPreviewTable::None;
    qint64 FileSize = 0;
    QByteArray Data;  // the bytes from the file's start the frame asked for
    // The file itself, for a preparer that hands it to a decoding helper to read on demand
    // (a recipe with Pull); its reads fail once the job is cancelled.
    std::shared_ptr<plendor::FoundFileSource> Source;
};

// Whatever a preparer made, opaque to the controller.
using TPrepared = std::shared_ptr<void>;
// Runs on a worker thread; nullptr: the frame cannot show the file. Returns soon once the
// token is cancelled (the answer is then thrown away).
using TPreparer = std::function<TPrepared(const TPreviewInput &Input, const plendor::CancelToken &Token)>;

// A frame's part in a preview: the bytes it needs and its preparer. Preload 0 asks for the
// whole file, a positive value for that many bytes from the start. An empty Prepare means
// the frame cannot show this kind (yet): the icon stands in.
// With Pull nothing is preloaded: the preparer reads through Input.Source, and the progress
// shown is how far its reads reached.
struct TPreviewRecipe {
    qint64 Preload = 0;
    bool Pull = false;
    TPreparer Prepare;
};

// A frame's thumbnail of a file, made on a worker thread.
struct TThumbnailContent {
    bool Ok = false;
    bool IsPasswordProtected = false;
    QString Text;   // a text thumbnail (documents, text files)
    QImage Image;   // a picture thumbnail, any size: it is fitted when stored
};
using TThumbnailMaker =
    std::function<TThumbnailContent(const TPreviewInput &Input, const plendor::CancelToken &Token)>;
struct TThumbnailRecipe {
    qint64 Preload = 0;
    bool Pull = false;  // as in TPreviewRecipe: nothing preloaded, the maker reads Input.Source
    TThumbnailMaker Make;
};

// A frame's details rows of a file (the properties dialog's Details page), made on a worker.
#include "engine/e_uDetails.h"
using TDetailsMaker = std::function<TDetails(const TPreviewInput &Input, const plendor::CancelToken &Token)>;
struct TDetailsRecipe {
    qint64 Preload = 0;
    bool Pull = false;  // as in TPreviewRecipe
    TDetailsMaker Make;
};

// What the controller asks of the frames (the host implements it over its twelve frames).
// Recipes are asked on the user-interface thread; their functions run on workers.
class TPreviewFrameSet {
public:
    virtual ~TPreviewFrameSet() = default;
    virtual TPreviewRecipe PreviewRecipe(TPreviewTable Table, const QString &Key) = 0;
    virtual TThumbnailRecipe ThumbnailRecipe(TPreviewTable Table, const QString &Key) = 0;
    virtual TDetailsRecipe DetailsRecipe(TPreviewTable Table, const QString &Key) = 0;
    // Shows what the table's frame prepared and makes it the only visible frame; false when
    // it cannot.
    virtual bool ShowPrepared(TPreviewTable Table, const TPreviewInput &Input, const TPrepared &Prepared) = 0;
    // The icon frame for the file (its own record), with a note under it (empty: none); false
    // when it cannot draw.
    virtual bool ShowIcon(int FileIndex, const QString &Note) = 0;
    virtual void HideAll() = 0;
    // Empties every frame.
    virtual void ClearAll() = 0;
};
