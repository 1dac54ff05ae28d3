#pragma once
// Text layout that reads nothing from this computer. Qt lays out rich text (a label or a
// tool tip whose text looks like markup, a message box, a document) and loads every picture
// and style sheet it names through QTextDocument's default loader, which opens the name as
// a local file: a name off a disk naming a FIFO froze the program, /dev/zero ate its memory.
// Text from outside is shown plain; this is the guard beneath, for whatever slips through.
#include <QImage>
#include <QUrl>
#include <QVariant>

// The picture that stands for one a document may not load: one transparent pixel.
const QImage &BlankPicture();

// The answer to any resource a document names: the blank picture. A picture must not come
// back empty, or Qt's picture handler loads the name as a file itself; a style sheet or a
// page asked for ignores a picture.
QVariant InertResource(const QUrl &Name);

// Makes InertResource the answer of every QTextDocument of this process that has no
// provider of its own, so no label, tip, message box or document anywhere loads a file or an
// address. Called once at start-up, by the program and by the decoding helper.
void InstallInertTextLayout();
