/*
 * Saves a picture under a name whose extension picks the encoder. A save checks the size, opens a
 * SafeFile on the target, lets the codec write into it through a FileSink and ends with commit();
 * an exception before that drops what was written. Both savers that return a string go through
 * SaveGraphicToFile, except that a transparent RgbaPicture bound for PNG is encoded directly.
 */
#include "picturefiles/save2file.h"

#include <filesystem>

#include "picturefiles/bytesink.h"
#include "picturefiles/registry.h"
#include "picturefiles/rgbapicture.h"
#include "picturefiles/safefile.h"
#include "picturefiles/writers/writers.h"
#include "raster/BitmapStuff.h"
#include "raster/error.h"

namespace quorlen {
namespace {

class FileSink final : public ByteSink {
public:
    explicit FileSink(SafeFile& file) : m_file(file) {}
    void write(const std::uint8_t* data, std::size_t size) override { m_file.write(data, size); }

private:
    // Borrowed: the SafeFile must outlive the sink, so callers declare it first.
    SafeFile& m_file;
};

}  // namespace

std::string UniqueFileName(std::string_view name) {
    namespace fs = std::filesystem;
    // A lookup that fails counts as a free name, since exists() then returns false.
    std::error_code ignored;
    const std::string given(name);
    if (!fs::exists(fs::path(given), ignored)) {
        return given;
    }
    const std::string extension = fileExtension(name);
    const std::string stem = given.substr(0, given.size() - extension.size());
    for (unsigned long n = 1;; ++n) {
        std::string candidate = stem + "[" + std::to_string(n) + "]" + extension;
        if (!fs::exists(fs::path(candidate), ignored)) {
            return candidate;
        }
    }
}

std::string savePictureOrFail(std::string_view name, const Raster& picture,
                              const ScreenMetrics& screen, std::int32_t resolution) {
    SavedFile saved = SaveGraphicToFile(name, picture, true, screen, resolution);
    if (!saved.written) {
        throw Error(unknownExtensionMessage(name));
    }
    return std::move(saved.name);
}

SavedFile SaveGraphicToFile(std::string_view name, const Raster& picture, bool overwrite,
                            const ScreenMetrics& screen, std::int32_t resolution) {
    std::string target = overwrite ? std::string(name) : UniqueFileName(name);
    const std::string extension = fileExtension(target);
    // A name without an extension ends like an unknown one: no file is created and `written` is
    // false.
    const PictureCodec* codec = extension.empty() ? nullptr : findPictureWriter(extension);
    if (codec == nullptr) {
        return {std::move(target), false};
    }
    // Comes before the SafeFile is made, so a refused size leaves the disk untouched.
    checkWritableSize(extension, picture.width(), picture.height());
    SafeFile file{std::filesystem::path(target)};
    FileSink sink(file);
    codec->write(picture, {screen, resolution}, sink);
    file.commit();
    return {std::move(target), true};
}

std::string savePictureKeepingAlpha(std::string_view name, const Picture& picture) {
    const auto* rgba = dynamic_cast<const RgbaPicture*>(&picture);
    if (rgba != nullptr && rgba->transparent() && fileExtension(name) == ".png") {
        checkWritableSize(".png", picture.width(), picture.height());
        SafeFile file{std::filesystem::path(name)};
        FileSink sink(file);
        writePngWithAlpha(*rgba, sink);
        file.commit();
        return std::string(name);
    }
    if (const auto* raster = dynamic_cast<const Raster*>(&picture)) {
        return savePictureOrFail(name, *raster);
    }
    // The converted raster is a temporary that lives until the call returns.
    return savePictureOrFail(name, *GraphicToBitmap(&picture));
}

}  // namespace quorlen
