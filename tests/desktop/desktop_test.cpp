// The desktop layer's helpers and printing through Qt Print Support.

#include <gtest/gtest.h>

#include <QPrinter>
#include <QSettings>
#include <cstdlib>

#include "desktop/qtdesktop.h"
#include "picturefiles/loader.h"
#include "picturefiles/registry.h"
#include "picturefiles/test_paths.h"
#include "raster/BitmapStuff.h"
#include "temp_folder.h"

namespace quorlen {
namespace {

TEST(PrintTest, EveryPageGoesToThePrinterFittedToItsArea) {
    testing_support::TempFolder temp;
    const std::string file = (temp.path() / "printed.pdf").string();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(file));
    int asked = 0;
    printPagesTo(printer, 0, 2, [&](int page) {
        ++asked;
        return CreateBitmap24(300 + 100 * page, 200, Colour::fromRgb(200, 40, 40));
    });
    EXPECT_EQ(asked, 3);
    const std::string pdf = testing_support::readFile(file);
    std::size_t pages = 0;
    for (std::size_t at = pdf.find("/Type /Page\n"); at != std::string::npos;
         at = pdf.find("/Type /Page\n", at + 1)) {
        ++pages;
    }
    EXPECT_EQ(pages, 3u);
}

// Pages that ask for the whole sheet of their paper go onto it, their corners on its corners;
// other pages are fitted inside the margins the printer keeps.
TEST(PrintTest, PagesOfAPaperCoverTheWholeSheet) {
    const struct {
        DesktopServices::PrintPaper paper;
        bool covered;
    } cases[] = {{{}, false}, {{210, 297, false}, false}, {{210, 297, true}, true}};
    for (const auto& c : cases) {
        testing_support::TempFolder temp;
        const std::string file = (temp.path() / "printed.pdf").string();
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(file));
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
        preparePrinter(printer, false, c.paper);
        printPagesTo(printer, 0, 0,
                     [](int) { return CreateBitmap24(210, 297, Colour::fromRgb(200, 40, 40)); });
        const std::string png = (temp.path() / "page").string();
        ASSERT_EQ(
            std::system(("pdftoppm -r 20 -png -singlefile '" + file + "' '" + png + "'").c_str()),
            0);
        const auto picture = LoadPictureAsBitmap(png + ".png");
        EXPECT_EQ(picture->pixel(1, 1) == (Rgb{200, 40, 40}), c.covered) << c.paper.widthMm;
    }
}

TEST(DesktopHelpers, ANameWithoutExtensionTakesTheChosenTypes) {
    const std::vector<std::string> filters = dialogFilters(saveFilterText());
    std::vector<std::string> suffixes;
    for (const std::string& filter : filters) {
        suffixes.push_back(filterSuffix(filter));
    }
    EXPECT_EQ(suffixes, (std::vector<std::string>{"jpg", "jp2", "png", "gif", "bmp"}));
    EXPECT_EQ(filterSuffix("Settings (*.quorlen)"), "quorlen");
    EXPECT_EQ(filterSuffix("All files (*)"), "");
}

TEST(DesktopHelpers, AFaceShownThroughItsSubstituteKeepsItsName) {
    const struct {
        const char* shown;
        const char* chosen;
        const char* kept;
    } cases[] = {
        {"Liberation Sans", "Liberation Sans", "Arial"},      // OK without changes
        {"Liberation Sans", "DejaVu Serif", "DejaVu Serif"},  // another face picked
        {"Arial", "Arial", "Arial"},                          // the face itself installed
    };
    for (const auto& c : cases) {
        EXPECT_EQ(chosenFace("Arial", c.shown, c.chosen), c.kept) << c.chosen;
    }
}

TEST(DesktopSettings, KeptInTheProgramsFolderAndCarriedOverFromTheOldPlace) {
    testing_support::TempFolder home;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromStdString(home.path().string()));
    {
        QSettings old(QStringLiteral("Unknown Organization"), QStringLiteral("Quorlen"));
        old.setValue(QStringLiteral("window/columns"), QStringLiteral("7"));
    }
    QtDesktop desktop;
    const auto carried = desktop.storedSettings();
    EXPECT_EQ(carried, (std::vector<std::pair<std::string, std::string>>{{"columns", "7"}}));
    desktop.storeSettings({{"columns", "4"}});
    EXPECT_NE(testing_support::readFile(home.path() / "Quorlen" / "Quorlen.conf").find("columns=4"),
              std::string::npos);
    // The old place is read only while the new one holds nothing.
    EXPECT_EQ(desktop.storedSettings(),
              (std::vector<std::pair<std::string, std::string>>{{"columns", "4"}}));
}

}  // namespace
}  // namespace quorlen
