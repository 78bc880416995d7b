// The formats that GraphicsMagick decodes for us. The coder is always the one our registry names:
// a "name:" prefix makes GraphicsMagick take it as given instead of sniffing the contents.
#include <magick/api.h>

#include <cstring>
#include <mutex>
#include <string>

#include "picturefiles/modules.h"
#include "picturefiles/readers/readers.h"
#include "picturefiles/rgbapicture.h"
#include "raster/limits.h"
#include "raster/raster.h"

// The module's own names for what it offers; the program calls them through its table.
namespace quorlen::magick_module {
namespace {

void initialiseMagick() {
    static std::once_flag once;
    std::call_once(once, [] {
        InitializeMagick(nullptr);
        SetMagickResourceLimit(PixelsResource, limits().maxPixels);
        SetMagickResourceLimit(WidthResource, limits().maxSide);
        SetMagickResourceLimit(HeightResource, limits().maxSide);
        // The pixel cache never spills to temporary files.
        SetMagickResourceLimit(DiskResource, 0);
    });
}

struct ImageInfoCloser {
    void operator()(ImageInfo* info) const { DestroyImageInfo(info); }
};
struct ImageCloser {
    void operator()(Image* image) const { DestroyImageList(image); }
};

}  // namespace

std::unique_ptr<Picture> readWithMagick(Bytes bytes, const char* coder, const char* shortName,
                                        bool ignoreAlpha) {
    initialiseMagick();
    if (bytes.empty()) {
        invalidFormat(shortName);
    }
    std::unique_ptr<ImageInfo, ImageInfoCloser> info(CloneImageInfo(nullptr));
    const std::string forced = std::string(coder) + ":picture";
    std::strncpy(info->filename, forced.c_str(), MaxTextExtent - 1);
    std::strncpy(info->magick, coder, MaxTextExtent - 1);
    // Metafiles are drawn at 96 pixels an inch.
    if (std::strcmp(coder, "WMF") == 0) {
        CloneString(&info->density, "96x96");
    }
    // Only the first picture of a file with several is read. For Photo CD the picture number
    // selects a resolution instead, and the default is the base one.
    if (std::strcmp(coder, "PCD") != 0) {
        info->subimage = 0;
        info->subrange = 1;
    }

    // GraphicsMagick's pixel cache holds 8 bytes a pixel (16-bit samples), its coders a few
    // rows besides, and then our picture: the size is read first, without the pixels, so that
    // the share is taken before the cache is made. A file whose size cannot be read so takes
    // its share once it is decoded.
    constexpr std::int64_t kBytesPerPixel = 10 + 4;
    ExceptionInfo exception;
    MemoryReservation memory;
    GetExceptionInfo(&exception);
    {
        const std::unique_ptr<Image, ImageCloser> pinged(
            PingBlob(info.get(), bytes.data(), bytes.size(), &exception));
        if (pinged && pinged->columns > 0 && pinged->rows > 0) {
            const auto pw = static_cast<std::int64_t>(pinged->columns);
            const auto ph = static_cast<std::int64_t>(pinged->rows);
            checkImageSize(pw, ph);
            memory = reserveDecoding(kBytesPerPixel * pw * ph, keptDecodingBytes(pw, ph, 4));
        }
    }
    DestroyExceptionInfo(&exception);
    GetExceptionInfo(&exception);
    std::unique_ptr<Image, ImageCloser> image(
        BlobToImage(info.get(), bytes.data(), bytes.size(), &exception));
    const bool failed = !image || exception.severity >= ErrorException;
    DestroyExceptionInfo(&exception);
    if (failed || image->columns == 0 || image->rows == 0) {
        invalidFormat(shortName);
    }
    checkImageSize(static_cast<std::int64_t>(image->columns),
                   static_cast<std::int64_t>(image->rows));
    const auto w = static_cast<std::int32_t>(image->columns);
    const auto h = static_cast<std::int32_t>(image->rows);
    if (memory.bytes() == 0) {
        memory = reserveDecoding(std::int64_t{kBytesPerPixel} * w * h, keptDecodingBytes(w, h, 4));
    }

    Palette palette;
    if (image->storage_class == PseudoClass && image->colormap != nullptr) {
        for (unsigned long i = 0; i < image->colors; ++i) {
            const PixelPacket& c = image->colormap[i];
            palette.push_back({ScaleQuantumToChar(c.red), ScaleQuantumToChar(c.green),
                               ScaleQuantumToChar(c.blue)});
        }
    }

    if (ignoreAlpha) {
        image->matte = MagickFalse;
    }
    GetExceptionInfo(&exception);
    std::unique_ptr<Picture> result;
    bool exported = false;
    const bool matte = image->matte != MagickFalse;
    if (matte) {
        auto picture = std::make_unique<RgbaPicture>(w, h);
        exported = DispatchImage(image.get(), 0, 0, image->columns, image->rows, "BGRA", CharPixel,
                                 picture->row(0), &exception) == MagickPass;
        picture->setTransparent(picture->hasTransparentPixels());
        picture->setPalette(std::move(palette));
        result = std::move(picture);
    } else {
        auto raster = std::make_unique<Raster>(w, h);
        exported = true;
        for (std::int32_t y = 0; y < h && exported; ++y) {
            exported = DispatchImage(image.get(), 0, y, image->columns, 1, "BGR", CharPixel,
                                     raster->scanLine(y), &exception) == MagickPass;
        }
        raster->setPalette(std::move(palette));
        result = std::move(raster);
    }
    DestroyExceptionInfo(&exception);
    image.reset();
    if (!exported) {
        invalidFormat(shortName);
    }
    return holding(std::move(result), std::move(memory), matte ? 4 : 3);
}

}  // namespace quorlen::magick_module

QUORLEN_MODULE_ENTRY const void* quorlen_magick_module() {
    using namespace quorlen;
    static const MagickModule table{QUORLEN_MODULE_HEADER(MagickModule),
                                    magick_module::readWithMagick};
    return &table;
}
