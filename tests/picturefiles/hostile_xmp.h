#pragma once

// Photographs whose XMP asks the metadata readers for far more work or memory than the picture
// is worth: packets of many namespaces in the places raw files keep them, many packets that each
// pass on their own, and compressed text that inflates a thousandfold. Made at run time from a
// small flat picture, so that the tests can make them at any size.

#include <webp/encode.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "hostile_files.h"

namespace quorlen::testing_support {

inline void putBe32(FileBytes& out, std::uint32_t v) {
    putBe16(out, v >> 16);
    putBe16(out, v & 0xFFFF);
}

inline void append(FileBytes& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
}

// An XMP packet with a rating and a title, `extra` inside its description's element.
inline std::string xmpPacket(int rating, const std::string& title, const std::string& attributes,
                             const std::string& elements = "") {
    return "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
           "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
           "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
           "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmp:Rating=\"" +
           std::to_string(rating) + "\"" + attributes + "><dc:title><rdf:Alt><rdf:li " +
           "xml:lang=\"x-default\">" + title + "</rdf:li></rdf:Alt></dc:title>" + elements +
           "</rdf:Description></rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>";
}

// A packet declaring `count` namespaces, each on an element of its own, under `uri`N/.
inline std::string xmpWithNamespaces(int count, const std::string& uri) {
    std::string elements;
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        elements += "<q" + n + ":a xmlns:q" + n + "=\"" + uri + n + "/\">1</q" + n + ":a>";
    }
    return xmpPacket(5, "namespaces", "", elements);
}

// A packet of `count` simple properties as attributes of its description.
inline std::string xmpWithProperties(int count, int rating, const std::string& title) {
    std::string attributes;
    for (int i = 0; i < count; ++i) {
        attributes += " xmp:p" + std::to_string(i) + "=\"1\"";
    }
    return xmpPacket(rating, title, attributes);
}

// A small packet padded with blanks to `size` bytes: a compressed one inflates a thousandfold.
inline std::string paddedXmp(std::size_t size, int rating, const std::string& title) {
    std::string packet = xmpPacket(rating, title, "");
    packet.insert(packet.find("<?xpacket end"), size > packet.size() ? size - packet.size() : 0,
                  ' ');
    return packet;
}

// ---- PNG ----

inline void pngChunk(FileBytes& out, const char* type, const FileBytes& data) {
    putBe32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    putBe32(out, static_cast<std::uint32_t>(
                     crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

inline FileBytes deflated(const std::string& text) {
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    FileBytes out(size);
    compress2(out.data(), &size, reinterpret_cast<const Bytef*>(text.data()),
              static_cast<uLong>(text.size()), 9);
    out.resize(size);
    return out;
}

// A grey 8 x 8 PNG with `packets` (each `repeat` times) in iTXt chunks of Adobe's keyword before
// its picture data.
inline FileBytes pngWithXmp(const std::vector<std::string>& packets, bool compressed,
                            int repeat = 1) {
    FileBytes out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    FileBytes header;
    putBe32(header, 8);
    putBe32(header, 8);
    header.insert(header.end(), {8, 0, 0, 0, 0});
    pngChunk(out, "IHDR", header);
    for (const std::string& packet : packets) {
        FileBytes text;
        append(text, std::string("XML:com.adobe.xmp\0", 18));
        text.insert(text.end(), {static_cast<std::uint8_t>(compressed ? 1 : 0), 0, 0, 0});
        if (compressed) {
            const FileBytes packed = deflated(packet);
            text.insert(text.end(), packed.begin(), packed.end());
        } else {
            append(text, packet);
        }
        for (int i = 0; i < repeat; ++i) {
            pngChunk(out, "iTXt", text);
        }
    }
    std::string rows;
    for (int y = 0; y < 8; ++y) {
        rows += '\0' + std::string(8, '\x80');
    }
    pngChunk(out, "IDAT", deflated(rows));
    pngChunk(out, "IEND", {});
    return out;
}

// ---- JPEG ----

// A flat 16 x 16 JPEG with each packet in an APP1 segment of its own after its start.
inline FileBytes jpegWithXmp(const std::vector<std::string>& packets) {
    const FileBytes jpeg = encodedJpeg(16, 16, {});
    FileBytes out(jpeg.begin(), jpeg.begin() + 2);
    for (const std::string& packet : packets) {
        const std::string payload = std::string("http://ns.adobe.com/xap/1.0/\0", 29) + packet;
        out.insert(out.end(), {0xFF, 0xE1});
        putBe16(out, static_cast<unsigned>(payload.size() + 2));
        append(out, payload);
    }
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

// ---- WebP and JPEG XL ----

inline void riffChunk(FileBytes& out, const char* type, const FileBytes& data) {
    out.insert(out.end(), type, type + 4);
    putLe32(out, static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    if (data.size() % 2 != 0) {
        out.push_back(0);
    }
}

// A flat 16 x 16 lossless WebP in the extended layout, with each packet in an XMP chunk.
inline FileBytes webpWithXmp(const std::vector<std::string>& packets) {
    const std::vector<std::uint8_t> pixels(16 * 16 * 3, 0x80);
    std::uint8_t* encoded = nullptr;
    const std::size_t size = WebPEncodeLosslessRGB(pixels.data(), 16, 16, 48, &encoded);
    // The encoder's file is RIFF, WEBP and one VP8L chunk: the chunk is taken whole.
    const FileBytes bitstream(encoded + 12, encoded + size);
    WebPFree(encoded);
    FileBytes body{'W', 'E', 'B', 'P'};
    FileBytes extended{0x04, 0, 0, 0};  // XMP present
    for (int i = 0; i < 2; ++i) {       // canvas width and height less one, 24 bits each
        extended.insert(extended.end(), {15, 0, 0});
    }
    riffChunk(body, "VP8X", extended);
    body.insert(body.end(), bitstream.begin(), bitstream.end());
    for (const std::string& packet : packets) {
        riffChunk(body, "XMP ", FileBytes(packet.begin(), packet.end()));
    }
    FileBytes out{'R', 'I', 'F', 'F'};
    putLe32(out, static_cast<std::uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

inline void bmffBox(FileBytes& out, const char* type, const FileBytes& data) {
    putBe32(out, static_cast<std::uint32_t>(data.size() + 8));
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
}

// A flat JPEG XL picture in the container, with each packet in an "xml " box.
inline FileBytes jxlWithXmp(const std::vector<std::string>& packets) {
    FileBytes out{0, 0, 0, 12, 'J', 'X', 'L', ' ', '\r', '\n', 0x87, '\n'};
    bmffBox(out, "ftyp", {'j', 'x', 'l', ' ', 0, 0, 0, 0, 'j', 'x', 'l', ' '});
    for (const std::string& packet : packets) {
        bmffBox(out, "xml ", FileBytes(packet.begin(), packet.end()));
    }
    bmffBox(out, "jxlc", jxlFile({16, 1, 16}));
    return out;
}

// ---- raw files ----

// A little-endian TIFF whose first directory holds a make and, in tag 700 of TIFF type `type`
// (1 BYTE, 2 ASCII, 7 UNDEFINED), the packet; a second directory with a thumbnail when one is
// given (where Exiv2 finds a preview).
inline FileBytes tiffWithXmp(const std::string& packet, unsigned type,
                             const FileBytes& thumbnail = {}) {
    const std::string make = std::string("Quorlen") + '\0';
    const std::uint32_t entries = 2;
    const std::uint32_t firstEnd = 8 + 2 + 12 * entries + 4;
    const std::uint32_t second = firstEnd;
    const std::uint32_t secondEnd = second + (thumbnail.empty() ? 0 : 2 + 12 * 2 + 4);
    const std::uint32_t makeAt = secondEnd;
    const std::uint32_t packetAt = makeAt + static_cast<std::uint32_t>(make.size());
    const std::uint32_t thumbnailAt = packetAt + static_cast<std::uint32_t>(packet.size());
    FileBytes out{'I', 'I', 42, 0};
    putLe32(out, 8);
    putLe16(out, entries);
    putLe16(out, 0x010F);
    putLe16(out, 2);
    putLe32(out, static_cast<std::uint32_t>(make.size()));
    putLe32(out, makeAt);
    putLe16(out, 700);
    putLe16(out, type);
    putLe32(out, static_cast<std::uint32_t>(packet.size()));
    putLe32(out, packetAt);
    putLe32(out, thumbnail.empty() ? 0 : second);
    if (!thumbnail.empty()) {
        putLe16(out, 2);
        putLe16(out, 0x0201);  // JPEGInterchangeFormat
        putLe16(out, 4);
        putLe32(out, 1);
        putLe32(out, thumbnailAt);
        putLe16(out, 0x0202);  // its length
        putLe16(out, 4);
        putLe32(out, 1);
        putLe32(out, static_cast<std::uint32_t>(thumbnail.size()));
        putLe32(out, 0);
    }
    append(out, make);
    append(out, packet);
    out.insert(out.end(), thumbnail.begin(), thumbnail.end());
    return out;
}

// A Fujifilm RAF whose JPEG preview's EXIF (the TIFF that Exiv2 reads 12 bytes into the JPEG)
// holds the packet in tag 700.
inline FileBytes rafWithXmp(const std::string& packet) {
    FileBytes out;
    append(out, "FUJIFILMCCD-RAW 0201FF129502");
    out.resize(84, 0);
    const FileBytes tiff = tiffWithXmp(packet, 7);
    FileBytes jpeg{0xFF, 0xD8, 0xFF, 0xE1, 0, 0};
    append(jpeg, std::string("Exif\0\0", 6));
    jpeg.insert(jpeg.end(), tiff.begin(), tiff.end());
    jpeg.insert(jpeg.end(), {0xFF, 0xD9});
    const std::uint32_t jpegAt = 160;
    putBe32(out, jpegAt);
    putBe32(out, static_cast<std::uint32_t>(jpeg.size()));
    out.resize(100, 0);
    putBe32(out, jpegAt);  // the raw header: no TIFF here
    putBe32(out, 16);
    out.resize(jpegAt, 0);
    out.insert(out.end(), jpeg.begin(), jpeg.end());
    return out;
}

// A Minolta MRW whose TTW block, a TIFF, holds the packet in tag 700.
inline FileBytes mrwWithXmp(const std::string& packet) {
    const FileBytes tiff = tiffWithXmp(packet, 7);
    FileBytes out{0, 'M', 'R', 'M'};
    putBe32(out, static_cast<std::uint32_t>(tiff.size() + 8));
    out.insert(out.end(), {0, 'T', 'T', 'W'});
    putBe32(out, static_cast<std::uint32_t>(tiff.size()));
    out.insert(out.end(), tiff.begin(), tiff.end());
    return out;
}

// A Canon CR3 whose XMP box sits inside its movie box, where Canon's own boxes are.
inline FileBytes cr3WithXmp(const std::string& packet) {
    static const std::uint8_t kXmpUuid[16] = {0xbe, 0x7a, 0xcf, 0xcb, 0x97, 0xa9, 0x42, 0xe8,
                                              0x9c, 0x71, 0x99, 0x94, 0x91, 0xe3, 0xaf, 0xac};
    FileBytes out;
    bmffBox(out, "ftyp", {'c', 'r', 'x', ' ', 0, 0, 0, 1, 'c', 'r', 'x', ' ', 'i', 's', 'o', 'm'});
    FileBytes xmp(std::begin(kXmpUuid), std::end(kXmpUuid));
    append(xmp, packet);
    FileBytes movie;
    bmffBox(movie, "uuid", xmp);
    bmffBox(out, "moov", movie);
    return out;
}

}  // namespace quorlen::testing_support
