#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "picturefiles/photograph.h"
#include "raster/limits.h"
#include "raster/picture.h"
#include "raster/raster.h"
#include "raster/screen.h"

namespace quorlen {

// What a writer may need besides the picture.
struct WriteContext {
    ScreenMetrics screen;
    std::int32_t resolution = 0;  // dots per inch of a page for print; 0 for the screen's pixels
};

// Decodes a whole file's bytes; throws Error for contents it cannot read.
using PictureReadFn = std::function<std::unique_ptr<Picture>(std::span<const std::uint8_t>)>;
class ByteSink;
class RegularFile;
// Decodes a photograph reading only the parts of its file it needs, at a reduced size where the
// format allows; throws Error for contents it cannot read.
using PhotoFileReadFn = DecodedPhoto (*)(RegularFile& file, std::int32_t minSide);
// Encodes a picture as the bytes of a file, handed to the sink as they are made.
using PictureWriteFn = void (*)(const Raster&, const WriteContext&, ByteSink&);

// One picture format: how it is read, and how it is written where we write it.
struct PictureCodec {
    std::string_view name;
    PictureReadFn read;
    PictureWriteFn write = nullptr;
    // The extensions saved in this format, compared lower-cased.
    std::vector<std::string_view> writtenExtensions = {};
    // The save dialog's entry for the format (with the first written extension); empty when
    // the dialog does not offer it.
    std::string_view saveDescription = {};
    // Photographs enter the file list; other pictures serve as backgrounds and previews. Their
    // reader can decode a reduced size and tells the photograph's orientation.
    PhotoReadFn readPhoto = nullptr;
    // The limit on the pixels of a picture written in this format, where its encoder needs more
    // memory than the page limits allow for.
    std::int64_t Limits::*maxWritePixels = nullptr;
    // Where set, photographs are read through this instead of readPhoto, from the file itself:
    // a raw file's preview is a small part of it.
    PhotoFileReadFn readPhotoFile = nullptr;
};

// Every codec, in the order the save dialog offers those it offers.
std::span<const PictureCodec> pictureCodecs();
// The codec that writes files with this extension (dot optional, any case), if any.
const PictureCodec* findPictureWriter(std::string_view extension);
// Throws Error when a picture of w x h pixels is too large to be written with this extension.
void checkWritableSize(std::string_view extension, std::int64_t w, std::int64_t h);
// The save dialog's filter text: "JPEG Image (*.jpg)|*.jpg|...".
std::string saveFilterText();

// Which entries a filter text covers.
enum class ReaderKind { AnyPicture, Photographs };

struct PictureFormat {
    std::string extension;  // lower-case, without the dot
    std::string description;
    const PictureCodec* codec;
    // The MIME type under which desktops know a photograph format's files, so that the desktop
    // entry offers to open them; empty for the other formats. Never an alias (image/heic is
    // image/heif to shared-mime-info): desktops give files the type's own name, and GLib would
    // rank an entry that lists the alias ahead of the viewers that list the name.
    std::string mimeType = {};
};

// The ordered table of formats; the newest entry for an extension decides its reader.
class PictureFormats {
public:
    void AddPictureFormat(std::string_view extension, std::string_view description,
                          const PictureCodec& codec, std::string_view mimeType = {});
    // The newest entry with this extension (compared lower-cased), if any.
    const PictureFormat* FindPictureReader(std::string_view extension) const;
    // The filter text of a file dialog for the entries of that kind, newest first.
    std::string FormatFilterText(ReaderKind kind) const;

    std::span<const PictureFormat> entries() const { return m_entries; }

private:
    std::vector<PictureFormat> m_entries;
};

// The registry with every format the program reads, filled once on first use.
const PictureFormats& pictureFormats();

// Lower-cases the letters A to Z only.
std::string asciiLower(std::string_view text);

// The extension of a file name: from the last "." after the last path separator to the end,
// dot included; empty when there is none.
std::string fileExtension(std::string_view name);

// "Unknown picture file extension (.%s)" for a file name, with the extension as written.
std::string unknownExtensionMessage(std::string_view fileName);

}  // namespace quorlen
