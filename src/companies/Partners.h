#pragma once
// The partners of a partnership for their monthly tax advances: the partner
// list "Lista WSPÓLNIKÓW - PIT-5 / PIT-5L wg.ustawień" and the company header
// loaded with the chosen partner.
#include <QDialog>
#include <optional>
#include <string>
#include <vector>

#include "core/WorkingContext.h"
#include "shared/CompanyList.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace qz::companies {

// One partner row of Kprwlas.db, fields by name as text (UDZIAL as a number).
struct PartnerRow {
    std::string PIT5L, NAZWISKO, IMIE, KODPOCZT, MIASTO, ULICA, NRDOM, NRLOK, RACHBANK, NIP, RegonW, URZSKARB,
        FOLDER, KodusWSP, DATAUR, GMINA, KodDE, MIEJSCE, NAZWROD;
    double UDZIAL = 0;
};

// The partners of a year folder in the order of FoldNipX (empty when unreadable).
std::vector<PartnerRow> ReadPartners(const std::string& yearFolder);
// The company's row of the company list, or nothing.
std::optional<qz::shared::CompanyRow> FindCompany(const std::string& systemFolder, const std::string& symbol);

// Postcode, city, street, house number and a blank, then "/" + flat number when
// there is one.
std::string ComposeAddress(const std::string& kod, const std::string& miasto, const std::string& ulica,
                           const std::string& nrdom, const std::string& nrlok);
// The company header values the tax-advance run reads.
void LoadCompanyHeader(const qz::shared::CompanyRow& company, qz::core::WorkingContext& c);
// The chosen partner's values.
void LoadPartner(const PartnerRow& p, qz::core::WorkingContext& c);
// Which tax-advance form a partner goes to: PIT-5L unless PIT5L is "0".
bool PartnerPaysLinearTax(const std::string& pit5l);
// The share sum as the footer shows it ("#00.00 %" with a decimal comma: "05,50 %").
std::string ShareSumText(double sum);

class TOadruzH : public QDialog {
    Q_OBJECT
public:
    explicit TOadruzH(QWidget* parent = nullptr);

    QTableWidget* gvWlascT = nullptr;
    QLabel* FooterCount = nullptr;   // under "Imię"
    QLabel* FooterShare = nullptr;   // under "Udział %"
    QLabel* EmptyInfo = nullptr;     // "< Brak danych >"
    QPushButton* cxButton2 = nullptr;  // "&Wybierz"
    QPushButton* CancelBtn = nullptr;  // "&Anuluj "

    // True when the company is missing from the company list: the dialog ends as
    // cancelled without being shown.
    bool CreationFailed() const { return creationFailed_; }
    const std::vector<PartnerRow>& Rows() const { return rows_; }

public slots:
    void FormCreate();
    void FormShow();
    void FormClose(int result);
    void gvWlascTDblClick();

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<PartnerRow> rows_;
    qz::shared::CompanyRow company_;
    bool creationFailed_ = false;
};

// The dispatcher's one pass: shows the list; true when a partner was chosen (the
// company header and the partner's values are then in the working context).
bool RunPartnerList(QWidget* owner = nullptr);

}  // namespace qz::companies
