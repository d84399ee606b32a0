#pragma once
// Opening and closing a document on the data module's datasets: the reversal that
// takes an editable document's entries out of the running account balances while it
// is open, the close that puts them back, decides the posted flag, writes the header
// and stores the datasets as one unit (nothing is written while the document is
// open), and the sales-type and purchase-code tables of the system folder.
//
// Amounts go into the balances rounded to grosze, and every balance is kept as the
// exact double of its grosze, so opening and closing a document without changes
// leaves every balance identical.
#include <string>
#include <vector>

#include "documents/DocumentRules.h"
#include "platform/data/ClientDataSet.h"

namespace qz::core {
class TDM;
}

namespace qz::documents {

// The value rounded to grosze as the exact double of that decimal.
double Grosze(double x);

// Where the reversal and the close work: the data module's register, entries,
// chart of accounts, contractors and invoice links.
struct DocumentData {
    qz::data::ClientDataSet& header;     // cdsNotyRejT, positioned on the document
    qz::data::ClientDataSet& entries;    // cdsNotyT, the document's entries
    qz::data::ClientDataSet& accounts;   // cdsKontaT
    qz::data::ClientDataSet* contractors = nullptr;  // cdsKlienciT
    qz::data::ClientDataSet* invoices = nullptr;     // cdsFakt_kontrahT
    static DocumentData Of(qz::core::TDM& dm);
};

struct ReversalResult {
    int processed = 0;    // entries of the document
    bool failed = false;  // the walk could not finish: balances and entries as they were
    std::string error;    // then the engine's or the system's text
};

// Takes the entries of `dowod` out of the balances: renumbers them (LP from 1, DATA
// the booking date), subtracts each side's amount from STANWN/STANMA, adds a missing
// account of four or more characters with the name "(2)" (reported) and reports a
// shorter one. Nothing is written: the changes wait in the change logs for the
// document's save. When the walk cannot finish, every line number, date and balance
// it changed goes back to what it was and the result says why.
// With `quiet` nothing is reported: a missing account is still added.
ReversalResult ReverseDocumentBalances(DocumentData& d, const std::string& dowod, const std::string& documentDate,
                                       bool quiet = false);

// Adds one entry's amount (rounded to grosze) to the running balances: STANWN of
// the debit account, STANMA of the credit account; a missing account is added as
// the reversal adds it (or reported when too short). Used where entries reach the
// journal table before the document form opens (a document made from a clone).
void AddEntryToBalances(qz::data::ClientDataSet& accounts, const std::string& konto1, const std::string& konto2,
                        double amount);

// Writes the document's own row of the invoice register (cdsFakt_kontrahT, one row
// per document, keyed by Dowod): found over the whole register whatever its filter
// or cursor, appended when the document has none. Other documents' rows are never
// touched.
void WriteInvoiceLink(qz::data::ClientDataSet& invoices, const std::string& dowod, const std::string& date,
                      const std::string& contractor, const std::string& invoice);

// The entries of the working context's document taken out of the balances while
// it is open (and the chart held for it); a reversal that failed is reported and
// the document is shown read-only (EditMode cleared). With `quiet` a missing
// account is added without a message.
ReversalResult ReverseOpenDocument(DocumentData& d, bool quiet = false);

// The creation steps of an opened document that touch data, from the working
// context: the accounts searchable over the whole chart, the closed-document values
// cleared and the balances reversed when the document may be edited, and the default
// empty entry (with its message) when an editable document has none. A reversal
// that failed is reported and the document is shown read-only (EditMode cleared).
ReversalResult OpenDocumentData(DocumentData& d);

// The texts of the form's editors that the close reads.
struct CloseEditors {
    std::string dayText;          // cxMaskEdit1
    std::string vatDateText;      // cxData2 (display order)
    std::string paymentDateText;  // cxData3
    std::string contractorText;   // edtSymbKl
    std::string invoiceText;      // cxDBDFAKTZ
    std::string headerText;       // edtSlowka
    bool invoiceFieldEnabled = true;
};

struct CloseResult {
    bool headerRejected = false;  // the form stays open
    HeaderFocus focus = HeaderFocus::None;
    HeaderOutcome header;         // the editors' texts after the header check
    PostingOutcome posting;
    bool saved = true;            // the unit was stored (false: reported, its changes pending)
};

// The close query: marks a VAT document without contractor or invoice as not to be
// posted (reported when the document has a sum). Returns PostingBlocked.
bool CloseQuery(int group, const CloseEditors& editors, double documentSum);

// The close of the form. In edit mode: the header check (a refusal returns at once,
// nothing written), the entries back into the balances, the posted flag, the header
// fields, the contractor's last template and date, and the datasets applied. In every
// mode the cost control. `postingBlocked` is the close query's mark.
// The closed-document values of the working context (what a new linked sale hands
// to its internal purchase document) are cleared when an edit-mode close starts and
// filled only once it has written the header, from the header as written: a refused
// close leaves none.
CloseResult CloseDocumentData(DocumentData& d, const CloseEditors& editors, bool postingBlocked);

// The save of an open editable document before the settlements window reads the
// tables: the close's storing without its checks and messages, but for the dates.
// The VAT and payment dates are first judged as the close judges them (the same
// rules, said with the same messages): a date the close would refuse is stored as
// the close would store it, the booking date, and the outcome gives the editors'
// texts to show. The entries go back into the balances as the close puts them (a
// missing account added without a message), the header takes from the form and the
// working context every value the close takes there (description, document sum,
// booking, VAT and payment dates, operator, contractor), and the register, the
// entries and the balances (with the contractors and invoice links) are stored as
// one unit. The posted flag and what the close's other checks decide (the purchase
// code's breakdown of the register, the invoice link, the contractor's last
// template) are left to the close. The balances then hold the document's entries:
// the caller takes them out again (ReverseOpenDocument). `saved` is false when the
// unit was refused (reported; every change stays pending).
struct StoreOutcome {
    bool saved = false;
    HeaderOutcome dates;  // the date editors' texts as the check leaves them, and its messages
};
StoreOutcome StoreOpenDocument(DocumentData& d, const CloseEditors& editors);

// Opens (and first creates with its fixed rows when it is missing) the sales-type or
// purchase-code table of a group in the system folder; false when the group has none
// or an older list is missing (reported).
bool EnsureTypeTable(const std::string& systemFolder, const std::string& fileName);

// Applies a dataset's pending changes to its table; refused rows stay in its change
// log and the operator is told with the engine's text.
void ApplyDocumentChanges(qz::data::ClientDataSet& ds);

}  // namespace qz::documents
