/*
 * Turns the label and caption templates that users type into lines of literal text and fields, and
 * fills those lines with values. labelTemplateOf and captionTemplateOf decide whether the settings
 * call for a template at all. The TextTemplate constructor then does all the parsing and checking,
 * throwing Error on a bad template, so fill has nothing left to reject. fill asks its callback for
 * each field's value; photoFieldValue and captionFieldValue work out such values from the facts
 * they are given. An empty string means "no value" throughout: fill leaves such a field out
 * together with the text that belongs to it.
 */
#include "compose/labeltemplate.h"

#include <QDateTime>
#include <QTimeZone>
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "raster/error.h"

namespace quorlen {
namespace {

// A name added here also needs a branch in photoFieldValue: without one it parses, then fills as
// empty. "color" has to stay last, because the listed fields are taken as all but the final entry.
// The array's size must match the names, since a spare entry would be an empty name that "{}"
// matches.
constexpr std::array<std::string_view, 21> kLabelFields{
    "name",   "stem",     "folder",      "serial", "date",   "filedate", "camera",
    "lens",   "exposure", "aperture",    "iso",    "focal",  "width",    "height",
    "frames", "title",    "description", "rating", "colour", "keywords", "color"};
// "color" is accepted as a spelling of "colour" but not listed.
constexpr std::size_t kListedLabelFields = kLabelFields.size() - 1;
// Each name is answered by a branch in captionFieldValue. captionTemplateOf also looks here to
// tell a template from plain text, so a new name changes how captions that already hold it in
// braces are drawn.
constexpr std::array<std::string_view, 10> kCaptionFields{
    "folder", "count", "first-date", "last-date", "page",
    "pages",  "film",  "camera",     "iso",       "title"};
// strftime's conversions that stand for a part of a date or time, and "%%".
constexpr std::string_view kDateConversions = "aAbBcCdDeFgGhHIjklmMpRSTuUVwWxXyYzZ%";

std::span<const std::string_view> fieldsOf(TemplateKind kind) {
    if (kind == TemplateKind::Label) {
        return std::span(kLabelFields).first(kListedLabelFields);
    }
    return kCaptionFields;
}

bool knownField(TemplateKind kind, std::string_view name) {
    if (kind == TemplateKind::Label) {
        return std::ranges::find(kLabelFields, name) != kLabelFields.end();
    }
    return std::ranges::find(kCaptionFields, name) != kCaptionFields.end();
}

// The constructor refuses a form after ":" for other names, so a new date field has to be added
// here as well as to its list, and its value has to go through dateField for the form to count.
bool takesDateForm(std::string_view name) {
    return name == "date" || name == "filedate" || name == "first-date" || name == "last-date";
}

std::string_view whose(TemplateKind kind) {
    return kind == TemplateKind::Label ? "The label template" : "The caption";
}

// Runs while the template is parsed, because strftime's behaviour is undefined for a conversion it
// does not know. Text outside conversions passes unchecked, and so does an empty form.
void checkDateForm(const std::string& form, TemplateKind kind) {
    for (std::size_t i = 0; i < form.size(); ++i) {
        if (form[i] != '%') {
            continue;
        }
        // Keeps where the conversion began and steps past its "%", so that the message can quote
        // it whole: "%Q", or "%EQ" with a modifier. In "%%" the second sign is consumed here and
        // does not open another conversion.
        const std::size_t percent = i++;
        if (i < form.size() && (form[i] == 'E' || form[i] == 'O')) {
            ++i;  // the locale's alternative forms
        }
        // A form that ends in "%" or "%E" runs off its end here; substr then quotes just what
        // there is.
        if (i >= form.size() || kDateConversions.find(form[i]) == std::string_view::npos) {
            const std::string conversion = form.substr(percent, i + 1 - percent);
            throw Error(std::string(whose(kind)) + " has a date form \"" + conversion +
                        "\" that is none: dates take %Y, %m, %d, %H, %M, %S, %b, %a and the "
                        "other forms of strftime");
        }
    }
}

// Trims a number written with one decimal: "5.6", "8", "4.3".
std::string oneDecimal(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    std::string out = text;
    if (out.ends_with(".0")) {
        out.resize(out.size() - 2);
    }
    return out;
}

std::string joined(const std::vector<std::string>& words, std::string_view separator) {
    std::string out;
    for (const std::string& w : words) {
        if (!out.empty()) {
            out += separator;
        }
        out += w;
    }
    return out;
}

// An empty format, from "{date}" or "{date:}", falls back to dateLabel. No date gives an empty
// value, which fill leaves out.
std::string dateField(const std::optional<DateTaken>& date, const std::string& format) {
    if (!date) {
        return {};
    }
    return format.empty() ? dateLabel(*date) : formattedDate(*date, format);
}

// The text between two fields: what belongs to the field before it, the separator, and what
// belongs to the field after it. The separator is the first run of blanks and punctuation that
// holds a mark ("·", ",", "–", ...); text without one is all separator.
struct Joint {
    std::string before, separator, after;
};

// Blanks: the space, the tab and the no-break space; the length of the one at `at`, else 0.
std::size_t blankAt(const std::string& text, std::size_t at) {
    if (at < text.size() && (text[at] == ' ' || text[at] == '\t')) {
        return 1;
    }
    // The no-break space is two bytes in UTF-8, hence the 2. `at` may equal the size, where
    // nothing matches, but past it compare throws std::out_of_range.
    return text.compare(at, 2, "\u00A0") == 0 ? 2 : 0;
}

// For " s · ISO " the mark is "·": the space before it joins the separator, giving " s", " · " and
// "ISO ". If the field after is missing, its "ISO " goes with it while " s" stays with the value
// it follows. The three pieces put together are the text again.
Joint splitAtSeparator(const std::string& text) {
    // Marks that stand between two things; a colon or a slash only before a blank or the end
    // ("12:30" and "1/2" are words), a hyphen only between blanks.
    static constexpr std::string_view kMarks[] = {"·", "•", "–", "—", ",", ";", "|"};
    // Gives the mark's length in bytes, or 0 when none starts at `at`. The marks outside ASCII
    // take several bytes, so callers must step by this length and not by one.
    const auto markAt = [&text](std::size_t at) -> std::size_t {
        for (const std::string_view mark : kMarks) {
            if (text.compare(at, mark.size(), mark) == 0) {
                return mark.size();
            }
        }
        if ((text[at] == ':' || text[at] == '/') &&
            (at + 1 == text.size() || blankAt(text, at + 1) > 0)) {
            return 1;
        }
        if (text[at] == '-' && at > 0 && blankAt(text, at - 1) > 0 && blankAt(text, at + 1) > 0) {
            return 1;
        }
        return 0;
    };
    // The run of blanks and marks from `begin` on.
    const auto runFrom = [&](std::size_t end) {
        for (bool more = true; more && end < text.size();) {
            // At most one of the two lengths is above zero at any place, so the greater is the one
            // that matched. A step of zero ends the run, which lets several marks in a row, such
            // as ", – ", count as one separator.
            const std::size_t step = std::max(blankAt(text, end), markAt(end));
            more = step > 0;
            end += step;
        }
        return end;
    };
    // Only the first mark splits the text. Later ones outside its run stay in `after` and belong
    // to the next field.
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (markAt(at) > 0) {
            std::size_t begin = at;
            while (begin > 0 && (text[begin - 1] == ' ' || text[begin - 1] == '\t')) {
                --begin;
            }
            const std::size_t end = runFrom(at);
            return {text.substr(0, begin), text.substr(begin, end - begin), text.substr(end)};
        }
    }
    // No mark: the blanks are the separator, a word before them goes with the field before
    // ("{iso} photographs {title}"), a word after them with the field after ("{a} ({b})").
    std::size_t first = 0;
    while (first < text.size() && blankAt(text, first) == 0) {
        ++first;
    }
    // Text without a blank, such as the "x" in "{width}x{height}", is all separator, so it goes
    // when either side is empty.
    if (first == text.size()) {
        return {{}, text, {}};
    }
    // `last` ends up just past the final blank, so words between the first and last blanks count
    // as separator: "s by (" gives "s", " by " and "(".
    std::size_t last = first;
    for (std::size_t at = first; at < text.size();) {
        if (const std::size_t blank = blankAt(text, at); blank > 0) {
            at += blank;
            last = at;
        } else {
            ++at;
        }
    }
    return {text.substr(0, first), text.substr(first, last - first), text.substr(last)};
}

// Text that holds no letter or digit ("[", "(", "» "): before a line's first field and after its
// last, such text frames the whole line. Other text there ("ISO ", " s") belongs to its field.
bool framesTheLine(const std::string& text) {
    return std::ranges::none_of(text, [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return std::isalnum(u) != 0 || u >= 0x80;
    });
}

}  // namespace

// Walks the text once, gathering literal characters until a field or a line break closes them.
// There is a line from the start, so even an empty template has one. Throws Error at the first
// fault it meets.
TextTemplate::TextTemplate(std::string_view text, TemplateKind kind) {
    m_lines.emplace_back();
    std::string literal;
    // Stores a literal only when it holds something. As it is called only before a field, at a
    // line break and at the end, two literals never stand side by side in a line; fill relies on
    // this to find a field's neighbours by index.
    const auto endLiteral = [&] {
        if (!literal.empty()) {
            m_lines.back().push_back({false, std::move(literal), {}});
            literal.clear();
        }
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        // A caption is one line: its backslashes are its own.
        if (kind == TemplateKind::Label && c == '\\' && (next == 'n' || next == '\\')) {
            // Skips the second character of the pair while `c` and `next` keep their values, so
            // "\n" still meets the line-break test below. A doubled backslash adds one and goes
            // on, so that an "n" after it stays a plain letter.
            ++i;
            if (next == '\\') {
                literal += '\\';
                continue;
            }
        }
        if ((kind == TemplateKind::Label && c == '\\' && next == 'n') || c == '\n') {
            endLiteral();
            m_lines.emplace_back();
            continue;
        }
        // Doubled braces have to be taken before single ones are read as fields. "{{{name}}}"
        // gives a literal "{", the field, then a literal "}".
        if ((c == '{' || c == '}') && next == c) {
            literal += c;
            ++i;
            continue;
        }
        if (c == '}') {
            throw Error(std::string(whose(kind)) +
                        " has a \"}\" that closes no field (write \"}}\" for the brace itself)");
        }
        if (c != '{') {
            literal += c;
            continue;
        }
        // The first "}" ends the field, so a date form cannot hold one.
        const std::size_t close = text.find('}', i + 1);
        if (close == std::string_view::npos) {
            throw Error(std::string(whose(kind)) +
                        " has a \"{\" without its \"}\" (write \"{{\" for the brace itself)");
        }
        const std::string_view inside = text.substr(i + 1, close - i - 1);
        // Only the first colon divides name from form: "{date:%H:%M}" is the field "date" with the
        // form "%H:%M".
        const std::size_t colon = inside.find(':');
        Part field{true, std::string(inside.substr(0, colon)), {}};
        if (!knownField(kind, field.text)) {
            throw Error(std::string(whose(kind)) + " names \"{" + std::string(inside) +
                        "}\", which is not one of its fields: " + templateFieldList(kind));
        }
        if (colon != std::string_view::npos) {
            if (!takesDateForm(field.text)) {
                throw Error(std::string(whose(kind)) + "'s field \"{" + std::string(inside) +
                            "}\" takes no form after \":\"; only dates do");
            }
            field.format = std::string(inside.substr(colon + 1));
            checkDateForm(field.format, kind);
        }
        // From here on the field goes by one name, so photoFieldValue needs no second branch and
        // uses() has to be asked for "colour".
        if (field.text == "color") {
            field.text = "colour";
        }
        endLiteral();
        m_lines.back().push_back(std::move(field));
        i = close;
    }
    endLiteral();
    // Counted after parsing, so a break at the very end counts too: a label of two lines closed by
    // "\n" has three and is refused.
    const std::size_t most = kind == TemplateKind::Label ? 2 : 1;
    if (m_lines.size() > most) {
        throw Error(kind == TemplateKind::Label
                        ? "The label template has more than two lines"
                        : "The caption is one line: it cannot hold a line break");
    }
}

bool TextTemplate::uses(std::string_view name) const {
    return std::ranges::any_of(m_lines, [name](const Line& line) {
        return std::ranges::any_of(line,
                                   [name](const Part& p) { return p.field && p.text == name; });
    });
}

bool TextTemplate::hasFields() const {
    return std::ranges::any_of(m_lines, [](const Line& line) {
        return std::ranges::any_of(line, [](const Part& p) { return p.field; });
    });
}

// False means photoFieldValue can fill every field of the template without metadata. The list has
// to stay in step with the branches above that function's null check.
bool TextTemplate::usesRecordedFields() const {
    // The fields photoFieldValue fills in before it looks at the metadata.
    static constexpr std::string_view kFileFields[] = {"name",   "stem", "folder",
                                                       "serial", "date", "filedate"};
    return std::ranges::any_of(m_lines, [](const Line& line) {
        return std::ranges::any_of(line, [](const Part& p) {
            return p.field && std::ranges::find(kFileFields, p.text) == std::end(kFileFields);
        });
    });
}

// Gives one string for each line of the template, empty when none of a line's fields has a value,
// so a result's place still tells its line. A line without fields comes out as typed.
std::vector<std::string> TextTemplate::fill(const Values& value) const {
    std::vector<std::string> out;
    for (const Line& line : m_lines) {
        std::vector<std::string> values(line.size());
        std::vector<std::size_t> fields;
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (line[i].field) {
                // Each field is asked for once, in order, before any text is put together, as the
                // text round a field depends on which others are empty.
                values[i] = value(line[i]);
                fields.push_back(i);
            }
        }
        std::string text;
        if (fields.empty()) {
            for (const Part& p : line) {
                text += p.text;
            }
            out.push_back(std::move(text));
            continue;
        }
        // The text between two fields splits at its separator: what comes before it goes with
        // the field before, what comes after with the field after. Text before the first field
        // goes with it, and after the last with that one.
        const auto between = [&line](std::size_t at) {
            return at < line.size() && !line[at].field ? splitAtSeparator(line[at].text) : Joint{};
        };
        // A line's literals are never adjacent, so whatever precedes the first field is line[0]
        // alone, and whatever follows the last is the single part after it.
        const std::size_t firstField = fields.front(), lastField = fields.back();
        const std::string prefix = firstField > 0 ? line[0].text : std::string();
        const std::string suffix =
            lastField + 1 < line.size() ? line[lastField + 1].text : std::string();
        // "[" and "]" round the whole line stay with whichever fields are shown.
        const bool framed =
            !prefix.empty() && !suffix.empty() && framesTheLine(prefix) && framesTheLine(suffix);
        std::optional<std::size_t> previous;
        for (const std::size_t f : fields) {
            if (values[f].empty()) {
                continue;
            }
            // The first value shown. When fields before it were empty, it brings only the text
            // that is its own: "{camera} ({lens})" without a camera starts with "(".
            if (!previous) {
                if (f == firstField || framed) {
                    text += prefix;
                }
                if (f != firstField) {
                    text += between(f - 1).after;
                }
            } else {
                // With fields skipped in between, the separator after the previous value serves
                // for the whole gap. "{camera} · {lens} · {iso}" without a lens gives the camera,
                // one " · " and the speed, not two dots.
                const Joint after = between(*previous + 1);
                if (f == *previous + 2 && !line[*previous + 1].field) {
                    text += line[*previous + 1].text;  // neighbours: their text whole
                } else {
                    text += after.before + after.separator + between(f - 1).after;
                }
            }
            text += values[f];
            previous = f;
        }
        // Later fields were all empty: the last value keeps the text that belongs to it, but the
        // separator is dropped so that the line does not end in one.
        if (previous && *previous != lastField) {
            text += between(*previous + 1).before;
        }
        if (previous && (*previous == lastField || framed)) {
            text += suffix;
        }
        out.push_back(std::move(text));
    }
    return out;
}

// Written for the error message about an unknown field, so it follows the listed names and leaves
// out the accepted spelling "color".
std::string templateFieldList(TemplateKind kind) {
    std::string list;
    for (const std::string_view name : fieldsOf(kind)) {
        list += (list.empty() ? "{" : ", {") + std::string(name) + "}";
    }
    return list + (kind == TemplateKind::Label ? ", {date:FORMAT}, {filedate:FORMAT}"
                                               : ", {first-date:FORMAT}, {last-date:FORMAT}");
}

// Parses the template at each call and throws Error when it is malformed. Nothing is returned when
// the label is of another sort.
std::optional<TextTemplate> labelTemplateOf(const StripSettings& settings) {
    if (settings.label != PhotoLabel::Template) {
        return std::nullopt;
    }
    return TextTemplate(settings.labelTemplate, TemplateKind::Label);
}

std::optional<TextTemplate> captionTemplateOf(const StripSettings& settings) {
    if (!settings.addCaption) {
        return std::nullopt;
    }
    // A caption that names none of the page's fields is drawn exactly as typed, braces and all,
    // as it always was ("Team {A}").
    const std::string& caption = settings.caption;
    bool namesAField = false;
    // Tries the text after each "{" up to the next ":" or "}". One known name makes the whole
    // caption a template with its strict rules: "Team {A}" is drawn as typed, but "Team {A},
    // {page}" throws over "{A}".
    for (std::size_t open = caption.find('{'); open != std::string::npos && !namesAField;
         open = caption.find('{', open + 1)) {
        const std::size_t end = caption.find_first_of(":}", open + 1);
        namesAField = end != std::string::npos &&
                      knownField(TemplateKind::Caption,
                                 std::string_view(caption).substr(open + 1, end - open - 1));
    }
    if (!namesAField) {
        return std::nullopt;
    }
    return TextTemplate(caption, TemplateKind::Caption);
}

// Parses both templates only for the Error they may throw; the results are dropped.
void checkTemplates(const StripSettings& settings) {
    labelTemplateOf(settings);
    captionTemplateOf(settings);
}

std::string exposureText(double seconds) {
    // Written as !(seconds > 0) so that NaN is caught along with zero and negative times.
    if (!(seconds > 0) || !std::isfinite(seconds)) {
        return {};
    }
    if (seconds < 1) {
        const double reciprocal = 1 / seconds;
        const double whole = std::round(reciprocal);
        // Cameras write fast speeds as 1/N; slow ones in tenths (0.3 s, 0.6 s).
        if (seconds < 0.25 || std::abs(reciprocal - whole) < 0.005 * whole) {
            return "1/" + oneDecimal(whole) + " s";
        }
    }
    return oneDecimal(seconds) + " s";
}

std::string apertureText(double fNumber) {
    if (!(fNumber > 0) || !std::isfinite(fNumber)) {
        return {};
    }
    return "f/" + oneDecimal(fNumber);
}

std::string focalText(std::optional<double> mm, std::optional<std::int32_t> equivalentMm) {
    const bool focal = mm && *mm > 0 && std::isfinite(*mm);
    const bool equivalent = equivalentMm && *equivalentMm > 0;
    if (!focal) {
        return equivalent ? std::to_string(*equivalentMm) + " mm equiv." : std::string();
    }
    std::string text = oneDecimal(*mm) + " mm";
    // The equivalent is left out when it would repeat the focal length: 50 and 50 give "50 mm",
    // 4.3 and 26 give "4.3 mm (26 mm equiv.)".
    if (equivalent && std::to_string(*equivalentMm) != oneDecimal(*mm)) {
        text += " (" + std::to_string(*equivalentMm) + " mm equiv.)";
    }
    return text;
}

// A rating of 0 gives an empty text, so its field drops out of the label; ratings above 5 still
// show five stars.
std::string ratingStars(int rating) {
    if (rating < 0) {
        return "✕ Rejected";
    }
    std::string stars;
    for (int i = 0; i < std::min(rating, 5); ++i) {
        stars += "★";
    }
    return stars;
}

std::string colourLabelText(const PhotoMetadata& metadata) {
    // Without any recognised colour, the label's own text is shown instead.
    if (metadata.colourLabels.empty()) {
        return metadata.labelText;
    }
    std::vector<std::string> names;
    for (const ColourLabel label : metadata.colourLabels) {
        std::string name(colourLabelName(label));  // "red" written as a name: "Red"
        name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
        names.push_back(std::move(name));
    }
    return joined(names, ", ");
}

std::string dateTakenLabel(const DateTaken& date) {
    return dateLabel(date) + (date.fromFile ? " (file)" : "");
}

std::string formattedDate(const DateTaken& date, const std::string& format) {
    // Adds the offset to the instant and reads the sum as UTC, which gives the clock time where
    // the photograph was taken whatever this computer's zone: 10:00 UTC with an offset of 7200 s
    // reads 12:00.
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(
        date.micros / 1000 + std::int64_t{date.offsetSeconds} * 1000, QTimeZone::utc());
    const QDate day = when.date();
    const QTime time = when.time();
    std::tm parts{};
    parts.tm_year = day.year() - 1900;
    parts.tm_mon = day.month() - 1;
    parts.tm_mday = day.day();
    parts.tm_hour = time.hour();
    parts.tm_min = time.minute();
    parts.tm_sec = time.second();
    // Qt counts Monday as 1 to Sunday as 7, while std::tm wants Sunday as 0; the remainder changes
    // only Sunday. The year, month and day of the year above and below are shifted to std::tm's
    // origins likewise.
    parts.tm_wday = day.dayOfWeek() % 7;
    parts.tm_yday = day.dayOfYear() - 1;
    parts.tm_isdst = 0;
    // "%z" is written from this offset. The zone's name is empty, so "%Z" writes nothing.
    parts.tm_gmtoff = date.offsetSeconds;
    parts.tm_zone = "";
    // A form may write more than a line can show; what cannot be written whole in a few
    // kilobytes is left out, as a field without a value is.
    for (std::size_t room = 256; room <= 16384; room *= 4) {
        std::string text(room, '\0');
        const std::size_t written = std::strftime(text.data(), room, format.c_str(), &parts);
        // strftime returns 0 both when the buffer is too small and when the form writes nothing,
        // as "%Z" does here. The two cannot be told apart, so such a form runs through the sizes
        // 256, 1024, 4096 and 16384 and ends as empty.
        if (written > 0 || format.empty()) {
            text.resize(written);
            return text;
        }
    }
    return {};
}

std::string photoFieldValue(const TextTemplate::Part& field, const PhotoFacts& facts) {
    const std::string& name = field.text;
    const std::filesystem::path path(facts.path);
    if (name == "name") {
        return path.filename().string();
    }
    if (name == "stem") {
        return path.stem().string();
    }
    if (name == "folder") {
        // The name of the folder alone: "/photos/rome/a.jpg" gives "rome", and a bare "a.jpg"
        // gives an empty value.
        return path.parent_path().filename().string();
    }
    if (name == "serial") {
        return std::to_string(facts.serial);
    }
    if (name == "date") {
        // A file's time is no capture time: without one the field is empty.
        return facts.date.fromFile ? std::string() : dateField(facts.date, field.format);
    }
    if (name == "filedate") {
        // When `date` itself came from the file it is the file's date; otherwise `fileDate` is
        // used, which may be missing.
        return dateField(facts.date.fromFile ? std::optional(facts.date) : facts.fileDate,
                         field.format);
    }
    // Fields answered above need no metadata; those below are empty without it. Moving a branch
    // across this line means changing kFileFields in usesRecordedFields too.
    if (facts.metadata == nullptr) {
        return {};
    }
    const PhotoMetadata& m = *facts.metadata;
    if (name == "camera") {
        return m.camera;
    }
    if (name == "lens") {
        return m.lens;
    }
    if (name == "exposure") {
        return m.exposureSeconds ? exposureText(*m.exposureSeconds) : std::string();
    }
    if (name == "aperture") {
        return m.fNumber ? apertureText(*m.fNumber) : std::string();
    }
    if (name == "iso") {
        return m.iso && *m.iso > 0 ? "ISO " + std::to_string(*m.iso) : std::string();
    }
    if (name == "focal") {
        return focalText(m.focalMm, m.focal35Mm);
    }
    if (name == "width" || name == "height") {
        if (!m.size) {
            return {};
        }
        return std::to_string(name == "width" ? m.size->width : m.size->height);
    }
    if (name == "frames") {
        return std::to_string(m.frames);
    }
    if (name == "title") {
        return m.title;
    }
    if (name == "description") {
        return m.description;
    }
    if (name == "rating") {
        return m.rating ? ratingStars(*m.rating) : std::string();
    }
    if (name == "colour") {
        return colourLabelText(m);
    }
    if (name == "keywords") {
        return joined(shownKeywords(m), ", ");
    }
    return {};
}

std::string captionFieldValue(const TextTemplate::Part& field, const CaptionFacts& facts) {
    const std::string& name = field.text;
    if (name == "folder") {
        return facts.folder;
    }
    if (name == "count") {
        return std::to_string(facts.count);
    }
    if (name == "first-date") {
        return dateField(facts.firstDate, field.format);
    }
    if (name == "last-date") {
        return dateField(facts.lastDate, field.format);
    }
    if (name == "page") {
        return std::to_string(facts.page);
    }
    if (name == "pages") {
        return std::to_string(facts.pages);
    }
    if (name == "film") {
        return facts.film;
    }
    if (name == "camera") {
        return facts.camera;
    }
    if (name == "iso") {
        // A scan records the scanner's speed, if any: the film's name says what the roll was.
        const std::optional<std::int32_t> iso =
            facts.iso && *facts.iso > 0 ? facts.iso : filmSpeed(facts.film);
        return iso ? "ISO " + std::to_string(*iso) : std::string();
    }
    if (name == "title") {
        return facts.title;
    }
    return {};
}

// Finds a speed as a word of two to five digits with at most one letter after them, and the last
// such word wins: "100 Pan 400X" gives 400. A word like "160AB" or "X5" gives none.
std::optional<std::int32_t> filmSpeed(std::string_view film) {
    std::optional<std::int32_t> speed;
    std::size_t i = 0;
    while (i < film.size()) {
        while (i < film.size() && (film[i] == ' ' || film[i] == '\t')) {
            ++i;
        }
        const std::size_t start = i;
        while (i < film.size() && film[i] != ' ' && film[i] != '\t') {
            ++i;
        }
        const std::string_view word = film.substr(start, i - start);
        std::size_t digits = 0;
        while (digits < word.size() && word[digits] >= '0' && word[digits] <= '9') {
            ++digits;
        }
        const std::size_t rest = word.size() - digits;
        const bool letter = rest == 1 && std::isalpha(static_cast<unsigned char>(word.back())) != 0;
        // The limit of five digits keeps the value at 99999 or less, so the sum below cannot
        // overflow.
        if (digits >= 2 && digits <= 5 && (rest == 0 || letter)) {
            std::int32_t value = 0;
            for (std::size_t d = 0; d < digits; ++d) {
                value = value * 10 + (word[d] - '0');
            }
            speed = value;
        }
    }
    return speed;
}

}  // namespace quorlen
