#pragma once
// The analysis view of the warehouse document list: the year's headers and lines
// as the last save left them (the XML copies cdsKPRnagT.xml and cdsNotyM.xml of
// the year folder), loaded into the data module's snapshots cdsNotyRejAnaliza
// and cdsNotyAnaliza and shown as two more levels of the document grid:
// " Analiza dzienników " (the headers grouped by month and document group, the
// lines of the focused header under them) and " Noty " (every line of the year
// with its month and group).
#include <functional>
#include <map>
#include <string>

#include <QObject>
#include <QString>
#include <QVariant>

#include "platform/export/GridExport.h"

class QAction;
class QMenu;
class QPoint;
class QTabWidget;
class QWidget;

namespace qz::data {
class DataSetModel;
}
namespace qz::ui {
class GridView;
}

namespace qz::warehouse {

// Loads both snapshots from the year folder. A missing copy leaves both closed,
// shows "Brak zbioru : <name>.xml ..." and gives false.
bool LoadDocumentAnalysis();
void CloseDocumentAnalysis();
// The rows of the spreadsheet exports: the level of the document grid
// "GridMaster" in view in `window` (the document list, or an analysis level).
qz::xport::GridTable ShownDocumentGridTable(const QWidget& window);
// The distinct values of a grid column over all rows of its source, in order, as
// (shown text, value) pairs; at most `limit` of them.
std::vector<std::pair<QString, QVariant>> AnalysisColumnValues(const qz::ui::GridView& grid, int column,
                                                               int limit = 500);
// Filters the grid's view to the rows whose column holds `value` (a filter set
// on the column before is replaced).
void FilterAnalysisColumn(qz::ui::GridView& grid, int column, const QVariant& value);
// The view of the grid is filtered by the operator.
bool AnalysisGridFiltered(const qz::ui::GridView& grid);

// The two analysis levels, as pages of the grid's level tabs.
class DocumentAnalysisLevels : public QObject {
    Q_OBJECT
public:
    enum Level { MainPanel = 0, JournalsLevel = 1, LinesLevel = 2 };
    // Adds the pages " Analiza dzienników " and " Noty " to `levels` (whose first
    // page is the main panel).
    explicit DocumentAnalysisLevels(QTabWidget* levels);

    // Binds the grids to the loaded snapshots; the VAT captions of the year are
    // taken from `captions` (field -> caption).
    void Bind(const std::map<std::string, std::string>& captions);
    // Unbinds the grids (before the snapshots close).
    void Unbind();

    // The pop-up menus of the analysis grids: "PopupMenu2" on the journals (and
    // the lines under them) with the two exports, "Rozwin wszystko", "Zwiń
    // wszystko" and "Usuń Filtr"; "PopupMenu3" on the year's lines with the two
    // exports and "Usuń Filtr". The exports are the window's commands, looked up
    // by name through `command` each time a menu opens. A right click on a
    // column caption offers the column's values as the grid's filter.
    void BuildMenus(std::function<QAction*(const char* name)> command);
    QMenu* JournalsMenu() const { return journalsMenu_; }
    QMenu* LinesMenu() const { return linesMenu_; }
    // The menu a right click on a column caption shows (the values of the column).
    QMenu* ColumnFilterMenu(qz::ui::GridView* grid, int column);

    qz::ui::GridView* Journals() const { return journals_; }
    qz::ui::GridView* JournalLines() const { return journalLines_; }
    qz::ui::GridView* AllLines() const { return lines_; }

private:
    void FollowJournal(int sourceRow);

    void RefreshMenus();

    QTabWidget* levels_;
    QMenu* journalsMenu_ = nullptr;
    QMenu* linesMenu_ = nullptr;
    QAction* journalsRemoveFilter_ = nullptr;
    QAction* linesRemoveFilter_ = nullptr;
    qz::ui::GridView* journals_ = nullptr;
    qz::ui::GridView* journalLines_ = nullptr;
    qz::ui::GridView* lines_ = nullptr;
    qz::data::DataSetModel* headersModel_ = nullptr;
    qz::data::DataSetModel* linesModel_ = nullptr;
    qz::data::DataSetModel* allLinesModel_ = nullptr;
    std::vector<std::string> lineNumbers_;  // DOWOD of each line of the snapshot
    std::string followed_;
};

}  // namespace qz::warehouse
