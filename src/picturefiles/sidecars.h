#pragma once

#include <optional>
#include <string>

namespace quorlen {

// The XMP sidecar beside a photograph: NAME.EXT.xmp, else NAME.xmp. The usual spellings are tried
// first; then, in the folder, the names that differ from them only in letter case (cameras name
// files DSC_2004.JPG, editors write dsc_2004.xmp), but never one that names another photograph
// beside it exactly. A folder's listing serves all its photographs while the folder is unchanged,
// and a folder of more entries than the limits table allows is not looked through. Safe to call
// from any thread.
std::optional<std::string> sidecarOf(const std::string& path);

}  // namespace quorlen
