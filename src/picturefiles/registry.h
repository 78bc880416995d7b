#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "raster/picture.h"

namespace quorlen {

// The decoders that registry entries name.
enum class PictureReader {
    Metafile,
    Icon,
    Bitmap,
    Jpeg,
    Targa,
    Tiff,
    Eps,
    Pcx,
    Rla,
    Sgi,
    Photoshop,
    Anymap,
    AutodeskCel,
    PhotoCd,
    Gif,
    HaloCut,
    PaintShopPro,
    Png,
    Jpeg2000,
};

// Which entries a filter text covers.
enum class ReaderKind { AnyPicture, JpegOnly };

struct PictureFormat {
    std::string extension;  // lower-case, without the dot
    std::string description;
    PictureReader reader;
};

// The ordered table of formats; the newest entry for an extension decides its reader.
class PictureFormats {
public:
    void AddPictureFormat(std::string_view extension, std::string_view description,
                          PictureReader reader);
    // The reader of the newest entry with this extension (compared lower-cased), if any.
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

// Decodes a file's bytes with the given reader; throws Error for contents it cannot read.
std::unique_ptr<Picture> readPicture(PictureReader reader, std::span<const std::uint8_t> bytes);

}  // namespace quorlen
