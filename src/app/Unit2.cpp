#include "Unit2.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPixmap>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "desktop/qtdesktop.h"

namespace quorlen {

TForm2::TForm2(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Quorlen viewer"));
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    setFont(font);
    resize(572, 387);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_image = new QLabel;
    m_image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_scroll->setWidget(m_image);
    layout->addWidget(m_scroll);
}

void TForm2::setPicture(const Raster& picture) {
    m_image->setPixmap(QPixmap::fromImage(toQImage(picture)));
    m_image->resize(picture.width(), picture.height());
}

void TForm2::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TForm2::FormShow() {
    QSize wanted = m_image->size();
    const QScreen* screen = this->screen();
    if (screen == nullptr) {
        resize(wanted);
        return;
    }
    // The picture at its own size where the screen has room for it; a larger one scrolls in a
    // window that fits the screen, centred, with its title bar and close button in reach.
    const QRect area = screen->availableGeometry();
    QSize decorations = frameGeometry().size() - geometry().size();
    if (decorations.isNull()) {
        // Shown for the first time, the window has no frame yet: the window manager adds it
        // after. It will be as wide as the frame of the windows it already framed.
        for (const QWidget* other : QApplication::topLevelWidgets()) {
            const QSize frame = other->frameGeometry().size() - other->geometry().size();
            if (other != this && other->isVisible() && !frame.isNull()) {
                decorations = frame;
                break;
            }
        }
    }
    const QSize room = area.size() - decorations;
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_scroll);
    if (wanted.width() > room.width()) {
        wanted.rheight() += bar;  // a horizontal scroll bar under the picture
    }
    if (wanted.height() > room.height()) {
        wanted.rwidth() += bar;
    }
    wanted = wanted.boundedTo(room);
    resize(wanted);
    const QSize outer = wanted + decorations;
    move(area.left() + std::max(0, (area.width() - outer.width()) / 2),
         area.top() + std::max(0, (area.height() - outer.height()) / 2));
}

void TForm2::closeEvent(QCloseEvent* event) {
    event->accept();
}

}  // namespace quorlen
