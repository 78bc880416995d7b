#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "raster/memorybudget.h"
#include "raster/picture.h"
#include "raster/raster.h"

namespace quorlen {

// Reads a picture file with the reader that the registry assigns to its extension; the contents
// never redirect it to another reader. Throws Error with the user's message on failure. The
// decoding's share of the memory budget is given back on return (a JPEG picture, decoded when
// first drawn, holds its share while it lives).
std::unique_ptr<Picture> LoadGraphicFromFile(std::string_view fileName);

// Reads a picture file straight into a new 24-bit raster, with the picture's palette and
// transparency. `memory`, where given, is handed the share of the decoding memory budget that
// the raster still holds (with room for one copy of it), for as long as the caller keeps it;
// without it the share is given back on return, as for a picture that is kept.
std::unique_ptr<Raster> LoadPictureAsBitmap(std::string_view fileName,
                                            MemoryReservation* memory = nullptr);

struct PhotoOptions {
    std::int32_t minSide = 0;  // the shorter side needed at least; 0 for the full size
    bool upright = true;       // turn (and mirror) by the photograph's orientation
    // Told what was wrong with a photograph decoded only as far as its data went; left alone
    // when nothing was.
    std::string* damage = nullptr;
    // Told what a photograph whose name's reader refused it really is, when the reader its
    // first bytes point to read it instead; left alone otherwise.
    std::string* warning = nullptr;
    // Given the opacity of a photograph with alpha, turned with it, while the photograph's
    // colour stays as it is; without it such a photograph comes out over white.
    std::unique_ptr<Raster>* alpha = nullptr;
    // Given the share of the decoding memory budget that the decoded photograph still holds,
    // for as long as the caller keeps it; without it the share is given back on return.
    MemoryReservation* memory = nullptr;
};

// Reads a photograph of the file list with the reader its extension names; a name whose format
// holds no photographs is read as JPEG, as the list's own entries are. When that reader refuses
// it, the photograph reader its first bytes point to (JPEG, PNG, TIFF, HEIF, AVIF, WebP, JPEG
// XL) has one try, and `options.warning` is told.
std::unique_ptr<Raster> readPhotograph(std::string_view fileName, const PhotoOptions& options);

// A picture file as a viewer shows it: a photograph turned upright by its orientation (as the
// preview shows it), a picture with an alpha channel with it. `damage`, where given, is told
// what was wrong with a photograph decoded only as far as its data went, `warning` what one
// whose extension lies really is.
std::unique_ptr<Picture> readPictureAsShown(std::string_view fileName,
                                            std::string* damage = nullptr,
                                            std::string* warning = nullptr);

// A picture file's bytes; throws Error "Cannot open file "%s". %s" when it cannot be read.
std::vector<std::uint8_t> readPictureFile(std::string_view fileName);
// The same up to the end of the picture where its format marks it (a JPEG's end-of-image
// marker, a PNG's IEND chunk): whatever follows it is left unread, for the decoders.
std::vector<std::uint8_t> readPictureData(std::string_view fileName);

// A reader's or writer's message as the user sees it: a message that does not name the file
// gets the file's name as its first line, above the library's own text.
std::string messageNamingFile(std::string_view fileName, std::string_view message);

}  // namespace quorlen
