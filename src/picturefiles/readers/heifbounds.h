#pragma once

// What decoding a HEIF or AVIF picture would cost, worked out from the file's boxes and the
// codecs' sequence parameters before libheif decodes a single pixel. libheif 1.15 trusts the
// item's declared size ('ispe') and decodes whatever size the coded stream asks for, so a file
// of a few kilobytes could otherwise ask for gigabytes and minutes.

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "picturefiles/readers/readers.h"

namespace quorlen {

class HeifBounds {
public:
    // Reads the item table of a HEIF file; refuses a file with more items than the limits allow
    // (libheif's own reading of such a file takes time in the square of their number) and a
    // file whose boxes do not hold together.
    explicit HeifBounds(Bytes file);

    // Refuses the item, as libheif would decode it (grid tiles, derived and overlaid images,
    // alpha planes and transformations included), when its coded pictures are over the picture
    // limits or much larger than the sizes the file declares for them, or when all it decodes
    // together is over the work limit of a HEIF picture. Returns what the decoding goes
    // through: the pixels, counted per pass as the work limit counts them, and those of the
    // largest picture it holds (a coded picture, or the canvas tiles are pasted on).
    struct DecodeCost {
        std::int64_t pixels = 0;
        std::int64_t largest = 0;
    };
    DecodeCost checkDecode(std::uint32_t item) const;

    // True when the item's coded pictures (a grid's or an identity's first one) have a single
    // grey channel, which libheif 1.15 turns into RGB without expanding its range.
    bool monochrome(std::uint32_t item) const;
    // Whether the item's samples are full range as its coded stream says (an AV1 sequence
    // header's color_range; a grid's first tile's), nullopt where it says nothing.
    std::optional<bool> codedFullRange(std::uint32_t item) const;
    // Whether the item's alpha plane is full range, as its own colour description or else its
    // coded stream says; true when they say nothing. libheif 1.15 hands the plane out as coded.
    bool alphaFullRange(std::uint32_t item) const;
    // True when the item is a layered AV1 picture ('a1op', 'lsel' or 'a1lx' among its
    // properties): its coded layers may be larger than the size it declares, which is the size
    // of the layer it selects.
    bool layered(std::uint32_t item) const;
    // The file with the coded layers that the item's pictures (its own, its tiles', its alpha
    // plane's) leave out by their operating point ('a1op') and layer ('lsel') made padding, so
    // that libheif 1.15, which cannot be told a layer, decodes the one the file selects; empty
    // when no layer is left out.
    std::vector<std::uint8_t> withSelectedLayers(std::uint32_t item) const;
    // True when the item is coded with reference to other items ('pred'), which libheif 1.15
    // cannot decode: it makes a flat grey picture of them instead.
    bool predicted(std::uint32_t item) const;
    // The item's coded picture as an AV1 decoder takes it (its configuration's OBUs, then its
    // data), when the item is one AV1 picture shown whole: no grid, derivation, alpha plane,
    // crop, layers or reference to other items. Empty otherwise.
    std::vector<std::uint8_t> plainAv1Picture(std::uint32_t item) const;
    // The turns ('irot') and mirrorings ('imir') the item is shown with, in the order they
    // apply, each as the EXIF orientation that does it: a quarter turn anticlockwise 8, a half
    // turn 3, three quarters 6; mirrored left to right 2, top to bottom 4.
    std::vector<int> shownTurns(std::uint32_t item) const;

    struct Property {
        std::uint32_t type = 0;
        Bytes payload;
    };
    struct Extent {
        std::uint64_t offset = 0;
        std::uint64_t length = 0;
    };
    struct Item {
        std::uint32_t type = 0;
        std::vector<std::uint32_t> properties;  // indices into m_properties
        int constructionMethod = 0;
        std::uint64_t baseOffset = 0;
        std::vector<Extent> extents;  // those that hold bytes, each within its source
        bool located = false;
        bool outside = false;  // an extent lies outside the file or its idat: libheif refuses
    };

private:
    struct Work {
        std::int64_t pixels = 0;  // pixels decoded, converted and transformed, counted per pass
        std::int64_t decodes = 0;
        std::int64_t largest = 0;  // the largest picture held
    };

    Work itemWork(std::uint32_t id, int depth, std::map<std::uint32_t, Work>& known) const;
    Work codedWork(const Item& item) const;
    std::vector<std::uint8_t> itemData(const Item& item) const;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> itemDataOffsets(const Item& item) const;
    void selectLayers(const Item& item, std::vector<std::uint8_t>& file) const;
    const Property* property(const Item& item, std::uint32_t type) const;
    std::vector<std::uint32_t> alphaPlanes(std::uint32_t id) const;
    const Item* firstCodedItem(std::uint32_t id) const;
    const std::vector<std::uint32_t>& references(std::uint32_t from, std::uint32_t type) const;
    void indexAlphaPlane(std::uint32_t from, std::vector<std::uint32_t> to);

    Bytes m_file;
    Bytes m_idat;
    std::map<std::uint32_t, Item> m_items;
    std::vector<Property> m_properties;
    // The items each item refers to, by the reference's type, in the order the file gives.
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::vector<std::uint32_t>> m_references;
    // The alpha planes of each item, in the order of their references.
    std::map<std::uint32_t, std::vector<std::uint32_t>> m_alphaPlanes;
};

// The start of a file's first picture track, an image sequence (an AVIF or HEIF animation),
// which libheif 1.15 cannot read: its AV1 configuration and first samples, found through the
// track's sample tables and each within the file.
struct Av1Track {
    std::int32_t width = 0;  // as its sample entry declares, within the picture limits
    std::int32_t height = 0;
    std::vector<std::uint8_t> configuration;  // the av1C's OBUs (its sequence header)
    Bytes colour;                             // the sample entry's 'colr' payload; empty if none
    std::vector<Bytes> samples;               // the first ones, at most as many as asked for
    std::uint32_t sampleCount = 0;            // every sample the track declares
};
// Nothing when the file has no movie box or no AV1 picture track; with `mostSamples` 0, the
// track without its samples (`file` may then be the movie box alone). Throws Error for a track
// whose tables do not hold together or whose samples lie outside the file.
std::optional<Av1Track> firstAv1Track(Bytes file, std::size_t mostSamples);

}  // namespace quorlen
