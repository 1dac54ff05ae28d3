#pragma once
// A set of cluster numbers for walks that must not visit a cluster twice. Most walks are
// short (a file of a few clusters), so it starts as a small hash set; a walk that grows
// long switches to one bit per cluster of the volume, so memory stays at an eighth of a
// byte per cluster whatever the walk holds.
#include "engine/e_uTypes.h"

#include <cstdint>
#include <unordered_set>
#include <vector>

class TFATClusterSet {
public:
    // Universe: one more than the highest cluster number that can be inserted.
    explicit TFATClusterSet(Int64 Universe = 0) : FUniverse(Universe > 0 ? Universe : 0) {}

    // Adds c; false when it was there already (or lies outside the universe).
    bool insert(Int64 c)
    {
        if (c < 0 || c >= FUniverse)
            return false;
        if (FBits.empty()) {
            if (!FSmall.insert(Cardinal(c)).second)
                return false;
            if (FSmall.size() >= kSmallLimit)
                toBits();
            return true;
        }
        uint64_t &word = FBits[size_t(c >> 6)];
        const uint64_t bit = uint64_t(1) << (c & 63);
        if (word & bit)
            return false;
        word |= bit;
        return true;
    }

    bool contains(Int64 c) const
    {
        if (c < 0 || c >= FUniverse)
            return false;
        if (FBits.empty())
            return FSmall.count(Cardinal(c)) > 0;
        return (FBits[size_t(c >> 6)] >> (c & 63)) & 1;
    }

private:
    static constexpr size_t kSmallLimit = 4096;

    void toBits()
    {
        FBits.assign(size_t((FUniverse + 63) >> 6), 0);
        for (Cardinal c : FSmall)
            FBits[c >> 6] |= uint64_t(1) << (c & 63);
        FSmall = {};
    }

    Int64 FUniverse;
    std::unordered_set<Cardinal> FSmall;
    std::vector<uint64_t> FBits;
};
