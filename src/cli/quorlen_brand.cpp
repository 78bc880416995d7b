// quorlen-brand IN OUT TEXT: writes a copy of the program IN to OUT whose pages carry TEXT as
// their watermark instead of the default one.
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "cli/brandedcopy.h"
#include "raster/terminaltext.h"
#include "version.h"

int main(int argc, char** argv) {
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        quorlen::printText(stdout, std::string("quorlen-brand ") + quorlen::kVersion);
        return 0;
    }
    if (argc != 4) {
        quorlen::printText(stderr, "usage: quorlen-brand IN OUT TEXT");
        return 2;
    }
    try {
        quorlen::writeBrandedCopy(argv[1], argv[2], argv[3]);
    } catch (const std::exception& error) {
        quorlen::printText(stderr, std::string("quorlen-brand: ") + error.what());
        return 1;
    }
    return 0;
}
