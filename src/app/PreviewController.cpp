/*
 * Keeps one full-size picture, either a composed page or a photograph from the list, and shows it
 * shrunk to fit the panel. New pictures enter through setPicture, which redraws the label and
 * emits changed. m_recordedPath separates the two cases: while it names a file, turns can be
 * written back to it; while it is empty, a page can be marked stale against the settings it was
 * composed with. m_upright and m_turns record how the shown photograph differs from its file, so
 * loading, turning and writing back must keep them in step with the picture. Saving, viewing and
 * copying work from the full-size picture, never from the scaled pixmap.
 */
#include "PreviewController.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPixmap>
#include <algorithm>
#include <filesystem>
#include <set>

#include "desktop/qtdesktop.h"
#include "picturefiles/imagemap.h"
#include "picturefiles/loader.h"
#include "picturefiles/losslessturn.h"
#include "picturefiles/photograph.h"
#include "picturefiles/registry.h"
#include "picturefiles/safefile.h"
#include "picturefiles/save2file.h"
#include "raster/BitmapStuff.h"
#include "raster/error.h"
#include "sourcelist/filelist.h"
#include "strip/settings.h"

namespace quorlen {
namespace {

// Runs `work` on a file; its errors name the file.
template <typename Work>
auto namingFile(const std::string& path, Work&& work) {
    // Only Error is caught and rethrown with the path; other exceptions pass through unchanged. A
    // `work` that returns nothing fits too, as the return type is deduced.
    try {
        return work();
    } catch (const Error& error) {
        throw Error(messageNamingFile(path, error.what()));
    }
}

// The save dialog's types: every picture type, then one PDF of every page of the run.
std::string saveFilter() {
    // PDF stands last, so the places of the picture types in the list are the same with or without
    // it.
    return saveFilterText() + "|" +
           QCoreApplication::translate("TForm1", "PDF document").toStdString() + " (*.pdf)|*.pdf";
}

}  // namespace

PreviewController::PreviewController(PreviewPanel& panel, TForm2& viewer, DesktopServices& desktop)
    : m_panel(panel), m_viewer(viewer), m_desktop(desktop) {
    // The label must already exist here, so the panel is built before its controller.
    m_panel.Image1->installEventFilter(this);
}

bool PreviewController::eventFilter(QObject* watched, QEvent* event) {
    // The resize still goes on to the label afterwards. Redrawing starts again from m_picture, so
    // repeated resizing does not blur the pixmap step by step.
    if (watched == m_panel.Image1 && event->type() == QEvent::Resize) {
        refresh();
    }
    if (watched == m_panel.Image1 && event->type() == QEvent::MouseButtonDblClick) {
        emit doubleClicked();
        // Returning true ends the event here, and the label never receives the double click.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void PreviewController::setLastSave(std::string name, const std::string& type) {
    m_lastSaveName = std::move(name);
    // all_of is true for an empty string, hence the separate test. "3" counts as a place in the
    // list, while "PDF" does not and is kept as "pdf".
    const bool place = !type.empty() && std::all_of(type.begin(), type.end(),
                                                    [](char c) { return c >= '0' && c <= '9'; });
    if (!place) {
        m_lastSaveType = asciiLower(type);
        return;
    }
    const std::vector<std::string> types = filterSuffixes(saveFilter());
    // A number too large to parse becomes -1 and, like a place past the end of the list, leaves
    // the type empty. The save dialog then opens with its first type.
    const std::int32_t index = parseInt32(type).value_or(-1);
    m_lastSaveType = index >= 0 && static_cast<std::size_t>(index) < types.size()
                         ? types[static_cast<std::size_t>(index)]
                         : std::string();
}

void PreviewController::setPicture(std::unique_ptr<Raster> picture) {
    m_picture = std::move(picture);
    show();
    emit changed();
}

void PreviewController::show() {
    QLabel* image = m_panel.Image1;
    // A missing picture and an empty one look the same: the label is blanked, so no earlier
    // picture stays visible.
    if (!m_picture || m_picture->empty()) {
        image->clear();
        return;
    }
    QPixmap pixmap = QPixmap::fromImage(toQImage(*m_picture));
    // Pictures are only ever shrunk; a smaller one keeps its size. In a label of 313 by 316, a
    // picture of 626 by 316 is too wide and becomes 313 by 158.
    if (pixmap.width() > image->width() || pixmap.height() > image->height()) {
        pixmap = pixmap.scaled(image->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    image->setPixmap(pixmap);
}

void PreviewController::showPage(std::optional<ComposedPage> page, bool copyToClipboard) {
    if (page) {
        // The placements, the resolution and the clipboard copy are taken before the raster is
        // moved into the preview, because page->page is empty after that.
        m_placed = page->placed;
        m_resolution = page->resolution;
        if (copyToClipboard) {
            m_desktop.copyImage(*page->page);
        }
        setPicture(std::move(page->page));
    }
    // Without a new page the old picture stays, but with no recorded path writeBack and setUpright
    // do nothing. The signal is sent again because setPicture's own came before the path was
    // cleared.
    m_recordedPath.clear();
    emit changed();
}

std::unique_ptr<Raster> PreviewController::loadPhotograph(const std::string& path, bool upright) {
    // Names pasted from another copy of the program may be pictures of any readable format.
    std::string damage;
    std::string warning;
    // `upright`, damage and warnings apply only to files that acceptsPhotograph takes; the other
    // reader is given just the path. If either throws, neither signal below is sent.
    auto picture = namingFile(path, [&] {
        return acceptsPhotograph(path)
                   ? readPhotograph(
                         path,
                         {.minSide = 0, .upright = upright, .damage = &damage, .warning = &warning})
                   : LoadPictureAsBitmap(path);
    });
    if (!damage.empty()) {
        emit photoDamaged(QString::fromStdString(path + " is damaged: " + damage));
    }
    if (!warning.empty()) {
        emit photoWarning(QString::fromStdString(warning));
    }
    return picture;
}

namespace {

// The settings as far as they show on a page: how it is viewed, saved or linked does not count.
SettingValues pageValues(const StripSettings& settings) {
    static const std::set<std::string> notOnThePage{"relative-links", "map-links", "copy",
                                                    "view-in-window", "image-map"};
    SettingValues values = settingValues(settings);
    // A setting missing from this set counts as visible on the page, so a new one that does not
    // alter the page must be added, or changing it would mark the page stale.
    std::erase_if(values, [](const auto& value) { return notOnThePage.contains(value.first); });
    return values;
}

}  // namespace

void PreviewController::setPageSettings(const StripSettings& settings) {
    m_pageSettings = pageValues(settings);
    // Checked against the very settings just stored, the page cannot be stale, so this hides a
    // label left from the page before.
    checkSettings(settings);
}

void PreviewController::checkSettings(const StripSettings& now) {
    // A page is stale only if its settings were stored, a picture is shown and no photograph is
    // recorded. Putting the settings back as they were hides the label again.
    const bool stale = m_pageSettings && hasPicture() && m_recordedPath.empty() &&
                       pageValues(now) != *m_pageSettings;
    m_panel.StaleLabel->setVisible(stale);
}

bool PreviewController::showsStalePage() const {
    // isHidden tells the label's own state; isVisible would also be false while the window around
    // it is not shown.
    return !m_panel.StaleLabel->isHidden();
}

void PreviewController::showPhotograph(const std::string& path, int row, int count, bool upright) {
    // Loading comes first because it may throw; nothing of the present preview has been changed by
    // then.
    auto picture = loadPhotograph(path, upright);
    m_pageSettings.reset();
    m_panel.StaleLabel->hide();
    // The path and the turn state are set before setPicture, whose changed signal lets listeners
    // read them. The resolution goes to 0 so that a saved photograph does not take over the last
    // page's.
    m_recordedPath = path;
    m_resolution = 0;
    m_upright = upright;
    m_turns = 0;
    setPicture(std::move(picture));
    // `row` counts from zero: row 4 of 12 is shown as "File: 5/12".
    showFileLabel(QCoreApplication::translate("TForm1", "File: %1/%2").arg(row + 1).arg(count));
}

void PreviewController::showFileLabel(const QString& label) {
    m_panel.Label2->setText(label);
}

void PreviewController::turn(bool clockwise) {
    if (!hasPicture()) {
        return;
    }
    const auto copy = GraphicToBitmap(m_picture.get());
    // An anticlockwise turn counts as three clockwise ones, which keeps m_turns from 0 to 3: from
    // 0 it goes to 3, and from 1 back to 0. The file itself is untouched until writeBack.
    m_turns = (m_turns + (clockwise ? 1 : 3)) % 4;
    setPicture(clockwise ? RotateClockwise(*copy) : RotateAnticlockwise(*copy));
}

std::optional<std::vector<std::uint8_t>> PreviewController::losslesslyTurned(
    const std::vector<std::uint8_t>& bytes) const {
    // A photograph shown as its pixels lie counts as orientation 1, so only the user's turns
    // apply. Otherwise the upright turn comes first: Exif orientation 6 needs a quarter turn
    // clockwise, so with m_turns at 1 the file is given a half turn.
    const int orientation = m_upright ? exifOrientation(bytes) : 1;
    return turnJpegLosslessly(bytes, turnForOrientation(orientation).then(m_turns),
                              orientation != 1);
}

void PreviewController::writeBack() {
    if (!hasPicture() || m_recordedPath.empty()) {
        return;
    }
    // A JPEG file is turned as it stands, keeping its pixels and every marker (camera, date,
    // place); only where that cannot be done is the picture encoded again.
    const std::vector<std::uint8_t> bytes =
        namingFile(m_recordedPath, [&] { return readPictureFile(m_recordedPath); });
    // The content decides, not the extension: a JPEG begins with the bytes FF D8. The size test
    // comes first so that a very short file is not read past its end.
    const bool jpeg = bytes.size() >= 4 && bytes[0] == 0xFF && bytes[1] == 0xD8;
    const auto turned = jpeg ? losslesslyTurned(bytes) : std::nullopt;
    // What would stop the write is said before the question, not after the user agreed to it.
    if (!turned) {
        // Encoding again needs a writer, chosen by the file name's extension, and a picture size
        // that format can hold. A lossless turn needs neither, so these checks are skipped for it.
        const std::string extension = fileExtension(m_recordedPath);
        if (extension.empty() || findPictureWriter(extension) == nullptr) {
            const QString why =
                extension.empty()
                    ? QCoreApplication::translate("TForm1",
                                                  "This photograph cannot be written back: its "
                                                  "name has no extension to choose a format by.")
                    : QCoreApplication::translate("TForm1",
                                                  "This photograph cannot be written back: %1 "
                                                  "files can be shown but not written.")
                          .arg(QString::fromStdString(extension));
            throw Error(messageNamingFile(m_recordedPath, why.toStdString()));
        }
        namingFile(m_recordedPath,
                   [&] { checkWritableSize(extension, m_picture->width(), m_picture->height()); });
    }
    // This check applies to both ways of writing.
    namingFile(m_recordedPath, [&] { checkSaveTarget(std::filesystem::path(m_recordedPath)); });
    QString warning =
        QCoreApplication::translate("TForm1", "This will overwrite an existing file. Continue?");
    warning += "\n\n" + QString::fromStdString(m_recordedPath);
    // The loss of quality is announced only for a JPEG that must be encoded again, not for other
    // formats.
    if (jpeg && !turned) {
        warning += "\n\n" + QCoreApplication::translate(
                                "TForm1",
                                "This photograph cannot be turned without encoding it again: it "
                                "will be saved at quality 90, without its EXIF data.");
    }
    if (!m_desktop.confirm(warning.toStdString(),
                           QCoreApplication::translate("TForm1", "WARNING").toStdString())) {
        // After a refusal the file is unchanged and m_turns is kept, so the user can ask again.
        return;
    }
    if (turned) {
        namingFile(m_recordedPath, [&] {
            SafeFile file{std::filesystem::path(m_recordedPath)};
            // The commit is reached only when the write did not throw.
            file.write(turned->data(), turned->size());
            file.commit();
        });
    } else {
        const ScreenMetrics screen = m_desktop.screenMetrics();
        // m_picture already contains the turns, so it is encoded as it is, without using m_turns.
        namingFile(m_recordedPath,
                   [&] { return savePictureOrFail(m_recordedPath, *m_picture, screen); });
    }
    // The file now stands as the preview shows it, upright by its orientation or without one:
    // a second write-back turns nothing more.
    m_turns = 0;
}

void PreviewController::setUpright(bool upright) {
    if (upright == m_upright || m_recordedPath.empty() || !hasPicture()) {
        return;
    }
    // Loaded before any member changes, so a failure keeps the old picture together with the
    // orientation and turns that belong to it.
    auto picture = loadPhotograph(m_recordedPath, upright);
    m_upright = upright;
    m_turns = 0;
    setPicture(std::move(picture));
}

void PreviewController::clear() {
    m_pageSettings.reset();
    m_panel.StaleLabel->hide();
    // With an empty raster hasPicture is false, so turning, writing back, viewing, saving and
    // copying do nothing until another picture is set.
    setPicture(std::make_unique<Raster>());
}

void PreviewController::view(bool inWindow) {
    if (!hasPicture()) {
        return;
    }
    if (inWindow) {
        m_viewer.setPicture(*m_picture);
        m_viewer.exec();
        return;
    }
    const std::string file = privateTemporaryFolder(m_desktop) + "/quorlen.jpg";
    savePictureOrFail(file, *m_picture, m_desktop.screenMetrics());
    m_desktop.openDocument(file);
}

void PreviewController::save(bool withImageMap, LinkStyle links) {
    if (!hasPicture()) {
        return;
    }
    const std::string filter = saveFilter();
    const std::vector<std::string> types = filterSuffixes(filter);
    const auto last = std::find(types.begin(), types.end(), m_lastSaveType);
    // A last type that is empty or no longer offered opens the dialog on the first type.
    const auto choice = m_desktop.chooseSaveFile(
        QCoreApplication::translate("TForm1", "Save compiled image").toStdString(), filter,
        m_lastSaveName, last == types.end() ? 0 : static_cast<int>(last - types.begin()));
    if (!choice) {
        return;
    }
    // Remembered before anything is written, so the next dialog offers this name even if the save
    // fails.
    m_lastSaveName = choice->name;
    m_lastSaveType = choice->type >= 0 && static_cast<std::size_t>(choice->type) < types.size()
                         ? types[static_cast<std::size_t>(choice->type)]
                         : std::string();
    // The typed extension decides, in either case of letters, whatever type was chosen in the
    // dialog. A PDF holds the whole run instead of the shown picture, so it returns before the
    // image map; without a saveRun handler nothing is written.
    if (asciiLower(fileExtension(choice->name)) == ".pdf") {
        if (saveRun) {
            namingFile(choice->name, [&] { saveRun(choice->name); });
        }
        return;
    }
    const ScreenMetrics screen = m_desktop.screenMetrics();
    const std::string written = namingFile(choice->name, [&] {
        return savePictureOrFail(choice->name, *m_picture, screen, m_resolution);
    });
    if (withImageMap) {
        // The map is built from the name that savePictureOrFail returned, not the one chosen, and
        // from the full picture size, since the scaled preview would put its areas in the wrong
        // places.
        const std::vector<std::string> areas =
            mapAreaLines(m_placed, imageMapFileName(written), links);
        const std::string map =
            writeImageMap(written, m_picture->width(), m_picture->height(), areas);
        m_desktop.openDocument(map);
    }
}

void PreviewController::copy() {
    if (hasPicture()) {
        m_desktop.copyImage(*m_picture);
    }
}

}  // namespace quorlen
