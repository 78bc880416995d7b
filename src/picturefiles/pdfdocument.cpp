/*
 * Forwards a PDF's pages and its finish to the writer that the PDF module opens, and builds the
 * file URIs of paths. Constructing a document loads the module if need be, and throws Error when
 * it cannot be had.
 */
#include "picturefiles/pdfdocument.h"

#include "picturefiles/modules.h"
#include "picturefiles/percentencoding.h"
#include "raster/error.h"

namespace quorlen {

PdfDocument::PdfDocument(std::filesystem::path file, const std::string& title)
    : m_writing(pdfModule().open(std::move(file), title)) {}

PdfDocument::~PdfDocument() = default;

void PdfDocument::addPage(const std::vector<std::uint8_t>& jpeg, std::int32_t w, std::int32_t h,
                          double widthPt, double heightPt, const std::vector<PdfLink>& links) {
    m_writing->addPage(jpeg, w, h, widthPt, heightPt, links);
}

void PdfDocument::finish() {
    m_writing->finish();
}

std::string fileUri(const std::filesystem::path& file) {
    std::string uri = "file://";
    for (const auto& part : std::filesystem::absolute(file).lexically_normal()) {
        if (part == "/") {
            continue;
        }
        uri += '/';
        uri += percentEncodedName(part.string());
    }
    return uri;
}

}  // namespace quorlen
