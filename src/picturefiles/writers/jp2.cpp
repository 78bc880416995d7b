// JPEG 2000 output: OpenJPEG codes the codestream; the JP2 boxes around it are ours, so that the
// file carries a channel-definition box, which OpenJPEG leaves out for plain RGB.

#include <algorithm>
#include <cstring>
#include <memory>

#include "picturefiles/openjpeg_handles.h"
#include "picturefiles/writers/writers.h"
#include "raster/error.h"

namespace quorlen {
namespace {

[[noreturn]] void noImage() {
    throw Error("Failed to create JPEG 2000 image struct for saving");
}
[[noreturn]] void encodingFailed() {
    throw Error("JPEG 2000 image encoding failed");
}

// A growable file in memory for OpenJPEG to write into. The position moves independently of the
// size, so the encoder can go back and overwrite bytes it wrote earlier.
struct Sink {
    FileBytes bytes;
    std::size_t position = 0;
};

// Grows the buffer only when the write runs past its end. With 100 bytes held and the position at
// 90, a write of 20 resizes to 110 and overwrites the last 10. After a jump beyond the end, the
// resize fills the gap with zeros.
OPJ_SIZE_T writeProc(void* buffer, OPJ_SIZE_T size, void* data) {
    auto* sink = static_cast<Sink*>(data);
    try {
        if (sink->bytes.size() < sink->position + size) {
            sink->bytes.resize(sink->position + size);
        }
    } catch (...) {
        return static_cast<OPJ_SIZE_T>(-1);  // no exception may cross OpenJPEG's frames
    }
    std::memcpy(sink->bytes.data() + sink->position, buffer, size);
    sink->position += size;
    return size;
}

// Moves relative to the current position. A step back past the start is refused and leaves the
// position alone; a step forward allocates nothing until the next write.
OPJ_OFF_T skipProc(OPJ_OFF_T count, void* data) {
    auto* sink = static_cast<Sink*>(data);
    if (count < 0 && static_cast<std::size_t>(-count) > sink->position) {
        return -1;
    }
    sink->position = static_cast<std::size_t>(static_cast<OPJ_OFF_T>(sink->position) + count);
    return count;
}

OPJ_BOOL seekProc(OPJ_OFF_T position, void* data) {
    if (position < 0) {
        return OPJ_FALSE;
    }
    static_cast<Sink*>(data)->position = static_cast<std::size_t>(position);
    return OPJ_TRUE;
}

// The length counts its own four bytes and the four of the type as well as the content: the 14
// bytes of "ihdr" give 22. The type must have at least four characters, of which four are copied.
void box(FileBytes& out, const char* type, const FileBytes& content) {
    put32be(out, static_cast<std::uint32_t>(8 + content.size()));
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), content.begin(), content.end());
}

}  // namespace

// With the default q of 90 the factor is 100 / 25² = 0.16. A picture of 100 x 100 with 3
// components has n = 30000 and a denominator of 4800 + 550 + 284 = 5634, so the ratio is about
// 5.3. Large pictures approach 1 / 0.16 = 6.25, while in small ones the fixed part dominates and
// lowers the ratio. q must stay below 115, where the divisor becomes zero.
float jp2CompressionRatio(std::int32_t w, std::int32_t h, int k, int q) {
    // Only the per-pixel factor, the denominator and the ratio are rounded to single precision;
    // the sample count stays exact.
    const double n = static_cast<double>(w) * static_cast<double>(h) * k;
    const auto perPixel = static_cast<float>(100.0 / ((115 - q) * (115 - q)));
    const auto denominator = static_cast<float>(n * perPixel + 550.0 + 142.0 * (k - 1));
    return static_cast<float>(n / denominator);
}

// The length of the codestream box comes before its data, so the whole codestream is coded into
// memory first. The output therefore receives nothing if the encoding fails.
void writeJp2(const Raster& picture, ByteSink& output) {
    const std::int32_t w = picture.width();
    const std::int32_t h = picture.height();
    if (w <= 0 || h <= 0) {
        noImage();
    }
    opj_image_cmptparm_t components[3];
    std::memset(components, 0, sizeof components);
    for (auto& c : components) {
        c.dx = 1;
        c.dy = 1;
        c.w = static_cast<OPJ_UINT32>(w);
        c.h = static_cast<OPJ_UINT32>(h);
        c.prec = 8;
        c.sgnd = 0;
    }
    openjpeg::Image image(opj_image_create(3, components, OPJ_CLRSPC_SRGB));
    if (!image) {
        noImage();
    }
    image->x0 = 0;
    image->y0 = 0;
    image->x1 = static_cast<OPJ_UINT32>(w);
    image->y1 = static_cast<OPJ_UINT32>(h);
    for (std::int32_t y = 0; y < h; ++y) {
        const std::uint8_t* row = picture.scanLine(y);
        for (std::int32_t x = 0; x < w; ++x) {
            // The index is computed in size_t because the product of the sides may exceed 32 bits.
            const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                                  static_cast<std::size_t>(x);
            // Raster rows hold blue, green, red; the planes are red, green, blue, as the channel
            // definitions below declare them.
            image->comps[0].data[i] = row[3 * x + 2];
            image->comps[1].data[i] = row[3 * x + 1];
            image->comps[2].data[i] = row[3 * x];
        }
    }

    opj_cparameters_t parameters;
    // This fills the whole structure, so it has to come before the settings that follow.
    opj_set_default_encoder_parameters(&parameters);
    parameters.tcp_numlayers = 1;
    parameters.tcp_rates[0] = jp2CompressionRatio(w, h);
    parameters.cp_disto_alloc = 1;
    // Six resolution levels; a picture too small for them gets as many as its sides allow.
    int levels = 1;
    // A shorter side of 5 gives 5 >> 1 = 2 and 5 >> 2 = 1, then 0, so three levels; six need a
    // side of at least 32.
    while (levels < 6 && (std::min(w, h) >> levels) > 0) {
        ++levels;
    }
    parameters.numresolution = levels;
    parameters.cblockw_init = 64;
    parameters.cblockh_init = 64;
    parameters.prog_order = OPJ_LRCP;
    // The reversible wavelet is used, and without a component transform each colour plane is coded
    // by itself. Any loss comes from the rate limit.
    parameters.irreversible = 0;
    parameters.tcp_mct = 0;

    // A bare codestream is asked for, since OpenJPEG's JP2 codec would add boxes of its own.
    openjpeg::Codec codec(opj_create_compress(OPJ_CODEC_J2K));
    if (!codec) {
        encodingFailed();
    }
    openjpeg::silence(codec.get());
    // The stream keeps a plain pointer to the sink, so the sink is declared first and outlives it
    // on every way out.
    Sink sink;
    openjpeg::Stream stream(opj_stream_create(1 << 20, OPJ_FALSE));
    if (!stream || !opj_setup_encoder(codec.get(), &parameters, image.get())) {
        encodingFailed();
    }
    opj_stream_set_user_data(stream.get(), &sink, nullptr);
    opj_stream_set_write_function(stream.get(), writeProc);
    opj_stream_set_skip_function(stream.get(), skipProc);
    opj_stream_set_seek_function(stream.get(), seekProc);
    if (!opj_start_compress(codec.get(), image.get(), stream.get()) ||
        !opj_encode(codec.get(), stream.get()) || !opj_end_compress(codec.get(), stream.get())) {
        encodingFailed();
    }
    stream.reset();  // flushes what is left into the sink

    FileBytes out;
    // Signature box.
    put32be(out, 12);
    const char signature[] = {'j', 'P', ' ', ' ', '\r', '\n', '\x87', '\n'};
    out.insert(out.end(), signature, signature + 8);
    FileBytes fileType;
    fileType.insert(fileType.end(), {'j', 'p', '2', ' '});
    // The minor version, which stands between the brand and the list of compatible brands.
    put32be(fileType, 0);
    fileType.insert(fileType.end(), {'j', 'p', '2', ' '});
    box(out, "ftyp", fileType);

    FileBytes header;
    FileBytes imageHeader;
    put32be(imageHeader, static_cast<std::uint32_t>(h));
    put32be(imageHeader, static_cast<std::uint32_t>(w));
    put8(imageHeader, 0);
    put8(imageHeader, 3);  // components
    // The depth is stored less one.
    put8(imageHeader, 7);  // 8 bits, unsigned
    put8(imageHeader, 7);  // wavelet-coded
    put8(imageHeader, 0);  // colour space known
    put8(imageHeader, 0);  // no intellectual property box
    box(header, "ihdr", imageHeader);
    FileBytes colour;
    put8(colour, 1);  // enumerated colour space
    put8(colour, 0);
    put8(colour, 0);
    put32be(colour, 16);  // sRGB
    box(header, "colr", colour);
    FileBytes channels;
    // Fields here are 16 bits wide with the high byte first: the number of entries, then
    // component, type and association for each, which makes 2 + 3 * 6 = 20 bytes.
    put8(channels, 0);
    put8(channels, 3);
    for (unsigned i = 0; i < 3; ++i) {
        put8(channels, 0);
        put8(channels, i);  // component
        put8(channels, 0);
        put8(channels, 0);  // a colour channel
        put8(channels, 0);
        put8(channels, i + 1);  // red, green, blue
    }
    box(header, "cdef", channels);
    box(out, "jp2h", header);
    // The codestream box: its header, then the codestream as it stands, not copied again.
    put32be(out, static_cast<std::uint32_t>(8 + sink.bytes.size()));
    out.insert(out.end(), {'j', 'p', '2', 'c'});
    output.write(out.data(), out.size());
    output.write(sink.bytes.data(), sink.bytes.size());
}

}  // namespace quorlen
