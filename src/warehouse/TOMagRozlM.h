#pragma once
// The material settlement per housing community, TOMagRozlM (report 200): the
// booked issue documents of a period with the community of their contractor,
// each issued amount raised by the contractor's cost flag times the year's cost
// percentage. The data steps are plain functions the window and the tests call.
#include <QDialog>
#include <string>
#include <vector>

#include "platform/db/TableDef.h"
#include "platform/report/DataSource.h"
#include "platform/report/Template.h"

class QLineEdit;
class QPushButton;
class QLabel;
class QProgressBar;

namespace qz::data {
class ClientDataSet;
}

namespace qz::warehouse {

// One counted issue document (a work row of Robdruk.db).
struct SettlementWorkRow {
    std::string community;  // WSPOLNOTA, "BRAK" for a contractor missing from the register
    std::string address;    // NAZWASKR + " " + the address line
    double issued = 0;      // SUMAR
    double costFlag = 0;    // LICZKOSZT, 0 for a missing contractor
};
// One print row of Rozlm.db.
struct SettlementPrintRow {
    std::string community, text1, text2;
    double issued = 0, surcharge = 0, total = 0;
};

// The layouts of the two work tables.
qz::db::TableDef SettlementWorkLayout();   // Robdruk.db
qz::db::TableDef SettlementPrintLayout();  // Rozlm.db

// The booked issues (group "10") dated from..to with a SUMAR other than 0, in the
// headers' order, whatever the headers' filter (their cursor is not moved).
// `total` receives the sum of their amounts.
std::vector<SettlementWorkRow> CollectSettlementIssues(const qz::data::ClientDataSet& headers,
                                                       const qz::data::ClientDataSet& contractors,
                                                       const std::string& from, const std::string& to,
                                                       double* total = nullptr);
// The surcharge RoundAmount(issued × flag × percent / 100) to grosze, and the total.
SettlementPrintRow SettlementPrint(const SettlementWorkRow& w, double percent);

// Report 200 over the data source "Rozlm" grouped by WSPOLNOTA.
qz::report::ReportTemplate SettlementTemplate();

// The value handler of report 200 (frxReportRozlicz200GetValue).
bool SettlementReportValue(std::string_view name, qz::db::Value& value);

class TOMagRozlM : public QDialog {
    Q_OBJECT
public:
    explicit TOMagRozlM(QWidget* parent = nullptr);

    QLineEdit *cxEdit1 = nullptr, *cxEdit2 = nullptr, *EDataOd = nullptr, *EDataDo = nullptr;
    QPushButton *OKBtn = nullptr, *CancelBtn = nullptr;
    QLabel* WaitLabel = nullptr;
    QProgressBar* Progress = nullptr;

    // True when the last run found data.
    bool HadData() const { return hadData_; }

public slots:
    void FormShow();
    // The run: the work table, the percentage, the print table, the preview.
    void OKBtnClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    bool hadData_ = false;
    bool shown_ = false;
};

// The dispatcher's road for report 200: AccountFrom cleared, AccountTo
// "ZZZZZZZZZZZZZZZ", the period asked ("OBROTY za okres Od ... Do"), then the
// window shown modally. False when the period was cancelled.
bool RunMaterialSettlement(QWidget* parent = nullptr);

}  // namespace qz::warehouse
