/*
 * Shows the type image of a file picked by its index in the preview link, with an optional note
 * under it. PreviewFile reads the name and the deleted and folder flags through the link, then
 * draws the 48-pixel icon and shows the note only when it has text. ClearPreview empties both and
 * resets the index.
 */
#include "preview/frames/uPreviewIcon.h"

#include "_shared_units/units/widgets/uFileIcons.h"
#include "preview/uPreviewLink.h"

#include <QLabel>
#include <QVBoxLayout>

TfrPreviewIcon::TfrPreviewIcon(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frPreviewIcon"));
    auto *layout = new QVBoxLayout(this);
    layout->addStretch(1);
    imgIcon = new QLabel(this);
    imgIcon->setObjectName(QStringLiteral("imgIcon"));
    imgIcon->setAlignment(Qt::AlignCenter);
    layout->addWidget(imgIcon);
    lblNote = new QLabel(this);
    lblNote->setObjectName(QStringLiteral("lblNote"));
    lblNote->setTextFormat(Qt::PlainText);  // a decoder's reason may quote the file
    lblNote->setAlignment(Qt::AlignCenter);
    lblNote->setWordWrap(true);
    lblNote->hide();
    layout->addWidget(lblNote);
    layout->addStretch(1);
}

bool TfrPreviewIcon::PreviewFile(int FileIndex, const QString &Note)
{
    // An exception while reading the record or the icon gives false, just as a wrong number does.
    try {
        if (PreviewLink.IsFileWrongNumber(FileIndex))
            return false;
        ShownIconIndex = FileIcons().GetFileIconIndex(PreviewLink.GetFileName(FileIndex),
                                                      PreviewLink.GetFileDeleted(FileIndex),
                                                      PreviewLink.GetFileIsFolder(FileIndex), false, false);
        imgIcon->setPixmap(FileIcons().Icon(ShownIconIndex).pixmap(48, 48));
        lblNote->setText(Note);
        lblNote->setVisible(!Note.isEmpty());
        return true;
    } catch (...) {
        return false;
    }
}

void TfrPreviewIcon::ClearPreview()
{
    imgIcon->clear();
    lblNote->clear();
    lblNote->hide();
    // -1 means no image is drawn.
    ShownIconIndex = -1;
}
