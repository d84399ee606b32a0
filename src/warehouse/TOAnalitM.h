#pragma once
// The analytics window "ANALITYKA kont": over the symbol range and the period of
// the working context it rebuilds the goods' stock and prices, fills the work
// table Reja.db of the company folder and prints report 150; run as the year's
// closing in December it writes the closing balance BZ_<year>.XML.
#include <QDialog>
#include <string>
#include <utility>
#include <vector>

#include "platform/data/ClientDataSet.h"
#include "platform/db/TableDef.h"
#include "platform/db/Value.h"
#include "platform/report/Template.h"
#include "warehouse/GoodsAnalytics.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace qz::warehouse {

class TOAnalitM : public QDialog {
    Q_OBJECT
public:
    explicit TOAnalitM(QWidget* parent = nullptr);
    ~TOAnalitM() override;

    QLineEdit* cxEdit1 = nullptr;
    QLineEdit* cxEdit2 = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* PomocBtn = nullptr;

    // The summary of the run: value sums of the opening balance, the time before
    // the period and the period, with their balances (calculated fields).
    qz::data::ClientDataSet MemSumujAT{"MemSumujAT"};

    // The run ("&Drukuj").
    void OKBtnClick();
    void PomocBtnClick();
    void MemSumujATCalcFields();
    const AnalyticsResult& Result() const { return result_; }
    // The text the summary panel shows for a field of MemSumujAT ("PBOWN", "C09"...).
    QString SummaryText(const char* field) const;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowSummary();
    AnalyticsResult result_;
    std::vector<std::pair<std::string, QLabel*>> summaryLabels_;
    bool runAtOnce_ = false;
    bool started_ = false;
};

// The Reja.db layout (the analytics' work table).
const qz::db::TableDef& AnalyticsWorkTable();
// Report 150 over the work table (source "tblRejA") and the summary record
// ("MemSumujAT").
qz::report::ReportTemplate AnalyticsTemplate150();
bool AnalyticsReportValue(std::string_view name, qz::db::Value& value);

// Report 150 from the dispatcher: the period, then the window.
bool RunAnalytics150(QWidget* parent);
// The goods catalogue's entry: the window over the context's range and period,
// at once when RunAnalysisAtOnce is set.
void OpenGoodsAnalytics(QWidget* parent);

}  // namespace qz::warehouse
