#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "raster/colour.h"
#include "raster/raster.h"
#include "raster/screen.h"
#include "raster/text.h"

namespace quorlen {

// Everything the program asks of the desktop, behind one interface: the window uses the Qt
// implementation, tests a double that records what was asked and answers as told.
class DesktopServices {
public:
    virtual ~DesktopServices() = default;

    // A modal box with the application's title and an OK button.
    virtual void showMessage(const std::string& text) = 0;
    // The same with `detail` under the text, as why it happened.
    virtual void showDetailedMessage(const std::string& text, const std::string& detail) = 0;
    // The error box that shows a failed command's message.
    virtual void showError(const std::string& text) = 0;
    // A modal warning with OK and Cancel; true for OK.
    virtual bool confirm(const std::string& text, const std::string& caption) = 0;

    // A modal choice of one of `items`, titled, with a line saying what is chosen, opening on
    // `initial`; the chosen item's place, nothing on cancel.
    virtual std::optional<int> chooseItem(const std::string& title, const std::string& label,
                                          const std::vector<std::string>& items, int initial) = 0;

    // The font dialog (face, style, size, underline, strike-out, colour); nothing on cancel.
    virtual std::optional<RasterFont> chooseFont(const RasterFont& initial) = 0;
    // The colour dialog; nothing on cancel.
    virtual std::optional<Colour> chooseColour(Colour initial) = 0;
    // A file to open, in a dialog titled with what it opens; `filter` is a filter text as the
    // registry makes it ("Desc|*.x|...").
    virtual std::optional<std::string> chooseOpenFile(const std::string& title,
                                                      const std::string& initial,
                                                      const std::string& filter) = 0;

    // Files to open, as many as the user selects, in a dialog titled with what it opens and
    // showing `folder`; none on cancel.
    virtual std::vector<std::string> chooseOpenFiles(const std::string& title,
                                                     const std::string& folder,
                                                     const std::string& filter) = 0;
    // A folder, in a dialog titled with what it is for, opening on `initial`; nothing on
    // cancel.
    virtual std::optional<std::string> chooseFolder(const std::string& title,
                                                    const std::string& initial) = 0;

    struct SaveChoice {
        std::string name;
        int type;  // the chosen entry of the filter, from 0
    };
    // The save dialog: titled, with a filter text, opening on the given name and type; a name
    // without an extension gets the chosen type's. Nothing on cancel.
    virtual std::optional<SaveChoice> chooseSaveFile(const std::string& title,
                                                     const std::string& filter,
                                                     const std::string& initialName,
                                                     int initialType) = 0;

    // The paper the pages were made for, in millimetres; zero for pages made for no paper.
    // Pages whose own margin keeps them printable cover the whole sheet.
    struct PrintPaper {
        double widthMm = 0;
        double heightMm = 0;
        bool wholeSheet = false;
    };
    // A printout under way, handed its pages one at a time so that they are never all in
    // memory together.
    class PrintJob {
    public:
        PrintJob(int firstPage, int lastPage) : m_first(firstPage), m_last(lastPage) {}
        // Unfinished, the printout is aborted as far as the printer allows.
        virtual ~PrintJob() = default;
        PrintJob(const PrintJob&) = delete;
        PrintJob& operator=(const PrintJob&) = delete;
        // The pages of the run the user chose, from 1.
        int firstPage() const { return m_first; }
        int lastPage() const { return m_last; }
        // The next page, on the printer at its resolution: fitted to the printable area keeping
        // its shape, or over the whole sheet for pages that ask for it. Called in order from
        // one thread, which need not be the user interface's. Throws Error when the printer
        // refuses it.
        virtual void printPage(const Raster& page) = 0;
        // The printout is complete: it goes to the printer.
        virtual void finish() = 0;

    private:
        int m_first, m_last;
    };
    // The print dialog (on the pages' paper, when they have one, turned to their shape, with
    // the run's pages to choose from); the job for the pages chosen, nothing when cancelled.
    virtual std::unique_ptr<PrintJob> startPrinting(const std::string& title, int pageCount,
                                                    bool landscape, PrintPaper paper) = 0;

    // Opens a document or an address with the desktop's associated program.
    virtual bool openDocument(const std::string& pathOrAddress) = 0;
    virtual ScreenMetrics screenMetrics() = 0;
    virtual std::string temporaryFolder() = 0;
    // Lets the user-interface thread handle what is pending (repaints, input).
    virtual void processEvents() = 0;
    // Puts a picture on the clipboard as an image other programs can paste.
    virtual void copyImage(const Raster& picture) = 0;
    // Replaces the clipboard's contents with these flavours (format name, bytes).
    virtual void setClipboardFlavours(
        const std::vector<std::pair<std::string, std::string>>& flavours) = 0;
    // The bytes of one flavour, if the clipboard holds it.
    virtual std::optional<std::string> clipboardFlavour(const std::string& format) = 0;
    // The files that the file manager put on the clipboard, as local paths in its order.
    virtual std::vector<std::string> clipboardFiles() = 0;
    // The clipboard's plain text in UTF-8, whoever put it there; nothing when it holds none.
    virtual std::optional<std::string> clipboardText() = 0;

    // The window's settings kept between runs, as named text values (empty at the first run).
    virtual std::vector<std::pair<std::string, std::string>> storedSettings() = 0;
    virtual void storeSettings(const std::vector<std::pair<std::string, std::string>>& values) = 0;
};

// A folder of the user's own inside the desktop's temporary folder (made 0700 when missing), so
// that nobody else can swap a file written there. Throws Error when the folder exists but is
// not ours and private.
std::string privateTemporaryFolder(DesktopServices& desktop);

// "Desc (*.x)|*.x|Other (*.y)|*.y" as a Qt file-dialog filter list.
std::vector<std::string> dialogFilters(const std::string& filterText);

// The face a font dialog hands back. A face the desktop lacks is shown through its substitute
// (Arial as Liberation Sans); unless the user picked another face, the font keeps its own name.
std::string chosenFace(const std::string& initialFace, const std::string& shownFamily,
                       const std::string& chosenFamily);

// The extension a save dialog gives a name typed without one under this filter ("PNG Image
// (*.png)" gives "png"): its first pattern's; empty when it has none.
std::string filterSuffix(const std::string& dialogFilter);

// The extension of each type of a filter text ("Desc|*.x|..."), in its order, as filterSuffix
// gives it.
std::vector<std::string> filterSuffixes(const std::string& filterText);

}  // namespace quorlen
