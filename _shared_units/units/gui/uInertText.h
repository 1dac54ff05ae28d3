#pragma once
// Text layout that reads nothing from this computer. Qt lays out rich text (a label or a
// tool tip whose text looks like markup, a message box, a document) and loads every picture
// and style sheet it names through QTextDocument::loadResource, which opens the name as a
// local file: a name off a disk naming a FIFO froze the program, /dev/zero ate its memory.
// A document of our own overrides loadResource with InertResource; text from outside shown
// in a widget is shown plain (uPlainText.h). Qt asks a document's resource provider only
// after loadResource found nothing, so the process-wide provider below cannot stop a read:
// it only answers what loadResource could not load (an address, a missing file) with the
// blank picture, so that Qt's picture handler does not go on to load the name itself.
#include <QImage>
#include <QUrl>
#include <QVariant>

// The picture that stands for one a document may not load: one transparent pixel.
const QImage &BlankPicture();

// The answer to any resource a document names: the blank picture. A picture must not come
// back empty, or Qt's picture handler loads the name as a file itself; a style sheet or a
// page asked for ignores a picture.
QVariant InertResource(const QUrl &Name);

// Makes InertResource the default provider of every QTextDocument of this process (see the
// limit above). Called once at start-up, by the program and by the decoding helper.
void InstallInertTextLayout();
