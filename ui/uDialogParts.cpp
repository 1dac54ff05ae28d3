/*
 * Provides helpers for small banner dialogs. It loads pictures from the resource path
 * :/pictures/<Name>.png, sets a dialog's frame and white colours, and fixes a window's height to
 * what its layout needs. It also supplies a plain-text label that emits Clicked on a left click,
 * and a banner layout that stacks a picture, an information panel and an OK row. ShowDialogPicture
 * loads through DialogPicture and returns the width that LayOutBannerDialog fixes the dialog to.
 * FitHeightToWidth reads the window's current width, so it gives the right height only once that
 * width has been set.
 */
#include "ui/uDialogParts.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QPushButton>
#include <QHBoxLayout>
#include <QDialog>
#include <QPixmap>

#include "_shared_units/units/widgets/uBitmaps.h"
#include "core/uLanguage.h"

#include <QLayout>
#include <QMouseEvent>
#include <QPalette>

QImage DialogPicture(const QString &Name, bool Mirror)
{
    QImage picture(QStringLiteral(":/pictures/") + Name + QStringLiteral(".png"));
    // Only a loaded image can be mirrored, and only when both Mirror and blnRightToLeft hold; a
    // missing picture comes back null, and callers test isNull.
    if (!picture.isNull() && Mirror && blnRightToLeft)
        FlipBitmap(picture, true);
    return picture;
}

void SetDialogFrame(QWidget *Dialog)
{
    // CustomizeWindowHint replaces the default decorations, so only the title and the close button
    // named here remain.
    Dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
}

void SetWhiteBackground(QWidget *Widget)
{
    QPalette p = Widget->palette();
    p.setColor(QPalette::Window, Qt::white);
    p.setColor(QPalette::WindowText, Qt::black);
    Widget->setPalette(p);
    // Without autoFillBackground the palette's Window colour would not be painted behind the
    // widget.
    Widget->setAutoFillBackground(true);
}

void FitHeightToWidth(QWidget *Window)
{
    QLayout *l = Window->layout();
    if (!l)
        return;
    // activate() makes the layout compute its geometry now, so the height read next is current.
    l->activate();
    const int width = Window->width();
    // A layout with word-wrapped labels reports height-for-width: at width 400 it asks
    // totalHeightForWidth(400). Otherwise the plain size-hint height is used.
    Window->setFixedHeight(l->hasHeightForWidth() ? l->totalHeightForWidth(width) : l->totalSizeHint().height());
}

TLinkLabel::TLinkLabel(QWidget *Parent) : QLabel(Parent)
{
    setTextFormat(Qt::PlainText);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

void TLinkLabel::SetAlwaysUnderlined(bool Always)
{
    // leaveEvent restores FAlways, so an always-underlined link stays underlined after the mouse
    // leaves.
    FAlways = Always;
    SetUnderline(Always);
}

void TLinkLabel::SetUnderline(bool On)
{
    QFont f = font();
    // Returns early, so setFont runs only on a real change.
    if (f.underline() == On)
        return;
    f.setUnderline(On);
    setFont(f);
}

void TLinkLabel::enterEvent(QEnterEvent *Event)
{
    SetUnderline(true);
    QLabel::enterEvent(Event);
}

void TLinkLabel::leaveEvent(QEvent *Event)
{
    SetUnderline(FAlways);
    // Leaving drops a pending press, so pressing, leaving, coming back and releasing is not a
    // click.
    FPressed = false;
    QLabel::leaveEvent(Event);
}

void TLinkLabel::mousePressEvent(QMouseEvent *Event)
{
    FPressed = Event->button() == Qt::LeftButton;
    Event->accept();
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent *Event)
{
    // A click needs a left press that is still armed and a left release inside the label's own
    // rect.
    const bool click = FPressed && Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint());
    FPressed = false;
    Event->accept();
    if (click)
        emit Clicked();
}

int ShowDialogPicture(QLabel *Label, const QString &Name, QSize Fallback)
{
    const QImage picture = DialogPicture(Name);
    // With no picture the label keeps an empty Fallback-sized gap, and Fallback's width still
    // sizes the dialog.
    if (picture.isNull()) {
        Label->setFixedSize(Fallback);
        return Fallback.width();
    }
    Label->setPixmap(QPixmap::fromImage(picture));
    Label->setFixedSize(picture.size());
    return picture.width();
}

QPushButton *LayOutBannerDialog(QDialog *Dialog, QLabel *Picture, QWidget *Information, int Width)
{
    auto *ok = new QPushButton(QStringLiteral("Ok"), Dialog);
    ok->setObjectName(QStringLiteral("btnOk"));
    // As the default button, OK is what Enter activates.
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, Dialog, &QDialog::accept);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(12, 8, 12, 12);
    buttons->addStretch(1);
    buttons->addWidget(ok);

    auto *layout = new QVBoxLayout(Dialog);
    // The picture and panel touch each other and the dialog's edges; only the button row has
    // margins (12, 8, 12, 12).
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Picture);
    layout->addWidget(Information);
    layout->addLayout(buttons);
    // Only the width is fixed here; the height is left to the caller.
    Dialog->setFixedWidth(Width);
    return ok;
}
