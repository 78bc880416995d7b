#pragma once

#include <QTimer>
#include <functional>
#include <optional>
#include <string>

#include "PreviewController.h"
#include "desktop/desktop.h"
#include "strip/stripsettings.h"

namespace quorlen {

// The window's settings kept between runs and in preset files: restored at start, stored soon
// after they change and before the program ends however it ends, saved to and loaded from a
// file the user names, and reset to the factory values. It reaches the controls only through
// `read` (the settings they show) and `write` (others put into them, without a recalculation);
// the save dialog's last choice is kept with them.
class SettingsController {
public:
    SettingsController(DesktopServices& desktop, PreviewController& preview,
                       std::function<StripSettings()> read,
                       std::function<void(const StripSettings&)> write)
        : m_desktop(desktop),
          m_preview(preview),
          m_read(std::move(read)),
          m_write(std::move(write)) {}

    using Guard = std::function<void(const std::function<void()>&)>;

    // Writes what the last run kept into the controls; false when nothing was kept.
    bool restore();
    // Watches every control of `window`: a change is stored once the controls have been still
    // for a moment, under `guard`.
    void keepChanges(QWidget* window, Guard guard);
    // Something may have changed that no control tells of (a font, the save dialog's choice).
    void changed();
    // Stores at once what differs from what is stored.
    void flush();
    // Stores before the application quits, when the session asks, and when an ending signal
    // comes, which then ends the process as it would have (its saves under way cleaned up).
    void keepUntilTheEnd(QObject* context);
    void save();
    // Reads a preset the user picks and has `show` put it in the window, then `tell` say each
    // name in it that is no setting.
    void load(const std::function<void(const StripSettings&)>& show,
              const std::function<void(const QString&)>& tell);
    // The same for a file already chosen (a preset shipped with the program), which is not
    // offered as the next file to save to.
    void loadFile(const std::string& file, const std::function<void(const StripSettings&)>& show,
                  const std::function<void(const QString&)>& tell);

private:
    DesktopServices& m_desktop;
    PreviewController& m_preview;
    std::function<StripSettings()> m_read;
    std::function<void(const StripSettings&)> m_write;
    std::string m_presetName;  // the preset file last saved or loaded
    std::optional<std::vector<std::pair<std::string, std::string>>> m_stored;  // as last stored
    QTimer m_settle;
    Guard m_guard = [](const std::function<void()>& f) { f(); };
};

}  // namespace quorlen
