/*
 * Finds the EXIF data in a photograph, reads its date and orientation through libexif, and turns,
 * packs and blends decoded pixels. The metadata functions rest on loadExif, which takes a JPEG
 * file, an APP1 payload or bare TIFF data and parses it anew on each call. Absent or damaged
 * metadata gives an empty optional, which exifOrientation turns into 1 and photographDate into the
 * file's own time. Pixels are three bytes each, with opacity in a second raster of the same size;
 * blendPremultiplied expects colour that premultiplyByAlpha has already multiplied. The share of
 * decoding memory travels with the DecodedPhoto until pictureWithAlpha hands it to the finished
 * picture.
 */
#include "picturefiles/photograph.h"

#include <libexif/exif-data.h>
#include <sys/stat.h>

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "picturefiles/readers/readers.h"
#include "picturefiles/rgbapicture.h"
#include "raster/BitmapStuff.h"
#include "raster/error.h"
#include "raster/limits.h"
#include "raster/regularfile.h"

namespace quorlen {
namespace {

// Swaps three-byte pixels from both ends of a row towards the middle, in place; the middle pixel
// of an odd width stays where it is.
void mirrorRows(Raster& raster) {
    for (std::int32_t y = 0; y < raster.height(); ++y) {
        std::uint8_t* row = raster.scanLine(y);
        for (std::int32_t a = 0, b = raster.width() - 1; a < b; ++a, --b) {
            std::swap_ranges(row + 3 * a, row + 3 * a + 3, row + 3 * b);
        }
    }
}

// Swaps whole rows from top and bottom inwards, in place. The swap covers the pixels' 3 * width
// bytes and leaves any row padding alone.
void mirrorColumns(Raster& raster) {
    for (std::int32_t a = 0, b = raster.height() - 1; a < b; ++a, --b) {
        std::swap_ranges(raster.scanLine(a), raster.scanLine(a) + 3 * raster.width(),
                         raster.scanLine(b));
    }
}

constexpr std::uint8_t kExifMark[] = {'E', 'x', 'i', 'f', 0, 0};

// Gives back the one reference that exif_data_new() hands out, so the pointer must not be
// unreferenced elsewhere as well.
struct ExifFreer {
    void operator()(ExifData* data) const { exif_data_unref(data); }
};

using Exif = std::unique_ptr<ExifData, ExifFreer>;

// The EXIF block parsed by libexif (main and EXIF directories only); null when there is none.
Exif loadExif(std::span<const std::uint8_t> exif) {
    // libexif's own search of a JPEG file stops at the first APP1, which may be XMP.
    if (exif.size() >= 2 && exif[0] == 0xFF && exif[1] == 0xD8) {
        // A damaged header (nothing) and a header without EXIF (size 0) mean the same here;
        // withExifOrientation has to tell them apart.
        const auto segment = findJpegExif(exif);
        if (!segment || segment->size == 0) {
            return nullptr;
        }
        // From here on the span starts with the "Exif\0\0" mark, so the bare TIFF case below does
        // not apply to it.
        exif = exif.subspan(segment->at, segment->size);
    }
    // An empty block ends here too, and the byte order test below can read its two bytes.
    if (exif.size() < 8 || exif.size() > limits().maxExifBytes) {
        return nullptr;
    }
    // libexif wants an "Exif\0\0" header before the TIFF data.
    std::vector<std::uint8_t> prefixed;
    // TIFF data opens with its byte order, "II" for little-endian or "MM" for big-endian.
    const bool bareTiff = (exif[0] == 'I' && exif[1] == 'I') || (exif[0] == 'M' && exif[1] == 'M');
    if (bareTiff) {
        prefixed.assign(std::begin(kExifMark), std::end(kExifMark));
        prefixed.insert(prefixed.end(), exif.begin(), exif.end());
        // The span now points into `prefixed`, which is declared outside this block so that it
        // still lives when libexif reads it.
        exif = prefixed;
    }
    Exif data(exif_data_new());
    if (!data) {
        return nullptr;
    }
    // Only the tags are wanted: maker notes and thumbnails are left alone.
    exif_data_unset_option(data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_set_option(data.get(), EXIF_DATA_OPTION_IGNORE_UNKNOWN_TAGS);
    // This call reports no failure: damaged data shows up as missing entries, which callers must
    // check for. libexif copies the values, so the result does not depend on `prefixed`.
    exif_data_load_data(data.get(), exif.data(), static_cast<unsigned int>(exif.size()));
    return data;
}

// An ASCII entry's text, up to its terminating zero.
std::optional<std::string> asciiEntry(ExifData* data, ExifIfd ifd, ExifTag tag) {
    // The entry still belongs to `data`; the text is returned as a copy and can outlive it.
    ExifEntry* entry = exif_content_get_entry(data->ifd[ifd], tag);
    if (entry == nullptr || entry->format != EXIF_FORMAT_ASCII || entry->data == nullptr) {
        return std::nullopt;
    }
    const auto* text = reinterpret_cast<const char*>(entry->data);
    // The entry's size bounds the search, as a recorded text may lack its terminating zero.
    return std::string(text, strnlen(text, entry->size));
}

// Digits of a text as a number; nothing when any character is not a digit.
std::optional<int> digits(std::string_view text) {
    // Overflow is not checked for: callers pass at most six characters, so the value stays at or
    // below 999999.
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    // An empty text is no number, rather than 0.
    return text.empty() ? std::nullopt : std::optional<int>(value);
}

// Where the value of the main directory's Orientation entry sits in TIFF data, as an offset
// from its start: the entry whose tag is 0x0112, of one SHORT, which holds its value in itself.
// libexif reads the value; this only finds its two bytes, which libexif does not tell.
std::optional<std::size_t> orientationValueAt(std::span<const std::uint8_t> tiff,
                                              ExifByteOrder order) {
    // The TIFF header takes eight bytes, with the main directory's offset in the last four. This
    // check also keeps the subtraction below from wrapping.
    if (tiff.size() < 8) {
        return std::nullopt;
    }
    const auto u16 = [&](std::size_t at) { return exif_get_short(tiff.data() + at, order); };
    const std::size_t directory = exif_get_long(tiff.data() + 4, order);
    // The directory opens with a two-byte entry count, which must lie inside the data.
    if (directory > tiff.size() - 2) {
        return std::nullopt;
    }
    const std::size_t entries = u16(directory);
    constexpr std::size_t kEntry = 12;
    // Dividing the space that is left avoids multiplying an unchecked count. With 26 bytes and the
    // directory at 8, (26 - 8 - 2) / 12 leaves room for one entry.
    if (entries > (tiff.size() - directory - 2) / kEntry) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < entries; ++i) {
        // Each entry holds a tag (2 bytes), a format (2), a count (4) and a value (4). For a
        // directory at 8, entry 0 starts at 10 and its value at 18.
        const std::size_t entry = directory + 2 + i * kEntry;
        if (u16(entry) == EXIF_TAG_ORIENTATION && u16(entry + 2) == EXIF_FORMAT_SHORT &&
            exif_get_long(tiff.data() + entry + 4, order) == 1) {
            return entry + 8;
        }
    }
    return std::nullopt;
}

}  // namespace

// Walks the header from marker to marker, using each segment's length to reach the next, and never
// searches inside a payload: a thumbnail or other embedded data could hold bytes that look like a
// marker.
std::optional<JpegSegment> findJpegExif(std::span<const std::uint8_t> jpeg) {
    if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) {
        return std::nullopt;
    }
    std::size_t at = 2;
    while (at + 2 <= jpeg.size()) {
        if (jpeg[at] != 0xFF) {
            return std::nullopt;  // not a marker: the header is damaged
        }
        const std::uint8_t marker = jpeg[at + 1];
        if (marker == 0xFF) {
            ++at;  // fill byte before a marker
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) {
            return JpegSegment{at, 0};  // the picture data starts: no EXIF block before it
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;  // markers without a length
            continue;
        }
        if (at + 4 > jpeg.size()) {
            return std::nullopt;
        }
        // The length is big-endian and counts its own two bytes but not the marker: 0x00 0x10 is
        // 16, so 14 bytes of payload.
        const std::size_t length = (std::size_t{jpeg[at + 2]} << 8) | jpeg[at + 3];
        // The check above guarantees at + 4 <= size, so the subtraction cannot wrap.
        if (length < 2 || length - 2 > jpeg.size() - at - 4) {
            return std::nullopt;
        }
        const auto payload = jpeg.subspan(at + 4, length - 2);
        // XMP also comes in APP1 segments; without the mark they are passed over. At least one
        // byte must follow the mark.
        if (marker == 0xE1 && payload.size() > sizeof kExifMark &&
            std::equal(std::begin(kExifMark), std::end(kExifMark), payload.begin())) {
            return JpegSegment{at + 4, length - 2};
        }
        // Two bytes of marker, then the length with its own bytes: a segment at 2 with length 16
        // leads to the next marker at 20.
        at += 2 + length;
    }
    return std::nullopt;
}

std::optional<DateTaken> exifDateTaken(std::span<const std::uint8_t> exif) {
    const Exif data = loadExif(exif);
    if (!data) {
        return std::nullopt;
    }
    const auto when = asciiEntry(data.get(), EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL);
    // "YYYY:MM:DD HH:MM:SS"
    if (!when || when->size() < 19 || (*when)[4] != ':' || (*when)[7] != ':' ||
        (*when)[10] != ' ' || (*when)[13] != ':' || (*when)[16] != ':') {
        return std::nullopt;
    }
    const std::string_view t = *when;
    const auto year = digits(t.substr(0, 4)), month = digits(t.substr(5, 2)),
               day = digits(t.substr(8, 2)), hour = digits(t.substr(11, 2)),
               minute = digits(t.substr(14, 2)), second = digits(t.substr(17, 2));
    // Four digits keep the year below 10000, so no sum below can overflow.
    if (!year || !month || !day || !hour || !minute || !second || *year < 1 || *month < 1 ||
        *month > 12 || *hour > 23 || *minute > 59 || *second > 60) {
        return std::nullopt;
    }
    // The day has not been checked yet: ok() refuses day 0 and days the month lacks, such as 30
    // February.
    const std::chrono::year_month_day date{std::chrono::year(*year),
                                           std::chrono::month(static_cast<unsigned>(*month)),
                                           std::chrono::day(static_cast<unsigned>(*day))};
    if (!date.ok()) {
        return std::nullopt;
    }
    // Days since 1970 and the clock time as seconds: 1970:01:02 00:00:01 gives 86401. A leap
    // second, 60, runs on into the next minute.
    std::int64_t seconds = std::chrono::sys_days(date).time_since_epoch().count() * 86400LL +
                           *hour * 3600LL + *minute * 60LL + *second;
    DateTaken taken;
    // "+HH:MM" east of UTC; without it the time is taken as it reads.
    if (const auto offset = asciiEntry(data.get(), EXIF_IFD_EXIF, EXIF_TAG_OFFSET_TIME_ORIGINAL);
        offset && offset->size() == 6 && ((*offset)[0] == '+' || (*offset)[0] == '-') &&
        (*offset)[3] == ':') {
        const auto h = digits(offset->substr(1, 2)), m = digits(offset->substr(4, 2));
        if (h && m && *m < 60 && *h * 60 + *m <= 14 * 60) {
            // 10:00:00 with "+02:00" gives an offset of 7200 and is stored as 08:00:00 UTC.
            // "+14:30" is 870 minutes, over the limit of 840, so it is ignored and the date kept.
            taken.offsetSeconds = ((*offset)[0] == '-' ? -1 : 1) * (*h * 3600 + *m * 60);
            seconds -= taken.offsetSeconds;
        }
    }
    std::int64_t micros = 0;
    if (const auto fraction =
            asciiEntry(data.get(), EXIF_IFD_EXIF, EXIF_TAG_SUB_SEC_TIME_ORIGINAL)) {
        // The digits are a decimal fraction, so they are padded on the right: "5" becomes "500000"
        // microseconds, and "1234567" is cut to "123456".
        std::string padded = fraction->substr(0, std::min<std::size_t>(fraction->size(), 6));
        while (!padded.empty() && padded.back() == ' ') {
            padded.pop_back();
        }
        padded.resize(6, '0');
        // A fraction with other characters counts as 0 and does not spoil the date.
        micros = digits(padded).value_or(0);
    }
    taken.micros = seconds * 1'000'000LL + micros;
    return taken;
}

std::optional<DateTaken> photographDateTaken(std::string_view fileName) {
    try {
        RegularFile file(fileName);
        const std::vector<std::uint8_t> head = file.read(limits().dateHeadBytes);
        file.checkUnchanged();  // a head that mixes two versions of the file gives no date
        static constexpr std::uint8_t kFileType[] = {'f', 't', 'y', 'p'};
        // An ISO media file starts with a four-byte box size and then the box type "ftyp", hence
        // the comparison at byte 4.
        if (head.size() >= 12 && std::equal(std::begin(kFileType), std::end(kFileType), &head[4])) {
            // HEIF: the EXIF item may lie anywhere in the file.
            return exifDateTaken(heifExifBlock(file));
        }
        const bool jpegOrTiff = head.size() >= 4 && ((head[0] == 0xFF && head[1] == 0xD8) ||
                                                     (head[0] == 'I' && head[1] == 'I') ||
                                                     (head[0] == 'M' && head[1] == 'M'));
        // loadExif tells the two apart by their first bytes, so the head goes on as it is.
        if (jpegOrTiff) {
            return exifDateTaken(head);
        }
        // Other containers keep the block after an "Exif\0\0" mark.
        const auto at =
            std::search(head.begin(), head.end(), std::begin(kExifMark), std::end(kExifMark));
        if (at == head.end()) {
            return std::nullopt;
        }
        // The block's length is not known here, so all of the head from the mark onwards is
        // passed; loadExif still applies its size limit to it.
        return exifDateTaken(std::span(head).subspan(static_cast<std::size_t>(at - head.begin())));
    } catch (const Error&) {
        return std::nullopt;  // unreadable or not a regular file: no date
    }
}

std::int64_t fileModified(std::string_view fileName) {
    struct stat info {};
    if (::stat(std::string(fileName).c_str(), &info) != 0) {
        // The same value as a file dated exactly at the start of 1970; callers cannot tell the two
        // apart.
        return 0;
    }
    return static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000LL +
           info.st_mtim.tv_nsec / 1000;
}

DateTaken fileDate(std::string_view fileName) {
    return {.micros = fileModified(fileName), .offsetSeconds = 0, .fromFile = true};
}

DateTaken photographDate(std::string_view fileName) {
    if (auto taken = photographDateTaken(fileName)) {
        return *taken;
    }
    return fileDate(fileName);
}

std::string dateLabel(const DateTaken& date) {
    // The offset is added and the sum formatted as UTC, which shows the recorded clock: 08:00 UTC
    // with an offset of 7200 reads 10:00, whatever the time zone of this machine.
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(
        date.micros / 1000 + std::int64_t{date.offsetSeconds} * 1000, QTimeZone::utc());
    return QLocale().toString(when, QLocale::ShortFormat).toStdString();
}

std::optional<std::vector<std::uint8_t>> withExifOrientation(std::span<const std::uint8_t> jpeg,
                                                             int orientation) {
    const auto unchanged = [jpeg] { return std::vector<std::uint8_t>(jpeg.begin(), jpeg.end()); };
    // Any value that fits a SHORT is accepted, not just 1 to 8, so that a value from
    // recordedExifOrientation can be written back.
    if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8 || orientation < 1 ||
        orientation > 0xFFFF) {
        return std::nullopt;
    }
    const auto segment = findJpegExif(jpeg);
    if (!segment) {
        return std::nullopt;
    }
    // There is no room for a new entry without moving bytes, so only a request for 1, the meaning
    // of a missing entry, can be met.
    if (segment->size == 0) {
        return orientation == 1 ? std::optional(unchanged()) : std::nullopt;
    }
    // libexif reads the block; the block is never written by it, as saving it again moves the
    // maker note and breaks the offsets inside it. Only the two bytes of the value change.
    const auto payload = jpeg.subspan(segment->at, segment->size);
    const Exif data = loadExif(payload);
    ExifEntry* entry =
        data ? exif_content_get_entry(data->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION) : nullptr;
    if (entry == nullptr) {
        return orientation == 1 ? std::optional(unchanged()) : std::nullopt;
    }
    if (entry->format != EXIF_FORMAT_SHORT || entry->components != 1 || entry->data == nullptr ||
        entry->size < 2) {
        return std::nullopt;
    }
    const ExifByteOrder order = exif_data_get_byte_order(data.get());
    // Offsets inside the block count from the TIFF header, after the mark; findJpegExif returns
    // only payloads longer than the mark.
    const auto tiff = payload.subspan(sizeof kExifMark);
    const auto value = orientationValueAt(tiff, order);
    // The value found by offset must equal the one libexif read; otherwise the two may have found
    // different entries, and nothing is written.
    if (!value ||
        exif_get_short(tiff.data() + *value, order) != exif_get_short(entry->data, order)) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> out = unchanged();
    // Adds up the three starting points: with the payload at 6, the mark's 6 bytes and the value
    // at 18, the two bytes written are at 30 and 31.
    exif_set_short(out.data() + segment->at + sizeof kExifMark + *value, order,
                   static_cast<ExifShort>(orientation));
    return out;
}

std::optional<int> recordedExifOrientation(std::span<const std::uint8_t> exif) {
    const Exif data = loadExif(exif);
    if (!data) {
        return std::nullopt;
    }
    ExifEntry* entry = exif_content_get_entry(data->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
    if (entry == nullptr || entry->format != EXIF_FORMAT_SHORT || entry->components != 1 ||
        entry->data == nullptr || entry->size < 2) {
        return std::nullopt;
    }
    // libexif keeps the value in the block's byte order, so that order is needed to read it.
    return exif_get_short(entry->data, exif_data_get_byte_order(data.get()));
}

int exifOrientation(std::span<const std::uint8_t> exif) {
    const int value = recordedExifOrientation(exif).value_or(1);
    return value >= 1 && value <= 8 ? value : 1;
}

// Takes over the raster. Orientations 2 to 4 change it in place and return it; 5 to 8 return a new
// raster from a quarter turn.
std::unique_ptr<Raster> applyOrientation(std::unique_ptr<Raster> raster, int orientation) {
    switch (orientation) {
        case 2:
            mirrorRows(*raster);
            return raster;
        case 3:
            // Both mirrorings together make a half turn.
            mirrorRows(*raster);
            mirrorColumns(*raster);
            return raster;
        case 4:
            mirrorColumns(*raster);
            return raster;
        // In a picture of width W, mirroring takes pixel (x, y) to (W - 1 - x, y), and the
        // anticlockwise turn takes that to (y, x).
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

// Reads the first channel alone, as the opacity is repeated in all three, and stops at the first
// pixel below 255.
bool hasTransparency(const Raster& alpha) {
    for (std::int32_t y = 0; y < alpha.height(); ++y) {
        const std::uint8_t* row = alpha.scanLine(y);
        for (std::int32_t x = 0; x < alpha.width(); ++x) {
            if (row[3 * x] != 255) {
                return true;
            }
        }
    }
    return false;
}

// Does nothing without a raster. For 100 x 50 with opacity it keeps (7 + 3) * 5000 + 8 * 50 =
// 50400 bytes, enough for the colour, the opacity and the four-byte picture that pictureWithAlpha
// holds at once; an opaque one keeps 30400.
void keepDecodedShare(DecodedPhoto& photo) {
    if (photo.raster) {
        // With opacity the copy may be of four bytes a pixel (pictureWithAlpha).
        photo.memory.shrinkTo(
            keptDecodingBytes(photo.raster->width(), photo.raster->height(), photo.alpha ? 7 : 3));
    }
}

// Consumes the photograph, which must have a raster, and an opacity of the same size if any. The
// memory share moves into the returned picture, so it is held as long as the pixels are.
std::unique_ptr<Picture> pictureWithAlpha(DecodedPhoto photo) {
    if (!photo.alpha) {
        photo.raster->holdMemory(std::move(photo.memory));
        return std::move(photo.raster);
    }
    const Raster& colour = *photo.raster;
    const Raster& alpha = *photo.alpha;
    // Within what the photograph keeps (keepDecodedShare).
    auto picture = std::make_unique<RgbaPicture>(colour.width(), colour.height());
    for (std::int32_t y = 0; y < colour.height(); ++y) {
        const std::uint8_t* c = colour.scanLine(y);
        const std::uint8_t* a = alpha.scanLine(y);
        std::uint8_t* out = picture->row(y);
        for (std::int32_t x = 0; x < colour.width(); ++x) {
            out[4 * x] = c[3 * x];
            out[4 * x + 1] = c[3 * x + 1];
            out[4 * x + 2] = c[3 * x + 2];
            // The colour goes in as it is, not multiplied by the opacity.
            out[4 * x + 3] = a[3 * x];
        }
    }
    picture->setTransparent(true);
    // Both rasters go before the share is cut, so that the budget never counts less than is held.
    photo.raster.reset();
    photo.alpha.reset();
    photo.memory.shrinkTo(keptDecodingBytes(picture->width(), picture->height(), 4));
    picture->holdMemory(std::move(photo.memory));
    return picture;
}

// Works in place and must run once per raster, as a second pass would darken it again. Both
// rasters must have the same size.
void premultiplyByAlpha(Raster& colour, const Raster& alpha) {
    for (std::int32_t y = 0; y < colour.height(); ++y) {
        std::uint8_t* c = colour.scanLine(y);
        const std::uint8_t* a = alpha.scanLine(y);
        for (std::int32_t i = 0; i < 3 * colour.width(); ++i) {
            // i - i % 3 is the first channel of the pixel that byte i belongs to, and adding 127
            // rounds to nearest: colour 200 at opacity 128 gives (25600 + 127) / 255 = 100.
            c[i] = static_cast<std::uint8_t>((c[i] * a[i - i % 3] + 127) / 255);
        }
    }
}

void blendPremultiplied(Raster& target, std::int32_t x, std::int32_t y, const Raster& colour,
                        const Raster& alpha) {
    for (std::int32_t row = 0; row < colour.height(); ++row) {
        const std::int32_t ty = y + row;
        // Rows and columns outside the target are skipped, so the position may be negative or the
        // picture may reach past an edge.
        if (ty < 0 || ty >= target.height()) {
            continue;
        }
        const std::uint8_t* c = colour.scanLine(row);
        const std::uint8_t* a = alpha.scanLine(row);
        std::uint8_t* t = target.scanLine(ty);
        for (std::int32_t col = 0; col < colour.width(); ++col) {
            const std::int32_t tx = x + col;
            if (tx < 0 || tx >= target.width()) {
                continue;
            }
            for (int k = 0; k < 3; ++k) {
                // What shows through from below: 100 under opacity 128 gives (100 * 127 + 127) /
                // 255 = 50, to which the colour is added without another multiplication. Colour no
                // greater than its opacity cannot pass 255; the cap keeps a greater one from
                // wrapping round.
                const int under = t[3 * tx + k] * (255 - a[3 * col]);
                t[3 * tx + k] =
                    static_cast<std::uint8_t>(std::min(255, c[3 * col + k] + (under + 127) / 255));
            }
        }
    }
}

}  // namespace quorlen
