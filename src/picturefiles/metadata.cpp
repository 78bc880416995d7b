// What a photographer recorded about a photograph: EXIF and XMP found where each container keeps
// them, read from the header alone (and a JPEG XL's or WebP's boxes, skipped over by their sizes),
// never from the picture data, and an XMP sidecar beside the file. Exiv2 decodes the EXIF and
// XMP blocks (and reads TIFF and camera raw files whole, as it knows their layouts); each packet
// is screened first, so that a document type, entities or a size past the limits is refused
// before any XML parser sees it.
#include "picturefiles/metadata.h"

#include <jxl/decode.h>
#include <webp/decode.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <exiv2/exiv2.hpp>
#include <memory>
#include <mutex>
#include <span>

#include "picturefiles/exiv2setup.h"
#include "picturefiles/modules.h"
#include "picturefiles/readers/readers.h"
#include "picturefiles/registry.h"
#include "picturefiles/sidecars.h"
#include "picturefiles/xmprepeats.h"
#include "raster/error.h"
#include "raster/limits.h"
#include "raster/regularfile.h"

// The module's own names for what it offers; the program calls them through its table.
namespace quorlen::camera_module {
namespace {

// A whole number as written, sign and digits only: "4" but not "4.5" or "4 stars".
std::optional<long> wholeNumber(std::string_view text) {
    const std::string clean = trimmedField(text);
    const char* first = clean.data();
    if (!clean.empty() && clean[0] == '+') {
        ++first;
    }
    long value = 0;
    const auto [end, error] = std::from_chars(first, clean.data() + clean.size(), value);
    if (error != std::errc() || end != clean.data() + clean.size() || first == end) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> positive(double value) {
    return std::isfinite(value) && value > 0 ? std::optional<double>(value) : std::nullopt;
}

void addLabel(std::vector<ColourLabel>& labels, ColourLabel label) {
    if (std::find(labels.begin(), labels.end(), label) == labels.end()) {
        labels.push_back(label);
        std::sort(labels.begin(), labels.end());
    }
}

// ---- EXIF ----

const Exiv2::Exifdatum* exifEntry(const Exiv2::ExifData& exif, const char* key) {
    const auto found = exif.findKey(Exiv2::ExifKey(key));
    return found == exif.end() || found->count() == 0 ? nullptr : &*found;
}

std::string exifText(const Exiv2::ExifData& exif, const char* key) {
    const Exiv2::Exifdatum* entry = exifEntry(exif, key);
    return entry != nullptr && entry->typeId() == Exiv2::asciiString
               ? trimmedField(entry->toString())
               : std::string();
}

std::optional<double> exifRational(const Exiv2::ExifData& exif, const char* key) {
    const Exiv2::Exifdatum* entry = exifEntry(exif, key);
    if (entry == nullptr ||
        (entry->typeId() != Exiv2::unsignedRational && entry->typeId() != Exiv2::signedRational)) {
        return std::nullopt;
    }
    const Exiv2::Rational value = entry->toRational(0);
    return value.second > 0 ? positive(double(value.first) / value.second) : std::nullopt;
}

std::optional<std::int32_t> exifWhole(const Exiv2::ExifData& exif, const char* key) {
    const Exiv2::Exifdatum* entry = exifEntry(exif, key);
    if (entry == nullptr ||
        (entry->typeId() != Exiv2::unsignedShort && entry->typeId() != Exiv2::unsignedLong &&
         entry->typeId() != Exiv2::signedShort && entry->typeId() != Exiv2::signedLong)) {
        return std::nullopt;
    }
    const long value = entry->toLong(0);
    return value > 0 && value <= INT32_MAX ? std::optional<std::int32_t>(value) : std::nullopt;
}

// Words cameras write where the photographer wrote no description.
bool placeholderDescription(const std::string& text) {
    static constexpr std::string_view kPlaceholders[] = {"OLYMPUS DIGITAL CAMERA", "SONY DSC",
                                                         "DIGITAL CAMERA", "Default"};
    return std::find(std::begin(kPlaceholders), std::end(kPlaceholders), text) !=
           std::end(kPlaceholders);
}

// The fields of decoded EXIF data; its orientation in `orientation`.
PhotoMetadata fromExif(const Exiv2::ExifData& exif, int& orientation) {
    PhotoMetadata found;
    found.camera =
        cameraName(exifText(exif, "Exif.Image.Make"), exifText(exif, "Exif.Image.Model"));
    found.lens = exifText(exif, "Exif.Photo.LensModel");
    found.exposureSeconds = exifRational(exif, "Exif.Photo.ExposureTime");
    found.fNumber = exifRational(exif, "Exif.Photo.FNumber");
    found.focalMm = exifRational(exif, "Exif.Photo.FocalLength");
    found.focal35Mm = exifWhole(exif, "Exif.Photo.FocalLengthIn35mmFilm");
    found.iso = exifWhole(exif, "Exif.Photo.ISOSpeedRatings");
    // 65535 stands for "higher than a short holds": the sensitivity tags say how high.
    if (!found.iso || *found.iso == 65535) {
        for (const char* key : {"Exif.Photo.RecommendedExposureIndex",
                                "Exif.Photo.StandardOutputSensitivity", "Exif.Photo.ISOSpeed"}) {
            if (const auto iso = exifWhole(exif, key)) {
                found.iso = iso;
                break;
            }
        }
    }
    const std::string description = exifText(exif, "Exif.Image.ImageDescription");
    if (!placeholderDescription(description)) {
        found.description = description;
    }
    if (const auto turn = exifWhole(exif, "Exif.Image.Orientation"); turn && *turn <= 8) {
        orientation = *turn;
    }
    return found;
}

// Exiv2 parses an XMP packet that EXIF data holds in tag 700 of its first directory as it
// decodes the rest, unscreened; no writer keeps a photograph's XMP there (the containers have
// their own places for it), so the tag is renamed to one Exiv2 does not know before it decodes.
void hideXmpTag(std::vector<std::uint8_t>& tiff) {
    if (tiff.size() < 8 || tiff[0] != tiff[1] || (tiff[0] != 'I' && tiff[0] != 'M')) {
        return;
    }
    const bool little = tiff[0] == 'I';
    const auto u16 = [&](std::size_t at) {
        return little ? static_cast<std::uint16_t>(tiff[at] | (tiff[at + 1] << 8))
                      : static_cast<std::uint16_t>((tiff[at] << 8) | tiff[at + 1]);
    };
    const std::uint64_t directory =
        little ? (std::uint32_t{tiff[4]} | (std::uint32_t{tiff[5]} << 8) |
                  (std::uint32_t{tiff[6]} << 16) | (std::uint32_t{tiff[7]} << 24))
               : ((std::uint32_t{tiff[4]} << 24) | (std::uint32_t{tiff[5]} << 16) |
                  (std::uint32_t{tiff[6]} << 8) | tiff[7]);
    if (directory + 2 > tiff.size()) {
        return;
    }
    const std::uint64_t count = u16(static_cast<std::size_t>(directory));
    for (std::uint64_t i = 0; i < count && directory + 2 + 12 * (i + 1) <= tiff.size(); ++i) {
        const std::size_t entry = static_cast<std::size_t>(directory + 2 + 12 * i);
        if (u16(entry) == 700) {
            tiff[entry] = 0xFF;
            tiff[entry + 1] = 0xFE;
        }
    }
}

// EXIF data from its TIFF header on (an "Exif\0\0" mark before it is passed over).
PhotoMetadata fromExifBlock(std::span<const std::uint8_t> block, int& orientation) {
    static constexpr std::uint8_t kMark[] = {'E', 'x', 'i', 'f', 0, 0};
    if (block.size() >= sizeof kMark &&
        std::equal(std::begin(kMark), std::end(kMark), block.begin())) {
        block = block.subspan(sizeof kMark);
    }
    if (block.size() < 8 || block.size() > limits().maxExifBytes) {
        return {};
    }
    setUpExiv2();
    try {
        std::vector<std::uint8_t> tiff(block.begin(), block.end());
        hideXmpTag(tiff);
        Exiv2::ExifData exif;
        Exiv2::ExifParser::decode(exif, tiff.data(), static_cast<std::uint32_t>(tiff.size()));
        return fromExif(exif, orientation);
    } catch (...) {
        return {};  // damaged EXIF data holds nothing we show
    }
}

// ---- XMP ----

constexpr std::string_view kXmpNs = "http://ns.adobe.com/xap/1.0/";
constexpr std::string_view kDcNs = "http://purl.org/dc/elements/1.1/";
constexpr std::string_view kDarktableNs = "http://darktable.sf.net/";
constexpr std::string_view kDigikamNs = "http://www.digikam.org/ns/1.0/";
constexpr std::string_view kAuxNs = "http://ns.adobe.com/exif/1.0/aux/";
constexpr std::string_view kExifExNs = "http://cipa.jp/exif/1.0/";
constexpr std::string_view kLightroomNs = "http://ns.adobe.com/lightroom/1.0/";

// The items of an XMP value: each item of an array, the text of a simple one.
std::vector<std::string> xmpItems(const Exiv2::Value& value) {
    std::vector<std::string> items;
    const long count = value.count();
    for (long i = 0; i < count; ++i) {
        items.push_back(value.toString(i));
    }
    return items;
}

// A language alternative's default text, else its first.
std::string xmpDefaultText(const Exiv2::Value& value) {
    if (const auto* alternatives = dynamic_cast<const Exiv2::LangAltValue*>(&value)) {
        const auto found = alternatives->value_.find("x-default");
        if (found != alternatives->value_.end()) {
            return found->second;
        }
        return alternatives->value_.empty() ? std::string() : alternatives->value_.begin()->second;
    }
    return value.count() > 0 ? value.toString(0) : std::string();
}

// digiKam numbers its labels 1 red, 2 orange, 3 yellow, 4 green, 5 blue, 6 magenta, 7 grey,
// 8 black, 9 white; those without one of the five have no label here.
std::optional<ColourLabel> digikamLabel(long number) {
    switch (number) {
        case 1:
            return ColourLabel::Red;
        case 3:
            return ColourLabel::Yellow;
        case 4:
            return ColourLabel::Green;
        case 5:
            return ColourLabel::Blue;
        case 6:
            return ColourLabel::Purple;
        default:
            return std::nullopt;
    }
}

PhotoMetadata fromXmp(const Exiv2::XmpData& xmp) {
    PhotoMetadata found;
    std::string auxLens;
    std::string exifExLens;
    for (const Exiv2::Xmpdatum& datum : xmp) {
        const std::string ns = Exiv2::XmpProperties::ns(datum.groupName());
        const std::string name = datum.tagName();
        const Exiv2::Value& value = datum.value();
        if (ns == kXmpNs && name == "Rating") {
            const auto rating = wholeNumber(xmpDefaultText(value));
            if (rating && *rating >= -1 && *rating <= 5) {
                found.rating = static_cast<int>(*rating);
            }
        } else if (ns == kXmpNs && name == "Label") {
            found.labelText = trimmedField(xmpDefaultText(value));
            if (const auto label = colourLabelNamed(found.labelText)) {
                addLabel(found.colourLabels, *label);
            }
        } else if (ns == kDarktableNs && name == "colorlabels") {
            for (const std::string& item : xmpItems(value)) {
                const auto number = wholeNumber(item);
                if (number && *number >= 0 && *number < 5) {
                    addLabel(found.colourLabels, static_cast<ColourLabel>(*number));
                }
            }
        } else if (ns == kDigikamNs && name == "ColorLabel") {
            if (const auto number = wholeNumber(xmpDefaultText(value))) {
                if (const auto label = digikamLabel(*number)) {
                    addLabel(found.colourLabels, *label);
                }
            }
        } else if (ns == kDcNs && name == "title") {
            found.title = trimmedField(xmpDefaultText(value));
        } else if (ns == kDcNs && name == "description") {
            found.description = trimmedField(xmpDefaultText(value));
        } else if (ns == kDcNs && name == "subject") {
            for (const std::string& item : xmpItems(value)) {
                if (std::string keyword = trimmedField(item); !keyword.empty()) {
                    found.keywords.push_back(std::move(keyword));
                }
            }
        } else if (ns == kLightroomNs && name == "hierarchicalSubject") {
            for (const std::string& item : xmpItems(value)) {
                if (std::string path = trimmedField(item); !path.empty()) {
                    found.hierarchicalKeywords.push_back(std::move(path));
                }
            }
        } else if (ns == kAuxNs && name == "Lens") {
            auxLens = trimmedField(xmpDefaultText(value));
        } else if (ns == kExifExNs && name == "LensModel") {
            exifExLens = trimmedField(xmpDefaultText(value));
        }
    }
    found.lens = !exifExLens.empty() ? exifExLens : auxLens;
    return found;
}

enum class Refusal { None, TooLarge, Entities, TooComplex, Malformed, TooMany };

struct Screening {
    Refusal refusal = Refusal::None;
    std::int64_t namespaces = 0;
    std::int64_t markup = 0;
};

// What the XMP of one photograph (its packets and its sidecar) has taken of the limits so far:
// bytes and packets as they are found, namespaces and markup as they are parsed.
struct XmpBudget {
    std::uint64_t bytes = 0;
    std::int64_t packets = 0;
    std::int64_t namespaces = 0;
    std::int64_t markup = 0;
};

bool startsWithoutCase(std::string_view text, std::size_t at, std::string_view word) {
    if (text.size() - at < word.size()) {
        return false;
    }
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[at + i])) != word[i]) {
            return false;
        }
    }
    return true;
}

// What is wrong with a packet before it is parsed, in one pass over it: XML parsers expand
// entities (a few hundred bytes can ask for gigabytes) and may fetch external ones, and no XMP
// writer declares a document type, so any declaration refuses the packet; Exiv2's toolkit would
// take hours over a packet of many namespaces or properties.
Screening screened(std::string_view packet) {
    Screening result;
    if (packet.size() > limits().maxXmpBytes) {
        result.refusal = Refusal::TooLarge;
        return result;
    }
    while (!packet.empty() && packet.back() == '\0') {
        packet.remove_suffix(1);  // padding some writers leave
    }
    if (trimmedField(packet).empty()) {
        result.refusal = Refusal::Malformed;
        return result;
    }
    std::int64_t markup = 0;
    for (std::size_t at = 0; at < packet.size(); ++at) {
        switch (packet[at]) {
            case '\0':
                result.refusal = Refusal::Malformed;  // UTF-16 or binary: nothing to screen
                return result;
            case '<':
                ++markup;
                if (startsWithoutCase(packet, at, "<!doctype") ||
                    startsWithoutCase(packet, at, "<!entity")) {
                    result.refusal = Refusal::Entities;
                    return result;
                }
                break;
            case '=':
                ++markup;
                break;
            case 'x':
                result.namespaces += packet.substr(at, 5) == "xmlns" ? 1 : 0;
                break;
            default:
                break;
        }
    }
    result.markup = markup;
    if (result.namespaces > limits().maxXmpNamespaces || markup > limits().maxXmpMarkup) {
        result.refusal = Refusal::TooComplex;
    }
    return result;
}

std::string refusalText(std::string_view source, Refusal refusal) {
    std::string text(source);
    switch (refusal) {
        case Refusal::TooLarge: {
            constexpr std::uint64_t kMegabyte = 1024 * 1024;
            const std::uint64_t most = limits().maxXmpBytes;
            return text + ": the XMP data is larger than " +
                   (most % kMegabyte == 0 ? std::to_string(most / kMegabyte) + " MB"
                                          : std::to_string(most) + " bytes") +
                   ", ignored";
        }
        case Refusal::Entities:
            return text + ": the XMP data declares a document type or entities, ignored";
        case Refusal::TooComplex:
            return text + ": the XMP data declares more namespaces or properties than " +
                   "can be read, ignored";
        case Refusal::TooMany:
            return text + ": the XMP data comes in more than " +
                   std::to_string(limits().maxXmpPackets) + " packets, the rest ignored";
        case Refusal::Malformed:
        case Refusal::None:
            break;
    }
    return text + ": the XMP data is malformed, ignored";
}

// A packet's fields, or its refusal; nothing when it is well-formed. A packet that would take the
// photograph's packets together past the limits on namespaces and markup is refused as one
// that declares too many.
PhotoMetadata fromPacket(std::string_view packet, Refusal& refusal, XmpBudget& budget) {
    const Screening screening = screened(packet);
    refusal = screening.refusal;
    if (refusal == Refusal::None &&
        (screening.namespaces > limits().maxXmpNamespaces - budget.namespaces ||
         screening.markup > limits().maxXmpMarkup - budget.markup)) {
        refusal = Refusal::TooComplex;
    }
    if (refusal != Refusal::None) {
        return {};
    }
    budget.namespaces += screening.namespaces;
    budget.markup += screening.markup;
    const auto lock = lockExiv2Xmp();
    PhotoMetadata found;
    try {
        Exiv2::XmpData xmp;
        int failed = Exiv2::XmpParser::decode(xmp, std::string(packet));
        if (failed != 0) {
            // The toolkit refuses a property given twice; exiftool takes the last, and so do we.
            if (const auto once = withoutRepeatedProperties(packet)) {
                xmp.clear();
                failed = Exiv2::XmpParser::decode(xmp, *once);
            }
        }
        if (failed != 0) {
            refusal = Refusal::Malformed;
        } else {
            found = fromXmp(xmp);
        }
    } catch (...) {
        refusal = Refusal::Malformed;
    }
    xmpNamespacesParsed(screening.namespaces);
    return refusal == Refusal::None ? found : PhotoMetadata{};
}

// `over`'s values replace those of `into` where it holds one.
void overlay(PhotoMetadata& into, PhotoMetadata&& over) {
    const auto text = [](std::string& to, std::string& from) {
        if (!from.empty()) {
            to = std::move(from);
        }
    };
    const auto optional = [](auto& to, auto& from) {
        if (from) {
            to = from;
        }
    };
    optional(into.rating, over.rating);
    if (!over.colourLabels.empty()) {
        into.colourLabels = std::move(over.colourLabels);
    }
    text(into.labelText, over.labelText);
    text(into.title, over.title);
    text(into.description, over.description);
    if (!over.keywords.empty()) {
        into.keywords = std::move(over.keywords);
    }
    if (!over.hierarchicalKeywords.empty()) {
        into.hierarchicalKeywords = std::move(over.hierarchicalKeywords);
    }
    text(into.camera, over.camera);
    text(into.lens, over.lens);
    optional(into.exposureSeconds, over.exposureSeconds);
    optional(into.fNumber, over.fNumber);
    optional(into.iso, over.iso);
    optional(into.focalMm, over.focalMm);
    optional(into.focal35Mm, over.focal35Mm);
    optional(into.size, over.size);
    into.warnings.insert(into.warnings.end(), over.warnings.begin(), over.warnings.end());
}

// ---- where each container keeps its blocks ----

struct Embedded {
    explicit Embedded(XmpBudget& budget) : xmpBudget(budget) {}

    std::vector<std::uint8_t> exif;  // from the TIFF header (or its "Exif\0\0" mark) on
    std::vector<std::string> xmp;
    XmpBudget& xmpBudget;  // the photograph's, its sidecar's share taken
    bool xmpTooLarge = false;
    bool xmpTooMany = false;  // packets past the limit on their number, left unread

    // Whether one more packet of `size` bytes keeps the photograph's within the limits; marks
    // the refusal when it does not.
    bool roomForXmp(std::uint64_t size) {
        if (xmpBudget.packets >= limits().maxXmpPackets) {
            xmpTooMany = true;
            return false;
        }
        if (size > limits().maxXmpBytes - xmpBudget.bytes) {
            xmpTooLarge = true;
            return false;
        }
        return true;
    }
    // Keeps a packet that roomForXmp made room for.
    void keepXmp(std::string packet) {
        xmpBudget.bytes += packet.size();
        ++xmpBudget.packets;
        xmp.push_back(std::move(packet));
    }
    // What compressed text may inflate to.
    std::uint64_t xmpBytesLeft() const { return limits().maxXmpBytes - xmpBudget.bytes; }

    std::optional<SizePair> storedSize;  // before the EXIF orientation is applied
    std::int32_t frames = 1;             // of an animation or image sequence
    bool upright = false;                // the container's size is already as shown
    // Where the container's own orientation replaces the EXIF one (JPEG XL).
    std::optional<int> orientation;
    // Filled by Exiv2 where it read the whole file.
    std::optional<PhotoMetadata> decodedExif;
    int exifOrientation = 1;
};

std::uint32_t be32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           p[3];
}
std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
           (std::uint32_t{p[3]} << 24);
}
std::uint16_t be16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

// Up to `count` bytes at `at`; fewer where the file ends.
std::vector<std::uint8_t> readSome(RegularFile& file, std::uint64_t at, std::uint64_t count) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(
        std::min<std::uint64_t>(count, at < file.size() ? file.size() - at : 0)));
    bytes.resize(file.readAt(at, bytes.data(), bytes.size()));
    return bytes;
}

// The `count` bytes at `at` that a length field gives; nothing when the file ends before them
// (a block cut short is damage, never taken for the whole). A file shortened since it was
// opened throws instead, from the read.
std::optional<std::vector<std::uint8_t>> readBlock(RegularFile& file, std::uint64_t at,
                                                   std::uint64_t count) {
    std::vector<std::uint8_t> bytes = readSome(file, at, count);
    if (bytes.size() != count) {
        return std::nullopt;
    }
    return bytes;
}

// An XMP block of `size` bytes at `at`, unless it is past the limits; false when the file ends
// before it.
bool takeXmp(RegularFile& file, std::uint64_t at, std::uint64_t size, Embedded& found) {
    if (!found.roomForXmp(size)) {
        return true;
    }
    const auto bytes = readBlock(file, at, size);
    if (!bytes) {
        return false;
    }
    found.keepXmp(std::string(bytes->begin(), bytes->end()));
    return true;
}

// Extended XMP: a packet too large for one segment, split over segments marked with a GUID that
// the main packet names; each part says where in the whole it goes, and writers give them in
// order.
struct ExtendedXmp {
    std::string data;
    std::uint64_t length = 0;
    bool broken = false;
    bool tooLarge = false;
};
using ExtendedParts = std::vector<std::pair<std::string, ExtendedXmp>>;

void takeExtendedPart(std::string_view segment, ExtendedParts& parts) {
    constexpr std::size_t kMostPackets = 4;
    if (segment.size() < 40) {
        return;
    }
    const std::string guid(segment.substr(0, 32));
    const auto* numbers = reinterpret_cast<const std::uint8_t*>(segment.data() + 32);
    const std::uint64_t length = be32(numbers);
    const std::uint64_t offset = be32(numbers + 4);
    const std::string_view part = segment.substr(40);
    auto found = std::find_if(parts.begin(), parts.end(),
                              [&guid](const auto& entry) { return entry.first == guid; });
    if (found == parts.end()) {
        if (parts.size() == kMostPackets) {
            return;
        }
        parts.push_back({guid, ExtendedXmp{{}, length}});
        found = parts.end() - 1;
        // Whatever the packets declare, together they are held within the XMP limit.
        std::uint64_t declared = 0;
        for (const auto& entry : parts) {
            declared += entry.second.length;
        }
        found->second.tooLarge = declared > limits().maxXmpBytes;
    }
    ExtendedXmp& packet = found->second;
    if (length > limits().maxXmpBytes) {
        packet.tooLarge = true;
    } else if (packet.broken || packet.tooLarge || length != packet.length ||
               offset != packet.data.size() || part.size() > length - offset) {
        packet.broken = true;
    } else {
        packet.data.append(part);
    }
}

// The segments before a JPEG's picture data: EXIF and XMP in APP1, the size in the frame header.
void walkJpeg(RegularFile& file, Embedded& found, ExtendedParts& extended) {
    static constexpr std::string_view kXmpMark{"http://ns.adobe.com/xap/1.0/\0", 29};
    static constexpr std::string_view kExtendedMark{"http://ns.adobe.com/xmp/extension/\0", 35};
    static constexpr std::uint8_t kExifMark[] = {'E', 'x', 'i', 'f', 0, 0};
    constexpr int kMostSegments = 4096;
    std::uint64_t at = 2;
    for (int segments = 0; segments < kMostSegments; ++segments) {
        std::uint8_t header[4];
        if (file.readAt(at, header, sizeof header) < sizeof header || header[0] != 0xFF) {
            return;
        }
        const std::uint8_t marker = header[1];
        if (marker == 0xFF) {
            ++at;  // fill byte
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;  // no length follows
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) {
            return;  // the picture data, or the end
        }
        const std::uint16_t length = be16(header + 2);
        if (length < 2) {
            return;
        }
        const std::uint64_t payload = at + 4;
        const std::size_t size = length - 2u;
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame && !found.storedSize && size >= 5) {
            const std::vector<std::uint8_t> bytes = readSome(file, payload, 5);
            if (bytes.size() == 5) {
                found.storedSize = SizePair{be16(&bytes[3]), be16(&bytes[1])};
            }
        } else if (marker == 0xE1) {
            const auto block = readBlock(file, payload, size);
            if (!block) {
                return;  // the file ends inside the segment
            }
            const std::vector<std::uint8_t>& bytes = *block;
            const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
            if (text.starts_with(kXmpMark)) {
                if (found.roomForXmp(text.size() - kXmpMark.size())) {
                    found.keepXmp(std::string(text.substr(kXmpMark.size())));
                }
            } else if (text.starts_with(kExtendedMark)) {
                takeExtendedPart(text.substr(kExtendedMark.size()), extended);
            } else if (found.exif.empty() && bytes.size() > sizeof kExifMark &&
                       std::equal(std::begin(kExifMark), std::end(kExifMark), bytes.begin())) {
                found.exif = bytes;
            }
        }
        at = payload + size;
    }
}

void readJpeg(RegularFile& file, Embedded& found) {
    ExtendedParts extended;
    walkJpeg(file, found, extended);
    // Only the parts that the main packet names are its own (a copy of another photograph's
    // segments may have come along); a part missing is damage.
    for (auto& [guid, packet] : extended) {
        if (found.xmp.empty() || found.xmp.front().find(guid) == std::string::npos) {
            continue;
        }
        if (packet.tooLarge) {
            found.xmpTooLarge = true;
        } else if (packet.broken || packet.data.size() != packet.length) {
            if (found.roomForXmp(0)) {
                found.keepXmp({});  // refused as malformed
            }
        } else if (found.roomForXmp(packet.data.size())) {
            found.keepXmp(std::move(packet.data));
        }
    }
}

// zlib data inflated, or nothing when it is damaged or inflates past `most` bytes (then marked
// too large as soon as it does).
std::optional<std::string> inflated(std::span<const std::uint8_t> data, std::uint64_t most,
                                    bool& tooLarge) {
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
        return std::nullopt;
    }
    std::string out;
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    int status = Z_OK;
    std::array<char, 65536> chunk{};
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk.data());
        stream.avail_out = chunk.size();
        status = inflate(&stream, Z_NO_FLUSH);
        out.append(chunk.data(), chunk.size() - stream.avail_out);
        if (out.size() > most) {
            tooLarge = true;
            status = Z_DATA_ERROR;
        }
        if (status == Z_OK && stream.avail_in == 0 && stream.avail_out != 0) {
            status = Z_BUF_ERROR;  // cut short
        }
    }
    inflateEnd(&stream);
    return status == Z_STREAM_END ? std::optional<std::string>(std::move(out)) : std::nullopt;
}

// An iTXt chunk's text after its keyword (compression flag and method, language, translated
// keyword, text), inflated where it is compressed.
void takePngText(const std::vector<std::uint8_t>& chunk, std::size_t at, Embedded& found) {
    if (chunk.size() < at + 2) {
        return;
    }
    const bool compressed = chunk[at] != 0;
    auto text = chunk.begin() + static_cast<long>(at + 2);
    for (int field = 0; field < 2 && text != chunk.end(); ++field) {
        text = std::find(text, chunk.end(), 0);
        text += text != chunk.end() ? 1 : 0;
    }
    const std::span<const std::uint8_t> xml(text, chunk.end());
    if (!found.roomForXmp(compressed ? 0 : xml.size())) {
        return;
    }
    if (!compressed) {
        found.keepXmp(std::string(xml.begin(), xml.end()));
    } else if (auto inflatedXml = inflated(xml, found.xmpBytesLeft(), found.xmpTooLarge)) {
        found.keepXmp(std::move(*inflatedXml));
    } else if (!found.xmpTooLarge) {
        found.keepXmp({});  // damaged: refused as malformed
    }
}

// A PNG's chunks, the picture data passed over by its sizes: IHDR, eXIf and the iTXt chunk that
// Adobe's keyword names.
void readPng(RegularFile& file, Embedded& found) {
    static constexpr std::string_view kKeyword{"XML:com.adobe.xmp\0", 18};
    constexpr int kMostChunks = 65536;
    std::uint64_t at = 8;
    for (int chunks = 0; chunks < kMostChunks; ++chunks) {
        std::uint8_t header[8];
        if (file.readAt(at, header, sizeof header) < sizeof header) {
            return;
        }
        const std::uint64_t size = be32(header);
        const std::string_view type(reinterpret_cast<const char*>(header + 4), 4);
        const std::uint64_t data = at + 8;
        if (size > 0x7FFFFFFF || type == "IEND") {
            return;
        }
        if (type == "IHDR" && size >= 8) {
            const std::vector<std::uint8_t> bytes = readSome(file, data, 8);
            if (bytes.size() == 8 && be32(&bytes[0]) <= INT32_MAX && be32(&bytes[4]) <= INT32_MAX) {
                found.storedSize = SizePair{static_cast<std::int32_t>(be32(&bytes[0])),
                                            static_cast<std::int32_t>(be32(&bytes[4]))};
            }
        } else if (type == "eXIf" && found.exif.empty() && size <= limits().maxExifBytes) {
            auto bytes = readBlock(file, data, size);
            if (!bytes) {
                return;
            }
            found.exif = std::move(*bytes);
        } else if (type == "iTXt") {
            std::uint8_t start[kKeyword.size()];
            if (size >= kKeyword.size() + 2 &&
                file.readAt(data, start, sizeof start) == sizeof start &&
                std::string_view(reinterpret_cast<const char*>(start), sizeof start) == kKeyword) {
                if (size > limits().maxXmpBytes + 1024) {
                    found.xmpTooLarge = true;
                } else if (found.roomForXmp(0)) {
                    const auto chunk = readBlock(file, data, size);
                    if (!chunk) {
                        return;
                    }
                    takePngText(*chunk, kKeyword.size(), found);
                }
            }
        }
        at = data + size + 4;  // and the CRC
    }
}

// A WebP file's chunks (EXIF and XMP follow the picture data), passed over by their sizes;
// libwebp tells the size from the head.
void readWebp(RegularFile& file, Embedded& found) {
    const std::vector<std::uint8_t> head = readSome(file, 0, 4096);
    if (head.size() < 12) {
        return;
    }
    WebPBitstreamFeatures features{};
    if (WebPGetFeatures(head.data(), head.size(), &features) == VP8_STATUS_OK &&
        features.width > 0 && features.height > 0) {
        found.storedSize = SizePair{features.width, features.height};
    }
    constexpr int kMostChunks = 4096;  // an animation of more frames is counted this far
    int animationFrames = 0;
    const std::uint64_t end =
        std::min<std::uint64_t>(file.size(), std::uint64_t{le32(&head[4])} + 8);
    std::uint64_t at = 12;
    for (int chunks = 0; chunks < kMostChunks && at + 8 <= end; ++chunks) {
        std::uint8_t header[8];
        if (file.readAt(at, header, sizeof header) < sizeof header) {
            return;
        }
        const std::string_view type(reinterpret_cast<const char*>(header), 4);
        const std::uint64_t size = le32(header + 4);
        if (type == "EXIF" && found.exif.empty() && size <= limits().maxExifBytes) {
            auto bytes = readBlock(file, at + 8, size);
            if (!bytes) {
                return;
            }
            found.exif = std::move(*bytes);
        } else if (type == "XMP " && !takeXmp(file, at + 8, size, found)) {
            return;
        } else if (type == "ANMF") {
            found.frames = ++animationFrames;
        }
        at += 8 + size + (size & 1);
    }
}

// libjxl's basic information from the start of the file: the size before its orientation.
void readJxlBasicInfo(RegularFile& file, Embedded& found) {
    for (std::uint64_t most = 64 * 1024; most <= 4 * 1024 * 1024; most *= 4) {
        const std::vector<std::uint8_t> head = readSome(file, 0, most);
        const std::unique_ptr<JxlDecoder, void (*)(JxlDecoder*)> decoder(JxlDecoderCreate(nullptr),
                                                                         JxlDecoderDestroy);
        if (!decoder ||
            JxlDecoderSubscribeEvents(decoder.get(), JXL_DEC_BASIC_INFO) != JXL_DEC_SUCCESS ||
            JxlDecoderSetInput(decoder.get(), head.data(), head.size()) != JXL_DEC_SUCCESS) {
            return;
        }
        const bool whole = head.size() == file.size();
        if (whole) {
            JxlDecoderCloseInput(decoder.get());
        }
        const JxlDecoderStatus status = JxlDecoderProcessInput(decoder.get());
        JxlBasicInfo info{};
        if (status == JXL_DEC_BASIC_INFO &&
            JxlDecoderGetBasicInfo(decoder.get(), &info) == JXL_DEC_SUCCESS) {
            if (info.xsize > 0 && info.ysize > 0 && info.xsize <= INT32_MAX &&
                info.ysize <= INT32_MAX) {
                found.storedSize = SizePair{static_cast<std::int32_t>(info.xsize),
                                            static_cast<std::int32_t>(info.ysize)};
                found.orientation = static_cast<int>(info.orientation);
            }
            return;
        }
        if (status != JXL_DEC_NEED_MORE_INPUT || whole) {
            return;  // damaged, or all of it was there
        }
    }
}

// A JPEG XL container's boxes: "Exif" (after the offset of its TIFF header) and "xml ".
void readJxl(RegularFile& file, Embedded& found) {
    readJxlBasicInfo(file, found);
    std::uint8_t first[2];
    if (file.readAt(0, first, 2) == 2 && first[0] == 0xFF && first[1] == 0x0A) {
        return;  // a bare codestream has no boxes
    }
    constexpr int kMostBoxes = 4096;
    std::uint64_t at = 0;
    for (int boxes = 0; boxes < kMostBoxes && at + 8 <= file.size(); ++boxes) {
        std::uint8_t header[16];
        const std::size_t got = file.readAt(at, header, sizeof header);
        if (got < 8) {
            return;
        }
        std::uint64_t size = be32(header);
        std::uint64_t body = at + 8;
        if (size == 1) {
            if (got < 16) {
                return;
            }
            size = (std::uint64_t{be32(header + 8)} << 32) | be32(header + 12);
            body += 8;
        } else if (size == 0) {
            size = file.size() - at;
        }
        if (size < body - at || size > file.size() - at) {
            return;
        }
        const std::string_view type(reinterpret_cast<const char*>(header + 4), 4);
        const std::uint64_t content = size - (body - at);
        if (type == "Exif" && found.exif.empty() && content > 4 &&
            content <= limits().maxExifBytes) {
            // The box starts with the offset of the TIFF header after its own four bytes.
            std::optional<std::vector<std::uint8_t>> bytes = readBlock(file, body, content);
            if (!bytes || bytes->size() < 4) {
                return;
            }
            const std::uint32_t skip = be32(bytes->data());
            if (skip <= bytes->size() - 4) {
                bytes->erase(bytes->begin(), bytes->begin() + 4 + skip);
                found.exif = std::move(*bytes);
            }
        } else if (type == "xml " && !takeXmp(file, body, content, found)) {
            return;
        }
        at += size;
    }
}

void readHeif(RegularFile& file, Embedded& found) {
    HeifHeader header = readHeifHeader(file);
    found.exif = std::move(header.exif);
    for (std::string& packet : header.xmp) {
        if (found.roomForXmp(packet.size())) {
            found.keepXmp(std::move(packet));
        }
    }
    found.xmpTooLarge = found.xmpTooLarge || header.xmpTooLarge;
    if (header.width > 0 && header.height > 0) {
        found.storedSize = SizePair{header.width, header.height};
        found.upright = true;  // libheif gives the size with the file's turns applied
    }
    found.frames = static_cast<std::int32_t>(std::min<std::uint32_t>(header.frames, INT32_MAX));
}

// The kinds of file Exiv2 reads here: TIFF and the camera raw formats, whose layouts it knows.
bool exiv2Reads(int imageType) {
    namespace kind = Exiv2::ImageType;
    for (const int known : {kind::tiff, kind::cr2, kind::crw, kind::orf, kind::rw2, kind::raf,
                            kind::mrw, kind::bmff}) {
        if (imageType == known) {
            return true;
        }
    }
    return false;
}

// Where a packet lies in a file read whole.
struct Place {
    std::uint64_t at = 0;
    std::uint64_t size = 0;
};

// The TIFF structure of `bytes` from `base` on (`size` bytes): the value of tag 700 in its first
// directory, whatever its type, where Exiv2 decodes XMP from every TIFF structure it reads.
std::optional<Place> tiffXmpPlace(std::span<const std::uint8_t> bytes, std::uint64_t base,
                                  std::uint64_t size) {
    if (base > bytes.size() || size > bytes.size() - base || size < 8) {
        return std::nullopt;
    }
    const std::uint8_t* tiff = bytes.data() + base;
    if (tiff[0] != tiff[1] || (tiff[0] != 'I' && tiff[0] != 'M')) {
        return std::nullopt;
    }
    const bool little = tiff[0] == 'I';
    const auto u16 = [little](const std::uint8_t* p) {
        return little ? static_cast<std::uint16_t>(p[0] | (p[1] << 8)) : be16(p);
    };
    const auto u32 = [little](const std::uint8_t* p) { return little ? le32(p) : be32(p); };
    const std::uint64_t directory = u32(tiff + 4);
    if (directory > size - 2) {
        return std::nullopt;
    }
    const std::uint64_t count = u16(tiff + directory);
    for (std::uint64_t i = 0; i < count && directory + 2 + 12 * (i + 1) <= size; ++i) {
        const std::uint8_t* entry = tiff + directory + 2 + 12 * i;
        if (u16(entry) != 700) {
            continue;
        }
        static constexpr std::uint8_t kTypeSizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
        const std::uint16_t type = u16(entry + 2);
        const std::uint64_t length =
            std::uint64_t{u32(entry + 4)} * (type < std::size(kTypeSizes) ? kTypeSizes[type] : 1);
        if (length <= 4) {
            return Place{base + directory + 2 + 12 * i + 8, length};
        }
        const std::uint64_t at = u32(entry + 8);
        // Past the structure, Exiv2 reads nothing; a size past the limits is refused unread.
        return at <= size && (length <= size - at || length > limits().maxXmpBytes)
                   ? std::optional<Place>(Place{base + at, length})
                   : std::nullopt;
    }
    return std::nullopt;
}

// The XMP boxes of a BMFF file (CR3) in the boxes that Exiv2 looks into: the box of the XMP
// user type at any depth, "xml " boxes, and tag 700 of Canon's first metadata box.
void bmffXmpPlaces(std::span<const std::uint8_t> bytes, std::uint64_t at, std::uint64_t end,
                   int depth, int& boxes, std::vector<Place>& places) {
    static constexpr std::uint8_t kXmpUuid[16] = {0xbe, 0x7a, 0xcf, 0xcb, 0x97, 0xa9, 0x42, 0xe8,
                                                  0x9c, 0x71, 0x99, 0x94, 0x91, 0xe3, 0xaf, 0xac};
    static constexpr std::uint8_t kCanonUuid[16] = {0x85, 0xc0, 0xb6, 0x87, 0x82, 0x0f, 0x11, 0xe0,
                                                    0x81, 0x11, 0xf4, 0xce, 0x46, 0x2b, 0x6a, 0x48};
    constexpr int kMostBoxes = 4096;
    constexpr int kMostDepth = 8;
    while (at + 8 <= end && ++boxes <= kMostBoxes) {
        std::uint64_t size = be32(&bytes[at]);
        std::uint64_t body = at + 8;
        if (size == 1 && body + 8 <= end) {
            size = (std::uint64_t{be32(&bytes[body])} << 32) | be32(&bytes[body + 4]);
            body += 8;
        } else if (size == 0) {
            size = end - at;
        }
        if (size < body - at || size > end - at) {
            return;
        }
        const std::string_view type(reinterpret_cast<const char*>(&bytes[at + 4]), 4);
        const std::uint64_t boxEnd = at + size;
        const std::uint8_t* content = &bytes[body];
        const bool uuid = type == "uuid" && boxEnd - body >= 16;
        if (uuid && std::equal(std::begin(kXmpUuid), std::end(kXmpUuid), content)) {
            places.push_back({body + 16, boxEnd - body - 16});
        } else if (type == "xml ") {
            places.push_back({body, boxEnd - body});
        } else if (type == "CMT1") {
            if (const auto place = tiffXmpPlace(bytes, body, boxEnd - body)) {
                places.push_back(*place);
            }
        } else if (depth < kMostDepth) {
            std::uint64_t inner = 0;
            if (type == "moov" || type == "iprp" || type == "ipco") {
                inner = body;
            } else if (type == "meta") {
                inner = body + 4;
            } else if (uuid && std::equal(std::begin(kCanonUuid), std::end(kCanonUuid), content)) {
                inner = body + 16;
            }
            if (inner != 0 && inner <= boxEnd) {
                bmffXmpPlaces(bytes, inner, boxEnd, depth + 1, boxes, places);
            }
        }
        at = boxEnd;
    }
}

// Where the kinds of file that Exiv2 reads whole keep their XMP.
std::vector<Place> xmpPlaces(std::span<const std::uint8_t> bytes, int imageType) {
    namespace kind = Exiv2::ImageType;
    std::vector<Place> places;
    const auto tiffAt = [&](std::uint64_t at, std::uint64_t size) {
        if (const auto place = tiffXmpPlace(bytes, at, size)) {
            places.push_back(*place);
        }
    };
    if (imageType == kind::tiff || imageType == kind::cr2 || imageType == kind::orf ||
        imageType == kind::rw2) {
        tiffAt(0, bytes.size());
    } else if (imageType == kind::raf && bytes.size() >= 108) {
        // The EXIF of the JPEG preview (its TIFF 12 bytes into it), and the raw header's TIFF.
        const std::uint64_t jpeg = be32(&bytes[84]);
        const std::uint64_t jpegSize = be32(&bytes[88]);
        if (jpegSize >= 12) {
            tiffAt(jpeg + 12, jpegSize - 12);
        }
        tiffAt(be32(&bytes[100]), be32(&bytes[104]));
    } else if (imageType == kind::mrw && bytes.size() >= 8) {
        // Blocks of a name and a size; the TTW block is a TIFF.
        const std::uint64_t end =
            std::min<std::uint64_t>(bytes.size(), 8 + std::uint64_t{be32(&bytes[4])});
        for (std::uint64_t at = 8; at + 8 <= end;) {
            const std::uint64_t size = be32(&bytes[at + 4]);
            if (std::equal(&bytes[at + 1], &bytes[at + 4], "TTW")) {
                tiffAt(at + 8, std::min<std::uint64_t>(size, bytes.size() - at - 8));
                break;
            }
            at += 8 + size;
        }
    } else if (imageType == kind::bmff) {
        int boxes = 0;
        bmffXmpPlaces(bytes, 0, bytes.size(), 0, boxes, places);
    }
    return places;
}

void readWithExiv2(RegularFile& file, Embedded& found) {
    if (file.size() > limits().maxFileBytes) {
        return;
    }
    // In memory, so that Exiv2 reads a copy in which the packets found here are the only XMP.
    std::vector<std::uint8_t> bytes = file.read(file.size());
    setUpExiv2();
    try {
        Exiv2::Image::AutoPtr image =
            Exiv2::ImageFactory::open(bytes.data(), static_cast<long>(bytes.size()));
        if (image.get() == nullptr || !exiv2Reads(image->imageType())) {
            return;
        }
        // A packet refused is never handed to Exiv2: the file's EXIF goes with it.
        bool refused = false;
        for (const Place& place : xmpPlaces(bytes, image->imageType())) {
            if (!found.roomForXmp(place.size)) {
                refused = true;
                continue;
            }
            std::string packet(reinterpret_cast<const char*>(&bytes[place.at]), place.size);
            // Exiv2 passes over what comes before the markup of a packet in a TIFF tag.
            packet.erase(0, std::min(packet.find('<'), packet.size()));
            refused = refused || screened(packet).refusal != Refusal::None;
            found.keepXmp(std::move(packet));  // refused again, with its warning, by the caller
        }
        if (refused) {
            return;
        }
        hideXmlNamespaces(bytes);
        {
            // Whatever Exiv2 still takes for XMP is refused by its own check, before its toolkit.
            const auto lock = lockExiv2Xmp();
            image->readMetadata();
        }
        found.decodedExif = fromExif(image->exifData(), found.exifOrientation);
        if (image->pixelWidth() > 0 && image->pixelHeight() > 0 &&
            image->pixelWidth() <= INT32_MAX && image->pixelHeight() <= INT32_MAX &&
            image->imageType() == Exiv2::ImageType::tiff) {
            found.storedSize = SizePair{static_cast<std::int32_t>(image->pixelWidth()),
                                        static_cast<std::int32_t>(image->pixelHeight())};
        }
    } catch (const Error&) {
        throw;  // our own reading of the file failed: the caller tells
    } catch (...) {
        // a file Exiv2 cannot read holds nothing we show, unless it changed as Exiv2 read it
        file.checkUnchanged();
    }
}

// A file as the user named it: runs over several folders hold the same names.
std::string shownName(const std::string& path) {
    return path;
}

std::string changedText(const std::string& shown) {
    return shown + ": the file was changed while it was read, its metadata ignored";
}

bool startsWith(std::span<const std::uint8_t> head, std::string_view mark, std::size_t at = 0) {
    return head.size() >= at + mark.size() &&
           std::equal(mark.begin(), mark.end(), head.begin() + static_cast<long>(at),
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

bool heifBrand(std::span<const std::uint8_t> head) {
    if (!startsWith(head, "ftyp", 4) || head.size() < 12) {
        return false;
    }
    const std::string_view brand(reinterpret_cast<const char*>(head.data()) + 8, 4);
    for (const std::string_view known : {"heic", "heix", "hevc", "hevx", "heim", "heis", "hevm",
                                         "hevs", "mif1", "msf1", "mif2", "avif", "avis"}) {
        if (brand == known) {
            return true;
        }
    }
    return false;
}

// Everything found in a file that changed while it was read is left out, with one warning.
Embedded readContainer(const std::string& path, RegularFile& file, XmpBudget& budget,
                       std::string& warning) {
    Embedded found(budget);
    try {
        const std::vector<std::uint8_t> head = readSome(file, 0, 64);
        if (startsWith(head, "\xFF\xD8")) {
            readJpeg(file, found);
        } else if (startsWith(head, "\x89PNG\r\n\x1A\n")) {
            readPng(file, found);
        } else if (startsWith(head, "RIFF") && startsWith(head, "WEBP", 8)) {
            readWebp(file, found);
        } else if (startsWith(head, "\xFF\x0A") ||
                   startsWith(head, std::string_view("\0\0\0\x0CJXL \r\n\x87\n", 12))) {
            readJxl(file, found);
        } else if (heifBrand(head)) {
            readHeif(file, found);
        } else {
            readWithExiv2(file, found);
        }
        file.checkUnchanged();
    } catch (const Error&) {
        if (file.changed()) {
            warning = changedText(shownName(path));
            return Embedded(budget);
        }
        // the file could not be read on: what was found so far stands
    }
    return found;
}

PhotoMetadata fromSidecar(const std::string& name, XmpBudget& budget) {
    PhotoMetadata found;
    Refusal refusal = Refusal::None;
    std::optional<RegularFile> file;
    try {
        file.emplace(name);
        if (file->size() > limits().maxXmpBytes) {
            refusal = Refusal::TooLarge;
        } else {
            const std::vector<std::uint8_t> bytes = file->read(file->size());
            file->checkUnchanged();
            std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
            if (text.starts_with("\xEF\xBB\xBF")) {
                text.remove_prefix(3);  // a byte-order mark that Windows tools write
            }
            budget.bytes += text.size();
            ++budget.packets;
            found = fromPacket(text, refusal, budget);
        }
    } catch (const Error&) {
        if (file && file->changed()) {
            found = PhotoMetadata{};
            found.warnings.push_back(changedText(shownName(name)));
        }
        return found;  // gone or unreadable since it was seen: as if there were none
    }
    if (refusal != Refusal::None) {
        found = PhotoMetadata{};
        found.warnings.push_back(refusalText(shownName(name), refusal));
    }
    return found;
}

}  // namespace

PhotoMetadata xmpPacketMetadata(std::string_view packet, std::string_view source) {
    Refusal refusal = Refusal::None;
    XmpBudget budget;
    PhotoMetadata found = fromPacket(packet, refusal, budget);
    if (refusal != Refusal::None) {
        found.warnings.push_back(refusalText(source, refusal));
    }
    return found;
}

PhotoMetadata readPhotoMetadata(const std::string& path) {
    PhotoMetadata result;
    PhotoMetadata sidecar;
    try {
        RegularFile file(path);
        // The sidecar takes its share of the photograph's XMP limits first: it wins where both
        // hold a value, so the photograph's own packets may not leave it out.
        XmpBudget budget;
        if (const auto name = sidecarOf(path)) {
            sidecar = fromSidecar(*name, budget);
        }
        std::string changed;
        Embedded found = readContainer(path, file, budget, changed);
        if (!changed.empty()) {
            result.warnings.push_back(std::move(changed));
        }
        int orientation = found.exifOrientation;
        if (found.decodedExif) {
            result = std::move(*found.decodedExif);
        } else if (!found.exif.empty()) {
            result = fromExifBlock(found.exif, orientation);
        }
        // The photograph's XMP packets together (a raw editor may have added its own): each one
        // refused keeps its values out, with one warning for the file.
        PhotoMetadata xmp;
        Refusal worst = found.xmpTooLarge  ? Refusal::TooLarge
                        : found.xmpTooMany ? Refusal::TooMany
                                           : Refusal::None;
        for (const std::string& packet : found.xmp) {
            Refusal refusal = Refusal::None;
            PhotoMetadata fields = fromPacket(packet, refusal, budget);
            if (refusal != Refusal::None) {
                worst = worst == Refusal::None ? refusal : worst;
            } else {
                overlay(xmp, std::move(fields));
            }
        }
        if (worst != Refusal::None) {
            result.warnings.push_back(refusalText(shownName(path), worst));
        }
        // The EXIF lens model is the camera's own word; XMP's only stands in for it.
        if (!result.lens.empty()) {
            xmp.lens.clear();
        }
        overlay(result, std::move(xmp));
        if (found.orientation) {
            orientation = *found.orientation;
        }
        if (found.storedSize && found.storedSize->width > 0 && found.storedSize->height > 0) {
            SizePair size = *found.storedSize;
            if (!found.upright && orientation >= 5 && orientation <= 8) {
                std::swap(size.width, size.height);
            }
            result.size = size;
        }
        result.frames = found.frames;
    } catch (const Error&) {
        return PhotoMetadata{};  // no such file, or not a regular one: nothing recorded
    } catch (...) {
        // never let a library's failure out of a worker thread; what was read stands
    }
    overlay(result, std::move(sidecar));
    return result;
}

}  // namespace quorlen::camera_module

namespace quorlen::camera_module {
// In raw.cpp.
DecodedPhoto decodeRawPhoto(Bytes bytes, std::int32_t minSide);
std::unique_ptr<Picture> readRaw(Bytes bytes);
DecodedPhoto decodeRawPhotoFile(RegularFile& file, std::int32_t minSide);
}  // namespace quorlen::camera_module

// Raw files and metadata share the module, since both read with Exiv2, whose state it holds once.
QUORLEN_MODULE_ENTRY const void* quorlen_camera_module() {
    using namespace quorlen;
    static const CameraModule table{QUORLEN_MODULE_HEADER(CameraModule),
                                    camera_module::decodeRawPhoto,
                                    camera_module::readRaw,
                                    camera_module::readPhotoMetadata,
                                    camera_module::xmpPacketMetadata,
                                    camera_module::decodeRawPhotoFile};
    return &table;
}
