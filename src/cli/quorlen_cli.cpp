// quorlen-cli: the command-line companion for scripts and batch use.
//   quorlen-cli convert IN OUT   reads IN (any readable format) and writes OUT in the format of
//                                its extension, replacing OUT if it exists
//   quorlen-cli formats          lists the readable formats, newest first
#include <QGuiApplication>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "picturefiles/loader.h"
#include "picturefiles/registry.h"
#include "picturefiles/save2file.h"
#include "raster/error.h"

namespace {

constexpr const char* kUsage =
    "usage: quorlen-cli convert IN OUT\n"
    "       quorlen-cli formats\n";

int convert(const std::string& in, const std::string& out) {
    const auto raster = quorlen::LoadPictureAsBitmap(in);
    const quorlen::SavedFile saved = quorlen::SaveGraphicToFile(out, *raster, true);
    if (!saved.written) {
        const std::string extension = quorlen::fileExtension(out);
        throw quorlen::Error("Unknown picture file extension (." +
                             (extension.empty() ? std::string() : extension.substr(1)) + ")");
    }
    return 0;
}

int formats() {
    const auto entries = quorlen::pictureFormats().entries();
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        std::printf("%-5s %s\n", it->extension.c_str(), it->description.c_str());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Fonts and painting need a GUI application, never a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication application(argc, argv);
    const std::string_view command = argc > 1 ? argv[1] : "";
    try {
        if (command == "convert" && argc == 4) {
            return convert(argv[2], argv[3]);
        }
        if (command == "formats" && argc == 2) {
            return formats();
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quorlen-cli: %s\n", error.what());
        return 1;
    }
    std::fputs(kUsage, stderr);
    return 2;
}
