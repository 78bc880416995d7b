#include "picturefiles/loader.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "picturefiles/jpegpicture.h"
#include "picturefiles/photograph.h"
#include "picturefiles/registry.h"
#include "picturefiles/rgbapicture.h"
#include "raster/BitmapStuff.h"
#include "raster/error.h"
#include "raster/limits.h"
#include "raster/regularfile.h"

namespace quorlen {

namespace {

void checkFileSize(const RegularFile& file, std::string_view fileName) {
    if (file.size() > limits().maxFileBytes) {
        throw Error("Cannot open file \"" + std::string(fileName) + "\". The file is too large.");
    }
}

// Finds where a JPEG's or PNG's picture ends in the bytes read so far, going on where it left
// off as more arrive: a JPEG ends at its end-of-image marker (segments are skipped by their
// lengths, so a thumbnail's marker inside one is not taken for it), a PNG after its IEND chunk.
class PictureEnd {
public:
    explicit PictureEnd(std::span<const std::uint8_t> head) {
        static constexpr std::uint8_t kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        if (head.size() >= 2 && head[0] == 0xFF && head[1] == 0xD8) {
            m_kind = Kind::Jpeg;
            m_at = 2;
        } else if (head.size() >= sizeof kPng &&
                   std::equal(std::begin(kPng), std::end(kPng), head.begin())) {
            m_kind = Kind::Png;
            m_at = sizeof kPng;
        }
    }

    // The picture's end within `bytes`, once it is there; nothing while more is needed or when
    // the format does not say (then the whole file is the picture's).
    std::optional<std::size_t> find(std::span<const std::uint8_t> bytes) {
        switch (m_kind) {
            case Kind::Jpeg:
                return jpegEnd(bytes);
            case Kind::Png:
                return pngEnd(bytes);
            case Kind::Unknown:
                break;
        }
        return std::nullopt;
    }

private:
    enum class Kind { Unknown, Jpeg, Png };

    std::optional<std::size_t> jpegEnd(std::span<const std::uint8_t> b) {
        while (true) {
            if (m_inScan) {
                // Coded data: 0xFF is followed by 0 (a stuffed byte) or a restart marker, until
                // the marker that ends the scan.
                while (m_at + 1 < b.size()) {
                    const void* mark = std::memchr(&b[m_at], 0xFF, b.size() - m_at - 1);
                    if (mark == nullptr) {
                        m_at = b.size() - 1;
                        break;
                    }
                    m_at =
                        static_cast<std::size_t>(static_cast<const std::uint8_t*>(mark) - b.data());
                    const std::uint8_t next = b[m_at + 1];
                    if (next != 0 && (next < 0xD0 || next > 0xD7)) {
                        break;
                    }
                    ++m_at;
                }
                if (m_at + 1 >= b.size()) {
                    return std::nullopt;
                }
                m_inScan = false;
            }
            if (m_at + 2 > b.size()) {
                return std::nullopt;
            }
            if (b[m_at] != 0xFF) {
                m_kind = Kind::Unknown;  // not where a marker must be: leave it to the decoder
                return std::nullopt;
            }
            const std::uint8_t marker = b[m_at + 1];
            if (marker == 0xFF) {
                ++m_at;
                continue;
            }
            if (marker == 0xD9) {
                return m_at + 2;
            }
            if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
                m_at += 2;
                continue;
            }
            if (m_at + 4 > b.size()) {
                return std::nullopt;
            }
            m_at += 2 + ((std::size_t{b[m_at + 2]} << 8) | b[m_at + 3]);
            m_inScan = marker == 0xDA;
        }
    }

    std::optional<std::size_t> pngEnd(std::span<const std::uint8_t> b) {
        while (m_at + 8 <= b.size()) {
            const std::uint64_t length = (std::uint64_t{b[m_at]} << 24) |
                                         (std::uint64_t{b[m_at + 1]} << 16) |
                                         (std::uint64_t{b[m_at + 2]} << 8) | b[m_at + 3];
            const std::uint64_t next = m_at + 12 + length;
            if (std::equal(&b[m_at + 4], &b[m_at + 8], "IEND")) {
                return next <= b.size() ? std::optional<std::size_t>(next) : std::nullopt;
            }
            m_at = next;
        }
        return std::nullopt;
    }

    Kind m_kind = Kind::Unknown;
    std::uint64_t m_at = 0;
    bool m_inScan = false;
};

}  // namespace

std::vector<std::uint8_t> readPictureFile(std::string_view fileName) {
    RegularFile file(fileName);
    checkFileSize(file, fileName);
    std::vector<std::uint8_t> bytes = file.read(file.size());
    file.checkUnchanged();
    return bytes;
}

std::vector<std::uint8_t> readPictureData(std::string_view fileName) {
    RegularFile file(fileName);
    checkFileSize(file, fileName);
    // Read in growing steps, so that what follows the picture (padding, appended previews, a
    // gigabyte of zeros) is never read or held.
    constexpr std::size_t kFirstStep = 256 * 1024;
    std::vector<std::uint8_t> bytes;
    std::optional<PictureEnd> end;
    while (bytes.size() < file.size()) {
        const std::size_t have = bytes.size();
        const std::size_t step = static_cast<std::size_t>(
            std::min<std::uint64_t>(file.size() - have, std::max(kFirstStep, have)));
        bytes.resize(have + step);
        // Within the size the file had when opened every byte arrives, or the read throws.
        const std::size_t got = file.readAt(have, bytes.data() + have, step);
        bytes.resize(have + got);
        if (got == 0) {
            break;
        }
        if (!end) {
            end.emplace(bytes);
        }
        if (const auto at = end->find(bytes)) {
            bytes.resize(*at);
            break;
        }
    }
    file.checkUnchanged();
    return bytes;
}

namespace {

// As LoadGraphicFromFile, the picture keeping its share of the decoding memory.
std::unique_ptr<Picture> loadGraphic(std::string_view fileName) {
    const std::string extension = fileExtension(fileName);
    const std::string_view bare =
        extension.empty() ? std::string_view{} : std::string_view(extension).substr(1);
    const PictureFormat* format = pictureFormats().FindPictureReader(bare);
    if (format == nullptr) {
        throw Error(unknownExtensionMessage(fileName));
    }
    const std::vector<std::uint8_t> bytes = readPictureData(fileName);
    return format->codec->read(bytes);
}

// As LoadPictureAsBitmap, the raster keeping its share.
std::unique_ptr<Raster> loadBitmap(std::string_view fileName) {
    std::unique_ptr<Picture> picture = loadGraphic(fileName);
    // A picture that is a decoded raster already is handed over rather than drawn into a copy;
    // a transparent one is drawn, which whitens its transparent colour.
    if (auto* jpeg = dynamic_cast<JpegPicture*>(picture.get())) {
        return jpeg->takeDecoded();
    }
    if (auto* raster = dynamic_cast<Raster*>(picture.get()); raster && !raster->transparent()) {
        picture.release();
        return std::unique_ptr<Raster>(raster);
    }
    // The picture's share, which holds room for this copy, goes on with the raster.
    auto raster = GraphicToBitmap(picture.get());
    MemoryReservation memory = picture->takeMemory();
    picture.reset();
    memory.shrinkTo(keptDecodingBytes(raster->width(), raster->height(), 3));
    raster->holdMemory(std::move(memory));
    return raster;
}

}  // namespace

std::unique_ptr<Picture> LoadGraphicFromFile(std::string_view fileName) {
    auto picture = loadGraphic(fileName);
    picture->holdMemory(MemoryReservation());  // given back
    return picture;
}

std::unique_ptr<Raster> LoadPictureAsBitmap(std::string_view fileName, MemoryReservation* memory) {
    auto raster = loadBitmap(fileName);
    MemoryReservation share = raster->takeMemory();
    if (memory != nullptr) {
        *memory = std::move(share);
    }
    return raster;
}

std::string messageNamingFile(std::string_view fileName, std::string_view message) {
    if (message.find(fileName) != std::string_view::npos) {
        return std::string(message);
    }
    return std::string(fileName) + "\n" + std::string(message);
}

namespace {

// A photograph format as its first bytes show it.
struct SniffedFormat {
    std::string_view name;       // as the warning names it
    std::string_view extension;  // whose reader reads it
};

bool startsWith(std::span<const std::uint8_t> bytes, std::string_view magic) {
    return bytes.size() >= magic.size() &&
           std::equal(magic.begin(), magic.end(), bytes.begin(),
                      [](char m, std::uint8_t b) { return static_cast<std::uint8_t>(m) == b; });
}

// The brands of an ISO base media file's leading 'ftyp' box: HEIF or AVIF, else nothing.
std::optional<SniffedFormat> sniffedBrands(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 16 || !std::equal(bytes.begin() + 4, bytes.begin() + 8, "ftyp")) {
        return std::nullopt;
    }
    const std::size_t size = (std::size_t{bytes[0]} << 24) | (std::size_t{bytes[1]} << 16) |
                             (std::size_t{bytes[2]} << 8) | bytes[3];
    if (size < 16 || size > bytes.size()) {
        return std::nullopt;
    }
    static constexpr std::string_view kAvif[] = {"avif", "avis"};
    static constexpr std::string_view kHeif[] = {"heic", "heix", "hevc", "hevx", "heim",
                                                 "heis", "hevm", "hevs", "mif1", "msf1"};
    bool heif = false;
    // The major brand, then the compatible ones after the minor version.
    for (std::size_t at = 8; at + 4 <= size; at += at == 8 ? 8 : 4) {
        const std::string_view brand(reinterpret_cast<const char*>(bytes.data()) + at, 4);
        if (std::ranges::find(kAvif, brand) != std::end(kAvif)) {
            return SniffedFormat{"AVIF", "avif"};
        }
        heif = heif || std::ranges::find(kHeif, brand) != std::end(kHeif);
    }
    return heif ? std::optional(SniffedFormat{"HEIF", "heic"}) : std::nullopt;
}

std::optional<SniffedFormat> sniffedFormat(std::span<const std::uint8_t> bytes) {
    using namespace std::string_view_literals;
    if (startsWith(bytes, "\xFF\xD8\xFF"sv)) {
        return SniffedFormat{"JPEG", "jpg"};
    }
    if (startsWith(bytes, "\x89PNG\r\n\x1A\n"sv)) {
        return SniffedFormat{"PNG", "png"};
    }
    if (startsWith(bytes, "II*\0"sv) || startsWith(bytes, "MM\0*"sv)) {
        return SniffedFormat{"TIFF", "tif"};
    }
    if (startsWith(bytes, "RIFF"sv) && bytes.size() >= 12 &&
        std::equal(bytes.begin() + 8, bytes.begin() + 12, "WEBP")) {
        return SniffedFormat{"WebP", "webp"};
    }
    if (startsWith(bytes, "\xFF\x0A"sv) || startsWith(bytes, "\0\0\0\x0CJXL \r\n\x87\n"sv)) {
        return SniffedFormat{"JPEG XL", "jxl"};
    }
    return sniffedBrands(bytes);
}

// A format's reader that decodes no reduced size gives the whole picture, its alpha apart.
DecodedPhoto decodedWith(const PictureCodec& codec, std::span<const std::uint8_t> bytes,
                         std::int32_t minSide) {
    if (codec.readPhoto != nullptr) {
        return codec.readPhoto(bytes, minSide);
    }
    std::unique_ptr<Picture> picture = codec.read(bytes);
    if (auto* raster = dynamic_cast<Raster*>(picture.get()); raster && !raster->transparent()) {
        picture.release();
        return DecodedPhoto(std::unique_ptr<Raster>(raster), 1);
    }
    if (const auto* rgba = dynamic_cast<const RgbaPicture*>(picture.get())) {
        auto colour = std::make_unique<Raster>(rgba->width(), rgba->height());
        auto alpha = std::make_unique<Raster>(rgba->width(), rgba->height());
        for (std::int32_t y = 0; y < rgba->height(); ++y) {
            const std::uint8_t* from = rgba->row(y);
            std::uint8_t* to = colour->scanLine(y);
            std::uint8_t* opacity = alpha->scanLine(y);
            for (std::int32_t x = 0; x < rgba->width(); ++x) {
                std::copy_n(from + 4 * x, 3, to + 3 * x);
                std::fill_n(opacity + 3 * x, 3, from[4 * x + 3]);
            }
        }
        DecodedPhoto photo(std::move(colour), 1);
        if (hasTransparency(*alpha)) {
            photo.alpha = std::move(alpha);
        }
        return photo;
    }
    return DecodedPhoto(GraphicToBitmap(picture.get()), 1);
}

// The photograph read by the reader its name gives, else, when that refuses it, by the one its
// first bytes point to, with `warning` told what it really is. The refusal of the named reader
// stands when the bytes point to no other or that one refuses it too.
// A photograph that its own reader refused, read as what its first bytes say it is, with a
// warning naming that; nothing when they name no other reader, or one that refuses it too.
std::optional<DecodedPhoto> readAsSniffed(std::string_view fileName, const PictureCodec& named,
                                          std::span<const std::uint8_t> bytes, std::int32_t minSide,
                                          std::string* warning) {
    const std::optional<SniffedFormat> sniffed = sniffedFormat(bytes);
    const PictureFormat* format =
        sniffed ? pictureFormats().FindPictureReader(sniffed->extension) : nullptr;
    // Raw files are TIFF files themselves: their refusal is no sign of another format.
    const bool rawAsTiff = named.name == "RAW" && sniffed && sniffed->name == "TIFF";
    if (format == nullptr || format->codec == &named || rawAsTiff) {
        return std::nullopt;
    }
    try {
        DecodedPhoto photo = decodedWith(*format->codec, bytes, minSide);
        if (warning != nullptr) {
            const bool vowel =
                std::string_view("AEIOU").find(sniffed->name[0]) != std::string_view::npos;
            *warning = std::string(fileName) + " is " + (vowel ? "an " : "a ") +
                       std::string(sniffed->name) + " picture named " + fileExtension(fileName) +
                       "; read as " + std::string(sniffed->name);
        }
        return photo;
    } catch (const Error&) {
        return std::nullopt;
    }
}

DecodedPhoto decodePhotograph(std::string_view fileName, const PictureCodec& named,
                              const PhotoOptions& options) {
    if (named.readPhotoFile == nullptr) {
        const std::vector<std::uint8_t> bytes = readPictureData(fileName);
        try {
            return named.readPhoto(bytes, options.minSide);
        } catch (const Error&) {
            if (auto photo =
                    readAsSniffed(fileName, named, bytes, options.minSide, options.warning)) {
                return std::move(*photo);
            }
            throw;
        }
    }
    // A reader that reads only what it needs of the file (a raw file's preview).
    RegularFile file(fileName);
    checkFileSize(file, fileName);
    try {
        DecodedPhoto read = named.readPhotoFile(file, options.minSide);
        file.checkUnchanged();
        return read;
    } catch (const Error&) {
        if (file.changed()) {
            throw;
        }
        std::optional<DecodedPhoto> photo;
        try {
            photo = readAsSniffed(fileName, named, readPictureData(fileName), options.minSide,
                                  options.warning);
        } catch (const Error&) {
        }
        if (photo) {
            return std::move(*photo);
        }
        throw;
    }
}

}  // namespace

std::unique_ptr<Raster> readPhotograph(std::string_view fileName, const PhotoOptions& options) {
    const std::string extension = fileExtension(fileName);
    const PictureFormat* format =
        extension.empty() ? nullptr : pictureFormats().FindPictureReader(extension.substr(1));
    const PictureCodec* codec = format != nullptr && format->codec->readPhoto != nullptr
                                    ? format->codec
                                    : pictureFormats().FindPictureReader("jpg")->codec;
    DecodedPhoto photo = decodePhotograph(fileName, *codec, options);
    if (options.damage != nullptr && !photo.damage.empty()) {
        *options.damage = std::move(photo.damage);
    }
    if (options.memory != nullptr) {
        *options.memory = std::move(photo.memory);
    }
    const int orientation = options.upright ? photo.orientation : 1;
    auto colour = applyOrientation(std::move(photo.raster), orientation);
    if (photo.alpha) {
        auto alpha = applyOrientation(std::move(photo.alpha), orientation);
        if (options.alpha != nullptr) {
            *options.alpha = std::move(alpha);
        } else {
            premultiplyByAlpha(*colour, *alpha);
            auto white =
                CreateBitmap24(colour->width(), colour->height(), Colour::fromRgb(255, 255, 255));
            blendPremultiplied(*white, 0, 0, *colour, *alpha);
            colour = std::move(white);
        }
    }
    return colour;
}

std::unique_ptr<Picture> readPictureAsShown(std::string_view fileName, std::string* damage,
                                            std::string* warning) {
    const std::string extension = fileExtension(fileName);
    const PictureFormat* format =
        extension.empty() ? nullptr : pictureFormats().FindPictureReader(extension.substr(1));
    if (format == nullptr || format->codec->readPhoto == nullptr) {
        return LoadGraphicFromFile(fileName);
    }
    std::unique_ptr<Raster> alpha;
    DecodedPhoto photo(
        readPhotograph(
            fileName,
            {.minSide = 0, .upright = true, .damage = damage, .warning = warning, .alpha = &alpha}),
        1);
    photo.alpha = std::move(alpha);
    return pictureWithAlpha(std::move(photo));
}

}  // namespace quorlen
