#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "raster/memorybudget.h"
#include "raster/picture.h"
#include "raster/raster.h"

namespace quorlen {

// A photograph as a reader decodes it: its pixels as stored (already in sRGB) and how to turn
// them upright.
struct DecodedPhoto {
    // Takes over the share of the decoding memory that the raster holds, if any.
    DecodedPhoto(std::unique_ptr<Raster> decoded, int turn, std::string damaged = {})
        : raster(std::move(decoded)),
          orientation(turn),
          damage(std::move(damaged)),
          memory(raster ? raster->takeMemory() : MemoryReservation()) {}

    std::unique_ptr<Raster> raster;
    // The photograph's opacity, in each channel of a raster of its size (not premultiplied
    // into `raster`); none for an opaque photograph.
    std::unique_ptr<Raster> alpha;
    int orientation = 1;  // EXIF Orientation, 1 to 8
    // What the decoder found wrong with data it still decoded as far as it went ("the picture
    // ends early"); empty when nothing.
    std::string damage;
    // The share of the decoding memory budget the decoded photograph holds, for readers that
    // take one; given back when the photograph is.
    MemoryReservation memory;
};

// What a decoded picture of w x h keeps of its reader's share of the decoding memory while it is
// held: its own `ownPerPixel` bytes a pixel, and the 24-bit copy that converting it to a raster,
// turning it or resizing it to its cell makes.
constexpr std::int64_t keptDecodingBytes(std::int64_t w, std::int64_t h, std::int64_t ownPerPixel) {
    return (ownPerPixel + 3) * w * h + 8 * h;  // rows padded to four bytes
}
// A reader's share for a decoding whose peak is `peakBytes`, taken before it allocates any of
// it, and never less than the picture made keeps afterwards.
inline MemoryReservation reserveDecoding(std::int64_t peakBytes, std::int64_t keptBytes) {
    return MemoryReservation(std::max(peakBytes, keptBytes));
}
// The photograph's share cut to what its raster and opacity keep (keptDecodingBytes).
void keepDecodedShare(DecodedPhoto& photo);

// Decodes a photograph file's bytes. `minSide` is the shorter side the caller needs at least
// (0 for the full size): readers that can decode a reduced size decode the smallest one that
// keeps that side; they never go below it.
using PhotoReadFn = DecodedPhoto (*)(std::span<const std::uint8_t> bytes, std::int32_t minSide);

// Where a segment's payload lies in a JPEG file.
struct JpegSegment {
    std::size_t at;
    std::size_t size;
};
// The payload of a JPEG file's EXIF block ("Exif\0\0" and its TIFF data): the first APP1
// segment so marked among those before the picture data, wherever it stands among them (image
// editors write comments, JFIF, colour profiles and XMP blocks first). A segment of size 0 when
// the header holds none; nothing when the header is damaged or cut short before the block.
std::optional<JpegSegment> findJpegExif(std::span<const std::uint8_t> jpeg);

// The EXIF Orientation (1 to 8) in a block of EXIF data (a JPEG file, an APP1 payload, or TIFF
// data with or without the "Exif\0\0" prefix); 1 when there is none or it is damaged.
int exifOrientation(std::span<const std::uint8_t> exif);
// The Orientation value as recorded, whatever it is; nothing when the block records none.
std::optional<int> recordedExifOrientation(std::span<const std::uint8_t> exif);

// A JPEG file with the EXIF orientation of its EXIF block set to `orientation`: the two bytes
// of the value change, in the block's byte order, and every other byte stays as it was (maker
// notes hold offsets that moving anything would break); the file unchanged when it records no
// orientation and 1 is asked. Nothing when the orientation cannot be changed so.
std::optional<std::vector<std::uint8_t>> withExifOrientation(std::span<const std::uint8_t> jpeg,
                                                             int orientation);

// When a photograph was taken: the moment in microseconds since 1970 (a time recorded without
// an offset taken as it reads), and the offset east of UTC that its clock showed. `fromFile`
// marks a file's modification time standing in where no capture time is recorded: good for
// ordering, never to be shown as the time the photograph was taken.
struct DateTaken {
    std::int64_t micros = 0;
    std::int32_t offsetSeconds = 0;
    bool fromFile = false;

    friend bool operator==(const DateTaken&, const DateTaken&) = default;
};

// From EXIF DateTimeOriginal with its sub-seconds and UTC offset where present; nothing when the
// block holds no such date or an impossible one (years 1 to 9999, every field in its range; an
// offset beyond 14 hours is no offset).
std::optional<DateTaken> exifDateTaken(std::span<const std::uint8_t> exif);
// The same from a photograph file, reading only its first part, where the EXIF block sits.
std::optional<DateTaken> photographDateTaken(std::string_view fileName);

// The file's modification time in microseconds since 1970; 0 when it cannot be read.
std::int64_t fileModified(std::string_view fileName);
// The file's modification time as a date (at UTC, so that every machine writes it alike), marked
// `fromFile`.
DateTaken fileDate(std::string_view fileName);
// A photograph's date: when it was taken, else its file's date (at UTC, marked `fromFile`).
DateTaken photographDate(std::string_view fileName);
// A date as the user's locale writes it in short form ("16/12/2026 10:00" in en_GB), in the
// clock time it was recorded in.
std::string dateLabel(const DateTaken& date);

// The raster turned and mirrored as EXIF orientation `orientation` asks, so that it stands
// upright; 1 and values outside 1 to 8 leave it as it is.
std::unique_ptr<Raster> applyOrientation(std::unique_ptr<Raster> raster, int orientation);

// True when an opacity raster (as DecodedPhoto::alpha holds it) has any pixel less than opaque.
bool hasTransparency(const Raster& alpha);
// A decoded photograph as a picture: its raster when it is opaque, else a picture that keeps its
// alpha (which a PNG written from it keeps, and which is blended where it is drawn).
std::unique_ptr<Picture> pictureWithAlpha(DecodedPhoto photo);
// The colour of a photograph with alpha multiplied by its opacity, as it is resized: resampling
// premultiplied colour keeps transparent pixels' hidden colour out of the edges.
void premultiplyByAlpha(Raster& colour, const Raster& alpha);
// Draws premultiplied colour onto `target` at (x, y), over what is there by the opacity.
void blendPremultiplied(Raster& target, std::int32_t x, std::int32_t y, const Raster& colour,
                        const Raster& alpha);

}  // namespace quorlen
