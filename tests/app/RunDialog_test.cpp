// Whole runs from the window: on a thread of their own, shown in the run dialog, cancelled,
// and the window usable meanwhile.

#include "RunDialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <stop_token>

#include "Messages.h"
#include "picturefiles/registry.h"
#include "raster/processors.h"
#include "window_fixture.h"

namespace quorlen {
namespace {

namespace fs = std::filesystem;
using testing_support::WindowTest;

// The names in a folder, whatever they are.
std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

class WholeRunTest : public WindowTest {
protected:
    // One photograph a page, each of its own colour, so that a page printed tells which it is.
    void dropColouredPages(const std::vector<Rgb>& colours) {
        QStringList paths;
        for (std::size_t i = 0; i < colours.size(); ++i) {
            const std::string path = (m_folder / ("c" + std::to_string(i) + ".jpg")).string();
            const Rgb c = colours[i];
            SaveGraphicToFile(path, *CreateBitmap24(40, 40, Colour::fromRgb(c.r, c.g, c.b)), true);
            paths.push_back(QString::fromStdString(path));
        }
        PagePanel& p = m_form->ui().page;
        p.SBtn->setChecked(true);
        p.singrow->setChecked(true);
        p.SpinEdit1->edit()->setText("1");
        p.SpinEdit2->edit()->setText("100");
        drop(paths);
        ASSERT_EQ(m_form->layout().ImagesPerPage, 1);
    }

    // Holds every whole run on its thread once its first page is done, until it is asked to
    // stop: what the window does meanwhile happens while the run goes.
    void holdAtTheFirstPage() {
        m_form->runController().setPageHook([this](int page, std::stop_token stop) {
            if (page != 1) {
                return;
            }
            m_held = true;
            std::mutex mutex;
            std::condition_variable_any never;
            std::unique_lock lock(mutex);
            never.wait_for(lock, stop, std::chrono::minutes(2), [] { return false; });
        });
    }
    bool waitUntilHeld() {
        return QTest::qWaitFor([this] { return m_held.load(); }, 120000);
    }
    RunDialog& dialog() { return *m_form->runController().runDialog(); }
    // The failures the dialog lists, one "photograph|problem|reason" each.
    std::vector<std::string> listedFailures() {
        std::vector<std::string> rows;
        QTreeWidget* list = dialog().failureList();
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = list->topLevelItem(i);
            rows.push_back((row->text(0) + "|" + row->text(1) + "|" + row->text(2)).toStdString());
        }
        return rows;
    }
    // A folder for what the runs write, apart from the photographs.
    fs::path outputFolder() {
        const fs::path out = m_folder / "out";
        fs::create_directories(out);
        return out;
    }

    std::atomic<bool> m_held{false};
    static constexpr Rgb kRed{200, 0, 0}, kGreen{0, 180, 0}, kBlue{0, 0, 220}, kYellow{230, 220, 0};
};

// Colours survive the JPEG within a few levels.
bool near(Rgb a, Rgb b) {
    return std::abs(a.r - b.r) < 12 && std::abs(a.g - b.g) < 12 && std::abs(a.b - b.b) < 12;
}

TEST_F(WholeRunTest, PrintingHandsTheChosenPagesToTheJobInOrder) {
    TForm1& f = *m_form;
    dropColouredPages({kRed, kGreen, kBlue, kYellow});
    m_desktop.printRangeAnswer = {{2, 3}};
    f.ui().options.Print1->click();
    EXPECT_EQ(m_desktop.printPageCount, 4);
    ASSERT_TRUE(waitForWholeRun());
    ASSERT_EQ(m_desktop.printedCentres.size(), 2u);
    EXPECT_TRUE(near(m_desktop.printedCentres[0], kGreen));
    EXPECT_TRUE(near(m_desktop.printedCentres[1], kBlue));
    EXPECT_TRUE(m_desktop.printFinished);
    EXPECT_EQ(dialog().resultLabel()->text().toStdString(), "Printed 2 pages.");
    EXPECT_EQ(f.messages().entries().back().toStdString(), "Printed 2 pages.");
    EXPECT_TRUE(dialog().failureList()->isHidden());
    EXPECT_TRUE(f.ui().options.Print1->isEnabled());

    // A print dialog cancelled starts nothing.
    m_desktop.printCancelled = true;
    f.ui().options.Print1->click();
    EXPECT_FALSE(f.runController().wholeRunGoing());
    EXPECT_TRUE(m_desktop.printed.empty());
}

// Escape asks the run to stop: the page done stays printed, no later page is, and the
// printout is dropped unfinished. A second Escape closes the dialog.
TEST_F(WholeRunTest, CancelStopsTheRunAfterThePageUnderWay) {
    TForm1& f = *m_form;
    dropColouredPages({kRed, kGreen, kBlue, kYellow});
    holdAtTheFirstPage();
    f.ui().options.Print1->click();
    ASSERT_TRUE(waitUntilHeld());
    ASSERT_TRUE(dialog().isVisible());
    EXPECT_TRUE(dialog().cancelButton()->isEnabled());
    QTest::keyClick(&dialog(), Qt::Key_Escape);
    EXPECT_FALSE(dialog().cancelButton()->isEnabled());
    ASSERT_TRUE(waitForWholeRun());
    EXPECT_EQ(m_desktop.printedCentres.size(), 1u);
    EXPECT_TRUE(m_desktop.printAborted);
    EXPECT_EQ(dialog().resultLabel()->text().toStdString(), "Cancelled: 1 of 4 pages printed.");
    EXPECT_EQ(f.messages().entries().back(), dialog().resultLabel()->text());
    EXPECT_TRUE(dialog().isVisible());
    EXPECT_TRUE(dialog().cancelButton()->isHidden());
    QTest::keyClick(&dialog(), Qt::Key_Escape);
    EXPECT_FALSE(dialog().isVisible());
}

// GO composes its page while a whole run goes; another whole run waits for this one's end.
TEST_F(WholeRunTest, TheWindowStaysUsableWhileAWholeRunGoes) {
    TForm1& f = *m_form;
    dropColouredPages({kRed, kGreen, kBlue});
    holdAtTheFirstPage();
    f.ui().options.Print1->click();
    ASSERT_TRUE(waitUntilHeld());
    EXPECT_FALSE(f.ui().options.Print1->isEnabled());
    EXPECT_FALSE(f.ui().run.SaveAll->isEnabled());
    ASSERT_TRUE(f.ui().run.Button1->isEnabled());
    f.ui().run.Button1->click();
    ASSERT_NE(f.preview(), nullptr);
    EXPECT_EQ(f.counter().next(), 1);
    // A PDF is one more whole run: refused with the reason.
    m_desktop.saveAnswers.push_back({(m_folder / "run.pdf").string(), 5});
    f.ui().run.Button5->click();
    ASSERT_EQ(m_desktop.errors.size(), 1u);
    EXPECT_NE(m_desktop.errors[0].find("wait for its end, or cancel it"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(m_folder / "run.pdf"));
    dialog().cancelButton()->click();
    ASSERT_TRUE(waitForWholeRun());
    EXPECT_TRUE(f.ui().options.Print1->isEnabled());
    EXPECT_TRUE(f.ui().run.SaveAll->isEnabled());
}

TEST_F(WholeRunTest, ClosingTheWindowStopsTheRunAndWaitsForIt) {
    TForm1& f = *m_form;
    dropColouredPages({kRed, kGreen, kBlue});
    holdAtTheFirstPage();
    f.show();
    f.ui().options.Print1->click();
    ASSERT_TRUE(waitUntilHeld());
    f.close();
    EXPECT_FALSE(f.runController().wholeRunGoing());
    EXPECT_TRUE(m_desktop.printAborted);
    EXPECT_EQ(m_desktop.printedCentres.size(), 1u);
    EXPECT_EQ(f.messages().entries().back().toStdString(), "Cancelled: 1 of 3 pages printed.");
}

// A photograph cut short is placed as far as it goes, a file that is no photograph leaves its
// cell empty: both are named in the dialog with their readers' reasons, for the page files and
// for the PDF alike, and the files are all there.
TEST_F(WholeRunTest, SavingEveryPageAndThePdfNameEachPhotographThatFailed) {
    TForm1& f = *m_form;
    dropPhotos(15);
    const std::string whole = testing_support::readFile(photo("cut.jpg", 400, 300));
    const std::string cut = (m_folder / "cut.jpg").string();
    testing_support::writeFile(cut, whole.substr(0, whole.size() / 2));
    const std::string text = (m_folder / "text.jpg").string();
    testing_support::writeFile(text, "not a photograph at all");
    drop({QString::fromStdString(cut), QString::fromStdString(text)});
    const fs::path out = outputFolder();
    // A gallery page of the user's own, which the run leaves alone.
    testing_support::writeFile(out / "index.html", "<p>my gallery</p>");

    m_desktop.saveAnswers.push_back({(out / "strip.jpg").string(), 0});
    f.ui().run.SaveAll->click();
    ASSERT_TRUE(waitForWholeRun());
    ASSERT_EQ(m_desktop.saveAsked.size(), 1u);
    EXPECT_EQ(m_desktop.saveAsked[0].filter, saveFilterText()) << "picture types only";
    EXPECT_EQ(namesIn(out),
              (std::set<std::string>{"index.html", "strip-1.jpg", "strip-1.html",
                                     "strip-1.thumb.jpg", "strip-2.jpg", "strip-2.html",
                                     "strip-2.thumb.jpg", "strip-index.html"}));
    EXPECT_EQ(testing_support::readFile(out / "index.html"), "<p>my gallery</p>");
    const std::vector<std::string> failed = listedFailures();
    ASSERT_EQ(failed.size(), 2u);
    EXPECT_TRUE(failed[0].starts_with(cut + "|Damaged|") && failed[0].size() > cut.size() + 9)
        << failed[0];
    EXPECT_TRUE(failed[1].starts_with(text + "|Cannot be read|") &&
                failed[1].size() > text.size() + 16)
        << failed[1];
    const std::string index = (out / "strip-index.html").string();
    EXPECT_EQ(dialog().resultLabel()->text().toStdString(),
              "Saved 2 pages with their image maps and thumbnails, and the index " + index + ".");
    EXPECT_TRUE(f.messages().entries().contains(dialog().resultLabel()->text()));
    EXPECT_TRUE(dialog().text().contains("index.html is not a run's index and is left alone"));
    // The maps link by file name, the window's default, to photographs in another folder.
    EXPECT_TRUE(dialog().text().contains("link to the photographs by their file names"));
    // The index opens from the dialog; the list is copied as text.
    ASSERT_FALSE(dialog().openButton()->isHidden());
    dialog().openButton()->click();
    EXPECT_EQ(m_desktop.opened, std::vector<std::string>{index});
    QTest::keyClick(dialog().failureList(), Qt::Key_C, Qt::ControlModifier);
    const std::string copied = m_desktop.clipboard["text/plain"];
    EXPECT_NE(copied.find(cut + "\tDamaged\t"), std::string::npos) << copied;
    EXPECT_NE(copied.find(text + "\tCannot be read\t"), std::string::npos) << copied;
    EXPECT_NE(copied.find(index), std::string::npos) << copied;

    // The PDF, from Save with a page shown.
    f.Button1Click();
    const std::string pdf = (out / "sheets.pdf").string();
    m_desktop.saveAnswers.push_back({pdf, 5});
    f.ui().run.Button5->click();
    ASSERT_TRUE(waitForWholeRun());
    EXPECT_EQ(dialog().resultLabel()->text().toStdString(),
              "Saved 2 pages in the PDF " + pdf + ".");
    EXPECT_EQ(listedFailures(), failed);
    EXPECT_EQ(std::system(("qpdf --check '" + pdf + "' >/dev/null").c_str()), 0);
    EXPECT_EQ(namesIn(out).size(), 9u) << "the PDF and nothing else beside the pages";
}

// What keeps a run from being written is said in the dialog and the log.
TEST_F(WholeRunTest, ARunThatCannotBeWrittenSaysWhy) {
    TForm1& f = *m_form;
    dropColouredPages({kRed, kGreen});
    const fs::path out = outputFolder();
    fs::create_directory(out / "strip-2.jpg");
    m_desktop.saveAnswers.push_back({(out / "strip.jpg").string(), 0});
    f.ui().run.SaveAll->click();
    ASSERT_TRUE(waitForWholeRun());
    const QString result = dialog().resultLabel()->text();
    EXPECT_TRUE(result.contains("strip-2.jpg")) << result.toStdString();
    EXPECT_EQ(f.messages().entries().back(), result);
    EXPECT_EQ(namesIn(out), std::set<std::string>{"strip-2.jpg"}) << "refused before any page";
    EXPECT_TRUE(dialog().openButton()->isHidden());
}

// The name typed in Save all pages decides what is written: a PDF name gives the one PDF, and a
// name no writer takes is refused before any page is composed.
TEST_F(WholeRunTest, TheNameTypedForAllPagesDecidesWhatIsWritten) {
    TForm1& f = *m_form;
    dropColouredPages({kRed, kGreen});
    const fs::path out = outputFolder();
    m_desktop.saveAnswers.push_back({(out / "strip.xyz").string(), 0});
    f.ui().run.SaveAll->click();
    ASSERT_EQ(m_desktop.errors.size(), 1u);
    EXPECT_NE(m_desktop.errors[0].find("(.xyz)"), std::string::npos) << m_desktop.errors[0];
    EXPECT_TRUE(namesIn(out).empty());

    const std::string pdf = (out / "proofs.pdf").string();
    m_desktop.saveAnswers.push_back({pdf, 0});
    f.ui().run.SaveAll->click();
    ASSERT_TRUE(waitForWholeRun());
    EXPECT_EQ(dialog().resultLabel()->text().toStdString(),
              "Saved 2 pages in the PDF " + pdf + ".");
    EXPECT_EQ(namesIn(out), std::set<std::string>{"proofs.pdf"});
}

// Cancel after the first page: the page done stays whole, no later page, index, PDF or
// temporary is written, and the dialog says so.
TEST_F(WholeRunTest, ACancelledSaveLeavesThePagesDoneAndNoTemporary) {
    TForm1& f = *m_form;
    // One page at a time, so that no page but the first is under way when it is held.
    setProcessorBudget(1);
    struct Restore {
        ~Restore() { setProcessorBudget(0); }
    } restore;
    dropColouredPages({kRed, kGreen, kBlue, kYellow, kRed});
    holdAtTheFirstPage();
    const fs::path out = outputFolder();
    m_desktop.saveAnswers.push_back({(out / "strip.png").string(), 2});
    f.ui().run.SaveAll->click();
    ASSERT_TRUE(waitUntilHeld());
    dialog().cancelButton()->click();
    ASSERT_TRUE(waitForWholeRun());
    EXPECT_EQ(namesIn(out),
              (std::set<std::string>{"strip-1.png", "strip-1.html", "strip-1.thumb.jpg"}));
    EXPECT_EQ(dialog().resultLabel()->text().toStdString(),
              "Cancelled: 1 of 5 pages saved, without the index.");
    EXPECT_TRUE(dialog().openButton()->isHidden());

    f.Button1Click();
    m_held = false;
    const std::string pdf = (out / "sheets.pdf").string();
    m_desktop.saveAnswers.push_back({pdf, 5});
    f.ui().run.Button5->click();
    ASSERT_TRUE(waitUntilHeld());
    QTest::keyClick(&dialog(), Qt::Key_Escape);
    ASSERT_TRUE(waitForWholeRun());
    EXPECT_EQ(namesIn(out).size(), 3u) << "no PDF and no temporary";
    EXPECT_EQ(dialog().resultLabel()->text().toStdString(),
              "Cancelled: the PDF " + pdf + " was not written.");
}

}  // namespace
}  // namespace quorlen
