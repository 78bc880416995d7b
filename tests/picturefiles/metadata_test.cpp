/*
 * Tests what is read of a photograph's rating, labels, texts, camera data, size and frame count,
 * from the file itself and from an XMP sidecar beside it. Small helpers build packets as text and
 * splice them into JPEG segments, PNG chunks or EXIF data; the results go into a temporary folder,
 * are read back, and the values and warnings are compared. A refused packet must give exactly one
 * warning and leave the values found elsewhere standing. Exiv2's registry of namespaces lasts for
 * the whole process, so the tests that look in it to prove a packet was never parsed use URIs that
 * no other test uses.
 */
#include "picturefiles/metadata.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <exiv2/exiv2.hpp>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "picturefiles/hostile_xmp.h"
#include "picturefiles/photograph.h"
#include "picturefiles/registry.h"
#include "raster/error.h"
#include "raster/limits.h"
#include "temp_folder.h"
#include "test_paths.h"

namespace quorlen {
namespace {

using testing_support::dataPath;
using testing_support::readFile;
using testing_support::TempFolder;
using testing_support::writeFile;

// The path comes back as a string because warnings begin with the name as it was passed in, and
// the tests build the expected warnings from the same string.
std::string fixture(const std::string& name) {
    return dataPath("metadata/" + name).string();
}

// An XMP packet whose description holds `properties` (attributes) and `elements`.
std::string packet(const std::string& properties, const std::string& elements = "") {
    // The properties land inside the description's start tag, after the declarations, so a caller
    // may also pass xmlns attributes for prefixes not declared here, as the extended XMP test does
    // with xmpNote. Nothing is escaped: a quote or an ampersand in an argument reaches the XML as
    // it is, which the malformed cases use.
    return R"(<?xpacket begin="" id="W5M0MpCehiHzreSzNTczkc9d"?>
<x:xmpmeta xmlns:x="adobe:ns:meta/">
 <rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
  <rdf:Description rdf:about="" xmlns:xmp="http://ns.adobe.com/xap/1.0/"
    xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:darktable="http://darktable.sf.net/"
    xmlns:digiKam="http://www.digikam.org/ns/1.0/" xmlns:aux="http://ns.adobe.com/exif/1.0/aux/"
    )" + properties +
           ">" + elements + R"(</rdf:Description>
 </rdf:RDF>
</x:xmpmeta>
<?xpacket end="w"?>)";
}

// A JPEG with `segment` (marker and payload) inserted after its start-of-image marker.
std::string withSegment(const std::string& jpeg, std::uint8_t marker, const std::string& payload) {
    // A JPEG segment's length counts its own two bytes but not the marker's. A payload of 300
    // bytes gives 302, written high byte first as 01 2E. The field has 16 bits, so a payload may
    // hold at most 65,533 bytes.
    const std::size_t length = payload.size() + 2;
    std::string segment = {'\xFF', static_cast<char>(marker), static_cast<char>(length >> 8),
                           static_cast<char>(length & 0xFF)};
    // The segment goes directly after the two bytes of the start marker, so of several segments
    // added in turn the last one added comes first in the file.
    return jpeg.substr(0, 2) + segment + payload + jpeg.substr(2);
}

// The payload of an XMP segment: Adobe's identifier, its terminating zero, then the packet.
std::string xmpSegment(const std::string& xmp) {
    // The length is given because the zero belongs to the identifier: 28 characters and the zero
    // make 29. Without it the string would end before the zero and the segment would not be known
    // as XMP.
    return std::string("http://ns.adobe.com/xap/1.0/\0", 29) + xmp;
}

// Covers only what an editor records. Camera, size and warnings are left to the caller, since a
// photograph whose packet was refused may still have its camera and its size.
void expectNoRecordedValues(const PhotoMetadata& found) {
    EXPECT_FALSE(found.rating);
    EXPECT_TRUE(found.colourLabels.empty());
    EXPECT_EQ(found.labelText, "");
    EXPECT_EQ(found.title, "");
    EXPECT_EQ(found.description, "");
    EXPECT_TRUE(found.keywords.empty());
}

// One container's fixture and the size expected of it, which is the size as shown, after the EXIF
// orientation is applied.
struct ContainerCase {
    const char* file;
    SizePair shown;
};

class ContainerFormats : public testing::TestWithParam<ContainerCase> {};

// exiftool wrote the same camera data and editor's XMP into each container's own place for them.
TEST_P(ContainerFormats, EveryFieldIsFoundWhereTheContainerKeepsIt) {
    // One set of expectations serves all the containers; only the size comes from the parameter. A
    // container whose reader misses a field therefore fails by itself, under its own name.
    const PhotoMetadata found = readPhotoMetadata(fixture(GetParam().file));
    EXPECT_EQ(found.rating, 4);
    EXPECT_EQ(found.labelText, "Red");
    EXPECT_EQ(found.colourLabels, std::vector<ColourLabel>{ColourLabel::Red});
    EXPECT_EQ(found.title, "Harbour at dawn");
    EXPECT_EQ(found.description, "Boats coming in before sunrise");
    EXPECT_EQ(found.keywords, (std::vector<std::string>{"harbour", "boats", "dawn"}));
    EXPECT_EQ(found.camera, "Canon EOS R5");
    EXPECT_EQ(found.lens, "RF35mm F1.8 MACRO IS STM");
    ASSERT_TRUE(found.exposureSeconds);
    // The exposure is a quotient, so it is compared within a few units in the last place and not
    // bit for bit. The assertion before it keeps an empty optional from being dereferenced.
    EXPECT_DOUBLE_EQ(*found.exposureSeconds, 1.0 / 250);
    EXPECT_EQ(found.fNumber, 5.6);
    EXPECT_EQ(found.iso, 400);
    EXPECT_EQ(found.focalMm, 35.0);
    EXPECT_EQ(found.focal35Mm, 52);
    EXPECT_EQ(found.size, GetParam().shown);
    // The message is evaluated only when the expectation fails, that is when there is a first
    // warning to show; front() is not called on an empty list.
    EXPECT_TRUE(found.warnings.empty()) << found.warnings.front();
}

// Each fixture becomes a test named after its extension: "exposure.jpg" has the extension ".jpg",
// and dropping the dot gives "jpg". GoogleTest takes only letters, digits and underscores in such
// a name and wants each name once, so a second fixture of the same extension would need another
// naming rule.
INSTANTIATE_TEST_SUITE_P(
    Metadata, ContainerFormats,
    testing::Values(
        // stored 16 x 10 and turned by its EXIF orientation 6
        ContainerCase{"exposure.jpg", {10, 16}}, ContainerCase{"exposure.heic", {16, 10}},
        ContainerCase{"exposure.avif", {16, 10}}, ContainerCase{"exposure.webp", {16, 10}},
        ContainerCase{"exposure.jxl", {16, 10}}, ContainerCase{"exposure.png", {16, 10}},
        ContainerCase{"exposure.tif", {16, 10}}),
    [](const testing::TestParamInfo<ContainerCase>& param) {
        return std::filesystem::path(param.param.file).extension().string().substr(1);
    });

// The two sources are merged field by field, not one chosen over the other: the rating comes from
// the sidecar, while title, camera and ISO, which it does not give, come from the photograph. The
// colour labels follow the sidecar's list although the text label beside them is still the
// embedded "Red".
TEST(Metadata, DarktableSidecarWinsWhereItHoldsAValue) {
    const PhotoMetadata found = readPhotoMetadata(fixture("darktable.jpg"));
    EXPECT_EQ(found.rating, 2);  // the sidecar's, over the embedded 4
    EXPECT_EQ(found.colourLabels, (std::vector<ColourLabel>{ColourLabel::Red, ColourLabel::Green}));
    EXPECT_EQ(found.labelText, "Red");  // the sidecar has none: the photograph's stands
    EXPECT_EQ(found.title, "Harbour at dawn");
    EXPECT_EQ(found.camera, "Canon EOS R5");
    EXPECT_EQ(found.iso, 400);
    EXPECT_TRUE(found.warnings.empty());
}

// Minus one is a rating of its own, not the absence of one: an unrated photograph gives an empty
// optional.
TEST(Metadata, RejectedPhotographIsRatedMinusOne) {
    EXPECT_EQ(readPhotoMetadata(fixture("rejected.jpg")).rating, -1);
}

// Each sidecar in a case holds its own place in the list as its rating, so the rating read tells
// which file was chosen. For IMG_0001.xmp and IMG_0001.jpg.xmp the ratings written are 0 and 1,
// and the expected 1 means the second was taken. The cases put names side by side that differ only
// in letter case, so the temporary folder must lie on a file system that tells them apart.
TEST(Metadata, SidecarNamesInOrder) {
    struct Case {
        std::vector<std::string> sidecars;  // each given the rating of its place in the list
        int expected;                       // -2: none is the photograph's
        std::string twin = "";              // another photograph beside it
    };
    // A list must stay shorter than five names: the fifth would be rated 4, which is the
    // photograph's own rating and stands for no sidecar having been used.
    const Case cases[] = {
        {{"IMG_0001.jpg.xmp"}, 0},
        {{"IMG_0001.jpg.XMP"}, 0},
        {{"IMG_0001.xmp"}, 0},
        {{"IMG_0001.XMP"}, 0},
        {{"IMG_0001.xmp", "IMG_0001.jpg.xmp"}, 1},  // NAME.EXT.xmp before NAME.xmp
        {{"IMG_0001.XMP", "IMG_0001.JPG.xmp", "IMG_0001.jpg.XMP"}, 2},
        {{"IMG_0001.jpg.xmp.xmp", "IMG_0001"}, -2},
        // Another letter case is found in the folder, in the same order...
        {{"img_0001.xmp"}, 0},
        {{"IMG_0001.JPG.XMP"}, 0},
        {{"Img_0001.Xmp"}, 0},
        {{"img_0001.xmp", "img_0001.JPG.xmp"}, 1},
        // ...after the usual spellings,
        {{"img_0001.jpg.xmp", "IMG_0001.xmp"}, 1},
        {{"img_0001.jpg.xmp", "IMG_0001.JPG.XMP"}, 1},  // the first name in byte order
        {{"img_0002.xmp", "img_0001.jpgxmp", "img_0001.jpg.xmp.bak"}, -2},
        // ...but never one that another photograph beside it names exactly.
        {{"img_0001.jpg.xmp"}, -2, "img_0001.jpg"},
        {{"img_0001.xmp"}, -2, "img_0001.jpg"},
        {{"img_0001.xmp"}, 0, "img_0001.png"},
    };
    const std::string photo = readFile(fixture("exposure.jpg"));
    for (const Case& c : cases) {
        // A new folder for each case, so that no sidecar of an earlier case can be picked up by a
        // later one.
        TempFolder folder;
        writeFile(folder.file("IMG_0001.jpg"), photo);
        // The twin has to be a real file in the folder: its presence alone takes from IMG_0001.jpg
        // a sidecar that would otherwise match in another letter case. A twin with the extension
        // png does not take img_0001.jpg's place, but it leaves img_0001.xmp to the photograph, as
        // the last case shows.
        if (!c.twin.empty()) {
            writeFile(folder.file(c.twin), photo);
        }
        for (std::size_t i = 0; i < c.sidecars.size(); ++i) {
            writeFile(folder.file(c.sidecars[i]),
                      packet("xmp:Rating=\"" + std::to_string(i) + "\""));
        }
        const PhotoMetadata found = readPhotoMetadata(folder.file("IMG_0001.jpg"));
        // With -2 expected no sidecar may count, and the rating is then the 4 embedded in the
        // photograph.
        EXPECT_EQ(found.rating, c.expected == -2 ? 4 : c.expected) << c.sidecars.front();
        // The sidecars hold no title, so the embedded one must show through whichever sidecar is
        // chosen.
        EXPECT_EQ(found.title, "Harbour at dawn") << c.sidecars.front();
    }
}

// A sidecar written after the folder was first looked through is found all the same.
TEST(Metadata, SidecarOfAnotherCaseAddedDuringARun) {
    // The first reading is made on purpose before the sidecar exists, so that anything remembered
    // of the folder at that point lacks it. The rating must then go from the embedded 4 to the
    // sidecar's 1.
    TempFolder folder;
    writeFile(folder.file("DSC_2004.JPG"), readFile(fixture("exposure.jpg")));
    EXPECT_EQ(readPhotoMetadata(folder.file("DSC_2004.JPG")).rating, 4);
    writeFile(folder.file("dsc_2004.xmp"), packet(R"(xmp:Rating="1")"));
    EXPECT_EQ(readPhotoMetadata(folder.file("DSC_2004.JPG")).rating, 1);
}

// Ratings are whole numbers from -1 to 5. Spaces around the number are accepted, but "4.0" is not,
// though its value is whole, and a number of twenty digits must be refused without overflowing
// into the scale. Such a value is simply absent: it gives no warning, unlike a packet that cannot
// be read.
TEST(Metadata, RatingsOutsideTheScaleCountAsNone) {
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"-1", -1},
        {"0", 0},
        {"5", 5},
        {" 3 ", 3},
        {"6", {}},
        {"-2", {}},
        {"4.5", {}},
        {"4.0", {}},
        {"", {}},
        {"three", {}},
        {"99999999999999999999", {}},
        {"2 stars", {}},
    };
    for (const auto& [text, expected] : cases) {
        const PhotoMetadata found =
            xmpPacketMetadata(packet(std::string("xmp:Rating=\"") + text + "\""), "a.xmp");
        EXPECT_EQ(found.rating, expected) << text;
        EXPECT_TRUE(found.warnings.empty()) << text;
    }
}

// Names are matched in any letter case, and "magenta" counts as purple. Labels from different
// editors are joined, and the result follows the order of the colours, not of the packet:
// darktable's 4, 1, 9, 1, x gives yellow (1) before purple (4), with the repeated 1 counted once
// and 9 and x left out.
TEST(Metadata, ColourLabelsFromEachEditor) {
    using L = ColourLabel;
    const std::pair<std::string, std::vector<L>> cases[] = {
        {packet(R"(xmp:Label="Red")"), {L::Red}},
        {packet(R"(xmp:Label="PURPLE")"), {L::Purple}},
        {packet(R"(xmp:Label="magenta")"), {L::Purple}},
        {packet(R"(xmp:Label="To print")"), {}},
        {packet("",
                "<darktable:colorlabels><rdf:Seq><rdf:li>4</rdf:li><rdf:li>1</rdf:li>"
                "<rdf:li>9</rdf:li><rdf:li>1</rdf:li><rdf:li>x</rdf:li></rdf:Seq>"
                "</darktable:colorlabels>"),
         {L::Yellow, L::Purple}},
        // digiKam: 1 red, 2 orange, 3 yellow, 4 green, 5 blue, 6 magenta, 7-9 grey, black, white
        {packet(R"(digiKam:ColorLabel="1")"), {L::Red}},
        {packet(R"(digiKam:ColorLabel="2")"), {}},
        {packet(R"(digiKam:ColorLabel="3")"), {L::Yellow}},
        {packet(R"(digiKam:ColorLabel="4")"), {L::Green}},
        {packet(R"(digiKam:ColorLabel="5")"), {L::Blue}},
        {packet(R"(digiKam:ColorLabel="6")"), {L::Purple}},
        {packet(R"(digiKam:ColorLabel="8")"), {}},
        {packet(R"(xmp:Label="Blue" digiKam:ColorLabel="1")"), {L::Red, L::Blue}},
    };
    for (const auto& [xmp, expected] : cases) {
        EXPECT_EQ(xmpPacketMetadata(xmp, "a.xmp").colourLabels, expected) << xmp;
    }
    // A label that names no known colour is not lost: the colour list stays empty, but the text is
    // kept as the editor wrote it.
    EXPECT_EQ(xmpPacketMetadata(packet(R"(xmp:Label="To print")"), "a.xmp").labelText, "To print");
}

TEST(Metadata, TextFieldsAndTheirForms) {
    // A language alternative without a default gives its first text; a namespace under another
    // prefix is still the same namespace.
    const std::string xmp = R"(<x:xmpmeta xmlns:x="adobe:ns:meta/">
 <rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
  <rdf:Description rdf:about="" xmlns:d="http://purl.org/dc/elements/1.1/"
      xmlns:dt="http://darktable.sf.net/" xmlns:aux="http://ns.adobe.com/exif/1.0/aux/"
      aux:Lens="EF50mm f/1.8">
   <d:title><rdf:Alt><rdf:li xml:lang="de">Hafen</rdf:li></rdf:Alt></d:title>
   <d:description><rdf:Alt><rdf:li xml:lang="de">Boote</rdf:li>
     <rdf:li xml:lang="x-default">Boats &amp; nets</rdf:li></rdf:Alt></d:description>
   <d:subject><rdf:Bag><rdf:li>sea</rdf:li><rdf:li> </rdf:li><rdf:li>boat</rdf:li></rdf:Bag></d:subject>
   <dt:colorlabels><rdf:Seq><rdf:li>3</rdf:li></rdf:Seq></dt:colorlabels>
  </rdf:Description>
 </rdf:RDF>
</x:xmpmeta>)";
    // What the packet above must give: the default text wins over the German one though it stands
    // second, the entity is decoded to an ampersand, and the keyword made of a single space is
    // dropped.
    const PhotoMetadata found = xmpPacketMetadata(xmp, "a.xmp");
    EXPECT_EQ(found.title, "Hafen");
    EXPECT_EQ(found.description, "Boats & nets");
    EXPECT_EQ(found.keywords, (std::vector<std::string>{"sea", "boat"}));
    EXPECT_EQ(found.colourLabels, std::vector<ColourLabel>{ColourLabel::Blue});
    EXPECT_EQ(found.lens, "EF50mm f/1.8");
    EXPECT_TRUE(found.warnings.empty());
}

// digiKam-style: a rating as an attribute and again as an element, the title given twice,
// a keyword tree in both of the forms digiKam writes.
const std::string kDigikamStyle = R"(<?xpacket begin="" id="W5M0MpCehiHzreSzNTczkc9d"?>
<x:xmpmeta xmlns:x="adobe:ns:meta/" x:xmptk="XMP Core 4.4.0-Exiv2">
 <rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
  <rdf:Description rdf:about=""
    xmlns:xmp="http://ns.adobe.com/xap/1.0/"
    xmlns:dc="http://purl.org/dc/elements/1.1/"
    xmlns:digiKam="http://www.digikam.org/ns/1.0/"
    xmlns:MicrosoftPhoto="http://ns.microsoft.com/photo/1.0/"
    xmlns:lr="http://ns.adobe.com/lightroom/1.0/"
   xmp:Rating="3"
   MicrosoftPhoto:Rating="50"
   digiKam:ColorLabel="4">
   <xmp:Rating>4</xmp:Rating>
   <dc:title><rdf:Alt><rdf:li xml:lang="x-default">Beach day</rdf:li></rdf:Alt></dc:title>
   <dc:description><rdf:Alt><rdf:li xml:lang="x-default">Sandcastles</rdf:li></rdf:Alt></dc:description>
   <dc:subject><rdf:Bag><rdf:li>Anna</rdf:li><rdf:li>beach</rdf:li></rdf:Bag></dc:subject>
   <digiKam:TagsList><rdf:Seq><rdf:li>People/Family/Anna</rdf:li></rdf:Seq></digiKam:TagsList>
   <lr:hierarchicalSubject><rdf:Bag><rdf:li>People|Family|Anna</rdf:li>
     <rdf:li>Places|Coast</rdf:li></rdf:Bag></lr:hierarchicalSubject>
   <dc:title><rdf:Alt><rdf:li xml:lang="x-default">Beach day with Anna</rdf:li></rdf:Alt></dc:title>
  </rdf:Description>
 </rdf:RDF>
</x:xmpmeta>
<?xpacket end="w"?>)";

// Capture One-style: a description for each group of properties, the later ones repeating the
// label, the description and the keywords of the earlier.
const std::string kCaptureOneStyle = R"(<?xml version="1.0" encoding="UTF-8"?>
<x:xmpmeta xmlns:x="adobe:ns:meta/" x:xmptk="Adobe XMP Core 5.6-c140 79.160451">
 <rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
  <rdf:Description rdf:about="" xmlns:xmp="http://ns.adobe.com/xap/1.0/"
    xmp:Rating="2" xmp:Label="Red"/>
  <rdf:Description rdf:about="" xmlns:dc="http://purl.org/dc/elements/1.1/"
    xmlns:photoshop="http://ns.adobe.com/photoshop/1.0/" photoshop:Headline="Harbour">
   <dc:description><rdf:Alt><rdf:li xml:lang="x-default">Boats at rest</rdf:li></rdf:Alt></dc:description>
   <dc:subject><rdf:Bag><rdf:li>harbour</rdf:li></rdf:Bag></dc:subject>
  </rdf:Description>
  <rdf:Description rdf:about="" xmlns:xmp="http://ns.adobe.com/xap/1.0/"
    xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:lr="http://ns.adobe.com/lightroom/1.0/"
    xmp:Label="Green">
   <dc:title><rdf:Alt><rdf:li xml:lang="x-default">Evening</rdf:li></rdf:Alt></dc:title>
   <dc:description><rdf:Alt>
     <rdf:li xml:lang="x-default">Boats at rest in the harbour</rdf:li></rdf:Alt></dc:description>
   <dc:subject><rdf:Bag><rdf:li>harbour</rdf:li><rdf:li>boats</rdf:li></rdf:Bag></dc:subject>
   <lr:hierarchicalSubject><rdf:Bag><rdf:li>Places|Harbour</rdf:li></rdf:Bag></lr:hierarchicalSubject>
  </rdf:Description>
 </rdf:RDF>
</x:xmpmeta>)";

// Repeats under another prefix of the same namespace, inside a structure, and an element
// repeated by a later attribute.
const std::string kRepeatsElsewhere = R"(<x:xmpmeta xmlns:x="adobe:ns:meta/">
 <rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
  <rdf:Description rdf:about="" xmlns:xmp="http://ns.adobe.com/xap/1.0/"
    xmlns:Iptc4xmpCore="http://iptc.org/std/Iptc4xmpCore/1.0/xmlns/">
   <xmp:Rating>1</xmp:Rating>
   <Iptc4xmpCore:CreatorContactInfo rdf:parseType="Resource">
    <Iptc4xmpCore:CiAdrCity>Bergen</Iptc4xmpCore:CiAdrCity>
    <Iptc4xmpCore:CiAdrCity>Oslo</Iptc4xmpCore:CiAdrCity>
   </Iptc4xmpCore:CreatorContactInfo>
  </rdf:Description>
  <rdf:Description rdf:about="" xmlns:xap="http://ns.adobe.com/xap/1.0/"
    xmlns:d="http://purl.org/dc/elements/1.1/" xap:Rating="5" xap:Label="Blue">
   <d:title><rdf:Alt><rdf:li xml:lang="x-default">Fjord</rdf:li></rdf:Alt></d:title>
  </rdf:Description>
 </rdf:RDF>
</x:xmpmeta>)";

// The packet is held by reference to avoid a copy of these long texts, so it must name a string
// that outlives the case, such as the constants above, and not a temporary. The hierarchy is
// expected in the form with bars, "Places|Coast"; digiKam's list with slashes must add no second
// entry for the same keyword.
struct EditorCase {
    const char* what;
    const std::string& packet;
    std::optional<int> rating;
    std::string label, title, description;
    std::vector<std::string> keywords, hierarchy;
    std::vector<ColourLabel> colourLabels;
};

// What exiftool reads in an XMP file: the fields we read, each item of a list on its own.
struct ExiftoolReading {
    // Empty when exiftool reports no rating, which keeps an absent rating apart from a rating of
    // 0.
    std::optional<int> rating;
    std::string label, title, description;
    std::vector<std::string> keywords, hierarchy;
};

// Gives nothing when exiftool cannot be run, fails, or does not answer for exactly one file, so
// that a failed comparison is not mistaken for a file without tags.
std::optional<ExiftoolReading> exiftoolReading(const std::string& file) {
    // The -j option asks for JSON, and each tag is asked for with its group so that a property of
    // the same name elsewhere is left out: MicrosoftPhoto:Rating="50" in the digiKam packet must
    // not pass for the xmp rating. The name stands in single quotes for the shell, so the path
    // itself must not hold one.
    std::FILE* out = ::popen(("exiftool -j -XMP-xmp:Rating -XMP-xmp:Label -XMP-dc:Title "
                              "-XMP-dc:Description -XMP-dc:Subject -XMP-lr:HierarchicalSubject '" +
                              file + "' 2>/dev/null")
                                 .c_str(),
                             "r");
    if (out == nullptr) {
        return std::nullopt;
    }
    std::string json;
    char buffer[4096];
    // Reads until the pipe ends, and only then is it closed, so exiftool can always finish
    // writing. A read of 0 bytes ends the loop.
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, out)) {
        json.append(buffer, n);
    }
    // pclose gives the command's exit status, so a failed run is refused even if it printed
    // something.
    if (::pclose(out) != 0) {
        return std::nullopt;
    }
    // Output that is not JSON gives a null document, whose array is empty, and is caught by the
    // same check of the size.
    const QJsonArray files = QJsonDocument::fromJson(QByteArray::fromStdString(json)).array();
    if (files.size() != 1) {
        return std::nullopt;
    }
    const QJsonObject tags = files.first().toObject();
    const auto text = [&](const char* tag) {
        // Goes through a variant because exiftool writes a value that looks like a number as a
        // JSON number, for which QJsonValue's own toString would give an empty string. A missing
        // tag also ends up as an empty string.
        return tags.value(tag).toVariant().toString().toStdString();
    };
    const auto list = [&](const char* tag) {
        std::vector<std::string> items;
        const QJsonValue value = tags.value(tag);
        if (!value.isUndefined()) {
            // exiftool writes a list of one item as a plain value, not as an array: the Capture
            // One packet's single "Places|Harbour" comes this way. It is wrapped in an array so
            // that both forms go through one loop.
            for (const QJsonValue item : value.isArray() ? value.toArray() : QJsonArray{value}) {
                items.push_back(item.toVariant().toString().toStdString());
            }
        }
        return items;
    };
    ExiftoolReading reading;
    // Asked for by name first, because toInt would turn a missing rating into 0.
    if (tags.contains("Rating")) {
        reading.rating = tags.value("Rating").toInt();
    }
    reading.label = text("Label");
    reading.title = text("Title");
    reading.description = text("Description");
    reading.keywords = list("Subject");
    reading.hierarchy = list("HierarchicalSubject");
    return reading;
}

bool exiftoolInstalled() {
    // The shell returns a status other than 0 when it does not find the command, so one test
    // covers both a missing and a broken installation.
    return std::system("exiftool -ver > /dev/null 2>&1") == 0;
}

// Exiv2's toolkit refuses a packet that gives a property twice; the last given stands, as
// exiftool reads it, from a sidecar and from a packet alike.
TEST(MetadataEditors, RepeatedPropertiesAreReadAsExiftoolReadsThem) {
    using L = ColourLabel;
    // The expected values follow from the last occurrence of each property. In the digiKam packet
    // the attribute rates 3 and the later element 4, so 4 stands; in the third packet the element
    // under xmp rates 1 and the later attribute under xap 5, and since both prefixes name the same
    // namespace, 5 stands.
    const EditorCase cases[] = {
        {"digiKam",
         kDigikamStyle,
         4,
         "",
         "Beach day with Anna",
         "Sandcastles",
         {"Anna", "beach"},
         {"People|Family|Anna", "Places|Coast"},
         {L::Green}},
        {"Capture One",
         kCaptureOneStyle,
         2,
         "Green",
         "Evening",
         "Boats at rest in the harbour",
         {"harbour", "boats"},
         {"Places|Harbour"},
         {L::Green}},
        {"elsewhere", kRepeatsElsewhere, 5, "Blue", "Fjord", "", {}, {}, {L::Blue}},
    };
    // Asked once for all cases. Our own expectations are checked with or without exiftool.
    const bool compare = exiftoolInstalled();
    for (const EditorCase& c : cases) {
        TempFolder folder;
        writeFile(folder.file("IMG_0001.jpg"), readFile(dataPath("formats/fixture.jpg").string()));
        writeFile(folder.file("IMG_0001.jpg.xmp"), c.packet);
        // The same packet is read twice, once directly and once as the sidecar of a photograph
        // without metadata, so both ways in must deal with repeated properties alike.
        for (const PhotoMetadata& found : {xmpPacketMetadata(c.packet, "a.xmp"),
                                           readPhotoMetadata(folder.file("IMG_0001.jpg"))}) {
            EXPECT_EQ(found.rating, c.rating) << c.what;
            EXPECT_EQ(found.labelText, c.label) << c.what;
            EXPECT_EQ(found.title, c.title) << c.what;
            EXPECT_EQ(found.description, c.description) << c.what;
            EXPECT_EQ(found.keywords, c.keywords) << c.what;
            EXPECT_EQ(found.hierarchicalKeywords, c.hierarchy) << c.what;
            EXPECT_EQ(found.colourLabels, c.colourLabels) << c.what;
            EXPECT_TRUE(found.warnings.empty()) << c.what << ": " << found.warnings.front();
        }
        if (!compare) {
            continue;
        }
        const auto exiftool = exiftoolReading(folder.file("IMG_0001.jpg.xmp"));
        // Once exiftool is known to be installed, a reading that fails is an error and not a
        // reason to skip.
        ASSERT_TRUE(exiftool) << c.what;
        EXPECT_EQ(exiftool->rating, c.rating) << c.what;
        EXPECT_EQ(exiftool->label, c.label) << c.what;
        EXPECT_EQ(exiftool->title, c.title) << c.what;
        EXPECT_EQ(exiftool->description, c.description) << c.what;
        EXPECT_EQ(exiftool->keywords, c.keywords) << c.what;
        EXPECT_EQ(exiftool->hierarchy, c.hierarchy) << c.what;
    }
    if (!compare) {
        // Comes last, after every case was checked against our own expectations. The test is then
        // reported as skipped and not as passed, so the missing comparison is seen; a failure
        // recorded before it still counts as a failure.
        GTEST_SKIP() << "exiftool is not installed: our reading was not compared with its";
    }
}

// Each entity holds ten of the one before it: a is 10 characters, b 100, c 1,000 and d 10,000. The
// packet is expected to be refused for declaring entities at all, whatever they would expand to,
// and the rating of 5, which is well formed, must not be taken from it.
const std::string kBillionLaughs = R"(<?xml version="1.0"?>
<!DOCTYPE x [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">
 <!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;"><!ENTITY d "&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;">]>
)" + packet(R"(xmp:Rating="5")",
            "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">&d;</rdf:li>"
            "</rdf:Alt></dc:title>");

// A packet rating twice, with a structure nested `depth` deep.
std::string deeplyNested(int depth) {
    // The rating is given as an attribute and again as an element so that the packet takes the
    // path for repeated properties; the nesting then has to be refused there too. For a depth of 2
    // the element after the rating is two xmp:n tags around one x.
    std::string open, close;
    for (int i = 0; i < depth; ++i) {
        open += "<xmp:n rdf:parseType=\"Resource\">";
        close += "</xmp:n>";
    }
    return packet(R"(xmp:Rating="5")", "<xmp:Rating>4</xmp:Rating>" + open + "x" + close);
}

// A packet that must be refused, with the end of the one warning expected for it. The start, the
// file's name, differs from test to test and is put before it there.
struct HostileCase {
    const char* what;
    std::string text;
    const char* warning;  // after "NAME: the XMP data "
};

const std::vector<HostileCase>& hostileCases() {
    // Built at the first call, while the tests run, when the packet constants of this file it
    // copies from are already initialised; the three tests that go through the list share the one
    // copy. The UTF-16 case gives its length of 10 so that the zero bytes are kept and do not end
    // the string.
    static const std::vector<HostileCase> cases = {
        {"billion laughs", kBillionLaughs, "declares a document type or entities, ignored"},
        {"external entity",
         "<!doctype x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>" +
             packet(R"(xmp:Rating="5" xmp:Label="&e;")"),
         "declares a document type or entities, ignored"},
        {"cut short", packet(R"(xmp:Rating="5")").substr(0, 300), "is malformed, ignored"},
        {"unclosed element", packet(R"(xmp:Rating="5")", "<dc:title>"), "is malformed, ignored"},
        {"undeclared entity", packet(R"(xmp:Rating="5" xmp:Label="&nothing;")"),
         "is malformed, ignored"},
        {"not XML", "\x89PNG\r\n\x1a\n binary", "is malformed, ignored"},
        {"empty", "", "is malformed, ignored"},
        {"UTF-16", std::string("<\0?\0x\0m\0l\0", 10) + "rest", "is malformed, ignored"},
        // Taking a repeated property out never lets through what the toolkit refuses.
        {"repeated, nested past any editor", deeplyNested(1001), "is malformed, ignored"},
        {"repeated and cut short", kDigikamStyle.substr(0, kDigikamStyle.size() - 60),
         "is malformed, ignored"},
    };
    return cases;
}

// Several of these packets hold a well-formed rating of 5 before the part that is wrong, so an
// empty rating shows that nothing is kept of a packet that is refused. The whole list of warnings
// is compared, which also rules out a second one.
TEST(Metadata, HostileAndMalformedPacketsGiveOneWarningAndNoValues) {
    for (const HostileCase& c : hostileCases()) {
        const PhotoMetadata found = xmpPacketMetadata(c.text, "IMG_0001.xmp");
        expectNoRecordedValues(found);
        EXPECT_EQ(found.warnings,
                  std::vector<std::string>{std::string("IMG_0001.xmp: the XMP data ") + c.warning})
            << c.what;
    }
}

TEST(Metadata, HostileSidecarIsIgnoredWithOneWarningNamingIt) {
    // The fixture keeps its hostile packet in the sidecar entities.jpg.xmp, and the warning must
    // name that file and not the photograph.
    const PhotoMetadata fixtureRead = readPhotoMetadata(fixture("entities.jpg"));
    EXPECT_FALSE(fixtureRead.rating);
    EXPECT_EQ(fixtureRead.title, "");
    EXPECT_EQ(fixtureRead.warnings,
              std::vector<std::string>{fixture("entities.jpg") +
                                       ".xmp: the XMP data declares a document type or "
                                       "entities, ignored"});
    // A sidecar refused keeps the photograph's own values, which it would have overridden.
    const std::string photo = readFile(fixture("exposure.jpg"));
    for (const HostileCase& c : hostileCases()) {
        TempFolder folder;
        writeFile(folder.file("IMG_0001.jpg"), photo);
        writeFile(folder.file("IMG_0001.xmp"), c.text);
        const PhotoMetadata found = readPhotoMetadata(folder.file("IMG_0001.jpg"));
        EXPECT_EQ(found.rating, 4) << c.what;
        EXPECT_EQ(found.title, "Harbour at dawn") << c.what;
        // Named as the run names the photograph: several folders hold the same names.
        EXPECT_EQ(found.warnings, std::vector<std::string>{folder.file("IMG_0001.xmp") +
                                                           ": the XMP data " + c.warning})
            << c.what;
    }
}

TEST(Metadata, HostileEmbeddedPacketKeepsTheExifAndWarnsOnce) {
    // Three segments matter here and their order is made on purpose: the EXIF block first, then
    // the hostile packet, then the photograph's own packet with its rating of -1. Reading must not
    // stop at the refused packet in the middle.
    const std::string photo = readFile(fixture("rejected.jpg"));  // its own packet comes after
    for (const HostileCase& c : hostileCases()) {
        TempFolder folder;
        const std::string exif = readFile(fixture("exposure.jpg"));
        // The span only looks into the string, which has to stay alive and unchanged until the
        // block is cut out of it below by offset and size.
        const auto block = findJpegExif(
            std::span(reinterpret_cast<const std::uint8_t*>(exif.data()), exif.size()));
        ASSERT_TRUE(block && block->size > 0);
        std::string file = withSegment(photo, 0xE1, xmpSegment(c.text));
        // Added after the hostile packet and therefore placed before it, since each new segment
        // goes to the front of the file.
        file = withSegment(file, 0xE1, exif.substr(block->at, block->size));
        writeFile(folder.file("IMG_0002.jpg"), file);
        const PhotoMetadata found = readPhotoMetadata(folder.file("IMG_0002.jpg"));
        EXPECT_EQ(found.camera, "Canon EOS R5") << c.what;
        // The hostile packets that rate the photograph give it 5, so a -1 can only come from the
        // photograph's own packet.
        EXPECT_EQ(found.rating, -1) << c.what;  // the well-formed packet still counts
        EXPECT_EQ(found.warnings, std::vector<std::string>{folder.file("IMG_0002.jpg") +
                                                           ": the XMP data " + c.warning})
            << c.what;
    }
}

// A packet too large for one segment goes on in extended parts that the main packet names.
TEST(Metadata, ExtendedXmpInJpeg) {
    // The identifier that ties the parts to their main packet, always 32 characters, as its field
    // in a part has a fixed width.
    const std::string guid = "0123456789ABCDEF0123456789ABCDEF";
    // The properties argument also declares the xmpNote prefix, which packet() does not. The value
    // of HasExtendedXMP must equal the identifier written in the parts, or they are taken for
    // another photograph's.
    const std::string main =
        packet("xmlns:xmpNote=\"http://ns.adobe.com/xmp/note/\" xmpNote:HasExtendedXMP=\"" + guid +
               "\" xmp:Rating=\"3\"");
    const std::string rest =
        packet("", "<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">" +
                       std::string(300, 'w') + "</rdf:li></rdf:Alt></dc:description>");
    // Builds one part's payload: the identifier of extended XMP with its zero (34 characters and
    // the zero make 35), the 32 characters of the id, the length of the whole text, this part's
    // offset in it, and then the text from `from` up to but not including `to`.
    const auto part = [&](const std::string& id, std::size_t from, std::size_t to,
                          std::size_t whole) {
        const std::uint32_t length = static_cast<std::uint32_t>(whole);
        const std::uint32_t offset = static_cast<std::uint32_t>(from);
        // Both numbers are written high byte first in four bytes each: an offset of 700 becomes 00
        // 00 02 BC. The string is built from a list of characters, so its zero bytes are kept.
        const std::string numbers = {
            static_cast<char>(length >> 24), static_cast<char>(length >> 16),
            static_cast<char>(length >> 8),  static_cast<char>(length),
            static_cast<char>(offset >> 24), static_cast<char>(offset >> 16),
            static_cast<char>(offset >> 8),  static_cast<char>(offset)};
        return std::string("http://ns.adobe.com/xmp/extension/\0", 35) + id + numbers +
               rest.substr(from, to - from);
    };
    const std::string photo = readFile(dataPath("formats/fixture.jpg"));
    const std::size_t half = rest.size() / 2;
    struct Case {
        const char* what;
        std::vector<std::string> parts;  // in file order
        bool description;
        std::size_t warnings;
    };
    const std::string other = "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF";
    // Parts with a foreign identifier are passed over in silence, as they do not belong to this
    // packet. Parts that do belong but leave a gap at the start or the end give one warning, and
    // no half of the description is used.
    const Case cases[] = {
        {"whole",
         {part(guid, 0, half, rest.size()), part(guid, half, rest.size(), rest.size())},
         true,
         0},
        {"another photograph's", {part(other, 0, rest.size(), rest.size())}, false, 0},
        {"a part missing", {part(guid, half, rest.size(), rest.size())}, false, 1},
        {"cut short", {part(guid, 0, half, rest.size())}, false, 1},
    };
    for (const Case& c : cases) {
        std::string file = photo;
        // Walked from the last part to the first because each insertion goes to the front: the
        // parts end up in the order listed. The main packet is inserted after them and so stands
        // before them all.
        for (auto p = c.parts.rbegin(); p != c.parts.rend(); ++p) {
            file = withSegment(file, 0xE1, *p);
        }
        file = withSegment(file, 0xE1, xmpSegment(main));
        TempFolder folder;
        writeFile(folder.file("big.jpg"), file);
        const PhotoMetadata found = readPhotoMetadata(folder.file("big.jpg"));
        EXPECT_EQ(found.rating, 3) << c.what;  // the main packet counts whatever its parts hold
        EXPECT_EQ(found.description.size(), c.description ? 300u : 0u) << c.what;
        EXPECT_EQ(found.warnings.size(), c.warnings) << c.what;
    }
}

// EXIF data (little-endian) whose first directory holds Make and, in tag 700, `xmp`.
std::string exifWithXmpTag(const std::string& xmp) {
    // Writes a minimal TIFF structure by hand. Both helpers put the low byte first, to agree with
    // the "II" that opens the data.
    const auto le16 = [](unsigned v) { return std::string{char(v & 0xFF), char(v >> 8)}; };
    const auto le32 = [&](std::uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); };
    const std::string make = std::string("Camera") + '\0';
    // Where the values begin, counted from the TIFF header: 8 bytes of header, 2 for the number of
    // entries, 12 for each of the two entries and 4 for the offset of the next directory make 38.
    // Make is stored there with its zero in 7 bytes, so the packet begins at 45. Adding an entry
    // means changing this sum.
    const std::uint32_t data = 8 + 2 + 2 * 12 + 4;
    std::string tiff = std::string("II*\0", 4) + le32(8) + le16(2);
    // The entry for Make: tag 0x010F, type 2 for ASCII, the count with its terminating zero, and
    // the offset. The entries must stay in ascending order of their tags, and 0x010F is 271, below
    // 700.
    tiff += le16(0x010F) + le16(2) + le32(static_cast<std::uint32_t>(make.size())) + le32(data);
    tiff += le16(700) + le16(7) + le32(static_cast<std::uint32_t>(xmp.size())) +
            le32(data + static_cast<std::uint32_t>(make.size()));
    // The zero says that no further directory follows; then come the values in the order in which
    // the offsets above were worked out.
    tiff += le32(0) + make + xmp;
    // The six bytes of the Exif identifier come before the TIFF header and are not counted in the
    // offsets.
    return std::string("Exif\0\0", 6) + tiff;
}

// Exiv2 would parse a packet in the EXIF data's tag 700 unscreened: no photograph keeps its XMP
// there, so it is never read.
TEST(Metadata, XmpInsideExifDataIsNotRead) {
    const std::string photo = readFile(dataPath("formats/fixture.jpg"));
    std::string namespaces;
    // These URIs occur in no other test. The registry looked into at the end belongs to the whole
    // process, so a URI parsed elsewhere would make the check there fail for the wrong reason.
    for (int i = 0; i < 500; ++i) {
        namespaces += "<q" + std::to_string(i) + ":a xmlns:q" + std::to_string(i) +
                      "=\"http://example.com/in-exif/" + std::to_string(i) + "/\">1</q" +
                      std::to_string(i) + ":a>";
    }
    // One packet that would be accepted anywhere else and two that would be refused. All three
    // must leave no rating and no warning, which shows that the tag is passed over and not merely
    // screened; the camera shows that the rest of the EXIF data is read.
    for (const std::string& xmp :
         {packet(R"(xmp:Rating="5")"), kBillionLaughs, packet(R"(xmp:Rating="5")", namespaces)}) {
        TempFolder folder;
        writeFile(folder.file("exif.jpg"), withSegment(photo, 0xE1, exifWithXmpTag(xmp)));
        const PhotoMetadata found = readPhotoMetadata(folder.file("exif.jpg"));
        EXPECT_EQ(found.camera, "Camera");
        EXPECT_FALSE(found.rating);
        EXPECT_TRUE(found.warnings.empty());
    }
    // Had the toolkit parsed the packet, Exiv2 would have registered its namespaces.
    EXPECT_EQ(Exiv2::XmpProperties::prefix("http://example.com/in-exif/0/"), "");
}

// A PNG with an iTXt chunk of Adobe's keyword after its header, its text compressed.
std::string pngWithCompressedXmp(const std::string& xmp) {
    // Holds the room available when compress is called and the bytes really written afterwards, so
    // the string must be cut to it below; otherwise zeros would follow the deflated data.
    uLongf size = compressBound(static_cast<uLong>(xmp.size()));
    std::string deflated(size, '\0');
    compress(reinterpret_cast<Bytef*>(deflated.data()), &size,
             reinterpret_cast<const Bytef*>(xmp.data()), static_cast<uLong>(xmp.size()));
    deflated.resize(size);
    // The chunk's type and the fields before its text: 4 characters of type, 17 of keyword and its
    // zero, the flag 1 for compressed, 0 for the deflate method, and two zeros for an empty
    // language and an empty translated keyword. That makes 26 bytes, given explicitly because of
    // the zeros among them.
    const std::string body = std::string("iTXtXML:com.adobe.xmp\0\1\0\0\0", 26) + deflated;
    const auto be32 = [](std::uint32_t v) {
        return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    };
    // A PNG chunk's checksum covers its type and its data but not its length, which is why the
    // type is part of the body.
    const std::uint32_t crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
    const std::string png = readFile(dataPath("formats/fixture.png"));
    // The chunk goes in directly after the header chunk: 8 bytes of signature, 8 of length and
    // type, 13 of header data and 4 of checksum place it at byte 33.
    const std::size_t afterHeader = 8 + 8 + 13 + 4;
    // The length field counts the data alone, so the 4 characters of the type are taken off.
    return png.substr(0, afterHeader) + be32(static_cast<std::uint32_t>(body.size() - 4)) + body +
           be32(crc) + png.substr(afterHeader);
}

TEST(Metadata, CompressedPngTextIsInflatedWithinTheLimit) {
    TempFolder folder;
    writeFile(folder.file("packed.png"), pngWithCompressedXmp(packet(R"(xmp:Rating="2")")));
    PhotoMetadata found = readPhotoMetadata(folder.file("packed.png"));
    EXPECT_EQ(found.rating, 2);
    EXPECT_EQ(found.size, (SizePair{32, 20}));
    EXPECT_TRUE(found.warnings.empty());

    // A few kilobytes that inflate past the limit are refused as they inflate.
    Limits small = limits();
    // The deflated chunk is far below this limit and its text far above it: 100,000 spaces shrink
    // to a few hundred bytes. A check of the stored size alone would therefore let the packet
    // through.
    small.maxXmpBytes = 4096;
    // Has to be a named object: an unnamed one would be destroyed at the end of its own statement,
    // before the file is read.
    const ScopedLimits scoped(small);
    writeFile(folder.file("bomb.png"),
              pngWithCompressedXmp(packet(R"(xmp:Rating="2")", std::string(100000, ' '))));
    found = readPhotoMetadata(folder.file("bomb.png"));
    EXPECT_FALSE(found.rating);
    EXPECT_EQ(found.warnings,
              std::vector<std::string>{folder.file("bomb.png") +
                                       ": the XMP data is larger than 4096 bytes, ignored"});
}

TEST(Metadata, PacketsOverTheLimitAreRefusedUnread) {
    Limits small = limits();
    small.maxXmpBytes = 400;
    const ScopedLimits scoped(small);
    // 500 spaces are enough to pass the limit of 400 bytes whatever the rest of the packet
    // measures, and they leave it well formed, so size is the only reason to refuse it.
    const std::string large = packet(R"(xmp:Rating="3")", std::string(500, ' '));
    const std::string tooLarge = ": the XMP data is larger than 400 bytes, ignored";
    EXPECT_EQ(xmpPacketMetadata(large, "a.xmp").warnings,
              std::vector<std::string>{"a.xmp" + tooLarge});

    TempFolder folder;
    writeFile(folder.file("IMG_0003.jpg"), readFile(dataPath("formats/fixture.jpg")));
    writeFile(folder.file("IMG_0003.jpg.xmp"), large);
    PhotoMetadata found = readPhotoMetadata(folder.file("IMG_0003.jpg"));
    EXPECT_EQ(found.warnings, std::vector<std::string>{folder.file("IMG_0003.jpg.xmp") + tooLarge});
    EXPECT_FALSE(found.rating);
    // Refusing the sidecar does not stop the reading of the photograph itself.
    EXPECT_EQ(found.size, (SizePair{32, 20}));

    // Containers that can hold a packet of any size: the exposure fixtures' are over 400 bytes.
    // Exiv2 would parse a TIFF's packet as it reads the file: its EXIF goes unread with it.
    for (const char* name : {"exposure.webp", "exposure.jxl", "exposure.heic", "exposure.tif"}) {
        found = readPhotoMetadata(fixture(name));
        EXPECT_EQ(found.warnings, std::vector<std::string>{fixture(name) + tooLarge}) << name;
        EXPECT_FALSE(found.rating) << name;
        EXPECT_EQ(found.camera, std::string(name) == "exposure.tif" ? "" : "Canon EOS R5") << name;
    }
}

// The packet's opening replaced in place by a document type of the same length, so that every
// offset and size in the container stays right.
TEST(Metadata, DocumentTypeInAnyContainerIsRefused) {
    // Both strings are 16 characters long; the space after the document type makes up the
    // difference. What is left of the packet's first line then stands as loose text, so the packet
    // is malformed as well, and the warning shows that the document type is looked for first.
    const std::string opening = "<?xpacket begin=";
    const std::string doctype = "<!DOCTYPE a []> ";
    ASSERT_EQ(opening.size(), doctype.size());
    for (const std::string name :
         {"metadata/exposure.jpg", "metadata/exposure.heic", "metadata/exposure.avif",
          "metadata/exposure.webp", "metadata/exposure.jxl", "metadata/exposure.png",
          "metadata/exposure.tif", "formats/cut-raw-data.cr3"}) {
        std::string bytes = readFile(dataPath(name));
        // The assertion below guards the replacement: if a fixture held its packet compressed or
        // without this opening, there would be nothing to replace and the test could not show
        // anything.
        const std::size_t at = bytes.find(opening);
        ASSERT_NE(at, std::string::npos) << name;
        bytes.replace(at, opening.size(), doctype);
        TempFolder folder;
        // The extension is kept from the fixture, as the tests read files of many kinds and this
        // copy should differ from its original in the 16 bytes alone.
        const std::string copy = "hostile" + std::filesystem::path(name).extension().string();
        writeFile(folder.file(copy), bytes);
        const PhotoMetadata found = readPhotoMetadata(folder.file(copy));
        expectNoRecordedValues(found);
        EXPECT_EQ(found.warnings,
                  std::vector<std::string>{
                      folder.file(copy) +
                      ": the XMP data declares a document type or entities, ignored"});
        // Exiv2 parses TIFF and raw files' packets as it reads them, so their EXIF goes unread.
        const bool exiv2 = name.ends_with(".tif") || name.ends_with(".cr3");
        // For the TIFF and the CR3 the camera must be empty, and for the other containers it must
        // be there: one comparison checks both directions.
        EXPECT_EQ(found.camera.empty(), exiv2) << name;
    }
}

TEST(Metadata, PacketsOfTooManyNamespacesOrPropertiesAreRefusedUnparsed) {
    // Two packets, each past a different bound: one brings 300 namespaces with a property in each,
    // the other 10,000 properties in the single namespace dc. Both are well formed and give a
    // rating of 3, which must not be read.
    std::string namespaces, properties;
    for (int i = 0; i < 300; ++i) {
        namespaces += "<q" + std::to_string(i) + ":a xmlns:q" + std::to_string(i) +
                      "=\"http://example.com/" + std::to_string(i) + "/\">1</q" +
                      std::to_string(i) + ":a>";
    }
    for (int i = 0; i < 10000; ++i) {
        properties += "<dc:p" + std::to_string(i) + ">1</dc:p" + std::to_string(i) + ">";
    }
    for (const std::string& elements : {namespaces, properties}) {
        const PhotoMetadata found =
            xmpPacketMetadata(packet(R"(xmp:Rating="3")", elements), "a.xmp");
        EXPECT_FALSE(found.rating);
        EXPECT_EQ(found.warnings,
                  std::vector<std::string>{"a.xmp: the XMP data declares more namespaces or "
                                           "properties than can be read, ignored"});
    }
    // A packet within both limits reads, however many packets of new namespaces came before.
    for (int i = 0; i < 9000; ++i) {  // past the restart of the toolkit after 65,536
        const std::string own = "xmlns:n=\"http://example.com/run/" + std::to_string(i) + "/\"";
        // An assertion and not an expectation, so that a failure ends the loop at the first packet
        // and does not repeat itself thousands of times.
        ASSERT_EQ(xmpPacketMetadata(packet(own + R"( n:x="1" xmp:Rating="3")"), "a.xmp").rating, 3);
    }
}

TEST(Metadata, NothingForFilesThatAreNotThere) {
    TempFolder folder;
    // A sidecar whose photograph does not exist: its rating of 5 must not be reported, since a
    // sidecar is only read for a photograph that is there.
    writeFile(folder.file("gone.jpg.xmp"), packet(R"(xmp:Rating="5")"));
    // A folder with a picture's name exists, but cannot be read as a file; it must be treated like
    // a missing one, without a warning.
    std::filesystem::create_directory(folder.file("folder.jpg"));
    for (const std::string& name :
         {folder.file("gone.jpg"), folder.file("folder.jpg"), std::string("")}) {
        const PhotoMetadata found = readPhotoMetadata(name);
        expectNoRecordedValues(found);
        EXPECT_EQ(found.camera, "");
        EXPECT_FALSE(found.size);
        EXPECT_TRUE(found.warnings.empty());
    }
}

TEST(Metadata, FilesWithoutMetadataOrOfOtherKindsGiveOnlyTheirSize) {
    // The size may be missing where everything else is, as for the GIF, and that too is no reason
    // for a warning.
    const std::pair<const char*, std::optional<SizePair>> cases[] = {
        {"formats/fixture.jpg", SizePair{32, 20}},
        {"formats/fixture.png", SizePair{32, 20}},
        {"formats/fixture.gif", std::nullopt},
        {"formats/orientation-6.jxl", SizePair{32, 20}},
        {"formats/orientation-6.webp", SizePair{32, 20}},
    };
    for (const auto& [name, size] : cases) {
        const PhotoMetadata found = readPhotoMetadata(dataPath(name).string());
        expectNoRecordedValues(found);
        EXPECT_EQ(found.size, size) << name;
        EXPECT_TRUE(found.warnings.empty()) << name;
    }
}

// Animations count their frames from their chunks or sample tables; stills are one.
TEST(Metadata, FramesOfAnimationsAndStills) {
    // The expected frames and the size are checked together, since an animation's size must be
    // that of the picture and not be disturbed by the counting.
    const std::tuple<const char*, std::int32_t, SizePair> cases[] = {
        {"formats/animated.webp", 3, {32, 20}},      {"formats/sequence-frames.avif", 3, {32, 20}},
        {"formats/sequence-only.avif", 2, {16, 16}}, {"formats/fixture.webp", 1, {32, 20}},
        {"formats/fixture.avif", 1, {32, 20}},       {"formats/fixture.jpg", 1, {32, 20}},
    };
    for (const auto& [name, frames, size] : cases) {
        const PhotoMetadata found = readPhotoMetadata(dataPath(name).string());
        EXPECT_EQ(found.frames, frames) << name;
        EXPECT_EQ(found.size, size) << name;
    }
}

// Exiv2 reads camera raw files whole, CR3 (BMFF) among them.
TEST(Metadata, RawFilesThroughExiv2) {
    // An empty lens, an ISO of 0 and an exposure of 0 stand for values that the file does not
    // give. The checks replace an empty optional by 0 in the same way, so a file that really
    // recorded 0 would not be told apart.
    struct Case {
        const char* file;
        const char* camera;
        const char* lens;
        std::int32_t iso;
        double exposure;
    };
    const Case cases[] = {
        {"formats/cut-raw-data.cr3", "Canon EOS M50", "EF-M15-45mm f/3.5-6.3 IS STM", 12800,
         1.0 / 80},
        // Exiv2 keeps a CRW file's ISO in Canon's own tags only.
        {"formats/cut-raw-data.crw", "Canon EOS DIGITAL REBEL", "", 0, 1.0 / 64},
        {"formats/fixture.dng", "Quorlen Quorl", "", 0, 0},
    };
    for (const Case& c : cases) {
        const PhotoMetadata found = readPhotoMetadata(dataPath(c.file).string());
        EXPECT_EQ(found.camera, c.camera) << c.file;
        EXPECT_EQ(found.lens, c.lens) << c.file;
        EXPECT_EQ(found.iso.value_or(0), c.iso) << c.file;
        // Compared within 0.0001 s because the recorded exposure need not be exactly the fraction
        // in the table. The tolerance still separates neighbouring speeds: 1/80 s is 0.0125 and
        // 1/64 s is 0.0156.
        EXPECT_NEAR(found.exposureSeconds.value_or(0), c.exposure, 1e-4) << c.file;
        EXPECT_TRUE(found.warnings.empty()) << c.file;
    }
}

TEST(Metadata, ReadsConcurrently) {
    // Chosen to run different paths side by side: a photograph with a sidecar, a container read
    // without one, a TIFF that Exiv2 reads whole, and one whose sidecar is refused.
    const std::vector<std::string> files = {fixture("darktable.jpg"), fixture("exposure.heic"),
                                            fixture("exposure.tif"), fixture("entities.jpg")};
    std::vector<std::thread> threads;
    // Sized before the threads start and not changed afterwards. Each thread adds only to its own
    // element, so no lock is needed.
    std::vector<int> ratings(16);
    for (std::size_t t = 0; t < ratings.size(); ++t) {
        // The number t is captured by value, as the loop changes it while the threads run;
        // everything else is captured by reference and lives until they are joined.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i) {
                ratings[t] += readPhotoMetadata(files[t % files.size()]).rating.value_or(0);
            }
        });
    }
    // All threads must be joined before the sums are read below, and before the vector of threads
    // is destroyed, which would end the program if one were still joinable.
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (std::size_t t = 0; t < ratings.size(); ++t) {
        // The rating of each file in the order of the list above. Every thread reads one file 20
        // times and adds up, so the sums are 40, 80, 80 and 0; a single wrong reading would change
        // one of them.
        const std::vector<int> expected = {2, 4, 4, 0};
        EXPECT_EQ(ratings[t], 20 * expected[t % files.size()]);
    }
}

// ---- one photograph's XMP within one budget ----

namespace hostile = testing_support;

// Returns the path that was written, which the tests pass to the reader and then expect, letter
// for letter, at the start of the warning.
std::string savedFile(TempFolder& folder, const std::string& name,
                      const hostile::FileBytes& bytes) {
    writeFile(folder.file(name), std::string(bytes.begin(), bytes.end()));
    return folder.file(name);
}

// One way for a raw file to hold a packet. A plain function pointer is enough, since the lambdas
// below capture nothing.
struct RawKind {
    const char* extension;
    hostile::FileBytes (*make)(const std::string& packet);
};

// The three dng rows differ only in the number given to tiffWithXmp. Because the extension does
// not tell them apart, the test adds the row's index to the file name.
const RawKind kRawKinds[] = {
    {"dng", [](const std::string& p) { return hostile::tiffWithXmp(p, 1); }},
    {"dng", [](const std::string& p) { return hostile::tiffWithXmp(p, 2); }},  // as ASCII
    {"dng", [](const std::string& p) { return hostile::tiffWithXmp(p, 7); }},
    {"raf", hostile::rafWithXmp},
    {"mrw", hostile::mrwWithXmp},
    {"cr3", hostile::cr3WithXmp},
};

// Wherever a raw file keeps its packet, it is screened before any parser sees it: read when it
// passes, refused unparsed when it declares too many namespaces.
TEST(MetadataBudget, RawFilesPacketsAreScreenedWhereverTheyLie) {
    for (std::size_t i = 0; i < std::size(kRawKinds); ++i) {
        const RawKind& kind = kRawKinds[i];
        TempFolder folder;
        const std::string name = "raw" + std::to_string(i) + "." + kind.extension;
        // The accepted packet comes first: it proves that the packet is found in this place at
        // all, without which the refusal below would show nothing.
        const std::string good =
            savedFile(folder, "good-" + name, kind.make(hostile::xmpPacket(4, "kept", "")));
        PhotoMetadata found = readPhotoMetadata(good);
        EXPECT_EQ(found.rating, 4) << name;
        EXPECT_EQ(found.title, "kept") << name;
        EXPECT_TRUE(found.warnings.empty()) << name;

        // Holds the row's index, so a namespace registered through one kind of file cannot be
        // mistaken for one registered through another.
        const std::string uri = "http://example.com/raw-screen/" + std::to_string(i) + "/";
        const std::string bad =
            savedFile(folder, name, kind.make(hostile::xmpWithNamespaces(300, uri)));
        found = readPhotoMetadata(bad);
        EXPECT_FALSE(found.rating) << name;
        EXPECT_EQ(found.warnings,
                  std::vector<std::string>{bad + ": the XMP data declares more namespaces or "
                                                 "properties than can be read, ignored"})
            << name;
        // Decoding looks for a preview through Exiv2, which would parse and register them all.
        const std::string bytes = readFile(bad);
        // The file holds no picture to decode, so reading it has to end in an Error. The call is
        // made for what it might do on the way, which the next check looks at.
        EXPECT_THROW(
            (void)pictureFormats()
                .FindPictureReader(kind.extension)
                ->codec->readPhoto(
                    std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                    0),
            Error)
            << name;
        // Looked up only after both the metadata and the picture were read, so that one check
        // covers both. An empty prefix means that Exiv2 does not know the namespace.
        EXPECT_EQ(Exiv2::XmpProperties::prefix(uri + "0/"), "") << name;
    }
}

// A raw file whose preview Exiv2 finds and measures: neither the file's packet nor the one in
// the preview's own segments is parsed, and the preview still stands in for the raw data.
TEST(MetadataBudget, RawPreviewIsFoundWithoutParsingItsXmp) {
    const std::string uri = "http://example.com/raw-preview/";
    // The preview and the file around it use different URIs, so a failure below tells which of the
    // two packets was parsed.
    const hostile::FileBytes preview =
        hostile::jpegWithXmp({hostile::xmpWithNamespaces(300, uri + "jpeg/")});
    const hostile::FileBytes file =
        hostile::tiffWithXmp(hostile::xmpWithNamespaces(300, uri + "tiff/"), 2, preview);
    const DecodedPhoto photo = pictureFormats().FindPictureReader("dng")->codec->readPhoto(file, 0);
    ASSERT_TRUE(photo.raster);
    // The width of the preview shows that the picture really came through, and that the packets
    // were not merely kept from parsing by giving up on the file.
    EXPECT_EQ(photo.raster->width(), 16);
    EXPECT_EQ(Exiv2::XmpProperties::prefix(uri + "jpeg/0/"), "");
    EXPECT_EQ(Exiv2::XmpProperties::prefix(uri + "tiff/0/"), "");
}

// A container that can hold several packets, written in the order given. The name is also the end
// of the file's name, as in "many.packed.png".
struct PacketContainer {
    const char* name;
    hostile::FileBytes (*make)(const std::vector<std::string>& packets);
};

const PacketContainer kPacketContainers[] = {
    {"png", [](const std::vector<std::string>& p) { return hostile::pngWithXmp(p, false); }},
    {"packed.png", [](const std::vector<std::string>& p) { return hostile::pngWithXmp(p, true); }},
    {"jpg", hostile::jpegWithXmp},
    {"webp", hostile::webpWithXmp},
    {"jxl", hostile::jxlWithXmp},
};

// Packets titled "packet 0", "packet 1", ...: the title read is the last packet parsed.
std::vector<std::string> numberedPackets(int count, const std::function<std::string(int)>& make) {
    // Starts at 0, so "packet 63" is the title of the sixty-fourth packet. When several packets
    // are parsed the last title stands, which is how a test sees where the reading stopped.
    std::vector<std::string> packets;
    for (int i = 0; i < count; ++i) {
        packets.push_back(make(i));
    }
    return packets;
}

// Packets that each pass on their own are read until the photograph's together reach a limit;
// the rest are left out with one warning.
TEST(MetadataBudget, APhotographsPacketsTogetherKeepWithinTheLimits) {
    const std::string title = "packet ";
    // Of the 70 packets in the first case 64 are read, numbers 0 to 63. In the second the first
    // four are read and the fifth goes past the limit. In the last, two packets of 24 KiB make 48
    // KiB and fit in 64 KiB, while a third would make 72 KiB.
    const struct {
        const char* what;
        std::vector<std::string> packets;
        const char* lastRead;
        const char* warning;
        std::uint64_t maxBytes = 0;  // the limits' own when 0
    } cases[] = {
        {"packets",
         numberedPackets(
             70, [&](int i) { return hostile::xmpPacket(2, title + std::to_string(i), ""); }),
         "packet 63", "comes in more than 64 packets, the rest ignored"},
        {"properties",
         numberedPackets(
             5,
             [&](int i) { return hostile::xmpWithProperties(4000, 2, title + std::to_string(i)); }),
         "packet 3", "declares more namespaces or properties than can be read, ignored"},
        {"namespaces",
         numberedPackets(5,
                         [&](int i) {
                             // The packet's number is part of the URI, so every packet brings new
                             // namespaces and the total grows; the same ones repeated would not
                             // test the sum. The titles of these packets are all alike, so this
                             // case shows only that reading began and that the limit was met.
                             return hostile::xmpWithNamespaces(
                                 60, "http://example.com/budget/" + std::to_string(i) + "/");
                         }),
         "namespaces", "declares more namespaces or properties than can be read, ignored"},
        {"bytes",
         numberedPackets(
             3, [&](int i) { return hostile::paddedXmp(24 * 1024, 2, title + std::to_string(i)); }),
         "packet 1", "is larger than 65536 bytes, ignored", 64 * 1024},
    };
    // Every case runs in every container, as each container has its own way of collecting packets
    // but must share the one budget.
    for (const PacketContainer& container : kPacketContainers) {
        for (const auto& c : cases) {
            Limits small = limits();
            // Set before the file is read; the three cases without a number of their own keep the
            // usual limit on bytes and so meet the limit they are made for.
            small.maxXmpBytes = c.maxBytes != 0 ? c.maxBytes : small.maxXmpBytes;
            const ScopedLimits scoped(small);
            TempFolder folder;
            const std::string name =
                savedFile(folder, std::string("many.") + container.name, container.make(c.packets));
            const PhotoMetadata found = readPhotoMetadata(name);
            EXPECT_EQ(found.title, c.lastRead) << container.name << ", " << c.what;
            // One warning is expected however many packets were left out: in the first case six
            // are, numbers 64 to 69.
            EXPECT_EQ(found.warnings,
                      std::vector<std::string>{name + ": the XMP data " + c.warning})
                << container.name << ", " << c.what;
        }
    }
}

// The sidecar is screened first: the photograph's own packets cannot leave it out.
TEST(MetadataBudget, TheSidecarTakesItsShareFirst) {
    TempFolder folder;
    // The photograph brings 64 packets, which would use up the whole allowance alone. With the
    // sidecar counted first, 63 remain for it, numbers 0 to 62, so "packet 62" is the last title
    // read.
    const std::string name =
        savedFile(folder, "IMG_0004.jpg", hostile::jpegWithXmp(numberedPackets(64, [](int i) {
                      return hostile::xmpPacket(2, "packet " + std::to_string(i), "");
                  })));
    writeFile(folder.file("IMG_0004.xmp"), hostile::xmpPacket(5, "", ""));
    const PhotoMetadata found = readPhotoMetadata(name);
    // The sidecar's 5 stands over the 2 in the packets, while its empty title leaves theirs in
    // place. The warning names the photograph, whose packets were the ones left out.
    EXPECT_EQ(found.rating, 5);
    EXPECT_EQ(found.title, "packet 62");
    EXPECT_EQ(found.warnings, std::vector<std::string>{
                                  name + ": the XMP data comes in more than 64 packets, the rest "
                                         "ignored"});
}

TEST(ColourLabels, NamesBothWays) {
    // Goes through every colour by its own name and back, so a new label without a matching name
    // is caught once it is added to this list.
    for (ColourLabel label : {ColourLabel::Red, ColourLabel::Yellow, ColourLabel::Green,
                              ColourLabel::Blue, ColourLabel::Purple}) {
        EXPECT_EQ(colourLabelNamed(colourLabelName(label)), label);
    }
    EXPECT_EQ(colourLabelName(ColourLabel::Purple), "purple");
    // A second name leads to the same label in any letter case, but the label has one name of its
    // own, "purple", so the way back does not give "violet".
    EXPECT_EQ(colourLabelNamed("Violet"), ColourLabel::Purple);
    EXPECT_EQ(colourLabelNamed("orange"), std::nullopt);
    EXPECT_EQ(colourLabelNamed(""), std::nullopt);
}

TEST(Metadata, CamerasAreNamedAsPeopleNameThem) {
    // The model stands alone when it already begins with a word of the make, even one that is not
    // its first: KODAK in EASTMAN KODAK COMPANY. Otherwise the make goes before it, less its
    // company words, so that OLYMPUS IMAGING CORP. and E-M1 give "OLYMPUS E-M1"; Leica Camera AG
    // is kept whole. When either part is empty the other is given without a stray space.
    const struct {
        const char* make;
        const char* model;
        const char* camera;
    } cases[] = {
        {"Canon", "Canon EOS R5", "Canon EOS R5"},
        {"NIKON CORPORATION", "NIKON D70", "NIKON D70"},
        {"OLYMPUS CORPORATION", "C8080WZ", "OLYMPUS C8080WZ"},
        {"OLYMPUS IMAGING CORP.", "E-M1", "OLYMPUS E-M1"},
        {"EASTMAN KODAK COMPANY", "KODAK CX7530 ZOOM DIGITAL CAMERA",
         "KODAK CX7530 ZOOM DIGITAL CAMERA"},
        {"Konica Minolta Camera, Inc.", "DiMAGE Z3", "Konica Minolta DiMAGE Z3"},
        {"SAMSUNG TECHWIN", "Digimax i50 MP3", "SAMSUNG Digimax i50 MP3"},
        {"PENTAX Corporation", "PENTAX K10D", "PENTAX K10D"},
        {"SONY", "ILCE-7M3", "SONY ILCE-7M3"},
        {"FUJIFILM", "FinePix E500", "FUJIFILM FinePix E500"},
        {"Leica Camera AG", "M11", "Leica Camera AG M11"},
        {"Canon", "Canonet", "Canon Canonet"},  // a word of the make, not the start of another
        {"", "Pixel 8", "Pixel 8"},
        {"Apple", "", "Apple"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cameraName(c.make, c.model), c.camera) << c.make << " / " << c.model;
    }
}

}  // namespace
}  // namespace quorlen
