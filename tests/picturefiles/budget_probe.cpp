// Reads one hostile file in a process of its own, so that its caller can measure the peak
// memory of that one read: budget_probe CASE prints the reader's message, or nothing when the
// picture was read and drawn as expected; budget_probe file PATH reads a file.
#include <unistd.h>

#include <QGuiApplication>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "hostile_files.h"
#include "picturefiles/loader.h"
#include "picturefiles/registry.h"
#include "raster/BitmapStuff.h"
#include "raster/error.h"

#if defined(__SANITIZE_ADDRESS__)
// Freed blocks go back at once, so that resident memory is the memory in use.
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=0";
}
#endif

namespace {

using namespace quorlen;

std::string read(const char* extension, const testing_support::FileBytes& bytes) {
    const auto picture = pictureFormats().FindPictureReader(extension)->codec->read(bytes);
    return picture->width() > 0 ? "" : "empty picture";
}

// Writes the bytes to a file of the temporary folder and loads it as convert does.
std::string convert(const testing_support::FileBytes& bytes) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("quorlen-budget-probe-" + std::to_string(::getpid()) + ".jpg");
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    std::string message;
    try {
        message = LoadPictureAsBitmap(path.string())->width() == 8192 ? "" : "wrong size";
    } catch (const Error& e) {
        message = e.what();
    }
    std::filesystem::remove(path);
    return message;
}

// Stripes drawn in bands: odd rows (even rows of the bottom-up bitmap) keep pixels 0 to 3 of
// every eight black and leave 4 to 7 out (the keyed white), even rows the other way round. The
// rows around a band's edges must be as any other.
std::string stripes(std::uint32_t side) {
    const auto bytes = testing_support::emfTransparentBitmap(side);
    const auto picture = pictureFormats().FindPictureReader("emf")->codec->read(bytes);
    const auto raster = GraphicToBitmap(picture.get());
    for (const std::int32_t y : {0, 1, 511, 512, 513, 4095, 4096, 8182, 8183}) {
        for (const std::int32_t x : {0, 3, 4, 7, 8176, 8183}) {
            const bool black = (x % 8 < 4) == (y % 2 == 1);
            if ((raster->scanLine(y)[3 * x] == 0) != black) {
                return "pixel " + std::to_string(x) + "," + std::to_string(y);
            }
        }
    }
    return "";
}

// A file read by the reader of its extension.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const testing_support::FileBytes bytes((std::istreambuf_iterator<char>(in)),
                                           std::istreambuf_iterator<char>());
    return read(path.extension().string().substr(1).c_str(), bytes);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const std::string_view which = argc > 1 ? argv[1] : "";
    std::string message;
    try {
        if (which == "tiff-claim") {
            message = read("tif", testing_support::tiffClaimingSize(16384, 16384, 16384u * 16384u));
        } else if (which == "tiff-deflate") {
            message = read("tif", testing_support::deflateTiff(8192, 16));
        } else if (which == "file" && argc > 2) {
            message = readFile(argv[2]);
        } else if (which == "jpeg-photo") {
            const auto bytes = testing_support::encodedJpeg(8192, 8192, {});
            const auto photo =
                pictureFormats().FindPictureReader("jpg")->codec->readPhoto(bytes, 0);
            message = photo.raster->width() == 8192 ? "" : "wrong size";
        } else if (which == "jpeg-convert") {
            message = convert(testing_support::encodedJpeg(8192, 8192, {}));
        } else if (which == "emf-bitmap") {
            message = stripes(8184);  // a multiple of 24: the frame maps to it exactly
        } else {
            message = "unknown case";
        }
    } catch (const Error& e) {
        message = e.what();
    }
    std::fputs(message.c_str(), stdout);
    return 0;
}
