#pragma once
// Deleted entries of a FAT volume that begin at one cluster. A deleted file's data is read
// from its first cluster and the free clusters after it, so two deleted entries that begin
// at one cluster read the same bytes as far as the shorter reaches: whichever was written
// there later holds them (TClaimAge, by the entries' times).
//
// Where an entry's start comes from is part of what may be said. An entry deleted as Linux
// or a camera deletes keeps its first cluster whole: that start is its own. One deleted as
// Windows deletes kept only the low half, and its start is one the search found among the
// clusters with that low half (TFAT::ChangeFileFirstCluster): where it found several, the
// one taken may be another entry's start that this file never lay at. So:
// - a claim through a start that is one of several is said on the entry whose start it is
//   a guess of, with its candidates, and not on the other entry;
// - which of two entries wrote the clusters last is said only where both kept their start
//   whole.
//
// The entries of a volume by the start their data is read from are kept from call to call
// (made again after the found-file list changes or the table is read again), so that a file
// among thousands that begin at one cluster costs a look-up, not a walk of the others; the
// line names the first few and counts the rest.
#include <QString>

struct TFile;

// What aFile, a deleted FAT file that is written as it lies, must say of the other deleted
// entries whose data begins where its does (ClaimedClustersDoubt); empty when none does or
// when aFile is none such. Entries with the same low half whose start is not searched yet are
// searched first, one of those alike in type and size for all of them (TFAT::SearchFirstClusters;
// the one searched keeps what was found). Asks the stop signal and a recovery's cancel between
// the pieces of that search. User-interface thread.
// PartsOnly: the parts alone (ClaimedClustersParts), for a file that says something else
// first: a live entry listed as deleted for its free first cluster (TFAT::BrokenChainDoubt).
QString FATClaimedDataDoubt(const TFile &aFile, bool PartsOnly = false);
