// The desktop layer's helpers and printing through Qt Print Support.

#include <gtest/gtest.h>

#include <QPrinter>
#include <QSettings>
#include <cstdlib>
#include <thread>

#include "desktop/qtdesktop.h"
#include "picturefiles/loader.h"
#include "picturefiles/registry.h"
#include "picturefiles/test_paths.h"
#include "raster/BitmapStuff.h"
#include "raster/error.h"
#include "temp_folder.h"

namespace quorlen {
namespace {

// A printer that prints into a PDF file, as the dialog would hand it over.
std::unique_ptr<QPrinter> pdfPrinter(const std::string& file) {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(QString::fromStdString(file));
    return printer;
}

// The pages come from a thread of their own, as a run's do.
TEST(PrintTest, EveryPageGoesToThePrinterFromTheRunsThread) {
    // Declared before the job, so the folder is destroyed after the job and the printer it holds.
    testing_support::TempFolder temp;
    const std::string file = (temp.path() / "printed.pdf").string();
    // The job takes over the printer. Pages 2 to 4 are three pages, as many as the loop below
    // prints.
    PrinterJob job(pdfPrinter(file), 2, 4);
    EXPECT_EQ(job.firstPage(), 2);
    EXPECT_EQ(job.lastPage(), 4);
    // The lambda borrows the job by reference, which holds because the thread is joined in the
    // same statement; the file is read only after that.
    std::thread([&] {
        for (int page = 0; page < 3; ++page) {
            job.printPage(*CreateBitmap24(300 + 100 * page, 200, Colour::fromRgb(200, 40, 40)));
        }
        job.finish();
    }).join();
    const std::string pdf = testing_support::readFile(file);
    std::size_t pages = 0;
    // The newline in the search text keeps the page tree's "/Type /Pages" out of the count. Each
    // search starts one byte past the last hit, so no page is counted twice.
    for (std::size_t at = pdf.find("/Type /Page\n"); at != std::string::npos;
         at = pdf.find("/Type /Page\n", at + 1)) {
        ++pages;
    }
    EXPECT_EQ(pages, 3u);
}

TEST(PrintTest, APrinterThatCannotStartIsNamed) {
    // Built outside the try block: the error is expected from the first printed page, not from
    // setting up the job.
    PrinterJob job(pdfPrinter("/nonexistent-folder/printed.pdf"), 1, 1);
    try {
        job.printPage(*CreateBitmap24(30, 20, Colour::fromRgb(200, 40, 40)));
        FAIL() << "printed into a folder that is not there";
    } catch (const Error& error) {
        EXPECT_NE(std::string(error.what()).find("/nonexistent-folder/printed.pdf"),
                  std::string::npos)
            << error.what();
    }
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
        auto printer = pdfPrinter(file);
        printer->setPageSize(QPageSize(QPageSize::A4));
        // At the 20 dpi used below, 10 mm is about 8 pixels, so pixel (1,1), some 1.3 to 2.5 mm
        // from the corner, lies inside the margin and shows the picture's colour only when the
        // page covers the sheet.
        printer->setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
        // Has to come before the printer is moved into the job.
        preparePrinter(*printer, false, c.paper);
        PrinterJob job(std::move(printer), 1, 1);
        // One pixel per millimetre of A4, so the picture has the sheet's proportions and can fill
        // it without leaving a strip.
        job.printPage(*CreateBitmap24(210, 297, Colour::fromRgb(200, 40, 40)));
        job.finish();
        const std::string png = (temp.path() / "page").string();
        // With -singlefile pdftoppm adds just ".png" to the name, with no page number. A failure
        // ends the test here, as the picture loaded next would not exist.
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
    // The order counts too: each suffix must stand at the place of its filter in the dialog's
    // list.
    EXPECT_EQ(suffixes, (std::vector<std::string>{"jpg", "jp2", "png", "gif", "bmp"}));
    EXPECT_EQ(filterSuffix("Settings (*.quorlen)"), "quorlen");
    // A bare star names no extension, so the suffix is empty.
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
        // A choice equal to the shown face counts as no change and gives back the requested name,
        // here Arial; a different choice replaces it.
        EXPECT_EQ(chosenFace("Arial", c.shown, c.chosen), c.kept) << c.chosen;
    }
}

TEST(DesktopSettings, KeptInTheProgramsFolderAndCarriedOverFromTheOldPlace) {
    testing_support::TempFolder home;
    // Set before the first QSettings object, since a new path does not reach existing ones.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromStdString(home.path().string()));
    {
        // The inner block destroys this object, which writes its value to disk before the desktop
        // looks for it.
        QSettings old(QStringLiteral("Unknown Organization"), QStringLiteral("Quorlen"));
        old.setValue(QStringLiteral("window/columns"), QStringLiteral("7"));
    }
    QtDesktop desktop;
    const auto carried = desktop.storedSettings();
    // The key comes back without its "window/" group.
    EXPECT_EQ(carried, (std::vector<std::pair<std::string, std::string>>{{"columns", "7"}}));
    // The old place still holds 7, so reading 4 afterwards shows that the new place wins.
    desktop.storeSettings({{"columns", "4"}});
    EXPECT_NE(testing_support::readFile(home.path() / "Quorlen" / "Quorlen.conf").find("columns=4"),
              std::string::npos);
    // The old place is read only while the new one holds nothing.
    EXPECT_EQ(desktop.storedSettings(),
              (std::vector<std::pair<std::string, std::string>>{{"columns", "4"}}));
}

}  // namespace
}  // namespace quorlen
