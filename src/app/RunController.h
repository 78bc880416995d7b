#pragma once

#include <QObject>
#include <QString>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "PagePanel.h"
#include "RunPanel.h"
#include "compose/composer.h"
#include "desktop/desktop.h"
#include "strip/layout.h"
#include "strip/runcounter.h"

namespace quorlen {

// The run: the page layout, the counter that walks the list page by page, GO and the counter's
// buttons. It owns the page panel, whose result fields and file count it writes, and the run
// panel's progress bar; what the rest of the window shows of the run it tells by signals.
class RunController final : public QObject {
    Q_OBJECT

public:
    RunController(PagePanel& page, RunPanel& run, DesktopServices& desktop);

    const DerivedLayout& layout() const { return m_layout; }
    const RunCounter& counter() const { return m_counter; }
    bool composing() const { return m_composing; }

    // The layout calculation for these settings, written back into the window; it ends with
    // the counter at the first file. Nothing while a page is being composed.
    void recalculate(const StripSettings& settings);
    // The list's new length, which recalculates when it changes.
    void showFileCount(int count);
    void restart();
    void pageBack();
    void pageForward();
    // A sort of the list shows its progress on the bar; its new order starts the run again.
    void showSortProgress(int done, int total);
    // Composes the next page, reading the photographs' metadata through `metadata` (the list's);
    // nothing when composing already, at the end of the list or with an unusable layout.
    std::optional<ComposedPage> composeNext(const PageLook& look,
                                            const std::vector<std::string>& files,
                                            std::string_view watermark, MetadataCache& metadata);
    // Prints every page of the run through the desktop's print dialog, composing each when the
    // printer asks for it; the window's own run is left where it is.
    void print(const PageLook& look, const std::vector<std::string>& files,
               std::string_view watermark);
    // The title names the photograph last placed while the list holds it, by its place now;
    // once the list no longer holds it, the title is empty. Nothing while a page is composed.
    void followList(const std::vector<std::string>& files);
    // Every page of the run into one PDF file; the window's own run is left where it is.
    void savePdf(const std::string& file, const PageLook& look,
                 const std::vector<std::string>& files, std::string_view watermark);

signals:
    // Composing starts or ends: the window locks or unlocks what would change the run.
    void composingChanged(bool composing);
    // The window's title while a page is composed: the photograph being placed.
    void titleChanged(const QString& title);
    // Where the run stands, "File: n/N".
    void counterChanged(const QString& label);
    // The page's sizes, in pixels and in millimetres.
    void sizesChanged(const QString& pixels, const QString& millimetres);
    // A photograph placed only as far as its damaged data went, named with what was wrong.
    void photoDamaged(const QString& message);
    // Something of a photograph that was left out, such as a damaged XMP sidecar, named.
    void photoWarning(const QString& message);
    // A message the run showed in a box, with its reason when it has one, for the window's log.
    void told(const QString& message);

private:
    class Observer;

    void showCounter();
    void setTitle(std::int64_t place, const std::string& path);
    void setComposing(bool composing);

    PagePanel& m_page;
    RunPanel& m_runPanel;
    DesktopServices& m_desktop;
    DerivedLayout m_layout;
    RunCounter m_counter;
    bool m_composing = false;
    // What the title names: the photograph's place in the list, from 1, and its path.
    std::int64_t m_titlePlace = 0;
    std::string m_titlePath;
};

}  // namespace quorlen
