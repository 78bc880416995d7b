#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "raster/colour.h"
#include "raster/raster.h"
#include "raster/text.h"
#include "strip/arrangement.h"
#include "strip/layout.h"
#include "strip/runcounter.h"
#include "strip/stripsettings.h"

namespace quorlen {

// Everything about a page's look, read when the page is composed: the strip's settings. System
// colours on it are the classic table's (`defaultSystemColours`): a page is a document, the same
// on every desktop and theme.
struct PageLook : StripSettings {};

struct PhotoFailure;

// What the composer tells the window while it works. The defaults do nothing, for callers that
// need none of it.
class ComposeObserver {
public:
    virtual ~ComposeObserver() = default;
    virtual void setTitle(const std::string&) {}
    virtual void setCounterLabel(const std::string&) {}
    virtual void setProgressRange(int, int) {}
    virtual void setProgressPosition(int) {}
    // A modal message; composing goes on when it returns.
    virtual void showMessage(const std::string&) {}
    // A photograph that could not be read: the message that names it, and the reader's reason.
    virtual void showFailure(const std::string& message, const std::string& /*reason*/) {
        showMessage(message);
    }
    // A photograph placed only as far as its data went, named with what was wrong with it.
    virtual void noteDamage(const std::string&) {}
    // An unreadable or damaged photograph as the page's `problems` holds it, told just before
    // its message (showFailure or noteDamage), for callers that report it in words of their own.
    virtual void photoProblem(const PhotoFailure&) {}
    // Something of a photograph left out that does not keep it off the page (a damaged XMP
    // sidecar), named with the file.
    virtual void noteWarning(const std::string&) {}
    // Called after each photograph but the last of the list: the window repaints here.
    virtual void processEvents() {}
};

// The link to `photo` from a file (an image map, a PDF) written as `linkingFile`: its file name,
// its path from the linking file's folder, or its file: address; every part percent-encoded.
std::string photographLink(const std::string& photo, const std::filesystem::path& linkingFile,
                           LinkStyle style);

// Why a photograph of a run is not on its page as its file holds it.
enum class PhotoProblem {
    Unreadable,  // could not be read: its cell stays empty
    Damaged,     // placed only as far as its data went
    LeftOut,     // a path the run was given that gave no photograph
};

struct PhotoFailure {
    std::string path;
    PhotoProblem problem = PhotoProblem::Unreadable;
    std::string reason;      // the reader's, or why the path gave no photograph
    std::int64_t place = 0;  // its place in the run's order, from 1; 0 when it has none
    int page = 0;            // the page of the run it belongs on, from 1; 0 when none
};

// Where a photograph went on its page, right and bottom exclusive.
struct PlacedPhoto {
    std::int32_t left, top, right, bottom;
    std::string path;
};

struct ComposedPage {
    std::unique_ptr<Raster> page;
    std::vector<PlacedPhoto> placed;  // every photograph placed, in order
    std::int32_t failedPhotos = 0;    // photographs that could not be read, cells left empty
    std::int32_t damagedPhotos = 0;   // photographs placed as far as their damaged data went
    // Every unreadable and damaged photograph of the page, in order, with the reader's reason.
    std::vector<PhotoFailure> problems;
    std::int32_t resolution = 0;  // dots per inch of a page for print; 0 for the screen

    // One image-map area line per photograph placed, in order, linking to its file name.
    std::vector<std::string> mapAreas() const;
};

class MetadataCache;

// Where the photographs of a run's pages go and which photographs each page holds. Grid and
// aspect pages hold a fixed number; justified pages as many as their rows take.
struct RunArrangement {
    Arrangement arrangement;
    std::int32_t perPage = 0;  // photographs on a grid or aspect page
    // The photographs' sizes from their headers, where the arrangement needs them.
    std::vector<SizePair> sizes;
    std::vector<std::size_t> starts;  // a justified run's first photograph of each page

    int pageCount(std::size_t files) const;
    // The first photograph of page `page` (from 0), and the photographs it holds.
    std::size_t firstOn(int page) const;
    std::size_t countOn(int page, std::size_t files) const;
    // The page (from 0) that holds photograph `photo`.
    int pageOf(std::size_t photo) const;
    // The places of the page whose first photograph is `first`.
    std::vector<Box> placesFrom(std::size_t first, std::size_t files) const;
};

// The arrangement of a run of `files` on pages of `layout` in `look`, reading the photographs'
// sizes from their headers where it needs them, through `headers` when given (a cache kept for
// them alone: the labels' own reads, which report the warnings, stay the first).
RunArrangement runArrangement(const DerivedLayout& layout, const PageLook& look,
                              const std::vector<std::string>& files,
                              MetadataCache* headers = nullptr);

struct ComposeOptions {
    // Photographs decoded ahead on worker threads (at most one a processor); 1 decodes each in
    // turn. The page is the same either way.
    int jobs = 1;
    // The memory that the photographs decoded ahead may take together, as estimated from their
    // files' sizes; one is always decoded, however large.
    std::int64_t aheadBytes = std::int64_t{1} << 30;
    // Where the photographs' metadata is read through, for labels, ratings and colour labels,
    // so that a run reads each photograph's once; the page reads its own without it.
    MetadataCache* metadata = nullptr;
    // Once asked, the page stops before its next photograph and nothing is returned.
    std::stop_token stop{};
    // The run's arrangement, worked out once for all its pages; the page works it out itself
    // without it.
    const RunArrangement* arrangement = nullptr;
};

// The image-map area lines of photographs placed on a page, for a map written as `mapFile`,
// linking as `style` asks.
std::vector<std::string> mapAreaLines(const std::vector<PlacedPhoto>& placed,
                                      const std::filesystem::path& mapFile, LinkStyle style);

// Composes the next page from the files at the run counter onward and moves the counter past
// them, back to the first file after the last. Nothing (and the counter unchanged) when the
// counter is at or past the end of the list or the layout gives no page; nothing either when
// `options.stop` is asked before the page is done (the counter then past the photographs
// placed).
std::optional<ComposedPage> ComposePage(const DerivedLayout& layout, const PageLook& look,
                                        const std::vector<std::string>& files, RunCounter& counter,
                                        std::string_view watermark, ComposeObserver& observer,
                                        const ComposeOptions& options = {});

// The pages of a run of `files` photographs.
int runPageCount(const DerivedLayout& layout, std::size_t files);

// A run's title, for its PDF and the printer: its caption when one is added, else the folder of
// its first photograph, else "Contact sheets".
std::string runTitle(const StripSettings& settings, const std::vector<std::string>& files);

// Page `page` (from 0) of the run, as the run counter would reach it, whatever was composed
// before: pages can be composed in any order and on several threads.
std::optional<ComposedPage> ComposeRunPage(const DerivedLayout& layout, const PageLook& look,
                                           const std::vector<std::string>& files, int page,
                                           std::string_view watermark, ComposeObserver& observer,
                                           const ComposeOptions& options = {});

// Loads what drawing the texts of a page of `layout` in `look` needs, which takes a while the
// first time a process draws text: a run composing pages side by side does it on one of its
// processors while its first pages prepare their photographs.
void loadPageFonts(const DerivedLayout& layout, const PageLook& look);

// The size a photograph of w x h takes in a square of edge e: its longer side e, the other
// scaled and rounded to the nearest, halves away from zero; never below one pixel.
SizePair fitToEdge(std::int32_t w, std::int32_t h, std::int32_t e);

// The size a photograph of w x h takes in a room: as large as fits, its sides rounded to the
// nearest; a square room fits it as fitToEdge does.
SizePair fitToRoom(std::int32_t w, std::int32_t h, SizePair room);

}  // namespace quorlen
