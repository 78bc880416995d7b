/*
 * Plans runs through planRun and checks the three things that come out: the RunPlan, the lines
 * told to the observer, and the Error thrown when nothing can be planned. A test builds its files
 * in a Shoot or uses paths that need not exist, fills in a RunRequest starting from twoAPage, and
 * hands planRun a Told that records what it hears. refusalOf turns the thrown Error into text, so
 * that a refusal is compared like a value. Told gathers lines across calls, so a test that plans
 * twice clears it or makes a new one before comparing lines again.
 */
#include "run/plan.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "picturefiles/test_paths.h"
#include "raster/error.h"
#include "strip/layout.h"
#include "temp_folder.h"

namespace quorlen {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// What planning told, a line each, in the order it was told.
class Told final : public RunObserver {
public:
    // The prefix keeps the kind of event in the text, so one list shows the order between notes,
    // warnings and failures as well as within each.
    void note(const std::string& text) override { lines.push_back("note: " + text); }
    void warning(const std::string& text) override { lines.push_back("warning: " + text); }
    // Planning composes no page, so LeftOut is the one problem it may report here. The check does
    // not end the test, and the line is still recorded for the comparison that follows.
    void failure(const PhotoFailure& failure) override {
        EXPECT_EQ(failure.problem, PhotoProblem::LeftOut) << failure.path;
        lines.push_back("left out: " + failure.path + ": " + failure.reason);
    }
    Lines lines;
};

// A folder of copies of the fixtures, named as a test needs them.
class Shoot {
public:
    // Parent folders are made on the way, so "nested/sub/x.jpg" needs no call before it. copy_file
    // throws when the target exists, so a name can be added once in a Shoot.
    std::string add(const std::string& name, const std::string& fixture = "fixture.jpg") const {
        const fs::path to = m_folder.path() / name;
        fs::create_directories(to.parent_path());
        fs::copy_file(testing_support::dataPath("formats/" + fixture), to);
        return to.string();
    }
    // A folder that is already there is no error; its path is returned all the same.
    std::string folder(const std::string& name) const {
        fs::create_directories(m_folder.path() / name);
        return path(name);
    }
    // The tests make the parent folder first, through folder or add.
    std::string write(const std::string& name, const std::string& text) const {
        testing_support::writeFile(m_folder.path() / name, text);
        return path(name);
    }
    // Creates nothing, which is what the tests need for a missing file, a pipe still to be made or
    // an output.
    std::string path(const std::string& name) const { return m_folder.file(name); }

private:
    testing_support::TempFolder m_folder;
};

// Pages of one row of two photographs, so that a few photographs make a few pages.
RunRequest twoAPage(std::vector<std::string> paths) {
    // With one row of two columns, n photographs take (n + 1) / 2 pages in whole numbers: five
    // make three. What is not set here, such as output, listed, picks and sort, keeps its default
    // until a test changes it.
    RunRequest request;
    request.paths = std::move(paths);
    request.settings.mode = PageMode::Single;
    request.settings.singleRow = true;
    request.settings.columnsText = "2";
    request.settings.cellText = "40";
    request.screen = {9600, 9600, 2540.0, 2540.0};
    return request;
}

// Only an Error is turned into text; another exception passes through and fails the test. The
// fixed "(planned)" makes a missing refusal show up in the comparison. What was told before the
// throw stays in told.
std::string refusalOf(const RunRequest& request, Told& told) {
    try {
        planRun(request, told);
    } catch (const Error& e) {
        return e.what();
    }
    return "(planned)";
}

// Drops the folders, so expected lists need not know the temporary path. Files of the same name in
// different folders look alike here, so tests about folders compare paths instead.
Lines namesOf(const std::vector<std::string>& files) {
    Lines names;
    for (const std::string& file : files) {
        names.push_back(fs::path(file).filename().string());
    }
    return names;
}

// Eight paths are given, and five of them yield no photograph: a missing file, a folder without
// photographs, one with photographs only deeper down, a text file and a pipe. Each has its own
// reason, so a change of wording or order shows here.
TEST(PlanGathering, EachPathThatGivesNoPhotographIsLeftOutWithItsReasonInOrder) {
    const Shoot shoot;
    const std::string photo = shoot.add("a.jpg");
    const std::string empty = shoot.folder("empty");
    // The folder is not empty on disk; it must be told as holding no photographs because of what
    // its file is.
    shoot.write("empty/notes.txt", "no photograph");
    const std::string nested = shoot.folder("nested");
    shoot.add("nested/sub/x.jpg");
    shoot.add("nested/sub/y.jpg");
    const std::string text = shoot.write("text.txt", "no photograph");
    const std::string mixed = shoot.folder("mixed");
    const std::string kept = shoot.add("mixed/b.jpg");
    // Opening a pipe for reading waits until something writes to it, so planning has to judge it
    // by its type. If it opened the pipe, this test would hang instead of failing.
    ASSERT_EQ(::mkfifo(shoot.path("mixed/pipe.jpg").c_str(), 0600), 0);
    const std::string namedPipe = shoot.path("named.jpg");
    ASSERT_EQ(::mkfifo(namedPipe.c_str(), 0600), 0);
    const std::string missing = shoot.path("missing.jpg");

    RunRequest request = twoAPage({missing, photo, empty, nested, text, mixed, namedPipe, photo});
    request.output = shoot.path("out/strip.jpg");
    Told told;
    const RunPlan plan = planRun(request, told);
    // The lines follow the order of the request. The pipe inside the mixed folder is told when
    // that folder's turn comes, between the text file and the named pipe, and its wording differs
    // from that of a pipe named directly.
    EXPECT_EQ(
        told.lines,
        (Lines{"left out: " + missing + ": No such file or directory",
               "left out: " + empty + ": no photographs in this folder",
               "left out: " + nested +
                   ": no photographs in this folder; its subfolder holds 2 (--recursive "
                   "takes them)",
               "left out: " + text + ": not a photograph (its extension is no photograph format's)",
               "left out: " + shoot.path("mixed/pipe.jpg") + ": not a regular file, left out",
               "left out: " + namedPipe + ": not a regular file"}));
    EXPECT_EQ(plan.files, (Lines{photo, kept, photo}));  // a path named twice is taken twice
    EXPECT_EQ(plan.found, 3u);
    // The plan keeps what it told; a special file a folder held is passed over, not refused.
    ASSERT_EQ(plan.leftOut.size(), 6u);
    EXPECT_EQ(plan.leftOut[4].path, shoot.path("mixed/pipe.jpg"));
    // Six entries were left out, but the pipe found in the mixed folder does not count as refused:
    // 6 - 1 = 5, the paths that were themselves asked for.
    EXPECT_EQ(plan.refused, 5u);

    // Taken with its subfolders, the nested folder gives its photographs.
    request.paths = {nested, empty};
    // With subfolders taken, the reason for the empty folder changes too, since they have then
    // been searched as well.
    request.recursive = true;
    told.lines.clear();
    EXPECT_EQ(namesOf(planRun(request, told).files), (Lines{"x.jpg", "y.jpg"}));
    EXPECT_EQ(told.lines,
              Lines{"left out: " + empty + ": no photographs in this folder or its subfolders"});
}

// Names compare by the value of their numbers and without regard to case: img2 before img10, and
// sub2, Sub3, sub10. A plain byte order would put img10 first and Sub3 ahead of both other
// subfolders. A subfolder is finished, deeper ones included, before the next begins.
TEST(PlanGathering, FoldersAreTakenInNameOrderEachBeforeItsSubfolders) {
    const Shoot shoot;
    for (const char* name : {"top/img10.jpg", "top/img2.jpg", "top/sub10/c.jpg", "top/sub2/b.jpg",
                             "top/sub2/deeper/a.jpg", "top/Sub3/d.jpg"}) {
        shoot.add(name);
    }
    const auto taken = [&](bool recursive) {
        RunRequest request = twoAPage({shoot.path("top")});
        request.recursive = recursive;
        Told told;
        const RunPlan plan = planRun(request, told);
        // Nothing is told about the subfolders when they are not taken, because the folder has
        // photographs of its own; compare the nested folder in the test before.
        EXPECT_TRUE(told.lines.empty());
        Lines relative;
        for (const std::string& file : plan.files) {
            // Paths relative to the top folder keep the subfolder visible, which namesOf would
            // drop.
            relative.push_back(fs::relative(file, shoot.path("top")).string());
        }
        return relative;
    };
    EXPECT_EQ(taken(false), (Lines{"img2.jpg", "img10.jpg"}));
    EXPECT_EQ(taken(true), (Lines{"img2.jpg", "img10.jpg", "sub2/b.jpg", "sub2/deeper/a.jpg",
                                  "Sub3/d.jpg", "sub10/c.jpg"}));
}

TEST(PlanGathering, TheRunsOwnPagesAndThumbnailsAreLeftOutInOneNote) {
    const Shoot shoot;
    for (const char* name : {"out/a.jpg", "out/strip-1.jpg", "out/strip-2.thumb.jpg",
                             "out/strip-x.jpg", "out/strip-3.jpeg", "out/other-1.jpg"}) {
        shoot.add(name);
    }
    const struct {
        const char* what;
        std::string output;
        // The note names the first such file in name order and adds "..." when there are more.
        std::string note;  // empty for none
        Lines kept;
    } cases[] = {
        {"pages and thumbnails of the run beside them",
         shoot.path("out/strip.jpg"),
         "note: 2 files left out that are this run's own pages or thumbnails (strip-1.jpg, ...)",
         {"a.jpg", "other-1.jpg", "strip-3.jpeg", "strip-x.jpg"}},
        {"the output named through another spelling of its folder: thumbnails are JPEG",
         shoot.path("out/../out/strip.jpeg"),
         "note: 2 files left out that are this run's own pages or thumbnails (strip-2.thumb.jpg, "
         "...)",
         {"a.jpg", "other-1.jpg", "strip-1.jpg", "strip-x.jpg"}},
        {"one page of another run's name",
         shoot.path("out/other.jpg"),
         "note: 1 files left out that are this run's own pages or thumbnails (other-1.jpg)",
         {"a.jpg", "strip-1.jpg", "strip-2.thumb.jpg", "strip-3.jpeg", "strip-x.jpg"}},
        {"a run written elsewhere",
         shoot.path("elsewhere/strip.jpg"),
         "",
         {"a.jpg", "other-1.jpg", "strip-1.jpg", "strip-2.thumb.jpg", "strip-3.jpeg",
          "strip-x.jpg"}},
    };
    for (const auto& c : cases) {
        RunRequest request = twoAPage({shoot.path("out")});
        request.output = c.output;
        Told told;
        const RunPlan plan = planRun(request, told);
        // An empty note has to become an empty list; Lines{c.note} would be a list holding one
        // empty line.
        EXPECT_EQ(told.lines, c.note.empty() ? Lines{} : Lines{c.note}) << c.what;
        EXPECT_EQ(namesOf(plan.files), c.kept) << c.what;
        // The run's own files are noted, not reported as failures, so they do not appear among the
        // paths left out.
        EXPECT_TRUE(plan.leftOut.empty()) << c.what;
    }
}

TEST(PlanGathering, NoPhotographAtAllIsRefusedAfterEveryPathWasTold) {
    const Shoot shoot;
    const std::string missing = shoot.path("missing");
    const std::string empty = shoot.folder("empty");
    Told told;
    // The refusal comes only after both paths were looked at, so the reasons are told before the
    // Error says that nothing is left.
    EXPECT_EQ(refusalOf(twoAPage({missing, empty}), told), "No photographs found");
    EXPECT_EQ(told.lines, (Lines{"left out: " + missing + ": No such file or directory",
                                 "left out: " + empty + ": no photographs in this folder"}));

    // An empty list from the window meets the same refusal as paths that gave nothing. The lines
    // told earlier are still in told, so only the message is compared.
    RunRequest window = twoAPage({});
    window.listed = true;
    EXPECT_EQ(refusalOf(window, told), "No photographs found");
}

// Listed paths skip the gathering: the /trip files need not exist, the real folder is not opened
// up, and strip-1.jpg stays although it has the name of a page of this output.
TEST(PlanListed, TheWindowsListIsTakenAsItStands) {
    const Shoot shoot;
    const std::string folder = shoot.folder("trip");
    const Lines list = {"/trip/b.jpg", "/trip/missing.jpg", folder, "/trip/b.jpg",
                        "/trip/strip-1.jpg"};
    RunRequest request = twoAPage(list);
    request.listed = true;
    request.output = "/trip/strip.jpg";
    request.watermark = "Made here";
    const auto windowsCache = std::make_shared<MetadataCache>();
    request.metadata = windowsCache;
    Told told;
    const RunPlan plan = planRun(request, told);
    EXPECT_EQ(plan.files, list);  // in order, twice where listed twice, no folder expanded
    EXPECT_TRUE(told.lines.empty());
    EXPECT_TRUE(plan.leftOut.empty());
    EXPECT_EQ(plan.refused, 0u);
    EXPECT_EQ(plan.found, list.size());
    // Shared pointers compare by address, so this asks for the very cache that was handed in, not
    // an equal one.
    EXPECT_EQ(plan.metadata, windowsCache);
    EXPECT_EQ(plan.pageCount(), 3);
    EXPECT_EQ(plan.watermark, "Made here");
}

// A shoot as a photographer rated it in sidecars, one of them hostile.
class PlanPicks : public ::testing::Test {
protected:
    // The ratings are a 2, b 5, c -1 and d 4. Each sidecar is named after the whole file name with
    // .xmp added, as in a.jpg.xmp.
    void SetUp() override {
        for (const auto& [name, attributes] :
             {std::pair{"a", R"(xmp:Rating="2")"}, std::pair{"b", R"(xmp:Rating="5")"},
              std::pair{"c", R"(xmp:Rating="-1")"}, std::pair{"d", R"(xmp:Rating="4")"}}) {
            m_shoot.add(std::string("shoot/") + name + ".jpg");
            m_shoot.write(std::string("shoot/") + name + ".jpg.xmp", sidecar(attributes));
        }
        m_shoot.add("shoot/e.jpg");
        // This sidecar declares an entity in a DOCTYPE. It gives no rating and causes one warning,
        // yet e.jpg stays a photograph of the run: it passes a minimum of 0 and sorts after a's 2
        // and before c's -1.
        m_shoot.write("shoot/e.jpg.xmp",
                      R"(<?xml version="1.0"?><!DOCTYPE x [<!ENTITY a "aaaa">]><x>&a;</x>)");
    }

    static std::string sidecar(const std::string& attributes) {
        // The attributes land inside the opening rdf:Description tag, so callers pass text such as
        // xmp:Rating="2". The space at the end of the second literal parts them from the namespace
        // before it.
        return R"(<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">)"
               R"(<rdf:Description rdf:about="" xmlns:xmp="http://ns.adobe.com/xap/1.0/" )" +
               attributes + "/></rdf:RDF></x:xmpmeta>";
    }

    RunRequest request(PickFilter picks, std::optional<SortOrder> sort = std::nullopt) const {
        RunRequest r = twoAPage({m_shoot.path("shoot")});
        r.picks = std::move(picks);
        r.sort = sort;
        // More than one job, so the order of the files and the single warning must hold when
        // metadata is read side by side.
        r.jobs = 3;
        return r;
    }

    // GoogleTest makes a new fixture object for each test, so no test sees files left by another.
    Shoot m_shoot;
};

TEST_F(PlanPicks, OnlyThePicksArePlannedInTheOrderAsked) {
    const PickFilter none;
    const PickFilter threeStars{.minRating = 3, .colourLabels = {}, .keywords = {}};
    // A minimum of 0 is not the same as no filter: it drops c, rated -1, while the default filter
    // keeps all five.
    const PickFilter notRejected{.minRating = 0, .colourLabels = {}, .keywords = {}};
    const struct {
        const char* what;
        PickFilter picks;
        std::optional<SortOrder> sort;
        Lines files;
    } cases[] = {
        {"at least three stars", threeStars, std::nullopt, {"b.jpg", "d.jpg"}},
        {"the best first, the rejected last",
         none,
         SortOrder::Rating,
         {"b.jpg", "d.jpg", "a.jpg", "e.jpg", "c.jpg"}},
        {"picks sorted", notRejected, SortOrder::Rating, {"b.jpg", "d.jpg", "a.jpg", "e.jpg"}},
    };
    for (const auto& c : cases) {
        RunRequest r = request(c.picks, c.sort);
        r.settings.addCaption = true;
        // The count in the caption must be that of the picks. With at least three stars the title
        // is "2 photographs", although five were found.
        r.settings.caption = "{count} photographs";
        Told told;
        const RunPlan plan = planRun(r, told);
        EXPECT_EQ(namesOf(plan.files), c.files) << c.what;
        EXPECT_EQ(plan.found, 5u) << c.what;
        // The layout and the title are the picks'.
        EXPECT_EQ(plan.pageCount(), (static_cast<int>(c.files.size()) + 1) / 2) << c.what;
        EXPECT_EQ(plan.title, std::to_string(c.files.size()) + " photographs") << c.what;
        // Each photograph's metadata was read once, into the cache the run goes on with, and
        // the hostile sidecar is named once however often the run asks for its rating.
        EXPECT_EQ(plan.metadata, r.metadata) << c.what;
        // The test never sets r.metadata, so the request comes with a cache of its own, and the
        // plan has to share it.
        EXPECT_FALSE(r.metadata->get(m_shoot.path("shoot/e.jpg")).first) << c.what;
        ASSERT_EQ(told.lines.size(), 1u) << c.what;
        EXPECT_TRUE(told.lines[0].starts_with("warning: ")) << told.lines[0];
        EXPECT_NE(told.lines[0].find("e.jpg.xmp"), std::string::npos) << told.lines[0];
    }
}

TEST_F(PlanPicks, NothingKeptIsRefusedNamingTheRules) {
    Told told;
    // The rules must all hold: b has five stars but no colour label, so it is dropped as well and
    // nothing remains.
    const PickFilter fiveBlue{.minRating = 5, .colourLabels = {ColourLabel::Blue}, .keywords = {}};
    EXPECT_EQ(refusalOf(request(fiveBlue), told),
              "None of the 5 photographs is kept by --min-rating 5 --colour-label blue");
    // A single photograph gets its own wording. a.jpg is rated 2, below the 3 asked for.
    RunRequest one = request({.minRating = 3, .colourLabels = {}, .keywords = {}});
    one.paths = {m_shoot.path("shoot/a.jpg")};
    EXPECT_EQ(refusalOf(one, told), "The photograph is not kept by --min-rating 3");
}

TEST(PlanOrder, SortsThenReverseAndADateOrderKeepsItsDates) {
    const Shoot shoot;
    // Given in this order; taken c, b, a by their capture times.
    const std::string a = shoot.add("z/1.jpg", "date-a.jpg");
    const std::string b = shoot.add("z/2.jpg", "date-b.jpg");
    const std::string c = shoot.add("a/3.jpg", "date-c.jpg");
    // The first numbers of b and a differ only in their last six digits, so a sort that dropped
    // those could not tell them apart. c has the smallest first number, but adding its 7200
    // seconds would make it the largest: 1777624200 + 7200 = 1777631400, above 1777629600.
    const DateTaken cTaken{1777624200'000'000LL, 2 * 3600, false};
    const DateTaken bTaken{1777629600'250'000LL, 0, false};
    const DateTaken aTaken{1777629600'500'000LL, 0, false};
    const struct {
        const char* what;
        std::optional<SortOrder> sort;
        bool reverse;
        Lines files;
        // Filled only for an order by date, and then in step with files: entry i is the date of
        // file i, also after reversing.
        std::vector<DateTaken> dates;
    } cases[] = {
        {"as given", std::nullopt, false, {a, b, c}, {}},
        {"reversed", std::nullopt, true, {c, b, a}, {}},
        {"by name, folder by folder", SortOrder::Name, false, {c, a, b}, {}},
        {"by date taken", SortOrder::DateTaken, false, {c, b, a}, {cTaken, bTaken, aTaken}},
        {"by date taken, reversed",
         SortOrder::DateTaken,
         true,
         {a, b, c},
         {aTaken, bTaken, cTaken}},
    };
    for (const auto& x : cases) {
        // Folder z is given before a, so the order as given and the order by name differ: by name,
        // c in folder a comes first.
        RunRequest request = twoAPage({shoot.path("z"), shoot.path("a")});
        request.sort = x.sort;
        request.reverse = x.reverse;
        request.jobs = 2;
        Told told;
        const RunPlan plan = planRun(request, told);
        EXPECT_EQ(plan.files, x.files) << x.what;
        EXPECT_EQ(plan.sortDates, x.dates) << x.what;
        EXPECT_EQ(plan.order, x.sort) << x.what;
    }
}

TEST(PlanPages, TheRangeAskedForOrTheWholeRun) {
    // Five photographs, two to a page, make three pages. The list is taken as it stands, so none
    // of the files has to exist.
    RunRequest request = twoAPage({"/p/1.jpg", "/p/2.jpg", "/p/3.jpg", "/p/4.jpg", "/p/5.jpg"});
    request.listed = true;
    const struct {
        std::optional<std::pair<int, int>> pages;
        // Pages count from 1 and both ends belong to the range. Refused cases never reach the
        // comparison, so their zeros mean nothing.
        int first, last;
        const char* refusal;
    } cases[] = {
        {std::nullopt, 1, 3, nullptr},
        {std::pair{2, 3}, 2, 3, nullptr},
        {std::pair{3, 3}, 3, 3, nullptr},
        {std::pair{0, 1}, 0, 0, "Pages 0 to 1 are not in this run of 3 pages"},
        {std::pair{3, 2}, 0, 0, "Pages 3 to 2 are not in this run of 3 pages"},
        {std::pair{1, 4}, 0, 0, "Pages 1 to 4 are not in this run of 3 pages"},
    };
    for (const auto& c : cases) {
        // The same request serves every case, so the range is set anew each time, also to none.
        request.pages = c.pages;
        Told told;
        if (c.refusal != nullptr) {
            EXPECT_EQ(refusalOf(request, told), c.refusal);
            continue;
        }
        const RunPlan plan = planRun(request, told);
        EXPECT_EQ(plan.firstPage, c.first);
        EXPECT_EQ(plan.lastPage, c.last);
    }
}

TEST(PlanLayout, ItsMessagesAreToldAndAnUnusableOneRefusesTheRun) {
    RunRequest request = twoAPage({"/p/1.jpg", "/p/2.jpg", "/p/3.jpg"});
    request.listed = true;
    // Replaces the single-page mode from twoAPage, because the message tested here needs a page of
    // fixed size.
    request.settings.mode = PageMode::A4Landscape;
    // One column makes a cell as wide as the page, too tall for a row: two columns are taken.
    request.settings.columnsText = "1";
    Told told;
    const RunPlan plan = planRun(request, told);
    EXPECT_EQ(told.lines, Lines{"note: " + std::string(kCannotFitMessage)});
    // The message is a note, not a refusal: the layout was changed to two columns and the run can
    // go on.
    EXPECT_TRUE(plan.layout.usable);
    EXPECT_EQ(plan.layout.ColumnCount, 2);

    request.settings.columnsText = "0";
    told.lines.clear();
    EXPECT_EQ(refusalOf(request, told), kColumnsMessage);
    EXPECT_TRUE(told.lines.empty());  // the refusal is the error, not told twice
}

}  // namespace
}  // namespace quorlen
