/*
 * Stamps the found-file list and drive d's table, so a kept index is remade once any part differs.
 */
#include "engine/fat/e_uFATIndexStamp.h"
#include "engine/e_uDriveInfo.h"
#include "engine/e_uFiles.h"
#include "engine/fat/e_uFAT.h"

TFATIndexStamp FATIndexStampOf(const TDriveInfo &d)
{
    const std::vector<Cardinal> &t = d.FATInfo.FATTable;
    // An empty list gives LastId 0.
    return {Files.Generation(), Files.List.size(), Files.List.empty() ? 0 : Files.List.back().Id,
            t.data(),           t.size(),          FAT.TableGeneration()};
}
