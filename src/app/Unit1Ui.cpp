/*
 * Builds the main window's controls at their designed places and treats them as one set of
 * settings. The constructor lets the panel builders make the controls, chains the Tab order and
 * then records in `growth` where the movable ones stand; placeForSize works out positions from
 * those records. readSettings, writeSettings and layoutControls walk the same four panels, so a
 * control registered with its panel takes part without more code here. writeSettings silences the
 * layout controls, which leaves the recalculation that onLayoutChange would have started to its
 * caller.
 */
#include "Unit1Ui.h"

#include <QFont>
#include <QLocale>
#include <QSpinBox>
#include <QTranslator>
#include <array>
#include <memory>
#include <stdexcept>

#include "widgets.h"

namespace quorlen {
namespace {

// The panels that show settings, in the order their settings are read and written.
std::array<const Panel*, 4> settingPanels(const Unit1Ui& ui) {
    // The preview panel is left out, so nothing it holds is read, written or silenced through this
    // array. The pointers reach into `ui` and are good only while it lives.
    return {&ui.page, &ui.run, &ui.options, &ui.list};
}

// Picks the change signal by the control's class. `context` bounds the connection: when it is
// destroyed, `recalculate` is no longer called.
void connectChange(QWidget* control, QObject* context, const std::function<void()>& recalculate) {
    if (auto* radio = qobject_cast<QRadioButton*>(control)) {
        // Of the two buttons a click changes, the one switched on recalculates.
        QObject::connect(radio, &QRadioButton::toggled, context, [recalculate](bool on) {
            if (on) {
                recalculate();
            }
        });
    } else if (auto* box = qobject_cast<QCheckBox*>(control)) {
        // The signal carries a value and `recalculate` takes none; Qt drops surplus arguments,
        // here and in the branches below.
        QObject::connect(box, &QCheckBox::toggled, context, recalculate);
    } else if (auto* spin = qobject_cast<SpinField*>(control)) {
        QObject::connect(spin, &SpinField::changed, context, recalculate);
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        QObject::connect(edit, &QLineEdit::textChanged, context, recalculate);
    } else if (auto* number = qobject_cast<QSpinBox*>(control)) {
        QObject::connect(number, &QSpinBox::valueChanged, context, recalculate);
    } else if (auto* list = qobject_cast<QComboBox*>(control)) {
        QObject::connect(list, &QComboBox::currentIndexChanged, context, recalculate);
    } else {
        // Thrown while the connections are made, so a layout control of a new kind, or a null one,
        // shows up at once instead of quietly leaving the page stale. A new kind needs its own
        // branch above.
        throw std::logic_error("a layout control of a kind that tells no change");
    }
}

// What a larger window gives goes to the list (height) and the preview (both ways).
void growWithTheWindow(Unit1Ui& ui) {
    // Takes the geometry a widget has at the moment of the call as its designed place, so this has
    // to run after the panels are built and before placeForSize first moves anything. The four
    // numbers are shares of the extra width and height: with 100 extra pixels each way, Button8 at
    // (0.5, 1) goes 50 right and 100 down and keeps its size.
    const auto follow = [&ui](QWidget* widget, double moveX, double moveY, double growWidth,
                              double growHeight) {
        ui.growth.push_back({widget, widget->geometry(), moveX, moveY, growWidth, growHeight});
    };
    follow(ui.list.FilesList, 0, 0, 0, 1);
    follow(ui.run.ProgressBar1, 0, 1, 0, 0);
    const PreviewPanel& preview = ui.preview;
    follow(preview.Panel2, 0, 0, 1, 1);
    follow(preview.Image1, 0, 0, 1, 1);
    follow(preview.Button6, 0, 0.5, 0, 0);
    follow(preview.Button7, 1, 0.5, 0, 0);
    follow(preview.Button8, 0.5, 1, 0, 0);
    follow(preview.Label2, 0, 1, 0, 0);
    follow(preview.StaleLabel, 0, 0, 1, 0);
    follow(ui.page.MarginLabel, 0, 1, 0, 0);
    follow(ui.page.Margin, 0, 1, 0, 0);
    follow(ui.run.SaveAll, 0, 1, 0, 0);
    for (QWidget* w : std::initializer_list<QWidget*>{
             ui.options.T5, ui.options.LabelTemplate, ui.options.ShowRating,
             ui.options.ShowColourLabel, ui.options.LayoutKindLabel, ui.options.LayoutKind,
             ui.options.CellRatioLabel, ui.options.CellRatio, ui.options.PhotoFit,
             ui.options.LabelPlaceLabel, ui.options.LabelPlace, ui.options.FilmLabel,
             ui.options.Film}) {
        follow(w, 0, 1, 0, 0);
    }
    const RunPanel& run = ui.run;
    for (QWidget* w :
         std::initializer_list<QWidget*>{run.Button1, run.Button3, run.Button9, run.Button10,
                                         run.Button4, run.Button5, run.LocView, run.Mapit}) {
        follow(w, 0, 1, 0, 0);
    }
    const OptionsPanel& options = ui.options;
    follow(options.frame, 0, 1, 1, 0);
    // The right column of the options and the row below it keep to the right edge.
    for (QWidget* w : std::initializer_list<QWidget*>{
             options.Latest, options.SettingsButton, options.Resolution, options.ResolutionLabel}) {
        follow(w, 1, 0, 0, 0);
    }
    for (QWidget* w : std::initializer_list<QWidget*>{options.Print1, options.RelativeLinks,
                                                      options.MapLinks, options.MapLinksLabel}) {
        follow(w, 1, 1, 0, 0);
    }
}

}  // namespace

Unit1Ui::Unit1Ui(QWidget* form, DesktopServices& desktop) {
    form->setWindowTitle(QString());
    // The designed size is also the smallest, because controls can follow extra room but have no
    // rule for giving any up.
    form->setMinimumSize(kDesignedWidth, kDesignedHeight);
    form->resize(kDesignedWidth, kDesignedHeight);
    QFont windowFont(QStringLiteral("Lucida Sans"));
    // A size in pixels rather than points keeps the text in step with control places that are
    // fixed in pixels, whatever the screen's resolution.
    windowFont.setPixelSize(12);
    form->setFont(windowFont);
    form->setAutoFillBackground(true);

    // In the order the designed window made them, which is the order Tab follows.
    buildPagePanel(page, form);
    buildFileListPanel(list, form);
    buildPreviewPanel(preview, form);
    buildRunPanel(run, form);
    buildOptionsPanel(options, form, desktop);
    // The margin sits on the bottom row with the controls added there, and is reached with them.
    QWidget::setTabOrder(options.MapLinks, page.Margin);
    // Save all pages beside it, then the row of the template and the marks.
    QWidget::setTabOrder(page.Margin, run.SaveAll);
    // Each call puts its second widget directly after its first, so the chain has to be built from
    // front to back. A control added to this row needs both its neighbours' calls changed.
    QWidget::setTabOrder(run.SaveAll, options.T5);
    QWidget::setTabOrder(options.T5, options.LabelTemplate);
    QWidget::setTabOrder(options.LabelTemplate, options.ShowRating);
    QWidget::setTabOrder(options.ShowRating, options.ShowColourLabel);
    QWidget::setTabOrder(options.ShowColourLabel, options.LayoutKind);
    QWidget::setTabOrder(options.LayoutKind, options.CellRatio);
    QWidget::setTabOrder(options.CellRatio, options.PhotoFit);
    QWidget::setTabOrder(options.PhotoFit, options.LabelPlace);
    QWidget::setTabOrder(options.LabelPlace, options.Film);
    // Runs once the panels have placed their controls. The status bar made next gets no growth
    // record, as placeForSize sets its place from the window's size alone.
    growWithTheWindow(*this);

    StatusBarGr1 = new TStatusBarGr(form);
    setHint(StatusBarGr1,
            QT_TRANSLATE_NOOP("TForm1", "Font, single image size in pixels and page size in mm"));
}

// Joins the panels' lists in the order of settingPanels. The result decides which controls start a
// recalculation, which are silent in writeSettings and which are locked while a page is composed.
std::vector<QWidget*> Unit1Ui::layoutControls() const {
    std::vector<QWidget*> controls;
    for (const Panel* panel : settingPanels(*this)) {
        controls.insert(controls.end(), panel->layoutControls.begin(), panel->layoutControls.end());
    }
    return controls;
}

void placeForSize(Unit1Ui& ui, QSize size) {
    constexpr int kStatusHeight = 26;
    // Extra room is never negative: a size below the designed one leaves the controls at their
    // designed places. For 1000 by 700, dx is 110 and dy is 51.
    const int dx = std::max(0, size.width() - kDesignedWidth);
    const int dy = std::max(0, size.height() - kDesignedHeight);
    for (const Unit1Ui::Growth& g : ui.growth) {
        // Starts from the designed rectangle, not the present one, so repeated resizing adds up no
        // rounding errors. Fractions are cut off: with dy at 51, a moveY of 0.5 gives 25.5 and
        // moves the control 25 pixels.
        g.widget->setGeometry(g.designed.x() + static_cast<int>(g.moveX * dx),
                              g.designed.y() + static_cast<int>(g.moveY * dy),
                              g.designed.width() + static_cast<int>(g.growWidth * dx),
                              g.designed.height() + static_cast<int>(g.growHeight * dy));
    }
    // Uses the true height, not the clamped extra: at the designed height of 649 the bar's top is
    // at 623.
    ui.StatusBarGr1->setGeometry(0, size.height() - kStatusHeight, size.width(), kStatusHeight);
}

void onLayoutChange(const Unit1Ui& ui, QObject* context, const std::function<void()>& recalculate) {
    for (QWidget* control : ui.layoutControls()) {
        connectChange(control, context, recalculate);
    }
    // Connected on its own, so this line alone makes S6 neither silent in writeSettings nor locked
    // while composing.
    connectChange(ui.page.S6, context, recalculate);
}

StripSettings readSettings(const Unit1Ui& ui) {
    // A field that no control reads into keeps what StripSettings starts with. Should two controls
    // fill the same field, the later one wins.
    StripSettings s;
    for (const Panel* panel : settingPanels(ui)) {
        for (const SettingControl& control : panel->settings) {
            control.read(s);
        }
    }
    return s;
}

void writeSettings(Unit1Ui& ui, const StripSettings& s) {
    // The blockers have to outlive both loops below; they let go when the function returns.
    // Setting controls outside layoutControls() still send their signals while they are written.
    std::vector<QSignalBlocker> quiet;
    for (QWidget* control : ui.layoutControls()) {
        quiet.emplace_back(control);
    }
    for (const Panel* panel : settingPanels(ui)) {
        for (const SettingControl& control : panel->settings) {
            control.write(s);
        }
    }
}

QIcon applicationIcon() {
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        // The file is named by its edge length, so 16 stands for :/icons/16.png. A new size needs
        // a picture of that name in the resources.
        icon.addFile(QStringLiteral(":/icons/%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

void installTranslations(QCoreApplication& application) {
    auto translator = std::make_unique<QTranslator>();
    // Qt tries the locale's more specific names first, for instance quorlen_de_DE before
    // quorlen_de. When none loads, the unique_ptr deletes the translator and the texts stay as
    // written in the source.
    if (translator->load(QLocale(), QStringLiteral("quorlen"), QStringLiteral("_"),
                         QStringLiteral(":/i18n"))) {
        translator->setParent(&application);  // it lives as long as the application
        // installTranslator does not take ownership, so the parent has to be set before the
        // unique_ptr lets go.
        QCoreApplication::installTranslator(translator.release());
    }
}

// A substitute is used only where the named family is missing. The window font set in the Unit1Ui
// constructor depends on the Lucida Sans entry.
void installFontSubstitutes() {
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Times New Roman"),
                              QStringLiteral("Liberation Serif"));
    QFont::insertSubstitution(QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"));
    QFont::insertSubstitution(QStringLiteral("Lucida Sans"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
    // Page captions keep the wide face they have always been drawn with.
    QFont::insertSubstitution(QStringLiteral("Lucida Sans Unicode"), QStringLiteral("DejaVu Sans"));
}

}  // namespace quorlen
