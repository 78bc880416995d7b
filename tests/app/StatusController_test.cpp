// The status bar: the hints of the controls under the pointer.

#include <gtest/gtest.h>

#include <QTest>

#include "widgets.h"
#include "window_fixture.h"

namespace quorlen {
namespace {

using testing_support::WindowTest;

// Looks up hints directly, without a pointer: a control gives its own text, the edit inside a spin
// box gives the spin box's hint, and the bare form gives an empty string.
TEST_F(WindowTest, HintsComeFromTheControlOrItsGroup) {
    TForm1& f = *m_form;
    EXPECT_EQ(hintFor(f.ui().options.T1), "Text added to each photo image");
    EXPECT_EQ(hintFor(f.ui().StatusBarGr1),
              "Font, single image size in pixels and page size in mm");
    EXPECT_EQ(hintFor(f.ui().page.SpinEdit1->edit()), "Columns across the page");
    EXPECT_EQ(hintFor(&f), "");
    f.ShowLongHint("Spacer");
    EXPECT_EQ(f.ui().StatusBarGr1->panelText(1), "Spacer");
}

TEST_F(WindowTest, PointerOverControlsShowsTheirHintsDisabledOnesToo) {
    TForm1& f = *m_form;
    f.show();
    // Pointer moves are delivered to a window on screen, so the test waits for it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    QTest::mouseMove(f.ui().run.Button1);
    EXPECT_EQ(f.ui().StatusBarGr1->panelText(1), "Create/continue photo strip pages");
    // Pins the precondition: with this button enabled, the next check would no longer cover a
    // disabled control.
    ASSERT_FALSE(f.ui().preview.Button6->isEnabled());
    QTest::mouseMove(f.ui().preview.Button6);
    EXPECT_EQ(f.ui().StatusBarGr1->panelText(1), "Rotate image left");
    // The point must stay clear of all controls, because the panel has to empty again rather than
    // keep the last hint.
    QTest::mouseMove(&f, QPoint(880, 540));  // the bare window
    EXPECT_EQ(f.ui().StatusBarGr1->panelText(1), "");
}

// A tooltip may end with the control's keys: "Print every page of the run (Ctrl+P)".
TEST_F(WindowTest, ControlsAddedBesideTheDesignedOnesShowTheirWholeHintAsATooltip) {
    TForm1& f = *m_form;
    const OptionsPanel& o = f.ui().options;
    for (QWidget* added : std::initializer_list<QWidget*>{
             o.Resolution, o.SettingsButton, o.Print1, o.RelativeLinks, o.MapLinks, o.Upright,
             f.ui().page.PaperButton, f.ui().page.Margin}) {
        // An empty hint is a prefix of any tooltip, so the second check alone would pass for a
        // control with neither.
        EXPECT_FALSE(added->toolTip().isEmpty()) << added->metaObject()->className();
        EXPECT_TRUE(added->toolTip().startsWith(hintFor(added))) << added->toolTip().toStdString();
    }
}

}  // namespace
}  // namespace quorlen
