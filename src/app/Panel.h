#pragma once

// What the panels of the main window share: a panel's part of the settings, and the helpers
// their builders put the designed controls in place with.

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <QWidget>
#include <functional>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

#include "strip/settings.h"
#include "strip/stripsettings.h"

namespace quorlen {

class ColourPicker;

// One setting as a panel's controls show it: how it is read into the settings and written back
// from them. A write never recalculates the layout; the caller does that once afterwards.
struct SettingControl {
    std::function<void(StripSettings&)> read;
    std::function<void(const StripSettings&)> write;
};

// What every panel holds besides its controls: the settings they show, and the controls whose
// change recalculates the page layout (locked while a page is composed). A new setting is a
// control made by its panel's builder and bound here, in that panel's file alone.
struct Panel {
    std::vector<SettingControl> settings;
    std::vector<QWidget*> layoutControls;
};

// A switch for a setting that is on or off.
void bindCheck(Panel& panel, QCheckBox* box, bool StripSettings::*setting);
// A colour picker for a colour setting.
void bindColour(Panel& panel, ColourPicker* picker, Colour StripSettings::*setting);
// Radio buttons for a setting of a few values; a value without a button (and no button checked)
// is the first button's.
template <typename Value>
void bindChoice(Panel& panel, std::vector<std::pair<QRadioButton*, Value>> buttons,
                Value StripSettings::*setting) {
    panel.settings.push_back({
        [buttons, setting](StripSettings& s) {
            s.*setting = buttons.front().second;
            for (const auto& [button, value] : buttons) {
                if (button->isChecked()) {
                    s.*setting = value;
                    break;
                }
            }
        },
        [buttons, setting](const StripSettings& s) {
            QRadioButton* shown = buttons.front().first;
            for (const auto& [button, value] : buttons) {
                if (value == s.*setting) {
                    shown = button;
                    break;
                }
            }
            shown->setChecked(true);
        },
    });
}

namespace build {

// A control at its designed place, in pixels of its parent.
template <typename W>
W* place(W* widget, int x, int y, int w, int h) {
    widget->setGeometry(x, y, w, h);
    return widget;
}

QString text(std::string_view s);
// A text of the window in the user's language, when a translation is installed.
QString translated(std::string_view source);
// A value control's caption, hint and default, from the core's table.
const ControlInfo& info(std::string_view name);

// A radio button of the control table, checked when its default is on.
QRadioButton* radio(QWidget* parent, std::string_view name, int x, int y, int w);
// A check box of the control table, with its caption and hint.
QCheckBox* check(QWidget* parent, std::string_view name, int x, int y, int w);
// Buttons of which one is checked; the group belongs to `owner`.
void exclusive(QObject* owner, std::initializer_list<QRadioButton*> buttons);
// A command button with its (translatable) caption and hint.
QPushButton* command(QWidget* parent, const char* caption, std::string_view hint, int x, int y,
                     int w, int h);

}  // namespace build
}  // namespace quorlen
