#pragma once

#include <QDialog>
#include <QLabel>
#include <QScrollArea>

#include "raster/raster.h"

namespace quorlen {

// The viewer window: the preview's picture at its own size, scrollable, centred on the screen
// and never larger than it.
class TForm2 : public QDialog {
    Q_OBJECT

public:
    explicit TForm2(QWidget* parent = nullptr);
    void setPicture(const Raster& picture);
    QSize pictureSize() const { return m_image->size(); }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormShow();

    QScrollArea* m_scroll;
    QLabel* m_image;
};

}  // namespace quorlen
