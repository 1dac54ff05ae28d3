#pragma once
// What the main window's small dialogs (settings, about, community, where are my files)
// share: their pictures, which are built into the program, language texts filled with
// their arguments, and a label that works as a link.
#include <QImage>
#include <QSize>
#include <QLabel>
#include <QPixmap>
#include <QString>
#include <QStringList>

// A picture of the dialogs by name ("about", "where-2", "community-vk-hover"), mirrored left
// to right in a right-to-left interface when Mirror is set. A null image when the program
// holds no such picture.
QImage DialogPicture(const QString &Name, bool Mirror = true);
// Shows the picture Name in Label at its own size (Fallback's size when it is missing) and
// returns the width the dialog is laid out to.
class QLabel;
int ShowDialogPicture(QLabel *Label, const QString &Name, QSize Fallback);
// Lays a banner dialog out top to bottom: its picture, its information panel and a row with
// the default OK button (which accepts), at Width; returns the button.
class QDialog;
class QPushButton;
class QWidget;
QPushButton *LayOutBannerDialog(QDialog *Dialog, QLabel *Picture, QWidget *Information, int Width);


// The frame of a small fixed-size dialog: a title with the close button only.
void SetDialogFrame(QWidget *Dialog);

// White background for the dialogs drawn on white (about, community, where).
void SetWhiteBackground(QWidget *Widget);

// A window of fixed width takes the height its layout needs at that width (word-wrapped
// texts included).
void FitHeightToWidth(QWidget *Window);

// A label that works as a link: hand cursor, Clicked when the left button is pressed and
// released over it, underlined while the mouse is over it (or always, with
// SetAlwaysUnderlined). Its text is plain text, so markup in a language text is shown as
// it stands and never followed. Nothing is opened here: the owner decides what a click does.
class TLinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit TLinkLabel(QWidget *Parent = nullptr);
    void SetAlwaysUnderlined(bool Always);
    bool IsUnderlined() const { return font().underline(); }

signals:
    void Clicked();

protected:
    void enterEvent(QEnterEvent *Event) override;
    void leaveEvent(QEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;

private:
    void SetUnderline(bool On);
    bool FAlways = false;
    bool FPressed = false;
};
