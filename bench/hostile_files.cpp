// Writes the hostile inputs of the work-budget measurements into a folder:
//   hostile_files FOLDER
// or, from the repository's root, the small ones kept as fixtures (tests/data/corrupt), the
// JPEG XL seeds of the fuzz corpora (the JPEG XL harness and the one over every entry) and the
// XMP seeds of the metadata and XMP harnesses:
//   hostile_files --fixtures .
#include "picturefiles/hostile_files.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <vector>

#include "picturefiles/hostile_xmp.h"
#include "picturefiles/registry.h"

namespace {

using namespace quorlen::testing_support;

void save(const std::filesystem::path& path, const FileBytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// A photograph harness's input: the shorter side asked for, then the file.
FileBytes seed(std::uint8_t minSide, const FileBytes& file) {
    FileBytes out;
    out.reserve(file.size() + 1);
    out.push_back(minSide);
    out.insert(out.end(), file.begin(), file.end());
    return out;
}

void fixtures(const std::filesystem::path& root) {
    const std::filesystem::path corrupt = root / "tests" / "data" / "corrupt";
    save(corrupt / "jxl_many_layers.jxl", jxlFile({16384, 20, 8}));
    save(corrupt / "jxl_many_extra_channels.jxl", jxlFile({8192, 1, 8, false, 2}));
    save(corrupt / "jpeg_arithmetic_huge_claim.jpg",
         encodedJpeg(16384, 16384, {.arithmetic = true}));
    save(corrupt / "jpeg_refinement_scans.jpg", refinementJpeg(4096, 498));
    // XMP where raw files keep it, declaring past the namespace limit; packets past the limits of
    // one photograph together; compressed text that inflates a thousandfold.
    const std::string namespaces = xmpWithNamespaces(300, "urn:q");
    save(corrupt / "xmp_namespaces_in_dng_ascii_tag.dng", tiffWithXmp(namespaces, 2));
    save(corrupt / "xmp_namespaces_in_dng_preview.dng",
         tiffWithXmp(namespaces, 1, jpegWithXmp({namespaces})));
    save(corrupt / "xmp_namespaces_in_raf_preview_exif.raf", rafWithXmp(namespaces));
    save(corrupt / "xmp_namespaces_in_mrw_ttw_block.mrw", mrwWithXmp(namespaces));
    save(corrupt / "xmp_namespaces_in_cr3_moov.cr3", cr3WithXmp(namespaces));
    save(corrupt / "xmp_past_the_packet_limit.jpg",
         jpegWithXmp(std::vector<std::string>(100, xmpPacket(1, "many", ""))));
    save(corrupt / "png_compressed_xmp_chunks.png",
         pngWithXmp({paddedXmp(std::size_t{1} << 22, 1, "inflated")}, true, 8));
    const std::filesystem::path metadata = root / "fuzz" / "corpus" / "metadata";
    const std::string small = xmpPacket(3, "seed", "");
    save(metadata / "xmp-ascii-tag.dng", tiffWithXmp(small, 2));
    save(metadata / "xmp-preview-exif.raf", rafWithXmp(small));
    save(metadata / "xmp-ttw-block.mrw", mrwWithXmp(small));
    save(metadata / "xmp-in-moov.cr3", cr3WithXmp(small));
    save(metadata / "xmp-packets.webp", webpWithXmp({small, small}));
    save(metadata / "xmp-packets.jxl", jxlWithXmp({small, small}));
    save(metadata / "xmp-compressed.png", pngWithXmp({small}, true, 2));
    const std::string properties = xmpWithProperties(200, 2, "properties");
    save(root / "fuzz" / "corpus" / "xmp" / "properties.xmp",
         FileBytes(properties.begin(), properties.end()));
    const std::filesystem::path corpus = root / "fuzz" / "corpus" / "jxl";
    save(corpus / "layers-jxl-0", seed(0, jxlFile({64, 3, 16})));
    save(corpus / "animation-jxl-12", seed(12, jxlFile({48, 3, 48, true})));
    save(corpus / "extra-channels-jxl-0", seed(0, jxlFile({32, 2, 32, false, 2})));
    // The harness over every registry entry takes the entry from the first byte.
    const auto entries = quorlen::pictureFormats().entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].extension == "jxl") {
            save(root / "fuzz" / "corpus" / "loader" / "jxl",
                 seed(static_cast<std::uint8_t>(i), jxlFile({64, 3, 16})));
        }
    }
}

// Photographs whose XMP asks for far more than their picture: packets just under the size limit
// compressed a thousandfold, raw files' packets of 40,000 namespaces, and many packets that each
// pass on their own (16,000 properties take Exiv2 about a second).
void xmpFiles(const std::filesystem::path& folder) {
    const std::string inflating = paddedXmp((std::size_t{1} << 24) - 4096, 3, "inflated");
    save(folder / "png_160_compressed_xmp.png", pngWithXmp({inflating}, true, 160));
    save(folder / "png_300_compressed_xmp.png", pngWithXmp({inflating}, true, 300));
    const std::string namespaces = xmpWithNamespaces(40000, "urn:q");
    save(folder / "dng_byte_tag_40000_namespaces.dng", tiffWithXmp(namespaces, 1));
    save(folder / "dng_ascii_tag_40000_namespaces.dng", tiffWithXmp(namespaces, 2));
    save(folder / "raf_40000_namespaces.raf", rafWithXmp(namespaces));
    save(folder / "mrw_40000_namespaces.mrw", mrwWithXmp(namespaces));
    save(folder / "cr3_moov_40000_namespaces.cr3", cr3WithXmp(namespaces));
    std::vector<std::string> large(30, xmpWithProperties(16000, 1, "many"));
    save(folder / "png_30_xmp_packets.png", pngWithXmp(large, false));
    save(folder / "webp_30_xmp_packets.webp", webpWithXmp(large));
    save(folder / "jxl_30_xmp_packets.jxl", jxlWithXmp(large));
    const std::string segment = xmpWithProperties(4400, 1, "many");
    save(folder / "jpeg_200_xmp_segments.jpg", jpegWithXmp(std::vector<std::string>(200, segment)));
    save(folder / "jpeg_1000_xmp_segments.jpg",
         jpegWithXmp(std::vector<std::string>(1000, segment)));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string_view(argv[1]) == "--fixtures") {
        fixtures(argv[2]);
        return 0;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: hostile_files FOLDER | hostile_files --fixtures ROOT\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    save(folder / "progressive_500_scans.jpg", progressiveJpeg(16384, 499));
    save(folder / "progressive_600_scans.jpg", progressiveJpeg(16384, 599));
    save(folder / "refinement_500_scans.jpg", refinementJpeg(16384, 498));
    save(folder / "arithmetic_claims_16384.jpg", encodedJpeg(16384, 16384, {.arithmetic = true}));
    save(folder / "jxl_16384_20_layers.jxl", jxlFile({16384, 20, 8}));
    save(folder / "jxl_4096_200_layers.jxl", jxlFile({4096, 200, 8}));
    save(folder / "deflate_16384.tif", deflateTiff(16384, 16));
    save(folder / "claims_16384.tif", tiffClaimingSize(16384, 16384, 16384u * 16384u));
    save(folder / "transparent_1bit_16384.emf", emfTransparentBitmap(16384));
    save(folder / "ellipses_100000.emf", emfManyEllipses(4096, 4096, 100000));
    xmpFiles(folder);
    return 0;
}
