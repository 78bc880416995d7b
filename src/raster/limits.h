#pragma once

#include <cstdint>

namespace quorlen {

// The one table of limits on the work and memory that a file, a picture or a page may ask for.
// Every raster, reader and writer checks against it before allocating; tests shrink it with
// ScopedLimits.
struct Limits {
    // Any picture in memory.
    std::int64_t maxSide = 65535;
    std::int64_t maxPixels = std::int64_t{1} << 28;
    // A picture file as read into memory; a photograph is far smaller.
    std::uint64_t maxFileBytes = std::uint64_t{1} << 30;
    // A page that the layout may give.
    std::int64_t maxPageSide = 30000;
    std::int64_t maxPagePixels = std::int64_t{1} << 28;

    // Pictures this small pass however few bytes declare them: flat ones compress that well.
    std::int64_t freeDeclaredPixels = std::int64_t{1} << 20;
    // Embedded ICC profiles: real ones are kilobytes, those with large tables megabytes.
    std::uint64_t maxColourProfileBytes = std::uint64_t{1} << 24;
    // EXIF data handed to libexif (a whole JPEG file, for its orientation); larger means none.
    std::uint64_t maxExifBytes = std::uint64_t{1} << 26;
    // The start of a photograph file searched for the date it was taken: EXIF blocks sit there.
    std::uint64_t dateHeadBytes = 256 * 1024;
    // An XMP packet or sidecar: real ones are a few kilobytes, those with previews or an edit
    // history embedded a few megabytes; larger means none, with a warning.
    std::uint64_t maxXmpBytes = std::uint64_t{1} << 24;
    // Exiv2's XMP toolkit takes time in the square of a packet's namespaces and of the
    // properties under one node (16,384 namespaces take 23 seconds): a packet may declare this
    // many namespaces and hold this many tags and attributes together. Real packets declare a
    // few dozen namespaces; a long edit history holds a few thousand properties.
    std::int64_t maxXmpNamespaces = 256;
    std::int64_t maxXmpMarkup = 16384;
    // All the XMP of one photograph together (its packets, the parts of an extended packet,
    // compressed text as it inflates, and its sidecar) keeps within the three limits above, in
    // at most this many packets: a file of many packets that each pass costs no more than one
    // packet at the limits. Real photographs have one or two, and a sidecar.
    std::int64_t maxXmpPackets = 64;
    // The entries of a photograph's folder looked through for a sidecar named in another letter
    // case; in a folder of more, only the usual spellings are found.
    std::int64_t maxSidecarFolderEntries = 1 << 18;
    // A settings file: a real one is a few hundred bytes.
    std::uint64_t maxPresetBytes = 64 * 1024;

    // JPEG: scans of a progressive file, the decoder's own memory, and how many pixels a byte of
    // data may stand for beyond the free pixels (even a flat picture needs a byte for every
    // few hundred).
    int maxJpegScans = 500;
    // Every scan makes the decoder pass over each block it covers, so a small file of many
    // scans can ask for hours: the blocks of all scans together are bounded, a refinement of AC
    // coefficients counting several times over for the coefficients it visits. A usual scan
    // script at the largest picture needs half of this.
    std::int64_t maxJpegScanBlocks = std::int64_t{1} << 28;
    long maxJpegDecoderMemory = 1L << 30;
    std::int64_t jpegPixelsPerByte = 1024;
    // Arithmetic coding takes a flat picture down to a few bytes, but a photograph still needs a
    // byte for every few hundred pixels and a smooth gradient one for a few thousand.
    std::int64_t jpegArithmeticPixelsPerByte = 16384;
    // JPEG XL: the samples (pixels times channels) of the frames decoded for a picture (the
    // layers of a still, those of an animation's first frame), each counted at least at the
    // canvas it is blended on and at least at the smallest amount here. libjxl decodes some 30
    // million samples a second on one processor; one RGB frame of 89 megapixels fills this.
    std::int64_t jxlWorkSamples = std::int64_t{1} << 28;
    std::int64_t jxlFrameSamples = std::int64_t{1} << 16;
    // What libjxl may allocate through our memory manager, and what blending layers may need.
    std::uint64_t maxJxlDecoderMemory = std::uint64_t{1} << 30;
    // GIF: one byte of LZW data stands for a few thousand pixels at most.
    std::int64_t gifPixelsPerByte = 4096 * 8 / 9;
    // GIF files store their sides in 16 bits.
    std::int64_t gifMaxSide = 65535;
    // The GIF writer's nearest-entry table (2 bytes x 2^24 colours); below it each pixel searches.
    std::int64_t gifColourCacheBytes = std::int64_t{2} << 24;
    // OpenJPEG keeps 4 bytes per sample of every component.
    std::int64_t jpeg2000MaxSamples = std::int64_t{1} << 27;
    // Encoding a page as JPEG 2000 takes some 21 bytes a pixel at its peak, the page included;
    // larger pages would need more than 4 GB.
    std::int64_t jpeg2000MaxWritePixels = 160'000'000;
    // HEIF and AVIF. A camera's file has a few hundred items at most (the tiles of the picture
    // and of its gain map, thumbnails, depth, metadata); libheif's reading of the item table
    // takes time in the square of their number.
    std::int64_t heifMaxItems = 2048;
    // The coded pictures one picture is made of: a camera's grid has at most a few hundred
    // tiles (a 48-megapixel photograph has 192 of 512 x 512).
    std::int64_t heifMaxTiles = 1024;
    // The pixels a picture's decoding may go through: each coded picture, and a quarter of the
    // picture for each canvas, turn and crop (copies, cheaper than decoding). As many as the
    // largest picture: a turned 108-megapixel phone photograph passes, a turned or cropped
    // picture coded at the largest size does not.
    std::int64_t heifMaxDecodedPixels = std::int64_t{1} << 28;
    // The extents that locate items' data (a camera's file has one or two an item; one may take
    // no byte of the file, so they are counted as declared) and the items that references name
    // (a grid names its tiles, each thumbnail, alpha plane and metadata item its picture).
    std::int64_t heifMaxExtents = std::int64_t{1} << 16;
    std::int64_t heifMaxReferences = 16384;
    // What the photographs decoded at once may hold together (memorybudget.h): the largest
    // picture decoded in colour holds some 1.5 GB at its peak, so one always fits.
    std::int64_t decodeMemoryBytes = std::int64_t{2} << 30;
    // Paint Shop Pro channels: the most an unpacked channel may be per packed byte.
    std::int64_t runLengthExpansion = 128;
    std::int64_t deflateExpansion = 1032;
    // Metafiles are painted on a canvas of bounded size, with a bounded object table.
    std::int64_t metafileCanvasSide = 16384;
    std::int64_t metafileCanvasPixels = std::int64_t{1} << 24;
    std::int64_t metafileMaxObjects = 65536;
    // Beyond that canvas, as many pixels as a 1-bit bitmap of the file's size could hold.
    std::int64_t metafilePixelsPerByte = 8;
    // The pixels that all drawing records of a metafile may paint together (each record counts
    // a few hundred besides): sixteen times the largest picture.
    std::int64_t metafileWorkPixels = std::int64_t{1} << 32;
};

// The limits in force.
const Limits& limits();

// Puts other limits in force for as long as it lives; for tests, set before any work starts.
class ScopedLimits {
public:
    explicit ScopedLimits(const Limits& replacement);
    ~ScopedLimits();
    ScopedLimits(const ScopedLimits&) = delete;
    ScopedLimits& operator=(const ScopedLimits&) = delete;

private:
    Limits m_previous;
};

// Throws Error naming the size when a raster of w x h pixels is negative or over the limits.
void checkImageSize(std::int64_t w, std::int64_t h);

// A size declared in a file's header, checked before anything of that size is made: within the
// picture limits, and no more pixels than `availableBytes` of data can fill at
// `pixelsPerByte` (pictures up to `freePixels` always pass). Returns false when the data is too
// short, so that the reader refuses the file with its own message.
[[nodiscard]] bool declaredSizeFits(std::int64_t w, std::int64_t h, std::uint64_t availableBytes,
                                    std::int64_t pixelsPerByte, std::int64_t freePixels = 0);

}  // namespace quorlen
