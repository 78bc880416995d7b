#include "picturefiles/loader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "picturefiles/photograph.h"
#include "picturefiles/registry.h"
#include "raster/BitmapStuff.h"
#include "raster/error.h"
#include "raster/limits.h"

namespace quorlen {
namespace {

[[noreturn]] void cannotOpen(std::string_view name, const char* reason) {
    throw Error("Cannot open file \"" + std::string(name) + "\". " + reason);
}

}  // namespace

std::vector<std::uint8_t> readPictureFile(std::string_view fileName) {
    const std::string name(fileName);
    // Without waiting: a FIFO would block the open until something wrote to it.
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        cannotOpen(fileName, std::strerror(errno));
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        cannotOpen(fileName, std::strerror(errno));
    }
    if (S_ISDIR(info.st_mode)) {
        cannotOpen(fileName, std::strerror(EISDIR));
    }
    // A FIFO, socket or device has no end to read to.
    if (!S_ISREG(info.st_mode)) {
        cannotOpen(fileName, "It is not a regular file.");
    }
    if (static_cast<std::uint64_t>(info.st_size) > limits().maxFileBytes) {
        cannotOpen(fileName, "The file is too large.");
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            cannotOpen(fileName, std::strerror(errno));
        }
        if (n == 0) {
            bytes.resize(done);  // the file shrank while being read
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return bytes;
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
    const std::unique_ptr<Picture> picture = LoadGraphicFromFile(fileName);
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
