#pragma once
// The bank transfer order "Polecenie przelewu": shows the transfer the
// contractor register wrote into Par_dll.XML, lets the operator complete it in
// memory and prints it. A missing hand-off file is reported and the form closes
// itself; the program goes on. Nothing is written back.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/data/ClientDataSet.h"
#include "platform/report/Template.h"
#include "shared/TwoCopySlip.h"

class QLineEdit;

namespace qz::documents {

// The report value of the transfer printout by name (letter case ignored):
// NazwaOdb, AdresOdb, RachuOdb, KwotaPrzel (two decimals, thousands separated),
// RachZlec, NazwaZlec, AdresZlec, Tytulem, TytulemCD; false for another name.
bool TransferReportValue(const qz::data::ClientDataSet& record, std::string_view name, std::string& value);

// The transfer printout: one A4 page holding the receiver's and the orderer's
// copy, each with the twelve numbered boxes; the values are report variables
// answered by TransferReportValue.
qz::report::ReportTemplate TransferTemplate();

// The refusal of the transfer's typed amount (empty when taken, `amount` then
// what the record takes; an empty text is 0): not an amount, beyond the limit,
// negative or of more than two decimals.
std::string TransferAmountRefusal(std::string_view typed, double& amount);

class TOPrzelNewH : public qz::shared::SlipWindow {
    Q_OBJECT
public:
    explicit TOPrzelNewH(QWidget* parent = nullptr);

    // The nine edits in field order NAZWAODB .. TYTULEMCD.
    QLineEdit* Edit(int i) const { return edits_[i]; }

    // The typed amount checked: when TransferAmountRefusal takes it, the record
    // holds it and true; otherwise the refusal is said, the field keeps the text
    // and the record its amount.
    bool AmountAccepted();

public slots:
    void DrukujClick();

protected:
    QWidget* FirstEditor() const override;

private:
    QLineEdit* edits_[9] = {};
    std::optional<std::string> refusedText_;   // the amount text last refused, until it is edited
};

}  // namespace qz::documents
