// Camera raw photographs with LibRaw. A contact sheet wants what the camera showed: the largest
// embedded JPEG preview, decoded at a reduced size by our JPEG reader, when it is large enough
// for the size asked for; otherwise LibRaw's half-size decoding. The camera's flip gives the
// orientation. Where LibRaw cannot read the raw data (a damaged file, a cut copy, a camera it
// does not know), the largest preview that Exiv2 finds through the file's metadata stands in.
// Read from a file, LibRaw reads only what it parses and the preview it is asked for: a preview
// is a tenth of the file or less, and the raw data is read only where it is decoded.
#include <libraw/libraw.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exiv2/exiv2.hpp>
#include <memory>
#include <optional>
#include <vector>

#include "picturefiles/exiv2setup.h"
#include "picturefiles/jpegpicture.h"
#include "picturefiles/readers/readers.h"
#include "raster/limits.h"
#include "raster/raster.h"

// The module's own names for what it offers; the program calls them through its table.
namespace quorlen::camera_module {
namespace {

struct Closer {
    void operator()(libraw_data_t* data) const { libraw_close(data); }
};
struct ImageFreer {
    void operator()(libraw_processed_image_t* image) const { libraw_dcraw_clear_mem(image); }
};

// A RegularFile as LibRaw reads a file: through a window of the file for its many small reads
// (two and four bytes at a time as it parses), straight into its buffer for large ones (the
// preview, the raw data). A file cut while it is read gives LibRaw a short read and is reported
// once LibRaw returns, so that no exception passes through its frames.
class FileStream final : public LibRaw_abstract_datastream {
public:
    explicit FileStream(RegularFile& file) : m_file(file), m_size(file.size()) {}

    // Throws the file's Error when a read found it changed.
    void throwIfCut() const {
        if (m_cut) {
            m_file.shortenedWhileRead();
        }
    }

    int valid() override { return m_cut ? 0 : 1; }
    int read(void* into, size_t size, size_t count) override {
        if (size == 0 || count == 0) {
            return 0;
        }
        const std::uint64_t left = m_at < m_size ? m_size - m_at : 0;
        // All that is asked for, or to the end of the file; count * size cannot overflow here.
        const std::uint64_t wanted = count <= left / size ? std::uint64_t{count} * size : left;
        auto* out = static_cast<std::uint8_t*>(into);
        std::uint64_t done = 0;
        if (wanted >= kWindow) {
            done = fetch(m_at, out, static_cast<std::size_t>(wanted));
        } else {
            while (done < wanted) {
                if (!windowHolds(m_at + done) && !fill(m_at + done)) {
                    break;
                }
                const std::uint64_t from = m_at + done - m_windowAt;
                const std::uint64_t n =
                    std::min<std::uint64_t>(wanted - done, m_window.size() - from);
                std::memcpy(out + done, m_window.data() + from, static_cast<std::size_t>(n));
                done += n;
            }
        }
        m_at += done;
        return static_cast<int>(std::min<std::uint64_t>(done / size, INT32_MAX));
    }
    int seek(INT64 offset, int whence) override {
        std::int64_t base = 0;
        if (whence == SEEK_CUR) {
            base = static_cast<std::int64_t>(m_at);
        } else if (whence == SEEK_END) {
            base = static_cast<std::int64_t>(m_size);
        } else if (whence != SEEK_SET) {
            return -1;
        }
        // Held within the file, as LibRaw's own buffer stream holds it.
        const auto size = static_cast<std::int64_t>(m_size);
        const std::int64_t to = offset < -base ? 0 : (offset > size - base ? size : base + offset);
        m_at = static_cast<std::uint64_t>(to);
        return 0;
    }
    INT64 tell() override { return static_cast<INT64>(m_at); }
    INT64 size() override { return static_cast<INT64>(m_size); }
    int get_char() override {
        std::uint8_t c = 0;
        return read(&c, 1, 1) == 1 ? c : -1;
    }
    char* gets(char* into, int most) override {
        if (most <= 0 || m_at >= m_size) {
            return nullptr;
        }
        int n = 0;
        while (n + 1 < most) {
            const int c = get_char();
            if (c < 0) {
                break;
            }
            into[n++] = static_cast<char>(c);
            if (c == '\n') {
                break;
            }
        }
        into[n] = '\0';
        return into;
    }
    int scanf_one(const char* format, void* value) override {
        // One number in text: what LibRaw's buffer stream reads, from a copy that ends.
        char text[25] = {};
        const std::uint64_t at = m_at;
        const int got = read(text, 1, sizeof text - 1);
        m_at = at;
        if (got <= 0) {
            return -1;
        }
        const int result = std::sscanf(text, format, value);  // NOLINT(cert-err34-c)
        if (result > 0) {
            for (int n = 0; m_at < m_size;) {
                ++m_at;
                ++n;
                const std::uint64_t i = m_at - at;
                if (i >= static_cast<std::uint64_t>(got) || text[i] == 0 || text[i] == ' ' ||
                    text[i] == '\t' || text[i] == '\n' || n > 24) {
                    break;
                }
            }
        }
        return result;
    }
    int eof() override { return m_at >= m_size ? 1 : 0; }
    void* make_jas_stream() override { return nullptr; }

private:
    static constexpr std::size_t kWindow = 64 * 1024;

    bool windowHolds(std::uint64_t at) const {
        return at >= m_windowAt && at - m_windowAt < m_window.size();
    }
    bool fill(std::uint64_t at) {
        m_window.resize(kWindow);
        m_windowAt = at;
        m_window.resize(fetch(at, m_window.data(), kWindow));
        return !m_window.empty();
    }
    std::size_t fetch(std::uint64_t at, std::uint8_t* into, std::size_t count) {
        if (m_cut) {
            return 0;
        }
        try {
            return m_file.readAt(at, into, count);
        } catch (const Error&) {
            m_cut = true;  // told once LibRaw returns
            return 0;
        }
    }

    RegularFile& m_file;
    std::uint64_t m_size;
    std::uint64_t m_at = 0;
    std::vector<std::uint8_t> m_window;
    std::uint64_t m_windowAt = 0;
    bool m_cut = false;
};

// LibRaw's flip (bit 0 mirrors across, bit 1 down, bit 2 swaps the axes) as an EXIF
// orientation.
int orientationOf(int flip) {
    constexpr int kExif[8] = {1, 2, 4, 3, 5, 8, 6, 7};
    return flip >= 0 && flip < 8 ? kExif[flip] : 1;
}

// LibRaw gives an orientation of 0, or none it knows, the flip of 8; where the file records its
// orientation in TIFF form, that tells them apart, as the JPEG path reads them (upright).
int orientationOf(const libraw_data_t& raw, Bytes bytes) {
    const int orientation = orientationOf(raw.sizes.flip);
    const bool tiff = bytes.size() >= 4 && ((bytes[0] == 'I' && bytes[1] == 'I') ||
                                            (bytes[0] == 'M' && bytes[1] == 'M'));
    if (orientation != 8 || !tiff) {
        return orientation;
    }
    const auto recorded = recordedExifOrientation(bytes);
    return !recorded || *recorded == 8 ? 8 : 1;
}

// The embedded JPEG preview when it is large enough, else nothing.
std::unique_ptr<Raster> preview(libraw_data_t* raw, std::int32_t minSide) {
    if (libraw_unpack_thumb(raw) != LIBRAW_SUCCESS ||
        raw->thumbnail.tformat != LIBRAW_THUMBNAIL_JPEG || raw->thumbnail.thumb == nullptr ||
        raw->thumbnail.tlength == 0) {
        return nullptr;
    }
    const auto* data = reinterpret_cast<const std::uint8_t*>(raw->thumbnail.thumb);
    try {
        JpegPicture jpeg(std::vector<std::uint8_t>(data, data + raw->thumbnail.tlength));
        if (std::min(jpeg.fullWidth(), jpeg.fullHeight()) < minSide) {
            return nullptr;
        }
        jpeg.setScale(jpegScaleFor(jpeg.fullWidth(), jpeg.fullHeight(), minSide));
        return jpeg.takeDecoded();
    } catch (const Error&) {
        return nullptr;  // a damaged preview: the raw data may still do
    }
}

// LibRaw's half-size decoding; null when it cannot decode the raw data. A mosaic's raw data
// takes 2 bytes a pixel, the half-size picture 16-bit RGBA of a quarter of them and its 8-bit
// copies a quarter each; raw data of whole pixels, four times that, is not halved.
std::unique_ptr<Raster> halfSize(libraw_data_t* raw) {
    const std::int64_t w = raw->sizes.raw_width, h = raw->sizes.raw_height;
    const bool mosaic = raw->idata.filters != 0;
    MemoryReservation memory((mosaic ? 6 : 22) * w * h + 8 * h);
    raw->params.half_size = 1;
    raw->params.user_flip = 0;  // pixels as stored; the orientation is applied by the caller
    raw->params.output_bps = 8;
    raw->params.use_camera_wb = 1;
    if (libraw_unpack(raw) != LIBRAW_SUCCESS || libraw_dcraw_process(raw) != LIBRAW_SUCCESS) {
        return nullptr;
    }
    int error = 0;
    const std::unique_ptr<libraw_processed_image_t, ImageFreer> image(
        libraw_dcraw_make_mem_image(raw, &error));
    if (!image || error != LIBRAW_SUCCESS || image->type != LIBRAW_IMAGE_BITMAP ||
        image->colors != 3 || image->bits != 8 || image->width == 0 || image->height == 0 ||
        image->data_size < std::size_t{3} * image->width * image->height) {
        return nullptr;
    }
    auto raster = std::make_unique<Raster>(image->width, image->height);
    const std::uint8_t* src = image->data;
    for (std::int32_t y = 0; y < raster->height(); ++y) {
        std::uint8_t* row = raster->scanLine(y);
        for (std::int32_t x = 0; x < raster->width(); ++x, src += 3) {
            row[3 * x] = src[2];
            row[3 * x + 1] = src[1];
            row[3 * x + 2] = src[0];
        }
    }
    libraw_recycle(raw);  // the raw data and the processed picture
    return holding(std::move(raster), std::move(memory), 3);
}

// The kinds of file that cameras write raw data in, as Exiv2 tells them; a JPEG or PNG photograph
// given a raw file's name is no raw file whose preview could stand in.
bool rawContainer(int imageType) {
    namespace kind = Exiv2::ImageType;
    for (const int raw : {kind::tiff, kind::cr2, kind::crw, kind::orf, kind::rw2, kind::raf,
                          kind::mrw, kind::bmff}) {
        if (imageType == raw) {
            return true;
        }
    }
    return false;
}

struct MetadataPreview {
    std::unique_ptr<Raster> raster;
    int orientation = 1;
};

// What Exiv2 finds: nothing when it does not know the file; otherwise the largest embedded JPEG
// preview that decodes (null when none does, or the metadata is too damaged to read) and the
// file's orientation. Every preview lies inside the file, so none can ask for more memory than
// the file's size and the picture limits.
std::optional<MetadataPreview> metadataPreview(Bytes bytes, std::int32_t minSide) {
    setUpExiv2();
    // Only the previews are wanted here: Exiv2 reads a copy in which no XMP can be parsed.
    std::vector<std::uint8_t> hidden;
    if (mentionsXmlNamespaces(bytes)) {
        hidden.assign(bytes.begin(), bytes.end());
        hideXmlNamespaces(hidden);
        bytes = hidden;
    }
    Exiv2::Image::AutoPtr image;
    try {
        image = Exiv2::ImageFactory::open(bytes.data(), static_cast<long>(bytes.size()));
    } catch (const std::exception&) {
        return std::nullopt;  // no kind of file Exiv2 knows
    }
    if (image.get() == nullptr || !rawContainer(image->imageType())) {
        return std::nullopt;
    }
    MetadataPreview found;
    try {
        {
            const auto lock = lockExiv2Xmp();
            image->readMetadata();
        }
        const Exiv2::ExifData& exif = image->exifData();
        if (const auto tag = Exiv2::orientation(exif); tag != exif.end() && tag->count() > 0) {
            const long value = tag->toLong();
            found.orientation = value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
        }
        const Exiv2::PreviewManager previews(*image);
        Exiv2::PreviewPropertiesList list = previews.getPreviewProperties();
        std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
            return std::uint64_t{a.width_} * a.height_ > std::uint64_t{b.width_} * b.height_;
        });
        for (const Exiv2::PreviewProperties& properties : list) {
            if (properties.mimeType_ != "image/jpeg" || properties.size_ == 0 ||
                properties.size_ > bytes.size()) {
                continue;
            }
            const Exiv2::PreviewImage preview = previews.getPreviewImage(properties);
            if (preview.pData() == nullptr || preview.size() == 0) {
                continue;
            }
            try {
                JpegPicture jpeg(
                    std::vector<std::uint8_t>(preview.pData(), preview.pData() + preview.size()));
                jpeg.setScale(jpegScaleFor(jpeg.fullWidth(), jpeg.fullHeight(), minSide));
                found.raster = jpeg.takeDecoded();
                break;
            } catch (const Error&) {
                // a damaged or dummy preview: a smaller one may still do
            }
        }
    } catch (const std::exception&) {
        // Exiv2's refusals of damaged metadata: whatever preview was found stands
    }
    return found;
}

// The file's preview where LibRaw could not decode its raw data; `why` says what LibRaw found,
// and `rawFile` whether LibRaw knew the file for a raw file at all.
DecodedPhoto previewInstead(Bytes bytes, std::int32_t minSide, const char* why, bool rawFile) {
    std::optional<MetadataPreview> found = metadataPreview(bytes, minSide);
    if (!found && !rawFile) {
        invalidFormat("RAW");
    }
    if (!found || !found->raster) {
        throw Error(std::string("Cannot load image. The RAW file's ") + why +
                    ", and it holds no embedded preview.");
    }
    return {std::move(found->raster), found->orientation};
}

// What LibRaw makes of a file it opened: its preview where it is large enough, its half-size
// decoding, or its preview whatever its size; null when none will do.
std::unique_ptr<Raster> fromLibRaw(libraw_data_t* raw, std::int32_t minSide) {
    if (auto picture = preview(raw, minSide)) {
        return picture;
    }
    if (auto picture = halfSize(raw)) {
        return picture;
    }
    // LibRaw's own preview too small for the size asked for is still better than none.
    return preview(raw, 0);
}

}  // namespace

DecodedPhoto decodeRawPhotoFile(RegularFile& file, std::int32_t minSide) {
    FileStream stream(file);  // outlives the processor, which reads through it
    const auto processor = std::make_unique<LibRaw>(0);
    libraw_data_t* raw = &processor->imgdata;
    const auto whole = [&file] {
        std::vector<std::uint8_t> bytes = file.read(file.size());
        if (bytes.size() < file.size()) {
            file.shortenedWhileRead();
        }
        return bytes;
    };
    if (file.size() == 0) {
        invalidFormat("RAW");
    }
    const int opened = processor->open_datastream(&stream);
    stream.throwIfCut();
    if (opened != LIBRAW_SUCCESS) {
        return previewInstead(whole(), minSide, "raw data cannot be opened", false);
    }
    checkImageSize(raw->sizes.raw_width, raw->sizes.raw_height);
    // The file's own orientation is read only where LibRaw's flip leaves it open.
    const std::vector<std::uint8_t> head = orientationOf(raw->sizes.flip) == 8
                                               ? file.read(limits().dateHeadBytes)
                                               : std::vector<std::uint8_t>();
    const int orientation = orientationOf(*raw, head);
    auto picture = fromLibRaw(raw, minSide);
    stream.throwIfCut();
    if (picture) {
        return {std::move(picture), orientation};
    }
    DecodedPhoto photo = previewInstead(whole(), minSide, "raw data cannot be read", true);
    photo.orientation = orientation;
    return photo;
}

DecodedPhoto decodeRawPhoto(Bytes bytes, std::int32_t minSide) {
    const std::unique_ptr<libraw_data_t, Closer> raw(libraw_init(0));
    if (!raw || bytes.empty()) {
        invalidFormat("RAW");
    }
    if (libraw_open_buffer(raw.get(), const_cast<std::uint8_t*>(bytes.data()), bytes.size()) !=
        LIBRAW_SUCCESS) {
        return previewInstead(bytes, minSide, "raw data cannot be opened", false);
    }
    checkImageSize(raw->sizes.raw_width, raw->sizes.raw_height);
    const int orientation = orientationOf(*raw, bytes);
    if (auto picture = fromLibRaw(raw.get(), minSide)) {
        return {std::move(picture), orientation};
    }
    DecodedPhoto photo = previewInstead(bytes, minSide, "raw data cannot be read", true);
    photo.orientation = orientation;
    return photo;
}

std::unique_ptr<Picture> readRaw(Bytes bytes) {
    DecodedPhoto photo = decodeRawPhoto(bytes, 0);
    photo.raster->holdMemory(std::move(photo.memory));
    return std::move(photo.raster);
}

}  // namespace quorlen::camera_module
