/*
 * Turns composed contact-sheet pages into the pages of a PDF document. writeRunPdf settles the
 * paper once, then takes the run's pages in order through sheetOf, which encodes the page as JPEG
 * and gets its links from photoLinks, and addSheet, which picks the page size in points. The
 * document is opened before the first page and finished after the last.
 */
#include "compose/pdfpages.h"

#include "picturefiles/bytesink.h"
#include "picturefiles/imagemap.h"
#include "picturefiles/writers/writers.h"
#include "raster/processors.h"
#include "strip/layout.h"
#include "strip/papers.h"
#include "strip/units.h"

namespace quorlen {

PaperPoints paperPoints(const StripSettings& settings) {
    constexpr double kPointsPerMm = 72.0 / 25.4;
    switch (settings.mode) {
        case PageMode::A4Landscape:
            return {kA4LongMm * kPointsPerMm, kA4ShortMm * kPointsPerMm};
        case PageMode::A4Portrait:
            return {kA4ShortMm * kPointsPerMm, kA4LongMm * kPointsPerMm};
        case PageMode::Custom:
            if (const auto paper = namedPaperSize(settings.paper, settings.customWidthMm,
                                                  settings.customHeightMm)) {
                return {paper->widthPoints(), paper->heightPoints()};
            }
            // Used when namedPaperSize yields no paper: the custom sides are converted directly,
            // so 254 mm becomes 254 * 72 / 25.4 = 720 points.
            return {settings.customWidthMm * kPointsPerMm, settings.customHeightMm * kPointsPerMm};
        case PageMode::Single:
            break;
    }
    // Zero on both sides tells addSheet that there is no paper.
    return {};
}

std::vector<PdfLink> photoLinks(const std::vector<PlacedPhoto>& placed,
                                const std::filesystem::path& pdfFile, bool relative) {
    // Made absolute first, because a bare name such as "out.pdf" has an empty parent path. With
    // the PDF in /a/out, a photograph /a/in/p.jpg gets the relative link "../in/p.jpg".
    const std::filesystem::path folder =
        std::filesystem::absolute(pdfFile).lexically_normal().parent_path();
    std::vector<PdfLink> links;
    for (const PlacedPhoto& photo : placed) {
        PdfLink link{photo.left, photo.top, photo.right, photo.bottom, {}, {}};
        if (relative) {
            // A path, not an address: PDF resolves a file's path against the document's folder.
            link.relativeFile = std::filesystem::absolute(photo.path)
                                    .lexically_normal()
                                    .lexically_relative(folder)
                                    .generic_string();
        } else {
            link.uri = fileUri(photo.path);
        }
        links.push_back(std::move(link));
    }
    return links;
}

Sheet sheetOf(const ComposedPage& page, const std::filesystem::path& pdfFile, bool relativeLinks) {
    Sheet sheet;
    MemorySink jpeg;
    writeJpeg(*page.page, jpeg, page.resolution);
    sheet.jpeg = std::move(jpeg.bytes);
    sheet.width = page.page->width();
    sheet.height = page.page->height();
    sheet.resolution = page.resolution;
    sheet.links = photoLinks(page.placed, pdfFile, relativeLinks);
    return sheet;
}

void addSheet(PdfDocument& pdf, const Sheet& sheet, PaperPoints paper) {
    // Points per pixel: at a resolution of 300 this is 0.24, so 1800 pixels span 432 points. The
    // fallback also keeps a zero resolution out of the division.
    const double points = 72.0 / (sheet.resolution > 0 ? sheet.resolution : kScreenPixelsPerInch);
    const bool onPaper = paper.width > 0 && paper.height > 0;
    pdf.addPage(sheet.jpeg, sheet.width, sheet.height, onPaper ? paper.width : sheet.width * points,
                onPaper ? paper.height : sheet.height * points, sheet.links);
}

void writeRunPdf(const std::filesystem::path& pdfFile, const std::string& title,
                 const DerivedLayout& layout, const PageLook& look,
                 const std::vector<std::string>& files, std::string_view watermark) {
    PdfDocument pdf(pdfFile, title);
    const PaperPoints paper = paperPoints(look);
    ComposeObserver quiet;  // a photograph that fails leaves its cell empty, as on a page
    for (int index = 0; index < runPageCount(layout, files.size()); ++index) {
        // An empty result adds no page, so the PDF can hold fewer pages than runPageCount gives.
        if (const auto page = ComposeRunPage(layout, look, files, index, watermark, quiet,
                                             {.jobs = availableProcessors()})) {
            addSheet(pdf, sheetOf(*page, pdfFile, look.relativeLinks), paper);
        }
    }
    // Reached only when the loop ends normally; an exception from composing or encoding a page
    // skips it.
    pdf.finish();
}

}  // namespace quorlen
