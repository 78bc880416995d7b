#pragma once

#include <string>
#include <string_view>

#include "raster/picture.h"
#include "raster/raster.h"
#include "raster/screen.h"

namespace quorlen {

struct SavedFile {
    std::string name;  // the name written to, or that would have been
    bool written;      // false when the extension names no format we write
};

// Writes the raster in the format that the name's extension selects (".bmp", ".jp2", ".tga",
// ".jpg" and the other JPEG extensions, ".png", ".gif", ".emf", compared lower-cased). Without
// overwrite the name is first made unique. The file is written to a temporary file beside it
// and renamed over any file of that name only once complete. Throws Error when it cannot be
// written; an unknown extension writes nothing and says so in the result. A page for print
// (`resolution` dots per inch, 0 for the screen's pixels) carries its resolution where the
// format records one (JPEG, PNG).
SavedFile SaveGraphicToFile(std::string_view name, const Raster& picture, bool overwrite,
                            const ScreenMetrics& screen = ScreenMetrics{},
                            std::int32_t resolution = 0);

// SaveGraphicToFile with overwriting, for the commands: an extension that names no format we
// write is an error "Unknown picture file extension (.%s)", never a silent success.
std::string savePictureOrFail(std::string_view name, const Raster& picture,
                              const ScreenMetrics& screen = ScreenMetrics{},
                              std::int32_t resolution = 0);

// The name itself if no such file exists, else the first free name with "[n]" before the
// extension: page.jpg, page[1].jpg, page[2].jpg, ...
std::string UniqueFileName(std::string_view name);

// savePictureOrFail for a picture that may have an alpha channel: a PNG keeps it, every other
// format gets the picture over white.
std::string savePictureKeepingAlpha(std::string_view name, const Picture& picture);

}  // namespace quorlen
