/*
 * Tests the index print presets that ship with the program, from finding them by name to composing
 * pages with them. kSheets states what each preset promises, and FilmSheet runs once for each
 * entry: it loads the preset as the command line does, makes one photograph more than a sheet
 * holds, and measures where the composer puts them. The other tests cover the list of presets and
 * how a name given to --settings is resolved. Two of them change the process's current folder,
 * which InFolder puts back.
 */
#include "strip/shippedpresets.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>

#include "cli/options.h"
#include "compose/composer.h"
#include "picturefiles/save2file.h"
#include "raster/BitmapStuff.h"
#include "raster/error.h"
#include "strip/layout.h"
#include "strip/presets.h"
#include "temp_folder.h"

namespace quorlen {
namespace {

using testing_support::TempFolder;

// What each shipped index print promises: frames a strip, strips a sheet, the frame's ratio.
struct Sheet {
    std::string name;
    std::int32_t columns, rows;
    std::int32_t ratioWidth, ratioHeight;
};
const std::vector<Sheet> kSheets{
    {"film-35mm-a4", 6, 6, 3, 2},        {"film-35mm-letter", 6, 6, 3, 2},
    {"film-half-frame-a4", 12, 6, 3, 4}, {"film-120-6x6-a4", 3, 4, 1, 1},
    {"film-120-6x7-a4", 3, 5, 5, 4},     {"film-120-6x9-a4", 2, 4, 3, 2},
    {"film-panoramic-a4", 3, 5, 65, 24},
};

void PrintTo(const Sheet& sheet, std::ostream* out) {
    *out << sheet.name;
}

// Keeps the order shippedPresets gives, which the first test relies on.
std::vector<std::string> shippedNames() {
    std::vector<std::string> names;
    for (const ShippedPreset& p : shippedPresets()) {
        names.push_back(p.name);
    }
    return names;
}

TEST(ShippedPresets, TheBuildTreeFindsEveryFilmSheetWithItsTitle) {
    std::vector<std::string> expected;
    for (const Sheet& s : kSheets) {
        expected.push_back(s.name);
    }
    // The expected names are sorted but the shipped ones are not, so this also requires
    // shippedPresets to list them in name order.
    std::ranges::sort(expected);
    EXPECT_EQ(shippedNames(), expected);
    for (const ShippedPreset& p : shippedPresets()) {
        EXPECT_NE(p.title, p.name) << p.name << " has no title line";
        EXPECT_EQ(p.file.parent_path(), shippedPresetFolder());
    }
}

// Frames of the film's own shape, so that a frame whole in its cell is the cell's ratio.
class FilmSheet : public testing::TestWithParam<Sheet> {
protected:
    std::vector<std::string> frames(const Sheet& s, std::int32_t count) {
        std::vector<std::string> files;
        for (std::int32_t i = 0; i < count; ++i) {
            // A 3 to 2 frame becomes 24 by 16 pixels. The largest sheet asks for 12 * 6 + 1 = 73
            // frames, so i * 3 reaches 216 and still fits in a byte.
            auto raster =
                CreateBitmap24(s.ratioWidth * 8, s.ratioHeight * 8,
                               Colour::fromRgb(static_cast<std::uint8_t>(i * 3), 90, 160));
            // Counting from 100 gives the names equal length, so they sort in the order they were
            // made.
            files.push_back(m_folder.file("frame" + std::to_string(100 + i) + ".jpg"));
            SaveGraphicToFile(files.back(), *raster, true);
        }
        return files;
    }
    // A member, so that the folder outlives the call to frames and the composer can still read the
    // files.
    TempFolder m_folder;
};

TEST_P(FilmSheet, LoadsCleanlyAndLaysOutItsStrips) {
    const Sheet& sheet = GetParam();
    const std::string file = settingsFileFor(sheet.name);

    // The command line's loader takes every line of it as a setting.
    const cli::ComposeRequest request =
        cli::parseComposeArguments({"--settings", sheet.name, "roll"}, 1);
    EXPECT_EQ(request.settingsFile, file);
    // The message is evaluated only on failure, so front() is not called on an empty list.
    EXPECT_TRUE(request.unknownSettings.empty()) << request.unknownSettings.front();
    std::vector<std::string> unknown;
    // Reading the file directly over the command line's defaults must give the same text, so
    // parsing the arguments changed none of the written settings.
    EXPECT_EQ(presetText(readPresetSettings(file, cli::commandLineDefaults(), &unknown)),
              presetText(request.settings));
    EXPECT_TRUE(unknown.empty());

    const StripSettings& settings = request.settings;
    EXPECT_EQ(settings.arrangement, PageArrangement::Aspect);
    EXPECT_EQ(settings.label, PhotoLabel::Serial);
    EXPECT_EQ(settings.labelPlace, LabelPlace::Under);
    EXPECT_EQ(settings.resolution, 300);
    EXPECT_NE(settings.caption.find("{film}"), std::string::npos);

    // One sheet full and a frame over, which goes to the next.
    const std::int32_t perSheet = sheet.columns * sheet.rows;
    const std::vector<std::string> files = frames(sheet, perSheet + 1);
    // The layout is worked out from the settings for this number of photographs and then serves
    // both pages.
    const DerivedLayout layout =
        SpinEdit1Change(withStartingCell(settings.layoutInput(perSheet + 1, ScreenMetrics{})))
            .derived;
    ASSERT_TRUE(layout.usable);
    ComposeObserver quiet;
    const auto page = ComposeRunPage(layout, PageLook{settings}, files, 0, "", quiet);
    ASSERT_TRUE(page);
    // Counts the photographs on the first page, numbered 0: for six columns by six rows, 36 of the
    // 37.
    ASSERT_EQ(page->placed.size(), static_cast<std::size_t>(perSheet));

    // Photographs with the same top edge make one row, so the map's size is the number of rows and
    // its values the photographs in each.
    std::map<std::int32_t, std::int32_t> perRow;  // by top
    for (const PlacedPhoto& p : page->placed) {
        ++perRow[p.top];
        // Cross multiplying avoids division: at 3 to 2, 300x199 gives 600 - 597 = 3 and passes,
        // while 300x198 gives 6 and fails.
        const std::int64_t w = p.right - p.left, h = p.bottom - p.top;
        // Within a pixel of the frame's ratio, either way round.
        const bool widthFits = std::llabs(w * sheet.ratioHeight - h * sheet.ratioWidth) <=
                               std::max(sheet.ratioWidth, sheet.ratioHeight);
        EXPECT_TRUE(widthFits) << sheet.name << ": " << w << "x" << h;
    }
    EXPECT_EQ(perRow.size(), static_cast<std::size_t>(sheet.rows));
    for (const auto& [top, count] : perRow) {
        EXPECT_EQ(count, sheet.columns) << sheet.name << " row at " << top;
    }
    const auto second = ComposeRunPage(layout, PageLook{settings}, files, 1, "", quiet);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->placed.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Films, FilmSheet, testing::ValuesIn(kSheets),
                         [](const testing::TestParamInfo<Sheet>& sheet) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so the hyphens have to go.
                             std::string name = sheet.param.name;
                             std::ranges::replace(name, '-', '_');
                             return name;
                         });

// The current folder changed for one test, and back.
class InFolder {
public:
    // The old folder is stored before the body changes it.
    explicit InFolder(const std::filesystem::path& folder)
        : m_was(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~InFolder() { std::filesystem::current_path(m_was); }
    // A copy would set the current folder back a second time, at some later point.
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    std::filesystem::path m_was;
};

TEST(ShippedPresets, ANameIsAFileFirstThenAShippedPreset) {
    TempFolder folder;
    // Declared after folder and so destroyed first: the process leaves the temporary folder before
    // that object goes.
    const InFolder here(folder.path());
    EXPECT_EQ(settingsFileFor("film-120-6x6-a4"),
              (shippedPresetFolder() / "film-120-6x6-a4.conf").string());
    // A user's own file of a preset's name wins: it is never shadowed by what the program ships.
    std::ofstream("film-120-6x6-a4") << "[Quorlen]\ncolumns=9\n";
    // The stream above was a temporary, closed at the end of its statement, so the file is
    // complete here.
    EXPECT_EQ(settingsFileFor("film-120-6x6-a4"), "film-120-6x6-a4");
    EXPECT_EQ(
        cli::parseComposeArguments({"--settings", "film-120-6x6-a4", "x"}, 1).settings.columnsText,
        "9");
    // With a slash it is a path, whether or not there is a file.
    EXPECT_EQ(settingsFileFor("./film-35mm-a4"), "./film-35mm-a4");
}

TEST(ShippedPresets, AnUnknownNameIsRefusedWithTheShippedNames) {
    TempFolder folder;
    const InFolder here(folder.path());
    try {
        cli::parseComposeArguments({"--settings", "film-110", "x"}, 1);
        ADD_FAILURE() << "an unknown preset was taken";
    } catch (const Error& e) {
        const std::string says = e.what();
        EXPECT_NE(says.find("\"film-110\" is neither a settings file nor a shipped preset"),
                  std::string::npos)
            << says;
        // The error must list each shipped name, so that the user can pick one.
        for (const std::string& name : shippedNames()) {
            EXPECT_NE(says.find(name), std::string::npos) << name;
        }
    }
}

}  // namespace
}  // namespace quorlen
