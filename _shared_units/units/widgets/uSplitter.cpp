/*
 * Each handle TSplitter creates paints itself with PaintSplitterLine instead of the style's grip.
 */
#include "_shared_units/units/widgets/uSplitter.h"

#include "_shared_units/units/widgets/uBitmaps.h"

void TSplitterLineHandle::paintEvent(QPaintEvent *)
{
    PaintSplitterLine(this);
}

QSplitterHandle *TSplitter::createHandle()
{
    return new TSplitterLineHandle(orientation(), this);
}
