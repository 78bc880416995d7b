#include "Unit2.h"

#include <QCloseEvent>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>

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
    resize(m_image->size());
    const QScreen* screen = this->screen();
    if (screen == nullptr) {
        return;
    }
    const QRect area = screen->geometry();
    const QSize outer = frameGeometry().size();
    int left = (area.width() - outer.width()) / 2;
    int top = (area.height() - outer.height()) / 2;
    if (!m_shownBefore) {
        left = std::max(left, 0);
        top = std::max(top, 0);
        m_shownBefore = true;
    }
    move(area.left() + left, area.top() + top);
}

void TForm2::closeEvent(QCloseEvent* event) {
    event->accept();
}

}  // namespace quorlen
