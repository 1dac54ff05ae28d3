/*
 * Shows a number as a label that turns into a line edit when clicked. An event filter on both
 * children drives the switch: a press on the label opens the edit, Enter applies and closes it,
 * and Escape or focus loss closes it without applying. OpenEdit and CloseEdit each call
 * OnSuspendShortcuts, and because CloseEdit returns early once the edit is hidden, each opening is
 * matched by one resume.
 */
#include "preview/pane/uNumberLabel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

TNumberLabel::TNumberLabel(const QString &Name, QWidget *parent) : QWidget(parent)
{
    setObjectName(Name);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Label = new QLabel(this);
    Label->setObjectName(QStringLiteral("lbl") + Name);
    Label->setCursor(Qt::IBeamCursor);
    Label->installEventFilter(this);
    Edit = new QLineEdit(this);
    Edit->setObjectName(QStringLiteral("ed") + Name);
    // The validator limits typing to 1 through 999999. Enter still parses the text itself, so an
    // empty edit applies nothing.
    Edit->setValidator(new QIntValidator(1, 999999, Edit));
    Edit->installEventFilter(this);
    Edit->hide();
    layout->addWidget(Label);
    layout->addWidget(Edit);
}

void TNumberLabel::SetText(const QString &Text, int Number)
{
    Label->setText(Text);
    // The number is kept apart from the text, so the edit opens with the bare value, such as 150
    // for a label reading "150%".
    FNumber = Number;
}

void TNumberLabel::SetHint(const QString &Hint)
{
    Label->setToolTip(Hint);
}

bool TNumberLabel::IsEditing() const
{
    return Edit->isVisible();
}

void TNumberLabel::OpenEdit()
{
    // The edit takes the label's width, but at least 40 pixels, so an empty label still leaves
    // room to type.
    Edit->setFixedWidth(std::max(Label->width(), 40));
    Edit->setText(QString::number(FNumber));
    Label->hide();
    Edit->show();
    Edit->setFocus();
    Edit->selectAll();
    if (OnSuspendShortcuts)
        OnSuspendShortcuts(true);
}

void TNumberLabel::CloseEdit()
{
    // This guard makes the focus loss that follows an Enter or Escape a no-op, so
    // OnSuspendShortcuts(false) is sent only once.
    if (Edit->isHidden())
        return;
    Edit->hide();
    Label->show();
    if (OnSuspendShortcuts)
        OnSuspendShortcuts(false);
}

bool TNumberLabel::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == Label && Event->type() == QEvent::MouseButtonPress) {
        // The press is consumed, so the label itself never sees it.
        OpenEdit();
        return true;
    }
    if (Watched == Edit) {
        if (Event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(Event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                bool ok = false;
                const int n = Edit->text().trimmed().toInt(&ok);
                // The edit is closed before OnApply, so the handler sees the label again and may
                // set its new text.
                CloseEdit();
                if (ok && OnApply)
                    OnApply(n);
                return true;
            }
            if (key == Qt::Key_Escape) {
                CloseEdit();
                return true;
            }
        } else if (Event->type() == QEvent::FocusOut) {
            // Focus loss is not consumed, so the edit still gets its own handling after being
            // hidden.
            CloseEdit();
        }
    }
    return QWidget::eventFilter(Watched, Event);
}
