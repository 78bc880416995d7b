#include "picturefiles/modules.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <system_error>
#include <vector>

#include "picturefiles/modulefile.h"
#include "raster/error.h"

namespace quorlen {
namespace {

// Where the modules are (set by the build): the build tree and its modules' folder, where an
// installation keeps them from the program's folder, and where the Debian package puts them.
#ifndef QUORLEN_BUILD_TREE
#define QUORLEN_BUILD_TREE ""
#define QUORLEN_MODULE_BUILD_DIR ""
#endif
#ifndef QUORLEN_MODULE_RELATIVE_DIR
#define QUORLEN_MODULE_RELATIVE_DIR "../lib/quorlen"
#endif
#ifndef QUORLEN_MODULE_PACKAGE_DIR
#define QUORLEN_MODULE_PACKAGE_DIR "/usr/lib/quorlen"
#endif

// The program's own folder, through its symbolic links, so that a program run by a link to it
// finds the modules installed beside it.
std::filesystem::path programFolder() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : self.parent_path();
}

struct Found {
    int fd = -1;                                // the module's file, checked; -1 when none is
    std::filesystem::path place;                // the folder that holds it
    std::string refused;                        // a place that holds it, and what others may change
    std::vector<std::filesystem::path> places;  // where it was looked for, in order
    bool buildTree = false;                     // the program is one of a build tree's
};

// The module's file: the build tree's for a program built there; else the installation's beside
// the program (also when a package's files are unpacked anywhere); else the package's, for a
// copy of the program elsewhere. Only these paths, never the library search path, and only
// from places no one else may change (openModuleFile).
Found moduleFile(const std::string& file) {
    const std::filesystem::path folder = programFolder();
    std::vector<std::filesystem::path> places;
    const std::string_view buildTree = QUORLEN_BUILD_TREE;
    Found found;
    if (!buildTree.empty() && folder.string().starts_with(buildTree)) {
        places.emplace_back(QUORLEN_MODULE_BUILD_DIR);
        found.buildTree = true;
    }
    if (!folder.empty()) {
        places.push_back((folder / QUORLEN_MODULE_RELATIVE_DIR).lexically_normal());
    }
    places.emplace_back(QUORLEN_MODULE_PACKAGE_DIR);
    found.places = places;
    for (const auto& place : places) {
        const ModuleFile opened = openModuleFile(place, file);
        if (opened.found == ModuleFile::Found::Opened) {
            found.fd = opened.fd;
            found.place = place;
            found.refused.clear();
            return found;
        }
        if (opened.found == ModuleFile::Found::Refused && found.refused.empty()) {
            found.refused = place.string() + ": " + opened.refusal;
        }
    }
    return found;
}

// Where a missing module was looked for and how to get it: a program of a build tree builds
// it there, an installed one comes with its package.
std::string missingModuleAdvice(const Found& found) {
    std::string places;
    for (const auto& place : found.places) {
        places += (places.empty() ? "" : ", ") + place.string();
    }
    const std::string looked = " It is looked for in " + places + ".";
    if (found.buildTree) {
        std::string tree = QUORLEN_BUILD_TREE;
        if (tree.ends_with('/')) {
            tree.pop_back();
        }
        return looked + " Build it with cmake --build " + tree +
               " (./run.sh builds and runs the release build).";
    }
    return looked +
           " Install the quorlen package again (apt-get install --reinstall quorlen), or "
           "install the program with its modules (cmake --install).";
}

// `what` begins the message that tells the module is missing: "... needs the program's module".
class Module {
public:
    Module(const char* name, const char* what) : m_name(name), m_what(what) {}

    template <typename Table>
    const Table& table() {
        std::call_once(m_once, [this] { load(sizeof(Table)); });
        if (m_table == nullptr) {
            throw Error(m_failure);
        }
        return *static_cast<const Table*>(m_table);
    }

private:
    void load(std::size_t layout) {
        const std::string file = "libquorlen-" + m_name + ".so";
        const std::string refused = m_what + " needs the program's module " + file + ", which ";
        const Found found = moduleFile(file);
        if (found.fd < 0) {
            m_failure = found.refused.empty()
                            ? refused + "is not installed." + missingModuleAdvice(found)
                            : refused + "is not loaded from " + found.refused + ".";
            return;
        }
        // Loaded from the descriptor that was checked, every symbol bound now, so that a module
        // that does not fit the program is refused here rather than at a call. The descriptor
        // stays open for as long as the module stays loaded: always.
        std::string error;
        void* handle = loadModuleFile(found.fd, error);
        if (handle == nullptr) {
            ::close(found.fd);
            m_failure = refused + "cannot be loaded from " + found.place.string() + ": " + error;
            return;
        }
        using Entry = const void* (*)();
        const std::string entryName = "quorlen_" + m_name + "_module";
        const auto entry = reinterpret_cast<Entry>(::dlsym(handle, entryName.c_str()));
        const auto* header = entry != nullptr ? static_cast<const ModuleHeader*>(entry()) : nullptr;
        if (header == nullptr || std::strcmp(header->version, kVersion) != 0 ||
            header->layout != layout) {
            m_failure = refused + "belongs to another version of the program.";
            return;  // left loaded: its static objects may not tolerate being unloaded
        }
        m_table = header;
    }

    std::string m_name;
    std::string m_what;
    std::once_flag m_once;
    const void* m_table = nullptr;
    std::string m_failure;
};

// The module of each table, loaded on the first call for it.
template <typename Table>
const Table& moduleTable(const char* name, const char* what) {
    static Module module(name, what);
    return module.table<Table>();
}

}  // namespace

PdfWriting::~PdfWriting() = default;

const HeifModule& heifModule() {
    return moduleTable<HeifModule>("heif", "Cannot load image. Reading HEIF and AVIF files");
}
const JxlModule& jxlModule() {
    return moduleTable<JxlModule>("jxl", "Cannot load image. Reading JPEG XL files");
}
const CameraModule& cameraModule() {
    return moduleTable<CameraModule>("camera",
                                     "Reading camera raw files and photographs' metadata");
}
const MagickModule& magickModule() {
    return moduleTable<MagickModule>("magick", "Cannot load image. Reading this format");
}
const PdfModule& pdfModule() {
    return moduleTable<PdfModule>("pdf", "PDF writing failed: writing PDF files");
}

// The program's names for what the modules do.

DecodedPhoto decodeHeifPhoto(Bytes bytes, std::int32_t minSide) {
    return heifModule().decodePhoto(bytes, minSide);
}
std::unique_ptr<Picture> readHeif(Bytes bytes) {
    return heifModule().read(bytes);
}
HeifHeader readHeifHeader(RegularFile& file) {
    return heifModule().readHeader(file);
}
std::vector<std::uint8_t> heifExifBlock(RegularFile& file) {
    return readHeifHeader(file).exif;
}

DecodedPhoto decodeJxlPhoto(Bytes bytes, std::int32_t minSide) {
    return jxlModule().decodePhoto(bytes, minSide);
}
std::unique_ptr<Picture> readJxl(Bytes bytes) {
    return jxlModule().read(bytes);
}

DecodedPhoto decodeRawPhoto(Bytes bytes, std::int32_t minSide) {
    return cameraModule().decodeRawPhoto(bytes, minSide);
}
std::unique_ptr<Picture> readRaw(Bytes bytes) {
    return cameraModule().readRaw(bytes);
}
DecodedPhoto decodeRawPhotoFile(RegularFile& file, std::int32_t minSide) {
    return cameraModule().decodeRawPhotoFile(file, minSide);
}
// What a photograph records is never a reason to leave it out: without the module its fields
// are empty, with the reason as a warning.
PhotoMetadata readPhotoMetadata(const std::string& path) {
    try {
        return cameraModule().readMetadata(path);
    } catch (const Error& e) {
        PhotoMetadata none;
        none.warnings.emplace_back(e.what());
        return none;
    }
}
PhotoMetadata xmpPacketMetadata(std::string_view packet, std::string_view source) {
    return cameraModule().xmpPacketMetadata(packet, source);
}

std::unique_ptr<Picture> readWithMagick(Bytes bytes, const char* coder, const char* shortName,
                                        bool ignoreAlpha) {
    return magickModule().read(bytes, coder, shortName, ignoreAlpha);
}

}  // namespace quorlen
