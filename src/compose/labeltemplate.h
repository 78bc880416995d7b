#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "picturefiles/metadata.h"
#include "picturefiles/photograph.h"
#include "strip/stripsettings.h"

namespace quorlen {

// Which fields a template may name: a photograph's label, or a page's caption.
enum class TemplateKind { Label, Caption };

// A text with fields in braces ("{stem} · {exposure}"), parsed once and filled in for each
// photograph or page. "\n" (a backslash and n, or a line break) starts a second line; "{{" and
// "}}" stand for braces. A field that has no value is left out together with the separator that
// joins it to its neighbours, so that no " ·  · " is left.
class TextTemplate {
public:
    // Throws Error naming the fault and, for an unknown field, the fields there are.
    TextTemplate(std::string_view text, TemplateKind kind);

    struct Part {
        bool field = false;
        std::string text;    // the literal text, or the field's name
        std::string format;  // after ':' in "{date:%Y}"; empty for the field's own form
    };
    using Line = std::vector<Part>;
    const std::vector<Line>& lines() const { return m_lines; }

    // True when a part of any line is the field `name`.
    bool uses(std::string_view name) const;
    // True when the text has any field at all (a caption without one is drawn as it is).
    bool hasFields() const;
    // True when a field is filled in from what the photograph records (its EXIF or XMP), not
    // from its file's name, place in the list or date.
    bool usesRecordedFields() const;

    // Each line with its fields filled in by `value` (the text of a field, empty when the
    // photograph or page has none) and empty fields left out with their separators. A line
    // that comes out empty stays, as an empty text.
    using Values = std::function<std::string(const Part& field)>;
    std::vector<std::string> fill(const Values& value) const;

private:
    std::vector<Line> m_lines;
};

// The fields a template of that kind may name, as "{name}, {stem}, ..." for messages.
std::string templateFieldList(TemplateKind kind);

// What a photograph's label is filled in from.
struct PhotoFacts {
    std::string path;
    std::int32_t serial = 0;  // its place in the list, from 1
    DateTaken date;           // when it was taken, else its file's date (marked `fromFile`)
    const PhotoMetadata* metadata = nullptr;
    // The file's modification time, for {filedate} when `date` is a capture time.
    std::optional<DateTaken> fileDate;
};
std::string photoFieldValue(const TextTemplate::Part& field, const PhotoFacts& facts);

// What a page's caption is filled in from.
struct CaptionFacts {
    std::string folder;  // the folder of the page's first photograph
    std::int32_t count = 0;
    std::optional<DateTaken> firstDate, lastDate;  // of the capture times recorded
    std::int32_t page = 0, pages = 0;
    // The roll's details for an index print: the film as the settings name it, the camera and
    // speed recorded in the run's first photograph, and the run's own title.
    std::string film;
    std::string camera;
    std::optional<std::int32_t> iso;
    std::string title;
};
std::string captionFieldValue(const TextTemplate::Part& field, const CaptionFacts& facts);

// The speed a film's name gives ("Portra 400", "Cinestill 800T"): its last word that is a
// number of two to five digits, with at most one letter after it; nothing when it has none.
std::optional<std::int32_t> filmSpeed(std::string_view film);

// The label template when labels are filled in from it; nothing for the other labels.
std::optional<TextTemplate> labelTemplateOf(const StripSettings& settings);
// The caption as a template when it is added and names fields; nothing for a caption drawn as
// it is typed.
std::optional<TextTemplate> captionTemplateOf(const StripSettings& settings);
// Throws Error naming the fault when either template the settings use is none.
void checkTemplates(const StripSettings& settings);

// The forms the fields are written in.
std::string exposureText(double seconds);  // "1/250 s", "0.3 s", "2 s"
std::string apertureText(double fNumber);  // "f/5.6", "f/8"
std::string focalText(std::optional<double> mm, std::optional<std::int32_t> equivalentMm);
std::string ratingStars(int rating);  // "★★★" for 3, "✕ Rejected" for -1, "" for 0
std::string colourLabelText(const PhotoMetadata& metadata);  // "Red", "Red, Blue", "To print"
// The "Date taken" label's text: the date as dateLabel writes it, and for a file's time standing
// in where no capture time is recorded, " (file)" after it.
std::string dateTakenLabel(const DateTaken& date);
// A date in a strftime-like form ("%Y-%m-%d %H:%M") at the clock time it was recorded in.
std::string formattedDate(const DateTaken& date, const std::string& format);

}  // namespace quorlen
