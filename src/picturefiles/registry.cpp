/*
 * Two tables drive everything here: one of codecs, which says how each format is read and written,
 * and one of extensions, which names a codec by string. The extension table is turned into a
 * registry on first use, each name being resolved to the address of its codec, and that registry
 * answers which reader an extension gets and what an open dialog lists. Writing bypasses the
 * registry: the writer lookup, the size check and the save dialog's text go to the codec table
 * directly. An extension can therefore be readable without being writable, as "j2k" is.
 */
#include "picturefiles/registry.h"

#include <algorithm>
#include <stdexcept>

#include "picturefiles/readers/readers.h"
#include "picturefiles/writers/writers.h"
#include "raster/error.h"

namespace quorlen {
namespace {

// GraphicsMagick decodes these with the coder named here, never one guessed from the contents.
PictureReadFn magick(const char* coder) {
    // The lambda keeps only the pointer, so the coder name must outlive the codec table; the
    // string literals passed below do.
    return [coder](Bytes bytes) { return readWithMagick(bytes, coder, coder); };
}

// The table's writer is a bare function pointer and cannot carry captured state, so the encoder is
// a template argument. Each instantiation is a function of its own with the table's signature,
// dropping the context its encoder has no use for.
template <void (*encode)(const Raster&, ByteSink&)>
void plain(const Raster& picture, const WriteContext&, ByteSink& out) {
    encode(picture, out);
}

void metafile(const Raster& picture, const WriteContext& context, ByteSink& out) {
    writeEmf(picture, context.screen, out);
}

// Formats that record a resolution.
template <void (*encode)(const Raster&, ByteSink&, std::int32_t)>
void withResolution(const Raster& picture, const WriteContext& context, ByteSink& out) {
    // The resolution is passed on unchanged, including the 0 that stands for the screen's pixels.
    encode(picture, out, context.resolution);
}

// The save dialog offers the formats that have a save description, in this order.
const std::vector<PictureCodec>& codecTable() {
    // Built on the first call and never changed afterwards. The registry and the lookups hand out
    // pointers into this vector, which stay valid because it cannot grow. Fields are given by
    // position, so a format that is only read needs nullptr, {}, {} to reach its photograph
    // reader.
    static const std::vector<PictureCodec> codecs = {
        {"JPEG",
         readJpeg,
         withResolution<writeJpeg>,
         {"jpg", "jpeg", "jpe", "jfif"},
         "JPEG Image",
         decodeJpegPhoto},
        {"JPEG 2000",
         readJpeg2000,
         plain<writeJp2>,
         {"jp2"},
         "JPEG2000",
         nullptr,
         &Limits::jpeg2000MaxWritePixels},
        {"PNG", readPng, withResolution<writePng>, {"png"}, "PNG Image"},
        {"GIF", readGif, plain<writeGif>, {"gif"}, "GIF Image"},
        {"BMP", readBmp, plain<writeBmp>, {"bmp"}, "Windows Bitmap"},
        {"Targa", readTarga, plain<writeTga>, {"tga"}},
        {"Metafile", readMetafile, metafile, {"emf"}},
        {"Icon", magick("ICO")},
        {"TIFF", [](Bytes bytes) { return readTiff(bytes); }},
        {"EPS", readEps},
        {"PCX", magick("PCX")},
        {"RLA", magick("RLA")},
        {"SGI", magick("SGI")},
        {"Photoshop", readPhotoshop},
        {"Anymap", magick("PNM")},
        {"Autodesk", readAutodeskCel},
        {"Photo CD", magick("PCD")},
        {"Dr. Halo", magick("CUT")},
        {"Paint Shop Pro", readPaintShopPro},
        {"HEIF", readHeif, nullptr, {}, {}, decodeHeifPhoto},
        {"WebP", readWebp, nullptr, {}, {}, decodeWebpPhoto},
        {"JPEG XL", readJxl, nullptr, {}, {}, decodeJxlPhoto},
        {"RAW", readRaw, nullptr, {}, {}, decodeRawPhoto, nullptr, decodeRawPhotoFile},
    };
    return codecs;
}

// Finds a codec by its exact name, case and spaces included. Only the extension table's names come
// through here, so a miss is a mistake in the tables rather than bad input, hence logic_error
// instead of Error.
const PictureCodec& codec(std::string_view name) {
    for (const PictureCodec& c : codecTable()) {
        if (c.name == name) {
            return c;
        }
    }
    throw std::logic_error("no picture codec named " + std::string(name));
}

// One row of the extension table. The views point at string literals, and AddPictureFormat copies
// the texts when the registry is filled.
struct Entry {
    std::string_view extension;
    std::string_view description;
    // Must equal a name in codecTable(), or filling the registry throws.
    std::string_view codec;
    std::string_view mimeType = {};  // photographs only
};

// Every entry in registration order: the newest entry for an extension decides its reader and
// file dialogs list them newest first.
constexpr Entry kEntries[] = {
    {"wmf", "Metafiles", "Metafile"},
    {"emf", "Enhanced Metafiles", "Metafile"},
    {"ico", "Icons", "Icon"},
    {"bmp", "Bitmaps", "BMP"},
    {"jpeg", "JPEG Image File", "JPEG", "image/jpeg"},
    {"jpg", "JPEG Image File", "JPEG", "image/jpeg"},
    {"bmp", "Windows bitmaps", "BMP"},
    {"ico", "Windows icons", "Icon"},
    {"wmf", "Windows metafiles", "Metafile"},
    {"emf", "Windows enhanced meta files", "Metafile"},
    {"jfif", "JFIF images", "JPEG", "image/jpeg"},
    {"jpg", "JPG images", "JPEG", "image/jpeg"},
    {"jpe", "JPE images", "JPEG", "image/jpeg"},
    {"jpeg", "JPEG images", "JPEG", "image/jpeg"},
    {"rle", "Run length encoded Windows bitmaps", "BMP"},
    {"dib", "Device independant Windows bitmaps", "BMP"},
    {"win", "Truevision images", "Targa"},
    {"vst", "Truevision images", "Targa"},
    {"vda", "Truevision images", "Targa"},
    {"tga", "Truevision images", "Targa"},
    {"icb", "Truevision images", "Targa"},
    {"tiff", "Macintosh TIFF images", "TIFF"},
    {"tif", "PC TIF images", "TIFF"},
    {"fax", "GFI fax images", "TIFF"},
    {"eps", "Encapsulated Postscript images", "EPS"},
    {"pcx", "ZSoft Paintbrush images", "PCX"},
    {"pcc", "ZSoft Paintbrush images", "PCX"},
    {"scr", "Word 5.x screen capture images", "PCX"},
    {"rpf", "Alias/Wavefront images", "RLA"},
    {"rla", "Alias/Wavefront images", "RLA"},
    {"sgi", "SGI true color images", "SGI"},
    {"rgba", "SGI true color images with alpha", "SGI"},
    {"rgb", "SGI true color images", "SGI"},
    {"bw", "SGI black/white images", "SGI"},
    {"psd", "Photoshop images", "Photoshop"},
    {"pdd", "Photoshop images", "Photoshop"},
    {"ppm", "Portable pixel map images", "Anymap"},
    {"pgm", "Portable gray map images", "Anymap"},
    {"pbm", "Portable bitmap images", "Anymap"},
    {"cel", "Autodesk images", "Autodesk"},
    {"pic", "Autodesk images", "Autodesk"},
    {"pcd", "Kodak Photo-CD images", "Photo CD"},
    {"gif", "CompuServe images", "GIF"},
    {"cut", "Dr. Halo images", "Dr. Halo"},
    {"psp", "Paintshop Pro images", "Paint Shop Pro"},
    {"png", "Portable network graphic images", "PNG"},
    {"png", "Portable Network Graphics", "PNG"},
    {"jp2", "JPEG 2000 Image", "JPEG 2000"},
    {"j2k", "JPEG 2000 Image", "JPEG 2000"},
    {"jpc", "JPEG 2000 Image", "JPEG 2000"},
    {"gif", "GIF Image", "GIF"},
    // Photographs of today's phones, cameras and editors.
    {"heic", "HEIC images", "HEIF", "image/heif"},
    {"heif", "HEIF images", "HEIF", "image/heif"},
    {"hif", "HEIF images", "HEIF", "image/heif"},
    {"avif", "AVIF images", "HEIF", "image/avif"},
    {"webp", "WebP images", "WebP", "image/webp"},
    {"jxl", "JPEG XL images", "JPEG XL", "image/jxl"},
    {"dng", "Digital negatives", "RAW", "image/x-adobe-dng"},
    {"cr2", "Canon raw images", "RAW", "image/x-canon-cr2"},
    {"cr3", "Canon raw images", "RAW", "image/x-canon-cr3"},
    {"crw", "Canon raw images", "RAW", "image/x-canon-crw"},
    {"nef", "Nikon raw images", "RAW", "image/x-nikon-nef"},
    {"nrw", "Nikon raw images", "RAW", "image/x-nikon-nrw"},
    {"arw", "Sony raw images", "RAW", "image/x-sony-arw"},
    {"srf", "Sony raw images", "RAW", "image/x-sony-srf"},
    {"sr2", "Sony raw images", "RAW", "image/x-sony-sr2"},
    {"orf", "Olympus raw images", "RAW", "image/x-olympus-orf"},
    {"rw2", "Panasonic raw images", "RAW", "image/x-panasonic-rw2"},
    {"raf", "Fujifilm raw images", "RAW", "image/x-fuji-raf"},
    {"pef", "Pentax raw images", "RAW", "image/x-pentax-pef"},
    {"srw", "Samsung raw images", "RAW", "image/x-samsung-srw"},
    {"raw", "Camera raw images", "RAW", "image/x-panasonic-rw"},
    {"rwl", "Leica raw images", "RAW", "image/x-leica-rwl"},
    {"3fr", "Hasselblad raw images", "RAW", "image/x-hasselblad-3fr"},
    {"iiq", "Phase One raw images", "RAW", "image/x-phaseone-iiq"},
    {"x3f", "Sigma raw images", "RAW", "image/x-sigma-x3f"},
    {"mrw", "Minolta raw images", "RAW", "image/x-minolta-mrw"},
    {"erf", "Epson raw images", "RAW", "image/x-epson-erf"},
    {"kdc", "Kodak raw images", "RAW", "image/x-kodak-kdc"},
    {"dcr", "Kodak raw images", "RAW", "image/x-kodak-dcr"},
    {"mos", "Leaf raw images", "RAW", "image/x-leaf-mos"},
};

// Adds the rows in table order, which the newest-first searches depend on. For "jpg", added twice,
// the later row "JPG images" is the one found.
PictureFormats makeRegistry() {
    PictureFormats formats;
    for (const Entry& e : kEntries) {
        formats.AddPictureFormat(e.extension, e.description, codec(e.codec), e.mimeType);
    }
    return formats;
}

}  // namespace

std::span<const PictureCodec> pictureCodecs() {
    return codecTable();
}

void checkWritableSize(std::string_view extension, std::int64_t w, std::int64_t h) {
    // An extension without a writer passes silently, as does a format without a limit of its own,
    // so returning from here does not mean the picture can be saved.
    const PictureCodec* codec = findPictureWriter(extension);
    if (codec == nullptr || codec->maxWritePixels == nullptr) {
        return;
    }
    // The codec holds a pointer to a member of Limits, not a number, so the limit is read from
    // limits() at each check.
    const std::int64_t most = limits().*(codec->maxWritePixels);
    // A picture of exactly the limit is still accepted.
    if (w * h > most) {
        throw Error("A picture of " + std::to_string(w) + " x " + std::to_string(h) +
                    " pixels is too large to save as " + std::string(codec->name) + " (at most " +
                    std::to_string(most) + " pixels)");
    }
}

const PictureCodec* findPictureWriter(std::string_view extension) {
    // Takes the dot off, so the result of fileExtension can be passed as it is. An extension of
    // "." becomes empty and matches no codec.
    if (extension.starts_with('.')) {
        extension.remove_prefix(1);
    }
    const std::string wanted = asciiLower(extension);
    for (const PictureCodec& c : codecTable()) {
        for (std::string_view written : c.writtenExtensions) {
            if (written == wanted) {
                return &c;
            }
        }
    }
    return nullptr;
}

std::string saveFilterText() {
    std::string text;
    for (const PictureCodec& c : codecTable()) {
        // Targa and Metafile have writers but no save description: they are left out here, yet
        // findPictureWriter still finds them.
        if (c.saveDescription.empty()) {
            continue;
        }
        // A codec with a save description must list at least one written extension, as front() on
        // an empty list is undefined. Only the first is shown: JPEG offers *.jpg, though "jpe" is
        // written too.
        const std::string pattern = "*." + std::string(c.writtenExtensions.front());
        if (!text.empty()) {
            text += '|';
        }
        text += std::string(c.saveDescription) + " (" + pattern + ")|" + pattern;
    }
    return text;
}

std::string asciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // Compares plain character ranges instead of asking the locale, so the result is the same
        // everywhere and the bytes of UTF-8 letters stay as they are.
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

std::string fileExtension(std::string_view name) {
    const auto separator = name.find_last_of("/\\:");
    const auto dot = name.rfind('.');
    // Without a separator its position is npos, the largest value, and the bare comparison would
    // find each dot before it. In "scans.old/page" the dot at 5 precedes the separator at 9, so
    // there is no extension.
    if (dot == std::string_view::npos || (separator != std::string_view::npos && dot < separator)) {
        return {};
    }
    return std::string(name.substr(dot));
}

std::string unknownExtensionMessage(std::string_view fileName) {
    const std::string extension = fileExtension(fileName);
    // The dot is already in the message, so the extension's own is cut off: "a.XYZ" gives
    // "(.XYZ)". A name without an extension and one ending in a dot both give "(.)".
    return "Unknown picture file extension (." +
           (extension.empty() ? std::string() : extension.substr(1)) + ")";
}

void PictureFormats::AddPictureFormat(std::string_view extension, std::string_view description,
                                      const PictureCodec& codec, std::string_view mimeType) {
    // The codec is kept by address, so it must outlive this object. Nothing is replaced when the
    // extension is already present; the older entry stays and is still listed in the dialogs.
    m_entries.push_back(
        {asciiLower(extension), std::string(description), &codec, std::string(mimeType)});
}

// A leading dot is not removed here, unlike in findPictureWriter, so ".png" finds nothing. The
// returned pointer goes into the vector and may dangle after another AddPictureFormat.
const PictureFormat* PictureFormats::FindPictureReader(std::string_view extension) const {
    const std::string wanted = asciiLower(extension);
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        if (it->extension == wanted) {
            return &*it;
        }
    }
    return nullptr;
}

std::string PictureFormats::FormatFilterText(ReaderKind kind) const {
    std::string descriptions;
    std::string patterns;
    int taken = 0;
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        // Having a photograph reader is what makes an entry a photograph; the MIME type is not
        // consulted.
        if (kind == ReaderKind::Photographs && it->codec->readPhoto == nullptr) {
            continue;
        }
        // Counts only the entries kept, so a skipped one leaves no stray separator.
        if (taken++ > 0) {
            descriptions += '|';
            patterns += ';';
        }
        descriptions += it->description + " (*." + it->extension + ")|*." + it->extension;
        patterns += "*." + it->extension;
    }
    // The combined entry comes first, and only when there is more than one to combine. Entries "a"
    // and then "b" give "All (*.b;*.a)|*.b;*.a|" followed by b's and a's own pairs. With no entry
    // the text is empty.
    if (taken > 1) {
        return "All (" + patterns + ")|" + patterns + "|" + descriptions;
    }
    return descriptions;
}

const PictureFormats& pictureFormats() {
    // Filling the registry builds the codec table first, so at exit the codecs are destroyed after
    // the entries that point to them.
    static const PictureFormats registry = makeRegistry();
    return registry;
}

}  // namespace quorlen
