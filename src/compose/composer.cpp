#include "compose/composer.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

#include "compose/labeltemplate.h"
#include "picturefiles/imagemap.h"
#include "picturefiles/loader.h"
#include "picturefiles/metadatacache.h"
#include "picturefiles/pdfdocument.h"
#include "picturefiles/photograph.h"
#include "raster/BitmapStuff.h"
#include "raster/contrast.h"
#include "raster/error.h"
#include "raster/processors.h"
#include "strip/units.h"

namespace quorlen {
namespace {

constexpr float kSharpenAlpha = 2.0f;
constexpr Colour kWatermarkGrey = Colour::fromRgb(128, 128, 128);
constexpr Colour kRejectedRed = Colour::fromRgb(211, 47, 47);

std::string fileNamePart(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

// The format must take exactly one long long, and its text is cut at 63 characters. The string is
// appended afterwards, so a long path is kept whole and a percent sign in it is not read as a
// format.
std::string formatted(const char* format, long long a, const std::string& b) {
    char text[64];
    std::snprintf(text, sizeof text, format, a);
    return text + b;
}

// One photograph read, decoded at the size its cell calls for and resized to fit the cell; or
// the news that it failed.
struct PreparedPhoto {
    std::unique_ptr<Raster> fitted;
    // The fitted photograph's opacity, its colour premultiplied by it; none when opaque.
    std::unique_ptr<Raster> alpha;
    DateTaken date;  // when it was taken (else its file's date, so marked), when the label asks
    std::optional<DateTaken> fileDate;  // the file's own, when the label names it
    // What the photographer recorded, when the labels show any of it; `firstRead` when this
    // page read it, and so reports its warnings.
    std::shared_ptr<const PhotoMetadata> metadata;
    bool firstRead = false;
    bool failed = false;
    std::string failure;  // the reader's reason, when it failed
    std::string damage;   // what was wrong with data decoded as far as it went
    std::string warning;  // what a photograph whose extension lies really is
};

// The size one photograph is fitted to: inside a square of edge `width` with its longer side
// the edge, whole inside a width x height box, or filling that box cropped about its centre.
struct PhotoTarget {
    enum class How { Edge, Inside, Fill };
    std::int32_t minSide = 0;  // the shorter side decoded at least
    std::int32_t width = 0, height = 0;
    How how = How::Edge;
};

// The part `crop` of a raster.
std::unique_ptr<Raster> cropped(const Raster& source, const Box& crop) {
    auto part = std::make_unique<Raster>(crop.width(), crop.height());
    for (std::int32_t row = 0; row < crop.height(); ++row) {
        std::memcpy(part->scanLine(row), source.scanLine(crop.top + row) + 3 * crop.left,
                    3 * static_cast<std::size_t>(crop.width()));
    }
    return part;
}

// How each photograph of a page is read and fitted.
struct PhotoRecipe {
    std::int32_t cell;
    std::int32_t edge;
    int filter;
    bool upright;
    bool date;                // read the date the photograph was taken
    bool fileDate;            // read its file's modification time
    MetadataCache* metadata;  // read the photograph's metadata through it; null for none
    // The room's height when a label under the photograph leaves less than `edge`; 0 for the
    // square of `edge`.
    std::int32_t roomHeight = 0;
};

// Premultiplied colour over the part of the page it will cover.
std::unique_ptr<Raster> withPageBehind(const Raster& page, std::int32_t x, std::int32_t y,
                                       const Raster& colour, const Raster& alpha) {
    // Blended in a raster of its own, so the page stays untouched until the finished photograph is
    // drawn on it. Positions off the page are skipped, as there is no page pixel to copy.
    auto under = std::make_unique<Raster>(colour.width(), colour.height());
    for (std::int32_t row = 0; row < colour.height(); ++row) {
        for (std::int32_t col = 0; col < colour.width(); ++col) {
            const std::int32_t px = x + col, py = y + row;
            if (px >= 0 && py >= 0 && px < page.width() && py < page.height()) {
                under->setPixel(col, row, page.pixel(px, py));
            }
        }
    }
    blendPremultiplied(*under, 0, 0, colour, alpha);
    return under;
}

PreparedPhoto prepare(const std::string& path, const PhotoRecipe& recipe,
                      const PhotoTarget& target) {
    PreparedPhoto photo;
    try {
        std::unique_ptr<Raster> alpha;
        // The decoded photograph's share of the decoding memory is held until it is fitted.
        MemoryReservation memory;
        auto decoded = readPhotograph(path, {.minSide = target.minSide,
                                             .upright = recipe.upright,
                                             .damage = &photo.damage,
                                             .warning = &photo.warning,
                                             .alpha = &alpha,
                                             .memory = &memory});
        SizePair fit;
        switch (target.how) {
            case PhotoTarget::How::Edge:
                fit = recipe.roomHeight > 0
                          ? fitToRoom(decoded->width(), decoded->height(),
                                      {target.width, recipe.roomHeight})
                          : fitToEdge(decoded->width(), decoded->height(), target.width);
                break;
            case PhotoTarget::How::Inside:
                fit = fitInside(decoded->width(), decoded->height(), target.width, target.height);
                break;
            case PhotoTarget::How::Fill: {
                const Box crop = centreCrop(decoded->width(), decoded->height(),
                                            std::max(1, target.width), std::max(1, target.height));
                decoded = cropped(*decoded, crop);
                if (alpha) {
                    alpha = cropped(*alpha, crop);
                }
                fit = {std::max(1, target.width), std::max(1, target.height)};
                break;
            }
        }
        if (alpha) {
            premultiplyByAlpha(*decoded, *alpha);
            photo.alpha = ResizeBitmap(std::move(alpha), fit.width, fit.height, recipe.filter);
        }
        photo.fitted = ResizeBitmap(std::move(decoded), fit.width, fit.height, recipe.filter);
        memory = MemoryReservation();
        if (recipe.date) {
            photo.date = photographDate(path);
        }
        if (recipe.fileDate) {
            photo.fileDate = photo.date.fromFile ? photo.date : fileDate(path);
        }
        if (recipe.metadata != nullptr) {
            auto read = recipe.metadata->get(path);
            photo.metadata = std::move(read.metadata);
            photo.firstRead = read.first;
        }
    } catch (const std::exception& e) {
        photo.failed = true;
        photo.failure = e.what();
        photo.damage.clear();
        photo.warning.clear();
    }
    return photo;
}

// What preparing a photograph may hold at once: its file, the picture decoded from it (a
// compressed byte rarely stands for more than a dozen decoded ones at the reduced sizes), and
// the fitted copy.
std::int64_t estimatedMemory(const std::string& path, std::int32_t cell) {
    // With an error code, a file whose size cannot be read does not throw here and counts as 0
    // bytes; prepare reports the real trouble. Example: a 2,000,000-byte file and a cell of 200
    // give 26,000,000 + 120,000 = 26,120,000.
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    const std::int64_t file = error ? 0 : static_cast<std::int64_t>(size);
    return 13 * file + 3 * std::int64_t{cell} * cell;
}

class PhotoQueue;

// Threads that prepare the photographs of the pages under way, each holding one of the budget's
// processors while it does: a processor that a page leaves (when it is done, or between two of
// another page's photographs) serves the next photographs of the pages under way at once, the
// earliest page first. One thread fewer than the budget has processors, since every page under
// way has its own thread holding one.
class PhotoHelpers {
public:
    static PhotoHelpers& instance() {
        static PhotoHelpers helpers;
        return helpers;
    }
    ~PhotoHelpers() {
        for (std::jthread& thread : m_threads) {
            thread.request_stop();
        }
    }

    void join(PhotoQueue& queue);
    // Returns when no helper is preparing one of the queue's photographs any more.
    void leave(PhotoQueue& queue);
    // A queue may have photographs to hand out again.
    void wake() {
        { const std::lock_guard lock(m_mutex); }
        m_changed.notify_all();
    }

private:
    PhotoHelpers() = default;
    void serve(const std::stop_token& stop);
    bool anyWork() const;

    std::mutex m_mutex;
    std::condition_variable_any m_changed;
    std::vector<PhotoQueue*> m_queues;  // in the order they came
    std::vector<std::jthread> m_threads;
};

// Hands out the photographs of a page in order. With more than one job, the helpers prepare the
// next ones whenever one of the process's processors is free (and the memory budget allows),
// so that a page alone gets every processor and pages composed side by side share them; the
// calling thread prepares a photograph itself when no helper has it under way, and a later one
// rather than wait for a helper.
class PhotoQueue {
public:
    PhotoQueue(const std::vector<std::string>& files, std::size_t first, std::size_t last,
               const PhotoRecipe& recipe, std::vector<PhotoTarget> targets,
               const ComposeOptions& options)
        : m_files(files),
          m_first(first),
          m_next(first),
          m_last(last),
          m_recipe(recipe),
          m_targets(std::move(targets)),
          m_jobs(std::clamp(options.jobs, 1, availableProcessors())),
          m_budget(options.aheadBytes) {
        if (m_jobs == 1) {
            return;
        }
        m_entries.resize(last - first);
        for (std::size_t i = first; i < last; ++i) {
            m_entries[i - first].memory = estimatedMemory(files[i], recipe.cell);
        }
        PhotoHelpers::instance().join(*this);
    }
    ~PhotoQueue() {
        if (m_jobs > 1) {
            PhotoHelpers::instance().leave(*this);
        }
    }
    PhotoQueue(const PhotoQueue&) = delete;
    PhotoQueue& operator=(const PhotoQueue&) = delete;

    PreparedPhoto take(std::size_t index) {
        if (m_jobs == 1) {
            return prepare(m_files[index], m_recipe, m_targets[index - m_first]);
        }
        std::unique_lock lock(m_mutex);
        for (;;) {
            Entry& wanted = m_entries[index - m_first];
            if (wanted.state == State::Ready) {
                PreparedPhoto photo = std::move(*wanted.photo);
                wanted.photo.reset();
                wanted.state = State::Taken;
                --m_outstanding;
                m_inFlight -= wanted.memory;
                lock.unlock();
                PhotoHelpers::instance().wake();  // room for one more ahead
                return photo;
            }
            if (wanted.state == State::Waiting) {
                // No one has it: this thread prepares it, the helpers the ones after it.
                wanted.state = State::Taken;
                m_next = index + 1;
                lock.unlock();
                return prepare(m_files[index], m_recipe, m_targets[index - m_first]);
            }
            // While a helper still has it, this thread, which holds a processor too, prepares
            // one after it rather than wait.
            if (const std::optional<std::size_t> later = claim()) {
                lock.unlock();
                PreparedPhoto photo =
                    prepare(m_files[*later], m_recipe, m_targets[*later - m_first]);
                lock.lock();
                deliver(*later, std::move(photo));
                continue;
            }
            m_delivered.wait(lock);
        }
    }

    // For the helpers, under their lock: whether a photograph can be handed out now, and the
    // next one handed out.
    bool hasWork() {
        const std::lock_guard lock(m_mutex);
        return mayClaim();
    }
    std::optional<std::size_t> claimForHelper() {
        const std::lock_guard lock(m_mutex);
        return claim();
    }
    void prepareFor(std::size_t index) {
        PreparedPhoto photo = prepare(m_files[index], m_recipe, m_targets[index - m_first]);
        {
            const std::lock_guard lock(m_mutex);
            deliver(index, std::move(photo));
        }
        m_delivered.notify_one();
    }
    int helping = 0;  // helpers preparing its photographs, under the helpers' lock

private:
    enum class State { Waiting, Preparing, Ready, Taken };
    struct Entry {
        State state = State::Waiting;
        std::optional<PreparedPhoto> photo;
        std::int64_t memory = 0;
    };

    // Photographs are handed out in order, at most one a job ahead of the page, and while
    // others are ahead only as far as the memory budget goes.
    bool mayClaim() const {
        return m_next < m_last && m_outstanding < static_cast<std::size_t>(m_jobs) &&
               (m_outstanding == 0 || m_inFlight + m_entries[m_next - m_first].memory <= m_budget);
    }
    std::optional<std::size_t> claim() {
        if (!mayClaim()) {
            return std::nullopt;
        }
        Entry& entry = m_entries[m_next - m_first];
        entry.state = State::Preparing;
        ++m_outstanding;
        m_inFlight += entry.memory;
        return m_next++;
    }
    void deliver(std::size_t index, PreparedPhoto photo) {
        Entry& entry = m_entries[index - m_first];
        entry.photo = std::move(photo);
        entry.state = State::Ready;
    }

    const std::vector<std::string>& m_files;
    const std::size_t m_first;
    std::size_t m_next;  // the first photograph no thread has had
    const std::size_t m_last;
    const PhotoRecipe m_recipe;
    const std::vector<PhotoTarget> m_targets;  // one a photograph, from the first
    const int m_jobs;
    const std::int64_t m_budget;
    std::mutex m_mutex;
    std::condition_variable m_delivered;
    std::vector<Entry> m_entries;
    std::size_t m_outstanding = 0;  // handed out ahead of the page and not yet taken by it
    std::int64_t m_inFlight = 0;    // their estimated memory
};

void PhotoHelpers::join(PhotoQueue& queue) {
    {
        const std::lock_guard lock(m_mutex);
        m_queues.push_back(&queue);
        const auto wanted = static_cast<std::size_t>(std::max(0, processorBudget() - 1));
        while (m_threads.size() < wanted) {
            m_threads.emplace_back([this](const std::stop_token& stop) { serve(stop); });
        }
    }
    m_changed.notify_all();
}

void PhotoHelpers::leave(PhotoQueue& queue) {
    std::unique_lock lock(m_mutex);
    std::erase(m_queues, &queue);
    m_changed.wait(lock, [&queue] { return queue.helping == 0; });
}

bool PhotoHelpers::anyWork() const {
    return std::any_of(m_queues.begin(), m_queues.end(),
                       [](PhotoQueue* queue) { return queue->hasWork(); });
}

void PhotoHelpers::serve(const std::stop_token& stop) {
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            if (!m_changed.wait(lock, stop, [this] { return anyWork(); })) {
                return;
            }
        }
        const ProcessorSlot processor(stop);
        if (!processor.held()) {
            return;
        }
        // The processor serves photographs as long as there are any to hand out.
        for (;;) {
            PhotoQueue* queue = nullptr;
            std::size_t index = 0;
            {
                const std::lock_guard lock(m_mutex);
                for (PhotoQueue* candidate : m_queues) {
                    if (const std::optional<std::size_t> next = candidate->claimForHelper()) {
                        queue = candidate;
                        index = *next;
                        ++queue->helping;
                        break;
                    }
                }
            }
            if (queue == nullptr) {
                break;
            }
            queue->prepareFor(index);
            {
                const std::lock_guard lock(m_mutex);
                --queue->helping;
            }
            m_changed.notify_all();  // for a queue that leaves
        }
    }
}

RasterFont watermarkFontOf(const PageLook& look, std::int32_t resolution) {
    RasterFont font = look.textFont;
    font.setSize(10);
    font = printFont(font, resolution);
    font.colour = kWatermarkGrey;
    return font;
}

void drawBorder(Raster& photo, const PageLook& look, std::int32_t resolution) {
    const bool tiled = look.doTile;
    const Colour light =
        tiled ? Colour::fromRgb(resolveColour(Colour::system(syscolour::ThreeDLight)))
              : LighterColor(look.backColour);
    const Colour dark =
        tiled ? Colour::fromRgb(resolveColour(Colour::system(syscolour::ThreeDDarkShadow)))
              : DarkerColor(look.backColour);
    switch (look.border) {
        case PhotoBorder::Raised:
            Frame3DBitmap(photo, light, dark, printScaled(2, resolution));
            break;
        case PhotoBorder::Sunken:
            Frame3DBitmap(photo, dark, light, printScaled(2, resolution));
            break;
        case PhotoBorder::Plain:
            FrameBitmap(photo, look.borderColour, printScaled(1, resolution));
            break;
        case PhotoBorder::None:
            break;
    }
}

void writeText(Raster& raster, const RasterFont& font, std::int32_t x, std::int32_t y,
               std::string_view text) {
    raster.setFont(font);
    raster.setBrushClear();
    raster.textOut(x, y, text);
}

// As writeText, with a font whose colour is chosen by background given black or white by the
// pixels its text covers.
void writeReadableText(Raster& raster, RasterFont font, std::int32_t x, std::int32_t y,
                       std::string_view text) {
    if (font.colour == kColourByBackground) {
        const SizePair extent = MeasureText(text, font);
        font.colour =
            textColourOver(font.colour, raster, {x, y, x + extent.width, y + extent.height});
    }
    writeText(raster, font, x, y, text);
}

// What each photograph carries beyond the picture, from the page's settings.
struct PhotoMarks {
    std::optional<TextTemplate> label;  // the label template, when labels are filled from one
    bool stars = false;                 // a line of stars under the label
    bool rejectedShown = false;         // ratings are shown, so rejected photographs are marked
    bool swatches = false;
    bool metadata = false;  // any of these needs the photograph's metadata
    bool date = false;      // the label names the date taken
    bool fileDate = false;  // the label names the file's modification time

    explicit PhotoMarks(const StripSettings& look) : label(labelTemplateOf(look)) {
        const bool ratingInLabel = label && label->uses("rating");
        stars = look.showRating && !ratingInLabel;
        rejectedShown = look.showRating || ratingInLabel;
        swatches = look.showColourLabel;
        metadata =
            (label && label->usesRecordedFields()) || look.showRating || look.showColourLabel;
        date = look.label == PhotoLabel::DateTaken || (label && label->uses("date"));
        fileDate = label && label->uses("filedate");
    }
};

// The band that labels placed under their photographs take at the foot of each place: as many
// lines as a label can have, but never more than half the grid's cell (what does not fit is
// left out); nothing for labels drawn elsewhere.
struct LabelBand {
    std::int32_t lines = 0;
    std::int32_t height = 0;
};
LabelBand labelBandOf(const PageLook& look, const PhotoMarks& marks, std::int32_t edge,
                      std::int32_t lineStep, std::int32_t resolution) {
    if (look.labelPlace != LabelPlace::Under) {
        return {};
    }
    const std::int32_t lines = (marks.label ? static_cast<std::int32_t>(marks.label->lines().size())
                                : look.label != PhotoLabel::Nothing ? 1
                                                                    : 0) +
                               (marks.stars ? 1 : 0);
    const std::int32_t inset = printScaled(2, resolution);
    LabelBand band;
    band.lines = std::min(lines, std::max(0, (edge / 2 - inset) / std::max(1, lineStep)));
    band.height = band.lines > 0 ? band.lines * lineStep + inset : 0;
    return band;
}

Colour swatchColour(ColourLabel label) {
    switch (label) {
        case ColourLabel::Red:
            return Colour::fromRgb(229, 57, 53);
        case ColourLabel::Yellow:
            return Colour::fromRgb(253, 216, 53);
        case ColourLabel::Green:
            return Colour::fromRgb(67, 160, 71);
        case ColourLabel::Blue:
            return Colour::fromRgb(30, 136, 229);
        case ColourLabel::Purple:
            return Colour::fromRgb(142, 36, 170);
    }
    return Colour::fromRgb(0, 0, 0);
}

// A rejected photograph halfway into the page's colour, so that nobody takes it for a pick.
void fade(Raster& photo, Rgb towards) {
    for (std::int32_t y = 0; y < photo.height(); ++y) {
        std::uint8_t* row = photo.scanLine(y);
        for (std::int32_t x = 0; x < photo.width(); ++x) {
            row[3 * x] = static_cast<std::uint8_t>((row[3 * x] + towards.b + 1) / 2);
            row[3 * x + 1] = static_cast<std::uint8_t>((row[3 * x + 1] + towards.g + 1) / 2);
            row[3 * x + 2] = static_cast<std::uint8_t>((row[3 * x + 2] + towards.r + 1) / 2);
        }
    }
}

// One square of each colour label, from the top right corner leftwards, each outlined so that
// yellow shows on white.
void drawSwatches(Raster& photo, const std::vector<ColourLabel>& labels, std::int32_t side,
                  std::int32_t inset, std::int32_t gap) {
    std::int32_t right = photo.width() - inset;
    for (const ColourLabel label : labels) {
        const Rect square{right - side, inset, right, inset + side};
        if (square.left < 0 || square.bottom > photo.height()) {
            break;
        }
        photo.setBrushColour(Colour::fromRgb(48, 48, 48));
        photo.fillRect(square);
        photo.setBrushColour(swatchColour(label));
        photo.fillRect({square.left + 1, square.top + 1, square.right - 1, square.bottom - 1});
        right = square.left - gap;
    }
}

// How much of a cell a photograph may take and where its label's band lies: the cell less the
// spacer, and with the label under the photograph, less the band at its foot. Every cell of a
// page has the same band, so that the labels of a row stand on one line.
struct CellRoom {
    Rect photo;  // the photograph is fitted into this
    Rect band;   // the label's lines under it; empty when the label is not drawn there
};

// The room of a photograph's place (a grid or aspect cell, or a justified rectangle) less its
// inset, with the label's band, when it has one, at its foot.
CellRoom placeRoom(const Box& place, std::int32_t inset, std::int32_t band) {
    const std::int32_t width = std::max(1, place.width() - inset);
    const std::int32_t height = std::max(1, place.height() - inset);
    const std::int32_t left = place.left + (place.width() - width) / 2;
    const std::int32_t top = place.top + (place.height() - height) / 2;
    const Rect photo{left, top, left + width, top + height - band};
    return {photo, {left, photo.bottom, photo.right, photo.bottom + band}};
}

// Where a photograph of `size` goes in its place: centred, or with a band under it, on the band.
std::pair<std::int32_t, std::int32_t> photoOrigin(const Box& place, const CellRoom& room,
                                                  SizePair size) {
    const std::int32_t x = place.left + (place.width() - size.width) / 2;
    if (room.band.bottom > room.band.top) {
        return {x, room.photo.bottom - size.height};
    }
    return {x, place.top + (place.height() - size.height) / 2};
}

// A label's lines as a page draws them under or across photographs.
struct LabelLines {
    std::vector<std::string> lines;  // the label's, each in its place; empty ones keep theirs
    std::string stars;               // the rating's line under them; empty for none
    bool rejected = false;           // the stars' line marks a rejected photograph
};

// The label's lines in a band of their own under the photograph, drawn on a copy of the page's
// band so that nothing lands outside it, each centred and cut to the band's width.
void drawLabelUnder(Raster& page, Rect band, const LabelLines& label, const RasterFont& font,
                    const TextFitter& fitter, std::int32_t lineStep, std::int32_t inset) {
    const std::int32_t width = band.right - band.left, height = band.bottom - band.top;
    if (width <= 0 || height <= 0) {
        return;
    }
    Raster strip(width, height);
    strip.setSystemColours(page.systemColours());
    for (std::int32_t y = 0; y < height; ++y) {
        const std::int32_t py = band.top + y;
        if (py < 0 || py >= page.height()) {
            continue;
        }
        for (std::int32_t x = 0; x < width; ++x) {
            const std::int32_t px = band.left + x;
            if (px >= 0 && px < page.width()) {
                strip.setPixel(x, y, page.pixel(px, py));
            }
        }
    }
    const auto line = [&](const std::string& text, std::int32_t at, RasterFont lineFont) {
        if (text.empty()) {
            return;
        }
        const std::string shown = fitter.elided(text, width);
        const std::int32_t x = std::max(0, (width - MeasureText(shown, lineFont).width) / 2);
        writeReadableText(strip, lineFont, x, inset + at * lineStep, shown);
    };
    std::int32_t at = 0;
    for (const std::string& text : label.lines) {
        line(text, at++, font);
    }
    if (!label.stars.empty()) {
        RasterFont starFont = font;
        if (label.rejected) {
            starFont.colour = kRejectedRed;
        }
        line(label.stars, at, starFont);
    }
    page.draw(band.left, band.top, strip);
}

// The label's lines on a translucent band across the photograph's foot, lighter under dark text
// and darker under light text; the photograph above the band is left as it is.
void drawLabelOnBand(Raster& photo, const std::vector<std::string>& lines, const LabelLines& label,
                     const RasterFont& font, std::int32_t bottom, std::int32_t lineStep,
                     std::int32_t inset) {
    const auto count = static_cast<std::int32_t>(lines.size()) + (label.stars.empty() ? 0 : 1);
    if (count == 0) {
        return;
    }
    const std::int32_t firstLine = bottom - (count - 1) * lineStep;
    const Rect band{0, std::max(0, firstLine - inset), photo.width(), photo.height()};
    if (band.top >= band.bottom) {
        return;
    }
    RasterFont bandFont = font;
    bandFont.colour = textColourOver(font.colour, photo, band);
    const bool lightText = relativeLuminance(resolveColour(bandFont.colour)) > 0.5;
    const int tint = lightText ? 0 : 255;
    for (std::int32_t y = band.top; y < band.bottom; ++y) {
        std::uint8_t* row = photo.scanLine(y);
        for (std::int32_t x = 0; x < photo.width() * 3; ++x) {
            row[x] = static_cast<std::uint8_t>((2 * row[x] + 3 * tint + 2) / 5);
        }
    }
    for (std::int32_t at = 0; at < static_cast<std::int32_t>(lines.size()); ++at) {
        writeText(photo, bandFont, 0, firstLine + at * lineStep, lines[at]);
    }
    if (!label.stars.empty()) {
        RasterFont starFont = bandFont;
        if (label.rejected) {
            starFont.colour = kRejectedRed;
        }
        writeText(photo, starFont, 0, bottom, label.stars);
    }
}

}  // namespace

std::string photographLink(const std::string& photo, const std::filesystem::path& linkingFile,
                           LinkStyle style) {
    switch (style) {
        case LinkStyle::Relative: {
            const std::filesystem::path folder =
                std::filesystem::absolute(linkingFile).lexically_normal().parent_path();
            std::string link;
            for (const auto& part :
                 std::filesystem::absolute(photo).lexically_normal().lexically_relative(folder)) {
                if (!link.empty()) {
                    link += '/';
                }
                link += percentEncodedName(part.string());
            }
            return link;
        }
        case LinkStyle::Absolute:
            return fileUri(photo);
        case LinkStyle::FileName:
            break;
    }
    return percentEncodedName(fileNamePart(photo));
}

std::vector<std::string> mapAreaLines(const std::vector<PlacedPhoto>& placed,
                                      const std::filesystem::path& mapFile, LinkStyle style) {
    std::vector<std::string> lines;
    for (const PlacedPhoto& p : placed) {
        lines.push_back(
            mapAreaLink(p.left, p.top, p.right, p.bottom, photographLink(p.path, mapFile, style)));
    }
    return lines;
}

std::vector<std::string> ComposedPage::mapAreas() const {
    // The map's path may be empty because the FileName style does not use it.
    return mapAreaLines(placed, {}, LinkStyle::FileName);
}

int RunArrangement::pageCount(std::size_t files) const {
    if (arrangement.kind == PageArrangement::Justified) {
        return static_cast<int>(starts.size());
    }
    if (perPage <= 0) {
        return 0;
    }
    return static_cast<int>((static_cast<std::int64_t>(files) + perPage - 1) / perPage);
}

std::size_t RunArrangement::firstOn(int page) const {
    if (arrangement.kind == PageArrangement::Justified) {
        return page >= 0 && static_cast<std::size_t>(page) < starts.size()
                   ? starts[static_cast<std::size_t>(page)]
                   : sizes.size();
    }
    return static_cast<std::size_t>(std::max(0, page)) *
           static_cast<std::size_t>(std::max(0, perPage));
}

std::size_t RunArrangement::countOn(int page, std::size_t files) const {
    const std::size_t first = firstOn(page);
    if (first >= files) {
        return 0;
    }
    if (arrangement.kind == PageArrangement::Justified) {
        const auto next = static_cast<std::size_t>(page) + 1;
        return (next < starts.size() ? starts[next] : files) - first;
    }
    return std::min(files - first, static_cast<std::size_t>(std::max(0, perPage)));
}

int RunArrangement::pageOf(std::size_t photo) const {
    if (arrangement.kind == PageArrangement::Justified) {
        const auto after = std::upper_bound(starts.begin(), starts.end(), photo);
        return std::max(0, static_cast<int>(after - starts.begin()) - 1);
    }
    return static_cast<int>(photo / static_cast<std::size_t>(std::max(1, perPage)));
}

std::vector<Box> RunArrangement::placesFrom(std::size_t first, std::size_t files) const {
    if (arrangement.kind == PageArrangement::Justified) {
        return pagePlaces(arrangement, sizes, first);
    }
    // Grid and aspect cells need no sizes, only how many photographs there are.
    return first < files ? cellPlaces(arrangement, files - first) : std::vector<Box>{};
}

RunArrangement runArrangement(const DerivedLayout& layout, const PageLook& look,
                              const std::vector<std::string>& files, MetadataCache* headers) {
    RunArrangement run;
    const PageArrangement kind = look.arrangement;
    const bool needSizes = kind == PageArrangement::Justified ||
                           (kind == PageArrangement::Aspect && look.cellRatio == CellRatio::Auto);
    if (needSizes) {
        std::optional<MetadataCache> own;
        MetadataCache& cache = headers != nullptr ? *headers : own.emplace();
        run.sizes.resize(files.size());
        for (std::size_t i = 0; i < files.size(); ++i) {
            const auto read = cache.get(files[i]);
            if (read.metadata && read.metadata->size) {
                run.sizes[i] = *read.metadata->size;
            }
        }
    }
    const SizePair shape = kind == PageArrangement::Aspect
                               ? cellShapeOf(look.cellRatio, commonRatio(run.sizes))
                               : SizePair{1, 1};
    run.arrangement = arrangementOf(layout, kind, shape);
    if (kind != PageArrangement::Grid && layout.usable) {
        // The watermark's line at the foot is no photograph's: nothing of one lies under it.
        const std::int32_t resolution = layout.Resolution;
        run.arrangement.footHeight =
            MeasureText("0", watermarkFontOf(look, resolution)).height + printScaled(3, resolution);
    }
    if (kind != PageArrangement::Grid && look.labelPlace == LabelPlace::Under && layout.usable) {
        // Aspect cells and justified rows grow by the band, so that their photographs keep the
        // size their places give them.
        const RasterFont font = printFont(look.textFont, layout.Resolution);
        run.arrangement.labelBand =
            labelBandOf(look, PhotoMarks(look), layout.CellSize - layout.SpacerPx,
                        TextFitter(font).lineSpacing(), layout.Resolution)
                .height;
    }
    if (!layout.usable) {
        run.arrangement.kind = PageArrangement::Grid;
        run.perPage = 0;
        return run;
    }
    if (kind == PageArrangement::Grid) {
        run.perPage = layout.ImagesPerPage;
    } else if (kind == PageArrangement::Aspect) {
        run.perPage = photosPerPage(run.arrangement);
    } else {
        run.starts = pageStarts(run.arrangement, run.sizes);
    }
    return run;
}

int runPageCount(const DerivedLayout& layout, std::size_t files) {
    if (layout.ImagesPerPage <= 0) {
        return 0;
    }
    // Division rounded up: 25 files at 12 a page give (25 + 11) / 12 = 3, and no files give 0. The
    // sum is made in 64 bits so that it does not overflow an int.
    return static_cast<int>((static_cast<std::int64_t>(files) + layout.ImagesPerPage - 1) /
                            layout.ImagesPerPage);
}

namespace {

// The folder a run is named by: the one that holds all its photographs, at whatever depth (a
// card's DCIM folders, a year's events), else, where they share no named folder, the first's.
std::string runFolder(const std::vector<std::string>& files) {
    if (files.empty()) {
        return {};
    }
    std::filesystem::path common = std::filesystem::path(files.front()).parent_path();
    for (const std::string& file : files) {
        const std::filesystem::path folder = std::filesystem::path(file).parent_path();
        auto a = common.begin();
        auto b = folder.begin();
        std::filesystem::path shared;
        for (; a != common.end() && b != folder.end() && *a == *b; ++a, ++b) {
            shared /= *a;
        }
        common = std::move(shared);
    }
    const std::string name = common.filename().string();
    return !name.empty() ? name
                         : std::filesystem::path(files.front()).parent_path().filename().string();
}

// A run's title apart from its caption: its folder's name.
std::string folderTitle(const std::vector<std::string>& files) {
    const std::string folder = runFolder(files);
    return folder.empty() ? "Contact sheets" : folder;
}

// The roll's details a caption names; the run's first photograph is read only when it names its
// camera or speed.
void addRollFacts(CaptionFacts& facts, const TextTemplate& caption, const StripSettings& settings,
                  const std::vector<std::string>& files, MetadataCache* metadata) {
    facts.film = settings.film;
    if (caption.uses("title")) {
        facts.title = folderTitle(files);
    }
    if (files.empty() || !(caption.uses("camera") || caption.uses("iso"))) {
        return;
    }
    std::optional<MetadataCache> own;
    MetadataCache& cache = metadata != nullptr ? *metadata : own.emplace();
    if (const auto read = cache.get(files.front()); read.metadata) {
        facts.camera = read.metadata->camera;
        facts.iso = read.metadata->iso;
    }
}

}  // namespace

std::string runTitle(const StripSettings& settings, const std::vector<std::string>& files) {
    const std::string folder = runFolder(files);
    if (settings.addCaption && !settings.caption.empty()) {
        std::optional<TextTemplate> caption;
        try {
            caption = captionTemplateOf(settings);
        } catch (const Error&) {
            return settings.caption;  // refused before any page is made
        }
        if (!caption) {
            return settings.caption;
        }
        // The run as a whole has its folder and its count; a page's fields are left out, and
        // when nothing is left the run is titled as a run without a caption is.
        CaptionFacts run{.folder = folder,
                         .count = static_cast<std::int32_t>(files.size()),
                         .firstDate = std::nullopt,
                         .lastDate = std::nullopt,
                         .page = 0,
                         .pages = 0,
                         .film = {},
                         .camera = {},
                         .iso = {},
                         .title = {}};
        // {title} stands for what the run is titled by without its caption.
        addRollFacts(run, *caption, settings, files, nullptr);
        std::string title = caption->fill([&run](const TextTemplate::Part& field) {
            return field.text == "page" || field.text == "pages" ? std::string()
                                                                 : captionFieldValue(field, run);
        })[0];
        if (!title.empty()) {
            return title;
        }
    }
    return folder.empty() ? "Contact sheets" : folder;
}

std::optional<ComposedPage> ComposeRunPage(const DerivedLayout& layout, const PageLook& look,
                                           const std::vector<std::string>& files, int page,
                                           std::string_view watermark, ComposeObserver& observer,
                                           const ComposeOptions& options) {
    RunCounter counter;
    if (look.arrangement == PageArrangement::Grid) {
        counter.set(page * layout.ImagesPerPage);
        return ComposePage(layout, look, files, counter, watermark, observer, options);
    }
    std::optional<RunArrangement> own;
    if (options.arrangement == nullptr) {
        own = runArrangement(layout, look, files);
    }
    const RunArrangement& run = own ? *own : *options.arrangement;
    if (page < 0 || page >= run.pageCount(files.size())) {
        return std::nullopt;
    }
    counter.set(static_cast<std::int32_t>(run.firstOn(page)));
    ComposeOptions withRun = options;
    withRun.arrangement = &run;
    return ComposePage(layout, look, files, counter, watermark, observer, withRun);
}

void loadPageFonts(const DerivedLayout& layout, const PageLook& look) {
    const std::int32_t resolution = layout.Resolution;
    const RasterFont textFont = printFont(look.textFont, resolution);
    const TextFitter fitter(textFont);
    fitter.lineSpacing();
    MeasureText("0", textFont);
    if (look.addCaption) {
        MeasureText("0", printFont(look.captionFont, resolution));
    }
    MeasureText("0", watermarkFontOf(look, resolution));
}

SizePair fitToRoom(std::int32_t w, std::int32_t h, SizePair room) {
    if (room.width == room.height) {
        return fitToEdge(w, h, room.width);
    }
    room = {std::max(room.width, 1), std::max(room.height, 1)};
    w = std::max(w, 1);
    h = std::max(h, 1);
    const auto scaled = [](std::int64_t side, std::int64_t to, std::int64_t from) {
        return static_cast<std::int32_t>(
            std::max<std::int64_t>(1, (2 * side * to + from) / (2 * from)));
    };
    // The photograph's longer side, measured against the room's shape, fills the room.
    if (std::int64_t{w} * room.height > std::int64_t{h} * room.width) {
        return {room.width, std::min(room.height, scaled(h, room.width, w))};
    }
    return {std::min(room.width, scaled(w, room.height, h)), room.height};
}

SizePair fitToEdge(std::int32_t w, std::int32_t h, std::int32_t e) {
    // A spacer as wide as the cell or wider would leave an edge of zero or less.
    e = std::max(e, 1);
    auto scaled = [](std::int64_t edge, std::int64_t side, std::int64_t other) {
        if (other <= 0) {
            return std::int32_t{1};
        }
        // Adding half the divisor rounds to the nearest: 400 x 300 at edge 150 gives (2 * 150 *
        // 300 + 400) / 800 = 113, from 112.5. A 3000 x 2 strip at edge 100 comes to 0 and is
        // raised to 1 below.
        const std::int64_t rounded = (2 * edge * side + other) / (2 * other);
        return static_cast<std::int32_t>(std::max<std::int64_t>(1, rounded));
    };
    if (w > h) {
        return {e, scaled(e, h, w)};
    }
    return {scaled(e, w, h), e};
}

std::optional<ComposedPage> ComposePage(const DerivedLayout& layout, const PageLook& look,
                                        const std::vector<std::string>& files, RunCounter& counter,
                                        std::string_view watermark, ComposeObserver& observer,
                                        const ComposeOptions& options) {
    const auto n = static_cast<std::int32_t>(files.size());
    observer.setProgressRange(0, n);
    observer.setProgressPosition(counter.next());
    if (counter.next() >= n || !layout.usable) {
        return std::nullopt;
    }
    // However the page ends, a run that reached the end of the list starts over.
    struct CleanUp {
        RunCounter& counter;
        std::int32_t n;
        ComposeObserver& observer;
        ~CleanUp() {
            if (counter.next() >= n) {
                counter.restart();
            }
            observer.setProgressPosition(counter.next());
        }
    } cleanUp{counter, n, observer};

    ComposedPage result;
    result.resolution = layout.Resolution;
    result.page = CreateBitmapOfSize({layout.PageWidthPx, layout.PageHeightPx}, kNoFill);
    Raster& page = *result.page;
    FillBitmap(page, look.backColour);
    // Texts, frames and margins are designed in screen pixels; a page for print has them at its
    // resolution.
    const std::int32_t resolution = layout.Resolution;
    const auto px = [resolution](std::int32_t screenPixels) {
        return printScaled(screenPixels, resolution);
    };
    const RasterFont textFont = printFont(look.textFont, resolution);
    FrameBitmap(page, LighterColor(look.backColour), px(1));
    if (look.doTile && !look.tileFile.empty()) {
        try {
            // The picture's share of the decoding memory is held until it is tiled.
            MemoryReservation memory;
            const auto tile = LoadPictureAsBitmap(look.tileFile, &memory);
            TileGraphic(&page, tile.get());
        } catch (const Error& e) {
            observer.showMessage(messageNamingFile(look.tileFile, e.what()));
        }
    }

    const std::int32_t cell = layout.CellSize;
    const std::int32_t edge = cell - layout.SpacerPx;
    const auto first = static_cast<std::size_t>(counter.next());
    std::optional<RunArrangement> ownArrangement;
    if (options.arrangement == nullptr) {
        ownArrangement = runArrangement(layout, look, files);
    }
    const RunArrangement& arranged = ownArrangement ? *ownArrangement : *options.arrangement;
    const PageArrangement layoutKind = arranged.arrangement.kind;
    // Grid and aspect cells, or a justified page's photographs, one for each photograph.
    const std::vector<Box> places = arranged.placesFrom(first, files.size());
    const std::size_t last = first + places.size();
    // Grid and aspect cells keep the spacer round their photographs; a justified page has it
    // between them already.
    const std::int32_t inset = layoutKind == PageArrangement::Justified ? 0 : layout.SpacerPx;
    // The page of the run this one is, from 1, and the run's pages.
    const std::int32_t pageNumber =
        layoutKind == PageArrangement::Grid
            ? (layout.ImagesPerPage > 0
                   ? (static_cast<std::int32_t>(last) + layout.ImagesPerPage - 1) /
                         layout.ImagesPerPage
                   : 0)
            : arranged.pageOf(first) + 1;
    const std::int32_t pageCount =
        layoutKind == PageArrangement::Grid ? layout.PageCount : arranged.pageCount(files.size());
    const PhotoMarks marks(look);
    const std::optional<TextTemplate> caption = captionTemplateOf(look);
    const bool captionDates =
        caption && (caption->uses("first-date") || caption->uses("last-date"));
    // With photographs prepared on several threads the font is loaded when the first one is
    // drawn, so that this thread prepares one while another loads it (loadPageFonts).
    std::optional<TextFitter> fitter;
    // Lines of a label stack by the font's own spacing, so that descenders clear the line below.
    std::int32_t lineStep = 0;
    const auto loadFont = [&fitter, &lineStep, &textFont] {
        if (!fitter) {
            fitter.emplace(textFont);
            lineStep = fitter->lineSpacing();
        }
    };
    const bool labelUnder = look.labelPlace == LabelPlace::Under;
    // A label under its photograph needs the font's spacing before any photograph is fitted.
    if (options.jobs <= 1 || labelUnder) {
        loadFont();
    }
    const std::int32_t labelHeight = std::abs(textFont.height);
    const LabelBand labelBand = labelBandOf(look, marks, edge, lineStep, resolution);
    const std::int32_t bandLines = labelBand.lines, band = labelBand.height;
    std::vector<PhotoTarget> targets;
    targets.reserve(places.size());
    for (const Box& place : places) {
        const bool fill = look.fit == PhotoFit::Fill && layoutKind != PageArrangement::Justified;
        const std::int32_t w = std::max(1, place.width() - inset);
        // A label under the photograph takes its band from the place's foot.
        const std::int32_t h = std::max(1, place.height() - inset - band);
        if (layoutKind == PageArrangement::Grid && !fill) {
            targets.push_back({.minSide = cell, .width = edge, .height = edge});
        } else {
            targets.push_back({.minSide = std::max(w, h),
                               .width = w,
                               .height = h,
                               .how = fill ? PhotoTarget::How::Fill : PhotoTarget::How::Inside});
        }
    }
    // Declared before the queue, whose photographs may still be read through it as it ends.
    MetadataCache pageMetadata;
    MetadataCache* metadata = !marks.metadata               ? nullptr
                              : options.metadata != nullptr ? options.metadata
                                                            : &pageMetadata;
    PhotoQueue queue(files, first, last,
                     {cell, edge, look.filter, look.upright, marks.date || captionDates,
                      marks.fileDate, metadata, band > 0 ? edge - band : 0},
                     std::move(targets), options);
    std::optional<DateTaken> firstDate, lastDate;

    for (const Box& place : places) {
        {
            if (options.stop.stop_requested()) {
                return std::nullopt;
            }
            const std::int32_t i = counter.next();
            const std::string& path = files[static_cast<std::size_t>(i)];
            PreparedPhoto photo = queue.take(static_cast<std::size_t>(i));
            loadFont();
            const std::string named = formatted("File: [%lld] ", i + 1LL, path);
            const auto problem = [&](PhotoProblem kind, std::string reason) -> const PhotoFailure& {
                result.problems.push_back({.path = path,
                                           .problem = kind,
                                           .reason = std::move(reason),
                                           .place = i + 1LL,
                                           .page = pageNumber});
                observer.photoProblem(result.problems.back());
                return result.problems.back();
            };
            if (photo.failed) {
                ++result.failedPhotos;
                const PhotoFailure& failure =
                    problem(PhotoProblem::Unreadable, std::move(photo.failure));
                observer.showFailure(named + " failed to load", failure.reason);
            }
            if (!photo.damage.empty()) {
                ++result.damagedPhotos;
                problem(PhotoProblem::Damaged, photo.damage);
                observer.noteDamage(named + " is damaged: " + photo.damage);
            }
            if (!photo.warning.empty()) {
                observer.noteWarning(photo.warning);
            }
            if (photo.metadata && photo.firstRead) {
                for (const std::string& warning : photo.metadata->warnings) {
                    observer.noteWarning(warning);
                }
            }
            observer.setTitle(formatted("[%lld] ", i + 1LL, path));
            // A photograph that failed to load leaves its cell empty and adds no area line.
            if (!photo.failed) {
                const CellRoom room = placeRoom(place, inset, band);
                const auto [x, y] =
                    photoOrigin(place, room, {photo.fitted->width(), photo.fitted->height()});
                if (photo.alpha) {
                    // The page shows through: the photograph becomes what the page shows
                    // there with it on top, and is framed and labelled as any other.
                    photo.fitted = withPageBehind(page, x, y, *photo.fitted, *photo.alpha);
                }
                Raster& fitted = *photo.fitted;
                const PhotoMetadata* recorded = photo.metadata.get();
                // 0 where none is recorded, which shows no stars either.
                const int rating = recorded != nullptr && recorded->rating ? *recorded->rating : 0;
                const bool rejected = marks.rejectedShown && rating == -1;
                if (rejected) {
                    fade(fitted, resolveColour(look.backColour));
                }
                drawBorder(fitted, look, resolution);
                // The label's lines as filled in, each in its place; on the photograph the
                // empty ones are left out, the last line where the designed label sits and the
                // others above it.
                LabelLines label;
                if (marks.label) {
                    const PhotoFacts facts{path, i + 1, photo.date, recorded, photo.fileDate};
                    label.lines = marks.label->fill([&facts](const TextTemplate::Part& field) {
                        return photoFieldValue(field, facts);
                    });
                } else if (look.label != PhotoLabel::Nothing) {
                    label.lines.push_back(look.label == PhotoLabel::Serial ? std::to_string(i + 1)
                                          : look.label == PhotoLabel::FileName
                                              ? fileNamePart(path)
                                              : dateTakenLabel(photo.date));
                }
                const bool starLine = marks.stars && rating != 0;
                if (starLine) {
                    label.stars = ratingStars(rating);
                    label.rejected = rejected;
                }
                std::vector<std::string> lines;
                for (const std::string& line : label.lines) {
                    if (!line.empty() || !marks.label) {
                        lines.push_back(marks.label ? fitter->elided(" " + line, fitted.width())
                                                    : " " + line);
                    }
                }
                const std::int32_t bottom = fitted.height() - labelHeight - px(5);
                if (look.labelPlace == LabelPlace::On) {
                    const auto below = static_cast<std::int32_t>(lines.size()) - (starLine ? 0 : 1);
                    for (std::size_t at = 0; at < lines.size(); ++at) {
                        writeReadableText(
                            fitted, textFont, 0,
                            bottom - (below - static_cast<std::int32_t>(at)) * lineStep, lines[at]);
                    }
                    if (starLine) {
                        RasterFont starFont = textFont;
                        if (rejected) {
                            starFont.colour = kRejectedRed;
                        }
                        writeReadableText(
                            fitted, starFont, 0, bottom,
                            fitter->elided(" " + ratingStars(rating), fitted.width()));
                    }
                } else if (look.labelPlace == LabelPlace::Band) {
                    for (std::string& line : lines) {
                        line = fitter->elided(line, fitted.width());
                    }
                    if (starLine) {
                        label.stars = fitter->elided(" " + label.stars, fitted.width());
                    }
                    drawLabelOnBand(fitted, lines, label, textFont, bottom, lineStep, px(2));
                }
                if (marks.swatches && recorded != nullptr) {
                    drawSwatches(fitted, recorded->colourLabels, std::max(px(10), labelHeight),
                                 px(4), px(2));
                }
                page.draw(x, y, fitted);
                if (band > 0) {
                    // The first lines as far as the band has room, the stars' line last.
                    const auto kept = static_cast<std::size_t>(bandLines);
                    if (label.lines.size() >= kept) {
                        label.lines.resize(kept);
                        label.stars.clear();
                    }
                    drawLabelUnder(page, room.band, label, textFont, *fitter, lineStep, px(1));
                }
                // The caption's dates span the capture times only.
                if (captionDates && !photo.date.fromFile) {
                    if (!firstDate || photo.date.micros < firstDate->micros) {
                        firstDate = photo.date;
                    }
                    if (!lastDate || photo.date.micros > lastDate->micros) {
                        lastDate = photo.date;
                    }
                }
                result.placed.push_back({x, y, x + fitted.width(), y + fitted.height(), path});
            }
            counter.set(i + 1);
            observer.setCounterLabel("File: " + std::to_string(i + 1) + "/" + std::to_string(n));
            if (counter.next() >= n) {
                break;
            }
            observer.setProgressPosition(counter.next());
            observer.processEvents();
        }
    }

    if (look.addCaption) {
        const RasterFont captionFont = printFont(look.captionFont, resolution);
        if (caption) {
            // A caption with fields is measured as each page fills it in.
            CaptionFacts facts{
                .folder = std::filesystem::path(files[first]).parent_path().filename().string(),
                .count = static_cast<std::int32_t>(result.placed.size()),
                .firstDate = firstDate,
                .lastDate = lastDate,
                .page = pageNumber,
                .pages = pageCount,
                .film = {},
                .camera = {},
                .iso = {},
                .title = {}};
            addRollFacts(facts, *caption, look, files, options.metadata);
            const std::string text = caption->fill([&facts](const TextTemplate::Part& field) {
                return captionFieldValue(field, facts);
            })[0];
            writeReadableText(page, captionFont,
                              (layout.PageWidthPx - MeasureText(text, captionFont).width) / 2,
                              layout.MarginY + px(1), text);
        } else {
            writeReadableText(page, captionFont, (layout.PageWidthPx - layout.CaptionWidth) / 2,
                              layout.MarginY + px(1), look.caption);
        }
    }
    if (look.pageNumber && layout.ImagesPerPage > 0) {
        const std::int32_t number = pageNumber;
        writeReadableText(page, textFont, layout.MarginX + px(5), layout.MarginY + px(5),
                          std::to_string(number) + "/" + std::to_string(pageCount));
    }
    const RasterFont watermarkFont = watermarkFontOf(look, resolution);
    const SizePair extent = MeasureText(watermark, watermarkFont);
    writeText(page, watermarkFont, layout.PageWidthPx - layout.MarginX - extent.width - px(10),
              layout.PageHeightPx - layout.MarginY - extent.height - px(3), watermark);
    if (look.sharpen) {
        SharpenBitmap(page, kSharpenAlpha);
    }
    return result;
}

}  // namespace quorlen
