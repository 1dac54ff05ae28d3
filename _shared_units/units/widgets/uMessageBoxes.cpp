/*
 * Turns a TMsgRequest into a modal QMessageBox and maps the pressed button back to a TMsgButton.
 * The Buttons table drives the shown set, the default button and the answer.
 * InstallMessageBoxHandler registers ShowMessageBox as the message handler, parented to whichever
 * window is active when each request arrives.
 */
#include "_shared_units/units/widgets/uMessageBoxes.h"

#include <QApplication>
#include <QMessageBox>

namespace {

struct TButtonMap {
    TMsgButton Ours;
    QMessageBox::StandardButton Qt;
};

constexpr TButtonMap Buttons[] = {
    {mbOK, QMessageBox::Ok},         {mbCancel, QMessageBox::Cancel}, {mbYes, QMessageBox::Yes},
    {mbNo, QMessageBox::No},         {mbAbort, QMessageBox::Abort},   {mbRetry, QMessageBox::Retry},
    {mbIgnore, QMessageBox::Ignore},
};

QMessageBox::Icon ToQtIcon(TMsgIcon icon)
{
    switch (icon) {
    case TMsgIcon::Information:
        return QMessageBox::Information;
    case TMsgIcon::Warning:
        return QMessageBox::Warning;
    case TMsgIcon::Error:
        return QMessageBox::Critical;
    case TMsgIcon::Question:
        return QMessageBox::Question;
    case TMsgIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

TMsgButton ShowMessageBox(const TMsgRequest &request, QWidget *parent)
{
    QMessageBox box(parent);
    box.setIcon(ToQtIcon(request.Icon));
    box.setWindowTitle(request.Caption.isEmpty() ? ProductCaption() : request.Caption);
    // Messages quote names, labels and replies from outside: shown as they stand, never as
    // markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(request.Text);
    QMessageBox::StandardButtons shown;
    for (const TButtonMap &b : Buttons)
        if (request.Buttons & b.Ours)
            shown |= b.Qt;
    // A request with no mappable button still shows OK, so the box always has a way to close.
    if (!shown)
        shown = QMessageBox::Ok;
    box.setStandardButtons(shown);
    // The default is set only when it is among the shown buttons; otherwise QMessageBox picks its
    // own.
    for (const TButtonMap &b : Buttons)
        if (b.Ours == request.Default && (shown & b.Qt))
            box.setDefaultButton(b.Qt);
    if (shown & QMessageBox::Cancel)
        box.setEscapeButton(QMessageBox::Cancel);

    // exec returns the StandardButton value of the button pressed; a value missing from the table
    // falls through to the fallback below.
    const int answer = box.exec();
    for (const TButtonMap &b : Buttons)
        if (answer == b.Qt)
            return b.Ours;
    return (request.Buttons & mbCancel) ? mbCancel : request.Default;
}

void InstallMessageBoxHandler()
{
    SetMessageHandler([](const TMsgRequest &request) { return ShowMessageBox(request, QApplication::activeWindow()); });
}
