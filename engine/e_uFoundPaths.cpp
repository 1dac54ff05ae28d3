#include "engine/e_uFoundPaths.h"

#include <iterator>
#include <map>
#include <memory>

namespace {

struct TKept {
    unsigned Generation = 0;
    size_t Size = 0;
    TFileId LastId = 0;
    std::unique_ptr<TFoundPaths> Paths;
};

}  // namespace

const TFoundPaths &FoundPathsOf(int aDriveNumber)
{
    static std::map<int, TKept> kept;
    // The list's generation counts its changes; its size and last id catch a list that tests
    // (or a view's own reset) replaced outright.
    const TFileId last = Files.List.empty() ? 0 : Files.List.back().Id;
    const auto current = [&](const TKept &k) {
        return k.Paths && k.Generation == Files.Generation() && k.Size == Files.List.size() && k.LastId == last;
    };
    TKept &k = kept[aDriveNumber];
    if (!current(k)) {
        // What was kept for an older list goes, of every drive, before the new one is made.
        for (auto it = kept.begin(); it != kept.end();)
            it = it->first != aDriveNumber && !current(it->second) ? kept.erase(it) : std::next(it);
        k.Paths.reset();
        k.Paths = std::make_unique<TFoundPaths>(aDriveNumber);
        k.Generation = Files.Generation();
        k.Size = Files.List.size();
        k.LastId = last;
    }
    return *k.Paths;
}
