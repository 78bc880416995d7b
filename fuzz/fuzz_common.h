#pragma once

// Shared by every harness: decode the input with one reader and draw the result, accepting a
// picture or our own error and nothing else.
#include <unistd.h>

#include <QGuiApplication>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/options.h"
#include "compose/labeltemplate.h"
#include "picturefiles/loader.h"
#include "picturefiles/metadata.h"
#include "picturefiles/photograph.h"
#include "picturefiles/readers/readers.h"
#include "picturefiles/registry.h"
#include "raster/BitmapStuff.h"
#include "raster/error.h"
#include "strip/presets.h"
#include "strip/settingstable.h"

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

// The HEIF reader on a seed whose container is edited first, so that the fuzzer reaches sizes,
// grids and counts that random bytes would rarely give a valid container: the first byte is
// the shorter side asked for, the next kHeifEditBytes say what to write where, the rest is the
// file. Every 'ispe' gets the new size, the first 'idat' (where grids keep their layout) the
// new rows, columns and canvas, 'iinf' and each 'dimg' reference the new counts.
struct HeifContainerEdits {};
inline constexpr HeifContainerEdits heifContainerEdits{};
inline constexpr std::size_t kHeifEditBytes = 12;

inline void putBe16(std::uint8_t* at, unsigned v) {
    at[0] = static_cast<std::uint8_t>(v >> 8);
    at[1] = static_cast<std::uint8_t>(v);
}
inline void putBe32(std::uint8_t* at, std::uint32_t v) {
    putBe16(at, v >> 16);
    putBe16(at + 2, v & 0xFFFF);
}

inline std::vector<std::uint8_t> editHeif(const std::uint8_t* edit,
                                          std::vector<std::uint8_t> file) {
    const unsigned which = edit[0];
    // Sides on a doubling scale reach both tiny and beyond-the-limits sizes.
    const std::uint32_t width = std::uint32_t(edit[1] | 1) << (edit[2] & 15);
    const std::uint32_t height = std::uint32_t(edit[3] | 1) << (edit[4] & 15);
    const auto places = [&](const char* type) {
        std::vector<std::size_t> at;
        for (std::size_t i = 4; i + 4 <= file.size(); ++i) {
            if (std::memcmp(file.data() + i, type, 4) == 0) {
                at.push_back(i + 4);  // the payload, after the type
            }
        }
        return at;
    };
    if ((which & 1) != 0) {
        for (const std::size_t at : places("ispe")) {
            if (at + 12 <= file.size()) {
                putBe32(&file[at + 4], width);
                putBe32(&file[at + 8], height);
            }
        }
    }
    if ((which & 2) != 0) {
        const auto idat = places("idat");
        if (!idat.empty() && idat[0] + 8 <= file.size()) {
            std::uint8_t* grid = &file[idat[0]];
            grid[2] = edit[5];  // rows - 1
            grid[3] = edit[6];  // columns - 1
            if ((grid[1] & 1) == 0) {
                putBe16(grid + 4, std::min<std::uint32_t>(width, 0xFFFF));
                putBe16(grid + 6, std::min<std::uint32_t>(height, 0xFFFF));
            }
        }
    }
    if ((which & 4) != 0) {
        for (const std::size_t at : places("iinf")) {
            if (at + 6 <= file.size() && file[at] == 0) {
                putBe16(&file[at + 4], (edit[7] << 8) | edit[8]);
            }
        }
    }
    if ((which & 8) != 0) {
        for (const std::size_t at : places("dimg")) {
            if (at + 4 <= file.size()) {
                putBe16(&file[at + 2], (edit[9] << 8) | edit[10]);
            }
        }
    }
    if ((which & 16) != 0) {
        for (const std::size_t at : places("irot")) {
            if (at < file.size()) {
                file[at] = edit[11] & 3;
            }
        }
    }
    return file;
}

inline int fuzzOne(const std::uint8_t* data, std::size_t size, HeifContainerEdits) {
    if (size < 1 + kHeifEditBytes) {
        return 0;
    }
    const std::vector<std::uint8_t> file =
        editHeif(data + 1, std::vector<std::uint8_t>(data + 1 + kHeifEditBytes, data + size));
    std::vector<std::uint8_t> input{data[0]};
    input.insert(input.end(), file.begin(), file.end());
    return fuzzOne(input.data(), input.size(), decodeHeifPhoto);
}

// What any metadata read must hold to: a rating in its range, each colour label once and in
// order, a refused block giving one warning and none of its values.
inline void checkMetadata(const PhotoMetadata& found, std::size_t mostWarnings) {
    if (found.rating && (*found.rating < -1 || *found.rating > 5)) {
        std::abort();
    }
    if (!std::is_sorted(found.colourLabels.begin(), found.colourLabels.end()) ||
        std::adjacent_find(found.colourLabels.begin(), found.colourLabels.end()) !=
            found.colourLabels.end()) {
        std::abort();
    }
    if (found.warnings.size() > mostWarnings) {
        std::abort();
    }
}

// XMP packets, as a sidecar or a container's block holds them: the input is the packet.
struct XmpPackets {};
inline constexpr XmpPackets xmpPackets{};

inline int fuzzOne(const std::uint8_t* data, std::size_t size, XmpPackets) {
    const PhotoMetadata found =
        xmpPacketMetadata(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.xmp");
    checkMetadata(found, 1);
    if (!found.warnings.empty() && (found.rating || !found.colourLabels.empty() ||
                                    !found.title.empty() || !found.keywords.empty())) {
        std::abort();
    }
    return 0;
}

// Photograph files of every kind whose metadata is read: the input is written to a file of the
// process's own (named without an extension, so no sidecar is looked for beside it) and read
// as a photograph.
struct MetadataFiles {};
inline constexpr MetadataFiles metadataFiles{};

// A new file of the process's own, named after `pattern` (ending in XXXXXX), removed when the
// process ends.
inline std::string newScratchFile(std::string pattern) {
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        std::abort();
    }
    ::close(fd);
    static std::vector<std::string> made;
    if (made.empty()) {
        std::atexit([] {
            for (const std::string& name : made) {
                std::remove(name.c_str());
            }
        });
    }
    made.push_back(pattern);
    return pattern;
}

inline const std::string& metadataScratchFile() {
    static const std::string name = newScratchFile("/tmp/quorlen-fuzz-metadata-XXXXXX");
    return name;
}

inline int fuzzOne(const std::uint8_t* data, std::size_t size, MetadataFiles) {
    const std::string& name = metadataScratchFile();
    {
        std::ofstream file(name, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const PhotoMetadata found = readPhotoMetadata(name);
    checkMetadata(found, 1);
    if (found.size && (found.size->width <= 0 || found.size->height <= 0)) {
        std::abort();
    }
    return 0;
}

// The walks over a JPEG's segments: the input is what follows its start-of-image marker. It is
// read as a file for its metadata (EXIF, XMP and extended XMP, the frame's size), its date and
// its picture data (which ends at the end-of-image marker found past the segments and scans),
// and in memory for its EXIF segment, whose orientation is then rewritten.
struct JpegSegments {};
inline constexpr JpegSegments jpegSegments{};

inline int fuzzOne(const std::uint8_t* data, std::size_t size, JpegSegments) {
    std::vector<std::uint8_t> jpeg{0xFF, 0xD8};
    jpeg.insert(jpeg.end(), data, data + size);
    const std::string& name = metadataScratchFile();
    {
        std::ofstream file(name, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(jpeg.data()),
                   static_cast<std::streamsize>(jpeg.size()));
    }
    const PhotoMetadata found = readPhotoMetadata(name);
    checkMetadata(found, 1);
    if (found.size && (found.size->width <= 0 || found.size->height <= 0)) {
        std::abort();
    }
    photographDateTaken(name);
    try {
        const std::vector<std::uint8_t> picture = readPictureData(name);
        if (picture.size() > jpeg.size() ||
            !std::equal(picture.begin(), picture.end(), jpeg.begin())) {
            std::abort();
        }
    } catch (const Error&) {
        // A file past the limits is refused; this one never is, but a refusal is no fault.
    }
    if (const auto segment = findJpegExif(jpeg)) {
        if (segment->at > jpeg.size() || segment->size > jpeg.size() - segment->at) {
            std::abort();
        }
    }
    // Only the orientation's two bytes may change.
    if (const auto turned = withExifOrientation(jpeg, 6)) {
        if (turned->size() != jpeg.size()) {
            std::abort();
        }
        std::size_t changed = 0;
        for (std::size_t i = 0; i < jpeg.size(); ++i) {
            changed += (*turned)[i] != jpeg[i] ? 1 : 0;
        }
        if (changed > 2) {
            std::abort();
        }
    }
    return 0;
}

// Label and caption templates, filled in from facts the input gives too: the first
// kTemplateFactBytes say the kind (label or caption), the rating, the date, its offset and the
// exposure values; the rest is the template's text.
struct LabelTemplates {};
inline constexpr LabelTemplates labelTemplates{};
inline constexpr std::size_t kTemplateFactBytes = 46;

template <typename T>
T takeBytes(const std::uint8_t*& at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    at += sizeof value;
    return value;
}

inline int fuzzOne(const std::uint8_t* data, std::size_t size, LabelTemplates) {
    if (size < kTemplateFactBytes) {
        return 0;
    }
    const std::uint8_t* at = data;
    const auto kind = (*at++ & 1) != 0 ? TemplateKind::Caption : TemplateKind::Label;
    PhotoMetadata metadata;
    metadata.rating = static_cast<int>(*at++ % 8) - 2;
    metadata.colourLabels = {ColourLabel::Red, ColourLabel::Purple};
    metadata.title = "Title";
    metadata.keywords = {"one", "two"};
    metadata.camera = "Camera";
    metadata.size = SizePair{4000, 3000};
    const DateTaken date{takeBytes<std::int64_t>(at), takeBytes<std::int32_t>(at)};
    metadata.exposureSeconds = takeBytes<double>(at);
    metadata.fNumber = takeBytes<double>(at);
    metadata.focalMm = takeBytes<double>(at);
    metadata.iso = takeBytes<std::int32_t>(at);
    metadata.focal35Mm = takeBytes<std::int32_t>(at);
    const std::string_view text(reinterpret_cast<const char*>(at), size - (at - data));
    std::optional<TextTemplate> parsed;
    try {
        parsed.emplace(text, kind);
    } catch (const Error&) {
        return 0;  // a template that is none is refused with its reason
    }
    for (const TextTemplate::Line& line : parsed->lines()) {
        for (const TextTemplate::Part& part : line) {
            if (part.field && !parsed->uses(part.text)) {
                std::abort();
            }
        }
    }
    const PhotoFacts photo{"/photos/day one/IMG_0001.jpg", 7, date, &metadata, date};
    const CaptionFacts caption{"day one", 12, date, date, 2, 5, "Portra 400", "", {}, "Roll 7"};
    const auto filled = parsed->fill([&](const TextTemplate::Part& field) {
        return kind == TemplateKind::Label ? photoFieldValue(field, photo)
                                           : captionFieldValue(field, caption);
    });
    // Every line is filled, also where no field has a value.
    const auto empty = parsed->fill([](const TextTemplate::Part&) { return std::string(); });
    if (filled.size() != parsed->lines().size() || empty.size() != filled.size()) {
        std::abort();
    }
    return 0;
}

// What a preset's settings read back as: the settings its text gives over the defaults, then
// written and read again, which must give the same text.
inline std::string presetRoundTrip(const StripSettings& settings) {
    const std::string text = presetText(settings);
    StripSettings again;
    try {
        again = applySettingValues(parsePresetText(text), StripSettings{}, BadValue::Refuse);
    } catch (const Error&) {
        std::abort();  // what is written is always read
    }
    if (presetText(again) != text) {
        std::abort();
    }
    return text;
}

// Preset files' text.
struct PresetTexts {};
inline constexpr PresetTexts presetTexts{};

inline int fuzzOne(const std::uint8_t* data, std::size_t size, PresetTexts) {
    SettingValues values;
    try {
        values = parsePresetText(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const Error&) {
        return 0;
    }
    const StripSettings kept = applySettingValues(values, StripSettings{}, BadValue::KeepDefault);
    const std::string text = presetRoundTrip(kept);
    try {
        // Refusing a bad value or giving what keeping the defaults gives.
        if (presetText(applySettingValues(values, StripSettings{}, BadValue::Refuse)) != text) {
            std::abort();
        }
    } catch (const Error&) {
    }
    return 0;
}

// compose's arguments: the input split at its NUL bytes, an argument "@" standing for a
// settings file of the harness's own. An input naming any other path with a "/" is left out,
// so that no file beyond the working folder is read as settings.
struct ComposeArguments {};
inline constexpr ComposeArguments composeArguments{};

inline const std::string& argumentsSettingsFile() {
    static const std::string name = [] {
        const std::string file = newScratchFile("/tmp/quorlen-fuzz-settings-XXXXXX");
        StripSettings settings = cli::commandLineDefaults();
        settings.caption = "From the file";
        settings.addCaption = true;
        std::ofstream(file) << presetText(settings) << "unknown=1\n";
        return file;
    }();
    return name;
}

inline int fuzzOne(const std::uint8_t* data, std::size_t size, ComposeArguments) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (input.find('/') != std::string_view::npos) {
        return 0;
    }
    std::vector<std::string> args;
    for (std::size_t start = 0;;) {
        const std::size_t end = input.find('\0', start);
        const std::string_view arg = input.substr(start, end - start);
        args.emplace_back(arg == "@" ? std::string_view(argumentsSettingsFile()) : arg);
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    constexpr int kProcessors = 4;
    cli::ComposeRequest request;
    try {
        request = cli::parseComposeArguments(args, kProcessors);
    } catch (const Error&) {
        return 0;  // refused, naming the option
    }
    if (request.jobs < 1 || request.jobs > kProcessors) {
        std::abort();
    }
    if (!request.help && request.paths.empty()) {
        std::abort();
    }
    presetRoundTrip(request.settings);
    return 0;
}

}  // namespace quorlen::fuzzing
