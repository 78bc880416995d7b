/*
 * Composes contact pages from pictures the tests write to a temporary folder, and judges them by
 * pixels and by the rectangles reported for the photographs. Most tests compose the same files
 * twice, once with the text in question and once without, so that what differs between the two
 * pages is the text or its band. That only works while both pages place their photographs alike,
 * which is why the blank page is given a label with the same number of lines. The cell grid is
 * worked out again here from the layout's figures, so a placement is checked against more than the
 * composer's own report. The last test needs no page and checks the fitting arithmetic alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "compose/composer.h"
#include "picturefiles/save2file.h"
#include "raster/BitmapStuff.h"
#include "raster/contrast.h"
#include "temp_folder.h"

namespace quorlen {
namespace {

// Where labels go (on, under, on a band) and the text colour chosen by background, seen in the
// pages' pixels.
class LabelPlaceTest : public testing::Test {
protected:
    // The folder belongs to the fixture and every test gets a fixture of its own, so the same file
    // name can be used in several tests. The path is returned as a string because the composer
    // takes its files that way.
    std::string save(const std::string& name, const Raster& raster) {
        const std::string path = (m_temp.path() / name).string();
        SaveGraphicToFile(path, raster, true);
        return path;
    }
    std::string plain(const std::string& name, std::int32_t w, std::int32_t h, Colour colour) {
        return save(name, *CreateBitmap24(w, h, colour));
    }
    // Grey levels spread evenly from black to white, pixel by pixel.
    std::string noise(const std::string& name, std::int32_t w, std::int32_t h) {
        Raster raster(w, h);
        // A fixed seed makes the picture the same on every run, so a failure can be repeated.
        std::uint32_t state = 12345;
        for (std::int32_t y = 0; y < h; ++y) {
            for (std::int32_t x = 0; x < w; ++x) {
                // Unsigned 32-bit arithmetic wraps by definition, so the sequence is the same on
                // every platform. The level is taken from the top eight bits because the low bits
                // of such a generator repeat after short periods.
                state = state * 1664525u + 1013904223u;
                const auto level = static_cast<std::uint8_t>(state >> 24);
                raster.setPixel(x, y, {level, level, level});
            }
        }
        return save(name, raster);
    }

    static DerivedLayout layoutFor(std::int32_t files) {
        // Fields other than the count keep their defaults, so a test that needs other columns,
        // cell sizes or spacers has to build its layout from a PageLook instead.
        LayoutInput in;
        in.fileCount = files;
        return SpinEdit1Change(in).derived;
    }
    static ComposedPage compose(const DerivedLayout& layout, const PageLook& look,
                                const std::vector<std::string>& files) {
        // Each call starts a fresh counter, so two pages made for comparison do not differ through
        // a count carried over from the first.
        RunCounter counter;
        ComposeObserver quiet;
        auto page = ComposePage(layout, look, files, counter, "", quiet);
        EXPECT_TRUE(page.has_value());
        // EXPECT_TRUE does not end the test, so a failed composition still has to return
        // something. The default page has no placed photographs, and the tests that assert the
        // number of placed photographs stop there.
        return page ? std::move(*page) : ComposedPage{};
    }
    // A look that keeps the same band under the photographs as a label of `lines` lines but
    // draws nothing in it: every line's field is empty for photographs without a title.
    static PageLook emptyLabel(PageLook look, int lines) {
        // The look is a copy, so place, arrangement, font and colours stay as the caller set them
        // and only the label's content changes.
        look.label = PhotoLabel::Template;
        look.labelTemplate = "{title}";
        for (int i = 1; i < lines; ++i) {
            // The template receives a backslash and an n, which it reads as a line break. For two
            // lines the text becomes {title}\n{title}.
            look.labelTemplate += "\\n{title}";
        }
        // Stars would draw in the band and ask for a line of their own, so a label that shows them
        // is matched by counting their line in `lines`.
        look.showRating = false;
        return look;
    }

    testing_support::TempFolder m_temp;
};

// The cells of a page's layout, row by row.
std::vector<Rect> cellsOf(const DerivedLayout& layout) {
    const std::int32_t cell = layout.CellSize;
    // The grid is centred, with half of what the cells leave over on each side. A page 1000 wide
    // with four cells of 200 has mx = 100, and its second cell runs from 300 to 500. Row by row
    // order lets cells[i] be compared with placed[i].
    const std::int32_t mx = (layout.PageWidthPx - layout.ColumnCount * cell) / 2;
    const std::int32_t my = (layout.PageHeightPx - layout.RowsPerPage * cell) / 2;
    std::vector<Rect> cells;
    for (std::int32_t r = 0; r < layout.RowsPerPage; ++r) {
        for (std::int32_t k = 0; k < layout.ColumnCount; ++k) {
            cells.push_back(
                {mx + k * cell, my + r * cell, mx + (k + 1) * cell, my + (r + 1) * cell});
        }
    }
    return cells;
}

// Right and bottom are exclusive, so neighbouring cells share an edge value but no pixel.
bool inside(const Rect& r, std::int32_t x, std::int32_t y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}
bool inside(const PlacedPhoto& p, std::int32_t x, std::int32_t y) {
    return inside(Rect{p.left, p.top, p.right, p.bottom}, x, y);
}

// The text two pages differ by inside `area`: the box of the pixels changed, and the colour of
// the pixel changed the most, which is the text's own.
struct Ink {
    // The box starts inside out so that the first changed pixel sets all four sides through min
    // and max: pixel (10, 20) gives {10, 20, 11, 21}. With no change it stays inside out, so check
    // `pixels` before using it.
    Rect box{1 << 30, 1 << 30, -1, -1};
    Rgb colour;
    int pixels = 0;
};
// Both rasters are read at the same coordinates, so they must be of one size and `area` must lie
// within them. The result's colour comes from `with`, which makes the order of the first two
// arguments matter.
Ink inkBetween(const Raster& with, const Raster& without, Rect area) {
    Ink ink;
    // Starting below zero lets the first changed pixel set the colour even if its luminance is the
    // same as before.
    double most = -1;
    for (std::int32_t y = area.top; y < area.bottom; ++y) {
        for (std::int32_t x = area.left; x < area.right; ++x) {
            const Rgb a = with.pixel(x, y), b = without.pixel(x, y);
            if (a == b) {
                continue;
            }
            ++ink.pixels;
            ink.box = {std::min(ink.box.left, x), std::min(ink.box.top, y),
                       std::max(ink.box.right, x + 1), std::max(ink.box.bottom, y + 1)};
            // Smoothed edges of letters mix text and background, so they change less than the
            // strokes' full colour does. Taking the largest change passes over them.
            const double change = std::abs(relativeLuminance(a) - relativeLuminance(b));
            if (change > most) {
                most = change;
                ink.colour = a;
            }
        }
    }
    return ink;
}

TEST_F(LabelPlaceTest, UnderKeepsEveryLabelInOneBandOfItsCellBelowThePhotograph) {
    // Landscape, portrait, square and panoramic photographs in one row of five cells.
    const Colour blue = Colour::fromRgb(40, 120, 200);
    const std::vector<std::string> files{
        plain("land.jpg", 400, 300, blue), plain("tall.jpg", 300, 400, blue),
        plain("square.jpg", 300, 300, blue), plain("wide.jpg", 600, 200, blue),
        plain("rated.jpg", 400, 300, blue)};
    // The rating is given in a file beside the photograph, rated.jpg.xmp. Only this photograph has
    // stars, yet in the case that shows ratings all five must leave room for the stars' line.
    std::ofstream(files[4] + ".xmp")
        << "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
           "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
           "rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:Rating=\"4\"/>"
           "</rdf:RDF></x:xmpmeta>";
    const DerivedLayout layout = layoutFor(5);
    const std::vector<Rect> cells = cellsOf(layout);
    // A photograph's room is the cell less one spacer, half of it on each side. With a cell of 200
    // and a spacer of 10, the room is 190 and starts 5 pixels into the cell.
    const std::int32_t edge = layout.CellSize - layout.SpacerPx;
    // The cases leave the text font at its default, so measuring that font gives the line height
    // the composer uses. A case with another font would need its own measure.
    const std::int32_t lineStep = TextFitter(PageLook{}.textFont).lineSpacing();
    const struct {
        const char* name;
        PhotoLabel label;
        const char* text;
        bool stars;
        // This count must match what the case draws, since both the expected band and the blank
        // page are made from it. An empty {camera} line still counts, as does the line for stars.
        int lines;  // the band's
    } cases[] = {
        {"the file name", PhotoLabel::FileName, "", false, 1},
        {"a template of two lines", PhotoLabel::Template, "{stem}\\n{name}", false, 2},
        {"the serial and the stars' line", PhotoLabel::Serial, "", true, 2},
        {"a template's empty line keeps its place", PhotoLabel::Template, "{camera}\\n{stem}",
         false, 2},
    };
    for (const auto& c : cases) {
        PageLook look;
        look.labelPlace = LabelPlace::Under;
        look.label = c.label;
        look.labelTemplate = c.text;
        look.showRating = c.stars;
        const ComposedPage with = compose(layout, look, files);
        const ComposedPage without = compose(layout, emptyLabel(look, c.lines), files);
        ASSERT_EQ(with.placed.size(), files.size()) << c.name;
        // With a line height of 16, one line gives a band of 18 and two lines give 34. In a room
        // of 190 starting at 5, a one-line label puts every photograph's foot at 5 + 190 - 18 =
        // 177, whatever its shape.
        const std::int32_t band = c.lines * lineStep + 2;
        for (std::size_t i = 0; i < files.size(); ++i) {
            const PlacedPhoto& p = with.placed[i];
            const Rect& cell = cells[i];
            const std::int32_t roomTop = cell.top + layout.SpacerPx / 2;
            // Every photograph stands on the same band, inside the room above it.
            EXPECT_EQ(p.bottom, roomTop + edge - band) << c.name << " " << p.path;
            EXPECT_GE(p.top, roomTop) << c.name << " " << p.path;
            EXPECT_LE(p.right - p.left, edge) << c.name << " " << p.path;
            // Equal places on both pages are what allow the pixel comparison below: a photograph
            // shifted by one pixel would be counted as label ink.
            EXPECT_EQ(p.left, without.placed[i].left) << c.name;
            EXPECT_EQ(p.bottom, without.placed[i].bottom) << c.name;
            // The search is kept to this photograph's cell, so a label drawn in a neighbour's cell
            // leaves this one without ink and fails the next check.
            const Ink ink = inkBetween(*with.page, *without.page, cell);
            EXPECT_GT(ink.pixels, 5) << c.name << " " << p.path;
            EXPECT_GE(ink.box.top, p.bottom) << c.name << " " << p.path;
            EXPECT_LE(ink.box.bottom, p.bottom + band) << c.name << " " << p.path;
        }
        // No label pixel lies on a photograph, nor outside the bands.
        int stray = 0;
        for (std::int32_t y = 0; y < with.page->height(); ++y) {
            for (std::int32_t x = 0; x < with.page->width(); ++x) {
                if (with.page->pixel(x, y) == without.page->pixel(x, y)) {
                    continue;
                }
                const bool onPhoto = std::ranges::any_of(
                    with.placed, [x, y](const PlacedPhoto& p) { return inside(p, x, y); });
                const bool inBand = std::ranges::any_of(with.placed, [&](const PlacedPhoto& p) {
                    // A label may be wider than a narrow photograph, so the columns reach one
                    // room's width to either side. The cell test then cuts that back: the pixel
                    // and the photograph's top left corner must lie in the same cell.
                    return y >= p.bottom && y < p.bottom + band && x >= p.left - edge &&
                           x < p.right + edge && std::ranges::any_of(cells, [&](const Rect& cell) {
                               return inside(cell, x, y) && inside(cell, p.left, p.top);
                           });
                });
                // The conditional binds more loosely than ||, so this adds one when the pixel is
                // on a photograph or outside the bands.
                stray += onPhoto || !inBand ? 1 : 0;
            }
        }
        EXPECT_EQ(stray, 0) << c.name;
    }
}

// In aspect cells and justified rows too, the band under each photograph is taken from its own
// place: no label pixel lies on a photograph, and each keeps its ratio.
TEST_F(LabelPlaceTest, UnderKeepsLabelsOffThePhotographsInEveryLayout) {
    const Colour green = Colour::fromRgb(60, 160, 80);
    const std::int32_t sizes[][2] = {{400, 300}, {300, 400}, {600, 200}, {300, 300}};
    std::vector<std::string> files;
    for (int i = 0; i < 10; ++i) {
        files.push_back(
            plain("photo" + std::to_string(i) + ".jpg", sizes[i % 4][0], sizes[i % 4][1], green));
    }
    // Two rows, so that a photograph too tall for its place would reach the band above it.
    const DerivedLayout layout = layoutFor(static_cast<std::int32_t>(files.size()));
    // Two lines of the default font and the same two pixels as for a grid cell. It has to agree
    // with the template of two lines set below and with the 2 passed to emptyLabel.
    const std::int32_t band = 2 * TextFitter(PageLook{}.textFont).lineSpacing() + 2;
    for (const PageArrangement arrangement :
         {PageArrangement::Aspect, PageArrangement::Justified}) {
        PageLook look;
        look.arrangement = arrangement;
        look.labelPlace = LabelPlace::Under;
        look.label = PhotoLabel::Template;
        look.labelTemplate = "{stem}\\n{name}";
        const ComposedPage with = compose(layout, look, files);
        const ComposedPage without = compose(layout, emptyLabel(look, 2), files);
        ASSERT_EQ(with.placed.size(), files.size()) << int(arrangement);
        int ink = 0, onPhoto = 0;
        for (std::int32_t y = 0; y < with.page->height(); ++y) {
            for (std::int32_t x = 0; x < with.page->width(); ++x) {
                if (with.page->pixel(x, y) == without.page->pixel(x, y)) {
                    continue;
                }
                ++ink;
                onPhoto += std::ranges::any_of(
                    with.placed, [x, y](const PlacedPhoto& p) { return inside(p, x, y); });
            }
        }
        // Without this a page that drew no labels at all would pass the check that none lies on a
        // photograph.
        EXPECT_GT(ink, 50) << int(arrangement);
        EXPECT_EQ(onPhoto, 0) << int(arrangement);
        if (arrangement == PageArrangement::Justified) {
            // The band is added under each row, not taken from its photographs' widths: the
            // rows stay filled with the spacer between neighbours (a pixel either way rounds).
            for (std::size_t i = 1; i < files.size(); ++i) {
                const PlacedPhoto& p = with.placed[i - 1];
                const PlacedPhoto& q = with.placed[i];
                // Photographs of one row share their top edge, so an equal top marks neighbours.
                // The pair where one row ends and the next begins is skipped.
                if (q.top == p.top) {
                    EXPECT_LE(q.left - p.right, layout.SpacerPx + 2) << p.path << " " << q.path;
                }
            }
        }
        for (std::size_t i = 0; i < files.size(); ++i) {
            const PlacedPhoto& p = with.placed[i];
            const double ratio = double(sizes[i % 4][0]) / sizes[i % 4][1];
            // Width and height are each rounded to whole pixels, and an error in the height counts
            // `ratio` times in the width. A 600 by 200 photograph has ratio 3, so its width may be
            // off by 4 pixels.
            EXPECT_NEAR(p.right - p.left, ratio * (p.bottom - p.top), 1.0 + ratio)
                << int(arrangement) << " " << p.path;
            // Neither another photograph nor the band under it reaches into this one.
            for (std::size_t j = 0; j < files.size(); ++j) {
                const PlacedPhoto& q = with.placed[j];
                // One of four gaps is enough: q to the right, to the left, below or above. The
                // band is added only where q is above, but every pair is visited in both orders,
                // so the band of each photograph is checked.
                EXPECT_TRUE(i == j || p.right <= q.left || q.right <= p.left || p.bottom <= q.top ||
                            q.bottom + band <= p.top)
                    << int(arrangement) << " " << p.path << " meets " << q.path;
            }
        }
    }
}

// Aspect cells and justified rows keep the watermark's line at the page's foot clear: it lies
// over no photograph and no label, however far the rows reach.
TEST_F(LabelPlaceTest, TheWatermarkCoversNoPhotographOfAnAspectOrJustifiedPage) {
    const Colour blue = Colour::fromRgb(40, 120, 200);
    std::vector<std::string> files;
    for (int i = 0; i < 40; ++i) {
        files.push_back(plain("w" + std::to_string(i) + ".jpg", 300, 200, blue));
    }
    const DerivedLayout layout = layoutFor(static_cast<std::int32_t>(files.size()));
    for (const PageArrangement arrangement :
         {PageArrangement::Aspect, PageArrangement::Justified}) {
        for (const LabelPlace place : {LabelPlace::On, LabelPlace::Under}) {
            PageLook look;
            look.arrangement = arrangement;
            look.labelPlace = place;
            look.label = PhotoLabel::FileName;
            // On a photograph the label lies within its rectangle and needs no extra room; under
            // it, the one line of the file name does.
            const std::int32_t band =
                place == LabelPlace::Under ? TextFitter(look.textFont).lineSpacing() + 2 : 0;
            // Two counters in the same starting state leave the text passed as the watermark as
            // the only difference between the two calls. The helper compose() is not used because
            // it takes no such text.
            RunCounter counter, again;
            ComposeObserver quiet;
            const auto plain = ComposePage(layout, look, files, counter, "", quiet);
            const auto marked =
                ComposePage(layout, look, files, again, "Created with QUORLEN", quiet);
            ASSERT_TRUE(plain && marked);
            int watermark = 0, covered = 0;
            for (std::int32_t y = 0; y < plain->page->height(); ++y) {
                for (std::int32_t x = 0; x < plain->page->width(); ++x) {
                    if (plain->page->pixel(x, y) == marked->page->pixel(x, y)) {
                        continue;
                    }
                    ++watermark;
                    // Over a photograph, or over the label's band under it.
                    covered += std::ranges::any_of(plain->placed, [&](const PlacedPhoto& p) {
                        return x >= p.left && x < p.right && y >= p.top && y < p.bottom + band;
                    });
                }
            }
            // Guards the next check, which would hold trivially if no watermark were drawn.
            EXPECT_GT(watermark, 20) << int(arrangement) << " " << int(place);
            EXPECT_EQ(covered, 0) << int(arrangement) << " " << int(place);
        }
    }
}

TEST_F(LabelPlaceTest, TextColouredByBackgroundReadsOnBlackWhiteAndNoise) {
    const std::vector<std::string> photos{
        plain("black.jpg", 400, 300, Colour::fromRgb(0, 0, 0)),
        plain("white.jpg", 400, 300, Colour::fromRgb(255, 255, 255)), noise("noise.jpg", 400, 300)};
    const struct {
        LabelPlace place;
        Colour page;
    } places[] = {
        {LabelPlace::On, Colour::fromRgb(212, 208, 200)},
        {LabelPlace::Band, Colour::fromRgb(212, 208, 200)},
        // Under its photograph the label lies on the page, black or white.
        {LabelPlace::Under, Colour::fromRgb(0, 0, 0)},
        {LabelPlace::Under, Colour::fromRgb(255, 255, 255)},
    };
    const DerivedLayout layout = layoutFor(1);
    const Rect cell = cellsOf(layout).front();
    for (const auto& c : places) {
        for (const std::string& photo : photos) {
            PageLook look;
            look.backColour = c.page;
            look.labelPlace = c.place;
            look.label = PhotoLabel::FileName;
            // This value asks for a colour picked from what lies behind the text, so the same look
            // must give readable text on all three photographs.
            look.textFont.colour = kColourByBackground;
            const ComposedPage with = compose(layout, look, {photo});
            // The name, without a rating, is one line, so the blank label has one line too and the
            // photograph lands in the same place.
            const ComposedPage without = compose(layout, emptyLabel(look, 1), {photo});
            const Ink ink = inkBetween(*with.page, *without.page, cell);
            // This has to come before the luminance is averaged, as the box is inside out when
            // nothing changed.
            ASSERT_GT(ink.pixels, 5) << int(c.place) << " " << photo;
            // Against what the text was drawn over: the band for a band, else the photograph
            // or the page as they are without it.
            const Raster& under = c.place == LabelPlace::Band ? *with.page : *without.page;
            // For a label on or under the photograph, the area of the changed pixels is read from
            // the page without text, so the letters themselves do not enter the average.
            Rect box = ink.box;
            if (c.place == LabelPlace::Band) {
                // The band's own pixels on the text's rows, in the photograph's right half,
                // which the short name leaves free.
                const PlacedPhoto& p = with.placed[0];
                // The band is missing from the page without text, so its luminance must come from
                // the finished page, at a spot clear of letters. For a photograph from 10 to 228,
                // that is the columns from 119 to 228.
                box = {(p.left + p.right) / 2, ink.box.top, p.right, ink.box.bottom};
            }
            const double ratio =
                contrastRatio(relativeLuminance(ink.colour), meanLuminance(under, box));
            EXPECT_GE(ratio, 4.5) << int(c.place) << " " << photo;
        }
    }
}

TEST_F(LabelPlaceTest, ACaptionAndPageNumberColouredByBackgroundShowOnABlackPage) {
    const DerivedLayout layout = layoutFor(1);
    const std::string photo = plain("p.jpg", 400, 300, Colour::fromRgb(40, 120, 200));
    PageLook bare;
    bare.backColour = Colour::fromRgb(0, 0, 0);
    // Copied from `bare` after its page colour is set, so the two looks differ only in the
    // caption, the page number and their colours.
    PageLook marked = bare;
    marked.addCaption = true;
    marked.caption = "Harbour";
    marked.captionFont.colour = kColourByBackground;
    marked.pageNumber = true;
    marked.textFont.colour = kColourByBackground;
    const ComposedPage with = compose(layout, marked, {photo});
    const ComposedPage without = compose(layout, bare, {photo});
    // Stopping at the first cell's top keeps the search to the margin above the photograph.
    const std::int32_t top = cellsOf(layout).front().top;
    // The page number in the top left corner, the caption centred along the top.
    const std::int32_t middle = with.page->width() / 2;
    // On a page 800 wide the middle is 400, so the areas are columns 0 to 200 for the number and
    // 200 to 600 for the caption. They do not overlap, so one text cannot stand in for the other.
    for (const Rect area :
         {Rect{0, 0, middle / 2, top}, Rect{middle / 2, 0, middle * 3 / 2, top}}) {
        const Ink ink = inkBetween(*with.page, *without.page, area);
        ASSERT_GT(ink.pixels, 5) << area.left;
        EXPECT_GE(
            contrastRatio(relativeLuminance(ink.colour), meanLuminance(*without.page, ink.box)),
            4.5)
            << area.left;
    }
}

TEST_F(LabelPlaceTest, ABandLeavesThePhotographAboveItUntouched) {
    // In a noisy picture a shift or a new scaling would change many pixels, where a plain colour
    // could hide it.
    const std::string photo = noise("noise.jpg", 400, 300);
    const DerivedLayout layout = layoutFor(1);
    PageLook look;
    look.labelPlace = LabelPlace::Band;
    look.label = PhotoLabel::Template;
    look.labelTemplate = "{stem}\\n{name}";
    const ComposedPage with = compose(layout, look, {photo});
    const ComposedPage without = compose(layout, emptyLabel(look, 2), {photo});
    ASSERT_EQ(with.placed.size(), 1u);
    const PlacedPhoto& p = with.placed[0];
    EXPECT_EQ(p.left, without.placed[0].left);
    EXPECT_EQ(p.bottom, without.placed[0].bottom);
    // The rows the band covers change across the photograph's whole width, down to its foot;
    // every pixel above them and around the photograph is as it was.
    std::int32_t bandTop = p.bottom;
    // Climbs the photograph's left column from its foot for as long as the two pages differ. The
    // limit at p.top is tested first, so no row above the photograph is read. If it stopped too
    // early, the rest of the band would be counted in changedAbove and fail there.
    while (bandTop > p.top &&
           with.page->pixel(p.left, bandTop - 1) != without.page->pixel(p.left, bandTop - 1)) {
        --bandTop;
    }
    const std::int32_t lineStep = TextFitter(look.textFont).lineSpacing();
    // The band must be taller than its two lines of text and yet stay within the lower half of the
    // photograph.
    EXPECT_LT(bandTop, p.bottom - 2 * lineStep);
    EXPECT_GT(bandTop, p.top + (p.bottom - p.top) / 2);
    int changedAbove = 0, changedAround = 0, unchangedInBand = 0;
    for (std::int32_t y = 0; y < with.page->height(); ++y) {
        for (std::int32_t x = 0; x < with.page->width(); ++x) {
            const bool same = with.page->pixel(x, y) == without.page->pixel(x, y);
            if (!inside(p, x, y)) {
                changedAround += same ? 0 : 1;
            } else if (y < bandTop) {
                changedAbove += same ? 0 : 1;
            } else {
                unchangedInBand += same ? 1 : 0;
            }
        }
    }
    EXPECT_EQ(changedAbove, 0);
    EXPECT_EQ(changedAround, 0);
    // A noisy pixel may already be what the tint gives, but hardly any.
    EXPECT_LT(unchangedInBand, (p.right - p.left) * (p.bottom - bandTop) / 50);
}

TEST_F(LabelPlaceTest, CellsTooSmallForTheirLabelsKeepEveryLabelInside) {
    // The third photograph tests the lower limit on size. Fitted to a height of 60 it would be 40
    // * 60 / 3000 = 0.8 pixels wide, yet it must still have a width above zero.
    const std::vector<std::string> files{plain("a.jpg", 400, 300, Colour::fromRgb(40, 120, 200)),
                                         plain("b.jpg", 300, 400, Colour::fromRgb(200, 120, 40)),
                                         plain("c.jpg", 40, 3000, Colour::fromRgb(0, 0, 0))};
    const struct {
        const char* cellText;
        std::int32_t points;
    } sizes[] = {{"8", 9}, {"20", 48}, {"60", 14}, {"60", 200}};
    for (const LabelPlace place : {LabelPlace::On, LabelPlace::Under, LabelPlace::Band}) {
        for (const auto& size : sizes) {
            PageLook look;
            look.mode = PageMode::Single;
            look.columnsText = "3";
            look.cellText = size.cellText;
            look.spacer = 1;
            look.labelPlace = place;
            look.label = PhotoLabel::Template;
            look.labelTemplate = "{stem}\\n{name}";
            look.showRating = true;
            look.textFont.setSize(size.points);
            look.textFont.colour = kColourByBackground;
            // The layout is derived from the look itself, as columns, cell size and spacer are set
            // there. All three must be set before this call.
            const DerivedLayout layout =
                SpinEdit1Change(look.layoutInput(3, ScreenMetrics{})).derived;
            ASSERT_TRUE(layout.usable) << size.cellText;
            const ComposedPage with = compose(layout, look, files);
            // The bare page shows no label and takes no band, so its photographs may be larger or
            // stand elsewhere. Only pixels outside the cells are compared below, where that makes
            // no difference.
            PageLook bare = look;
            bare.label = PhotoLabel::Nothing;
            bare.labelPlace = LabelPlace::On;
            const ComposedPage without = compose(layout, bare, files);
            const std::vector<Rect> cells = cellsOf(layout);
            ASSERT_EQ(with.placed.size(), files.size());
            for (std::size_t i = 0; i < files.size(); ++i) {
                const PlacedPhoto& p = with.placed[i];
                EXPECT_GT(p.right, p.left);
                EXPECT_GT(p.bottom, p.top);
                // The far corner is tested one pixel in, since right and bottom lie just past the
                // photograph.
                EXPECT_TRUE(inside(cells[i], p.left, p.top) &&
                            inside(cells[i], p.right - 1, p.bottom - 1))
                    << int(place) << " " << size.cellText;
            }
            int outside = 0;
            for (std::int32_t y = 0; y < with.page->height(); ++y) {
                for (std::int32_t x = 0; x < with.page->width(); ++x) {
                    // Changes within any cell are allowed here; what fails is text that runs into
                    // the margins around the grid.
                    if (with.page->pixel(x, y) != without.page->pixel(x, y) &&
                        std::ranges::none_of(cells,
                                             [x, y](const Rect& c) { return inside(c, x, y); })) {
                        ++outside;
                    }
                }
            }
            EXPECT_EQ(outside, 0) << int(place) << " " << size.cellText << " " << size.points;
        }
    }
}

TEST(LabelPlaceRules, ARoomFitsAPhotographAsLargeAsItGoes) {
    // The side that limits takes the room's full length and the other is scaled and rounded. For
    // 400 by 300 in 218 by 190, the height is 218 * 300 / 400 = 163.5, which becomes 164. For 300
    // by 400, the width is 190 * 300 / 400 = 142.5, which becomes 143.
    const struct {
        std::int32_t w, h;
        SizePair room, fitted;
    } cases[] = {
        {400, 300, {218, 190}, {218, 164}},  // the width limits
        {300, 400, {218, 190}, {143, 190}},  // the height limits
        {300, 300, {218, 190}, {190, 190}},
        {4000, 1, {218, 190}, {218, 1}},
        {1, 4000, {218, 190}, {1, 190}},
        {400, 300, {218, 218}, {218, 164}},  // a square room, as fitToEdge
        {400, 300, {0, 5}, {1, 1}},          // never below a pixel
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fitToRoom(c.w, c.h, c.room), c.fitted) << c.w << "x" << c.h;
    }
}

}  // namespace
}  // namespace quorlen
