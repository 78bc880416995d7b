#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "picturefiles/moduleentry.h"

namespace quorlen {

class PdfWriting;

// A clickable area of a PDF page, in the page picture's pixels, and what it opens: an address
// (`uri`, such as a file: address), or else a file by its path relative to the PDF's folder
// (`relativeFile`, folders separated by "/"), which PDF readers resolve against the document's
// own location.
struct PdfLink {
    std::int32_t left, top, right, bottom;
    std::string uri;
    std::string relativeFile;
};

// A PDF file of contact sheets: each page is the sheet's picture, embedded as the JPEG data
// given (never encoded again), at the paper's size in points, with a link annotation over every
// photograph. Pages wait in an unnamed temporary file, so that a run of any length keeps one
// page in memory; the PDF replaces a file of that name only once complete (finish()).
class PdfDocument {
public:
    // Throws Error when the file cannot be written.
    PdfDocument(std::filesystem::path file, const std::string& title);
    ~PdfDocument();
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    // One page: `jpeg` holds an RGB picture of w x h pixels shown on a page of widthPt x
    // heightPt. Throws Error when the picture cannot be kept.
    void addPage(const std::vector<std::uint8_t>& jpeg, std::int32_t w, std::int32_t h,
                 double widthPt, double heightPt, const std::vector<PdfLink>& links);
    // Completes the file and puts it in place. Throws Error on failure.
    void finish();

private:
    std::unique_ptr<PdfWriting> m_writing;
};

// A PDF file being written, as PdfDocument describes it: what the PDF module gives.
class PdfWriting {
public:
    virtual ~PdfWriting();
    virtual void addPage(const std::vector<std::uint8_t>& jpeg, std::int32_t w, std::int32_t h,
                         double widthPt, double heightPt, const std::vector<PdfLink>& links) = 0;
    virtual void finish() = 0;
};

struct PdfModule {
    ModuleHeader header;
    std::unique_ptr<PdfWriting> (*open)(std::filesystem::path file, const std::string& title);
};

// A file's path as a "file:" address, percent-encoded.
std::string fileUri(const std::filesystem::path& file);

}  // namespace quorlen
