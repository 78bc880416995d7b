#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace quorlen {

// A clickable area of a PDF page, in the page picture's pixels, and the address it opens.
struct PdfLink {
    std::int32_t left, top, right, bottom;
    std::string uri;
};

// A PDF file of contact sheets, written page by page through cairo's PDF surface: each page is
// the sheet's picture, embedded as the JPEG data given (not encoded again), at the paper's size
// in points, with a link annotation over every photograph. The file replaces one of that name
// only once complete (finish()).
class PdfDocument {
public:
    // Throws Error when the file cannot be written.
    PdfDocument(std::filesystem::path file, const std::string& title);
    ~PdfDocument();
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    // One page: `jpeg` holds a picture of w x h pixels shown on a page of widthPt x heightPt.
    void addPage(const std::vector<std::uint8_t>& jpeg, std::int32_t w, std::int32_t h,
                 double widthPt, double heightPt, const std::vector<PdfLink>& links);
    // Completes the file and puts it in place. Throws Error on failure.
    void finish();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// A file's path as a "file:" address, percent-encoded.
std::string fileUri(const std::filesystem::path& file);

}  // namespace quorlen
