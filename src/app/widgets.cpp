/*
 * Builds the window's small input controls and keeps the hint texts that go with them. A hint
 * lives in a widget property and is searched for upwards through the parents. The spin and integer
 * fields compare before they write, and their quiet setters block signals, so code that writes
 * results back does not start another round of changes. The colour picker holds its colour beside
 * the combo box's list, because that list gains and loses a custom entry as the colour changes.
 */
#include "widgets.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QVBoxLayout>
#include <algorithm>

namespace quorlen {

void setHint(QWidget* widget, std::string_view hint) {
    // Hints are texts of the main window, translated when a translation is installed.
    widget->setProperty(
        "hint", hint.empty() ? QString()
                             : QCoreApplication::translate("TForm1", std::string(hint).c_str()));
}

void giveWholeHint(QWidget* widget) {
    widget->setToolTip(widget->property("hint").toString());
}

// Appends to the tooltip that is there: "Save" with Ctrl+S becomes "Save (Ctrl+S)". Call it after
// giveWholeHint, which replaces the whole tooltip, and once only, since a second call appends
// again.
void tipShortcut(QWidget* widget, const QKeySequence& keys) {
    const QString shown = keys.toString(QKeySequence::NativeText);
    const QString tip = widget->toolTip();
    widget->setToolTip(tip.isEmpty() ? shown : tip + " (" + shown + ")");
}

QString hintFor(const QWidget* widget) {
    for (; widget != nullptr; widget = widget->parentWidget()) {
        const QVariant hint = widget->property("hint");
        // An empty hint counts as none, so the search goes on to the parent.
        if (hint.isValid() && !hint.toString().isEmpty()) {
            // Only the part after the last bar is shown: "Open|Opens a file" gives "Opens a file",
            // and a hint without a bar comes back whole.
            return hint.toString().section('|', -1);
        }
    }
    return {};
}

SpinField::SpinField(SpinRule rule, QWidget* parent) : QWidget(parent), m_rule(rule) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_edit = new QLineEdit(this);
    layout->addWidget(m_edit);
    auto* arrows = new QVBoxLayout;
    arrows->setSpacing(0);
    for (int delta : {1, -1}) {
        auto* button = new QToolButton(this);
        button->setArrowType(delta > 0 ? Qt::UpArrow : Qt::DownArrow);
        button->setFixedSize(16, 10);
        button->setAutoRepeat(true);
        // The arrows take no focus, so a click on one does not pull it from the text and set off
        // the focus-out clamp.
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QToolButton::clicked, this, [this, delta] { step(delta); });
        arrows->addWidget(button);
    }
    layout->addLayout(arrows);
    setFocusProxy(m_edit);
    m_edit->installEventFilter(this);
    connect(m_edit, &QLineEdit::textChanged, this, &SpinField::changed);
}

void SpinField::setValue(std::int32_t value) {
    const QString text = QString::number(m_rule.clamp(value));
    if (text != m_edit->text()) {
        m_edit->setText(text);
    }
}

void SpinField::setTextQuietly(const QString& text) {
    // Writing what is there would move the caret to the end and clear the undo history while
    // the user types.
    if (m_edit->text() == text) {
        return;
    }
    // changed() is passed on from the editor's textChanged, so blocking the editor's signals
    // silences this field too.
    const QSignalBlocker blocker(m_edit);
    m_edit->setText(text);
}

void SpinField::step(int delta) {
    // Added in 64 bits: a step up from INT32_MAX would overflow in 32, while here it is seen to be
    // out of range and dropped.
    const std::int64_t next = std::int64_t{value()} + delta;
    if (next >= INT32_MIN && next <= INT32_MAX) {
        setValue(static_cast<std::int32_t>(next));
    }
}

bool SpinField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_edit) {
        // Reading the text and writing it back replaces an empty or out-of-range entry with the
        // value the rule gives for it. The event is not consumed, so the editor still handles
        // losing the focus.
        if (event->type() == QEvent::FocusOut && m_rule.upper) {
            setValue(value());
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Up || key == Qt::Key_Down) {
                step(key == Qt::Key_Up ? 1 : -1);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

IntField::IntField(bool editable, bool zeroShowsEmpty, QWidget* parent)
    : QLineEdit(parent), m_zeroShowsEmpty(zeroShowsEmpty) {
    setReadOnly(!editable);
    if (!editable) {
        setFocusPolicy(Qt::NoFocus);
    }
}

void IntField::setValue(std::int32_t value) {
    const QString text = QString::fromStdString(formatIntField(value, m_zeroShowsEmpty));
    if (text != this->text()) {
        setText(text);
    }
}

void IntField::setValueQuietly(std::int32_t value) {
    const QSignalBlocker blocker(this);
    setValue(value);
}

namespace {

QIcon swatch(Rgb c) {
    QPixmap pixmap(14, 14);
    pixmap.fill(QColor(c.r, c.g, c.b));
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    // A one-pixel outline of a rectangle 13 wide covers columns 0 to 13, the full 14 pixels.
    painter.drawRect(0, 0, 13, 13);
    return QIcon(pixmap);
}

}  // namespace

ColourPicker::ColourPicker(Colour initial, AskColour ask, QWidget* parent)
    : QComboBox(parent), m_colour(initial), m_ask(std::move(ask)) {
    for (const NamedColour& named : standardPickerColours()) {
        addItem(swatch(resolveColour(named.colour)), QString::fromUtf8(named.name.data()),
                named.colour.value());
    }
    // This entry must stay last: chosen() and setColour() find it by position, not by text.
    addItem(QString::fromUtf8(kCustomColourDialogEntry.data()));
    setColour(initial);
    connect(this, &QComboBox::activated, this, &ColourPicker::chosen);
}

// Any earlier custom entry is removed first, so there is at most one and count() - 1 is again the
// dialog entry. With 20 named colours that is index 20; another colour is inserted there and
// pushes the dialog entry to 21. While m_updating is set, chosen() ignores the list's changes.
void ColourPicker::setColour(Colour colour) {
    m_updating = true;
    m_colour = colour;
    const int custom = findText(QString::fromUtf8(kCustomColourEntry.data()), Qt::MatchExactly);
    if (custom >= 0) {
        removeItem(custom);
    }
    int index = -1;
    for (int i = 0; i < static_cast<int>(standardPickerColours().size()); ++i) {
        if (itemData(i).toUInt() == colour.value()) {
            index = i;
        }
    }
    if (index < 0) {
        index = count() - 1;  // before "Custom..."
        insertItem(index, swatch(resolveColour(colour)),
                   QString::fromUtf8(kCustomColourEntry.data()), colour.value());
    }
    setCurrentIndex(index);
    m_updating = false;
}

QString ColourPicker::shownText() const {
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    const int room = field.width() - (option.currentIcon.isNull() ? 0 : iconSize().width() + 4);
    return fontMetrics().elidedText(currentText(), Qt::ElideRight, std::max(room, 0));
}

void ColourPicker::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText = shownText();
    setToolTip(option.currentText == currentText() ? QString() : currentText());
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void ColourPicker::chosen(int index) {
    if (m_updating) {
        return;
    }
    if (index == count() - 1) {
        if (const auto picked = m_ask(m_colour)) {
            setColour(*picked);
        } else {
            // The combo box already shows the dialog entry as its choice, so a cancelled dialog
            // has to select the kept colour again.
            setColour(m_colour);
        }
        return;
    }
    // This serves the custom entry as well: its colour is read from the item data before setColour
    // removes the item.
    setColour(Colour(itemData(index).toUInt()));
}

FileNameField::FileNameField(Browse browse, QWidget* parent)
    : QWidget(parent), m_browse(std::move(browse)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    m_edit = new QLineEdit(this);
    m_button = new QToolButton(this);
    m_button->setText(QStringLiteral("..."));
    layout->addWidget(m_edit);
    layout->addWidget(m_button);
    setFocusProxy(m_edit);
    connect(m_button, &QToolButton::clicked, this, [this] {
        if (const auto chosen = m_browse(fileName())) {
            setFileName(*chosen);
        }
    });
}

// Turns the height left after the last whole row into a bottom margin: 105 pixels with rows of 20
// leave 5. The contents rectangle does not shrink with that margin, so a repeated call finds the
// same remainder and does not set it again. The first row's height stands for all rows, and an
// empty list uses the font's height.
void WholeRowsListView::updateGeometries() {
    const int row =
        model() != nullptr && model()->rowCount() > 0 ? sizeHintForRow(0) : fontMetrics().height();
    if (row > 0) {
        const QScrollBar* bar = horizontalScrollBar();
        const int available =
            contentsRect().height() - (bar != nullptr && bar->isVisible() ? bar->height() : 0);
        const int leftover = available % row;
        if (viewportMargins().bottom() != leftover) {
            setViewportMargins(0, 0, 0, leftover);
        }
    }
    QListView::updateGeometries();
}

void BackedLabel::paintEvent(QPaintEvent* event) {
    if (!text().isEmpty()) {
        QPainter painter(this);
        // Six pixels wider than the text, but never wider than the label; it is filled before
        // QLabel draws the text over it.
        const int width = std::min(this->width(), fontMetrics().horizontalAdvance(text()) + 6);
        painter.fillRect(QRect(0, 0, width, height()), QColor(255, 255, 255, 225));
    }
    QLabel::paintEvent(event);
}

}  // namespace quorlen
