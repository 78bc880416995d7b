#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "picturefiles/photograph.h"
#include "raster/geometry.h"

namespace quorlen {

// The colour labels that raw editors give (Lightroom's, darktable's and digiKam's five).
enum class ColourLabel { Red, Yellow, Green, Blue, Purple };

// Lower-case English names ("red", "purple"), in the order of the enumeration.
std::string_view colourLabelName(ColourLabel label);
// A label by its name in any letter case, "magenta" and "violet" for purple too.
std::optional<ColourLabel> colourLabelNamed(std::string_view name);

// What a photographer recorded about a photograph, from its EXIF and XMP and from an XMP
// sidecar beside it (which wins where both hold a value, as the raw editors do). Every field is
// empty where nothing holds it.
struct PhotoMetadata {
    // xmp:Rating: -1 for rejected, 0 to 5; a value outside that range counts as none.
    std::optional<int> rating;
    // Colour labels, each once, in the order of ColourLabel (darktable gives several).
    std::vector<ColourLabel> colourLabels;
    // xmp:Label as written ("Red", "To print"); empty when none.
    std::string labelText;
    std::string title;                  // dc:title (its default language)
    std::string description;            // dc:description, else the EXIF ImageDescription
    std::vector<std::string> keywords;  // dc:subject, in order
    // Lightroom's hierarchical keywords (lr:hierarchicalSubject), each a path of levels joined
    // by "|" as written ("People|Family|Anna"), in order.
    std::vector<std::string> hierarchicalKeywords;

    std::string camera;  // EXIF Make and Model, the make left out where the model repeats it
    std::string lens;    // EXIF LensModel (or the XMP aux:Lens)
    std::optional<double> exposureSeconds;  // ExposureTime
    std::optional<double> fNumber;          // FNumber
    std::optional<std::int32_t> iso;        // ISO speed
    std::optional<double> focalMm;          // FocalLength
    std::optional<std::int32_t> focal35Mm;  // FocalLengthIn35mmFilm
    // The photograph's size as it is shown (turned upright by its orientation), from its header.
    std::optional<SizePair> size;
    // The pictures an animation or image sequence holds; 1 for a still.
    std::int32_t frames = 1;

    // One line naming the file for each block or sidecar that was ignored ("IMG_1.xmp: the XMP
    // data is malformed, ignored").
    std::vector<std::string> warnings;
};

// A camera's name from its EXIF Make and Model, as people name it ("NIKON D70", not "NIKON
// CORPORATION NIKON D70"; "OLYMPUS C8080WZ").
std::string cameraName(std::string_view make, std::string_view model);

// A recorded text without the blanks and NULs that writers leave around it.
std::string trimmedField(std::string_view text);

// The keywords as a photograph's label shows them: the flat ones, then the last level of each
// hierarchical one that is not among them already (letter case aside).
std::vector<std::string> shownKeywords(const PhotoMetadata& metadata);
// Whether a photograph has the keyword `wanted`, in any letter case: a word without "|" is one
// of the flat keywords or the last level of a hierarchical one; a path ("People|Family") is a
// hierarchical keyword or the levels it begins with, whole levels only ("People|" takes every
// keyword under People).
bool hasKeyword(const PhotoMetadata& metadata, std::string_view wanted);

// Reads the metadata of a photograph file and of its sidecar (NAME.EXT.xmp first, else
// NAME.xmp, each also as .XMP) without decoding its picture, within the limits table. Never throws:
// what cannot be read is left empty, with a warning where a block or sidecar was damaged or
// hostile.
PhotoMetadata readPhotoMetadata(const std::string& path);

// The fields of one XMP packet or sidecar's text, with its one warning naming `source` instead
// when it is malformed, larger than the limits, declares a document type or entities, or more
// namespaces or properties than the limits allow.
PhotoMetadata xmpPacketMetadata(std::string_view packet, std::string_view source);

}  // namespace quorlen
