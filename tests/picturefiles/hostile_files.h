#pragma once

// Files built to cost a reader as much work or memory as their format lets them ask for, while
// staying small on disk. Made at run time: the big ones would be megabytes in the repository.

#include <jxl/encode.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
// clang-format off
#include <jpeglib.h>
// clang-format on

namespace quorlen::testing_support {

using FileBytes = std::vector<std::uint8_t>;

inline void putBe16(FileBytes& out, unsigned v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}
inline void putLe16(FileBytes& out, unsigned v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void putLe32(FileBytes& out, std::uint32_t v) {
    putLe16(out, v & 0xFFFF);
    putLe16(out, v >> 16);
}

// Entropy-coded bits with the 0xFF byte stuffing of JPEG scans.
class JpegBits {
public:
    explicit JpegBits(FileBytes& out) : m_out(out) {}
    void put(std::uint32_t bits, int length) {
        for (int i = length - 1; i >= 0; --i) {
            m_byte = static_cast<std::uint8_t>((m_byte << 1) | ((bits >> i) & 1));
            if (++m_count == 8) {
                pushByte();
            }
        }
    }
    void flush() {
        while (m_count != 0) {
            put(1, 1);
        }
    }

private:
    void pushByte() {
        m_out.push_back(m_byte);
        if (m_byte == 0xFF) {
            m_out.push_back(0);
        }
        m_byte = 0;
        m_count = 0;
    }
    FileBytes& m_out;
    std::uint8_t m_byte = 0;
    int m_count = 0;
};

// The start of a grey progressive JPEG of side x side pixels: a quantisation table of ones, the
// frame, the DC code that gives every block the difference 0 in one bit, and the AC code of the
// fifteen end-of-band runs, four bits each.
inline void progressiveJpegHead(FileBytes& out, unsigned side) {
    out.insert(out.end(), {0xFF, 0xD8});
    out.insert(out.end(), {0xFF, 0xDB});
    putBe16(out, 67);
    out.push_back(0);
    out.insert(out.end(), 64, 1);
    out.insert(out.end(), {0xFF, 0xC2});  // progressive frame, one component
    putBe16(out, 11);
    out.push_back(8);
    putBe16(out, side);
    putBe16(out, side);
    out.insert(out.end(), {1, 1, 0x11, 0});
    out.insert(out.end(), {0xFF, 0xC4});
    putBe16(out, 20);
    out.push_back(0x00);
    FileBytes counts(16, 0);
    counts[0] = 1;
    out.insert(out.end(), counts.begin(), counts.end());
    out.push_back(0);
    out.insert(out.end(), {0xFF, 0xC4});
    putBe16(out, 2 + 1 + 16 + 15);
    out.push_back(0x10);
    counts.assign(16, 0);
    counts[3] = 15;
    out.insert(out.end(), counts.begin(), counts.end());
    for (unsigned r = 0; r < 15; ++r) {
        out.push_back(static_cast<std::uint8_t>(r << 4));
    }
}

inline std::uint64_t jpegBlocks(unsigned side) {
    return std::uint64_t{(side + 7) / 8} * ((side + 7) / 8);
}

// A scan header of the one component: spectral band ss..se, successive approximation ah, al.
inline void jpegScanHeader(FileBytes& out, unsigned ss, unsigned se, unsigned ah, unsigned al) {
    out.insert(out.end(), {0xFF, 0xDA});
    putBe16(out, 8);
    out.insert(out.end(), {1, 1, 0x00, static_cast<std::uint8_t>(ss), static_cast<std::uint8_t>(se),
                           static_cast<std::uint8_t>(ah << 4 | al)});
}

// The DC scan: every block's difference is 0.
inline void jpegFlatDcScan(FileBytes& out, unsigned side) {
    const std::uint64_t blocks = jpegBlocks(side);
    jpegScanHeader(out, 0, 0, 0, 0);
    out.insert(out.end(), blocks / 8, 0);
    JpegBits bits(out);
    bits.put(0, static_cast<int>(blocks % 8));
    bits.flush();
}

// An AC scan's data that passes over every block with end-of-band runs and codes nothing else.
inline void jpegEndOfBandRuns(FileBytes& out, unsigned side) {
    JpegBits bits(out);
    for (std::uint64_t left = jpegBlocks(side); left > 0;) {
        const std::uint64_t run = left < 32767 ? left : 32767;
        int r = 0;
        while ((std::uint64_t{2} << r) <= run) {
            ++r;
        }
        bits.put(static_cast<std::uint32_t>(r), 4);
        bits.put(static_cast<std::uint32_t>(run - (std::uint64_t{1} << r)), r);
        left -= run;
    }
    bits.flush();
}

// A grey progressive JPEG of side x side pixels: one DC scan, then `acScans` scans that each
// cover every block with end-of-band runs, which cost the decoder a pass over every block for a
// few hundred bytes each.
inline FileBytes progressiveJpeg(unsigned side, int acScans) {
    FileBytes out;
    progressiveJpegHead(out, side);
    jpegFlatDcScan(out, side);
    for (int scan = 0; scan < acScans; ++scan) {
        jpegScanHeader(out, 1, 63, 0, 0);
        jpegEndOfBandRuns(out, side);
    }
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

// As progressiveJpeg, but after the first AC scan (to the last bit but one) come
// `refinementScans` scans that refine the last bit of every coefficient of every block. A
// refinement scan visits each coefficient of a block for its correction bit, so each costs the
// decoder far more than a first scan of the same size. Repeating the same refinement is a
// warning for the decoder, not an error.
inline FileBytes refinementJpeg(unsigned side, int refinementScans) {
    FileBytes out;
    progressiveJpegHead(out, side);
    jpegFlatDcScan(out, side);
    jpegScanHeader(out, 1, 63, 0, 1);
    jpegEndOfBandRuns(out, side);
    for (int scan = 0; scan < refinementScans; ++scan) {
        jpegScanHeader(out, 1, 63, 1, 0);
        jpegEndOfBandRuns(out, side);
    }
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

// How encodedJpeg codes its picture.
struct JpegCoding {
    bool arithmetic = false;
    bool progressive = false;
    // A colour picture with gradients and grain, as photographs have; otherwise flat grey.
    bool photo = false;
};

// A JPEG of w x h pixels made by libjpeg with its default tables (and, when progressive, its
// usual scan script). A flat grey picture arithmetic-coded is a few hundred bytes whatever its
// size.
inline FileBytes encodedJpeg(unsigned w, unsigned h, JpegCoding coding) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = w;
    cinfo.image_height = h;
    cinfo.input_components = coding.photo ? 3 : 1;
    cinfo.in_color_space = coding.photo ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_set_defaults(&cinfo);
    if (coding.photo) {  // full-size chroma: the most blocks a scan script can cover
        for (int c = 0; c < cinfo.num_components; ++c) {
            cinfo.comp_info[c].h_samp_factor = 1;
            cinfo.comp_info[c].v_samp_factor = 1;
        }
    }
    cinfo.arith_code = coding.arithmetic ? TRUE : FALSE;
    if (coding.progressive) {
        jpeg_simple_progression(&cinfo);
    }
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(std::size_t{w} * cinfo.input_components, 128);
    JSAMPROW rows[1] = {row.data()};
    std::uint32_t grain = 1;
    while (cinfo.next_scanline < cinfo.image_height) {
        const unsigned y = cinfo.next_scanline;
        for (unsigned x = 0; coding.photo && x < w; ++x) {
            for (unsigned c = 0; c < 3; ++c) {
                grain = grain * 1103515245u + 12345u;
                const unsigned base = (x * (c + 1) + y * (3 - c)) * 255 / (3 * (w + h));
                row[3 * x + c] = static_cast<JSAMPLE>(std::min(255u, base + (grain >> 16) % 24));
            }
        }
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    FileBytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// A JPEG XL picture of side x side pixels in `frames` frames of layerSide x layerSide pixels
// each, flat and lossless, so that the file stays small whatever the sides. A still picture's
// frames are layers that the decoder blends into the one picture (each on a canvas of the full
// size); an animation's frames are shown one after another. `extraChannels` adds that many
// extra channels to every frame.
struct JxlLayout {
    unsigned side = 64;
    unsigned frames = 1;
    unsigned layerSide = 64;
    bool animation = false;
    unsigned extraChannels = 0;
};

inline FileBytes jxlFile(const JxlLayout& layout) {
    JxlEncoder* encoder = JxlEncoderCreate(nullptr);
    JxlBasicInfo info;
    JxlEncoderInitBasicInfo(&info);
    info.xsize = layout.side;
    info.ysize = layout.side;
    info.bits_per_sample = 8;
    info.num_color_channels = 3;
    info.num_extra_channels = layout.extraChannels;
    info.uses_original_profile = JXL_TRUE;
    info.have_animation = layout.animation ? JXL_TRUE : JXL_FALSE;
    info.animation.tps_numerator = 10;
    info.animation.tps_denominator = 1;
    JxlEncoderSetBasicInfo(encoder, &info);
    for (unsigned c = 0; c < layout.extraChannels; ++c) {
        JxlExtraChannelInfo channel;
        JxlEncoderInitExtraChannelInfo(JXL_CHANNEL_OPTIONAL, &channel);
        channel.bits_per_sample = 8;
        JxlEncoderSetExtraChannelInfo(encoder, c, &channel);
    }
    JxlColorEncoding colour;
    JxlColorEncodingSetToSRGB(&colour, JXL_FALSE);
    JxlEncoderSetColorEncoding(encoder, &colour);
    JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(encoder, nullptr);
    JxlEncoderSetFrameLossless(settings, JXL_TRUE);
    JxlEncoderFrameSettingsSetOption(settings, JXL_ENC_FRAME_SETTING_EFFORT, 1);
    const JxlPixelFormat format{3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    const JxlPixelFormat plane{1, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    const unsigned room = layout.side - layout.layerSide + 1;
    for (unsigned i = 0; i < layout.frames; ++i) {
        JxlFrameHeader header;
        JxlEncoderInitFrameHeader(&header);
        header.duration = layout.animation ? 1 : 0;
        header.layer_info.have_crop = layout.layerSide < layout.side ? JXL_TRUE : JXL_FALSE;
        header.layer_info.crop_x0 = static_cast<std::int32_t>((i * 997) % room);
        header.layer_info.crop_y0 = static_cast<std::int32_t>((i * 1231) % room);
        header.layer_info.xsize = layout.layerSide;
        header.layer_info.ysize = layout.layerSide;
        header.layer_info.blend_info.blendmode = JXL_BLEND_REPLACE;
        JxlEncoderSetFrameHeader(settings, &header);
        const std::size_t pixels = std::size_t{layout.layerSide} * layout.layerSide;
        const std::vector<std::uint8_t> colours(3 * pixels, static_cast<std::uint8_t>(i * 37));
        JxlEncoderAddImageFrame(settings, &format, colours.data(), colours.size());
        const std::vector<std::uint8_t> extra(pixels, static_cast<std::uint8_t>(i * 11));
        for (unsigned c = 0; c < layout.extraChannels; ++c) {
            JxlEncoderSetExtraChannelBuffer(settings, &plane, extra.data(), extra.size(), c);
        }
    }
    JxlEncoderCloseInput(encoder);
    FileBytes out(4096);
    std::uint8_t* next = out.data();
    std::size_t available = out.size();
    while (JxlEncoderProcessOutput(encoder, &next, &available) == JXL_ENC_NEED_MORE_OUTPUT) {
        const std::size_t used = static_cast<std::size_t>(next - out.data());
        out.resize(out.size() * 2);
        next = out.data() + used;
        available = out.size() - used;
    }
    out.resize(static_cast<std::size_t>(next - out.data()));
    JxlEncoderDestroy(encoder);
    return out;
}

// A little-endian TIFF of one strip that claims w x h grey pixels and `stripBytes` of data,
// with none of that data present.
inline FileBytes tiffClaimingSize(std::uint32_t w, std::uint32_t h, std::uint32_t stripBytes) {
    FileBytes out{'I', 'I', 42, 0};
    putLe32(out, 8);
    const std::uint16_t entries[][3] = {{256, 4, 0}, {257, 4, 0}, {258, 3, 8},
                                        {259, 3, 1}, {262, 3, 1}, {273, 4, 0},
                                        {277, 3, 1}, {278, 4, 0}, {279, 4, 0}};
    putLe16(out, std::size(entries));
    for (const auto& e : entries) {
        putLe16(out, e[0]);
        putLe16(out, e[1]);
        putLe32(out, 1);
        std::uint32_t value = e[2];
        switch (e[0]) {
            case 256:
                value = w;
                break;
            case 257:
            case 278:
                value = h;
                break;
            case 273:
                value = 8 + 2 + 12 * std::size(entries) + 4;
                break;
            case 279:
                value = stripBytes;
                break;
            default:
                break;
        }
        putLe32(out, value);
    }
    putLe32(out, 0);
    return out;
}

// A grey TIFF of side x side pixels, every strip of `rowsPerStrip` rows deflated from zeros:
// a few hundred kilobytes that unpack to side x side bytes.
inline FileBytes deflateTiff(std::uint32_t side, std::uint32_t rowsPerStrip) {
    std::vector<std::uint8_t> zeros(std::size_t{side} * rowsPerStrip, 0);
    std::vector<std::uint8_t> packed(compressBound(zeros.size()));
    uLongf packedSize = packed.size();
    compress2(packed.data(), &packedSize, zeros.data(), zeros.size(), 9);
    const std::uint32_t strips = (side + rowsPerStrip - 1) / rowsPerStrip;
    const std::uint32_t arrays = 8 + 2 + 12 * 9 + 4;
    const std::uint32_t data = arrays + 8 * strips;
    FileBytes out{'I', 'I', 42, 0};
    putLe32(out, 8);
    putLe16(out, 9);
    const std::uint32_t entries[][4] = {{256, 4, 1, side},
                                        {257, 4, 1, side},
                                        {258, 3, 1, 8},
                                        {259, 3, 1, 8},
                                        {262, 3, 1, 1},
                                        {273, 4, strips, arrays},
                                        {277, 3, 1, 1},
                                        {278, 4, 1, rowsPerStrip},
                                        {279, 4, strips, arrays + 4 * strips}};
    for (const auto& e : entries) {
        putLe16(out, e[0]);
        putLe16(out, e[1]);
        putLe32(out, e[2]);
        putLe32(out, e[3]);
    }
    putLe32(out, 0);
    for (std::uint32_t i = 0; i < strips; ++i) {
        putLe32(out, data + i * static_cast<std::uint32_t>(packedSize));
    }
    for (std::uint32_t i = 0; i < strips; ++i) {
        putLe32(out, static_cast<std::uint32_t>(packedSize));
    }
    for (std::uint32_t i = 0; i < strips; ++i) {
        out.insert(out.end(), packed.begin(), packed.begin() + static_cast<long>(packedSize));
    }
    return out;
}

// An Enhanced Metafile header for a w x h pixel frame at 96 pixels an inch, on a reference
// device of 96 pixels an inch too (exact when the sides are multiples of 24).
inline void emfHeader(FileBytes& out, std::uint32_t w, std::uint32_t h, std::uint32_t records) {
    putLe32(out, 1);
    putLe32(out, 88);
    for (std::uint32_t v : {0u, 0u, w - 1, h - 1}) {
        putLe32(out, v);
    }
    for (std::uint32_t v : {0u, 0u, (w * 2540 + 48) / 96, (h * 2540 + 48) / 96}) {
        putLe32(out, v);
    }
    putLe32(out, 0x464D4520);
    putLe32(out, 0x10000);
    putLe32(out, 0);  // size, not read
    putLe32(out, records);
    putLe16(out, 1);
    putLe16(out, 0);
    for (std::uint32_t v : {0u, 0u, 0u, 960u, 960u, 254u, 254u}) {
        putLe32(out, v);
    }
}

inline void emfEnd(FileBytes& out) {
    for (std::uint32_t v : {14u, 20u, 0u, 16u, 20u}) {
        putLe32(out, v);
    }
}

// A metafile of `count` ellipses, each covering the whole w x h frame.
inline FileBytes emfManyEllipses(std::uint32_t w, std::uint32_t h, std::uint32_t count) {
    FileBytes out;
    emfHeader(out, w, h, count + 2);
    for (std::uint32_t i = 0; i < count; ++i) {
        for (std::uint32_t v : {42u, 24u, 0u, 0u, w, h}) {
            putLe32(out, v);
        }
    }
    emfEnd(out);
    return out;
}

// A metafile whose one record draws a 1-bit side x side bitmap, keyed, over the whole frame.
inline FileBytes emfTransparentBitmap(std::uint32_t side) {
    const std::uint32_t stride = (side + 31) / 32 * 4;
    const std::uint32_t bits = stride * side;
    const std::uint32_t fields = 108, info = 48;
    FileBytes out;
    emfHeader(out, side, side, 3);
    out.reserve(out.size() + fields + info + bits + 20);
    putLe32(out, 116);
    putLe32(out, fields + info + bits);
    for (std::uint32_t v : {0u, 0u, side - 1, side - 1, 0u, 0u, side, side, 0xFFFFFFu, 0u, 0u}) {
        putLe32(out, v);
    }
    const float identity[6] = {1, 0, 0, 1, 0, 0};
    for (float f : identity) {
        std::uint32_t v;
        std::memcpy(&v, &f, sizeof v);
        putLe32(out, v);
    }
    for (std::uint32_t v : {0u, 0u, fields, info, fields + info, bits, side, side}) {
        putLe32(out, v);
    }
    for (std::uint32_t v : {40u, side, side}) {
        putLe32(out, v);
    }
    putLe16(out, 1);
    putLe16(out, 1);
    for (std::uint32_t v : {0u, bits, 0u, 0u, 2u, 0u, 0u, 0xFFFFFFu}) {
        putLe32(out, v);
    }
    // Stripes, so that the keyed colour and the other both occur.
    for (std::uint32_t y = 0; y < side; ++y) {
        out.insert(out.end(), stride, static_cast<std::uint8_t>(y % 2 == 0 ? 0x0F : 0xF0));
    }
    emfEnd(out);
    return out;
}

}  // namespace quorlen::testing_support
