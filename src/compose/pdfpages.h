#pragma once

// Contact sheets as PDF pages, the same from the command line and the window.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "compose/composer.h"
#include "picturefiles/pdfdocument.h"
#include "strip/stripsettings.h"

namespace quorlen {

// The paper of a page of millimetres, in points (1/72 inch); zero for a page measured in
// pixels (single pages).
struct PaperPoints {
    double width = 0;
    double height = 0;
};
PaperPoints paperPoints(const StripSettings& settings);

// A link over every photograph placed: its file's address, or its path relative to the PDF's
// folder.
std::vector<PdfLink> photoLinks(const std::vector<PlacedPhoto>& placed,
                                const std::filesystem::path& pdfFile, bool relative);

// Adds a composed page: its JPEG data (at the page's resolution), on the paper's size or, for
// a page of pixels, on its pixels at the resolution (96 for the screen's).
struct Sheet {
    std::vector<std::uint8_t> jpeg;
    std::int32_t width = 0, height = 0;
    std::int32_t resolution = 0;
    std::vector<PdfLink> links;
};
// A composed page as a sheet: encoded at its resolution, with its photographs' links.
Sheet sheetOf(const ComposedPage& page, const std::filesystem::path& pdfFile, bool relativeLinks);
void addSheet(PdfDocument& pdf, const Sheet& sheet, PaperPoints paper);

// Every page of a run of `files` into one PDF file, composed in turn, one page in memory at a
// time, linking the photographs as the look asks. Throws Error when the file cannot be written.
void writeRunPdf(const std::filesystem::path& pdfFile, const std::string& title,
                 const DerivedLayout& layout, const PageLook& look,
                 const std::vector<std::string>& files, std::string_view watermark);

}  // namespace quorlen
