#pragma once
// The analytics window "ANALITYKA kont": over the symbol range and the period of
// the working context it rebuilds the goods' stock and prices, fills the work
// table Reja.db of the company folder and prints report 150; run as the year's
// closing in December it writes the closing balance BZ_<year>.XML.
#include <QDialog>
#include <string>

#include "platform/db/TableDef.h"
#include "platform/db/Value.h"
#include "platform/report/Template.h"
#include "warehouse/GoodsAnalytics.h"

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

    // The run ("&Drukuj").
    void OKBtnClick();
    const AnalyticsResult& Result() const { return result_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    AnalyticsResult result_;
    bool runAtOnce_ = false;
    bool started_ = false;
};

// The Reja.db layout (the analytics' work table).
const qz::db::TableDef& AnalyticsWorkTable();
qz::report::ReportTemplate AnalyticsTemplate150();
bool AnalyticsReportValue(std::string_view name, qz::db::Value& value);

// Report 150 from the dispatcher: the period, then the window.
bool RunAnalytics150(QWidget* parent);
// The goods catalogue's entry: the window over the context's range and period,
// at once when RunAnalysisAtOnce is set.
void OpenGoodsAnalytics(QWidget* parent);

}  // namespace qz::warehouse
