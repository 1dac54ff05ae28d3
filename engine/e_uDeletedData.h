#pragma once
// One rule for the data of a deleted file, whatever its file system.
//
// Deleting a file gives its clusters back to the volume, and a file written since may have
// taken them. The volume's own record of the clusters in use (the FAT on FAT volumes, the
// $Bitmap file on NTFS) tells: a deleted file whose first data cluster is in use now has
// another file's bytes where its data began, so what lies there is not its data. Such a file
// is judged bad, the preview does not show it as the file, and no output writes it. Each
// file system says whether a cluster is in use; this rule says what follows from it.
#include "engine/e_uTypes.h"

#include <QString>

enum class TClusterUse {
    Free,     // free in the volume's allocation record
    InUse,    // a file holds it now
    Outside,  // no cluster of the volume's data area
    Unknown,  // the allocation record could not be read
};

// Why a deleted file's data cannot be its own, from the use of its first data cluster
// Cluster now; empty when nothing speaks against it (the cluster is free, or its use is not
// known).
QString DeletedFirstClusterProblem(Int64 Cluster, TClusterUse Use);
