/*
 * Carries the window's settings between the controls, the desktop's stored values and preset
 * files. The controls are reached through the read and write callbacks, while the store holds key
 * and value pairs, among them two extra keys for the save dialog's last choice. Both file dialogs
 * are handed the same remembered preset name.
 */
#include "SettingsController.h"

#include <QCoreApplication>
#include <filesystem>

#include "picturefiles/safefile.h"
#include "strip/presets.h"

namespace quorlen {
namespace {

constexpr const char* kPresetFilter = "Quorlen settings (*.quorlen)|*.quorlen";
constexpr const char* kLastSaveName = "last-save-name";
constexpr const char* kLastSaveType = "last-save-type";

}  // namespace

// A value the window cannot read keeps its default.
bool SettingsController::restore() {
    const SettingValues stored = m_desktop.storedSettings();
    if (stored.empty()) {
        return false;
    }
    m_write(applySettingValues(stored, m_read(), BadValue::KeepDefault));
    std::string name;
    std::string type;
    // The dialog's two keys share the list with the settings. A key that is absent leaves its
    // string empty, and that is what the preview is then given.
    for (const auto& [key, value] : stored) {
        if (key == kLastSaveName) {
            name = value;
        } else if (key == kLastSaveType) {
            type = value;
        }
    }
    m_preview.setLastSave(name, type);
    return true;
}

void SettingsController::store() {
    SettingValues values = settingValues(m_read());
    values.emplace_back(kLastSaveName, m_preview.lastSaveName());
    values.emplace_back(kLastSaveType, m_preview.lastSaveType());
    m_desktop.storeSettings(values);
}

void SettingsController::save() {
    const auto choice = m_desktop.chooseSaveFile(
        QCoreApplication::translate("TForm1", "Save settings").toStdString(), kPresetFilter,
        m_presetName, 0);
    if (!choice) {
        return;
    }
    // Remembered before anything is written, so the name is kept for the next dialog even when
    // writing throws.
    m_presetName = choice->name;
    const std::string text = presetText(m_read());
    SafeFile file{std::filesystem::path(choice->name)};
    file.write(text.data(), text.size());
    file.commit();
}

void SettingsController::load(const std::function<void(const StripSettings&)>& show) {
    const auto chosen = m_desktop.chooseOpenFile(
        QCoreApplication::translate("TForm1", "Load settings").toStdString(), m_presetName,
        kPresetFilter);
    if (!chosen) {
        return;
    }
    std::vector<std::string> unknown;
    const StripSettings settings = readPresetSettings(*chosen, m_read(), &unknown);
    // Set once the file has been read: if reading throws, the previous name and the window's
    // settings both stay as they were.
    m_presetName = *chosen;
    show(settings);
    for (const std::string& name : unknown) {
        m_desktop.showMessage(
            QCoreApplication::translate("TForm1", "Unknown setting \"%1\" ignored")
                .arg(QString::fromStdString(name))
                .toStdString());
    }
}

}  // namespace quorlen
