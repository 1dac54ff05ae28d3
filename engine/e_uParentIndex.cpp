// The per-drive parent index: for every parent number (a folder's FirstCluster or a
// special code) the file numbers found under it, ordered by the number so a folder's
// children are one search away. Beside it, the file numbers of each drive's
// recycle-bin folders.
#include "engine/e_uDrives.h"

#include <algorithm>

namespace {

const TParentClusterInfo *findElement(const TParentClusters &index, Int64 Number)
{
    auto it = index.find(Number);
    return it != index.end() ? &*it : nullptr;
}

// File numbers at or above First + Count drop by Count.
template <class T> void lowerFrom(std::vector<T> &numbers, Int64 First, int Count)
{
    for (T &n : numbers)
        if (Int64(n) >= First + Count)
            n = T(Int64(n) - Count);
}

}  // namespace

void TDrives::AddParentCluster(int aDriveNumber, Int64 Number, Int64 FileIndex)
{
    if (IsWrongNumber(aDriveNumber))
        return;
    TParentClusters &index = List[aDriveNumber].ParentClusters;
    auto it = index.lower_bound(Number);
    if (it == index.end() || it->Number != Number)
        it = index.insert(it, TParentClusterInfo{Number, {}});
    it->Files.push_back(FileIndex);
}

void TDrives::DeleteParentCluster(int aDriveNumber, Int64 Number, Int64 FileIndex)
{
    if (IsWrongNumber(aDriveNumber))
        return;
    const TParentClusterInfo *e = findElement(List[aDriveNumber].ParentClusters, Number);
    if (!e)
        return;
    // A file number is recorded once under its parent; entries leave the list last first,
    // so searching from the back finds it at once.
    auto pos = std::find(e->Files.rbegin(), e->Files.rend(), FileIndex);
    if (pos != e->Files.rend())
        e->Files.erase(std::next(pos).base());
}

void TDrives::ClearParentClusters(int aDriveNumber)
{
    if (IsWrongNumber(aDriveNumber))
        return;
    List[aDriveNumber].ParentClusters.clear();
}

std::vector<Int64> TDrives::GetParentClusters(int aDriveNumber, Int64 Number) const
{
    const std::vector<Int64> *files = FindParentClusters(aDriveNumber, Number);
    return files ? *files : std::vector<Int64>{};
}

const std::vector<Int64> *TDrives::FindParentClusters(int aDriveNumber, Int64 Number) const
{
    if (IsWrongNumber(aDriveNumber))
        return nullptr;
    const TParentClusterInfo *e = findElement(List[aDriveNumber].ParentClusters, Number);
    return e ? &e->Files : nullptr;
}

std::vector<Int64> TDrives::GetFoundPosParentClusters(int aDriveNumber) const
{
    std::vector<Int64> result;
    if (IsWrongNumber(aDriveNumber))
        return result;
    for (const TParentClusterInfo &e : List[aDriveNumber].ParentClusters)
        if (!e.Files.empty())
            result.push_back(e.Number);
    return result;
}

void TDrives::MoveParentClusters(Int64 aFileNumber, int Count)
{
    for (TDriveInfo &d : List)
        for (const TParentClusterInfo &e : d.ParentClusters)
            lowerFrom(e.Files, aFileNumber, Count);
}

void TDrives::SetRecycleBinFileNumber(int aDriveNumber, int FileNumber)
{
    if (IsWrongNumber(aDriveNumber))
        return;
    List[aDriveNumber].RecycleBinFileNumbers.push_back(FileNumber);
}

bool TDrives::IsRecycleBinFileNumber(int aDriveNumber, int FileNumber) const
{
    if (IsWrongNumber(aDriveNumber))
        return false;
    const auto &numbers = List[aDriveNumber].RecycleBinFileNumbers;
    return std::find(numbers.begin(), numbers.end(), FileNumber) != numbers.end();
}

void TDrives::MoveRecycleBinFileNumbers(Int64 aFileNumber, int Count)
{
    for (TDriveInfo &d : List)
        lowerFrom(d.RecycleBinFileNumbers, aFileNumber, Count);
}
