#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorlen::camera_module {

// Editors that merge what several tools wrote leave a property twice in one packet (xmp:Rating
// as an attribute and as an element, dc:title in two descriptions), which XML allows and
// Exiv2's XMP toolkit refuses whole. A copy of a well-formed packet with every property that
// comes again later taken out, so that the last of each stands, as exiftool reads it; nothing
// when the packet repeats none, is not well-formed, or nests deeper than any editor writes.
// Its work is one pass of expat over the packet, which the caller has screened already.
std::optional<std::string> withoutRepeatedProperties(std::string_view packet);

}  // namespace quorlen::camera_module
