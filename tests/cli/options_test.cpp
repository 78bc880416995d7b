/*
 * Checks how command-line arguments become a ComposeRequest, and that the help text, manual page
 * and bash completion agree with the options the parser takes. Most tests go through parse, or
 * through refusal when the wording of an error matters. The tables from settingRows, shorthands
 * and runOptions are the common source: helpers turn them into sets of option names and values,
 * which are compared with names picked by regular expression out of the documentation files. An
 * option added to a table but left out of a document therefore fails here without a change to the
 * tests.
 */
#include "cli/options.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "raster/error.h"
#include "strip/papers.h"
#include "strip/settingstable.h"
#include "strip/shippedpresets.h"
#include "temp_folder.h"

namespace quorlen::cli {
namespace {

// The 4 is the number of processors the parser is told of, so the results for --jobs do not depend
// on the machine that runs the tests.
ComposeRequest parse(std::vector<std::string> args) {
    return parseComposeArguments(args, 4);
}

// Turns the outcome into text that can be compared: the error's message, or the word "taken" when
// the arguments were accepted. Only Error is caught, so an exception of another type fails the
// test that called.
std::string refusal(std::vector<std::string> args) {
    try {
        parse(std::move(args));
    } catch (const Error& e) {
        return e.what();
    }
    return "taken";
}

// One option may set more than one field: --caption also turns addCaption on, --tile turns doTile
// on and --size switches the page mode to Custom. Values may also be held in another form than
// typed, as --dpi 96 is held as 0 and the filter name mitchell as 6.
TEST(ComposeOptions, SettingsOptionsGoThroughTheirRows) {
    const ComposeRequest r = parse({"--caption", "Summer", "--tile", "stone.png",
                                    "--no-auto-orient", "--dpi", "96", "--border-color", "#FF0000",
                                    "--size", "150x100", "--text-font", "Liberation Sans:14",
                                    "--filter", "mitchell", "a.jpg", "--", "--odd name.jpg", "-o"});
    EXPECT_TRUE(r.settings.addCaption);
    EXPECT_EQ(r.settings.caption, "Summer");
    EXPECT_TRUE(r.settings.doTile);
    EXPECT_EQ(r.settings.tileFile, "stone.png");
    EXPECT_FALSE(r.settings.upright);
    EXPECT_EQ(r.settings.resolution, 0);
    EXPECT_EQ(r.settings.borderColour, Colour::fromRgb(255, 0, 0));
    EXPECT_EQ(r.settings.mode, PageMode::Custom);
    EXPECT_EQ(r.settings.customWidthMm, 150);
    EXPECT_EQ(r.settings.customHeightMm, 100);
    EXPECT_EQ(r.settings.textFont.size(), 14);
    EXPECT_EQ(r.settings.filter, 6);
    // After "--" every argument is a path, however it begins.
    EXPECT_EQ(r.paths, (std::vector<std::string>{"a.jpg", "--odd name.jpg", "-o"}));
}

// The limits are tried just outside their range, such as 0 for a --spacer of 1 to 20, or a height
// of 100001 where 100000 is the most. The long --dpi value does not fit in 32 bits and must still
// get the range message. --colour is the beginning of --colour-label, yet it is refused as
// unknown. The last case is the counterpart that must be accepted, since what follows "--" is a
// path.
TEST(ComposeOptions, ABadValueNamesTheOptionAndWhatItTakes) {
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--spacer", "0"}, "--spacer takes 1 to 20, not \"0\""},
        {{"--dpi", "99999999999"}, "--dpi takes screen or 72 to 1200 dots per inch"},
        {{"--size", "100000x100001"},
         "--size takes WIDTHxHEIGHT in whole millimetres, each at most 100000"},
        {{"--size", "-1x5"}, "--size takes WIDTHxHEIGHT"},
        {{"--text-font", "Arial:0"}, "--text-font takes FACE[:POINTS][:STYLE][:COLOUR], with 1 to"},
        {{"--background", "#GGGGGG"}, "--background takes a name (Black, Red"},
        {{"--page", "letter"}, "--page takes a4-landscape, a4-portrait, custom or single"},
        {{"--paper", "a6"}, "--paper takes a3, a4, a5, letter"},
        {{"--sort", "size"}, "--sort takes name, date, mtime or rating"},
        {{"--min-rating", "6"}, "--min-rating must be 0 to 5, not 6"},
        {{"--colour-label", "red,pink"}, "--colour-label takes red, yellow, green, blue or purple"},
        {{"--jobs", "0"}, "--jobs must be 1 or more, not 0"},
        {{"--jobs", "-3"}, "--jobs must be 1 or more, not -3"},
        {{"--jobs", "four"}, "--jobs needs a whole number, not \"four\""},
        {{"--jobs", "2.5"}, "--jobs needs a whole number, not \"2.5\""},
        {{"--columns"}, "--columns needs a value"},
        {{"--colour", "Red"}, "unknown option --colour"},
        {{"--caption", "x", "--", "--sharpen-later"}, "taken"},
    };
    for (const auto& c : cases) {
        const std::string message = refusal(c.args);
        // Looks for the expected text inside the message, so a case may give only the telling part
        // of a longer one.
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
}

// Every option that takes a value, given one that looks like another option, takes it as its
// value or refuses it by its own grammar, naming itself and the value; the other option is
// never read. Built from the tables, so a new option is held to it too.
TEST(ComposeOptions, AValueIsNeverTakenForAnotherOption) {
    using Read = std::function<std::optional<std::string>(const ComposeRequest&)>;
    // For the run options, which have no SettingRow, this tells where in the request the value
    // lands. An option without an entry here must refuse the lookalikes; if it takes one, the test
    // fails until a reader is added.
    const std::map<std::string, Read> runValues = {
        {"-o", [](const ComposeRequest& r) { return r.output; }},
        {"--output", [](const ComposeRequest& r) { return r.output; }},
        {"--pages", [](const ComposeRequest& r) { return r.pageRange; }},
        {"--keyword",
         [](const ComposeRequest& r) {
             // Anything but exactly one keyword gives no value, which compares unequal to the
             // lookalike and so fails the check.
             return r.picks.keywords.size() == 1 ? std::optional(r.picks.keywords[0])
                                                 : std::nullopt;
         }},
    };
    struct Valued {
        std::string option;
        const SettingRow* row = nullptr;  // for a setting's option
    };
    std::vector<Valued> options;
    for (const SettingRow& row : settingRows()) {
        for (const std::string_view o : {row.option, row.alias}) {
            // An empty metavar marks an option that takes no value. The option and its alias are
            // listed separately, so both spellings are tried.
            if (!o.empty() && !row.metavar.empty()) {
                options.push_back({std::string(o), &row});
            }
        }
    }
    for (const Shorthand& s : shorthands()) {
        // Shorthands have no row of their own, so row stays null and the checks further down go by
        // the option's name.
        options.push_back({std::string(s.option)});
    }
    for (const RunOption& o : runOptions()) {
        for (const std::string_view name : {o.option, o.alias}) {
            if (!name.empty() && !o.metavar.empty()) {
                options.push_back({std::string(name)});
            }
        }
    }
    // Guards against tables that come back empty or nearly so, with which the loops below would
    // pass without testing much.
    ASSERT_GT(options.size(), 20u);
    for (const Valued& v : options) {
        // Each option meets each of these both as a separate argument and, for long options,
        // joined with "=". So --caption is tried as "--caption -o a.jpg" and as "--caption=-o
        // a.jpg"; in both, a.jpg must remain the path.
        for (const std::string lookalike :
             {"--settings", "-o", "--help", "-h", "--", "--page-count", "--caption=x"}) {
            for (const bool joined : {false, true}) {
                if (joined && !v.option.starts_with("--")) {
                    continue;  // "=" joins a value to a long option only
                }
                const auto args =
                    joined ? std::vector<std::string>{v.option + "=" + lookalike, "a.jpg"}
                           : std::vector<std::string>{v.option, lookalike, "a.jpg"};
                const std::string what = args[0] + (joined ? "" : " " + lookalike);
                ComposeRequest r;
                // Both outcomes are allowed here. A free-text option takes the lookalike and must
                // store it unaltered, while one with a stricter grammar throws and must blame
                // itself and quote the value.
                try {
                    r = parse(args);
                } catch (const Error& e) {
                    const std::string message = e.what();
                    // Its own refusal (a settings file that cannot be read names the file).
                    if (v.option != "--settings") {
                        EXPECT_TRUE(message.starts_with(v.option)) << what << ": " << message;
                    }
                    // The quotes are part of the search, so the message must show the value whole:
                    // "--" is not satisfied by the dashes of the option's own name.
                    EXPECT_NE(message.find("\"" + lookalike + "\""), std::string::npos)
                        << what << ": " << message;
                    continue;
                }
                EXPECT_FALSE(r.help) << what;
                EXPECT_FALSE(r.countOnly) << what;
                // Had the lookalike been acted on as an option, it could have swallowed a.jpg or
                // left a stray path behind.
                EXPECT_EQ(r.paths, std::vector<std::string>{"a.jpg"}) << what;
                if (v.row != nullptr) {
                    // The expected result is made by applying the row itself to fresh defaults,
                    // then both are compared as text. That way the test needs no knowledge of
                    // which field a row writes.
                    StripSettings expected = commandLineDefaults();
                    ASSERT_TRUE(setSetting(*v.row, expected, lookalike)) << what;
                    EXPECT_EQ(settingText(*v.row, r.settings), settingText(*v.row, expected))
                        << what;
                } else if (const auto read = runValues.find(v.option); read != runValues.end()) {
                    EXPECT_EQ(read->second(r), lookalike) << what;
                } else {
                    ADD_FAILURE() << what << " was taken, by no rule this test knows";
                }
                // For options other than the output ones the default name must survive. If the
                // value "-o" were read as an option, it would take a.jpg as the output.
                if (v.option != "-o" && v.option != "--output") {
                    EXPECT_EQ(r.output, "strip.jpg") << what;
                }
            }
        }
    }
}

// The settings file is found by the same reading as the other options: after an option that
// takes a value, in "--settings=FILE", never after "--".
TEST(ComposeOptions, TheSettingsFileIsFoundAsTheOptionsAreRead) {
    const testing_support::TempFolder folder;
    const std::string preset = folder.file("p.quorlen");
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before parse reads it.
    std::ofstream(preset) << "[Quorlen]\ncolumns=5\nspacer=9\n";

    // Here --settings is the caption's text. A search for the word alone would take "--columns" as
    // the file name and lose the 3.
    ComposeRequest r = parse({"--caption", "--settings", "--columns", "3", "a.jpg"});
    EXPECT_EQ(r.settings.caption, "--settings");
    EXPECT_EQ(r.settings.columnsText, "3");
    EXPECT_EQ(r.settingsFile, "");

    r = parse({"--keyword", "--settings", "-o", "x.jpg", "a.jpg"});
    EXPECT_EQ(r.picks.keywords, std::vector<std::string>{"--settings"});
    EXPECT_EQ(r.output, "x.jpg");

    // --columns stands before --settings and still wins, so the order on the line does not decide:
    // columns is 3 and not the file's 5, while spacer, not given on the line, is the file's 9.
    r = parse({"--columns=3", "--settings=" + preset, "a.jpg"});
    EXPECT_EQ(r.settingsFile, preset);
    EXPECT_EQ(r.settings.columnsText, "3");  // given beside the file, so it wins
    EXPECT_EQ(r.settings.spacer, 9);

    // The first "--" is the caption's value and only the second ends the options, so --settings
    // and the name after it are plain paths and no file is looked for.
    r = parse({"--caption", "--", "--", "--settings", "missing.quorlen"});
    EXPECT_EQ(r.settings.caption, "--");
    EXPECT_EQ(r.paths, (std::vector<std::string>{"--settings", "missing.quorlen"}));

    // The space after --bogus in the expected text shows that the name was cut at the "=" before
    // it was reported.
    const struct {
        std::vector<std::string> args;
        const char* message;
    } refused[] = {
        {{"--map=yes", "a.jpg"}, "--map takes no value, not \"yes\""},
        {{"--bogus=1", "a.jpg"}, "unknown option --bogus "},
        {{"--caption"}, "--caption needs a value"},
        // Nothing is read beyond an option that is refused.
        {{"--bogus", "--settings", "missing.quorlen", "a.jpg"}, "unknown option --bogus "},
    };
    for (const auto& c : refused) {
        const std::string message = refusal(c.args);
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
}

TEST(ComposeOptions, WhereTheLabelGoesAndItsColourComeFromAFileOrTheCommandLine) {
    const testing_support::TempFolder folder;
    const std::string preset = folder.file("p.quorlen");
    std::ofstream(preset) << "[Quorlen]\nlabel-place=band\ntext-font=Arial:9:regular:auto\n";

    // The word auto in the file becomes kColourByBackground for the label font only; the caption
    // font, which the file leaves out, keeps its default colour.
    ComposeRequest r = parse({"--settings", preset, "a.jpg"});
    EXPECT_EQ(r.settings.labelPlace, LabelPlace::Band);
    EXPECT_EQ(r.settings.textFont.colour, kColourByBackground);
    EXPECT_EQ(r.settings.captionFont.colour, StripSettings{}.captionFont.colour);

    // Options beside the file win; a font named without a colour keeps the file's.
    r = parse(
        {"--settings", preset, "--label-place=under", "--text-font", "DejaVu Sans:12", "a.jpg"});
    EXPECT_EQ(r.settings.labelPlace, LabelPlace::Under);
    EXPECT_EQ(r.settings.textFont.face, "DejaVu Sans");
    EXPECT_EQ(r.settings.textFont.colour, kColourByBackground);
    // A colour named on the command line does replace the file's auto, unlike the font above that
    // named none.
    r = parse({"--settings", preset, "--text-font", "Arial:9:regular:Black", "a.jpg"});
    EXPECT_EQ(r.settings.textFont.colour, Colour::fromRgb(0, 0, 0));

    EXPECT_EQ(parse({"a.jpg"}).settings.labelPlace, LabelPlace::On);
    const std::string refused = refusal({"--label-place", "over", "a.jpg"});
    EXPECT_NE(refused.find("--label-place"), std::string::npos) << refused;
    EXPECT_NE(refused.find("on, under or band"), std::string::npos) << refused;
    // The word auto is accepted as a font colour but not as a background, so any message other
    // than "taken" will do.
    EXPECT_NE(refusal({"--background", "auto", "a.jpg"}), "taken");
}

// More jobs than processors are cut down rather than refused: 8 becomes 4 and leaves a note, while
// 4 is within the limit and leaves none. The largest case does not fit in 32 bits, yet it is cut
// down the same way and the note repeats the number as it was typed.
TEST(ComposeOptions, JobsBeyondTheProcessorsAreTheProcessorsWithANote) {
    const struct {
        const char* jobs;
        int taken;
        const char* note;
    } cases[] = {
        {"1", 1, ""},
        {"4", 4, ""},
        {"8", 4, "--jobs 8: this machine gives 4 processors; using 4"},
        {"99999999999", 4, "--jobs 99999999999: this machine gives 4 processors; using 4"},
    };
    for (const auto& c : cases) {
        const ComposeRequest r = parse({"--jobs", c.jobs, "a.jpg"});
        EXPECT_EQ(r.jobs, c.taken) << c.jobs;
        EXPECT_EQ(r.jobsNote, c.note) << c.jobs;
    }
    // Given again, the last one counts, and so does its note alone.
    EXPECT_EQ(parse({"--jobs", "9", "--jobs", "2", "a.jpg"}).jobsNote, "");
    // Calls the parser directly to give it a single processor, which also checks the singular
    // "processor" in the note.
    EXPECT_EQ(parseComposeArguments({"--jobs", "3", "a.jpg"}, 1).jobsNote,
              "--jobs 3: this machine gives 1 processor; using 1");
}

TEST(ComposeOptions, HelpListsEveryOptionWithItsSettingsName) {
    const std::string help = usageText();
    for (const SettingRow& row : settingRows()) {
        if (!row.option.empty()) {
            // The two spaces are the indent of an entry in the help. The settings name is looked
            // for in its square brackets, so a mention in running text does not count.
            EXPECT_NE(help.find("  " + std::string(row.option)), std::string::npos) << row.option;
            EXPECT_NE(help.find("[" + std::string(row.key) + "]"), std::string::npos) << row.key;
        }
    }
    for (const RunOption& o : runOptions()) {
        EXPECT_NE(help.find("  " + std::string(o.option)), std::string::npos) << o.option;
    }
    // Pins one whole entry, with its range 1 to 20 and its default in brackets, to show that these
    // reach the help.
    EXPECT_NE(help.find("  --spacer N                space between photographs: 1 to 20 (6)"),
              std::string::npos);
    // The line break is part of the expected text, so rewrapping this paragraph of the help means
    // changing it here too.
    EXPECT_NE(help.find("2 when the\ncommand is missing or unknown"), std::string::npos);
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
        // Keeps the help within 79 characters a line, which fits an 80-column terminal without
        // wrapping.
        EXPECT_LE(line.size(), 79u) << line;
    }
}

// The manual page and the bash completion, held to the options the program takes.
std::string sourceFile(const std::string& path) {
    // The path is relative to the source tree named by the QUORLEN_SOURCE_DIR macro. A file that
    // cannot be opened gives an empty string rather than an error, so callers must check for text
    // or a heading they need.
    std::ifstream in(std::string(QUORLEN_SOURCE_DIR) + "/" + path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Collects the names with and without a value, aliases included. Being a set, it holds a name once
// even if two tables share it.
std::set<std::string> everyOption() {
    std::set<std::string> options;
    for (const SettingRow& row : settingRows()) {
        for (const std::string_view o : {row.option, row.alias}) {
            if (!o.empty()) {
                options.emplace(o);
            }
        }
    }
    for (const Shorthand& s : shorthands()) {
        options.emplace(s.option);
    }
    for (const RunOption& o : runOptions()) {
        options.emplace(o.option);
        if (!o.alias.empty()) {
            options.emplace(o.alias);
        }
    }
    return options;
}

// The options that take a value.
std::set<std::string> valueOptions() {
    // The same walk as everyOption, narrowed to entries with a metavar. Shorthands are added
    // without that test because each of them takes a value.
    std::set<std::string> options;
    for (const SettingRow& row : settingRows()) {
        for (const std::string_view o : {row.option, row.alias}) {
            if (!o.empty() && !row.metavar.empty()) {
                options.emplace(o);
            }
        }
    }
    for (const Shorthand& s : shorthands()) {
        options.emplace(s.option);
    }
    for (const RunOption& o : runOptions()) {
        for (const std::string_view name : {o.option, o.alias}) {
            if (!name.empty() && !o.metavar.empty()) {
                options.emplace(name);
            }
        }
    }
    return options;
}

// The values each option with named values takes.
std::vector<std::pair<std::string, std::set<std::string>>> namedValues() {
    std::vector<std::pair<std::string, std::set<std::string>>> named;
    for (const SettingRow& row : settingRows()) {
        if (!row.option.empty() && row.grammar == Grammar::Choice) {
            // The names are references into the vector's last element, so they must be filled
            // before the next emplace_back, which may move the elements.
            auto& [option, values] =
                named.emplace_back(std::string(row.option), std::set<std::string>{});
            for (const SettingChoice& c : row.choices) {
                values.emplace(c.name);
            }
        }
    }
    for (const RunOption& o : runOptions()) {
        if (!o.choices.empty()) {
            named.emplace_back(std::string(o.option),
                               std::set<std::string>(o.choices.begin(), o.choices.end()));
        }
    }
    // The values of --paper come from the list of paper sizes and not from a table's choices, so
    // they are added by hand. Each size counts twice: a paper named a4 gives a4 and a4-landscape.
    auto& [paper, papers] = named.emplace_back("--paper", std::set<std::string>{});
    for (const Paper& p : paperSizes()) {
        papers.emplace(p.name);
        papers.emplace(std::string(p.name) + "-landscape");
    }
    return named;
}

// Returns the given group of each match, or the whole match for group 0. Repeats and order are
// lost in the set, so callers learn whether a name occurs but not how often.
std::set<std::string> matches(const std::string& text, const std::regex& pattern, int group = 0) {
    std::set<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern);
         it != std::sregex_iterator(); ++it) {
        found.insert((*it)[group].str());
    }
    return found;
}

// What one set lacks of the other, named, so that a failure says which option drifted.
void expectSameOptions(const std::set<std::string>& found, const std::set<std::string>& expected,
                       const std::string& where) {
    // Both differences are gathered before either is checked, so one run reports them together.
    // With --a found and --b expected, the first line fails with " --b" and the second with "
    // --a".
    std::string missing, leftOver;
    for (const std::string& o : expected) {
        missing += found.contains(o) ? "" : " " + o;
    }
    for (const std::string& o : found) {
        leftOver += expected.contains(o) ? "" : " " + o;
    }
    EXPECT_EQ(missing, "") << where << " lacks these";
    EXPECT_EQ(leftOver, "") << where << " has these, which the program does not take";
}

// The manual page's source writes a plain hyphen as \-, so an option there reads \-\-caption.
// Other roff escapes are left alone.
std::string unescapedRoff(std::string text) {
    return std::regex_replace(text, std::regex(R"(\\-)"), "-");
}

TEST(ComposeOptions, TheManualPageDescribesEveryOptionAndSettingAndNoOther) {
    const std::string page = sourceFile("data/man/quorlen-cli.1");
    ASSERT_FALSE(page.empty());
    const auto optionsAt = page.find(".SH OPTIONS");
    const auto settingsAt = page.find(".SH SETTINGS FILES");
    const auto exitAt = page.find(".SH EXIT STATUS");
    // The slices below need the headings in this order. A missing OPTIONS or SETTINGS FILES
    // heading fails here as well, since find then gives npos, the largest value.
    ASSERT_TRUE(optionsAt < settingsAt && settingsAt < exitAt);
    const std::string options = unescapedRoff(page.substr(optionsAt, settingsAt - optionsAt));
    // Every option is the head of a paragraph; no paragraph names an option there is not.
    std::set<std::string> heads;
    // A paragraph head is a .TP line followed by a line in .B, .BI or .BR. That line may name
    // several options, such as a short and a long form, and each is picked out; metavars in
    // capitals do not match.
    for (const std::string& line : matches(options, std::regex(R"(\.TP\n\.B[IR]? [^\n]*)"))) {
        const auto names = matches(line, std::regex(R"(--?[a-z][a-z-]*)"));
        heads.insert(names.begin(), names.end());
    }
    expectSameOptions(heads, everyOption(), "the manual page");
    // Each option with named values names them all in its paragraph.
    for (const auto& [option, values] : namedValues()) {
        // The space after the name keeps a longer option with the same beginning from matching.
        const auto at = options.find(".TP\n.BI " + option + " ");
        ASSERT_NE(at, std::string::npos) << option;
        // The search for the next .TP starts 3 characters on, past the paragraph's own. In the
        // last paragraph it finds none, and the slice then runs to the end of the text.
        const std::string paragraph = options.substr(at, options.find(".TP", at + 3) - at);
        for (const std::string& value : values) {
            // The manual need not spell out each landscape form, so these are passed over here;
            // the completion test does ask for them.
            if (!value.ends_with("-landscape")) {
                EXPECT_NE(paragraph.find(value), std::string::npos) << option << " " << value;
            }
        }
    }
    // A settings file's names, each once.
    const std::string settings = unescapedRoff(page.substr(settingsAt, exitAt - settingsAt));
    std::set<std::string> keys;
    for (const SettingRow& row : settingRows()) {
        keys.emplace(row.key);
    }
    // Takes the name from group 1. Both .TP and .TQ heads count, as .TQ adds a further head to the
    // same paragraph.
    expectSameOptions(matches(settings, std::regex(R"(\.T[PQ]\n\.B ([a-z-]+))"), 1), keys,
                      "the manual page's settings files");
}

TEST(ComposeOptions, TheCompletionOffersEveryOptionAndItsValues) {
    const std::string script = sourceFile("data/completion/quorlen-cli");
    ASSERT_FALSE(script.empty());
    // An option must stand at the start or after a space, quote, bar or opening bracket. Without
    // that, the "-landscape" in "a4-landscape" would be taken for an option.
    std::set<std::string> offered =
        matches(script, std::regex(R"((^|[\s'|(])(--?[a-z][a-z-]*))"), 2);
    offered.erase("--version");  // the program's own, beside the commands
    expectSameOptions(offered, everyOption(), "the completion");
    // The options it reads a value after are those that take one.
    std::smatch valued;
    // The match holds positions within script and not copies, so script must stay unchanged while
    // valued is in use.
    ASSERT_TRUE(std::regex_search(script, valued, std::regex(R"(local valued='([^']*)')")));
    expectSameOptions(matches(valued[1].str(), std::regex(R"(\S+)")), valueOptions(),
                      "the completion's options with a value");
    for (const auto& [option, values] : namedValues()) {
        // The option name goes into the pattern unescaped, which works for letters and hyphens; a
        // name with a special character would need escaping. The pattern expects the word list on
        // the line right after the case label.
        const std::regex caseLine(option + R"(\)\n\s*COMPREPLY=\(\$\(compgen -W '([^']*)')");
        std::smatch m;
        ASSERT_TRUE(std::regex_search(script, m, caseLine)) << option;
        const std::string words = m[1].str();
        std::set<std::string> listed = matches(words, std::regex(R"(\S+)"));
        // The sets must be equal, so a value the program does not take fails as well as one that
        // is left out.
        EXPECT_EQ(listed, values) << option;
    }
}

// Every shipped preset is named in --help, in the manual's PRESETS and offered after --settings.
TEST(ComposeOptions, TheShippedPresetsAreListedWhereverOptionsAre) {
    const std::vector<ShippedPreset> shipped = shippedPresets();
    // With no presets the loop below would check nothing, so an empty list is a failure in itself.
    ASSERT_FALSE(shipped.empty());
    const std::string help = usageText();
    const std::string page = unescapedRoff(sourceFile("data/man/quorlen-cli.1"));
    const auto presetsAt = page.find(".SH PRESETS");
    ASSERT_NE(presetsAt, std::string::npos);
    // The slice ends at the next section heading; the search starts past this one's own .SH so as
    // not to find it again.
    const std::string presets = page.substr(presetsAt, page.find(".SH", presetsAt + 3) - presetsAt);
    const std::string script = sourceFile("data/completion/quorlen-cli");
    std::smatch settingsCase;
    // Excluding semicolons keeps the match inside the --settings branch of the case statement,
    // which ends at ";;", so another option's word list cannot be picked up.
    ASSERT_TRUE(std::regex_search(script, settingsCase,
                                  std::regex(R"(--settings\)[^;]*compgen -W '([^']*)')")));
    const std::set<std::string> offered = matches(settingsCase[1].str(), std::regex(R"(\S+)"));
    std::set<std::string> names;
    for (const ShippedPreset& preset : shipped) {
        names.insert(preset.name);
        // Starts from the line break and indent, so the name must head a line of the help. The
        // title must then stand on that same line and not just somewhere in the text.
        const auto line = help.find("\n  " + preset.name + " ");
        ASSERT_NE(line, std::string::npos) << preset.name;
        EXPECT_NE(help.substr(line, help.find('\n', line + 1) - line).find(preset.title),
                  std::string::npos)
            << preset.name;
        EXPECT_NE(presets.find(".B " + preset.name + "\n"), std::string::npos) << preset.name;
    }
    // Compared as whole sets, so a preset that is no longer shipped but still offered by the
    // completion fails too.
    EXPECT_EQ(offered, names);
}

}  // namespace
}  // namespace quorlen::cli
