#include "preview/text/uNoResourceDocument.h"

QVariant TNoResourceDocument::loadResource(int, const QUrl &)
{
    return {};
}
