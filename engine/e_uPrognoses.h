#pragma once
// The pending prognoses of many found files at once, for the outputs that write many.
#include <functional>
#include <vector>

// UpdatePrognosis (e_uGeneral.h) for each of FileNumbers: the sectors their prognoses read
// are read first, per drive, in disk order and in few large reads (TSectorsReadAhead), so
// that no file costs a read of its own. Stopped, asked between pieces, ends it early; the
// files not reached stay pending. User-interface thread.
void UpdatePrognoses(const std::vector<int> &FileNumbers, const std::function<bool()> &Stopped = {});
