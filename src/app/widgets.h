#pragma once

// The few controls the window needs beyond Qt's own: a spin field with our read-back rules, an
// integer field, a colour picker with the named colours, and a file-name field with a browse
// button. A hint is kept in the "hint" property and shown only in the status bar.

#include <QComboBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QToolButton>
#include <QWidget>
#include <functional>

#include "raster/colour.h"
#include "strip/settings.h"

namespace quorlen {

void setHint(QWidget* widget, std::string_view hint);
// The hint of a control that newer versions added: also its tooltip, so that a hint longer
// than the panel can be read whole where the pointer is.
void giveWholeHint(QWidget* widget);
// The hint shown for a widget: its own, or that of its nearest enclosing widget with one.
QString hintFor(const QWidget* widget);
// The keys that work a control, told in its pop-up tip after what the tip says already; the
// status bar's hint panel still shows the control's hint.
void tipShortcut(QWidget* widget, const QKeySequence& keys);

// Unbounded or bounded integer text with up and down arrows. Reading an empty or non-numeric
// text gives the rule's lower bound; a bounded field clamps when it loses the focus.
class SpinField : public QWidget {
    Q_OBJECT

public:
    SpinField(SpinRule rule, QWidget* parent = nullptr);

    std::int32_t value() const { return m_rule.read(m_edit->text().toStdString()); }
    QString text() const { return m_edit->text(); }
    // Writes a value as the program does: clamped, and no change signal when the text stays.
    void setValue(std::int32_t value);
    // Writes without telling anybody: the layout calculation writes back this way.
    void setTextQuietly(const QString& text);
    QLineEdit* edit() const { return m_edit; }

signals:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void step(int delta);

    SpinRule m_rule;
    QLineEdit* m_edit;
};

// A decimal field; the millimetre fields show 0 as empty.
class IntField : public QLineEdit {
    Q_OBJECT

public:
    IntField(bool editable, bool zeroShowsEmpty, QWidget* parent = nullptr);
    std::int32_t value() const { return readIntField(text().toStdString()); }
    void setValue(std::int32_t value);
    void setValueQuietly(std::int32_t value);

private:
    bool m_zeroShowsEmpty;
};

// The 20 named colours, "Custom" for any other colour, and "Custom..." for the colour dialog. A
// system colour's swatch is the page's colour for it, the classic table's.
class ColourPicker : public QComboBox {
    Q_OBJECT

public:
    using AskColour = std::function<std::optional<Colour>(Colour)>;
    ColourPicker(Colour initial, AskColour ask, QWidget* parent = nullptr);
    Colour colour() const { return m_colour; }
    void setColour(Colour colour);
    // The name as the closed picker shows it: shortened with "…" where the picker is too narrow,
    // the whole name then in the tooltip.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void chosen(int index);

    Colour m_colour;
    AskColour m_ask;
    bool m_updating = false;
};

// A file name with a browse button; the dialog is asked for through a callback that receives
// the current name.
class FileNameField : public QWidget {
    Q_OBJECT

public:
    using Browse = std::function<std::optional<std::string>(const std::string&)>;
    FileNameField(Browse browse, QWidget* parent = nullptr);
    std::string fileName() const { return m_edit->text().toStdString(); }
    void setFileName(const std::string& name) { m_edit->setText(QString::fromStdString(name)); }
    QToolButton* button() const { return m_button; }

private:
    QLineEdit* m_edit;
    QToolButton* m_button;
    Browse m_browse;
};

// A list that shows whole rows only: what its height leaves below the last whole row is kept
// out of the rows' area.
class WholeRowsListView : public QListView {
    Q_OBJECT

public:
    using QListView::QListView;

protected:
    void updateGeometries() override;
};

// A label drawn over a picture: its text on a backing of its own, readable on any photograph.
class BackedLabel : public QLabel {
    Q_OBJECT

public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace quorlen
