#pragma once

// The main window on the desktop double, in a temporary folder of its own, with photographs
// made there and dropped on its list as a user drops them.

#include <gtest/gtest.h>

#include <QStringList>
#include <QTest>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "Commands.h"
#include "FileListController.h"
#include "RunController.h"
#include "Unit1.h"
#include "Unit1Ui.h"
#include "Unit2.h"
#include "fakedesktop.h"
#include "picturefiles/save2file.h"
#include "raster/BitmapStuff.h"
#include "raster/raster.h"
#include "strip/layout.h"
#include "strip/runcounter.h"
#include "temp_folder.h"

namespace quorlen::testing_support {

class WindowTest : public testing::Test {
protected:
    void SetUp() override {
        m_desktop.temporary = m_folder.string();
        m_form = std::make_unique<TForm1>(m_desktop);
    }
    void TearDown() override { m_form.reset(); }

    // A JPEG of w x h in two colours, so that a turn shows.
    std::string photo(const std::string& name, std::int32_t w, std::int32_t h) {
        auto raster = CreateBitmap24(w, h, Colour::fromRgb(200, 40, 40));
        raster->setBrushColour(Colour::fromRgb(20, 20, 200));
        raster->fillRect({0, 0, w / 2, h / 2});
        const std::string path = (m_folder / name).string();
        SaveGraphicToFile(path, *raster, true);
        return path;
    }
    void drop(const QStringList& paths) { m_form->ui().list.FileDrop1->HandleDrop(paths); }
    // `count` small photographs p0.jpg, p1.jpg, ... dropped on the list.
    QStringList dropPhotos(int count) {
        QStringList paths;
        for (int i = 0; i < count; ++i) {
            paths.push_back(
                QString::fromStdString(photo("p" + std::to_string(i) + ".jpg", 40, 30)));
        }
        drop(paths);
        return paths;
    }

    // Handles the window's events until its whole run has ended; false when it goes on for
    // longer than any test's run should.
    bool waitForWholeRun() {
        return QTest::qWaitFor([this] { return !m_form->runController().wholeRunGoing(); }, 120000);
    }

    TempFolder m_temp;
    const std::filesystem::path& m_folder = m_temp.path();
    FakeDesktop m_desktop;
    std::unique_ptr<TForm1> m_form;
};

}  // namespace quorlen::testing_support
