#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PreviewPanel.h"
#include "Unit2.h"
#include "compose/composer.h"
#include "desktop/desktop.h"
#include "raster/raster.h"
#include "strip/presets.h"

namespace quorlen {

// The preview: the last page or a photograph of the list, its quarter turns and writing back,
// the viewer, saving with the image map, and the copy to the clipboard. It owns the preview
// panel: the picture and the "File: n/N" label over it.
class PreviewController final : public QObject {
    Q_OBJECT

public:
    PreviewController(PreviewPanel& panel, TForm2& viewer, DesktopServices& desktop);

    const Raster* picture() const { return m_picture.get(); }
    // A picture to save, view or copy: an emptied preview has none.
    bool hasPicture() const { return m_picture && !m_picture->empty(); }
    // The photograph file that the preview shows, empty for a page.
    const std::string& recordedPath() const { return m_recordedPath; }
    // The last page's image-map lines, linking to the photographs' file names.
    std::vector<std::string> mapAreas() const {
        return mapAreaLines(m_placed, {}, LinkStyle::FileName);
    }
    // The name and type the save dialog opens with: the last ones written. The type is kept by
    // its extension ("pdf"), which stays right when the dialog gains types.
    const std::string& lastSaveName() const { return m_lastSaveName; }
    const std::string& lastSaveType() const { return m_lastSaveType; }
    // `type` is an extension, or the place in the dialog's list that older versions kept.
    void setLastSave(std::string name, const std::string& type);

    // After GO: a new page, when one was composed; either way no photograph is recorded.
    void showPage(std::optional<ComposedPage> page, bool copyToClipboard);
    // The settings the page just shown was composed with; the preview says so while the
    // settings `checkSettings` is given differ from them in anything the page shows.
    void setPageSettings(const StripSettings& settings);
    void checkSettings(const StripSettings& now);
    bool showsStalePage() const;
    // A photograph of the list, upright when asked; a file that fails to load leaves the preview
    // as it was.
    void showPhotograph(const std::string& path, int row, int count, bool upright);
    // The label over the picture: where the run stands, or which photograph is shown.
    void showFileLabel(const QString& label);
    void turn(bool clockwise);
    void writeBack();
    // The photograph shown again, turned upright by its orientation or as its pixels lie; the
    // quarter turns asked for are dropped with it.
    void setUpright(bool upright);
    void clear();
    void view(bool inWindow);
    // The image map, when asked, links to the photographs as `links` asks.
    void save(bool withImageMap, LinkStyle links = LinkStyle::FileName);
    // Writes every page of the run into a PDF file, for Save with a ".pdf" name.
    std::function<void(const std::string& file)> saveRun;
    // Puts the shown picture on the clipboard, if there is one.
    void copy();
    // Shows the picture again, fitted to the panel's present size.
    void refresh() { show(); }

signals:
    // The picture or the recorded photograph changed.
    void changed();
    void doubleClicked();
    // The photograph shown could be decoded only as far as its damaged data went.
    void photoDamaged(const QString& message);
    // A photograph read by another reader than its extension names, and what it really is.
    void photoWarning(const QString& message);

protected:
    // The picture follows the panel's size; a double click on it is announced.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A photograph of the list as the preview shows it; its damage, if any, is announced.
    std::unique_ptr<Raster> loadPhotograph(const std::string& path, bool upright);
    void setPicture(std::unique_ptr<Raster> picture);
    // The recorded JPEG file's bytes turned as the preview shows them, without encoding them
    // again; nothing when that cannot be done losslessly.
    std::optional<std::vector<std::uint8_t>> losslesslyTurned(
        const std::vector<std::uint8_t>& bytes) const;
    void show();

    PreviewPanel& m_panel;
    TForm2& m_viewer;
    DesktopServices& m_desktop;
    std::unique_ptr<Raster> m_picture;
    std::string m_recordedPath;
    // How the shown photograph stands to its file: turned upright by its orientation, and the
    // quarter turns asked for since, clockwise.
    bool m_upright = false;
    int m_turns = 0;
    // A page for print is saved with its resolution.
    std::int32_t m_resolution = 0;
    std::vector<PlacedPhoto> m_placed;            // the last page's photographs, for its image map
    std::optional<SettingValues> m_pageSettings;  // those of the page shown, when it is one
    std::string m_lastSaveName;
    std::string m_lastSaveType;
};

}  // namespace quorlen
