// PDF files written with libqpdf, a module of its own (see modules.h).
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include "picturefiles/pdfdocument.h"

// Not imagemap.h nor modules.h: this file is built as C++17 under clang (see CMakeLists.txt),
// and those headers need C++20.
#include "picturefiles/percentencoding.h"
#include "picturefiles/safefile.h"
#include "raster/error.h"

namespace quorlen::pdf_module {
namespace {

[[noreturn]] void fail(const std::string& reason) {
    throw Error("PDF writing failed: " + reason);
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The pages' pictures until the document is written: appended in turn, read back by place.
class Spool {
public:
    Spool() : m_file(std::tmpfile()) {
        if (!m_file) {
            fail(std::string("no temporary file for the pages: ") + std::strerror(errno));
        }
    }

    std::int64_t append(const std::vector<std::uint8_t>& bytes) {
        const std::int64_t at = m_size;
        if (std::fwrite(bytes.data(), 1, bytes.size(), m_file.get()) != bytes.size() ||
            std::fflush(m_file.get()) != 0) {
            fail(std::string("cannot keep a page in the temporary file: ") + std::strerror(errno));
        }
        m_size += static_cast<std::int64_t>(bytes.size());
        return at;
    }

    // Passes `size` bytes from `at` on to `out`, a block at a time.
    void copy(std::int64_t at, std::int64_t size, Pipeline& out) const {
        unsigned char block[65536];
        while (size > 0) {
            const auto want = static_cast<std::size_t>(std::min<std::int64_t>(size, sizeof block));
            const ssize_t got = ::pread(fileno(m_file.get()), block, want, at);
            if (got <= 0) {
                fail(got < 0 ? std::string("cannot read a page back: ") + std::strerror(errno)
                             : std::string("a page's picture was cut short"));
            }
            out.write(block, static_cast<std::size_t>(got));
            at += got;
            size -= got;
        }
    }

private:
    std::unique_ptr<std::FILE, FileCloser> m_file;
    std::int64_t m_size = 0;
};

// One page's JPEG data, handed to the writer from the spool as it is.
class SpooledPicture : public QPDFObjectHandle::StreamDataProvider {
public:
    SpooledPicture(const Spool& spool, std::int64_t at, std::int64_t size)
        : m_spool(spool), m_at(at), m_size(size) {}
    void provideStreamData(QPDFObjGen const&, Pipeline* pipeline) override {
        m_spool.copy(m_at, m_size, *pipeline);
        pipeline->finish();
    }

private:
    const Spool& m_spool;
    std::int64_t m_at, m_size;
};

// The writer's output, into the file that replaces the target once complete.
class FileOutput : public Pipeline {
public:
    explicit FileOutput(SafeFile& file) : Pipeline("file", nullptr), m_file(file) {}
    void write(unsigned char const* data, size_t length) override { m_file.write(data, length); }
    void finish() override {}

private:
    SafeFile& m_file;
};

QPDFObjectHandle number(double value) {
    return QPDFObjectHandle::newReal(value, 4);
}

QPDFObjectHandle array(std::initializer_list<QPDFObjectHandle> items) {
    return QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>(items));
}

// What a link does: open its address, or launch the file at its path beside the document (a
// file entry of PDF's own, which readers resolve against the document's folder, where a relative
// address has no base to be resolved against). The path is the file name's own bytes, without
// the Unicode /UF twin: poppler hands /UF's UTF-16 or PDFDocEncoding bytes on as the file's
// name, so that a name outside ASCII would not be found.
QPDFObjectHandle linkAction(const PdfLink& link) {
    auto action = QPDFObjectHandle::newDictionary();
    if (!link.uri.empty()) {
        action.replaceKey("/S", QPDFObjectHandle::newName("/URI"));
        action.replaceKey("/URI", QPDFObjectHandle::newString(link.uri));
        return action;
    }
    auto target = QPDFObjectHandle::newDictionary();
    target.replaceKey("/Type", QPDFObjectHandle::newName("/Filespec"));
    target.replaceKey("/F", QPDFObjectHandle::newString(link.relativeFile));
    action.replaceKey("/S", QPDFObjectHandle::newName("/Launch"));
    action.replaceKey("/F", target);
    return action;
}

class QpdfWriting : public PdfWriting {
public:
    QpdfWriting(std::filesystem::path file, const std::string& title);
    void addPage(const std::vector<std::uint8_t>& jpeg, std::int32_t w, std::int32_t h,
                 double widthPt, double heightPt, const std::vector<PdfLink>& links) override;
    void finish() override;

private:
    SafeFile m_file;
    QPDF m_pdf;
    Spool m_spool;
};

QpdfWriting::QpdfWriting(std::filesystem::path file, const std::string& title)
    : m_file(std::move(file)) {
    m_pdf.emptyPDF();
    QPDF& pdf = m_pdf;
    auto info = QPDFObjectHandle::newDictionary();
    info.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(title));
    info.replaceKey("/Creator", QPDFObjectHandle::newUnicodeString("Quorlen"));
    pdf.getTrailer().replaceKey("/Info", pdf.makeIndirectObject(info));
    auto preferences = QPDFObjectHandle::newDictionary();
    preferences.replaceKey("/DisplayDocTitle", QPDFObjectHandle::newBool(true));
    pdf.getRoot().replaceKey("/ViewerPreferences", preferences);
}

void QpdfWriting::addPage(const std::vector<std::uint8_t>& jpeg, std::int32_t w, std::int32_t h,
                          double widthPt, double heightPt, const std::vector<PdfLink>& links) {
    if (w < 1 || h < 1 || jpeg.size() < 2 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) {
        fail("a page's picture is no JPEG data");
    }
    QPDF& pdf = m_pdf;
    try {
        const std::int64_t at = m_spool.append(jpeg);
        auto picture = QPDFObjectHandle::newStream(&pdf);
        auto dictionary = QPDFObjectHandle::newDictionary();
        dictionary.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
        dictionary.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
        dictionary.replaceKey("/Width", QPDFObjectHandle::newInteger(w));
        dictionary.replaceKey("/Height", QPDFObjectHandle::newInteger(h));
        dictionary.replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceRGB"));
        dictionary.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
        picture.replaceDict(dictionary);
        picture.replaceStreamData(
            std::make_shared<SpooledPicture>(m_spool, at, static_cast<std::int64_t>(jpeg.size())),
            QPDFObjectHandle::newName("/DCTDecode"), QPDFObjectHandle::newNull());

        char drawing[160];
        std::snprintf(drawing, sizeof drawing, "q %.4f 0 0 %.4f 0 0 cm /Sheet Do Q\n", widthPt,
                      heightPt);
        auto xobjects = QPDFObjectHandle::newDictionary();
        xobjects.replaceKey("/Sheet", picture);
        auto resources = QPDFObjectHandle::newDictionary();
        resources.replaceKey("/XObject", xobjects);

        // Picture pixels to points, with PDF's origin at the bottom left.
        const double sx = widthPt / w;
        const double sy = heightPt / h;
        auto annotations = QPDFObjectHandle::newArray();
        for (const PdfLink& link : links) {
            auto annotation = QPDFObjectHandle::newDictionary();
            annotation.replaceKey("/Type", QPDFObjectHandle::newName("/Annot"));
            annotation.replaceKey("/Subtype", QPDFObjectHandle::newName("/Link"));
            annotation.replaceKey(
                "/Rect", array({number(link.left * sx), number(heightPt - link.bottom * sy),
                                number(link.right * sx), number(heightPt - link.top * sy)}));
            annotation.replaceKey(
                "/Border", array({QPDFObjectHandle::newInteger(0), QPDFObjectHandle::newInteger(0),
                                  QPDFObjectHandle::newInteger(0)}));
            annotation.replaceKey("/A", linkAction(link));
            annotations.appendItem(pdf.makeIndirectObject(annotation));
        }

        auto page = QPDFObjectHandle::newDictionary();
        page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
        page.replaceKey("/MediaBox",
                        array({number(0), number(0), number(widthPt), number(heightPt)}));
        page.replaceKey("/Resources", resources);
        page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, drawing));
        if (!links.empty()) {
            page.replaceKey("/Annots", annotations);
        }
        QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(pdf.makeIndirectObject(page)),
                                            false);
    } catch (const Error&) {
        throw;
    } catch (const std::exception& e) {
        fail(e.what());
    }
}

void QpdfWriting::finish() {
    try {
        FileOutput output(m_file);
        QPDFWriter writer(m_pdf);
        writer.setOutputPipeline(&output);
        // The same pages give the same file, byte for byte.
        writer.setDeterministicID(true);
        writer.write();
    } catch (const Error&) {
        throw;
    } catch (const std::exception& e) {
        fail(e.what());
    }
    m_file.commit();
}

std::unique_ptr<PdfWriting> open(std::filesystem::path file, const std::string& title) {
    return std::make_unique<QpdfWriting>(std::move(file), title);
}

}  // namespace
}  // namespace quorlen::pdf_module

QUORLEN_MODULE_ENTRY const void* quorlen_pdf_module() {
    using namespace quorlen;
    static const PdfModule table{QUORLEN_MODULE_HEADER(PdfModule), pdf_module::open};
    return &table;
}
