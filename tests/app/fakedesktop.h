/*
 * Gives GUI tests a desktop whose public fields are the link between the test and the window. The
 * test fills the answer fields and names calls in failing beforehand, the window calls the
 * DesktopServices methods, and the test then reads what they noted. Apart from showError and
 * processEvents, these methods go through fail before they touch anything, so a refused call
 * leaves no trace in the records. Clipboard and settings are small in-memory stores that give back
 * what was put in. A print Job writes its pages and its end back into the desktop that made it.
 */
#pragma once

#include <QApplication>
#include <deque>
#include <map>
#include <set>

#include "desktop/desktop.h"
#include "raster/error.h"

namespace quorlen::testing_support {

// Records what the window asks of the desktop and answers as the test tells it; it never opens
// a dialog, a browser or another program.
class FakeDesktop final : public DesktopServices {
public:
    void showMessage(const std::string& text) override {
        fail("showMessage");
        messages.push_back(text);
        // A message without detail still adds an empty entry, which keeps details[i] the detail of
        // messages[i].
        details.emplace_back();
    }
    void showDetailedMessage(const std::string& text, const std::string& detail) override {
        // Checked under the name showMessage, so that one name in failing refuses both kinds of
        // message.
        fail("showMessage");
        messages.push_back(text);
        details.push_back(detail);
    }
    // Has no fail check, so the window can still report an error while other calls are made to
    // throw.
    void showError(const std::string& text) override { errors.push_back(text); }
    bool confirm(const std::string& text, const std::string& caption) override {
        fail("confirm");
        // Caption and text are kept as one string: caption "Print" with text "Go on?" becomes
        // "Print: Go on?".
        confirmations.push_back(caption + ": " + text);
        return confirmAnswer;
    }
    std::optional<int> chooseItem(const std::string& title, const std::string& label,
                                  const std::vector<std::string>& items, int initial) override {
        fail("chooseItem");
        itemAsked.push_back({title, label, items, initial});
        return itemAnswer;
    }
    std::optional<RasterFont> chooseFont(const RasterFont& initial) override {
        fail("chooseFont");
        // An optional, so a test can tell a dialog that was not opened from one opened with some
        // font.
        fontAsked = initial;
        return fontAnswer;
    }
    std::optional<Colour> chooseColour(Colour) override {
        fail("chooseColour");
        return colourAnswer;
    }
    // The folder argument is not noted, so openFolder keeps what chooseOpenFiles or chooseFolder
    // last put there.
    std::optional<std::string> chooseOpenFile(const std::string& title, const std::string&,
                                              const std::string& filter) override {
        fail("chooseOpenFile");
        openTitle = title;
        openFilter = filter;
        return openAnswer;
    }
    std::vector<std::string> chooseOpenFiles(const std::string& title, const std::string& folder,
                                             const std::string& filter) override {
        fail("chooseOpenFiles");
        openTitle = title;
        openFolder = folder;
        openFilter = filter;
        return openFilesAnswer;
    }
    std::optional<std::string> chooseFolder(const std::string& title,
                                            const std::string& initial) override {
        fail("chooseFolder");
        folderTitle = title;
        openFolder = initial;
        return folderAnswer;
    }
    std::optional<SaveChoice> chooseSaveFile(const std::string& title, const std::string& filter,
                                             const std::string& initialName,
                                             int initialType) override {
        fail("chooseSaveFile");
        saveAsked.push_back({title, filter, initialName, initialType});
        // Each call uses up one queued answer. With the queue empty the dialog counts as
        // cancelled, but the question is already in saveAsked.
        if (saveAnswers.empty()) {
            return std::nullopt;
        }
        auto answer = saveAnswers.front();
        saveAnswers.pop_front();
        return answer;
    }
    // A print dialog that chooses `printRangeAnswer` (all pages when none), or is cancelled;
    // its job records each page as the printer would take it.
    std::unique_ptr<PrintJob> startPrinting(const std::string& title, int pageCount, bool landscape,
                                            PrintPaper paper) override {
        fail("startPrinting");
        printTitle = title;
        printPageCount = pageCount;
        printLandscape = landscape;
        printPaper = paper;
        // The last job's record is wiped before the cancel check, so after a cancelled dialog
        // there are no pages and neither end flag is set, while the title, page count and paper
        // still tell what was asked.
        printed.clear();
        printedCentres.clear();
        printFinished = printAborted = false;
        if (printCancelled) {
            return nullptr;
        }
        // Without a printRangeAnswer a document of 5 pages gives a job for 1 to 5; an answer of
        // {2, 3} is passed on unchanged.
        const auto [first, last] = printRangeAnswer.value_or(std::pair{1, pageCount});
        return std::make_unique<Job>(*this, first, last);
    }
    bool openDocument(const std::string& pathOrAddress) override {
        fail("openDocument");
        opened.push_back(pathOrAddress);
        return openAnswers;
    }
    ScreenMetrics screenMetrics() override {
        fail("screenMetrics");
        return screen;
    }
    std::string temporaryFolder() override {
        fail("temporaryFolder");
        return temporary;
    }
    void processEvents() override { ++eventRounds; }
    void copyImage(const Raster& picture) override {
        fail("copyImage");
        copied.push_back({picture.width(), picture.height()});
    }
    void setClipboardFlavours(
        const std::vector<std::pair<std::string, std::string>>& flavours) override {
        fail("setClipboardFlavours");
        // New content replaces the old as a whole, copied files included. If a format is listed
        // twice, the later bytes are kept.
        clipboard.clear();
        clipboardFileList.clear();
        for (const auto& [format, bytes] : flavours) {
            clipboard[format] = bytes;
        }
    }
    std::optional<std::string> clipboardFlavour(const std::string& format) override {
        fail("clipboardFlavour");
        const auto it = clipboard.find(format);
        // No value means the format is absent; a format stored with no bytes comes back as an
        // empty string.
        return it == clipboard.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    std::vector<std::pair<std::string, std::string>> storedSettings() override {
        fail("storedSettings");
        return stored;
    }
    void storeSettings(const std::vector<std::pair<std::string, std::string>>& values) override {
        fail("storeSettings");
        // Replaces the whole list, so a setting missing from values is gone afterwards.
        stored = values;
    }
    std::vector<std::string> clipboardFiles() override {
        fail("clipboardFiles");
        return clipboardFileList;
    }
    // Plain text is what was put on the clipboard as "text/plain".
    std::optional<std::string> clipboardText() override {
        fail("clipboardText");
        // This makes a check of its own, so clipboardText throws when either clipboardText or
        // clipboardFlavour is in failing.
        return clipboardFlavour("text/plain");
    }

    // Holds a reference to the desktop and writes to it up to its destructor, so the desktop must
    // outlive the job.
    class Job final : public PrintJob {
    public:
        Job(FakeDesktop& desktop, int first, int last)
            : PrintJob(first, last), m_desktop(desktop) {}
        // A job dropped without finish counts as aborted. The flag is settled only here, so the
        // job must be gone before a test reads it.
        ~Job() override { m_desktop.printAborted = !m_desktop.printFinished; }
        void printPage(const Raster& page) override {
            m_desktop.printed.push_back({page.width(), page.height()});
            // An empty page has no pixel to read but still adds an entry, which keeps this list in
            // step with printed. A page of 5 x 3 gives the pixel at (2, 1).
            m_desktop.printedCentres.push_back(
                page.empty() ? Rgb{} : page.pixel(page.width() / 2, page.height() / 2));
        }
        void finish() override { m_desktop.printFinished = true; }

    private:
        FakeDesktop& m_desktop;
    };

    // The calls named here throw, as a failing desktop would.
    std::set<std::string> failing;
    // Matches the exact name, and goes on throwing for it until the test takes the name out of
    // failing.
    void fail(const std::string& call) const {
        if (failing.count(call) != 0) {
            throw Error("The desktop refused " + call);
        }
    }

    std::vector<std::pair<std::string, std::string>> stored;
    std::map<std::string, std::string> clipboard;
    // Filled by the test directly; setClipboardFlavours empties it.
    std::vector<std::string> clipboardFileList;

    struct SaveAsk {
        std::string title, filter, initialName;
        int initialType;
    };

    struct ItemAsk {
        std::string title, label;
        std::vector<std::string> items;
        int initial;
    };
    std::vector<ItemAsk> itemAsked;
    std::optional<int> itemAnswer;

    std::vector<std::string> messages, errors, confirmations, opened;
    std::vector<std::string> details;  // each message's detail, empty for none
    std::vector<SaveAsk> saveAsked;
    std::deque<SaveChoice> saveAnswers;
    std::vector<SizePair> copied;
    // The pages printed, in order, by the last print job (written on the run's thread, read
    // once the run has ended), and how the job ended.
    std::vector<SizePair> printed;
    std::vector<Rgb> printedCentres;  // each page's middle pixel
    bool printFinished = false, printAborted = false;
    std::string printTitle;
    int printPageCount = 0;
    bool printLandscape = false;
    PrintPaper printPaper;
    std::optional<std::pair<int, int>> printRangeAnswer;
    bool printCancelled = false;
    // Unless a test sets this, each question put through confirm is answered no.
    bool confirmAnswer = false;
    bool openAnswers = true;  // false: no program answers openDocument
    std::optional<RasterFont> fontAnswer;
    std::optional<RasterFont> fontAsked;
    std::optional<Colour> colourAnswer;
    std::optional<std::string> openAnswer;
    std::string openTitle;
    std::string openFilter;
    std::string openFolder;  // where the last file or folder dialog opened
    std::vector<std::string> openFilesAnswer;
    std::optional<std::string> folderAnswer;
    std::string folderTitle;
    std::string temporary = "/tmp";
    // 1920 pixels over 508 mm (20 inches) are 96 an inch across, and 1080 over 286 mm are about
    // 95.9 down, so a mix-up of the two directions changes the result.
    ScreenMetrics screen{1920, 1080, 508.0, 286.0};  // not quite 96 pixels an inch down
    int eventRounds = 0;
};

}  // namespace quorlen::testing_support
