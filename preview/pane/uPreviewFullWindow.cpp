/*
 * Builds the full-window dialog around a pane of its own and runs it for one file. ShowFor stores
 * the file and blocks in exec. showEvent then restyles and relabels the pane, starts the preview
 * and restarts the focus timer. Both reject and the return from exec clear the preview, dropping
 * any request still pending.
 */
#include "preview/pane/uPreviewFullWindow.h"

#include "preview/pane/uPreview.h"

#include <QTimer>
#include <QVBoxLayout>

TfPreviewFullWindow::TfPreviewFullWindow(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fPreviewFullWindow"));
    setWindowFlag(Qt::FramelessWindowHint, true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    frPreview = new TfrPreview(this);
    frPreview->SetFrameToFullScreen();
    // The pane's close calls the base reject directly, which skips this class's reject; ShowFor
    // clears the preview after exec returns instead.
    frPreview->OnClose = [this] { QDialog::reject(); };
    layout->addWidget(frPreview);
    tmrSetFocus = new QTimer(this);
    tmrSetFocus->setInterval(200);
    // Focus goes to the content four times in the first 800 ms, while it loads.
    connect(tmrSetFocus, &QTimer::timeout, this, [this] {
        frPreview->SetFocusToShowed();
        if (++SetFocusTimerCount >= 4)
            tmrSetFocus->stop();
    });
}

void TfPreviewFullWindow::ShowFor(int aFileNumber, bool aIsRecoveryListPreview)
{
    FileNumber = aFileNumber;
    IsRecoveryListPreview = aIsRecoveryListPreview;
    setWindowState(windowState() | Qt::WindowMaximized);
    exec();
    frPreview->ClearPreview(true);
    tmrSetFocus->stop();
}

void TfPreviewFullWindow::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    frPreview->ChangeInterfaceStyle();
    frPreview->ChangeLanguage();
    frPreview->PreviewFile(FileNumber, IsRecoveryListPreview);
    SetFocusTimerCount = 0;
    tmrSetFocus->start();
}

void TfPreviewFullWindow::reject()
{
    frPreview->ClearPreview(true);
    QDialog::reject();
}
