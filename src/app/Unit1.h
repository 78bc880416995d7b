#pragma once

#include <QWidget>
#include <string>

namespace quorlen {

// The main window.
class TForm1 : public QWidget {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);

    const std::string& WatermarkText() const { return m_watermarkText; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();

    std::string m_watermarkText;
};

}  // namespace quorlen
