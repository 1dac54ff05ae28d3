#pragma once
// TfrPreviewArchive: an archive browsed as folders. The decoding helper lists the archive
// through READ (only what libarchive asks for is read off the disk); the frame builds the
// entry table, links each entry to its folder and shows one folder level at a time in four
// view styles. An archive whose listing is encrypted shows the password panel, one that
// cannot be read says so; neither shows a half listing.
#include "preview/frames/uArchiveModel.h"
#include "preview/frames/uPreviewFrame.h"

#include <QWidget>

#include <functional>

#include <memory>

class QLabel;
class QListView;
class QMenu;
class QPushButton;
class QToolButton;
class QTreeView;
class QAbstractItemView;

class TfrPreviewArchive : public QWidget, public TPreviewFrame {
public:
    explicit TfrPreviewArchive(QWidget *parent);
    ~TfrPreviewArchive() override;
    QWidget *Widget() override { return this; }
    TPreviewRecipe PreviewRecipe(TPreviewTable Table, const QString &Key) override;
    TThumbnailRecipe ThumbnailRecipe(TPreviewTable Table, const QString &Key) override;
    bool Show(const TPreviewInput &Input, const TPrepared &Prepared) override;
    void ClearPreview() override;
    QWidget *FocusTarget() override;

    // Styles: 0 large icons, 1 details, 2 medium icons, 3 list; the next after each is
    // 0 -> 2 -> 3 -> 1 -> 0.
    void ChangeViewStyle(int Style);
    void SetNextViewStyle();
    int ViewStyle() const { return FViewStyle; }
    // The pane's style tools apply while a listing is shown, not over the lock or the
    // cannot-be-read panel.
    bool CanShowMenuButtons() const;
    // The pane's style menu, for both views.
    void AddPopup(QMenu *PopupMenu);

    // The pane's strip: the style chosen; the item count and size of the selection, or of
    // the shown folder when nothing is selected (ShowSize: a file was counted); the
    // listing was shown or gave way to a panel.
    std::function<void(int Style)> OnArchiveViewStyleChanged;
    std::function<void(int Count, bool ShowSize, qint64 Size)> OnArchiveInfoChanged;
    std::function<void()> OnMenuButtonsChanged;

    // Opens the row: ".." goes up, a folder is shown, a file does nothing.
    void OpenRow(int Row);
    void GoUp();

    TArchiveModel *Model = nullptr;
    QTreeView *lvMain = nullptr;   // the details style
    QListView *lvIcons = nullptr;  // the icon and list styles
    QWidget *pnPassword = nullptr;
    QLabel *imgPassword = nullptr;
    QLabel *lblPassword = nullptr;
    QPushButton *btnPassword = nullptr;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAbstractItemView *ShownView() const;
    void ShowPanel(bool Locked, bool PasswordGiven, bool CanTryPassword, const QString &StopReason = QString());
    void ReportSelection();
    void btnPasswordClick();
    void SetLocked(bool Locked);

    int FViewStyle = -1;
    bool FLocked = false;
    QMenu *FPopupMenu = nullptr;
    struct TState;
    std::unique_ptr<TState> d;
};
