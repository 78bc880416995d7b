#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

namespace quorlen {

class CommandTable;
class DesktopServices;
class FileListController;
class MessageLog;
class MessagesDialog;
class RunController;
class RunCounter;
class Raster;
class TFileDrop;
class TForm2;
struct DerivedLayout;
struct Unit1Ui;

// The main window. The handlers keep the names the rest of the program knows them by and
// forward to the part that does the work: the controllers of the file list, the run, the
// preview, the settings and the status bar, each owning its panel of the designed controls.
class TForm1 : public QWidget {
    Q_OBJECT

public:
    explicit TForm1(DesktopServices& desktop, QWidget* parent = nullptr);
    ~TForm1() override;

    // Handlers.
    void SpinEdit1Change();
    void Button1Click();   // GO
    void Button3Click();   // Restart
    void Button9Click();   // one page back
    void Button10Click();  // one page forward
    void Button2Click();   // text font
    void Button11Click();  // caption font
    void Button4Click();   // View
    void Button5Click();   // Save
    void Button6Click();   // turn left
    void Button7Click();   // turn right
    void Button8Click();   // write back
    void CopyitClick();    // copies the shown picture when switched on
    void Image1DblClick();
    void FilesListDblClick();
    void FileDrop1Drop(TFileDrop& drop);
    void Selectall1Click();
    void Delete1Click();
    void Moveafileup1Click();
    void Moveafiledown1Click();
    void Copyfiles1Click();
    void Pastefiles1Click();
    void KeepRated1Click();     // only the photographs rated at least the stars chosen
    void KeepLabelled1Click();  // only the photographs with the colour label chosen
    void LatestClick();
    // Every setting of the window from a file, and the factory settings back.
    void loadSettings();
    // Loads a settings file already chosen, as loadSettings loads the one picked.
    void loadSettingsFile(const std::string& file);
    void resetSettings();
    void ShowLongHint(const QString& hint);
    // Puts files and folders named at start into the list, by the list's rules, as a drop does.
    void openPaths(const QStringList& paths);
    // The settings stored however the program ends: on quitting, when the session ends, and on
    // an ending signal (SIGTERM, SIGINT, SIGHUP), which still ends it at once.
    void keepSettingsUntilTheEnd();

    // What the tests and the commands of other windows look at; the tests work the controls
    // as a user does.
    Unit1Ui& ui();
    const DerivedLayout& layout() const;
    const RunCounter& counter() const;
    std::vector<std::string> MapAreas() const;
    const std::string& WatermarkText() const;
    const Raster* preview() const;
    const std::string& recordedPath() const;
    const std::vector<std::string>& files() const;
    FileListController& fileList();
    RunController& runController();
    TForm2* viewer() const;
    const CommandTable& commands() const;
    // What the window has told the user, as its Messages window lists it.
    const MessageLog& messages() const;
    // The Messages window, once opened.
    MessagesDialog* messagesDialog() const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Private;

    void FormCreate();
    void FormShow();

    std::unique_ptr<Private> d;
};

}  // namespace quorlen
