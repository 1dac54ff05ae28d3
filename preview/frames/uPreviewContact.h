#pragma once
// TfrPreviewContact: Windows contact files and vCards. The file is read by our own readers on
// the preview's worker; a contact's picture is decoded in the decoding helper. The list of
// contacts shows only when the file holds more than one; the card shows the name as a title,
// the nickname, company and job title in grey, then the e-mail addresses, telephones,
// addresses, web pages and notes under their headings, every value as text (never markup),
// beside the picture or a placeholder. A picture named by an address is never loaded.
#include "preview/contacts/uContactReaders.h"
#include "preview/frames/uPreviewFrame.h"

#include <QImage>
#include <QWidget>

class QLabel;
class QListWidget;
class TNoLinkBrowser;
class TDecodeHelper;

class TfrPreviewContact : public QWidget, public TPreviewFrame {
    Q_OBJECT
public:
    explicit TfrPreviewContact(QWidget *parent);
    QWidget *Widget() override { return this; }
    TPreviewRecipe PreviewRecipe(TPreviewTable Table, const QString &Key) override;
    // The file list's card of the first contact, as text.
    TThumbnailRecipe ThumbnailRecipe(TPreviewTable Table, const QString &Key) override;
    bool Show(const TPreviewInput &Input, const TPrepared &Prepared) override;
    void ClearPreview() override;
    QWidget *FocusTarget() override;

    int ShownContact() const { return FShown; }
    // The shown contact's picture has been answered (tests wait for it).
    bool IsPictureComplete() const { return FPictureComplete; }
    // The placeholder shows instead of a picture of the contact's own.
    bool ShowsPlaceholder() const { return FPlaceholder; }
    // The card as the user sees it, rich text (tests read it).
    QString CardHtml() const;

    QListWidget *lvHeaders = nullptr;
    QLabel *imgPicture = nullptr;
    TNoLinkBrowser *reMain = nullptr;
    QLabel *sbMain = nullptr;

private:
    void ShowContact(int Index);
    void SetPicture(const QImage &Image);
    void UpdateStatus(int Current);

    TContactInfos arInfo;
    TDecodeHelper *FDecoder = nullptr;
    int FShown = -1;
    quint64 FRequest = 0;
    bool FPictureComplete = false;
    bool FPlaceholder = true;
    bool FUpdating = false;
};
