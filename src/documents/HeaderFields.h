#pragma once
// The header fields of the document form as plain rules: the booking day and the
// booking date of the document and its entries, the VAT and payment date editors,
// the invoice number with its duplicate check, the contractor fill-in, the cash
// vouchers (posting order PK, sales note, KP and KW) prepared for printing, and the
// opening balance read from the previous year's closing-balance file.
//
// Dates follow the Gregorian calendar: February has 29 days only in leap years.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "documents/DocumentPosting.h"
#include "documents/DocumentRules.h"

namespace qz::documents {

// --- Dates -------------------------------------------------------------------------

bool IsLeapYear(int year);
// Days of a month of a year; 0 for a month outside 1..12.
int DaysInMonth(int year, int month);
// A "yyyy-mm-dd" text that names a day of the calendar.
bool IsValidIsoDate(std::string_view iso);

// Leaving the booking-day editor.
struct BookingDayInput {
    std::string dayText;         // cxMaskEdit1
    std::string monthText;       // cxMaskEMc
    std::string documentDate;    // DocumentDate before
    std::string documentNumber;  // CurrentDocumentNumber
    std::string documentVatDate, documentPaymentDate;  // empty: the editor follows the booking date
    bool dateOrderIsYmd = true;
    std::string dateSeparator = "-";
};

struct BookingDayOutcome {
    std::string dayText, monthText;  // the editors afterwards
    std::string documentDate;        // DocumentDate afterwards
    bool valid = true;               // false: focus back to the day editor
    bool redateEntries = false;      // the document's entries take `documentDate`
    std::optional<std::string> vatDateText, paymentDateText;  // new texts of the date editors
    std::vector<Message> messages;
};

// The opening-balance document "00-00-00000-BO" is always dated January 1. An
// impossible day falls back to day 1 of the document number's month; the entries
// are then re-dated to that day, so no entry ever carries an impossible date.
BookingDayOutcome LeaveBookingDay(const BookingDayInput& in);

// Backspace or Delete in the VAT or payment date editor: the booking date in
// display order.
std::string DateEditorReset(const std::string& documentDate, bool ymd, const std::string& separator);

// Where a key moves the focus from a date editor.
enum class DateEditor { Day, PaymentDate, VatDate, Contractor };
enum class DateKey { Enter, Up, Down };
struct DateMove {
    DateEditor target = DateEditor::Day;
    bool moves = false;    // false: the key does nothing
    bool asTab = false;    // the target is hidden: the key acts as Tab
};
DateMove DateEditorMove(DateEditor from, DateKey key, bool paymentVisible, bool vatVisible, bool contractorVisible);

// Re-dates the entries of `dowod` to `date` in the dataset; nothing is written
// before the document's save. The cursor returns to the first entry. Returns the
// entries changed.
int RedateEntries(qz::data::ClientDataSet& entries, const std::string& dowod, const std::string& date);

// --- Invoice number -----------------------------------------------------------------

struct InvoiceCheck {
    bool headerRejected = false;
    bool keepFocus = false;  // an empty number: the operator stays in the field
    bool writeLink = false;  // the document's row of the invoice register takes the pair
    std::vector<Message> messages;
};
// `other`: a row of the invoice register for the same contractor and invoice.
InvoiceCheck CheckInvoiceNumber(const std::string& contractor, const std::string& invoice,
                                const std::string& documentNumber, const InvoiceLink& other);
// The invoice register's row of another document with the same contractor and invoice.
InvoiceLink FindOtherInvoice(const qz::data::ClientDataSet& invoices, const std::string& contractor,
                             const std::string& invoice, const std::string& documentNumber);
// Leaving the invoice field: the check, the document's own row of the invoice
// register, and the header description proposed from the invoice when it is empty.
// Returns the check; `headerText` is set to the proposed description when one is made.
InvoiceCheck LeaveInvoiceField(DocumentData& d, const std::string& contractor, const std::string& invoice,
                               const std::string& contractorDefaultText, std::string& headerText);
// The filter of the month's invoice list: "[Dowod] = 'gg-mm*'".
std::string InvoiceListFilter(int group, const std::string& monthText);

// --- Contractor --------------------------------------------------------------------

struct ContractorRow {
    std::string symbol, nazwa1, nip, przelrach, dopisek, kod, miasto, ulica, nrdom, nrlok;
    int typtrans = 0, typtranz = 0;
    std::string kontodbio, kontofirm;
};

struct ContractorFill {
    bool found = false;
    std::string currentSymbol;     // CurrentContractorSymbol ("" when not found and text typed)
    std::string searchText;        // ContractorSearchText (set when not found and text typed)
    std::string name, address, bankAccount, defaultText, nip, settlementAccount;
    int templateNumber = 0;
    std::string labNazwa, labAdres;
};

// KOD, post office, MIASTO, ULICA, NRDOM, each followed by a blank, and "/" + NRLOK.
std::string ContractorAddressText(const ContractorRow& row, const std::string& postOffice);
// " " + the text, cut to its first 46 characters when it has 47 or more.
std::string ContractorLabelText(const std::string& text);
// The fill-in from the contractor's row (nullptr: not found). `postOffice` is the
// POCZTA of the row's postcode ("" when none); `fieldText` the contractor field's text.
ContractorFill BuildContractorFill(const ContractorRow* row, const std::string& postOffice, int group,
                                   const std::string& symbol, const std::string& fieldText);
// FillContractorData: the contractor located case-insensitively in `contractors`,
// the post office looked up in the year folder's Miastau.db, the values written
// into the working context.
ContractorFill FillContractorData(qz::data::ClientDataSet& contractors, const std::string& yearFolder,
                                  const std::string& symbol, const std::string& fieldText);
// A document that names no contractor: the working context keeps no contractor
// NIP nor settlement account of a document opened before it.
void ForgetDocumentContractor();

// --- Cash vouchers -----------------------------------------------------------------

struct VoucherEntry {
    std::string konto1, konto2, opis;
    double kwota = 0;
    std::string debitName, creditName;  // names of the entry's accounts
};

struct VoucherInput {
    int reportCode = 1;  // 1 PK nr 1, 2 PK nr 2, 3 KP, 4 KW
    int group = 0;
    std::string documentNumber, yearText, cashAccount = "100";
    std::string headerText;   // the header description
    std::string noteNumber;   // DFAKTZ (group 70)
    double sumBrutto = 0, documentSum = 0, debitTotal = 0, creditTotal = 0;
    VoucherEntry current;     // the current entry (KP/KW of one entry)
};

// What the report value handler reads, prepared by the print routine.
struct VoucherValues {
    int templateCode = 0;      // ReportCode: 110..114; 0 when nothing is printed
    std::string templateName;  // frxRepDow...
    std::string title;         // VoucherTitle ("FAKTURA")
    std::string amountText;    // VoucherAmountText ("DOZAPLATY")
    std::string amountWords;   // VoucherAmountWords ("Slownie")
    double printedDebit = 0, printedCredit = 0;
    std::string contractorName;  // NAZWAFPAR1 of a voucher
    std::string cashLabel, accountLabel;
    std::string payLabel, paidText, remarks;
    std::string dialogText;       // DialogText
    std::string selectedAccount;  // SelectedAccountSymbol
    std::vector<Message> messages;
};

// Characters 7-11 of the document number + "/" + the year.
std::string VoucherNumberProposal(const std::string& documentNumber, const std::string& yearText);
// The two-variant question of KP (code 3) or KW (code 4).
Message VoucherQuestion(int reportCode);
// The number is asked only where `NeedsVoucherNumber` says so.
bool NeedsVoucherNumber(const VoucherInput& in, bool singleEntry);
// The print values of a voucher; `singleEntry` is the answer to the KP/KW question,
// `number` the voucher number typed (or proposed).
VoucherValues PrepareVoucher(const VoucherInput& in, bool singleEntry, const std::string& number);
// The whole routine with its question and number box through the ports.
VoucherValues AskAndPrepareVoucher(const VoucherInput& in);

// --- Opening balance ---------------------------------------------------------------

struct OpeningBalanceResult {
    enum class Outcome { MissingFile, NoRows, Declined, Refused, Imported };
    Outcome outcome = Outcome::MissingFile;
    std::string file;             // the closing-balance file looked for
    int deleted = 0;              // entries replaced
    int imported = 0;             // entries appended
    std::vector<std::string> accountsAdded;
};

// The previous year's closing-balance file: CompanyDataPath/(year-1)/BZ_(year-1).XML.
std::string ClosingBalanceFile(const std::string& companyDataPath, int currentYear);

// Reads the closing-balance file into the opening-balance document. Entries already
// in the document are replaced after the operator agrees; when one of them is a
// settlement transaction (NRTRANS above 0) nothing is deleted nor imported.
// Accounts missing from the chart are added as "(2) z BO". Nothing is written: the
// replaced and the new entries wait for the document's save. Messages go through the
// message port; the working context's EntryLineCounter and LastEntryId are advanced.
OpeningBalanceResult ImportOpeningBalance(DocumentData& d, const std::string& companyDataPath, int currentYear);

}  // namespace qz::documents
