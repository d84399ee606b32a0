#pragma once
// The month's document list of the main window: the register grid with its
// footers and row colours, the entries of the focused document under it, the
// filter strip (month tabs and register-group combo), the quick search box, the
// analysis mode over the year's saved copies, the status line, the popup menu,
// the list's keys and the list's ribbon commands (post/unpost, renumbering) and
// the settlement-month combo of the frame. The rules live in DocumentList.h and
// ListTools.h; this class only connects them to the widgets.
#include <memory>
#include <string>

#include <QWidget>

#include "core/DocumentList.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QSplitter;
class QTabBar;
class QTabWidget;
class QTimer;

namespace qz::data {
class DataSetModel;
}
namespace qz::ui {
class GridView;
}

namespace qz::core {

class TfrmMain;

class DocumentListPanel : public QWidget {
    Q_OBJECT
public:
    // Builds the list inside the frame's document area, bound to the data
    // module's register and entries, and takes over the frame's list commands.
    explicit DocumentListPanel(TfrmMain& frame);
    ~DocumentListPanel() override;

    // Widgets, by the names of the form.
    qz::ui::GridView* GridMaster() const { return gridMaster_; }
    qz::ui::GridView* GridDetail() const { return gridDetail_; }
    QLineEdit* edtSzukaj() const { return search_; }
    QTabBar* TabControl2() const { return monthTabs_; }
    QComboBox* cxComboBox2() const { return groupCombo_; }
    QWidget* dxLayGrzebien() const { return strip_; }
    QCheckBox* cxCheckBox1() const { return analysisBox_; }
    QMenu* PopupMenu1() const { return popup1_; }
    const DocumentListFilters& Filters() const { return filters_; }
    // The grid view's own filter (the quick search) is active.
    bool GridFilterActive() const { return gridFilterActive_; }
    std::array<std::string, 5> StatusTexts() const;

    // The commands on "the document" start here: the register's cursor is put on
    // the row the grid marks. While the grid shows no row (a quick search that
    // finds none, a month tab or a settlement month without documents) it says
    // that no document is chosen and is false: the command does nothing.
    bool TakeMarkedDocument();
    // The grid shows no row: the register holds none under its filter, or the
    // search hides every one.
    bool NoRowShown() const;
    // After a command moved the register's cursor (a delete locating the row
    // before the deleted one): the cursor and the grid's mark are one shown row,
    // the cursor's own when shown, else the nearest shown one.
    void KeepCursorOnShownRow();
    // Gives the keyboard to the grid once a command is done. The search box it
    // takes the keyboard from is left as the operator leaves it, also in a window
    // that has no keyboard yet (a form over it has just closed), where the move
    // itself says nothing.
    void FocusList();

public slots:
    void FilterDocumentsToMonth();
    void ClearDocumentGridFilter();
    void OdznaczBtnClick();
    void gvGridMasterCellClick(int sourceRow, int column);
    void cxCheckBox1Click(bool checked);
    void PopEksportujdoExcelaCSVClick();
    void PopExcelClick();
    void PopExcelOldClick();
    void PopNotyExcelClick();
    void PopNotyExcelOldClick();
    void edtSzukajEnter();
    void edtSzukajKeyUp(int key);
    // The box left by keys or by the program's own move; a click that takes the
    // keyboard from it is edtSzukajLeftByClick.
    void edtSzukajExit();
    void UsunFiltrClick();
    void RenumeracjaLpdziennikaClick();
    void cxCombMcKsiegPropertiesChange(int index);
    void dsCds2NotyRejTDataChange();
    // Re-reads the rate captions and visibility the year's opening set on the frame.
    void ApplyColumnSettings();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildWidgets();
    void BuildMenus();
    void ConnectFrame();
    void SyncGridToCursor();
    // Where the cursor goes when the grid hides its row: a search marks its first
    // row shown, a filter or a command the shown row nearest to the cursor.
    enum class HiddenCursor { FirstShown, NearestShown };
    void SettleCursor(HiddenCursor rule);
    // The status line and the entries grid show the marked document, nothing while none is shown.
    void ShowMarkedDocument();
    // Ctrl+Space and Shift+Space: the mark moves to the next (previous) row shown.
    void StepMark(int step);
    void OnGridRowChanged(int sourceRow);
    void ApplySearch(const std::string& text);
    // The box left by a click elsewhere (a row, the popup, the strip's combo): the
    // list stays as the click found it.
    void edtSzukajLeftByClick();
    // The register shows the settlement month as FilterDocumentsToMonth leaves it.
    bool ListOnSettlementMonth() const;
    // The search view over: the grid's search filter cleared, the box on its
    // prompt, the strip hidden, the folder label whole (as "Usuń filtr" leaves it).
    void EndSearchView();
    // The register holds what the strip's month tab and group say it holds.
    bool StripAgreesWithList() const;
    // The keyboard is on the filter strip (its month tabs or group combo).
    bool KeyboardInStrip() const;
    // The level tabs of the analysis mode shown or hidden; hidden ones take no keyboard.
    void ShowLevelTabs(bool shown);
    void ShowStrip(bool shown);
    void MirrorFilters();
    bool GridMasterKeyDown(QKeyEvent* e);
    void RunFrameCommand(const char* name);
    void SpreadsheetExport(bool notes, bool xlsx);
    bool StartAnalysis();
    void EndAnalysis();

    TfrmMain& frame_;
    qz::data::ClientDataSet& reg_;
    qz::data::ClientDataSet& entries_;
    std::unique_ptr<qz::data::ClientDataSet> regAnalysis_, entriesAnalysis_;
    qz::data::DataSetModel* regModel_ = nullptr;
    qz::data::DataSetModel* entriesModel_ = nullptr;
    qz::data::DataSetModel* regAnalysisModel_ = nullptr;
    qz::data::DataSetModel* entriesAnalysisModel_ = nullptr;

    QTabWidget* levels_ = nullptr;
    qz::ui::GridView* gridMaster_ = nullptr;
    qz::ui::GridView* gridGroupBox_ = nullptr;
    qz::ui::GridView* gridNotes_ = nullptr;
    qz::ui::GridView* gridDetail_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QWidget* strip_ = nullptr;
    QTabBar* monthTabs_ = nullptr;
    QComboBox* groupCombo_ = nullptr;
    QLineEdit* search_ = nullptr;
    QCheckBox* analysisBox_ = nullptr;
    QMenu* popup1_ = nullptr;
    QMenu* popup2_ = nullptr;
    QMenu* popup3_ = nullptr;
    QAction* removeFilter_ = nullptr;
    QLabel* statusPanels_[5] = {};
    // A status line left unwritten while the data events were off, and the timer
    // that writes it once they are on again.
    bool statusStale_ = false;
    QTimer* statusRetry_ = nullptr;

    DocumentListFilters filters_;
    DocumentSearch searcher_;
    bool gridFilterActive_ = false;
    bool syncing_ = false;
    bool entriesHidden_ = false;
    bool analysisTouched_ = false;
    int listener_ = -1;
};

// Creates the document list in the frame (once) and returns it.
DocumentListPanel* InstallDocumentList(TfrmMain& frame);

}  // namespace qz::core
