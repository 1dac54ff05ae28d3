/*
 * Flattens an image's directory tree into a list where each row names its parent by index. It
 * walks with an explicit stack and stops once Limit rows are made.
 */
#include "recovery/burn/uImportedTree.h"

#define LIBISOFS_WITHOUT_LIBBURN
#include <libisofs/libisofs.h>

#include <utility>

std::vector<TImportedNode> ImportedNodes(Iso_Image *Image, std::size_t Limit)
{
    std::vector<TImportedNode> r;
    if (!Image)
        return r;
    // Explicit stack of (directory, its row): a deep tree cannot exhaust the call stack.
    std::vector<std::pair<IsoDir *, int>> pending{{iso_image_get_root(Image), -1}};
    while (!pending.empty() && r.size() < Limit) {
        auto [dir, row] = pending.back();
        pending.pop_back();
        IsoDirIter *it = nullptr;
        // A folder whose children cannot be read keeps its own row and simply shows as empty.
        if (iso_dir_get_children(dir, &it) < 0 || !it)
            continue;
        std::vector<std::pair<IsoDir *, int>> below;
        IsoNode *node = nullptr;
        while (iso_dir_iter_next(it, &node) == 1 && r.size() < Limit) {
            const char *name = iso_node_get_name(node);
            const bool isDir = iso_node_get_type(node) == LIBISO_DIR;
            r.push_back({row, QString::fromUtf8(name ? name : ""), !isDir});
            if (isDir)
                below.push_back({reinterpret_cast<IsoDir *>(node), int(r.size()) - 1});
        }
        iso_dir_iter_free(it);
        // Pushed in reverse so the first subfolder is popped next, and its contents follow right
        // after its siblings' rows.
        for (auto b = below.rbegin(); b != below.rend(); ++b)
            pending.push_back(*b);
    }
    return r;
}
