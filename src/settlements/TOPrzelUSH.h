#pragma once
// The tax-office payment form "Przelew do Urzędu Skarbowego VAT,CIT": a transfer
// order or a cash deposit of a partner's income-tax advance (PIT-5, PIT-5L) to the
// income-tax office, filled from the hand-off file Par_dll.XML that the main
// window has just completed, corrected by the operator and printed. It writes nothing.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/data/ClientDataSet.h"
#include "platform/report/Template.h"
#include "shared/TwoCopySlip.h"

class QComboBox;
class QLineEdit;
class QRadioButton;

namespace qz::settlements {

// The choice lists of the form.
extern const char* const IdentifierTypes[5];
extern const char* const PeriodTypes[5];
extern const char* const PeriodNumbers[12];

// Creates the one-row form record dxMemPrzel (NAZWAURZSK .. OPISPRZEL) from the
// hand-off record's current row for the report code (205 PIT-5, 206 PIT-5L), the
// year text and the amount to pay. A month outside 1..12 is replaced by `fallbackMonth`.
// Returns the month used.
int FillTaxTransferRecord(qz::data::ClientDataSet& record, const qz::data::ClientDataSet& handOff, int reportCode,
                          const std::string& yearText, double amount, int fallbackMonth);

// The amount to pay as typed in the form, rounded to grosze: nothing when the
// shared amount reader cannot read it or when it is 0 or below (a slip is
// printed only for something to pay).
std::optional<double> TaxTransferAmount(std::string_view text);
inline constexpr const char* TaxTransferAmountCaption = "Uwaga !";
std::string TaxTransferAmountText(std::string_view typed);

// The form caption and form symbol of a report code.
std::string TaxTransferCaption(int reportCode);
std::string TaxTransferFormSymbol(int reportCode);

// What the printout needs beside the record.
struct TaxSlipChoices {
    bool transfer = true;         // "P"; false: cash deposit "W"
    std::string identifierType;   // the identifier-type list's text
    std::string periodType;       // the period-type list's text
};

// A report value of the slip by name (letter case ignored): the record's fields
// (KWOTARZEL with two decimals), TypIdent, TypOkres, PrzelewPar, WplataPar and
// BankSlowniePar (a transfer's payer account RACHZLEC as the record holds it, a
// deposit's amount in words). False for another name.
bool TaxSlipReportValue(const qz::data::ClientDataSet& record, const TaxSlipChoices& choices, std::string_view name,
                        std::string& value);

// The slip: two parts on one sheet, each with every field of the form.
qz::report::ReportTemplate TaxSlipTemplate();

class TOPrzelUSH : public qz::shared::SlipWindow {
    Q_OBJECT
public:
    explicit TOPrzelUSH(QWidget* parent = nullptr);

    // The edit of a record field by name ("KWOTARZEL"); nullptr for a list field.
    QLineEdit* Edit(std::string_view field) const;
    QComboBox *IdentifierType = nullptr, *PeriodType = nullptr, *PeriodNumber = nullptr;
    QRadioButton *Deposit = nullptr, *Transfer = nullptr;
    // The slip's choices as the form holds them now.
    TaxSlipChoices Choices() const;

public slots:
    void DrukujBtnClick();

protected:
    QWidget* FirstEditor() const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PostEdits();

    std::vector<std::pair<std::string, QLineEdit*>> edits_;
};

}  // namespace qz::settlements
