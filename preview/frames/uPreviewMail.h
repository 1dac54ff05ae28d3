#pragma once
// TfrPreviewMail: single messages (eml, mbs, msg), The Bat! indexes (tbn) and bases (tbb),
// and mbox mailboxes (no extension). The file is read in the decoding helper; the frame lists
// the mails, newest on top, and shows the selected one: its header fields, its body (plain
// text, or HTML in a browser that loads nothing but the mail's own pictures, matched by
// cid: or Content-Location and decoded in the helper) and its attachments, which the user
// saves through the file chooser under a sanitised name. A .tbn index holds headers only.
#include "preview/frames/uPreviewFrame.h"
#include "preview/decode/protocol/MailModel.h"

#include <QHash>
#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QToolButton;
class QTreeView;
class TMailListModel;
class TMailSession;
class TNoLinkBrowser;
class TDocumentFeeder;

class TfrPreviewMail : public QWidget, public TPreviewFrame {
    Q_OBJECT
public:
    explicit TfrPreviewMail(QWidget *parent);
    ~TfrPreviewMail() override;
    QWidget *Widget() override { return this; }
    TPreviewRecipe PreviewRecipe(TPreviewTable Table, const QString &Key) override;
    TThumbnailRecipe ThumbnailRecipe(TPreviewTable Table, const QString &Key) override;
    bool Show(const TPreviewInput &Input, const TPrepared &Prepared) override;
    void ClearPreview() override;
    QWidget *FocusTarget() override;

    // Saves the selected attachment, or all of them in turn until one is cancelled.
    bool SaveAttach();
    bool SaveAllAttach();
    // Saves attachment n of the shown mail; false when the dialog was cancelled.
    bool SaveAttachment(int Number);

    // An HTML body as the viewer takes it: its CR LF pairs as breaks, runs of three breaks
    // shortened to two in one pass.
    static QString PreparedHtml(const QString &Body);

    int ShownMail() const { return FShownMail; }
    // The shown body's pictures have all been answered (tests wait for it).
    bool IsBodyComplete() const { return FBodyComplete; }

    QTreeView *lvHeaders = nullptr;
    QSplitter *spText = nullptr;
    QWidget *pnTextHeaders = nullptr;
    QLabel *lblFrom = nullptr, *lblTo = nullptr, *lblSubject = nullptr;
    QLineEdit *edFrom = nullptr, *edTo = nullptr, *edSubject = nullptr;
    QToolButton *sbtnAttach = nullptr;
    QListWidget *lvAttach = nullptr;
    QPlainTextEdit *reMain = nullptr;
    TNoLinkBrowser *hvMain = nullptr;
    QLabel *lblNoText = nullptr;
    QLabel *sbMain = nullptr;

    // The pane's mail menu: save attachment, save all attachments.
    void AddPopup(QMenu *PopupMenu);
    // Whether an attachment is selected, after each change of the selection.
    std::function<void(bool Value)> OnMailSaveAttachEnabled;

private:
    void ApplyLanguage();
    void ClearMailView();
    void ShowMail(int Mail);
    void BodyArrived(int Mail, const plendor::mail::TMail &Full);
    void ShowBody();
    void UpdateStatus(int Current);
    QVariant Resource(int Type, const QUrl &Name) const;

    std::shared_ptr<TMailSession> FSession;
    plendor::mail::TMails FMails;
    TMailListModel *FModel = nullptr;
    int FShownMail = -1;
    quint64 FBodyRequest = 0;  // answers of older requests are dropped
    plendor::mail::TMail FBody;
    QHash<int, QImage> FPictures;  // attachment number -> pixels
    int FPicturesPending = 0;
    bool FBodyComplete = false;
    QMenu *FPopupMenu = nullptr;
    TDocumentFeeder *FFeeder = nullptr;  // the HTML body into hvMain
};
