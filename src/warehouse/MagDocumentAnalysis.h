#pragma once
// The analysis view of the warehouse document list: the year's headers and lines
// as the last save left them (the XML copies cdsKPRnagT.xml and cdsNotyM.xml of
// the year folder), loaded into the data module's snapshots cdsNotyRejAnaliza
// and cdsNotyAnaliza and shown as two more levels of the document grid:
// " Analiza dzienników " (the headers grouped by month and document group, the
// lines of the focused header under them) and " Noty " (every line of the year
// with its month and group).
#include <map>
#include <string>

#include <QObject>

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

    qz::ui::GridView* Journals() const { return journals_; }
    qz::ui::GridView* JournalLines() const { return journalLines_; }
    qz::ui::GridView* AllLines() const { return lines_; }

private:
    void FollowJournal(int sourceRow);

    QTabWidget* levels_;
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
