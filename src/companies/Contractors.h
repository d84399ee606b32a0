#pragma once
// The bookkeeping program's contractor register (the shared TFirmyORAH on the
// data module's cdsKlienciT over Klienciqz.db) and the contractor search of the
// bank statement conversion, TOFirmySzuk.
#include <QDialog>
#include <memory>
#include <string>

#include "shared/ContractorRegister.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace qz::core {
struct WorkingContext;
class TDM;
}  // namespace qz::core
namespace qz::data {
class DataSetModel;
}

namespace qz::companies {

// The register's values copied from the working context, and back.
qz::shared::ContractorContext ContractorContextFrom(const qz::core::WorkingContext& c);
void ContractorContextBack(const qz::shared::ContractorContext& x, qz::core::WorkingContext& c);
// The register's profile on the declared layout of Klienciqz.db.
const qz::shared::ContractorProfile& BookkeepingContractors();
// The program's hooks: the data module's datasets, applying through the data
// module's reporting, the phrase words of the shared procedures, the chart of
// accounts in its add-account mode and the business-register lookup through
// the launcher.
qz::shared::ContractorHooks BookkeepingContractorHooks(qz::core::TDM& dm);
// The words of a default description that go to the phrase list: punctuation
// and digits blanked out, then each word longer than five characters.
std::vector<std::string> DescriptionPhraseWords(const std::string& description);

// Opens the register modally with ListCaller of the working context (0 main
// window, 1 document form); the working context gets the register's values back.
bool RunContractorRegister(QWidget* parent);

// The contractor search "Szukaj kontrahentów" for one bank statement line.
class TOFirmySzuk : public QDialog {
    Q_OBJECT
public:
    explicit TOFirmySzuk(qz::core::TDM& dm, QWidget* parent = nullptr);
    ~TOFirmySzuk() override;

    std::string FocusedSymbol() const;
    bool FocusSymbol(const std::string& symbol);
    bool Closed() const { return closed_; }

    QLabel *LabFirma = nullptr, *LabAdres = nullptr, *LabOpis1 = nullptr, *LabOpis2 = nullptr, *LabOpis3 = nullptr,
           *LabRachunek = nullptr, *LabStrona = nullptr;
    QLineEdit *edtKwota = nullptr, *edtRachunek = nullptr, *edtSzukaj = nullptr;
    QTableView* cxGrid = nullptr;
    QLabel* NavigatorInfo = nullptr;
    QPushButton *ZapiszBtn = nullptr, *AnulujBtn = nullptr, *PomocBtn = nullptr;

public slots:
    // The closing steps run whatever ends the window.
    void done(int r) override;
    void FormShow();
    void Choose();  // double click or Enter on a row
    void ZapiszClick();
    void AnulujClick();
    void edtSzukajEnter();
    void edtSzukajKeyUp();
    void edtSzukajAccept();
    void edtSzukajEscape();
    void edtSzukajExit();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SyncGrid();
    qz::core::TDM& dm_;
    std::unique_ptr<qz::data::DataSetModel> model_;
    bool shown_ = false;
    bool syncing_ = false;
    bool closed_ = false;
    bool filtered_ = false;
};

// Shows TOFirmySzuk modally for the bank line in the working context
// (BankLineText1-3, DialogText, PartnerBankAccount, BankLineIsCredit); sets
// DialogConfirmed and CurrentContractorSymbol.
bool RunContractorSearch(QWidget* parent);

}  // namespace qz::companies
