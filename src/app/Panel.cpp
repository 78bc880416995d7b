/*
 * Binds controls to fields of StripSettings and creates captioned controls from the control table
 * at fixed pixel places. Each bind function appends a read and a write closure to the panel's
 * list, so code that walks the list can move values both ways without knowing the controls. The
 * closures hold plain pointers, so the controls must live as long as the list is used.
 */
#include "Panel.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <string>

#include "widgets.h"

namespace quorlen {

void bindCheck(Panel& panel, QCheckBox* box, bool StripSettings::*setting) {
    panel.settings.push_back({
        [box, setting](StripSettings& s) { s.*setting = box->isChecked(); },
        [box, setting](const StripSettings& s) { box->setChecked(s.*setting); },
    });
}

void bindColour(Panel& panel, ColourPicker* picker, Colour StripSettings::*setting) {
    panel.settings.push_back({
        [picker, setting](StripSettings& s) { s.*setting = picker->colour(); },
        [picker, setting](const StripSettings& s) { picker->setColour(s.*setting); },
    });
}

namespace build {

QString text(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QString translated(std::string_view source) {
    // The copy into a std::string supplies the terminating zero that translate() needs and a
    // string_view does not promise.
    return source.empty() ? QString()
                          : QCoreApplication::translate("TForm1", std::string(source).c_str());
}

const ControlInfo& info(std::string_view name) {
    // The name must be in the table, since the result is dereferenced at once.
    return *findControl(name);
}

QRadioButton* radio(QWidget* parent, std::string_view name, int x, int y, int w) {
    const ControlInfo& c = info(name);
    auto* button = place(new QRadioButton(translated(c.caption), parent), x, y, w, 20);
    setHint(button, c.hint);
    button->setChecked(c.defaultText == "on");
    return button;
}

QCheckBox* check(QWidget* parent, std::string_view name, int x, int y, int w) {
    const ControlInfo& c = info(name);
    auto* box = place(new QCheckBox(translated(c.caption), parent), x, y, w, 20);
    setHint(box, c.hint);
    return box;
}

void exclusive(QObject* owner, std::initializer_list<QRadioButton*> buttons) {
    // Qt makes radio buttons of one parent exclusive among themselves; a group of their own lets
    // several independent sets share that parent.
    auto* group = new QButtonGroup(owner);
    for (QRadioButton* b : buttons) {
        group->addButton(b);
    }
}

QPushButton* command(QWidget* parent, const char* caption, std::string_view hint, int x, int y,
                     int w, int h) {
    auto* button = place(new QPushButton(translated(caption), parent), x, y, w, h);
    setHint(button, hint);
    return button;
}

}  // namespace build
}  // namespace quorlen
