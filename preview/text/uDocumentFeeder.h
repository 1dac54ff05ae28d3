#pragma once
// Shows a built document in a browser a part at a time. Handing a browser a large document
// lays it all out on the user-interface thread at once, a stall as long as the document;
// the feeder copies whole top-level paragraphs and tables of about PartChars characters per
// turn of the event loop to the end of the shown document, so the window answers between
// parts and a new preview or a clear stops the rest.
#include <QObject>
#include <QTextFrame>

#include "preview/text/uNoResourceDocument.h"

class QTimer;
class TNoLinkBrowser;

class TDocumentFeeder : public QObject {
    Q_OBJECT
public:
    explicit TDocumentFeeder(TNoLinkBrowser *Browser);
    ~TDocumentFeeder() override;

    // Characters per part.
    static constexpr int PartChars = 8000;

    // Shows Built (taken over) in the browser, a small one at once, a large one by parts.
    // Resolver answers the shown document's resources (the pictures a mail holds).
    void Show(TNoResourceDocument *Built, TResourceResolver Resolver = {});
    // Stops feeding and empties the browser.
    void Clear();
    bool IsFeeding() const { return FSource != nullptr; }

private:
    void FeedPart();
    void StopFeed();

    TNoLinkBrowser *FBrowser;
    TNoResourceDocument *FDocument = nullptr;  // shown, owned here
    TNoResourceDocument *FSource = nullptr;    // the whole, while parts go in
    QTextFrame::iterator FNext;                // the next part of FSource
    QTimer *FFeed = nullptr;
};
