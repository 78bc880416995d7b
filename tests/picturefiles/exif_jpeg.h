#pragma once

// A photograph as a camera writes one: a JPEG file with an EXIF block (camera, date taken,
// orientation) and a comment, made by our JPEG writer and libexif.

#include <libexif/exif-data.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "picturefiles/writers/writers.h"
#include "raster/BitmapStuff.h"

namespace quorlen::testing_support {

inline void setExifText(ExifData* data, ExifIfd ifd, ExifTag tag, const std::string& text) {
    ExifEntry* entry = exif_entry_new();
    entry->tag = tag;
    entry->format = EXIF_FORMAT_ASCII;
    entry->components = text.size() + 1;
    entry->size = static_cast<unsigned int>(text.size() + 1);
    entry->data = static_cast<unsigned char*>(std::calloc(1, entry->size));
    std::memcpy(entry->data, text.c_str(), text.size());
    exif_content_add_entry(data->ifd[ifd], entry);
    exif_entry_unref(entry);
}

// A JPEG segment: marker, length and payload.
inline std::vector<std::uint8_t> jpegSegment(std::uint8_t marker, const std::string& payload) {
    std::vector<std::uint8_t> segment{0xFF, marker,
                                      static_cast<std::uint8_t>((payload.size() + 2) >> 8),
                                      static_cast<std::uint8_t>(payload.size() + 2)};
    segment.insert(segment.end(), payload.begin(), payload.end());
    return segment;
}

// w x h pixels in four differently coloured quarters with a bar, so that every turn and mirror
// shows, as a JPEG file without markers.
inline std::vector<std::uint8_t> quartersJpeg(std::int32_t w, std::int32_t h) {
    auto raster = CreateBitmap24(w, h, Colour::fromRgb(200, 40, 40));
    raster->setBrushColour(Colour::fromRgb(20, 20, 200));
    raster->fillRect({0, 0, w / 2, h / 2});
    raster->setBrushColour(Colour::fromRgb(20, 180, 20));
    raster->fillRect({w / 2, h / 2, w, h});
    raster->setBrushColour(Colour::fromRgb(250, 250, 250));
    raster->fillRect({0, 0, w / 4, 4});
    MemorySink jpeg;
    writeJpeg(*raster, jpeg);
    return jpeg.bytes;
}

// quartersJpeg with orientation 1 to 8 recorded in an EXIF block, written in byte order
// `order`, after the segments `before` (as image editors put comments and XMP first), with
// `thumbnail` as its EXIF thumbnail when given (as cameras store one, not turned).
inline std::vector<std::uint8_t> photographWithExif(
    std::int32_t w, std::int32_t h, int orientation, ExifByteOrder order = EXIF_BYTE_ORDER_INTEL,
    const std::vector<std::uint8_t>& before = {}, const std::vector<std::uint8_t>& thumbnail = {}) {
    const std::vector<std::uint8_t> picture = quartersJpeg(w, h);

    ExifData* data = exif_data_new();
    exif_data_set_byte_order(data, order);
    setExifText(data, EXIF_IFD_0, EXIF_TAG_MAKE, "Quorlen Test Camera");
    setExifText(data, EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL, "2026:12:16 10:00:00");
    ExifEntry* entry = exif_entry_new();
    exif_content_add_entry(data->ifd[EXIF_IFD_0], entry);
    exif_entry_initialize(entry, EXIF_TAG_ORIENTATION);
    exif_set_short(entry->data, order, static_cast<ExifShort>(orientation));
    exif_entry_unref(entry);
    if (!thumbnail.empty()) {
        // libexif writes the second directory that points to it, and frees it with the data.
        data->data = static_cast<unsigned char*>(std::malloc(thumbnail.size()));
        std::memcpy(data->data, thumbnail.data(), thumbnail.size());
        data->size = static_cast<unsigned int>(thumbnail.size());
    }
    unsigned char* block = nullptr;
    unsigned int size = 0;
    exif_data_save_data(data, &block, &size);
    exif_data_unref(data);

    // SOI, the segments asked for, the EXIF block, a comment, then the rest of the file as
    // written.
    std::vector<std::uint8_t> out{0xFF, 0xD8};
    out.insert(out.end(), before.begin(), before.end());
    out.insert(out.end(), {0xFF, 0xE1, static_cast<std::uint8_t>((size + 2) >> 8),
                           static_cast<std::uint8_t>(size + 2)});
    out.insert(out.end(), block, block + size);
    std::free(block);
    const std::string comment = "a comment that must stay";
    out.insert(out.end(), {0xFF, 0xFE, 0, static_cast<std::uint8_t>(comment.size() + 2)});
    out.insert(out.end(), comment.begin(), comment.end());
    out.insert(out.end(), picture.begin() + 2, picture.end());
    return out;
}

}  // namespace quorlen::testing_support
