// GIF output: a 256-entry table of the ten first and ten last static colours of the default
// desktop palette around 236 colours chosen by an octree, nearest entries, no dithering.
#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <climits>
#include <memory>
#include <vector>

#include "picturefiles/writers/writers.h"
#include "raster/error.h"
#include "raster/limits.h"

namespace quorlen {
namespace {

constexpr std::array<Rgb, 20> kStaticColours{{
    {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
    {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
    {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
    {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255},
}};
constexpr int kOctreeColours = 236;

// A classic octree over all eight bits of each channel. When it holds more leaves than allowed,
// a node of the deepest level folds its children into itself.
class Octree {
public:
    void add(Rgb c) {
        Node* node = &m_root;
        for (int level = 0; !node->leaf && level < 8; ++level) {
            node->pixels++;
            auto& child = node->children[static_cast<std::size_t>(childIndex(c, level))];
            if (!child) {
                child = std::make_unique<Node>();
                if (level + 1 == 8) {
                    child->leaf = true;
                    ++m_leaves;
                } else {
                    m_levels[static_cast<std::size_t>(level + 1)].push_back(child.get());
                }
            }
            node = child.get();
        }
        node->pixels++;
        node->r += c.r;
        node->g += c.g;
        node->b += c.b;
        while (m_leaves > kOctreeColours) {
            reduce();
        }
    }

    std::vector<Rgb> colours() const {
        std::vector<Rgb> out;
        collect(m_root, out);
        return out;
    }

private:
    struct Node {
        std::array<std::unique_ptr<Node>, 8> children;
        std::uint64_t pixels = 0, r = 0, g = 0, b = 0;
        bool leaf = false;
    };

    static int childIndex(Rgb c, int level) {
        const int shift = 7 - level;
        return (((c.r >> shift) & 1) << 2) | (((c.g >> shift) & 1) << 1) | ((c.b >> shift) & 1);
    }

    // Folds the most recently made node of the deepest level that has any, as the classic
    // octree does: constant work a fold. Its children are always leaves, since deeper levels
    // are folded before shallower ones.
    void reduce() {
        for (std::size_t level = 7; level >= 1; --level) {
            auto& nodes = m_levels[level];
            if (nodes.empty()) {
                continue;
            }
            Node* node = nodes.back();
            int removed = 0;
            for (auto& child : node->children) {
                if (child) {
                    node->r += child->r;
                    node->g += child->g;
                    node->b += child->b;
                    ++removed;
                    child.reset();
                }
            }
            node->leaf = true;
            m_leaves -= removed - 1;
            nodes.pop_back();
            return;
        }
    }

    // Leaves' sums: a folded node's sums hold every pixel below it.
    static void collect(const Node& n, std::vector<Rgb>& out) {
        if (n.leaf) {
            const std::uint64_t count = n.pixels == 0 ? 1 : n.pixels;
            out.push_back({static_cast<std::uint8_t>(n.r / count),
                           static_cast<std::uint8_t>(n.g / count),
                           static_cast<std::uint8_t>(n.b / count)});
            return;
        }
        for (const auto& c : n.children) {
            if (c) {
                collect(*c, out);
            }
        }
    }

    Node m_root;
    std::array<std::vector<Node*>, 8> m_levels;
    int m_leaves = 0;
};

// The table sorted by red, so that a search can stop once the red difference alone exceeds the
// best distance found.
class ColourTable {
public:
    explicit ColourTable(const std::array<Rgb, 256>& table) {
        for (std::size_t i = 0; i < 256; ++i) {
            m_entries[i] = {table[i].r, table[i].g, table[i].b, static_cast<std::int32_t>(i)};
        }
        std::sort(m_entries.begin(), m_entries.end(),
                  [](const Entry& a, const Entry& b) { return a.r < b.r; });
    }

    // The entry at the smallest squared distance; among equals, the lowest index.
    int nearest(Rgb c) const {
        const auto start =
            std::lower_bound(m_entries.begin(), m_entries.end(), c.r,
                             [](const Entry& e, std::int32_t red) { return e.r < red; });
        std::int32_t best = INT32_MAX;
        std::int32_t bestIndex = 0;
        auto consider = [&](const Entry& e) {
            const std::int32_t dr = e.r - c.r, dg = e.g - c.g, db = e.b - c.b;
            const std::int32_t d = dr * dr + dg * dg + db * db;
            if (d < best || (d == best && e.index < bestIndex)) {
                best = d;
                bestIndex = e.index;
            }
        };
        for (auto it = start; it != m_entries.end() && (it->r - c.r) * (it->r - c.r) <= best;
             ++it) {
            consider(*it);
        }
        for (auto it = start; it != m_entries.begin();) {
            --it;
            if ((c.r - it->r) * (c.r - it->r) > best) {
                break;
            }
            consider(*it);
        }
        return bestIndex;
    }

private:
    struct Entry {
        std::int32_t r, g, b, index;
    };
    std::array<Entry, 256> m_entries;
};

int writeToBytes(GifFileType* gif, const GifByteType* data, int size) {
    auto* out = static_cast<FileBytes*>(gif->UserData);
    try {
        out->insert(out->end(), data, data + size);
    } catch (...) {
        return 0;  // giflib reports the short write; no exception may cross its frames
    }
    return size;
}

struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        EGifCloseFile(gif, &error);
    }
};

struct ColourMapFreer {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};

Rgb pixelAt(const std::uint8_t* p) {
    return {p[2], p[1], p[0]};
}
std::uint32_t key(Rgb c) {
    return (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
}

}  // namespace

void writeGif(const Raster& picture, ByteSink& sink) {
    const std::int32_t w = picture.width();
    const std::int32_t h = picture.height();
    if (w <= 0 || h <= 0 || w > limits().gifMaxSide || h > limits().gifMaxSide) {
        throw Error("GIF image encoding failed");
    }
    Octree octree;
    for (std::int32_t y = 0; y < h; ++y) {
        const std::uint8_t* row = picture.scanLine(y);
        for (std::int32_t x = 0; x < w; ++x) {
            octree.add(pixelAt(row + 3 * x));
        }
    }
    std::array<Rgb, 256> table{};
    for (int i = 0; i < 10; ++i) {
        table[static_cast<std::size_t>(i)] = kStaticColours[static_cast<std::size_t>(i)];
        table[static_cast<std::size_t>(246 + i)] = kStaticColours[static_cast<std::size_t>(10 + i)];
    }
    const std::vector<Rgb> chosen = octree.colours();
    for (std::size_t i = 0; i < static_cast<std::size_t>(kOctreeColours); ++i) {
        // Entries that no leaf fills repeat black; they are never nearer than entry 0.
        table[10 + i] = i < chosen.size() ? chosen[i] : Rgb{0, 0, 0};
    }

    const std::unique_ptr<ColorMapObject, ColourMapFreer> map(GifMakeMapObject(256, nullptr));
    if (!map) {
        throw Error("GIF image encoding failed");
    }
    for (int i = 0; i < 256; ++i) {
        map->Colors[i] = {table[static_cast<std::size_t>(i)].r,
                          table[static_cast<std::size_t>(i)].g,
                          table[static_cast<std::size_t>(i)].b};
    }
    FileBytes out;
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(EGifOpen(&out, writeToBytes, &error));
    bool ok = gif != nullptr;
    if (ok && picture.transparent()) {
        EGifSetGifVersion(gif.get(), true);  // the control extension needs the 89a header
    }
    ok = ok && EGifPutScreenDesc(gif.get(), w, h, 8, 0, map.get()) == GIF_OK;
    // Every colour's entry is looked for once; a table over all 2^24 colours holds the answers
    // when the limits allow its memory.
    const ColourTable colours(table);
    constexpr std::int64_t kCacheEntries = std::int64_t{1} << 24;
    std::vector<std::int16_t> cache;
    if (limits().gifColourCacheBytes >=
        kCacheEntries * static_cast<std::int64_t>(sizeof(std::int16_t))) {
        cache.assign(static_cast<std::size_t>(kCacheEntries), -1);
    }
    auto indexOf = [&](Rgb c) {
        if (cache.empty()) {
            return colours.nearest(c);
        }
        std::int16_t& entry = cache[key(c)];
        if (entry < 0) {
            entry = static_cast<std::int16_t>(colours.nearest(c));
        }
        return static_cast<int>(entry);
    };
    if (ok && picture.transparent()) {
        GraphicsControlBlock control{};
        control.DisposalMode = DISPOSAL_UNSPECIFIED;
        control.TransparentColor = indexOf(picture.transparentColour());
        GifByteType block[4];
        const size_t length = EGifGCBToExtension(&control, block);
        ok = EGifPutExtension(gif.get(), GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), block) ==
             GIF_OK;
    }
    ok = ok && EGifPutImageDesc(gif.get(), 0, 0, w, h, false, nullptr) == GIF_OK;
    std::vector<GifPixelType> line(static_cast<std::size_t>(w));
    for (std::int32_t y = 0; ok && y < h; ++y) {
        const std::uint8_t* row = picture.scanLine(y);
        for (std::int32_t x = 0; x < w; ++x) {
            line[static_cast<std::size_t>(x)] =
                static_cast<GifPixelType>(indexOf(pixelAt(row + 3 * x)));
        }
        ok = EGifPutLine(gif.get(), line.data(), w) == GIF_OK;
    }
    if (!ok) {
        throw Error("GIF image encoding failed");
    }
    GifFileType* done = gif.release();
    if (EGifCloseFile(done, &error) != GIF_OK) {
        throw Error("GIF image encoding failed");
    }
    sink.write(out.data(), out.size());
}

}  // namespace quorlen
