#pragma once
// The two codes of a VAT document's header that change how it is registered: the
// purchase code DZTYP of the purchase groups and the sales type DSTRANSPOZ of the
// sales groups; and the hand-over of the current entry's receivables or payables
// account to the settlements window.
//
// As in VatColumns.h, each rule is a plain function: it returns the header values
// to write, the boxes to show and what the form does with its controls; Yes/No
// questions go through the `Ask` callback.
#include <optional>
#include <string>
#include <vector>

#include "documents/VatColumns.h"

namespace qz::documents {

// --- Purchase code ----------------------------------------------------------------------

enum class CodeFocus { None, Picker, Net22, Vat22 };

struct PurchaseCodeInput {
    int group = 0;
    std::string code;         // DZTYP as picked
    double ratio = 100;       // VatDeductionRatio
    double sumNetto = 0;      // SUMNETTO
    double sumVat = 0;        // SUMVAT
    VatRegister reg;
};

struct PurchaseCodeOutcome {
    std::string code;                 // DZTYP afterwards
    VatRegister reg;                  // the columns afterwards
    bool changed = false;             // DZTYP or a column was written
    bool entryEditing = true;         // templates and new-entry buttons, entry-editing group
    bool beep = false;                // the alert sound after Yes kept code 1
    std::vector<Message> questions;   // asked, in order
    std::vector<Message> messages;    // information shown after the questions
    CodeFocus focus = CodeFocus::None;
    // Groups 22 and 26: the captions of the basic-rate net and VAT items.
    std::string net22Caption, vat22Caption;
};
PurchaseCodeOutcome PickPurchaseCode(const PurchaseCodeInput& in, const Ask& ask);

// --- Sales type ---------------------------------------------------------------------------

struct SalesTypeInput {
    int group = 0;
    bool newDocument = false;
    std::string type;          // DSTRANSPOZ as picked
    std::string previousType;  // PreviousSalesType
    VatRegister reg;
    double outsideNet = 0;     // DSPOZOSN
    double outsideVat = 0;     // DSPOZOSV
};

struct SalesTypeOutcome {
    std::string type;          // DSTRANSPOZ afterwards
    VatRegister reg;
    double outsideNet = 0, outsideVat = 0;
    bool changed = false;
    bool entryEditing = true;
    std::vector<Message> messages;
    bool focusPicker = false;
    std::string vatGroupCaption;     // the VAT group's caption
    bool vatGroupExpanded = true;
    bool totalsShown = false;        // the totals group shown (domestic sale)
    bool outsideNetShown = false;    // the other transactions' net item
    bool outsideVatShown = false;    // and its VAT item
};
SalesTypeOutcome PickSalesType(const SalesTypeInput& in);

// --- Settlements hand-off ----------------------------------------------------------------

struct SettlementInput {
    int group = 0;
    std::string konto1, konto2;  // the current entry's accounts
    double kwota = 0;            // and amount
    std::string receivablesAccount = "200", payablesAccount = "201";
};

struct SettlementHandOff {
    bool allowed = false;
    std::string prefix;          // SettlementPrefix
    std::string account;         // SelectedAccountSymbol (set when an amount was there)
    std::vector<Message> messages;
};
// Which account of the current entry the settlements window works on. Group 15 is
// not handed over (the form only moves to the entries).
SettlementHandOff ChooseSettlementAccount(const SettlementInput& in);

}  // namespace qz::documents
