#pragma once
// The rules of the document form as plain functions: the register groups, the
// date texts of the date editors, the posting rule (the posted flag KSIEGN/KSIEG
// and its messages), the seven header rules checked when an editable document is
// closed, and the captions the form is laid out with for each register group.
//
// The rules compute and return what the form shows and writes; they never touch a
// dataset nor show a message themselves, so the form and the tests call the same code.
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/MessagePort.h"

namespace qz::documents {

// --- Register groups ---------------------------------------------------------------

bool IsSalesGroup(int group);     // 10-15 and 70
bool IsPurchaseGroup(int group);  // 20-23 and 25-27
bool IsVatGroup(int group);       // the sales and purchase groups
// The groups whose header carries a VAT date and a payment date: 10-15, 20-23, 25-27.
bool IsVatDateGroup(int group);
// A sale whose net and VAT go to the declaration through an internal purchase
// document: "WNT", "WTT", "IMP", "IMPa", "DTUn".
bool IsInternalPurchaseSalesType(std::string_view salesType);
// An internal purchase document made from such a sale: characters 12-15 of the
// number are "-WNT", "-WTT", "-IMP", "IMPa" or "DTUn".
bool IsInternalPurchaseNumber(std::string_view dowod);
// Characters `from`..`from+count-1` (1-based) of a text, counting characters.
std::string Mid(std::string_view text, int from, int count);

// --- Date editors ------------------------------------------------------------------

// "yyyy-mm-dd" shown in the editor's order: year-month-day when ymd, else day-month-year,
// with the separator between.
std::string DisplayDate(std::string_view iso, bool ymd, std::string_view separator);
// The editor's text back as "yyyy-mm-dd" (characters 1-4, 6-7, 9-10 when ymd, else
// 7-10, 4-5, 1-2).
std::string IsoFromDisplay(std::string_view text, bool ymd);

// --- Messages ------------------------------------------------------------------------

struct Message {
    qz::ui::MessageKind kind = qz::ui::MessageKind::WarningOk;
    std::string caption;
    std::string text;
};
// Shows the messages in order through the working context's message buffer.
void ShowMessages(const std::vector<Message>& messages);

// --- Posting rule --------------------------------------------------------------------

struct PostingEntry {
    std::string dowod;
    std::string konto1;  // debit account
    std::string konto2;  // credit account
    double kwota = 0;
};

struct PostingInput {
    int group = 0;
    std::string documentNumber;  // CurrentDocumentNumber
    std::string salesType;       // DSTRANSPOZ
    std::string companyVatPayer = "0";
    std::string receivablesAccount = "200", payablesAccount = "201";
    std::string outputVatAccount = "224", inputVatAccount = "223";
    double sumNetto = 0, sumVat = 0, sumBrutto = 0;  // register sums of the header
    bool postingBlocked = false;  // set by the close query or the header check
    std::vector<PostingEntry> entries;
};

struct PostingOutcome {
    double debitTotal = 0, creditTotal = 0;  // of the amounts rounded to grosze
    double costTypeDebit = 0, costCentreDebit = 0, costTypeCredit = 0;
    bool surplusEntry = false;     // an entry of another document: the header is kept as it was
    bool balanced = false;         // the totals agree as FormatAmountGrouped prints them
    bool postingBlocked = false;   // the input's mark, or no entries at all
    bool registerMark = false;     // the settlement entries disagree with the register sum
    bool comparedWithNet = false;  // the register was compared with the net
    double lastCompared = 0;       // the settlement amount compared with the register
    bool vatMark = false;          // the VAT entries disagree with the VAT sum (warning only)
    double vatEntrySum = 0;
    double documentSum = 0;        // SUMAD: the debit total when balanced, else 0
    int ksiegn = 0;                // KSIEGN
    std::string ksieg = "-";       // KSIEG
    std::vector<Message> messages; // in the order they are shown
};

// The posting rule of a closed editable document over its entries. The amounts are
// rounded to grosze before they are summed. The settlement entries of the document
// (the receivables debits of a sale, the payables credits of a purchase) are summed
// and their total compared with the register: a purchase split into "402/201" and
// "223/201" agrees with its gross when the two together do.
PostingOutcome EvaluatePosting(const PostingInput& in);

// The cost control of the close (warnings only); nothing when the cost account is
// "000" or every cost sum is zero.
std::vector<Message> CostControlMessages(const std::string& costSettlementAccount, double costTypeDebit,
                                         double costCentreDebit, double costTypeCredit);

// The save button's text when the totals disagree.
std::string UnbalancedSaveText(double debitTotal, double creditTotal);

// --- Header rules ------------------------------------------------------------------------

// Which control a refused rule puts the focus on.
enum class HeaderFocus { None, Day, VatDate, PaymentDate, SalesType, PurchaseCode, Vat22 };

struct InvoiceLink {  // a row of the invoice register found for the contractor and invoice
    bool found = false;
    std::string dowod;
    std::string dataD;
};

struct HeaderInput {
    int group = 0;
    std::string dayText;          // cxMaskEdit1
    std::string vatDateText;      // cxData2, in the display order
    std::string paymentDateText;  // cxData3
    std::string contractorText;   // edtSymbKl
    std::string invoiceText;      // cxDBDFAKTZ
    std::string documentDate;     // DocumentDate, "yyyy-mm-dd"
    std::string dataYear;         // DataYearText
    std::string documentNumber;   // CurrentDocumentNumber
    bool dateOrderIsYmd = true;
    std::string dateSeparator = "-";
    bool newDocument = false;
    double documentSum = 0;       // DocumentSum
    int entryLineCounter = 0;     // EntryLineCounter
    std::string salesType;        // DSTRANSPOZ (empty also for null)
    std::string purchaseCode;     // DZTYP
    double sumVat = 0;
    bool currentEntryHasAccount = true;  // KONTO1 or KONTO2 of the current entry not empty
    InvoiceLink invoice;                 // the invoice register's row for (contractor, invoice)
};

struct HeaderOutcome {
    bool headerRejected = false;
    bool postingBlocked = false;   // no entries: stored unposted
    HeaderFocus focus = HeaderFocus::None;  // the first refused rule's control
    bool keyDownSeenCleared = false;
    std::string dayText, vatDateText, paymentDateText;  // the editors afterwards
    int documentMonth = 0;
    std::string documentVatDate, documentPaymentDate;  // set when the VAT groups' rules ran
    std::vector<Message> messages;
};

HeaderOutcome ValidateDocumentHeader(const HeaderInput& in);

// Whether the close that stores a document hands its header on to the internal
// purchase document the main window makes afterwards: a new sale of groups 10-15
// (not 13) whose sales type has one ("WNT", "WTT", "IMP", "IMPa", "DTUn").
bool HandsOnToInternalPurchase(int group, bool newDocument, std::string_view salesType);

// The date rules of the header check alone (the VAT settlement date and the payment
// date of the groups that carry them), judged and said as the check judges them: a
// refused date's editor shows the booking date. Every other rule is left out (the
// day editor's text passes as typed).
HeaderOutcome JudgeHeaderDates(const HeaderInput& in);

// --- Layout by group ---------------------------------------------------------------------

// The form's caption for a group (month name and company appended as the form does).
std::string DocumentCaption(int group, int year, const std::string& monthName, const std::string& yearText,
                            const std::string& companySymbol, const std::string& companyShortName,
                            double vatDeductionRatio);
// The group text that opens the caption ("" for a group the form does not know).
std::string GroupText(int group, int year);
// The contractor label ("" where the form shows no contractor).
std::string ContractorLabel(int group);
// The net column's caption ("" where the form shows no VAT columns).
std::string NetCaption(int group, const std::string& purchaseCode, const std::string& companyVatPayer);

// --- Sales types and purchase codes ------------------------------------------------------

struct TypeRow {
    const char* code;
    const char* opis;
};
// The fixed rows of "Typ_sprzedaz17a.db", "Typ_sprzedaz17EU.db", "Typ_sprzedaz17OO.db"
// and "Typ_Zakupy17.db", in their order.
const std::vector<TypeRow>& SalesTypeRows17a();
const std::vector<TypeRow>& SalesTypeRows17EU();
const std::vector<TypeRow>& SalesTypeRows17OO();
const std::vector<TypeRow>& PurchaseCodeRows17();
// The file of the sales types for a group and year ("Typ_sprzedaz.db" before 2015) and of
// the purchase codes ("Typ_Zakupy.db" before 2017); "" for a group without such a list.
std::string SalesTypeFile(int group, int year);
std::string PurchaseCodeFile(int group, int year);

}  // namespace qz::documents
