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

// The header's amounts for a sales type, by the type box's rule: a domestic sale
// ("000") keeps no amount of the other transactions; any other type keeps no
// domestic amount, and what stood in the domestic columns goes to the other
// transactions' net and VAT as the type takes them, unless those already hold an
// amount of their own.
struct SalesTypeAmounts {
    VatRegister reg;
    double outsideNet = 0, outsideVat = 0;  // DSPOZOSN, DSPOZOSV
    bool changed = false;
    bool domesticCleared = false;           // the domestic columns held an amount and were emptied
};
SalesTypeAmounts AmountsForSalesType(const std::string& type, const VatRegister& reg, double outsideNet,
                                     double outsideVat);
// A type the type box's rule moves amounts for: "000" or one of the seventeen
// codes of the other transactions.
bool KnownSalesType(const std::string& type);

// How the form lays a sale out for its type, on every road that sets the type
// (the form's opening, a pick, a typed code): the domestic VAT group captioned
// and open only for "000" (collapsed, its fields taking no keyboard, for any
// other type), and the other transactions' net and VAT items the type carries.
struct SalesTypeLayout {
    std::string vatGroupCaption;
    bool vatGroupExpanded = true;
    bool outsideNetShown = false;
    bool outsideVatShown = false;
};
// The layout of a sale of `group` that opens with `type` (an empty type is laid
// out as "000").
SalesTypeLayout SalesTypeLayoutOf(int group, const std::string& type);
// The layout a pick leaves.
SalesTypeLayout LayoutOf(const SalesTypeOutcome& picked);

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
