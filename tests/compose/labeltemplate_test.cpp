/*
 * Checks the text templates behind labels and captions: which templates are accepted, how the
 * fields' values are joined, and how values are written. A TextTemplate parses its text when built
 * and throws an Error on a fault; fill() then asks a callback for each field's value and returns
 * one string per line. An empty value removes the field together with text around it, so the tests
 * look closely at which separators and words remain. The callbacks come from a plain table in the
 * first tests, and from photoFieldValue and captionFieldValue with filled-in facts in the later
 * ones.
 */
#include "compose/labeltemplate.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <map>

#include "raster/error.h"

namespace quorlen {
namespace {

// Fills a template from a table of field values; fields not in it are empty.
std::vector<std::string> filled(std::string_view text,
                                const std::map<std::string, std::string>& values,
                                TemplateKind kind = TemplateKind::Label) {
    // A faulty template throws here, before any field is looked up, so the caller sees the Error
    // and no partly filled text.
    const TextTemplate t(text, kind);
    return t.fill([&values](const TextTemplate::Part& field) {
        const auto it = values.find(field.text);
        // An unknown name gives an empty string and no failure, so a misspelt key in a case's
        // table looks just like a missing value.
        return it == values.end() ? std::string() : it->second;
    });
}

TEST(TextTemplate, EmptyFieldsGoWithTheirSeparators) {
    // There is no lens in this table, so templates that name {lens} test a missing field even when
    // given all the values.
    const std::map<std::string, std::string> all{
        {"camera", "X100V"}, {"exposure", "1/250 s"}, {"aperture", "f/5.6"}, {"iso", "ISO 400"}};
    struct Case {
        const char* text;
        std::map<std::string, std::string> values;
        // One entry for each line of the template. A line whose fields are all empty still gives
        // an empty string, so the lines after it keep their place.
        std::vector<std::string> lines;
    };
    // In these literals \\n reaches the template as a backslash and an n, which breaks the line
    // just as a real newline does. The literal with four backslashes reaches it as two and an n,
    // which stand for one plain backslash followed by n, so that text stays on one line. Doubled
    // braces likewise give a single plain brace.
    const Case cases[] = {
        {"{exposure} · {aperture} · {iso}", all, {"1/250 s · f/5.6 · ISO 400"}},
        {"{exposure} · {aperture} · {iso}",
         {{"exposure", "1/250 s"}, {"iso", "ISO 400"}},
         {"1/250 s · ISO 400"}},
        {"{exposure} · {aperture} · {iso}", {{"aperture", "f/5.6"}}, {"f/5.6"}},
        {"{exposure} · {aperture} · {iso}", {}, {""}},
        // The text that followed the last shown field joins it to the next one shown.
        {"{camera} — {lens}, {exposure}", all, {"X100V — 1/250 s"}},
        // Text before the first field and after the last goes with that field.
        {"({iso})", {}, {""}},
        {"Shot on {camera}!", all, {"Shot on X100V!"}},
        {"Shot on {camera}!", {}, {""}},
        {"{camera} ({lens})", all, {"X100V"}},
        {"ISO {iso} · {exposure}", {{"exposure", "1/250 s"}}, {"1/250 s"}},
        // Words beside a separator go with the field on their side of it.
        {"{iso} photographs · {title}", {{"title", "Harbour"}}, {"Harbour"}},
        {"{iso} photographs · {title}", {{"iso", "5"}}, {"5 photographs"}},
        {"{iso} photographs, page {title} of {lens}", {{"iso", "5"}}, {"5 photographs"}},
        {"{iso} photographs, page {title} of {lens}",
         {{"iso", "5"}, {"lens", "7"}},
         {"5 photographs, 7"}},
        {"{iso} well-lit {title}", {{"iso", "5"}}, {"5"}},
        // Brackets stay balanced; text that frames the whole line stays with what is shown.
        {"{camera} ({lens})", {{"lens", "XF23"}}, {"(XF23)"}},
        {"{camera} ({lens})", {{"camera", "X100V"}}, {"X100V"}},
        {"[{camera} · {lens}]", {{"lens", "XF23"}}, {"[XF23]"}},
        {"[{camera} · {lens}]", {{"camera", "X100V"}}, {"[X100V]"}},
        {"[{camera} · {lens}]", {}, {""}},
        // A colon or a slash inside a word joins it; a tab or a no-break space is a blank.
        {"{camera} at 12:30 {lens}", {{"camera", "X"}}, {"X"}},
        {"{camera}\t{lens}", {{"lens", "L"}}, {"L"}},
        {"{camera}\u00A0·\u00A0{lens}", {{"lens", "L"}}, {"L"}},
        // Plain text and escapes.
        {"Proofs {{draft}}", {}, {"Proofs {draft}"}},
        {"a\\\\nb", {}, {"a\\nb"}},
        // Two lines, each filled on its own.
        {"{camera}\\n{exposure} · {iso}", {{"iso", "ISO 400"}}, {"", "ISO 400"}},
        {"{camera}\n{iso}", all, {"X100V", "ISO 400"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(filled(c.text, c.values), c.lines) << c.text;
    }
}

TEST(TextTemplate, FaultsAreRefusedWithWhatToWrite) {
    struct Case {
        const char* text;
        TemplateKind kind;
        // Only a part of the message, so the rest of the wording may change. The template with
        // {shutter} appears twice to check two parts of one message: the name refused and the
        // fields offered in its place.
        const char* says;
    };
    const Case cases[] = {
        {"{stem} {shutter}", TemplateKind::Label,
         "names \"{shutter}\", which is not one of its fields"},
        {"{stem} {shutter}", TemplateKind::Label,
         "{name}, {stem}, {folder}, {serial}, {date}, {filedate}"},
        {"{stem", TemplateKind::Label, "has a \"{\" without its \"}\""},
        {"stem}", TemplateKind::Label, "has a \"}\" that closes no field"},
        {"a\\nb\\nc", TemplateKind::Label, "more than two lines"},
        {"{iso:%Y}", TemplateKind::Label, "takes no form after \":\""},
        {"{date:%Q}", TemplateKind::Label, "date form \"%Q\" that is none"},
        {"{date:%}", TemplateKind::Label, "date form \"%\" that is none"},
        // A caption takes the page's fields, not a photograph's.
        {"{lens}", TemplateKind::Caption, "{folder}, {count}, {first-date}, {last-date}"},
        {"{page}\n{pages}", TemplateKind::Caption, "one line"},
    };
    for (const Case& c : cases) {
        try {
            TextTemplate t(c.text, c.kind);
            // Reached only if the constructor accepted the template, since a refusal leaves the
            // block through the exception.
            ADD_FAILURE() << c.text << " was taken";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos)
                << c.text << ": " << e.what();
        }
    }
    // Accepted templates are checked as well, so that the rules above do not grow too strict.
    // {color} is taken as a field name beside the {colour} used further down.
    EXPECT_NO_THROW(TextTemplate("{date:%Y-%m-%d %H:%M} {color}", TemplateKind::Label));
    EXPECT_NO_THROW(
        TextTemplate("{first-date:%e %b} – {last-date:%e %b %Y}", TemplateKind::Caption));
    // The default must always parse, since a label that uses it would otherwise fail before any
    // text was typed.
    EXPECT_NO_THROW(TextTemplate(kDefaultLabelTemplate, TemplateKind::Label));
}

TEST(TextTemplate, RecordedValuesAreWrittenAsPhotographersReadThem) {
    EXPECT_EQ(exposureText(1.0 / 250), "1/250 s");
    EXPECT_EQ(exposureText(1.0 / 8000), "1/8000 s");
    EXPECT_EQ(exposureText(0.5), "1/2 s");
    // A time is written as a fraction when its inverse is close to a whole number. 1/3 gives 3,
    // but the 0.3 on the next line gives 3.33 and stays a decimal.
    EXPECT_EQ(exposureText(1.0 / 3), "1/3 s");
    EXPECT_EQ(exposureText(0.3), "0.3 s");
    EXPECT_EQ(exposureText(2), "2 s");
    EXPECT_EQ(exposureText(1.3), "1.3 s");
    EXPECT_EQ(exposureText(0), "");
    EXPECT_EQ(apertureText(5.6), "f/5.6");
    EXPECT_EQ(apertureText(8), "f/8");
    EXPECT_EQ(apertureText(1.4), "f/1.4");
    EXPECT_EQ(focalText(35.0, 52), "35 mm (52 mm equiv.)");
    // An equivalent equal to the focal length itself is left out, as it would say the same thing
    // twice.
    EXPECT_EQ(focalText(50.0, 50), "50 mm");
    // 4.25 is exactly halfway between two tenths and has an exact binary form, so the result
    // depends on how ties are rounded. The text expected here is the lower one.
    EXPECT_EQ(focalText(4.25, std::nullopt), "4.2 mm");
    EXPECT_EQ(focalText(std::nullopt, 28), "28 mm equiv.");
    EXPECT_EQ(focalText(std::nullopt, std::nullopt), "");
    EXPECT_EQ(ratingStars(3), "★★★");
    EXPECT_EQ(ratingStars(0), "");
    // A negative rating is a rejection and gets a text of its own, while zero gives nothing and
    // lets the field vanish from a label.
    EXPECT_EQ(ratingStars(-1), "✕ Rejected");
}

TEST(TextTemplate, PhotographFieldsComeFromItsFileAndMetadata) {
    PhotoMetadata m;
    m.rating = 4;
    m.colourLabels = {ColourLabel::Red, ColourLabel::Blue};
    m.title = "Harbour at dawn";
    m.keywords = {"sea", "boats"};
    // Leaves the flat list lacks are added once; one it holds in another case is not.
    m.hierarchicalKeywords = {"Places|Coast|Sea", "People|Family|Anna", "Friends|Anna"};
    // No lens is set, so {lens} at the end of the template's first line must vanish together with
    // the bar before it.
    m.camera = "Canon EOS R5";
    m.exposureSeconds = 1.0 / 250;
    m.fNumber = 5.6;
    m.iso = 400;
    m.size = SizePair{6000, 4000};
    // The facts hold the address of `m`, so `m` must outlive every fill that uses them.
    const PhotoFacts facts{.path = "/shoot/day 1/IMG_0042.CR3",
                           .serial = 7,
                           .date = {.micros = 1'700'000'000'000'000, .offsetSeconds = 3600},
                           .metadata = &m,
                           .fileDate = std::nullopt};
    const TextTemplate t(
        "{name}|{stem}|{folder}|{serial}|{date:%Y-%m-%d %H:%M %z}|{camera}|{lens}\\n"
        "{rating}|{colour}|{title}|{keywords}|{width}x{height}|{exposure}|{iso}|{frames}",
        TemplateKind::Label);
    const auto lines =
        t.fill([&facts](const TextTemplate::Part& f) { return photoFieldValue(f, facts); });
    // Stops the test here if a line is missing, as the checks below index both.
    ASSERT_EQ(lines.size(), 2u);
    // 1 700 000 000 s is 22:13:20 UTC on 14 November 2023; the camera's clock read an hour on.
    EXPECT_EQ(lines[0], "IMG_0042.CR3|IMG_0042|day 1|7|2023-11-14 23:13 +0100|Canon EOS R5");
    // The keywords show the merging: Sea is already there as sea, and Anna, the last part of two
    // paths, is added once.
    EXPECT_EQ(lines[1],
              "★★★★|Red, Blue|Harbour at dawn|sea, boats, Anna|6000x4000|1/250 s|ISO 400|1");

    // Without metadata only the file's own fields are filled in.
    const PhotoFacts bare{
        .path = "/a/b.jpg", .serial = 1, .date = {}, .metadata = nullptr, .fileDate = {}};
    const TextTemplate plain("{stem} · {camera} · {rating}", TemplateKind::Label);
    // With camera and rating empty, both separators go too and only the file's stem is left.
    EXPECT_EQ(plain.fill([&bare](const TextTemplate::Part& f) { return photoFieldValue(f, bare); }),
              std::vector<std::string>{"b"});
    PhotoMetadata custom;
    custom.labelText = "To print";
    // A label text of the photographer's own is shown as it is, with no colour set.
    EXPECT_EQ(colourLabelText(custom), "To print");
}

// {date} is the capture time only; {filedate} the file's modification time, whether or not a
// capture time is recorded; the "Date taken" label marks a file's time as such.
TEST(TextTemplate, FileTimesAreNeverShownAsCaptureTimes) {
    constexpr std::int64_t kTaken = 1'186'394'400'000'000;   // 2007-08-06 10:00 UTC
    constexpr std::int64_t kCopied = 1'799'096'460'000'000;  // 2027-01-04 21:01 UTC
    // The flag, not the value, tells a file's time from a capture time. The third case passes this
    // same time as the photograph's date and expects {date} to stay empty.
    const DateTaken copied{.micros = kCopied, .offsetSeconds = 0, .fromFile = true};
    const struct {
        const char* what;
        DateTaken date;
        std::optional<DateTaken> fileDate;
        const char* filled;
        const char* label;
    } cases[] = {
        {"taken, file time asked",
         {kTaken, 3600, false},
         copied,
         "IMG · 2007-08-06 11:00 · 2027-01-04 21:01",
         "06/08/2007 11:00"},
        {"taken, file time not read",
         {kTaken, 3600, false},
         std::nullopt,
         "IMG · 2007-08-06 11:00",
         "06/08/2007 11:00"},
        {"no capture time", copied, std::nullopt, "IMG · 2027-01-04 21:01",
         "04/01/2027 21:01 (file)"},
    };
    // A default-constructed QLocale takes the current default, which is kept here to be put back
    // at the end. The default belongs to the whole process, so avoid a fatal assertion or an early
    // return before it is restored.
    const QLocale before;
    // The expected labels put the day first, as in 06/08/2007 for 6 August. Under another locale
    // the same date could be written differently.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    const TextTemplate t("{stem} · {date:%Y-%m-%d %H:%M} · {filedate:%Y-%m-%d %H:%M}",
                         TemplateKind::Label);
    const TextTemplate date("{date}", TemplateKind::Label), file("{filedate}", TemplateKind::Label);
    for (const auto& c : cases) {
        const PhotoFacts facts{.path = "/shoot/IMG.jpg",
                               .serial = 1,
                               .date = c.date,
                               .metadata = nullptr,
                               .fileDate = c.fileDate};
        const auto value = [&facts](const TextTemplate::Part& f) {
            return photoFieldValue(f, facts);
        };
        EXPECT_EQ(t.fill(value), std::vector<std::string>{c.filled}) << c.what;
        // The label for the date taken adds (file) to a time that came from the file, while the
        // fields tested next give the date without that mark.
        EXPECT_EQ(dateTakenLabel(c.date), c.label) << c.what;
        // Without a form, each field as the date label writes it, unmarked.
        EXPECT_EQ(date.fill(value)[0], c.date.fromFile ? "" : dateLabel(c.date)) << c.what;
        // When the photograph's date is itself the file's time, {filedate} uses it although no
        // separate file date was given. Otherwise it uses the one read, or stays empty if there is
        // none.
        const std::optional<DateTaken> fileTime = c.date.fromFile ? c.date : c.fileDate;
        EXPECT_EQ(file.fill(value)[0], fileTime ? dateLabel(*fileTime) : "") << c.what;
    }
    QLocale::setDefault(before);
    // The file's own time does not count as a recorded field, even though it is a date.
    EXPECT_FALSE(TextTemplate("{filedate:%Y}", TemplateKind::Label).usesRecordedFields());
    EXPECT_THROW(TextTemplate("{filedate:%Q}", TemplateKind::Label), Error);
}

TEST(TextTemplate, CaptionFieldsComeFromThePage) {
    // Times count microseconds from the start of 1970, so 0 is 1 January and 86 400 000 000, one
    // day of microseconds, is 2 January.
    const CaptionFacts page{.folder = "Wedding",
                            .count = 15,
                            .firstDate = DateTaken{.micros = 0, .offsetSeconds = 0},
                            .lastDate = DateTaken{.micros = 86'400'000'000, .offsetSeconds = 0},
                            .page = 2,
                            .pages = 5,
                            .film = {},
                            .camera = {},
                            .iso = {},
                            .title = {}};
    const TextTemplate t(
        "{folder}: {count} photographs, {first-date:%d %b} to "
        "{last-date:%d %b %Y}, page {page} of {pages}",
        TemplateKind::Caption);
    EXPECT_EQ(
        t.fill([&page](const TextTemplate::Part& f) { return captionFieldValue(f, page); }),
        std::vector<std::string>{"Wedding: 15 photographs, 01 Jan to 02 Jan 1970, page 2 of 5"});
    EXPECT_TRUE(t.uses("first-date"));
    // Names are compared whole, so a name that merely begins with a used field's name is not
    // found.
    EXPECT_FALSE(t.uses("folderx"));
    EXPECT_FALSE(TextTemplate("Quorlen", TemplateKind::Caption).hasFields());
    EXPECT_FALSE(
        TextTemplate("{stem} {date:%Y} {serial}", TemplateKind::Label).usesRecordedFields());
    // One recorded field is enough, on whichever line it stands; {iso} is on the second here.
    EXPECT_TRUE(TextTemplate("{stem}\\n{iso}", TemplateKind::Label).usesRecordedFields());
}

// An index print's header: the film as typed, the first frame's camera and speed, the run's
// title; a scan's missing speed is read from the film's name.
TEST(TextTemplate, CaptionNamesTheRollsDetails) {
    const TextTemplate t("{title} · {film} · {camera} · {iso}", TemplateKind::Caption);
    struct Case {
        std::string film, camera;
        std::optional<std::int32_t> iso;
        std::string says;
    };
    // A recorded speed wins over the film's name: 160 is shown for Portra 400. A missing speed and
    // a speed of 0 both fall back to the name. Ektachrome has no number, so the field and its
    // separator disappear.
    const std::vector<Case> cases{
        {"Portra 400", "Nikon F3", 160, "Roll 12 · Portra 400 · Nikon F3 · ISO 160"},
        {"Portra 400", "", std::nullopt, "Roll 12 · Portra 400 · ISO 400"},
        {"Portra 400", "", 0, "Roll 12 · Portra 400 · ISO 400"},
        {"", "Nikon F3", std::nullopt, "Roll 12 · Nikon F3"},
        {"Ektachrome", "", std::nullopt, "Roll 12 · Ektachrome"},
    };
    for (const Case& c : cases) {
        // New facts for each case, so nothing set for one roll carries over to the next.
        CaptionFacts facts;
        facts.film = c.film;
        facts.camera = c.camera;
        facts.iso = c.iso;
        facts.title = "Roll 12";
        EXPECT_EQ(t.fill([&facts](const TextTemplate::Part& f) {
            return captionFieldValue(f, facts);
        })[0],
                  c.says)
            << c.film << " / " << c.camera;
    }
}

TEST(TextTemplate, AFilmsSpeedIsItsLastNumberWord) {
    // The number must begin its word, so 800T gives 800 but HP5 gives nothing. It need not be in
    // the last word, as Gold 200 iso shows. Length counts as well: 50 and 3200 are taken, while
    // the single digit of Roll 7 and the six of 123456 are not.
    const std::vector<std::pair<std::string, std::optional<std::int32_t>>> cases{
        {"Portra 400", 400},      {"Kodak Tri-X 400", 400},      {"Cinestill 800T", 800},
        {"HP5 Plus 400", 400},    {"Delta 3200", 3200},          {"Velvia 50", 50},
        {"HP5", std::nullopt},    {"Ektachrome", std::nullopt},  {"", std::nullopt},
        {"Roll 7", std::nullopt}, {"Film 123456", std::nullopt}, {"Gold 200 iso", 200},
    };
    for (const auto& [film, speed] : cases) {
        // No speed is an empty optional and not zero, so a name without a usable number cannot be
        // mistaken for a film of speed 0.
        EXPECT_EQ(filmSpeed(film), speed) << film;
    }
}

}  // namespace
}  // namespace quorlen
