#pragma once

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "FileDrop.h"
#include "StatusBarGr.h"
#include "Unit2.h"
#include "compose/composer.h"
#include "desktop/desktop.h"
#include "strip/layout.h"
#include "strip/runcounter.h"
#include "widgets.h"

namespace quorlen {

// The main window. The handlers keep the names the rest of the program knows them by; each
// reads its controls, runs the core and writes the results back.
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
    void Image1DblClick();
    void FilesListDblClick();
    void FileDrop1Drop(TFileDrop& drop);
    void Selectall1Click();
    void Delete1Click();
    void Moveafileup1Click();
    void Moveafiledown1Click();
    void Copyfiles1Click();
    void Pastefiles1Click();
    void PasteDroppedFiles();
    void LatestClick();
    void ShowLongHint(const QString& hint);
    std::string TileFileBeforeDialog() const;

    // The hint shown for a widget: its own, or that of its nearest enclosing widget with one.
    static QString hintFor(const QWidget* widget);

    // State the tests and the commands of other windows read.
    const DerivedLayout& layout() const { return m_layout; }
    const RunCounter& counter() const { return m_counter; }
    const std::vector<std::string>& MapAreas() const { return m_mapAreas; }
    const std::string& WatermarkText() const { return m_watermarkText; }
    const Raster* preview() const { return m_preview.get(); }
    const std::string& recordedPath() const { return m_recordedPath; }
    std::vector<std::string> files() const;
    const RasterFont& textFont() const { return m_textFont; }
    const RasterFont& captionFont() const { return m_captionFont; }
    TStatusBarGr* statusBar() const { return StatusBarGr1; }
    TForm2* viewer() const { return m_viewer; }

    // The controls, by their designed names.
    QRadioButton *SBtn, *LBtn, *PBtn, *ZBtn;
    IntField *S3, *S4, *S5, *S6, *S7, *S8;
    SpinField *SpinEdit1, *SpinEdit2, *SpinEdit3;
    QCheckBox *singrow, *AddCap, *Sharpit, *Copyit, *PageNum, *DoTile, *LocView, *Mapit;
    QLineEdit* Edit1;
    QComboBox* Filters;
    ColourPicker *BackColor, *BordColor;
    FileNameField* TileFile;
    QRadioButton *NBorder, *RBorder, *SBorder, *PBorder, *T1, *T2, *T3;
    QPushButton *Button1, *Button2, *Button3, *Button4, *Button5, *Button6, *Button7, *Button8,
        *Button9, *Button10, *Button11, *Latest;
    QListWidget* FilesList;
    QProgressBar* ProgressBar1;
    QFrame* Panel2;
    QLabel *Image1, *Label2;
    TStatusBarGr* StatusBarGr1;
    TFileDrop* FileDrop1;
    QMenu* PopupMenu2;
    QAction *Selectall1, *Delete1, *Moveafileup1, *Moveafiledown1, *Copyfiles1, *Pastefiles1;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void FormCreate();
    void FormShow();
    void writeCount();
    void appendToList(const std::vector<std::string>& paths);
    void writeCounterLabel();
    void writeFontPanel(bool afterDialog);
    void showPreview();
    void setPreview(std::unique_ptr<Raster> picture);
    void setPhotoButtons(bool enabled);
    void setComposing(bool composing);
    PageLook look() const;
    void turnPreview(bool clockwise);
    void exchangeRows(int f, int other);
    void runGuarded(const std::function<void()>& command);

    DesktopServices& m_desktop;
    DerivedLayout m_layout;
    RunCounter m_counter;
    std::vector<std::string> m_mapAreas;
    std::string m_watermarkText;
    RasterFont m_textFont;
    RasterFont m_captionFont;
    std::unique_ptr<Raster> m_preview;
    std::string m_recordedPath;
    std::string m_lastSaveName;
    int m_lastSaveType = 0;
    TForm2* m_viewer;
    QString m_currentHint;
    bool m_composing = false;
    bool m_shown = false;
    std::vector<QWidget*> m_lockedWhileComposing;
};

}  // namespace quorlen
