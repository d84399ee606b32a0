#pragma once
// The VAT register columns of a document header: what happens when the cursor
// enters or leaves a net field or a VAT field of the document form's VAT panel.
//
// Every computation is a plain function of the document's column values, the
// year's rates and the company's settings. It returns the columns as they are to be
// written, the box to show (with its caption and text, composed exactly as the
// operator sees it) and where the cursor goes; a Yes/No box is asked through the
// `Ask` callback, so the form asks the operator and a test answers from a table.
// Nothing here touches a dataset or shows a message.
#include <array>
#include <functional>
#include <optional>
#include <string>

#include "documents/DocumentRules.h"
#include "documents/Entries.h"

namespace qz::documents {

// The four rate columns in the order of the panel (left to right).
enum class RateColumn { C22 = 0, C07 = 1, C05 = 2, C03 = 3 };
inline int Index(RateColumn c) { return static_cast<int>(c); }

// The ten register columns of a header (null fields read as 0).
struct VatRegister {
    std::array<double, 4> net{};  // D1NETTO22, D1NETTO07, D1NETTO05, D1NETTO03
    std::array<double, 4> vat{};  // D1VAT22, D1VAT07, D1VAT05, D1VAT03
    double netto00 = 0;           // D1NETTO00 (0%, in group 22 from 2019 also the costs not deductible)
    double nettoZw = 0;           // D1NETTOZW (exempt, also the part not deducted)

    double& Net(RateColumn c) { return net[Index(c)]; }
    double& Vat(RateColumn c) { return vat[Index(c)]; }
    double Net(RateColumn c) const { return net[Index(c)]; }
    double Vat(RateColumn c) const { return vat[Index(c)]; }
    void Clear() { *this = VatRegister{}; }
    // Net plus VAT of every column: the register's gross of the domestic columns.
    double Gross() const;
};

// Field names of a column.
const char* NetField(RateColumn c);   // "D1NETTO22" ...
const char* VatField(RateColumn c);   // "D1VAT22" ...
const char* RateField(RateColumn c);  // "STVAT22" ...

// What the computations read of the company, the year and the document.
struct VatSettings {
    int group = 0;                 // DocumentGroupCode
    int year = 2019;               // CurrentYear
    bool payer = true;             // CompanyVatPayer "0"
    double ratio = 100;            // VatDeductionRatio, in percent
    std::string purchaseCode;      // DZTYP
    int carCostChoice = 0;         // the cost-share list's item (0 20%, 1 75%, 2 100%)
    std::array<double, 4> rates{23, 8, 5, 0};  // STVAT22, STVAT07, STVAT05, STVAT03
    double Rate(RateColumn c) const { return rates[Index(c)]; }
};

// The part of the VAT panel's state that belongs to the document being edited.
struct VatFormState {
    double netBeforeEdit = 0;               // the column's net when its net field was entered
    double carCostShare = 0;                // the tax-cost share of a passenger car (0.2, 0.75, 1.0)
    std::array<double, 4> columnGross{};    // gross of each column at its first computation (groups 22, 26)
    bool vatEditedByHand = false;
    int vat03EditCount = 0;
    bool upArrowPressed = false;
};

// The state of a document that has just been opened: nothing of another document is
// kept. The car share follows the cost-share list as the opening lays it out (its
// first item) in group 22 from 2019, the whole cost before 2019; 0 elsewhere.
VatFormState VatStateOnOpening(int group, int year);

// The share of a cost-share list item (0.2, 0.75, 1.0) and its text; nothing for
// any other index.
std::optional<double> CarCostShareOf(int choice);
std::string CarCostShareText(int choice);

// A Yes/No question: true for Yes.
using Ask = std::function<bool(const Message&)>;

// --- Entering a net field ------------------------------------------------------------

struct NetEntry {
    double netBeforeEdit = 0;
    std::optional<double> carCostShare;  // set when the entry sets the car share
    std::optional<Message> notice;       // the notice of the reducing groups (basic-rate column)
};
NetEntry EnterNetField(const VatSettings& s, const VatRegister& r, RateColumn c);

// --- Leaving a net field of a rate column -----------------------------------------------

enum class NetFocus { None, NetField, ShareList };

struct NetExit {
    VatRegister reg;                     // the columns afterwards
    bool changed = false;                // the record was written
    std::array<double, 4> columnGross{};
    bool lockShareList = false;          // group 22 with a net: the share list disabled, its frame off
    bool showShareList = false;          // Yes in the clear question of group 22
    bool hideShareList = false;          // No in the clear question of groups 22 and 26
    bool shareListFrame = false;         // the share group gets its frame back (basic-rate column)
    std::optional<Message> question;     // the clear question asked (box K)
    std::optional<bool> answer;
    std::optional<Message> box;          // the box that explains the computation
    NetFocus focus = NetFocus::None;
};
// `r` holds the net as typed in column `c`; the net has passed the two-decimals check.
NetExit LeaveNetField(const VatSettings& s, const VatFormState& st, const VatRegister& r, RateColumn c,
                      const Ask& ask);

// --- Leaving a VAT field ---------------------------------------------------------------

enum class VatFocus {
    None,
    ExemptNet,       // cxDBNetto00Zw, for the advised correction
    SalesType,       // the sales-type picker
    PurchaseCode,    // the purchase-code picker
    TemplateButton,  // focus on the templates button
    RunTemplates,    // the templates button's action, as if clicked
};

struct VatExitInput {
    bool newDocument = false;
    bool salesPickerAvailable = false;     // visible and enabled
    bool purchasePickerAvailable = false;  // visible and enabled
};

struct VatExit {
    VatRegister reg;
    bool changed = false;          // a cleared VAT was computed again
    VatFormState state;            // VatEditedByHand and Vat03EditCount afterwards
    std::optional<Message> notice;
    VatFocus focus = VatFocus::None;  // the 03 column only
};
// `r` holds the VAT as typed in column `c`; the amount has passed the two-decimals check.
VatExit LeaveVatField(const VatSettings& s, const VatFormState& st, const VatRegister& r, RateColumn c,
                      const VatExitInput& in);

// The caption of the information notices.
inline constexpr const char* InformationCaption = "Informacja";

}  // namespace qz::documents
