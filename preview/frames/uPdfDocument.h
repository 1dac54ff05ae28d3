#pragma once
// A PDF document held open in a decoding helper's session: the helper reads the file through
// READ as poppler needs its bytes, so nothing is preloaded, and keeps it open so that pages
// are drawn as the pane asks for them. The session closes with the object.
#include "preview/decode/uDecodeHelper.h"
#include "preview/source/FoundFileSource.h"

#include <QSizeF>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

struct TPdfLayout {
    bool Ok = false;       // the helper could read the document
    bool Locked = false;   // it asks for a password that was not given or not right
    std::vector<QSizeF> Sizes;  // page sizes in points, one per page
    QString Error;
};

// The layout read from the helper's answer; a page count without sizes for some pages (a
// huge document) gives those pages the last size listed.
TPdfLayout ParsePdfLayout(const TDecodeResult &Result);
// The document information as "key=value" lines.
QStringList PdfInfoLines(const TDecodeResult &Result);

class TPdfDocument {
public:
    TPdfDocument(TDecodeHelper &Helper, std::shared_ptr<plendor::FoundFileSource> Source);
    ~TPdfDocument();
    TPdfDocument(const TPdfDocument &) = delete;
    TPdfDocument &operator=(const TPdfDocument &) = delete;

    // Asks and waits for the answer (worker threads only); a cancelled token abandons it.
    TDecodeResult AskAndWait(const TDecodeRequest &Request, const plendor::CancelToken *Token);
    // Its waiting page requests end at once and its file is read no more (the pane moved on).
    void Abandon();
    // Asks; Done runs on the helper's thread.
    void Ask(const TDecodeRequest &Request, TDecodeHelper::TDone Done);

    TDecodeRequest LayoutRequest(const QString &Password, double Budget);
    static TDecodeRequest PageRequest(int Index, int Width);

    TDecodeHelper &Helper;
    const quint64 Session;
    TPdfLayout Layout;       // as last read
    QString PasswordTried;   // the password the layout was read with (empty: none)
};
