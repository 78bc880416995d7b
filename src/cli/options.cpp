/*
 * Turns the arguments of the compose command into a ComposeRequest and builds the help text from
 * the same option tables. readArguments first splits the words into options, values and paths,
 * asking takesValue which options take a value; parseComposeArguments then goes over the result
 * twice, once for the settings file and once for everything in order. An option is looked up among
 * the setting rows, then the shorthands, then the run's own options. Wrong options end in an Error
 * from usageError. The page range stays plain text until pageRange is given the number of pages.
 */
#include "cli/options.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "raster/error.h"
#include "strip/presets.h"
#include "strip/settingstable.h"
#include "strip/shippedpresets.h"

namespace quorlen::cli {
namespace {

// The order matters: parseComposeArguments uses a name's position here as the index into its list
// of SortOrder values, so "mtime" at 2 gives FileDate. Change both together.
constexpr std::array<std::string_view, 4> kSortNames{"name", "date", "mtime", "rating"};

// An empty third field marks an option that takes no value; takesValue and the help both go by it.
// A row alone only makes an option known and listed: without a branch of its own in
// parseComposeArguments it would be accepted and do nothing.
const std::array<RunOption, 13> kRunOptions{{
    {"-o", "--output", "FILE",
     "page files, by extension (strip.jpg); a name ending in .pdf writes one PDF of every page, "
     "each at the paper's size, with a link on every photograph opening its file; a folder not "
     "there is made"},
    {"--settings", "", "FILE",
     "settings saved by the window (Save settings...), or the name of a preset shipped with the "
     "program (listed below; a file of that name in the current folder is read instead); the "
     "options given beside it win"},
    {"--map", "", "",
     "with each page an HTML image map linking its photographs, the previous and next pages and "
     "index.html, which shows every page as a thumbnail (OUT-N.thumb.jpg); an index.html that "
     "no run wrote is left alone and the index written as OUT-index.html"},
    {"--sort", "", "ORDER",
     "name (natural), date (taken, else the file's), mtime (the file's) or rating (the best "
     "first, the rejected last)",
     kSortNames},
    {"--reverse", "", "", "the run in reverse order (after --sort)"},
    {"--min-rating", "", "N",
     "only the photographs rated at least N stars (0 to 5; unrated ones count as 0, rejected "
     "ones are always left out), from their XMP or its sidecar"},
    {"--colour-label", "--color-label", "LABELS",
     "only the photographs with one of these colour labels (red, yellow, green, blue, purple; "
     "several joined by commas)"},
    {"--keyword", "", "WORD",
     "only the photographs with this keyword (any letter case): a keyword or the last level of "
     "a hierarchical one, or with | a hierarchical path and what lies under it "
     "(People|Family); given more than once, with any of them"},
    {"--jobs", "", "N",
     "threads composing pages and decoding photographs, at most one a processor; more are "
     "taken as every processor (every processor)"},
    {"--pages", "", "A-B",
     "only these pages of the run (or one page N), numbered and named as in the whole run, to "
     "share a run between machines"},
    {"--page-count", "", "", "print the number of pages of the run, compose nothing"},
    {"--quiet", "", "", "no progress on standard error"},
    {"--help", "-h", "", "this help"},
}};

// An argument as the options' grammar reads it: an option with the value it takes (the next
// argument whatever it looks like, or what follows "=" in "--option=value"), or a path. Every
// argument after "--" is a path.
struct Argument {
    std::string option;  // empty for a path
    std::optional<std::string> value;
    bool needsValue = false;
    bool unknown = false;  // no option of the command
    std::string path;
};

const std::string kNoValue;

// Whether an option takes a value; nothing for a text that is no option.
std::optional<bool> takesValue(std::string_view option) {
    // The same search order as in parseComposeArguments, so that the table which decides whether a
    // value follows is also the one that receives it.
    if (const SettingRow* row = findSettingByOption(option)) {
        return !row->metavar.empty();
    }
    if (findShorthand(option) != nullptr) {
        return true;
    }
    for (const RunOption& o : kRunOptions) {
        if (option == o.option || (!o.alias.empty() && option == o.alias)) {
            return !o.metavar.empty();
        }
    }
    return std::nullopt;
}

std::vector<Argument> readArguments(const std::vector<std::string>& args) {
    std::vector<Argument> arguments;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& text = args[i];
        // A lone "-" is a path, and so is an empty argument.
        if (optionsEnded || !text.starts_with("-") || text.size() == 1) {
            Argument path;
            path.path = text;
            arguments.push_back(std::move(path));
            continue;
        }
        if (text == "--") {
            optionsEnded = true;
            continue;
        }
        Argument a;
        a.option = text;
        const auto equals = text.find('=');
        // Only long options are split, at the first "=": "--caption=a=b" has the value "a=b",
        // while "-o=x" stays whole and is looked up under that name.
        if (text.starts_with("--") && equals != std::string::npos) {
            a.option = text.substr(0, equals);
            a.value = text.substr(equals + 1);
        }
        const auto takes = takesValue(a.option);
        // An unknown option claims no value, so the word after it is read on its own;
        // parseComposeArguments refuses the run anyway.
        a.unknown = !takes;
        a.needsValue = takes.value_or(false);
        if (a.needsValue && !a.value && i + 1 < args.size()) {
            // Stepping i past the value keeps it from being read again as an option or path: "-o
            // --quiet" names a file "--quiet". When the option is the last argument the value
            // stays unset, and parseComposeArguments reports it.
            a.value = args[++i];
        }
        arguments.push_back(std::move(a));
    }
    return arguments;
}

[[noreturn]] void usageError(const std::string& message) {
    throw Error(message + " (see quorlen-cli --help)");
}

// Builds the middle of a usage message, such as: --sort takes name, date, mtime or rating, not
// "size".
std::string takes(std::string_view option, const std::string& allowed, std::string_view text) {
    return std::string(option) + " takes " + allowed + ", not \"" + std::string(text) + "\"";
}

std::int32_t number(const std::string& option, const std::string& text, std::int32_t lowest,
                    std::int32_t highest) {
    const auto value = parseInt32(text);
    if (!value) {
        usageError(option + " needs a whole number, not \"" + text + "\"");
    }
    if (*value < lowest || *value > highest) {
        usageError(option + " must be " + std::to_string(lowest) + " to " +
                   std::to_string(highest) + ", not " + text);
    }
    return *value;
}

// --jobs: a whole number from 1 on, at most the processors the process may use; more (however
// many digits) are taken as all of them, with `note` saying so.
int jobCount(const std::string& text, int processors, std::string& note) {
    const auto value = parseInt32(text);
    // Where parseInt32 gives no value but the text is all digits, the number is taken as too
    // large, not as malformed, and ends as every processor.
    const bool digits = !text.empty() && std::all_of(text.begin(), text.end(),
                                                     [](char c) { return c >= '0' && c <= '9'; });
    if (!value && !digits) {
        usageError("--jobs needs a whole number, not \"" + text + "\"");
    }
    if (value && *value < 1) {
        usageError("--jobs must be 1 or more, not " + text);
    }
    // Cleared for each --jobs, so an accepted count leaves no note from an earlier one. With 8
    // processors, "4" returns 4 without a note, and "12" returns 8 with one.
    note.clear();
    if (value && *value <= processors) {
        return *value;
    }
    const std::string count = std::to_string(processors);
    note = "--jobs " + text + ": this machine gives " + count +
           (processors == 1 ? " processor" : " processors") + "; using " + count;
    return processors;
}

void applyRow(const SettingRow& row, std::string_view option, StripSettings& settings,
              std::string_view text) {
    if (!setSetting(row, settings, text)) {
        usageError(takes(option, allowedValues(row), text));
    }
    // A row may set a second setting, written as "key=value". It is applied only after the
    // option's own value was accepted, and an option further along the command line can still
    // change it. The key must exist in the settings table, because the lookup's result is used
    // unchecked.
    if (!row.implies.empty()) {
        const auto equals = row.implies.find('=');
        setSetting(*findSettingByKey(row.implies.substr(0, equals)), settings,
                   row.implies.substr(equals + 1));
    }
}

void applyShorthand(const Shorthand& shorthand, StripSettings& settings, std::string_view text) {
    const auto pairs = shorthand.expand(text);
    // All pairs go into a copy first, so a text refused halfway leaves the caller's settings as
    // they were. When expand gives nothing, the loop runs over an empty list and the check after
    // it reports the text.
    StripSettings changed = settings;
    for (const auto& [key, value] : pairs.value_or(SettingPairs{})) {
        if (!setSetting(*findSettingByKey(key), changed, value)) {
            usageError(takes(shorthand.option, shorthand.allowed(), text));
        }
    }
    if (!pairs) {
        usageError(takes(shorthand.option, shorthand.allowed(), text));
    }
    settings = changed;
}

// Text broken into lines of at most `width` columns, each after `indent` blanks but the first.
std::string wrapped(std::string_view text, std::size_t indent, std::size_t width) {
    std::string out;
    // The caller has already filled the first line up to the indent, so counting starts there and
    // only later lines get the blanks.
    std::size_t column = indent;
    while (!text.empty()) {
        const auto space = text.find(' ');
        const std::string_view word = text.substr(0, space);
        text.remove_prefix(space == std::string_view::npos ? text.size() : space + 1);
        // A line may fill the width exactly. A word too long for any line is not cut; it stands
        // alone and runs over. The first word after the indent never causes a break, which would
        // leave an empty line.
        if (column > indent && column + 1 + word.size() > width) {
            out += '\n';
            out.append(indent, ' ');
            column = indent;
        } else if (column > indent) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
    }
    return out + "\n";
}

void addEntry(std::string& out, const std::string& head, const std::string& text) {
    constexpr std::size_t kTextColumn = 28;
    std::string line = "  " + head;
    // The text starts on the same line only if at least two blanks fit before it, that is for
    // heads of up to 24 characters. "-o, --output FILE" makes a line of 19 and gets 9 blanks; a
    // longer head has its text start on the next line, at the same column.
    line += line.size() + 1 < kTextColumn ? std::string(kTextColumn - line.size(), ' ')
                                          : "\n" + std::string(kTextColumn, ' ');
    out += line + wrapped(text, kTextColumn, 79);
}

std::string head(std::string_view option, std::string_view alias, std::string_view metavar) {
    std::string text(option);
    if (!alias.empty()) {
        text += ", " + std::string(alias);
    }
    return metavar.empty() ? text : text + " " + std::string(metavar);
}

std::string rowHelp(const SettingRow& row) {
    std::string text(row.help);
    // Only these grammars have their allowed values listed with each option; COLOUR and FONT are
    // explained once, at the end of usageText.
    switch (row.grammar) {
        case Grammar::Choice:
        case Grammar::Number:
        case Grammar::Resolution:
        case Grammar::Ratio:
            text += ": " + allowedValues(row);
            break;
        default:
            break;
    }
    if (row.showDefault) {
        text += " (" + settingText(row, commandLineDefaults()) + ")";
    }
    return text + " [" + std::string(row.key) + "]";
}

}  // namespace

// These values are both the base on which a settings file is read and the defaults that the help
// shows, so a change here changes both.
StripSettings commandLineDefaults() {
    StripSettings settings;
    settings.mapLinks = LinkStyle::Relative;
    return settings;
}

std::span<const RunOption> runOptions() {
    return kRunOptions;
}

ComposeRequest parseComposeArguments(const std::vector<std::string>& args, int processors) {
    ComposeRequest request;
    request.jobs = processors;
    const std::vector<Argument> arguments = readArguments(args);
    // A settings file comes first, so that the options given beside it win. It is found by the
    // same reading as every other option, so that an option's value is never taken for it.
    for (const Argument& a : arguments) {
        if (a.unknown) {
            break;  // the options are refused there, before any file is read
        }
        if (a.option == "--settings" && a.value) {
            request.settingsFile = settingsFileFor(*a.value);
            // Each file is read over the defaults, not over the file before it. With several
            // --settings the last one decides, and only its unknown settings are kept.
            request.unknownSettings.clear();
            request.settings = readPresetSettings(request.settingsFile, commandLineDefaults(),
                                                  &request.unknownSettings);
        }
    }
    // Options are applied in the order given, so a later one overrides an earlier one for the same
    // setting; keywords and paths add up instead.
    for (const Argument& a : arguments) {
        const std::string& option = a.option;
        if (option.empty()) {
            request.paths.push_back(a.path);
            continue;
        }
        if (a.unknown) {
            usageError("unknown option " + option +
                       " (a photograph whose name begins with \"-\" goes after \"--\")");
        }
        if (a.needsValue && !a.value) {
            usageError(option + " needs a value");
        }
        if (!a.needsValue && a.value) {
            usageError(option + " takes no value, not \"" + *a.value + "\"");
        }
        // Both sides are existing strings, so the reference binds to one of them without a copy;
        // kNoValue is there for that.
        const std::string& value = a.value ? *a.value : kNoValue;
        if (const SettingRow* row = findSettingByOption(option)) {
            // An option without a value of its own writes the fixed value its row holds.
            applyRow(*row, option, request.settings,
                     row->metavar.empty() ? row->flagValue : std::string_view(value));
        } else if (const Shorthand* shorthand = findShorthand(option)) {
            applyShorthand(*shorthand, request.settings, value);
        } else if (option == "-o" || option == "--output") {
            request.output = value;
        } else if (option == "--settings") {
            // read before the other options
        } else if (option == "--map") {
            request.map = true;
        } else if (option == "--sort") {
            const auto* it = std::find(kSortNames.begin(), kSortNames.end(), value);
            if (it == kSortNames.end()) {
                usageError(takes(option, "name, date, mtime or rating", value));
            }
            request.sort =
                std::array{SortOrder::Name, SortOrder::DateTaken, SortOrder::FileDate,
                           SortOrder::Rating}[static_cast<std::size_t>(it - kSortNames.begin())];
        } else if (option == "--min-rating") {
            request.picks.minRating = number(option, value, 0, 5);
        } else if (option == "--colour-label" || option == "--color-label") {
            const auto labels = colourLabelList(value);
            if (!labels) {
                usageError(
                    takes(option, "red, yellow, green, blue or purple, joined by commas", value));
            }
            request.picks.colourLabels = *labels;
        } else if (option == "--keyword") {
            if (value.empty()) {
                usageError("--keyword needs a word");
            }
            request.picks.keywords.push_back(value);
        } else if (option == "--reverse") {
            request.reverse = true;
        } else if (option == "--jobs") {
            request.jobs = jobCount(value, processors, request.jobsNote);
        } else if (option == "--pages") {
            // Kept as text because the number of pages is not known here; pageRange checks it.
            request.pageRange = value;
        } else if (option == "--page-count") {
            request.countOnly = true;
        } else if (option == "--quiet") {
            request.quiet = true;
        } else if (option == "--help" || option == "-h") {
            // Returns before the check for missing paths, so "--help" alone is enough. Mistakes in
            // options before it are still reported, and a settings file named anywhere has already
            // been read unless an unknown option stood before it.
            request.help = true;
            return request;
        }
    }
    if (request.paths.empty()) {
        usageError("no photographs given");
    }
    // Checked after the loop, so that the order of --map and --output makes no difference.
    if (request.map && request.output.ends_with(".pdf")) {
        usageError("--map writes image maps beside picture pages; a PDF holds its links itself");
    }
    return request;
}

// Pages count from 1 and both ends are included: of 10 pages, "3-5" gives 3 and 5, and "4" gives 4
// and 4. Anything past the last page is refused, not cut down, so with no pages at all every range
// fails.
std::pair<int, int> pageRange(const std::string& text, int pages) {
    const auto dash = text.find('-');
    const int first = number("--pages", text.substr(0, dash), 1, pages);
    if (dash == std::string::npos) {
        return {first, first};
    }
    const int last = number("--pages", text.substr(dash + 1), 1, pages);
    if (last < first) {
        usageError("--pages " + text + ": the first page is after the last");
    }
    return {first, last};
}

std::string closestCommand(std::string_view typed) {
    // Letters to change, add or take away (Levenshtein distance).
    const auto distance = [](std::string_view a, std::string_view b) {
        std::vector<std::size_t> row(b.size() + 1);
        for (std::size_t j = 0; j <= b.size(); ++j) {
            row[j] = j;
        }
        for (std::size_t i = 1; i <= a.size(); ++i) {
            // One row is enough for the table of distances: diagonal keeps the value that stood at
            // j - 1 before this pass overwrote it. For "compse" against "compose" the last cell
            // ends at 1, the one letter missing.
            std::size_t diagonal = row[0];
            row[0] = i;
            for (std::size_t j = 1; j <= b.size(); ++j) {
                const std::size_t above = row[j];
                row[j] = std::min(
                    {row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
                diagonal = above;
            }
        }
        return row[b.size()];
    };
    std::string best;
    std::size_t bestDistance = 3;  // further off is no likely typo
    for (const std::string_view command : {"compose", "convert", "formats"}) {
        // Up to two changes count as a typo. Since the comparison is strict, the earlier command
        // wins a tie; with nothing close enough the result is empty.
        if (const std::size_t d = distance(typed, command); d < bestDistance) {
            best = command;
            bestDistance = d;
        }
    }
    return best;
}

std::string usageText() {
    std::string text =
        "usage: quorlen-cli convert IN OUT\n"
        "       quorlen-cli --version\n"
        "       quorlen-cli formats\n"
        "       quorlen-cli compose [options] [--] PATH...\n"
        "\n"
        "compose takes photographs (JPEG, HEIC/HEIF, AVIF, WebP, JPEG XL, camera raw)\n"
        "and folders of them (one level deep) and writes every page of the run as\n"
        "OUT-1.EXT, OUT-2.EXT, ...; after \"--\" every argument is a photograph or folder.\n"
        "An option's value is the argument after it, whatever it begins with, or is\n"
        "joined to a long option by \"=\" (--caption=TEXT).\n"
        "\n"
        "Options of the run:\n";
    for (const RunOption& o : kRunOptions) {
        addEntry(text, head(o.option, o.alias, o.metavar), std::string(o.help));
    }
    text += "\nSettings, with their defaults and their names in a settings file:\n";
    for (const SettingRow& row : settingRows()) {
        if (!row.option.empty()) {
            addEntry(text, head(row.option, row.alias, row.metavar), rowHelp(row));
        }
        // Outside the test for an option on purpose: a shorthand is listed after the row its
        // afterKey names even when that row can only be set in a settings file.
        for (const Shorthand& s : shorthands()) {
            if (s.afterKey == row.key) {
                addEntry(text, head(s.option, "", s.metavar),
                         std::string(s.help) + ": " + s.allowed());
            }
        }
    }
    text += "\n";
    text += "Presets shipped with the program, for --settings NAME:\n";
    const std::vector<ShippedPreset> presets = shippedPresets();
    if (presets.empty()) {
        text += "  none are installed\n";
    }
    for (const ShippedPreset& preset : presets) {
        addEntry(text, preset.name, preset.title);
    }
    text += "\n";
    text += wrapped("COLOUR is " + allowedValues(*findSettingByKey("background")) + ".", 0, 79);
    text += wrapped("FONT is " + allowedValues(*findSettingByKey("text-font")) +
                        "; the parts left out keep their value.",
                    0, 79);
    text += "\n";
    text += wrapped(
        "Exit status: 0 when every photograph was placed; 3 when some could not be read (each is "
        "named on standard error, its cell left empty) or were damaged (each is named with what "
        "is wrong and placed as far as its data goes); 1 when a file cannot be written, "
        "nothing can be composed or an option is wrong; 2 when the command is missing or "
        "unknown. convert ends with 3 too when its photograph is damaged (named with what is "
        "wrong and written as far as its data goes).",
        0, 79);
    return text;
}

}  // namespace quorlen::cli
