#include "picturefiles/losslessturn.h"

#include <libexif/exif-data.h>
#include <turbojpeg.h>

#include <algorithm>
#include <memory>

#include "picturefiles/photograph.h"

namespace quorlen {
namespace {

struct TurboFreer {
    void operator()(void* handle) const { tjDestroy(handle); }
};

int transformOperation(Turn turn) {
    static constexpr int kTurned[4] = {TJXOP_NONE, TJXOP_ROT90, TJXOP_ROT180, TJXOP_ROT270};
    // Mirrored first: with a half turn that is a flip top to bottom; with a quarter turn the
    // transverse, with three the transpose.
    static constexpr int kMirrored[4] = {TJXOP_HFLIP, TJXOP_TRANSVERSE, TJXOP_VFLIP,
                                         TJXOP_TRANSPOSE};
    return (turn.mirrored ? kMirrored : kTurned)[turn.quarterTurns];
}

using TurboHandle = std::unique_ptr<void, TurboFreer>;

struct ExifFreer {
    void operator()(ExifData* data) const { exif_data_unref(data); }
};

// The JPEG data transformed by `operation`, every marker copied; nothing when it cannot be.
std::optional<std::vector<std::uint8_t>> transformed(void* handle,
                                                     std::span<const std::uint8_t> jpeg,
                                                     int operation, int options) {
    if (jpeg.size() < 4 || jpeg.size() > 0xFFFFFFFFu) {
        return std::nullopt;
    }
    tjtransform transform{};
    transform.op = operation;
    transform.options = options;
    unsigned char* turned = nullptr;
    unsigned long turnedSize = 0;
    const int status = tjTransform(handle, jpeg.data(), static_cast<unsigned long>(jpeg.size()), 1,
                                   &turned, &turnedSize, &transform, 0);
    const std::unique_ptr<unsigned char, decltype(&tjFree)> owned(turned, &tjFree);
    if (status != 0 || turned == nullptr) {
        return std::nullopt;
    }
    return std::vector<std::uint8_t>(turned, turned + turnedSize);
}

// Where a JPEG file's EXIF thumbnail stands, as offsets from the file's start. libexif reads
// the thumbnail; this only finds the bytes that hold it and point to it, which libexif does not
// tell, so that they can be changed in place: rewriting the block with libexif would move the
// maker note and break the offsets inside it.
struct ThumbnailPlace {
    ExifByteOrder order = EXIF_BYTE_ORDER_INTEL;
    std::size_t lengthField = 0;   // the EXIF segment's length
    std::size_t blockEnd = 0;      // the end of its payload
    std::size_t link = 0;          // the main directory's link to the thumbnail's
    std::size_t lengthValue = 0;   // the thumbnail's JPEGInterchangeFormatLength, 0 for none
    std::size_t at = 0, size = 0;  // its JPEG data; size 0 when it is not a JPEG thumbnail
};

constexpr std::size_t kExifMarkSize = 6;  // "Exif\0\0"

// Nothing when the file has no second directory (no thumbnail), or its EXIF block is damaged
// or not where libexif sees it.
std::optional<ThumbnailPlace> thumbnailPlace(std::span<const std::uint8_t> file) {
    const auto segment = findJpegExif(file);
    if (!segment || segment->size < kExifMarkSize + 8) {
        return std::nullopt;
    }
    const std::size_t tiffAt = segment->at + kExifMarkSize;
    const auto tiff = file.subspan(tiffAt, segment->size - kExifMarkSize);
    ThumbnailPlace place;
    if (tiff[0] == 'I' && tiff[1] == 'I') {
        place.order = EXIF_BYTE_ORDER_INTEL;
    } else if (tiff[0] == 'M' && tiff[1] == 'M') {
        place.order = EXIF_BYTE_ORDER_MOTOROLA;
    } else {
        return std::nullopt;
    }
    const auto u16 = [&](std::size_t at) { return exif_get_short(tiff.data() + at, place.order); };
    const auto u32 = [&](std::size_t at) { return exif_get_long(tiff.data() + at, place.order); };
    constexpr std::size_t kEntry = 12;
    // The number of entries of the directory at `at`, when they and the link after them fit.
    const auto entries = [&](std::size_t at) -> std::optional<std::size_t> {
        if (at < 8 || at > tiff.size() - 6) {
            return std::nullopt;
        }
        const std::size_t n = u16(at);
        return n <= (tiff.size() - at - 6) / kEntry ? std::optional(n) : std::nullopt;
    };
    const std::size_t main = u32(4);
    const auto mainEntries = entries(main);
    if (!mainEntries) {
        return std::nullopt;
    }
    const std::size_t link = main + 2 + *mainEntries * kEntry;
    const std::size_t second = u32(link);
    const auto secondEntries = second == 0 ? std::nullopt : entries(second);
    if (!secondEntries) {
        return std::nullopt;
    }
    place.lengthField = segment->at - 2;
    place.blockEnd = segment->at + segment->size;
    place.link = tiffAt + link;
    std::optional<std::size_t> offset;
    std::optional<std::size_t> length;
    for (std::size_t i = 0; i < *secondEntries; ++i) {
        const std::size_t entry = second + 2 + i * kEntry;
        if (u16(entry + 2) != EXIF_FORMAT_LONG || u32(entry + 4) != 1) {
            continue;
        }
        if (u16(entry) == EXIF_TAG_JPEG_INTERCHANGE_FORMAT) {
            offset = u32(entry + 8);
        } else if (u16(entry) == EXIF_TAG_JPEG_INTERCHANGE_FORMAT_LENGTH) {
            length = u32(entry + 8);
            place.lengthValue = tiffAt + entry + 8;
        }
    }
    if (offset && length && *offset >= 8 && *offset <= tiff.size() &&
        *length <= tiff.size() - *offset && place.lengthValue != 0) {
        place.at = tiffAt + *offset;
        place.size = *length;
    } else {
        place.lengthValue = 0;
    }
    // libexif must see the same thumbnail.
    const auto block = file.subspan(segment->at, segment->size);
    const std::unique_ptr<ExifData, ExifFreer> data(exif_data_new());
    if (!data) {
        return std::nullopt;
    }
    exif_data_load_data(data.get(), block.data(), static_cast<unsigned int>(block.size()));
    const bool same = place.size == 0
                          ? data->size == 0
                          : data->size == place.size &&
                                std::equal(data->data, data->data + data->size,
                                           file.begin() + static_cast<std::ptrdiff_t>(place.at));
    return same ? std::optional(place) : std::nullopt;
}

// The EXIF thumbnail given the picture's turn, so that file managers show the new shape: in its
// place when it fits there or ends the block, else removed (its bytes cleared and its directory
// unlinked), as it is when it cannot be turned. A thumbnail's edges that cut a block are
// trimmed: a few pixels of it matter less than its shape.
void turnThumbnail(std::vector<std::uint8_t>& file, void* handle, Turn turn) {
    const auto place = thumbnailPlace(file);
    if (!place) {
        return;
    }
    const auto at = file.begin() + static_cast<std::ptrdiff_t>(place->at);
    if (place->size > 0) {
        const auto turned = transformed(handle, std::span(file).subspan(place->at, place->size),
                                        transformOperation(turn), TJXOPT_TRIM | TJXOPT_COPYNONE);
        if (turned && turned->size() <= place->size) {
            std::fill(std::copy(turned->begin(), turned->end(), at),
                      at + static_cast<std::ptrdiff_t>(place->size), 0);
            exif_set_long(file.data() + place->lengthValue, place->order,
                          static_cast<ExifLong>(turned->size()));
            return;
        }
        const std::size_t segmentLength =
            turned ? place->blockEnd - place->lengthField + turned->size() - place->size : 0;
        if (turned && place->at + place->size == place->blockEnd && segmentLength <= 0xFFFF) {
            file.erase(at, at + static_cast<std::ptrdiff_t>(place->size));
            file.insert(file.begin() + static_cast<std::ptrdiff_t>(place->at), turned->begin(),
                        turned->end());
            exif_set_long(file.data() + place->lengthValue, place->order,
                          static_cast<ExifLong>(turned->size()));
            file[place->lengthField] = static_cast<std::uint8_t>(segmentLength >> 8);
            file[place->lengthField + 1] = static_cast<std::uint8_t>(segmentLength);
            return;
        }
        std::fill(at, at + static_cast<std::ptrdiff_t>(place->size), 0);
    }
    exif_set_long(file.data() + place->link, place->order, 0);
}

}  // namespace

Turn turnForOrientation(int orientation) {
    // Orientations 1 to 8: as stored, mirrored, half turn, mirrored top to bottom, transpose,
    // quarter turn, transverse, three quarters.
    static constexpr Turn kTurns[] = {{0, false}, {0, true},  {2, false}, {2, true},
                                      {3, true},  {1, false}, {1, true},  {3, false}};
    return orientation >= 1 && orientation <= 8 ? kTurns[orientation - 1] : Turn{};
}

std::optional<std::vector<std::uint8_t>> turnJpegLosslessly(std::span<const std::uint8_t> jpeg,
                                                            Turn turn, bool uprightTag) {
    const TurboHandle handle(tjInitTransform());
    if (!handle) {
        return std::nullopt;
    }
    // A turn that would move part blocks inside the picture cannot be lossless: refused, never
    // trimmed.
    auto out = transformed(handle.get(), jpeg, transformOperation(turn), TJXOPT_PERFECT);
    if (!out) {
        return std::nullopt;
    }
    if (!turn.identity()) {
        turnThumbnail(*out, handle.get(), turn);
    }
    if (uprightTag) {
        return withExifOrientation(*out, 1);
    }
    return out;
}

}  // namespace quorlen
