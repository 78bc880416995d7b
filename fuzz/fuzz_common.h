#pragma once

// Shared by every harness: decode the input with one reader and draw the result, accepting a
// picture or our own error and nothing else.
#include <QGuiApplication>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "picturefiles/photograph.h"
#include "picturefiles/readers/readers.h"
#include "picturefiles/registry.h"
#include "raster/BitmapStuff.h"
#include "raster/error.h"

namespace quorlen::fuzzing {

// The metafile player paints with Qt; give it an application without a display.
inline void startQt() {
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QGuiApplication application(argc, argv);
}

// Draws what `read` returns onto a raster of its size.
template <typename Read>
int drawPicture(Read read) {
    try {
        const auto picture = read();
        if (picture) {
            const auto raster = GraphicToBitmap(picture.get());
            if (raster->width() != picture->width() || raster->height() != picture->height()) {
                std::abort();
            }
        }
    } catch (const Error&) {
        // A clear refusal is the right answer to a damaged file.
    }
    return 0;
}

// A picture reader: the input is the file.
inline int fuzzOne(const std::uint8_t* data, std::size_t size,
                   std::unique_ptr<Picture> (*reader)(Bytes)) {
    return drawPicture([&] { return reader(Bytes(data, size)); });
}

// A photograph reader: the first byte is the shorter side asked for (0 for the full size), the
// rest the file; the result is turned upright as the composer does.
inline int fuzzOne(const std::uint8_t* data, std::size_t size, PhotoReadFn reader) {
    if (size == 0) {
        return 0;
    }
    try {
        DecodedPhoto photo = reader(Bytes(data + 1, size - 1), data[0]);
        if (!photo.raster || photo.orientation < 1 || photo.orientation > 8) {
            std::abort();
        }
        const auto upright = applyOrientation(std::move(photo.raster), photo.orientation);
        if (upright->empty() ||
            (data[0] > 0 && std::min(upright->width(), upright->height()) < 1)) {
            std::abort();
        }
    } catch (const Error&) {
        // A clear refusal is the right answer to a damaged file.
    }
    return 0;
}

// Every registry entry: the first byte picks the entry, the rest is the file.
inline int fuzzOne(const std::uint8_t* data, std::size_t size,
                   const PictureFormats& (*registry)()) {
    if (size == 0) {
        return 0;
    }
    const auto entries = registry().entries();
    const PictureCodec* codec = entries[data[0] % entries.size()].codec;
    return drawPicture([&] { return codec->read(Bytes(data + 1, size - 1)); });
}

}  // namespace quorlen::fuzzing
