#include "picturefiles/registry.h"

#include <algorithm>

namespace quorlen {
namespace {

PictureFormats makeRegistry() {
    using R = PictureReader;
    PictureFormats formats;
    auto add = [&formats](std::string_view ext, std::string_view description, R reader) {
        formats.AddPictureFormat(ext, description, reader);
    };
    add("wmf", "Metafiles", R::Metafile);
    add("emf", "Enhanced Metafiles", R::Metafile);
    add("ico", "Icons", R::Icon);
    add("bmp", "Bitmaps", R::Bitmap);
    add("jpeg", "JPEG Image File", R::Jpeg);
    add("jpg", "JPEG Image File", R::Jpeg);
    add("bmp", "Windows bitmaps", R::Bitmap);
    add("ico", "Windows icons", R::Icon);
    add("wmf", "Windows metafiles", R::Metafile);
    add("emf", "Windows enhanced meta files", R::Metafile);
    add("jfif", "JFIF images", R::Jpeg);
    add("jpg", "JPG images", R::Jpeg);
    add("jpe", "JPE images", R::Jpeg);
    add("jpeg", "JPEG images", R::Jpeg);
    add("rle", "Run length encoded Windows bitmaps", R::Bitmap);
    add("dib", "Device independant Windows bitmaps", R::Bitmap);
    for (std::string_view ext : {"win", "vst", "vda", "tga", "icb"}) {
        add(ext, "Truevision images", R::Targa);
    }
    add("tiff", "Macintosh TIFF images", R::Tiff);
    add("tif", "PC TIF images", R::Tiff);
    add("fax", "GFI fax images", R::Tiff);
    add("eps", "Encapsulated Postscript images", R::Eps);
    add("pcx", "ZSoft Paintbrush images", R::Pcx);
    add("pcc", "ZSoft Paintbrush images", R::Pcx);
    add("scr", "Word 5.x screen capture images", R::Pcx);
    add("rpf", "Alias/Wavefront images", R::Rla);
    add("rla", "Alias/Wavefront images", R::Rla);
    add("sgi", "SGI true color images", R::Sgi);
    add("rgba", "SGI true color images with alpha", R::Sgi);
    add("rgb", "SGI true color images", R::Sgi);
    add("bw", "SGI black/white images", R::Sgi);
    add("psd", "Photoshop images", R::Photoshop);
    add("pdd", "Photoshop images", R::Photoshop);
    add("ppm", "Portable pixel map images", R::Anymap);
    add("pgm", "Portable gray map images", R::Anymap);
    add("pbm", "Portable bitmap images", R::Anymap);
    add("cel", "Autodesk images", R::AutodeskCel);
    add("pic", "Autodesk images", R::AutodeskCel);
    add("pcd", "Kodak Photo-CD images", R::PhotoCd);
    add("gif", "CompuServe images", R::Gif);
    add("cut", "Dr. Halo images", R::HaloCut);
    add("psp", "Paintshop Pro images", R::PaintShopPro);
    add("png", "Portable network graphic images", R::Png);
    add("png", "Portable Network Graphics", R::Png);
    for (std::string_view ext : {"jp2", "j2k", "jpc"}) {
        add(ext, "JPEG 2000 Image", R::Jpeg2000);
    }
    add("gif", "GIF Image", R::Gif);
    return formats;
}

}  // namespace

std::string asciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

std::string fileExtension(std::string_view name) {
    const auto separator = name.find_last_of("/\\:");
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || (separator != std::string_view::npos && dot < separator)) {
        return {};
    }
    return std::string(name.substr(dot));
}

std::string unknownExtensionMessage(std::string_view fileName) {
    const std::string extension = fileExtension(fileName);
    return "Unknown picture file extension (." +
           (extension.empty() ? std::string() : extension.substr(1)) + ")";
}

void PictureFormats::AddPictureFormat(std::string_view extension, std::string_view description,
                                      PictureReader reader) {
    m_entries.push_back({asciiLower(extension), std::string(description), reader});
}

const PictureFormat* PictureFormats::FindPictureReader(std::string_view extension) const {
    const std::string wanted = asciiLower(extension);
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        if (it->extension == wanted) {
            return &*it;
        }
    }
    return nullptr;
}

std::string PictureFormats::FormatFilterText(ReaderKind kind) const {
    std::string descriptions;
    std::string patterns;
    int taken = 0;
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        if (kind == ReaderKind::JpegOnly && it->reader != PictureReader::Jpeg) {
            continue;
        }
        if (taken++ > 0) {
            descriptions += '|';
            patterns += ';';
        }
        descriptions += it->description + " (*." + it->extension + ")|*." + it->extension;
        patterns += "*." + it->extension;
    }
    if (taken > 1) {
        return "All (" + patterns + ")|" + patterns + "|" + descriptions;
    }
    return descriptions;
}

const PictureFormats& pictureFormats() {
    static const PictureFormats registry = makeRegistry();
    return registry;
}

}  // namespace quorlen
