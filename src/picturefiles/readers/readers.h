#pragma once

// The decoders behind the format registry. Each takes a whole file's bytes and returns a new
// picture, or throws Error with a message for the user.

#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "picturefiles/photograph.h"
#include "raster/error.h"
#include "raster/picture.h"
#include "raster/regularfile.h"

namespace quorlen {

using Bytes = std::span<const std::uint8_t>;

[[noreturn]] inline void invalidFormat(const char* shortName) {
    throw Error(std::string("Cannot load image. Invalid or unexpected ") + shortName +
                " image format.");
}

// A file that asks for more work than any picture within the limits needs.
[[noreturn]] inline void workLimitExceeded(const char* shortName) {
    throw Error(std::string("Cannot load image. The ") + shortName +
                " image exceeds the work limit for a picture.");
}

// A file whose decoding would need more memory than the decoder may have.
[[noreturn]] inline void memoryLimitExceeded(const char* shortName) {
    throw Error(std::string("Cannot load image. The ") + shortName +
                " image exceeds the memory limit for a picture.");
}

// Hands a reader's share of the decoding memory (reserveDecoding) on to the picture it made, cut
// to what the picture keeps: its `ownPerPixel` bytes a pixel and a copy (keptDecodingBytes).
// Whatever else the decoding held must be freed first.
template <class P>
std::unique_ptr<P> holding(std::unique_ptr<P> picture, MemoryReservation memory,
                           std::int64_t ownPerPixel) {
    memory.shrinkTo(keptDecodingBytes(picture->width(), picture->height(), ownPerPixel));
    picture->holdMemory(std::move(memory));
    return picture;
}

std::unique_ptr<Picture> readJpeg(Bytes bytes);
// Photographs: decoded at a reduced size where the format allows, with their orientation.
DecodedPhoto decodeJpegPhoto(Bytes bytes, std::int32_t minSide);
DecodedPhoto decodeHeifPhoto(Bytes bytes, std::int32_t minSide);
DecodedPhoto decodeWebpPhoto(Bytes bytes, std::int32_t minSide);
DecodedPhoto decodeJxlPhoto(Bytes bytes, std::int32_t minSide);
DecodedPhoto decodeRawPhoto(Bytes bytes, std::int32_t minSide);
// The same reading only what LibRaw asks for (the headers and the preview) where the preview
// will do, and the whole file only where LibRaw cannot read it.
DecodedPhoto decodeRawPhotoFile(RegularFile& file, std::int32_t minSide);
// A HEIF file's EXIF item, from its TIFF header on, read without the picture data; empty when
// it has none or it cannot be read.
std::vector<std::uint8_t> heifExifBlock(RegularFile& file);
// What a HEIF file's header holds for its primary picture, read without the picture data: its
// EXIF item (from the TIFF header on), its XMP items, and its size as shown (its turns and crops
// applied, as libheif gives it); parts left empty where it has none or they cannot be read.
struct HeifHeader {
    std::vector<std::uint8_t> exif;
    std::vector<std::string> xmp;
    // An XMP item larger than the limits, left unread.
    bool xmpTooLarge = false;
    std::int32_t width = 0;
    std::int32_t height = 0;
    // The pictures of its image sequence (its first picture track's samples); 1 for a still.
    std::uint32_t frames = 1;
};
HeifHeader readHeifHeader(RegularFile& file);
// The same at full size, as pictures (orientation not applied), for backgrounds and convert.
std::unique_ptr<Picture> readHeif(Bytes bytes);
std::unique_ptr<Picture> readWebp(Bytes bytes);
std::unique_ptr<Picture> readJxl(Bytes bytes);
std::unique_ptr<Picture> readRaw(Bytes bytes);
std::unique_ptr<Picture> readPng(Bytes bytes);
std::unique_ptr<Picture> readGif(Bytes bytes);
std::unique_ptr<Picture> readTiff(Bytes bytes, const char* shortName = "TIFF");
std::unique_ptr<Picture> readEps(Bytes bytes);
std::unique_ptr<Picture> readJpeg2000(Bytes bytes);
std::unique_ptr<Picture> readPhotoshop(Bytes bytes);
std::unique_ptr<Picture> readAutodeskCel(Bytes bytes);
std::unique_ptr<Picture> readPaintShopPro(Bytes bytes);
std::unique_ptr<Picture> readEnhancedMetafile(Bytes bytes);
// Windows metafiles and Enhanced Metafiles, told apart by their headers.
std::unique_ptr<Picture> readMetafile(Bytes bytes);
// Formats decoded by GraphicsMagick with the coder forced, never guessed from the contents;
// `ignoreAlpha` reads a fourth channel that is not alpha as padding.
std::unique_ptr<Picture> readWithMagick(Bytes bytes, const char* coder, const char* shortName,
                                        bool ignoreAlpha = false);
// Windows bitmaps and Truevision Targa files: GraphicsMagick, except where it reads them wrong
// (16-bit bitmaps, 32-bit files whose fourth byte is padding).
std::unique_ptr<Picture> readBmp(Bytes bytes);
std::unique_ptr<Picture> readTarga(Bytes bytes);

// Bounds-checked reading of a file held in memory; running past the end is a format error.
class ByteReader {
public:
    ByteReader(Bytes bytes, const char* shortName) : m_bytes(bytes), m_name(shortName) {}

    std::size_t size() const { return m_bytes.size(); }
    std::size_t position() const { return m_position; }
    std::size_t remaining() const { return m_bytes.size() - m_position; }
    void seek(std::uint64_t position) {
        if (position > m_bytes.size()) {
            fail();
        }
        m_position = static_cast<std::size_t>(position);
    }
    void skip(std::uint64_t count) {
        if (count > remaining()) {
            fail();
        }
        m_position += static_cast<std::size_t>(count);
    }
    Bytes take(std::uint64_t count) {
        if (count > remaining()) {
            fail();
        }
        Bytes out = m_bytes.subspan(m_position, static_cast<std::size_t>(count));
        m_position += static_cast<std::size_t>(count);
        return out;
    }
    std::uint8_t u8() { return take(1)[0]; }
    std::uint16_t u16le() {
        const Bytes b = take(2);
        return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
    }
    std::uint32_t u32le() {
        const Bytes b = take(4);
        return std::uint32_t{b[0]} | (std::uint32_t{b[1]} << 8) | (std::uint32_t{b[2]} << 16) |
               (std::uint32_t{b[3]} << 24);
    }
    std::uint16_t u16be() {
        const Bytes b = take(2);
        return static_cast<std::uint16_t>((b[0] << 8) | b[1]);
    }
    std::uint32_t u32be() {
        const Bytes b = take(4);
        return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) |
               (std::uint32_t{b[2]} << 8) | std::uint32_t{b[3]};
    }
    std::int32_t i32le() { return static_cast<std::int32_t>(u32le()); }
    std::int16_t i16le() { return static_cast<std::int16_t>(u16le()); }

    [[noreturn]] void fail() const { invalidFormat(m_name); }

private:
    Bytes m_bytes;
    const char* m_name;
    std::size_t m_position = 0;
};

}  // namespace quorlen
