#pragma once

#include <QObject>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Unit1Ui.h"
#include "compose/composer.h"
#include "desktop/desktop.h"
#include "strip/layout.h"
#include "strip/runcounter.h"

namespace quorlen {

// The run: the page layout, the counter that walks the list page by page, GO and the counter's
// buttons, and what the window shows of them (result fields, size panels, counter label,
// progress bar, title while a page is composed).
class RunController final : public QObject {
    Q_OBJECT

public:
    RunController(Unit1Ui& ui, QWidget& window, DesktopServices& desktop,
                  QObject* parent = nullptr);

    const DerivedLayout& layout() const { return m_layout; }
    const RunCounter& counter() const { return m_counter; }
    bool composing() const { return m_composing; }

    // The layout calculation for these settings, written back into the window; it ends with
    // the counter at the first file. Nothing while a page is being composed.
    void recalculate(const StripSettings& settings);
    void restart();
    void pageBack();
    void pageForward();
    // A sort of the list shows its progress on the bar; its new order starts the run again.
    void showSortProgress(int done, int total);
    // Composes the next page; nothing when composing already, at the end of the list or with
    // an unusable layout.
    // Prints every page of the run through the desktop's print dialog, composing each when the
    // printer asks for it; the window's own run is left where it is.
    void print(const PageLook& look, const std::vector<std::string>& files,
               std::string_view watermark);
    // Every page of the run into one PDF file; the window's own run is left where it is.
    void savePdf(const std::string& file, const PageLook& look,
                 const std::vector<std::string>& files, std::string_view watermark);
    std::optional<ComposedPage> composeNext(const PageLook& look,
                                            const std::vector<std::string>& files,
                                            std::string_view watermark);

    // Told when composing starts and ends, so that the window can lock its commands.
    std::function<void(bool)> onComposing;

private:
    void showCounter();
    void setComposing(bool composing);

    Unit1Ui& m_ui;
    QWidget& m_window;
    DesktopServices& m_desktop;
    DerivedLayout m_layout;
    RunCounter m_counter;
    bool m_composing = false;
};

}  // namespace quorlen
