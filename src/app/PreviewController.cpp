#include "PreviewController.h"

#include <QCoreApplication>
#include <QPixmap>

#include "desktop/qtdesktop.h"
#include "picturefiles/imagemap.h"
#include "picturefiles/loader.h"
#include "picturefiles/photograph.h"
#include "picturefiles/registry.h"
#include "picturefiles/save2file.h"
#include "raster/BitmapStuff.h"
#include "raster/error.h"
#include "sourcelist/filelist.h"

namespace quorlen {
namespace {

// Runs `work` on a file; its errors name the file.
template <typename Work>
auto namingFile(const std::string& path, Work&& work) {
    try {
        return work();
    } catch (const Error& error) {
        throw Error(messageNamingFile(path, error.what()));
    }
}

}  // namespace

PreviewController::PreviewController(Unit1Ui& ui, TForm2& viewer, DesktopServices& desktop,
                                     QObject* parent)
    : QObject(parent), m_ui(ui), m_viewer(viewer), m_desktop(desktop) {}

void PreviewController::setPicture(std::unique_ptr<Raster> picture) {
    m_picture = std::move(picture);
    show();
    emit changed();
}

void PreviewController::show() {
    if (!m_picture || m_picture->empty()) {
        m_ui.Image1->clear();
        return;
    }
    QPixmap pixmap = QPixmap::fromImage(toQImage(*m_picture));
    if (pixmap.width() > m_ui.Image1->width() || pixmap.height() > m_ui.Image1->height()) {
        pixmap = pixmap.scaled(m_ui.Image1->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    m_ui.Image1->setPixmap(pixmap);
}

void PreviewController::showPage(std::optional<ComposedPage> page, bool copyToClipboard) {
    if (page) {
        m_mapAreas = std::move(page->mapAreas);
        if (copyToClipboard) {
            m_desktop.copyImage(*page->page);
        }
        setPicture(std::move(page->page));
    }
    m_recordedPath.clear();
    emit changed();
}

void PreviewController::showPhotograph(const std::string& path, int row, int count, bool upright) {
    // Names pasted from another copy of the program may be pictures of any readable format.
    auto picture = namingFile(path, [&] {
        return acceptsPhotograph(path) ? readPhotograph(path, {.minSide = 0, .upright = upright})
                                       : LoadPictureAsBitmap(path);
    });
    m_recordedPath = path;
    setPicture(std::move(picture));
    m_ui.Label2->setText(
        QCoreApplication::translate("TForm1", "File: %1/%2").arg(row + 1).arg(count));
}

void PreviewController::turn(bool clockwise) {
    if (!hasPicture()) {
        return;
    }
    const auto copy = GraphicToBitmap(m_picture.get());
    setPicture(clockwise ? RotateClockwise(*copy) : RotateAnticlockwise(*copy));
}

void PreviewController::writeBack() {
    if (!hasPicture() || m_recordedPath.empty()) {
        return;
    }
    if (!m_desktop.confirm(
            QCoreApplication::translate("TForm1", "This will overwrite an existing file. Continue?")
                .toStdString(),
            QCoreApplication::translate("TForm1", "WARNING").toStdString())) {
        return;
    }
    const ScreenMetrics screen = m_desktop.screenMetrics();
    namingFile(m_recordedPath,
               [&] { return savePictureOrFail(m_recordedPath, *m_picture, screen); });
}

void PreviewController::clear() {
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

void PreviewController::save(bool withImageMap) {
    if (!hasPicture()) {
        return;
    }
    const auto choice = m_desktop.chooseSaveFile(
        QCoreApplication::translate("TForm1", "Save compiled image").toStdString(),
        saveFilterText(), m_lastSaveName, m_lastSaveType);
    if (!choice) {
        return;
    }
    m_lastSaveName = choice->name;
    m_lastSaveType = choice->type;
    const ScreenMetrics screen = m_desktop.screenMetrics();
    const std::string written = namingFile(
        choice->name, [&] { return savePictureOrFail(choice->name, *m_picture, screen); });
    if (withImageMap) {
        const std::string map =
            writeImageMap(written, m_picture->width(), m_picture->height(), m_mapAreas);
        m_desktop.openDocument(map);
    }
}

void PreviewController::copy() {
    if (hasPicture()) {
        m_desktop.copyImage(*m_picture);
    }
}

}  // namespace quorlen
