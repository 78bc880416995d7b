#include "picturefiles/loader.h"

#include <string>
#include <vector>

#include "picturefiles/jpegpicture.h"
#include "picturefiles/photograph.h"
#include "picturefiles/registry.h"
#include "raster/BitmapStuff.h"
#include "raster/error.h"
#include "raster/limits.h"
#include "raster/regularfile.h"

namespace quorlen {

std::vector<std::uint8_t> readPictureFile(std::string_view fileName) {
    RegularFile file(fileName);
    if (file.size() > limits().maxFileBytes) {
        throw Error("Cannot open file \"" + std::string(fileName) + "\". The file is too large.");
    }
    return file.read(file.size());
}

std::unique_ptr<Picture> LoadGraphicFromFile(std::string_view fileName) {
    const std::string extension = fileExtension(fileName);
    const std::string_view bare =
        extension.empty() ? std::string_view{} : std::string_view(extension).substr(1);
    const PictureFormat* format = pictureFormats().FindPictureReader(bare);
    if (format == nullptr) {
        throw Error(unknownExtensionMessage(fileName));
    }
    const std::vector<std::uint8_t> bytes = readPictureFile(fileName);
    return format->codec->read(bytes);
}

std::unique_ptr<Raster> LoadPictureAsBitmap(std::string_view fileName) {
    std::unique_ptr<Picture> picture = LoadGraphicFromFile(fileName);
    // A picture that is a decoded raster already is handed over rather than drawn into a copy;
    // a transparent one is drawn, which whitens its transparent colour.
    if (auto* jpeg = dynamic_cast<JpegPicture*>(picture.get())) {
        return jpeg->takeDecoded();
    }
    if (auto* raster = dynamic_cast<Raster*>(picture.get()); raster && !raster->transparent()) {
        picture.release();
        return std::unique_ptr<Raster>(raster);
    }
    return GraphicToBitmap(picture.get());
}

std::string messageNamingFile(std::string_view fileName, std::string_view message) {
    if (message.find(fileName) != std::string_view::npos) {
        return std::string(message);
    }
    return std::string(fileName) + "\n" + std::string(message);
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
