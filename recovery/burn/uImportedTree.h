#pragma once
// The items of an earlier session read into an image, in the order the file-selection page
// shows them: depth first, each folder followed by what it holds.
#include <QString>

#include <cstddef>
#include <vector>

struct Iso_Image;

struct TImportedNode {
    int Parent = -1;  // index into the list; -1 for the image's root
    QString Name;
    bool IsFile = false;
};

// Limit bounds the list for a hostile disc whose directories loop or never end.
std::vector<TImportedNode> ImportedNodes(Iso_Image *Image, std::size_t Limit = 1000000);
