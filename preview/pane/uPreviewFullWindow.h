#pragma once
// TfPreviewFullWindow: the full-window preview, a borderless maximised window holding a pane
// of its own. Shown modally for one file; Escape or the close button clear its preview and
// close it. While it is open the preview makes no thumbnails.
#include <QDialog>

class QTimer;
class TfrPreview;

class TfPreviewFullWindow : public QDialog {
    Q_OBJECT
public:
    explicit TfPreviewFullWindow(QWidget *parent = nullptr);

    // Previews the file and shows the window modally; the preview is cleared afterwards.
    void ShowFor(int FileNumber, bool IsRecoveryListPreview);

    int FileNumber = -1;
    bool IsRecoveryListPreview = false;
    TfrPreview *frPreview = nullptr;
    QTimer *tmrSetFocus = nullptr;
    int SetFocusTimerCount = 0;

protected:
    void showEvent(QShowEvent *Event) override;
    void reject() override;
};
