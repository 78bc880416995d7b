#include "picturefiles/readers/heifbounds.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "raster/limits.h"

namespace quorlen {
namespace {

constexpr std::uint32_t fourcc(const char (&s)[5]) {
    return (std::uint32_t(std::uint8_t(s[0])) << 24) | (std::uint32_t(std::uint8_t(s[1])) << 16) |
           (std::uint32_t(std::uint8_t(s[2])) << 8) | std::uint32_t(std::uint8_t(s[3]));
}

// Codecs round a picture up to whole coding blocks, 64 pixels at most.
constexpr std::int64_t kCodingBlock = 64;
// Grids of grids and the like: real files nest two deep (a turned grid of tiles).
constexpr int kMaxNesting = 8;

[[noreturn]] void fail() {
    invalidFormat("HEIF");
}

[[noreturn]] void overWorkLimit(const std::string& what, std::int64_t count, std::int64_t most) {
    throw Error("Cannot load image. The HEIF image exceeds the work limit for a picture: " + what +
                " " + std::to_string(count) + ", at most " + std::to_string(most) + ".");
}

struct Box {
    std::uint32_t type = 0;
    Bytes payload;
};

// The boxes that fill `bytes`; one that runs past its parent makes the file invalid, as it
// does for libheif. A container holds a handful: more than `most` make the file invalid, or,
// when `what` names them, over the work limit.
constexpr std::size_t kMostBoxes = 4096;
std::vector<Box> childBoxes(Bytes bytes, std::size_t most = kMostBoxes,
                            const char* what = nullptr) {
    std::vector<Box> boxes;
    ByteReader r(bytes, "HEIF");
    while (r.remaining() >= 8) {
        std::uint64_t size = r.u32be();
        const std::uint32_t type = r.u32be();
        std::uint64_t header = 8;
        if (size == 1) {
            size = (std::uint64_t{r.u32be()} << 32) | r.u32be();
            header = 16;
        } else if (size == 0) {
            size = r.remaining() + header;
        }
        if (size < header || size - header > r.remaining()) {
            fail();
        }
        if (boxes.size() == most) {
            if (what == nullptr) {
                fail();
            }
            overWorkLimit(what, static_cast<std::int64_t>(most) + 1,
                          static_cast<std::int64_t>(most));
        }
        boxes.push_back({type, r.take(size - header)});
    }
    return boxes;
}

// The payload of a full box after its version and flags.
Bytes fullBoxBody(Bytes payload) {
    if (payload.size() < 4) {
        fail();
    }
    return payload.subspan(4);
}

std::uint64_t readSized(ByteReader& r, int bytes) {
    switch (bytes) {
        case 0:
            return 0;
        case 4:
            return r.u32be();
        case 8:
            return (std::uint64_t{r.u32be()} << 32) | r.u32be();
        default:
            fail();
    }
}

// Bits of a codec's parameters; in HEVC the emulation-prevention bytes (0x03 after two zero
// bytes) are left out as the decoder leaves them out. Reading past the end gives nullopt.
class BitReader {
public:
    BitReader(Bytes bytes, bool hevc) : m_bytes(bytes), m_hevc(hevc) {}

    std::optional<std::uint32_t> bits(int count) {
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i) {
            if (m_bit == 8) {
                if (!nextByte()) {
                    return std::nullopt;
                }
            }
            value = (value << 1) | ((m_current >> (7 - m_bit)) & 1u);
            ++m_bit;
        }
        return value;
    }
    // Exp-Golomb (HEVC ue(v)).
    std::optional<std::uint32_t> ue() {
        int zeros = 0;
        for (;;) {
            const auto bit = bits(1);
            if (!bit) {
                return std::nullopt;
            }
            if (*bit == 1) {
                break;
            }
            if (++zeros > 31) {
                return std::nullopt;
            }
        }
        const auto rest = bits(zeros);
        if (!rest) {
            return std::nullopt;
        }
        return static_cast<std::uint32_t>((std::uint64_t{1} << zeros) - 1 + *rest);
    }
    // AV1 uvlc().
    bool skipUvlc() {
        int zeros = 0;
        for (;;) {
            const auto bit = bits(1);
            if (!bit) {
                return false;
            }
            if (*bit == 1) {
                break;
            }
            ++zeros;
        }
        return zeros >= 32 || bits(zeros).has_value();
    }

private:
    bool nextByte() {
        if (m_position >= m_bytes.size()) {
            return false;
        }
        std::uint8_t byte = m_bytes[m_position++];
        if (m_hevc && m_zeros >= 2 && byte == 3) {
            m_zeros = 0;
            if (m_position >= m_bytes.size()) {
                return false;
            }
            byte = m_bytes[m_position++];
        }
        m_zeros = byte == 0 ? m_zeros + 1 : 0;
        m_current = byte;
        m_bit = 0;
        return true;
    }

    Bytes m_bytes;
    bool m_hevc;
    std::size_t m_position = 0;
    std::uint8_t m_current = 0;
    int m_bit = 8;
    int m_zeros = 0;
};

// What a coded stream asks of its decoder: the largest picture its parameters code (the size
// a frame could take, for work; the size it names, for comparing with the declared size) and
// how many pictures it holds.
struct Coded {
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::int64_t namedWidth = 0;
    std::int64_t namedHeight = 0;
    std::int64_t pictures = 0;
    std::optional<bool> fullRange;  // of the first sequence header that says

    void addSize(std::int64_t w, std::int64_t h, std::int64_t namedW, std::int64_t namedH) {
        width = std::max(width, w);
        height = std::max(height, h);
        namedWidth = std::max(namedWidth, namedW);
        namedHeight = std::max(namedHeight, namedH);
    }
};

// pic_width_in_luma_samples and pic_height_in_luma_samples of an HEVC sequence parameter set
// (its two-byte NAL header already skipped); nullopt when the set is cut short, which the
// decoder refuses as well.
std::optional<std::pair<std::uint32_t, std::uint32_t>> hevcSpsSize(Bytes rbsp) {
    BitReader r(rbsp, true);
    if (!r.bits(4)) {  // sps_video_parameter_set_id
        return std::nullopt;
    }
    const auto subLayersMinus1 = r.bits(3);
    if (!subLayersMinus1 || !r.bits(1)) {
        return std::nullopt;
    }
    // profile_tier_level: the general profile and level, then each sub-layer's if present.
    if (!r.bits(32) || !r.bits(32) || !r.bits(32)) {
        return std::nullopt;
    }
    int profileBits = 0;
    for (std::uint32_t i = 0; i < *subLayersMinus1; ++i) {
        const auto profilePresent = r.bits(1);
        const auto levelPresent = r.bits(1);
        if (!profilePresent || !levelPresent) {
            return std::nullopt;
        }
        profileBits += (*profilePresent ? 88 : 0) + (*levelPresent ? 8 : 0);
    }
    if (*subLayersMinus1 > 0) {
        profileBits += 2 * (8 - static_cast<int>(*subLayersMinus1));
    }
    for (; profileBits > 0; profileBits -= 16) {
        if (!r.bits(std::min(profileBits, 16))) {
            return std::nullopt;
        }
    }
    if (!r.ue()) {  // sps_seq_parameter_set_id
        return std::nullopt;
    }
    const auto chroma = r.ue();
    if (!chroma || (*chroma == 3 && !r.bits(1))) {
        return std::nullopt;
    }
    const auto width = r.ue();
    const auto height = r.ue();
    if (!width || !height) {
        return std::nullopt;
    }
    return std::make_pair(*width, *height);
}

// Every NAL unit of HEVC data with four-byte lengths, as libheif hands them to libde265.
void scanHevc(Bytes data, Coded& coded) {
    std::size_t at = 0;
    while (data.size() - at >= 4) {
        const std::uint32_t length = (std::uint32_t{data[at]} << 24) |
                                     (std::uint32_t{data[at + 1]} << 16) |
                                     (std::uint32_t{data[at + 2]} << 8) | data[at + 3];
        at += 4;
        if (length > data.size() - at) {
            return;  // libheif refuses the data before decoding any of it
        }
        const Bytes nal = data.subspan(at, length);
        at += length;
        if (nal.size() < 3) {
            continue;
        }
        const int type = (nal[0] >> 1) & 0x3F;
        if (type == 33) {
            if (const auto size = hevcSpsSize(nal.subspan(2))) {
                coded.addSize(size->first, size->second, size->first, size->second);
            }
        } else if (type < 32 && (nal[2] & 0x80) != 0) {
            ++coded.pictures;  // first_slice_segment_in_pic_flag
        }
    }
}

// What an AV1 sequence header says: the frame size it allows, the layers of each operating
// point and, where it gets that far, the range of its samples.
struct Av1Sequence {
    bool reduced = false;
    std::uint32_t widthBits = 0;
    std::uint32_t heightBits = 0;
    std::int64_t maxWidth = 0;
    std::int64_t maxHeight = 0;
    std::vector<std::uint32_t> operatingPoints;  // operating_point_idc of each
    std::optional<bool> fullRange;
};

// The fields after the frame size up to color_range, which is all the header says of its range.
std::optional<bool> av1ColourRange(BitReader& r, std::uint32_t profile, bool reduced) {
    if (!reduced) {
        const auto frameIds = r.bits(1);
        if (!frameIds || (*frameIds && !r.bits(7))) {
            return std::nullopt;
        }
    }
    if (!r.bits(3)) {  // 128x128 superblocks, filter intra, intra edge filter
        return std::nullopt;
    }
    if (!reduced) {
        if (!r.bits(4)) {  // interintra, masked compound, warped motion, dual filter
            return std::nullopt;
        }
        const auto orderHint = r.bits(1);
        if (!orderHint || (*orderHint && !r.bits(2))) {
            return std::nullopt;
        }
        const auto chooseScreenContent = r.bits(1);
        if (!chooseScreenContent) {
            return std::nullopt;
        }
        std::uint32_t screenContent = 2;
        if (*chooseScreenContent == 0) {
            const auto force = r.bits(1);
            if (!force) {
                return std::nullopt;
            }
            screenContent = *force;
        }
        if (screenContent > 0) {
            const auto chooseIntegerMv = r.bits(1);
            if (!chooseIntegerMv || (*chooseIntegerMv == 0 && !r.bits(1))) {
                return std::nullopt;
            }
        }
        if (*orderHint && !r.bits(3)) {
            return std::nullopt;
        }
    }
    if (!r.bits(3)) {  // superres, cdef, restoration
        return std::nullopt;
    }
    // color_config
    const auto highBitDepth = r.bits(1);
    if (!highBitDepth || (profile == 2 && *highBitDepth && !r.bits(1))) {
        return std::nullopt;
    }
    bool monochrome = false;
    if (profile != 1) {
        const auto mono = r.bits(1);
        if (!mono) {
            return std::nullopt;
        }
        monochrome = *mono != 0;
    }
    const auto described = r.bits(1);
    if (!described) {
        return std::nullopt;
    }
    std::uint32_t primaries = 2, transfer = 2, matrix = 2;
    if (*described) {
        const auto p = r.bits(8);
        const auto t = r.bits(8);
        const auto m = r.bits(8);
        if (!p || !t || !m) {
            return std::nullopt;
        }
        primaries = *p;
        transfer = *t;
        matrix = *m;
    }
    // sRGB primaries and curve with identity coefficients are full range by definition.
    if (!monochrome && primaries == 1 && transfer == 13 && matrix == 0) {
        return true;
    }
    const auto range = r.bits(1);
    if (!range) {
        return std::nullopt;
    }
    return *range != 0;
}

std::optional<Av1Sequence> av1Sequence(Bytes payload) {
    BitReader r(payload, false);
    const auto profile = r.bits(3);
    const auto still = r.bits(1);
    const auto reduced = r.bits(1);
    if (!profile || !still || !reduced) {
        return std::nullopt;
    }
    Av1Sequence sequence;
    sequence.reduced = *reduced != 0;
    if (*reduced) {
        if (!r.bits(5)) {
            return std::nullopt;
        }
        sequence.operatingPoints.push_back(0);
    } else {
        const auto timing = r.bits(1);
        if (!timing) {
            return std::nullopt;
        }
        bool decoderModel = false;
        std::uint32_t bufferDelayLength = 0;
        if (*timing) {
            if (!r.bits(32) || !r.bits(32)) {
                return std::nullopt;
            }
            const auto equalInterval = r.bits(1);
            if (!equalInterval || (*equalInterval && !r.skipUvlc())) {
                return std::nullopt;
            }
            const auto model = r.bits(1);
            if (!model) {
                return std::nullopt;
            }
            decoderModel = *model != 0;
            if (decoderModel) {
                const auto delayLength = r.bits(5);
                if (!delayLength || !r.bits(32) || !r.bits(5) || !r.bits(5)) {
                    return std::nullopt;
                }
                bufferDelayLength = *delayLength + 1;
            }
        }
        const auto initialDelay = r.bits(1);
        const auto operatingPoints = r.bits(5);
        if (!initialDelay || !operatingPoints) {
            return std::nullopt;
        }
        for (std::uint32_t i = 0; i <= *operatingPoints; ++i) {
            const auto idc = r.bits(12);
            const auto level = r.bits(5);
            if (!idc || !level || (*level > 7 && !r.bits(1))) {
                return std::nullopt;
            }
            sequence.operatingPoints.push_back(*idc);
            if (decoderModel) {
                const auto present = r.bits(1);
                if (!present) {
                    return std::nullopt;
                }
                if (*present && (!r.bits(static_cast<int>(bufferDelayLength)) ||
                                 !r.bits(static_cast<int>(bufferDelayLength)) || !r.bits(1))) {
                    return std::nullopt;
                }
            }
            if (*initialDelay) {
                const auto present = r.bits(1);
                if (!present || (*present && !r.bits(4))) {
                    return std::nullopt;
                }
            }
        }
    }
    const auto widthBits = r.bits(4);
    const auto heightBits = r.bits(4);
    if (!widthBits || !heightBits) {
        return std::nullopt;
    }
    const auto widthMinus1 = r.bits(static_cast<int>(*widthBits) + 1);
    const auto heightMinus1 = r.bits(static_cast<int>(*heightBits) + 1);
    if (!widthMinus1 || !heightMinus1) {
        return std::nullopt;
    }
    sequence.widthBits = *widthBits + 1;
    sequence.heightBits = *heightBits + 1;
    sequence.maxWidth = std::int64_t{*widthMinus1} + 1;
    sequence.maxHeight = std::int64_t{*heightMinus1} + 1;
    sequence.fullRange = av1ColourRange(r, *profile, sequence.reduced);
    return sequence;
}

// The frame size an AV1 sequence header allows. A reduced still-picture header fixes the frame
// at its maximum; any other lets each frame header code a size in the header's number of bits,
// which the decoder does not hold to the maximum, so that is what the work is bounded by.
void av1SequenceHeader(Bytes payload, Coded& coded) {
    const std::optional<Av1Sequence> sequence = av1Sequence(payload);
    if (!sequence) {
        return;
    }
    if (sequence->reduced) {
        coded.addSize(sequence->maxWidth, sequence->maxHeight, sequence->maxWidth,
                      sequence->maxHeight);
    } else {
        coded.addSize(std::int64_t{1} << sequence->widthBits,
                      std::int64_t{1} << sequence->heightBits, sequence->maxWidth,
                      sequence->maxHeight);
    }
    if (!coded.fullRange && sequence->fullRange) {
        coded.fullRange = sequence->fullRange;
    }
}

// The size of the OBU whose header (and extension) `r` has just read: the number that follows
// when the header says one does, else the rest of the data; nothing when the data ends before
// the number or holds less than it says.
std::optional<std::uint64_t> obuSize(ByteReader& r, std::uint8_t header) {
    std::uint64_t size = r.remaining();
    if ((header & 0x02) != 0) {
        size = 0;
        for (int i = 0;; ++i) {
            if (i == 8 || r.remaining() == 0) {
                return std::nullopt;
            }
            const std::uint8_t byte = r.u8();
            size |= std::uint64_t{byte & 0x7Fu} << (7 * i);
            if ((byte & 0x80) == 0) {
                break;
            }
        }
    }
    if (size > r.remaining()) {
        return std::nullopt;
    }
    return size;
}

// One OBU of AV1 data: where its header begins, the header, its extension (spatial and temporal
// layer; zero without one) and its payload.
struct Obu {
    std::size_t at = 0;
    std::uint8_t header = 0;
    bool extended = false;
    std::uint8_t extension = 0;
    Bytes payload;

    int type() const { return (header >> 3) & 0xF; }
};

// The next OBU that `r` holds; nothing at the end of the data, or where it is cut short, which
// the decoder refuses.
std::optional<Obu> nextObu(ByteReader& r) {
    if (r.remaining() == 0) {
        return std::nullopt;
    }
    Obu obu;
    obu.at = r.position();
    obu.header = r.u8();
    obu.extended = (obu.header & 0x04) != 0;
    if (obu.extended) {
        if (r.remaining() == 0) {
            return std::nullopt;
        }
        obu.extension = r.u8();
    }
    const std::optional<std::uint64_t> size = obuSize(r, obu.header);
    if (!size) {
        return std::nullopt;
    }
    obu.payload = r.take(*size);
    return obu;
}

// Every OBU of AV1 data, as libheif hands them to the decoder.
void scanAv1(Bytes data, Coded& coded) {
    ByteReader r(data, "HEIF");
    while (const std::optional<Obu> obu = nextObu(r)) {
        if (obu->type() == 1) {
            av1SequenceHeader(obu->payload, coded);
        } else if (obu->type() == 3 || obu->type() == 6) {
            ++coded.pictures;
        }
    }
}

// Sums of work saturate: a file may count the same tile thousands of times over.
std::int64_t add(std::int64_t a, std::int64_t b) {
    constexpr std::int64_t most = std::int64_t{1} << 62;
    return std::min(most, std::min(a, most) + std::min(b, most));
}

std::int64_t checkedPixels(std::int64_t w, std::int64_t h) {
    checkImageSize(w, h);
    return w * h;
}

}  // namespace

HeifBounds::HeifBounds(Bytes file) : m_file(file) {
    const Limits& l = limits();
    Bytes meta;
    bool found = false;
    for (const Box& box : childBoxes(file)) {
        if (box.type == fourcc("meta") && !found) {
            meta = fullBoxBody(box.payload);
            found = true;
        }
    }
    if (!found) {
        fail();
    }
    Bytes iinf, iloc, iprp, iref;
    for (const Box& box : childBoxes(meta)) {
        switch (box.type) {
            case fourcc("iinf"):
                iinf = box.payload;
                break;
            case fourcc("iloc"):
                iloc = box.payload;
                break;
            case fourcc("iprp"):
                iprp = box.payload;
                break;
            case fourcc("iref"):
                iref = box.payload;
                break;
            case fourcc("idat"):
                m_idat = box.payload;
                break;
            default:
                break;
        }
    }

    // Items. Their number is checked as declared, before anything is made for them.
    if (!iinf.empty()) {
        ByteReader r(iinf, "HEIF");
        const std::uint8_t version = r.u8();
        r.skip(3);
        const std::uint32_t count = version == 0 ? r.u16be() : r.u32be();
        if (count > static_cast<std::uint64_t>(l.heifMaxItems)) {
            overWorkLimit("items", count, l.heifMaxItems);
        }
        for (const Box& infe : childBoxes(iinf.subspan(r.position()),
                                          static_cast<std::size_t>(l.heifMaxItems), "items")) {
            if (infe.type != fourcc("infe")) {
                continue;
            }
            ByteReader e(infe.payload, "HEIF");
            const std::uint8_t v = e.u8();
            e.skip(3);
            std::uint32_t id = 0;
            std::uint32_t type = 0;
            if (v >= 2) {
                id = v == 2 ? e.u16be() : e.u32be();
                e.skip(2);
                type = e.u32be();
            } else {
                id = e.u16be();
            }
            m_items.emplace(id, Item{type, {}, 0, 0, {}, false});
            if (m_items.size() > static_cast<std::size_t>(l.heifMaxItems)) {
                overWorkLimit("items", static_cast<std::int64_t>(m_items.size()), l.heifMaxItems);
            }
        }
    }

    // Where each item's data lies, read as libheif 1.15 reads it. Extents are counted as they
    // are declared, before any is kept, since one may take no byte of the file; only those
    // that hold bytes are kept, and an item's data can be no larger than the file holding it.
    if (!iloc.empty()) {
        ByteReader r(iloc, "HEIF");
        const std::uint8_t version = r.u8();
        r.skip(3);
        const std::uint16_t sizes = r.u16be();
        const int offsetSize = (sizes >> 12) & 0xF;
        const int lengthSize = (sizes >> 8) & 0xF;
        const int baseSize = (sizes >> 4) & 0xF;
        const int indexSize = version > 1 ? (sizes & 0xF) : 0;
        const std::uint32_t count = version < 2 ? r.u16be() : r.u32be();
        if (count > static_cast<std::uint64_t>(l.heifMaxItems)) {
            overWorkLimit("located items", count, l.heifMaxItems);
        }
        std::int64_t declaredExtents = 0;
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t id = version < 2 ? r.u16be() : r.u32be();
            int method = 0;
            if (version >= 1) {
                method = r.u16be() & 0xF;
            }
            r.skip(2);  // data_reference_index
            const std::uint64_t base = baseSize == 4 || baseSize == 8 ? readSized(r, baseSize) : 0;
            const std::uint16_t extents = r.u16be();
            declaredExtents += extents;
            if (declaredExtents > l.heifMaxExtents) {
                overWorkLimit("item extents", declaredExtents, l.heifMaxExtents);
            }
            const auto it = m_items.find(id);
            Item* item = it != m_items.end() && !it->second.located ? &it->second : nullptr;
            if (item != nullptr) {
                item->constructionMethod = method;
                item->baseOffset = base;
                item->located = true;
            }
            const Bytes source = method == 0 ? m_file : m_idat;
            std::uint64_t length = 0;
            for (std::uint16_t e = 0; e < extents; ++e) {
                if (indexSize == 4 || indexSize == 8) {
                    readSized(r, indexSize);
                }
                Extent extent;
                extent.offset = offsetSize == 4 || offsetSize == 8 ? readSized(r, offsetSize) : 0;
                extent.length = lengthSize == 4 || lengthSize == 8 ? readSized(r, lengthSize) : 0;
                if (item == nullptr || method > 1 || extent.length == 0 || item->outside) {
                    continue;
                }
                const std::uint64_t start = base + extent.offset;
                if (start < base || start > source.size() ||
                    extent.length > source.size() - start) {
                    item->outside = true;
                    item->extents.clear();
                    continue;
                }
                // Extents may repeat the same bytes; more than the file holds is no picture's.
                length += extent.length;
                if (length > m_file.size()) {
                    fail();
                }
                item->extents.push_back(extent);
            }
        }
    }

    // Properties and which items have them; an item refers to them by 15-bit indices.
    for (const Box& box : childBoxes(iprp)) {
        if (box.type == fourcc("ipco")) {
            for (const Box& property : childBoxes(box.payload, 0x7FFF, "properties")) {
                m_properties.push_back({property.type, property.payload});
            }
        }
    }
    for (const Box& box : childBoxes(iprp)) {
        if (box.type != fourcc("ipma")) {
            continue;
        }
        ByteReader r(box.payload, "HEIF");
        const std::uint8_t version = r.u8();
        r.skip(2);
        const bool wideIndex = (r.u8() & 1) != 0;
        const std::uint32_t count = r.u32be();
        if (count > static_cast<std::uint64_t>(l.heifMaxItems)) {
            overWorkLimit("items with properties", count, l.heifMaxItems);
        }
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t id = version < 1 ? r.u16be() : r.u32be();
            const std::uint8_t associations = r.u8();
            const auto it = m_items.find(id);
            for (std::uint8_t a = 0; a < associations; ++a) {
                const std::uint32_t index = wideIndex ? (r.u16be() & 0x7FFFu) : (r.u8() & 0x7Fu);
                if (index == 0 || it == m_items.end()) {
                    continue;
                }
                if (index > m_properties.size()) {
                    fail();
                }
                it->second.properties.push_back(index - 1);
            }
        }
    }

    // References between items: the lists and the items they name together are bounded before
    // they are kept, and indexed once by the item they come from.
    if (!iref.empty()) {
        ByteReader r(iref, "HEIF");
        const std::uint8_t version = r.u8();
        r.skip(3);
        std::int64_t entries = 0;
        for (const Box& box :
             childBoxes(iref.subspan(r.position()), static_cast<std::size_t>(l.heifMaxItems),
                        "item references")) {
            ByteReader b(box.payload, "HEIF");
            const std::uint32_t from = version == 0 ? b.u16be() : b.u32be();
            const std::uint16_t count = b.u16be();
            entries += count;
            if (entries > l.heifMaxReferences) {
                overWorkLimit("items referred to", entries, l.heifMaxReferences);
            }
            std::vector<std::uint32_t> to;
            to.reserve(count);
            for (std::uint16_t i = 0; i < count; ++i) {
                to.push_back(version == 0 ? b.u16be() : b.u32be());
            }
            if (box.type == fourcc("auxl")) {
                indexAlphaPlane(from, to);
            }
            std::vector<std::uint32_t>& all = m_references[{from, box.type}];
            all.insert(all.end(), to.begin(), to.end());
        }
    }
}

// An item that refers to others as their auxiliary picture ('auxl') is their alpha plane when
// it says so; each of them gets it once, in the order of the lists.
void HeifBounds::indexAlphaPlane(std::uint32_t from, std::vector<std::uint32_t> to) {
    const auto alpha = m_items.find(from);
    if (alpha == m_items.end()) {
        return;
    }
    const Property* auxC = property(alpha->second, fourcc("auxC"));
    if (auxC == nullptr || auxC->payload.size() < 5) {
        return;
    }
    const std::string_view urn(reinterpret_cast<const char*>(auxC->payload.data() + 4),
                               auxC->payload.size() - 4);
    if (!urn.starts_with("urn:mpeg:hevc:2015:auxid:1") &&
        !urn.starts_with("urn:mpeg:avc:2015:auxid:1") &&
        !urn.starts_with("urn:mpeg:mpegB:cicp:systems:auxiliary:alpha")) {
        return;
    }
    std::sort(to.begin(), to.end());
    to.erase(std::unique(to.begin(), to.end()), to.end());
    for (const std::uint32_t target : to) {
        std::vector<std::uint32_t>& planes = m_alphaPlanes[target];
        if (target != from && (planes.empty() || planes.back() != from)) {
            planes.push_back(from);
        }
    }
}

const HeifBounds::Property* HeifBounds::property(const Item& item, std::uint32_t type) const {
    for (const std::uint32_t index : item.properties) {
        if (m_properties[index].type == type) {
            return &m_properties[index];
        }
    }
    return nullptr;
}

const std::vector<std::uint32_t>& HeifBounds::references(std::uint32_t from,
                                                         std::uint32_t type) const {
    static const std::vector<std::uint32_t> none;
    const auto found = m_references.find({from, type});
    return found != m_references.end() ? found->second : none;
}

// The item's data as libheif gathers it; data outside the file or its idat makes libheif
// refuse the item, so it counts as none.
std::vector<std::uint8_t> HeifBounds::itemData(const Item& item) const {
    std::vector<std::uint8_t> data;
    if (!item.located || item.outside || item.constructionMethod > 1) {
        return data;
    }
    const Bytes source = item.constructionMethod == 0 ? m_file : m_idat;
    for (const Extent& extent : item.extents) {
        const std::uint64_t start = item.baseOffset + extent.offset;
        data.insert(data.end(), source.begin() + static_cast<std::ptrdiff_t>(start),
                    source.begin() + static_cast<std::ptrdiff_t>(start + extent.length));
    }
    return data;
}

// One coded picture: its size checked against the picture limits and against the size the item
// declares, its decoding and colour conversion counted once per picture its data holds.
HeifBounds::Work HeifBounds::codedWork(const Item& item) const {
    Coded coded;
    const bool hevc = item.type == fourcc("hvc1");
    const Property* configuration = property(item, hevc ? fourcc("hvcC") : fourcc("av1C"));
    if (configuration == nullptr) {
        return {};  // libheif refuses an item without its decoder configuration
    }
    const std::vector<std::uint8_t> data = itemData(item);
    if (hevc) {
        // hvcC: 22 bytes of configuration, then arrays of parameter sets with two-byte lengths,
        // which libheif hands over with four-byte ones.
        ByteReader r(configuration->payload, "HEIF");
        r.skip(22);
        const std::uint8_t arrays = r.u8();
        std::vector<std::uint8_t> sets;
        for (std::uint8_t a = 0; a < arrays; ++a) {
            r.skip(1);
            const std::uint16_t count = r.u16be();
            for (std::uint16_t i = 0; i < count; ++i) {
                const std::uint16_t length = r.u16be();
                const Bytes nal = r.take(length);
                sets.insert(sets.end(), {0, 0, static_cast<std::uint8_t>(length >> 8),
                                         static_cast<std::uint8_t>(length)});
                sets.insert(sets.end(), nal.begin(), nal.end());
            }
        }
        scanHevc(sets, coded);
        scanHevc(data, coded);
    } else {
        if (configuration->payload.size() > 4) {
            scanAv1(configuration->payload.subspan(4), coded);
        }
        scanAv1(data, coded);
    }
    if (coded.width == 0 || coded.height == 0) {
        return {};  // no parameters: the decoder has nothing to decode
    }
    const std::int64_t pixels = checkedPixels(coded.width, coded.height);

    std::int64_t declaredW = 0;
    std::int64_t declaredH = 0;
    if (const Property* ispe = property(item, fourcc("ispe")); ispe != nullptr) {
        ByteReader r(fullBoxBody(ispe->payload), "HEIF");
        declaredW = r.u32be();
        declaredH = r.u32be();
    }
    // A layered picture declares the size of the layer it selects; its others may be larger,
    // and are bounded by the work they cost as any picture is.
    const bool layers = !hevc && (property(item, fourcc("a1op")) != nullptr ||
                                  property(item, fourcc("lsel")) != nullptr ||
                                  property(item, fourcc("a1lx")) != nullptr);
    if (!layers && (coded.namedWidth > declaredW + kCodingBlock ||
                    coded.namedHeight > declaredH + kCodingBlock)) {
        throw Error("Cannot load image. The HEIF image codes " + std::to_string(coded.namedWidth) +
                    " x " + std::to_string(coded.namedHeight) + " pixels where it declares " +
                    std::to_string(declaredW) + " x " + std::to_string(declaredH) + ".");
    }
    return {pixels * std::max<std::int64_t>(coded.pictures, 1), 1, pixels};
}

// A pass that copies a picture (pasting tiles into a canvas, a turn, a crop) costs about a
// quarter of decoding it.
constexpr std::int64_t kPassesPerDecode = 4;

HeifBounds::Work HeifBounds::itemWork(std::uint32_t id, int depth,
                                      std::map<std::uint32_t, Work>& known) const {
    if (const auto it = known.find(id); it != known.end()) {
        if (it->second.decodes < 0) {
            fail();  // an item made of itself
        }
        return it->second;
    }
    const auto found = m_items.find(id);
    if (found == m_items.end() || depth > kMaxNesting) {
        fail();
    }
    const Item& item = found->second;
    known[id] = {0, -1};
    const Limits& l = limits();

    Work work;
    // The pixels of the picture this item gives, which its canvas, turns and crops pass over.
    std::int64_t own = 0;
    if (item.type == fourcc("hvc1") || item.type == fourcc("av01")) {
        work = codedWork(item);
        own = work.pixels;
    } else if (item.type == fourcc("grid") || item.type == fourcc("iovl") ||
               item.type == fourcc("iden")) {
        const std::vector<std::uint32_t> parts = references(id, fourcc("dimg"));
        if (static_cast<std::int64_t>(parts.size()) > l.heifMaxTiles) {
            overWorkLimit("tiles", static_cast<std::int64_t>(parts.size()), l.heifMaxTiles);
        }
        if (item.type != fourcc("iden")) {
            // The canvas that the parts are pasted on.
            const std::vector<std::uint8_t> data = itemData(item);
            ByteReader r(data, "HEIF");
            r.skip(1);
            const bool large = (r.u8() & 1) != 0;
            if (item.type == fourcc("grid")) {
                // libheif refuses a grid whose rows and columns do not match its tiles before
                // decoding any; tiles outside the canvas are decoded and left out.
                const int rows = r.u8() + 1;
                const int columns = r.u8() + 1;
                if (static_cast<std::int64_t>(parts.size()) != std::int64_t{rows} * columns) {
                    fail();
                }
            } else {
                r.skip(8);  // the fill colour
            }
            const std::int64_t w = large ? r.u32be() : r.u16be();
            const std::int64_t h = large ? r.u32be() : r.u16be();
            own = checkedPixels(w, h);
            // Pasting is a copy, a fraction of the work of decoding the same pixels.
            work.pixels = own / kPassesPerDecode;
        }
        for (const std::uint32_t part : parts) {
            const Work partWork = itemWork(part, depth + 1, known);
            work.pixels = add(work.pixels, partWork.pixels);
            work.decodes = add(work.decodes, partWork.decodes);
            work.largest = std::max(work.largest, partWork.largest);
        }
        if (item.type == fourcc("iden")) {
            own = work.pixels;
        }
        work.largest = std::max(work.largest, std::min(own, std::int64_t{1} << 52));
    }

    // Each turn, mirroring and crop is one more pass over the picture, a copy as pasting is.
    std::int64_t passes = 0;
    for (const std::uint32_t index : item.properties) {
        const std::uint32_t type = m_properties[index].type;
        passes += type == fourcc("irot") || type == fourcc("imir") || type == fourcc("clap");
    }
    work.pixels = add(work.pixels, std::min<std::int64_t>(passes, 1024) *
                                       (std::min(own, std::int64_t{1} << 52) / kPassesPerDecode));

    // An alpha plane is decoded with the picture.
    for (const std::uint32_t alpha : alphaPlanes(id)) {
        const Work alphaWork = itemWork(alpha, depth + 1, known);
        work.pixels = add(work.pixels, alphaWork.pixels);
        work.decodes = add(work.decodes, alphaWork.decodes);
        work.largest = std::max(work.largest, alphaWork.largest);
    }
    known[id] = work;
    return work;
}

HeifBounds::DecodeCost HeifBounds::checkDecode(std::uint32_t item) const {
    std::map<std::uint32_t, Work> known;
    const Work work = itemWork(item, 0, known);
    const Limits& l = limits();
    if (work.decodes > l.heifMaxTiles) {
        overWorkLimit("coded pictures", work.decodes, l.heifMaxTiles);
    }
    if (work.pixels > l.heifMaxDecodedPixels) {
        overWorkLimit("pixels decoded", work.pixels, l.heifMaxDecodedPixels);
    }
    return {work.pixels, work.largest};
}

bool HeifBounds::monochrome(std::uint32_t id) const {
    const Item* item = firstCodedItem(id);
    if (item == nullptr) {
        return false;
    }
    if (item->type == fourcc("av01")) {
        // av1C: marker and version, profile and level, then tier, high bit depth, twelve
        // bit and monochrome flags from the top.
        const Property* av1C = property(*item, fourcc("av1C"));
        return av1C != nullptr && av1C->payload.size() > 2 && (av1C->payload[2] & 0x10) != 0;
    }
    // hvcC: chroma_format_idc in the low bits of its seventeenth byte; 0 is grey.
    const Property* hvcC = property(*item, fourcc("hvcC"));
    return hvcC != nullptr && hvcC->payload.size() > 16 && (hvcC->payload[16] & 3) == 0;
}

// The items that are alpha planes of `id`.
std::vector<std::uint32_t> HeifBounds::alphaPlanes(std::uint32_t id) const {
    const auto found = m_alphaPlanes.find(id);
    return found != m_alphaPlanes.end() ? found->second : std::vector<std::uint32_t>();
}

// The item itself when it is coded, or the first coded picture a grid or identity is made of.
const HeifBounds::Item* HeifBounds::firstCodedItem(std::uint32_t id) const {
    for (int depth = 0; depth <= kMaxNesting; ++depth) {
        const auto found = m_items.find(id);
        if (found == m_items.end()) {
            return nullptr;
        }
        if (found->second.type == fourcc("av01") || found->second.type == fourcc("hvc1")) {
            return &found->second;
        }
        const std::vector<std::uint32_t> parts = references(id, fourcc("dimg"));
        if (parts.empty()) {
            return nullptr;
        }
        id = parts.front();
    }
    return nullptr;
}

std::optional<bool> HeifBounds::codedFullRange(std::uint32_t id) const {
    const Item* item = firstCodedItem(id);
    if (item == nullptr || item->type != fourcc("av01")) {
        return std::nullopt;
    }
    Coded coded;
    if (const Property* av1C = property(*item, fourcc("av1C"));
        av1C != nullptr && av1C->payload.size() > 4) {
        scanAv1(av1C->payload.subspan(4), coded);
    }
    if (!coded.fullRange) {
        scanAv1(itemData(*item), coded);
    }
    return coded.fullRange;
}

bool HeifBounds::alphaFullRange(std::uint32_t id) const {
    const std::vector<std::uint32_t> planes = alphaPlanes(id);
    if (planes.empty()) {
        return true;
    }
    const auto alpha = m_items.find(planes.front());
    // colr 'nclx': primaries, transfer and matrix, then the full-range flag at the top.
    if (const Property* colr = property(alpha->second, fourcc("colr"));
        colr != nullptr && colr->payload.size() >= 11 &&
        std::equal(colr->payload.begin(), colr->payload.begin() + 4, "nclx")) {
        return (colr->payload[10] & 0x80) != 0;
    }
    return codedFullRange(planes.front()).value_or(true);
}

bool HeifBounds::layered(std::uint32_t id) const {
    const auto found = m_items.find(id);
    if (found == m_items.end() || found->second.type != fourcc("av01")) {
        return false;
    }
    return property(found->second, fourcc("a1op")) != nullptr ||
           property(found->second, fourcc("lsel")) != nullptr ||
           property(found->second, fourcc("a1lx")) != nullptr;
}

// Where in the file the item's data lies, extent by extent, as itemData gathers it: the
// position in the data each extent starts at, and in the file.
std::vector<std::pair<std::uint64_t, std::uint64_t>> HeifBounds::itemDataOffsets(
    const Item& item) const {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> offsets;
    if (!item.located || item.outside || item.constructionMethod > 1) {
        return offsets;
    }
    const Bytes source = item.constructionMethod == 0 ? m_file : m_idat;
    const std::uint64_t sourceAt = item.constructionMethod == 0
                                       ? 0
                                       : static_cast<std::uint64_t>(m_idat.data() - m_file.data());
    std::uint64_t at = 0;
    for (const Extent& extent : item.extents) {
        const std::uint64_t start = item.baseOffset + extent.offset;
        if (start < item.baseOffset || start > source.size() ||
            extent.length > source.size() - start) {
            return {};
        }
        offsets.emplace_back(at, sourceAt + start);
        at += extent.length;
    }
    return offsets;
}

// Turns the OBUs of the item's data outside its operating point and selected layer into padding
// OBUs of the same size, in `file` (a copy of the file made when the first is turned).
void HeifBounds::selectLayers(const Item& item, std::vector<std::uint8_t>& file) const {
    const Property* a1op = property(item, fourcc("a1op"));
    const Property* lsel = property(item, fourcc("lsel"));
    if (a1op == nullptr && lsel == nullptr) {
        return;
    }
    const std::vector<std::uint8_t> data = itemData(item);
    const std::vector<std::pair<std::uint64_t, std::uint64_t>> offsets = itemDataOffsets(item);
    if (data.empty() || offsets.empty()) {
        return;
    }
    const auto inFile = [&offsets](std::uint64_t at) {
        const auto extent =
            std::prev(std::upper_bound(offsets.begin(), offsets.end(), at,
                                       [](std::uint64_t a, const auto& e) { return a < e.first; }));
        return extent->second + (at - extent->first);
    };
    // The operating points are in the sequence header, in the configuration or the data.
    std::optional<Av1Sequence> sequence;
    const auto findSequence = [&sequence](Bytes obus) {
        ByteReader r(obus, "HEIF");
        while (!sequence) {
            const std::optional<Obu> obu = nextObu(r);
            if (!obu) {
                return;
            }
            if (obu->type() == 1) {
                sequence = av1Sequence(obu->payload);
            }
        }
    };
    if (const Property* av1C = property(item, fourcc("av1C"));
        av1C != nullptr && av1C->payload.size() > 4) {
        findSequence(av1C->payload.subspan(4));
    }
    if (!sequence) {
        findSequence(data);
    }
    if (!sequence || sequence->operatingPoints.empty()) {
        return;
    }
    std::uint32_t point = 0;
    if (a1op != nullptr && !a1op->payload.empty()) {
        point = a1op->payload[0];
    }
    if (point >= sequence->operatingPoints.size()) {
        return;  // no such point: every layer is decoded, as it would be without the property
    }
    const std::uint32_t idc = sequence->operatingPoints[point];
    std::uint32_t layer = 0xFFFF;
    if (lsel != nullptr && lsel->payload.size() >= 2) {
        layer = (std::uint32_t{lsel->payload[0]} << 8) | lsel->payload[1];
    }
    ByteReader r(data, "HEIF");
    while (const std::optional<Obu> obu = nextObu(r)) {
        const std::uint32_t temporal = obu->extension >> 5;
        const std::uint32_t spatial = (obu->extension >> 3) & 3;
        const bool outside =
            obu->extended && obu->type() != 1 && obu->type() != 2 &&
            ((idc != 0 && (((idc >> temporal) & 1) == 0 || ((idc >> (spatial + 8)) & 1) == 0)) ||
             (layer != 0xFFFF && spatial > layer));
        if (outside) {
            if (file.empty()) {
                file.assign(m_file.begin(), m_file.end());
            }
            file[inFile(obu->at)] = static_cast<std::uint8_t>((obu->header & 0x87) | (15 << 3));
        }
    }
}

std::vector<std::uint8_t> HeifBounds::withSelectedLayers(std::uint32_t id) const {
    std::vector<std::uint8_t> file;
    std::vector<std::uint32_t> pending{id};
    std::set<std::uint32_t> seen;
    while (!pending.empty()) {
        const std::uint32_t next = pending.back();
        pending.pop_back();
        if (!seen.insert(next).second) {
            continue;
        }
        for (const std::uint32_t part : references(next, fourcc("dimg"))) {
            pending.push_back(part);
        }
        for (const std::uint32_t alpha : alphaPlanes(next)) {
            pending.push_back(alpha);
        }
        const auto found = m_items.find(next);
        if (found != m_items.end() && found->second.type == fourcc("av01")) {
            selectLayers(found->second, file);
        }
    }
    return file;
}

bool HeifBounds::predicted(std::uint32_t item) const {
    return !references(item, fourcc("pred")).empty();
}

std::vector<std::uint8_t> HeifBounds::plainAv1Picture(std::uint32_t id) const {
    const auto found = m_items.find(id);
    if (found == m_items.end() || found->second.type != fourcc("av01") || layered(id) ||
        predicted(id) || !alphaPlanes(id).empty()) {
        return {};
    }
    const Item& item = found->second;
    for (const std::uint32_t index : item.properties) {
        const Property& p = m_properties[index];
        const bool turn = p.type == fourcc("irot") || p.type == fourcc("imir");
        if (p.type == fourcc("clap") || (turn && p.payload.empty())) {
            return {};
        }
    }
    // av1C: four bytes of configuration, then the OBUs it carries (a sequence header).
    const Property* av1C = property(item, fourcc("av1C"));
    const std::vector<std::uint8_t> data = itemData(item);
    if (av1C == nullptr || av1C->payload.size() < 4 || data.empty()) {
        return {};
    }
    std::vector<std::uint8_t> picture(av1C->payload.begin() + 4, av1C->payload.end());
    picture.insert(picture.end(), data.begin(), data.end());
    return picture;
}

std::vector<int> HeifBounds::shownTurns(std::uint32_t id) const {
    std::vector<int> turns;
    const auto found = m_items.find(id);
    if (found == m_items.end()) {
        return turns;
    }
    for (const std::uint32_t index : found->second.properties) {
        const Property& p = m_properties[index];
        if (p.payload.empty()) {
            continue;
        }
        if (p.type == fourcc("irot")) {
            // Quarter turns anticlockwise, as libheif applies them.
            constexpr int kTurns[] = {1, 8, 3, 6};
            if (const int turn = kTurns[p.payload[0] & 3]; turn != 1) {
                turns.push_back(turn);
            }
        } else if (p.type == fourcc("imir")) {
            // Axis 1: libheif mirrors each row; axis 0: it turns the rows upside down.
            turns.push_back((p.payload[0] & 1) != 0 ? 2 : 4);
        }
    }
    return turns;
}

}  // namespace quorlen

namespace quorlen {
namespace {

// The first child box of a type; nothing when there is none.
std::optional<Bytes> childBox(Bytes bytes, std::uint32_t type) {
    for (const Box& box : childBoxes(bytes)) {
        if (box.type == type) {
            return box.payload;
        }
    }
    return std::nullopt;
}

[[noreturn]] void samplesOutside() {
    throw Error("Cannot load image. The HEIF image sequence's pictures lie outside the file.");
}

// A sample table's entries: a full box with an entry count, then entries of `entryBytes` bytes,
// which the box must hold.
ByteReader tableEntries(Bytes payload, std::size_t entryBytes, std::uint32_t& count) {
    ByteReader r(fullBoxBody(payload), "HEIF");
    count = r.u32be();
    if (std::uint64_t{count} * entryBytes > r.remaining()) {
        fail();
    }
    return r;
}

}  // namespace

std::optional<Av1Track> firstAv1Track(Bytes file, std::size_t mostSamples) {
    const std::optional<Bytes> moov = childBox(file, fourcc("moov"));
    if (!moov) {
        return std::nullopt;
    }
    for (const Box& trak : childBoxes(*moov)) {
        if (trak.type != fourcc("trak")) {
            continue;
        }
        const std::optional<Bytes> mdia = childBox(trak.payload, fourcc("mdia"));
        const std::optional<Bytes> hdlr = mdia ? childBox(*mdia, fourcc("hdlr")) : std::nullopt;
        if (!hdlr || hdlr->size() < 12) {
            continue;
        }
        ByteReader handler(hdlr->subspan(8), "HEIF");
        const std::uint32_t kind = handler.u32be();
        if (kind != fourcc("pict") && kind != fourcc("vide")) {
            continue;  // an alpha or depth track, metadata, sound
        }
        const std::optional<Bytes> minf = childBox(*mdia, fourcc("minf"));
        const std::optional<Bytes> stbl = minf ? childBox(*minf, fourcc("stbl")) : std::nullopt;
        const std::optional<Bytes> stsd = stbl ? childBox(*stbl, fourcc("stsd")) : std::nullopt;
        if (!stsd) {
            fail();
        }
        // The first sample entry, which the first samples use.
        ByteReader descriptions(fullBoxBody(*stsd), "HEIF");
        if (descriptions.u32be() == 0) {
            fail();
        }
        const std::vector<Box> entries = childBoxes(descriptions.take(descriptions.remaining()));
        if (entries.empty() || entries.front().type != fourcc("av01")) {
            return std::nullopt;  // HEVC sequences and others: no reader of ours
        }
        // A visual sample entry: 24 bytes, the size, then 50 more before its own boxes.
        const Bytes entry = entries.front().payload;
        if (entry.size() < 78) {
            fail();
        }
        Av1Track track;
        ByteReader size(entry.subspan(24, 4), "HEIF");
        track.width = size.u16be();
        track.height = size.u16be();
        checkImageSize(track.width, track.height);
        for (const Box& box : childBoxes(entry.subspan(78))) {
            if (box.type == fourcc("av1C") && track.configuration.empty()) {
                if (box.payload.size() < 4) {
                    fail();
                }
                track.configuration.assign(box.payload.begin() + 4, box.payload.end());
            } else if (box.type == fourcc("colr") && track.colour.empty()) {
                track.colour = box.payload;
            }
        }

        const std::optional<Bytes> stsz = childBox(*stbl, fourcc("stsz"));
        const std::optional<Bytes> stsc = childBox(*stbl, fourcc("stsc"));
        std::optional<Bytes> stco = childBox(*stbl, fourcc("stco"));
        const bool wide = !stco;
        if (wide) {
            stco = childBox(*stbl, fourcc("co64"));
        }
        if (!stsz || !stsc || !stco) {
            fail();
        }
        ByteReader sizes(fullBoxBody(*stsz), "HEIF");
        const std::uint32_t fixedSize = sizes.u32be();
        track.sampleCount = sizes.u32be();
        if (fixedSize == 0 && std::uint64_t{track.sampleCount} * 4 > sizes.remaining()) {
            fail();
        }
        if (mostSamples == 0) {
            return track;  // the count alone, from the movie box read on its own
        }
        std::uint32_t chunkCount = 0;
        ByteReader chunks = tableEntries(*stco, wide ? 8 : 4, chunkCount);
        std::uint32_t runCount = 0;
        ByteReader runs = tableEntries(*stsc, 12, runCount);
        // Chunks hold their samples one after another; runs of chunks share a sample count.
        std::uint32_t sample = 0;
        std::uint32_t chunk = 1;  // numbered from 1, as the tables number them
        std::uint32_t first = runCount > 0 ? runs.u32be() : 0;
        for (std::uint32_t run = 0;
             run < runCount && sample < track.sampleCount && track.samples.size() < mostSamples;
             ++run) {
            const std::uint32_t perChunk = runs.u32be();
            runs.skip(4);
            const std::uint32_t next = run + 1 < runCount ? runs.u32be() : chunkCount + 1;
            if (first != chunk || next <= first || next > chunkCount + 1) {
                fail();
            }
            for (; chunk < next && sample < track.sampleCount && track.samples.size() < mostSamples;
                 ++chunk) {
                std::uint64_t offset = wide ? readSized(chunks, 8) : chunks.u32be();
                for (std::uint32_t i = 0; i < perChunk && sample < track.sampleCount &&
                                          track.samples.size() < mostSamples;
                     ++i, ++sample) {
                    const std::uint64_t bytes = fixedSize != 0 ? fixedSize : sizes.u32be();
                    if (offset > file.size() || bytes > file.size() - offset) {
                        samplesOutside();
                    }
                    track.samples.push_back(file.subspan(offset, bytes));
                    offset += bytes;
                }
            }
            first = next;
        }
        if (track.samples.empty()) {
            fail();
        }
        return track;
    }
    return std::nullopt;
}

}  // namespace quorlen
