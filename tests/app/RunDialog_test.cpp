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
#include <mutex>
#include <stop_token>

#include "Messages.h"
#include "window_fixture.h"

namespace quorlen {
namespace {

using testing_support::WindowTest;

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
    EXPECT_EQ(dialog().resultLabel()->text(), "Printed 2 pages.");
    EXPECT_EQ(f.messages().entries().back(), "Printed 2 pages.");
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
    EXPECT_EQ(dialog().resultLabel()->text(), "Cancelled: 1 of 4 pages printed.");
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
    EXPECT_EQ(f.messages().entries().back(), "Cancelled: 1 of 3 pages printed.");
}

}  // namespace
}  // namespace quorlen
