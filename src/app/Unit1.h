#pragma once

#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "Commands.h"
#include "FileListController.h"
#include "PreviewController.h"
#include "RunController.h"
#include "SettingsController.h"
#include "Unit1Ui.h"
#include "Unit2.h"
#include "desktop/desktop.h"

namespace quorlen {

// The main window: its designed controls (ui), its commands in one table, and three controllers
// for the file list, the run and the preview. The handlers keep the names the rest of the
// program knows them by and forward to the part that does the work.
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
    void LatestClick();
    // Every setting of the window from a file, and the factory settings back.
    void loadSettings();
    void resetSettings();
    void ShowLongHint(const QString& hint);
    // Puts files and folders named at start into the list, by the list's rules, as a drop does.
    void openPaths(const QStringList& paths);

    // The hint shown for a widget: its own, or that of its nearest enclosing widget with one.
    static QString hintFor(const QWidget* widget);

    Unit1Ui ui;

    // State the tests and the commands of other windows read.
    const DerivedLayout& layout() const { return m_run.layout(); }
    const RunCounter& counter() const { return m_run.counter(); }
    const std::vector<std::string>& MapAreas() const { return m_preview.mapAreas(); }
    const std::string& WatermarkText() const { return m_watermarkText; }
    const Raster* preview() const { return m_preview.picture(); }
    const std::string& recordedPath() const { return m_preview.recordedPath(); }
    const std::vector<std::string>& files() const { return m_list.files(); }
    FileListController& fileList() { return m_list; }
    const RasterFont& textFont() const { return ui.textFont; }
    const RasterFont& captionFont() const { return ui.captionFont; }
    TStatusBarGr* statusBar() const { return ui.StatusBarGr1; }
    TForm2* viewer() const { return m_viewer; }
    const CommandTable& commands() const { return m_commands; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void buildCommands();
    void connectControls();
    void writeFontPanel(bool afterDialog);
    void restoreSettings();
    void showSettings(const StripSettings& settings);
    void runGuarded(const std::function<void()>& command);
    // The page's look as the controls set it, with the desktop's colours.
    PageLook look() const;

    DesktopServices& m_desktop;
    TForm2* m_viewer;
    FileListController m_list;
    RunController m_run;
    PreviewController m_preview;
    SettingsController m_settings;
    CommandTable m_commands;
    std::string m_watermarkText;
    QString m_currentHint;
    bool m_shown = false;
};

}  // namespace quorlen
