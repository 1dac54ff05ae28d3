#pragma once
// Names of archive entries as the pane shows them. A name comes from the archive, so it is
// untrusted: it may hold control characters, bidirectional overrides that make "gpj.exe"
// read as "exe.jpg", bytes that are no UTF-8, Windows separators, "." and empty components.
#include <string>
#include <string_view>

namespace plendor::decode {

// The entry's path as UTF-8 with "/" between its parts: invalid bytes become U+FFFD; C0 and
// C1 controls, DEL and the bidirectional marks, embeddings, overrides and isolates are
// dropped; "\" separates like "/"; leading, trailing and doubled separators and "."
// parts go. Each part keeps at most MaxEntryPartBytes bytes (cut on a character boundary),
// the whole path at most MaxEntryNameBytes. Empty when nothing is left.
constexpr std::size_t MaxEntryPartBytes = 255 * 4;
constexpr std::size_t MaxEntryNameBytes = 4096;
std::string CleanEntryName(std::string_view raw);

}  // namespace plendor::decode
