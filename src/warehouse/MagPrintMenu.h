#pragma once
// The warehouse main window's print menu "&Drukuj" and its dispatcher: the
// month's journal (125) with the yearly summary of Zbhist.db, the journal of one
// chosen journal number for a period (127, printed as "125c"), and the material
// settlement (200). The stock list, the analytics and the year closing join it
// when their forms exist.
#include <QDialog>
#include <string>
#include <vector>

#include "platform/report/Template.h"

class QListWidget;
class QMenu;
class QPushButton;

namespace qz::warehouse {

class TfrmMain;

// The choice of a journal number for report 127: lists Dziennik.db of the year
// folder; OK sets SelectedJournalNumber and SelectedJournalName.
class TOWybdzM : public QDialog {
    Q_OBJECT
public:
    explicit TOWybdzM(QWidget* parent = nullptr);
    QListWidget* List = nullptr;
    QPushButton* OKBtn = nullptr;
    void OKBtnClick();

private:
    std::vector<std::pair<int, std::string>> journals_;
};

// One row of Zbhist.db.
struct MonthHistoryRow {
    int month = 0, documents = 0;
    double received = 0, issued = 0;
};
// The rows of Zbhist.db of a year folder in month order (empty when the table is missing).
std::vector<MonthHistoryRow> ReadMonthHistory(const std::string& yearFolder);
// Writes the document count and the purchase/sale sums into the month's row when
// it exists. A failure shows the warning and returns false.
bool UpdateMonthHistory(const std::string& yearFolder, int month, int documents, double received, double issued);

// Report 125's template over the headers (source "frxDBDataset1") with the
// yearly summary of the rows given.
qz::report::ReportTemplate MagJournalTemplate125(const std::vector<MonthHistoryRow>& history);
// The values of report 125/127 (letter case ignored); false for another name.
bool MagJournalReportValue(std::string_view name, qz::db::Value& value);

// Reads ReportCode and runs that report (125, 127, 200).
void RunWarehouseReport(QWidget* parent = nullptr);

// Builds the "&Drukuj" drop-down on the main window and enables it.
QMenu* ProvidePrintMenu(TfrmMain& window);

}  // namespace qz::warehouse
