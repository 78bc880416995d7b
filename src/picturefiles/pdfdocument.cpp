#include "picturefiles/pdfdocument.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "picturefiles/imagemap.h"
#include "picturefiles/safefile.h"
#include "raster/error.h"

namespace quorlen {
namespace {

struct SurfaceFreer {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextFreer {
    void operator()(cairo_t* context) const { cairo_destroy(context); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceFreer>;
using Context = std::unique_ptr<cairo_t, ContextFreer>;

// A cairo string value: single quotes and backslashes escaped.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (const char c : text) {
        if (c == '\'' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out + "'";
}

}  // namespace

struct PdfDocument::State {
    SafeFile file;
    std::exception_ptr failure;  // the file's error, raised again out of cairo
    Surface surface;

    explicit State(std::filesystem::path path) : file(std::move(path)) {}

    static cairo_status_t write(void* closure, const unsigned char* data, unsigned int length) {
        auto* state = static_cast<State*>(closure);
        try {
            state->file.write(data, length);
            return CAIRO_STATUS_SUCCESS;
        } catch (...) {
            state->failure = std::current_exception();  // no exception may cross cairo's frames
            return CAIRO_STATUS_WRITE_ERROR;
        }
    }

    void check() {
        if (failure) {
            std::rethrow_exception(failure);
        }
        if (const cairo_status_t status = cairo_surface_status(surface.get());
            status != CAIRO_STATUS_SUCCESS) {
            throw Error(std::string("PDF writing failed: ") + cairo_status_to_string(status));
        }
    }
};

PdfDocument::PdfDocument(std::filesystem::path file, const std::string& title)
    : m_state(std::make_unique<State>(std::move(file))) {
    // The size is set again for every page.
    m_state->surface.reset(cairo_pdf_surface_create_for_stream(State::write, m_state.get(), 1, 1));
    m_state->check();
    cairo_pdf_surface_set_metadata(m_state->surface.get(), CAIRO_PDF_METADATA_TITLE, title.c_str());
    cairo_pdf_surface_set_metadata(m_state->surface.get(), CAIRO_PDF_METADATA_CREATOR, "Quorlen");
}

PdfDocument::~PdfDocument() = default;

void PdfDocument::addPage(const std::vector<std::uint8_t>& jpeg, std::int32_t w, std::int32_t h,
                          double widthPt, double heightPt, const std::vector<PdfLink>& links) {
    cairo_surface_t* pdf = m_state->surface.get();
    cairo_pdf_surface_set_size(pdf, widthPt, heightPt);
    // The picture is the JPEG data as it is: cairo embeds it unchanged and never reads the
    // image surface's own pixels, which stay a blank stand-in of the right size.
    Surface picture(cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h));
    auto* copy = static_cast<unsigned char*>(std::malloc(jpeg.size()));
    if (copy == nullptr) {
        throw Error("PDF writing failed: out of memory");
    }
    std::copy(jpeg.begin(), jpeg.end(), copy);
    cairo_surface_set_mime_data(picture.get(), CAIRO_MIME_TYPE_JPEG, copy, jpeg.size(), std::free,
                                copy);
    Context context(cairo_create(pdf));
    const double sx = widthPt / w;
    const double sy = heightPt / h;
    cairo_save(context.get());
    cairo_scale(context.get(), sx, sy);
    cairo_set_source_surface(context.get(), picture.get(), 0, 0);
    cairo_paint(context.get());
    cairo_restore(context.get());
    for (const PdfLink& link : links) {
        char rect[128];
        std::snprintf(rect, sizeof rect, "rect=[%.2f %.2f %.2f %.2f]", link.left * sx,
                      link.top * sy, (link.right - link.left) * sx, (link.bottom - link.top) * sy);
        const std::string attributes = "uri=" + quoted(link.uri) + " " + rect;
        cairo_tag_begin(context.get(), CAIRO_TAG_LINK, attributes.c_str());
        cairo_tag_end(context.get(), CAIRO_TAG_LINK);
    }
    cairo_show_page(context.get());
    m_state->check();
}

void PdfDocument::finish() {
    cairo_surface_finish(m_state->surface.get());
    m_state->check();
    m_state->file.commit();
}

std::string fileUri(const std::filesystem::path& file) {
    std::string uri = "file://";
    for (const auto& part : std::filesystem::absolute(file).lexically_normal()) {
        if (part == "/") {
            continue;
        }
        uri += "/" + percentEncodedName(part.string());
    }
    return uri;
}

}  // namespace quorlen
