/*
 * Gives an empty frame its object name and nothing else.
 */
#include "preview/frames/uPreviewStub.h"

TfrPreviewStub::TfrPreviewStub(const QString &Name, QWidget *parent) : QWidget(parent)
{
    setObjectName(Name);
}
