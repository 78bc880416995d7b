#pragma once

#include <functional>
#include <string>

#include "PreviewController.h"
#include "Unit1Ui.h"
#include "desktop/desktop.h"
#include "strip/stripsettings.h"

namespace quorlen {

// The window's settings kept between runs and in preset files: restored at start, stored at
// close, saved to and loaded from a file the user names, and reset to the factory values.
class SettingsController {
public:
    SettingsController(Unit1Ui& ui, PreviewController& preview, DesktopServices& desktop)
        : m_ui(ui), m_preview(preview), m_desktop(desktop) {}

    // Writes what the last run kept into the controls; false when nothing was kept.
    bool restore();
    void store();
    void save();
    // Reads a preset the user picks and has `show` put it in the window; unknown names are
    // reported after.
    void load(const std::function<void(const StripSettings&)>& show);

private:
    Unit1Ui& m_ui;
    PreviewController& m_preview;
    DesktopServices& m_desktop;
    std::string m_presetName;  // the preset file last saved or loaded
};

}  // namespace quorlen
