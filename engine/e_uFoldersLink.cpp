/*
 * Holds the folder link in force, with a no-op link standing in whenever none is installed.
 */
#include "engine/e_uFoldersLink.h"

namespace {
TFoldersLink noLink;
TFoldersLink *current = &noLink;
}  // namespace

TFoldersLink &FoldersLink()
{
    return *current;
}

void SetFoldersLink(TFoldersLink *link)
{
    current = link ? link : &noLink;
}
