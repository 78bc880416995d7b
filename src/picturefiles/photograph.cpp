#include "picturefiles/photograph.h"

#include <libexif/exif-data.h>

#include <algorithm>
#include <cstring>

#include "picturefiles/loader.h"
#include "picturefiles/registry.h"
#include "raster/BitmapStuff.h"

namespace quorlen {
namespace {

void mirrorRows(Raster& raster) {
    for (std::int32_t y = 0; y < raster.height(); ++y) {
        std::uint8_t* row = raster.scanLine(y);
        for (std::int32_t a = 0, b = raster.width() - 1; a < b; ++a, --b) {
            std::swap_ranges(row + 3 * a, row + 3 * a + 3, row + 3 * b);
        }
    }
}

void mirrorColumns(Raster& raster) {
    for (std::int32_t a = 0, b = raster.height() - 1; a < b; ++a, --b) {
        std::swap_ranges(raster.scanLine(a), raster.scanLine(a) + 3 * raster.width(),
                         raster.scanLine(b));
    }
}

struct ExifFreer {
    void operator()(ExifData* data) const { exif_data_unref(data); }
};

}  // namespace

int exifOrientation(std::span<const std::uint8_t> exif) {
    if (exif.size() < 8 || exif.size() > (std::size_t{1} << 26)) {
        return 1;
    }
    // libexif wants a JPEG file or an "Exif\0\0" header before the TIFF data.
    std::vector<std::uint8_t> prefixed;
    const bool bareTiff = (exif[0] == 'I' && exif[1] == 'I') || (exif[0] == 'M' && exif[1] == 'M');
    if (bareTiff) {
        static constexpr std::uint8_t kHeader[] = {'E', 'x', 'i', 'f', 0, 0};
        prefixed.assign(std::begin(kHeader), std::end(kHeader));
        prefixed.insert(prefixed.end(), exif.begin(), exif.end());
        exif = prefixed;
    }
    const std::unique_ptr<ExifData, ExifFreer> data(exif_data_new());
    if (!data) {
        return 1;
    }
    // Only the main directory is wanted: maker notes and thumbnails are left alone.
    exif_data_unset_option(data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_set_option(data.get(), EXIF_DATA_OPTION_IGNORE_UNKNOWN_TAGS);
    exif_data_load_data(data.get(), exif.data(), static_cast<unsigned int>(exif.size()));
    ExifEntry* entry = exif_content_get_entry(data->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
    if (entry == nullptr || entry->format != EXIF_FORMAT_SHORT || entry->components != 1 ||
        entry->data == nullptr || entry->size < 2) {
        return 1;
    }
    const int value = exif_get_short(entry->data, exif_data_get_byte_order(data.get()));
    return value >= 1 && value <= 8 ? value : 1;
}

std::unique_ptr<Raster> applyOrientation(std::unique_ptr<Raster> raster, int orientation) {
    switch (orientation) {
        case 2:
            mirrorRows(*raster);
            return raster;
        case 3:
            mirrorRows(*raster);
            mirrorColumns(*raster);
            return raster;
        case 4:
            mirrorColumns(*raster);
            return raster;
        case 5:  // transpose
            mirrorRows(*raster);
            return RotateAnticlockwise(*raster);
        case 6:
            return RotateClockwise(*raster);
        case 7:  // transverse
            mirrorRows(*raster);
            return RotateClockwise(*raster);
        case 8:
            return RotateAnticlockwise(*raster);
        default:
            return raster;
    }
}

std::unique_ptr<Raster> readPhotograph(std::string_view fileName, const PhotoOptions& options) {
    const std::string extension = fileExtension(fileName);
    const PictureFormat* format =
        extension.empty() ? nullptr : pictureFormats().FindPictureReader(extension.substr(1));
    const PictureCodec* codec = format != nullptr && format->codec->readPhoto != nullptr
                                    ? format->codec
                                    : pictureFormats().FindPictureReader("jpg")->codec;
    const std::vector<std::uint8_t> bytes = readPictureFile(fileName);
    DecodedPhoto photo = codec->readPhoto(bytes, options.minSide);
    return options.upright ? applyOrientation(std::move(photo.raster), photo.orientation)
                           : std::move(photo.raster);
}

}  // namespace quorlen
