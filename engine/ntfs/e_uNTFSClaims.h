#pragma once
// Who else holds or claims the clusters of a deleted NTFS file: the live records' runs (they
// hold them now) and the other deleted records' runs (they claim them too). The line a
// written file gets (ClaimedClustersDoubt) names the first kClaimsNamed parts in the order of
// the file's bytes and counts the rest.
//
// Thousands of deleted records may name one cluster (a file written and deleted over and
// over in the same free cluster, or damage that points many run lists at one place): each of
// them then has thousands of parts. So the parts are looked up by the cluster they begin at
// (TClusterOwners::StartsIn): the runs that begin at one cluster are only counted, and walked
// only as far as the line names them. A file's cost grows with the places its parts begin at,
// not with the claimants of each.
#include "engine/e_uClusterOwners.h"
#include "engine/e_uDeletedData.h"
#include "engine/ntfs/e_NtfsRunList.h"

#include <cstdint>
#include <functional>
#include <vector>

struct TRunClaims {
    // A live file holds the file's first cluster: it is refused (DeletedDataProblem) and
    // nothing is said of its other clusters.
    bool Refused = false;
    // The parts the line names, in its order, those of one other file that follow each other
    // joined as the line joins them; Key is the other record's number, Age not set.
    std::vector<TClusterClaim> Named;
    size_t More = 0;  // the parts that follow them, counted as the line would join them
};

// The claims on the bytes of a stream of Size bytes laid out as Runs (in the order of their
// VCNs, none overlapping another), on clusters of ClusterBytes: parts that Live's owners
// hold and that Deleted's owners other than Self (the file's own record) claim. Stopped,
// when given, is asked between runs: a stopped walk gives what it gathered.
TRunClaims GatherRunClaims(const std::vector<ntfs::TRun> &Runs, Int64 ClusterBytes, Int64 Size, TClusterOwners &Live,
                           TClusterOwners &Deleted, std::int64_t Self, const std::function<bool()> &Stopped = {});
