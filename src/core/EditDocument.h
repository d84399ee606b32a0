#pragma once
// What the main window does around the document form: copying the focused
// register row into the working context, opening the document (header
// normalised for its group, month counter stored and the internal purchase
// document made after a new WNT/WTT/IMP/IMPa/DTUn sale) and deleting a
// document's header with its refusals, counter corrections and the clean-up of
// the invoice and internal-document tables, also the Delete key's handling of a
// sale and its internal purchase document as a pair.
//
// The commands work on the data module's datasets and reach the list widget
// only through DocumentCommandHost, so the tests drive them without a window.
#include <functional>
#include <string>

#include "core/DataModule.h"
#include "core/WorkingContext.h"

namespace qz::core {

// The list widget as the document commands see it. Every hook may be left empty.
struct DocumentCommandHost {
    std::function<void()> clearGridFilter;      // ClearDocumentGridFilter
    std::function<void()> filterToMonth;        // FilterDocumentsToMonth
    std::function<void()> focusList;            // the list gets the focus
    std::function<void()> openProgramSettings;  // the program settings (ParamprogrClick)
};

// Copies the register's current row into the working context (CurrentDocumentNumber,
// DocumentText, DocumentDate, DataYearText, CurrentContractorSymbol, EditMode,
// DocumentSum, DocumentVatDate, DocumentPaymentDate, CurrentSalesType); an empty
// list (or a row without DOWOD) only empties CurrentDocumentNumber.
void PrepareDocumentOpen(const qz::data::ClientDataSet& reg, WorkingContext& c);

// The caption the document form shows for a group of an opened document.
std::string EditGroupCaption(int group, const WorkingContext& c);

// The sales type of the focused document (DSTRANSPOZ), as PrepareDocumentOpen left it.
const std::string& CurrentSalesType();

// The edit command (WprowadzBtnClick): opens the register's current document in
// the document form; after it closes the document's own number and stored booking
// date may raise the year's last document, the month counter is stored and the
// internal purchase document is made when a new sale of a linked type was saved.
void OpenDocumentCommand(TDM& dm, WorkingContext& c, const DocumentCommandHost& host);

// Opens the document just appended (CurrentDocumentNumber) in the document form:
// the register's cursor is put on that row first, whatever row the list's filter
// left it on after the append.
void OpenAppendedDocument(TDM& dm, WorkingContext& c, const DocumentCommandHost& host);

// The list back in the month view: the search view ended and the register on the
// settlement month (through the list's own hook; a host without one filters the
// register alone).
void ListToSettlementMonth(qz::data::ClientDataSet& reg, const WorkingContext& c, const DocumentCommandHost& host);

// "&KLON-" (BtonNowyKlonXXClick): the register's current document joins the clone
// list with its header fields (its entries stay in the journal, where the list
// reads them). Refused (warned) for an unposted document, the opening balance and
// a number already in the list. True when the clone row was added.
bool AddDocumentToClones(TDM& dm, WorkingContext& c);

// Outcome of the delete command.
enum class DeleteOutcome { NoDocument, Refused, Cancelled, Deleted };

// The delete command (RibBtnUsunClick) on the register's current document. Asks
// its question only while DeleteConfirmed is false (the ribbon command clears it
// first; the Delete-key procedure sets it where it has asked already).
DeleteOutcome DeleteDocumentCommand(TDM& dm, WorkingContext& c, const DocumentCommandHost& host);

// The Delete key in the list (gvGridMasterKeyDown): an ordinary document goes to
// the delete command; an internal purchase document is deleted together with its
// sale; a sale that has an internal document opens that one instead.
void DeleteKeyCommand(TDM& dm, WorkingContext& c, const DocumentCommandHost& host);

// After the Delete key removed one document of a pair that had no control row in
// the internal-document table: finds the first register row of the same
// contractor and invoice and tells the operator whether it is the partner (its
// group, and its gross amount against `deletedGross`); a match may be unposted
// for the operator to delete. `deletedInternal`: the internal purchase document
// went (the partner is a sale of group 10 or 14), else the sale went (the
// partner is a purchase of group 20 or 23).
void CheckPartnerByInvoice(TDM& dm, bool deletedInternal, const std::string& number, const std::string& invoice,
                           const std::string& contractor, double deletedGross);

// EXCEL and WORD (NavBarExcelClick, NavBarWordClick): the operator picks a file of
// the Dokumenty folder ("*.xls*" or "*.doc*"); its name, upper-cased in its base
// name only, is opened with the desktop's application. False when nothing was
// chosen or the file could not be opened (reported).
bool OpenFolderDocument(const WorkingContext& c, bool word);

}  // namespace qz::core
