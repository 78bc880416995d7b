#pragma once

// The readers and writers that need large libraries (libheif with its codecs, libjxl, LibRaw
// with Exiv2, GraphicsMagick, libqpdf) are modules, loaded the first time a file needs one:
// a process that loads them all at start spends longer on that than on composing a page of
// small photographs, and most runs need none of them. A module is built with the program and
// holds no state of its own beyond its libraries': it calls the core in the program that loads
// it, which exports its symbols for that.
//
// Each module exports one function, quorlen_<name>_module, returning its table below. The
// program's own names for what a module does (decodeHeifPhoto, PdfDocument, ...) load it and
// call through the table.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "picturefiles/metadata.h"
#include "picturefiles/moduleentry.h"
#include "picturefiles/pdfdocument.h"
#include "picturefiles/readers/readers.h"

namespace quorlen {

struct HeifModule {
    ModuleHeader header;
    DecodedPhoto (*decodePhoto)(Bytes bytes, std::int32_t minSide);
    std::unique_ptr<Picture> (*read)(Bytes bytes);
    HeifHeader (*readHeader)(RegularFile& file);
};

struct JxlModule {
    ModuleHeader header;
    DecodedPhoto (*decodePhoto)(Bytes bytes, std::int32_t minSide);
    std::unique_ptr<Picture> (*read)(Bytes bytes);
};

// Camera raw files and what photographs record (EXIF, XMP), both read with Exiv2, whose global
// state the module holds once.
struct CameraModule {
    ModuleHeader header;
    DecodedPhoto (*decodeRawPhoto)(Bytes bytes, std::int32_t minSide);
    std::unique_ptr<Picture> (*readRaw)(Bytes bytes);
    PhotoMetadata (*readMetadata)(const std::string& path);
    PhotoMetadata (*xmpPacketMetadata)(std::string_view packet, std::string_view source);
    DecodedPhoto (*decodeRawPhotoFile)(RegularFile& file, std::int32_t minSide);
};

struct MagickModule {
    ModuleHeader header;
    std::unique_ptr<Picture> (*read)(Bytes bytes, const char* coder, const char* shortName,
                                     bool ignoreAlpha);
};

// The tables, each module loaded on the first call. Throws Error naming the module and why
// when it is missing or cannot be loaded (and again on each later call).
const HeifModule& heifModule();
const JxlModule& jxlModule();
const CameraModule& cameraModule();
const MagickModule& magickModule();
const PdfModule& pdfModule();

}  // namespace quorlen
