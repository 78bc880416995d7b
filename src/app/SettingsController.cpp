/*
 * Carries the window's settings between its controls, the desktop's store and preset files. A
 * change in a control restarts a short timer, and when it runs out flush reads all the controls
 * and stores them if they differ from the copy last stored. Quitting, the end of the session and
 * an ending signal lead to the same flush. Preset files go their own way: save writes what the
 * controls show, and load hands what it read to the caller's functions.
 */
#include "SettingsController.h"

#include <unistd.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QSpinBox>
#include <cstdio>
#include <filesystem>

#include "picturefiles/safefile.h"
#include "raster/terminaltext.h"
#include "strip/presets.h"

namespace quorlen {
namespace {

constexpr const char* kPresetFilter = "Quorlen settings (*.quorlen)|*.quorlen";
// flush writes these two keys and restore looks for them, so renaming one loses the value kept
// under the old name.
constexpr const char* kLastSaveName = "last-save-name";
constexpr const char* kLastSaveType = "last-save-type";
// Typing a caption stores once, after the last key.
constexpr int kSettleMs = 500;
// Long enough to write a settings file, short enough for a session that is ending.
constexpr unsigned kGraceSeconds = 2;

}  // namespace

// A value the window cannot read keeps its default.
bool SettingsController::restore() {
    const SettingValues stored = m_desktop.storedSettings();
    // Remembered even when empty. flush adds two entries of its own, so its first comparison with
    // an empty store differs and everything is written.
    m_stored = stored;
    if (stored.empty()) {
        return false;
    }
    m_write(applySettingValues(stored, m_read(), BadValue::KeepDefault));
    std::string name;
    std::string type;
    for (const auto& [key, value] : stored) {
        // A key that occurs twice gives its last value, and a missing one leaves its string empty.
        if (key == kLastSaveName) {
            name = value;
        } else if (key == kLastSaveType) {
            type = value;
        }
    }
    m_preview.setLastSave(name, type);
    return true;
}

void SettingsController::keepChanges(QWidget* window, Guard guard) {
    m_guard = std::move(guard);
    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMs);
    // The guard is looked up when the timer fires, and keeps an error in storing from escaping
    // into Qt's event loop unhandled by it.
    QObject::connect(&m_settle, &QTimer::timeout, window, [this] { m_guard([this] { flush(); }); });
    const auto changed = [this] { this->changed(); };
    // Finds the controls at any depth, but only those that exist now: one built later is not
    // watched.
    for (QWidget* control : window->findChildren<QWidget*>()) {
        if (auto* button = qobject_cast<QAbstractButton*>(control)) {
            // Only checkable buttons emit toggled, so plain command buttons cause no store.
            QObject::connect(button, &QAbstractButton::toggled, window, changed);
        } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
            // A spin box has a line edit inside, which is found as well. One change may then be
            // told twice, which merely restarts the timer.
            QObject::connect(edit, &QLineEdit::textChanged, window, changed);
        } else if (auto* list = qobject_cast<QComboBox*>(control)) {
            QObject::connect(list, &QComboBox::currentIndexChanged, window, changed);
            // Unlike currentIndexChanged, activated also comes when the user picks the entry that
            // is already current.
            QObject::connect(list, &QComboBox::activated, window, changed);
        } else if (auto* number = qobject_cast<QSpinBox*>(control)) {
            QObject::connect(number, &QSpinBox::valueChanged, window, changed);
        }
    }
}

void SettingsController::changed() {
    // Starting a running timer begins its wait again: changes at 0, 200 and 400 ms give one store,
    // at about 900 ms.
    m_settle.start();
}

void SettingsController::flush() {
    // Whatever change the timer was waiting to store is covered by this call, so it need not fire
    // again.
    m_settle.stop();
    SettingValues values = settingValues(m_read());
    values.emplace_back(kLastSaveName, m_preview.lastSaveName());
    values.emplace_back(kLastSaveType, m_preview.lastSaveType());
    // Compares names, values and their order. Before anything was restored or stored m_stored
    // holds no value, which counts as different.
    if (values != m_stored) {
        m_desktop.storeSettings(values);
        // Updated only after the store returned: if it throws, the old copy stays and the next
        // flush tries again.
        m_stored = std::move(values);
    }
}

void SettingsController::keepUntilTheEnd(QObject* context) {
    // Reads m_guard when it runs, so a guard set later by keepChanges is used; until then the
    // default one calls the function directly.
    const auto keep = [this] { m_guard([this] { flush(); }); };
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, context, keep);
    // Only a QGuiApplication tells of an ending session; under a plain QCoreApplication the cast
    // gives null and this path is left out.
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QObject::connect(application, &QGuiApplication::commitDataRequest, context, keep);
    }
    const int ending = handEndingSignalsOver(kGraceSeconds);
    // Without a descriptor to watch, the two connections above still stand.
    if (ending < 0) {
        return;
    }
    auto* notifier = new QSocketNotifier(ending, QSocketNotifier::Read, context);
    // Runs from the event loop and not inside a signal handler, so it may read widgets, allocate
    // memory and write files.
    QObject::connect(notifier, &QSocketNotifier::activated, context, [this, ending] {
        unsigned char signal = 0;
        // The one byte is the number of the signal that came. Without it there is no signal to end
        // on, so nothing is done.
        if (::read(ending, &signal, 1) != 1) {
            return;
        }
        // No message box now: the program is ending, and its grace is short.
        try {
            flush();
        } catch (const std::exception& error) {
            printText(stderr, std::string("quorlen: the settings were not kept: ") + error.what());
        }
        // Also reached after the error caught above, so a failed store does not keep the process
        // running.
        endOnSignalNow(signal);
    });
}

void SettingsController::save() {
    const auto choice = m_desktop.chooseSaveFile(
        QCoreApplication::translate("TForm1", "Save settings").toStdString(), kPresetFilter,
        m_presetName, 0);
    if (!choice) {
        return;
    }
    m_presetName = choice->name;
    // The text is complete before the file is opened, so an error in making it touches no file.
    const std::string text = presetText(m_read());
    SafeFile file{std::filesystem::path(choice->name)};
    file.write(text.data(), text.size());
    file.commit();
}

void SettingsController::load(const std::function<void(const StripSettings&)>& show,
                              const std::function<void(const QString&)>& tell) {
    const auto chosen = m_desktop.chooseOpenFile(
        QCoreApplication::translate("TForm1", "Load settings").toStdString(), m_presetName,
        kPresetFilter);
    if (!chosen) {
        return;
    }
    // The name is taken over only after this returns: if reading throws, the earlier name stays
    // the one offered next.
    loadFile(*chosen, show, tell);
    m_presetName = *chosen;
}

void SettingsController::loadFile(const std::string& file,
                                  const std::function<void(const StripSettings&)>& show,
                                  const std::function<void(const QString&)>& tell) {
    std::vector<std::string> unknown;
    // A shipped preset is not remembered as the user's file: saving next offers the user's own.
    const StripSettings settings = readPresetSettings(file, m_read(), &unknown);
    show(settings);
    // Told after the settings are shown: an unknown name does not stop the rest of the preset from
    // being used.
    for (const std::string& name : unknown) {
        tell(QCoreApplication::translate("TForm1", "Unknown setting \"%1\" ignored")
                 .arg(QString::fromStdString(name)));
    }
}

}  // namespace quorlen
