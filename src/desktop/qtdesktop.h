#pragma once

#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QWidget>
#include <memory>

#include "desktop/desktop.h"

namespace quorlen {

// The desktop services on Qt and the XDG desktop.
class QtDesktop final : public DesktopServices {
public:
    // Dialogs and boxes are owned by this window.
    void setParentWindow(QWidget* window) { m_parent = window; }

    void showMessage(const std::string& text) override;
    void showDetailedMessage(const std::string& text, const std::string& detail) override;
    void showError(const std::string& text) override;
    bool confirm(const std::string& text, const std::string& caption) override;
    std::optional<RasterFont> chooseFont(const RasterFont& initial) override;
    std::optional<Colour> chooseColour(Colour initial) override;
    std::optional<int> chooseItem(const std::string& title, const std::string& label,
                                  const std::vector<std::string>& items, int initial) override;
    std::optional<std::string> chooseOpenFile(const std::string& title, const std::string& initial,
                                              const std::string& filter) override;
    std::vector<std::string> chooseOpenFiles(const std::string& title, const std::string& folder,
                                             const std::string& filter) override;
    std::optional<std::string> chooseFolder(const std::string& title,
                                            const std::string& initial) override;
    std::optional<SaveChoice> chooseSaveFile(const std::string& title, const std::string& filter,
                                             const std::string& initialName,
                                             int initialType) override;
    std::unique_ptr<PrintJob> startPrinting(const std::string& title, int pageCount, bool landscape,
                                            PrintPaper paper) override;
    bool openDocument(const std::string& pathOrAddress) override;
    ScreenMetrics screenMetrics() override;
    std::string temporaryFolder() override;
    void processEvents() override;
    void copyImage(const Raster& picture) override;
    void setClipboardFlavours(
        const std::vector<std::pair<std::string, std::string>>& flavours) override;
    std::optional<std::string> clipboardFlavour(const std::string& format) override;
    std::vector<std::string> clipboardFiles() override;
    std::optional<std::string> clipboardText() override;
    std::vector<std::pair<std::string, std::string>> storedSettings() override;
    void storeSettings(const std::vector<std::pair<std::string, std::string>>& values) override;

private:
    QPointer<QWidget> m_parent;
};

// A QImage that shares nothing with the raster: a deep copy in the raster's byte order.
QImage toQImage(const Raster& picture);

// The printer set for pages of the shape, and of the paper when they were made for one.
void preparePrinter(QPrinter& printer, bool landscape, DesktopServices::PrintPaper paper);

// A printout on a printer set up already (what startPrinting hands over after its dialog):
// each page fitted to the printable area keeping its shape and centred. The painting starts
// at the first page, on the thread that prints.
class PrinterJob final : public DesktopServices::PrintJob {
public:
    PrinterJob(std::unique_ptr<QPrinter> printer, int firstPage, int lastPage);
    ~PrinterJob() override;
    void printPage(const Raster& page) override;
    void finish() override;

private:
    std::unique_ptr<QPrinter> m_printer;
    std::unique_ptr<QPainter> m_painter;
    bool m_finished = false;
};

}  // namespace quorlen
