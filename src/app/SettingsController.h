#pragma once

#include <functional>
#include <string>

#include "PreviewController.h"
#include "desktop/desktop.h"
#include "strip/stripsettings.h"

namespace quorlen {

// The window's settings kept between runs and in preset files: restored at start, stored at
// close, saved to and loaded from a file the user names, and reset to the factory values. It
// reaches the controls only through `read` (the settings they show) and `write` (others put into
// them, without a recalculation); the save dialog's last choice is kept with them.
class SettingsController {
public:
    SettingsController(DesktopServices& desktop, PreviewController& preview,
                       std::function<StripSettings()> read,
                       std::function<void(const StripSettings&)> write)
        : m_desktop(desktop),
          m_preview(preview),
          m_read(std::move(read)),
          m_write(std::move(write)) {}

    // Writes what the last run kept into the controls; false when nothing was kept.
    bool restore();
    void store();
    void save();
    // Reads a preset the user picks and has `show` put it in the window; unknown names are
    // reported after.
    void load(const std::function<void(const StripSettings&)>& show);

private:
    DesktopServices& m_desktop;
    PreviewController& m_preview;
    std::function<StripSettings()> m_read;
    std::function<void(const StripSettings&)> m_write;
    std::string m_presetName;  // the preset file last saved or loaded
};

}  // namespace quorlen
