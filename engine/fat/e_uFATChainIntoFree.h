#pragma once
// A live file's chain that leads into a cluster the FAT has free and ends there, with its size
// reached: a value of its chain (a flipped bit, a torn write of the table) names that cluster,
// or the cluster's own entry was lost. The file is written from the chain as it stands, the
// free cluster's bytes among them, as a chain that breaks there before its size is (its rest
// then read as contiguous, TFAT::RunsFrom), and named for it (TFAT::BrokenChainDoubt): from
// that cluster on it may hold other data. A sound chain ends at an end mark, so a healthy
// volume never says it.
#include "engine/e_uTypes.h"

struct TDriveInfo;

// Whether the table has Cluster free, where a live chain walked into it: its entry is 0 (of a
// sector of the table that was read), and so is the other copy's where there is one whose
// entry could be read.
bool FATChainEndsInFree(const TDriveInfo &d, Int64 Cluster);
