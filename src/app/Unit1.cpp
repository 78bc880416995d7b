#include "Unit1.h"

#include "strip/watermark.h"

namespace quorlen {

TForm1::TForm1(QWidget* parent) : QWidget(parent), m_watermarkText(kDefaultWatermark) {
    setMinimumSize(890, 589);
    resize(890, 589);
    setWindowTitle(QString());
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    FormShow();
}

void TForm1::FormShow() {
    m_watermarkText = applyWatermarkOverride(ReadWatermarkOverride(), m_watermarkText);
}

}  // namespace quorlen
