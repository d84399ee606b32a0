#pragma once
// Writing the ticked invoices of the list Imp1020.db as unposted documents of the
// working month: the register header with the contractor, the invoice and the
// VAT columns, one empty journal entry, the invoice record of the contractor and
// the numbering counters. Documents are written in batches: the rows of up to
// 250 documents, the month counter and the removal of their rows from the list
// reach the tables as one unit (the year's write journal, platform/db/WriteUnit.h):
// a failure or a stop leaves a batch whole or absent, never a document in part
// (a stop's unit is put back when the year is opened next). A batch that fails is written again document by document, so a failure
// leaves the documents before it complete and its own row still listed. The
// waiting documents are written before any question or warning. Once a batch is
// written, its documents raise the year's last document (LastDocumentNumber,
// LastDocumentDate) as every new document does; a batch taken back raises nothing.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/WorkingContext.h"
#include "imports/VatInvoiceCsv.h"

namespace qz::data {
class ClientDataSet;
}
namespace qz::core {
class TDM;
}

namespace qz::imports {

// Number suffix of the imported documents.
std::string VatImportSuffix(int group);  // "-SPX" for 10, "-ZVX" otherwise

// The year's four rates (STVAT22, STVAT07, STVAT05, STVAT03) from Paramqz.db of
// the year folder; nothing when the year has no row or the table cannot be read.
std::optional<std::array<double, 4>> ReadVatRates(const std::string& yearFolder, const std::string& yearText);

// Where a row's amounts go in the register.
struct VatPlacement {
    enum class Kind { Rate, Exempt, GrossOnly } kind = Kind::Exempt;
    int column = 0;  // Rate: 0 D1NETTO22/D1VAT22, 1 ..07, 2 ..05, 3 ..03
    double net = 0;  // rounded to grosze
    double vat = 0;
};
// VAT from the row (or gross less net when the row gives none); no VAT: the
// exempt column; else the first rate column whose rate makes that VAT of the net
// within a grosz, the basic-rate column when none does. A row with a gross but
// neither net nor VAT is GrossOnly.
VatPlacement PlaceVatAmounts(double net, double vat, double gross, const std::optional<std::array<double, 4>>& rates);

// The issue date as "yyyy-mm-dd" (a day-first text turned round).
std::string IssueDateOf(const std::string& dataWyst);
bool InWorkingMonth(const std::string& issueDate, const qz::core::WorkingContext& c);
// The date of a row moved into the working month: its day, lowered to the month's last day.
std::string MovedDocumentDate(const std::string& issueDate, qz::core::WorkingContext& c);

struct VatImportData {
    qz::data::ClientDataSet& reg;       // cdsNotyRejT
    qz::data::ClientDataSet& entries;   // cdsNotyT
    qz::data::ClientDataSet& invoices;  // cdsFakt_kontrahT
    static VatImportData Of(qz::core::TDM& dm);
};

struct VatImportPorts {
    std::function<void(const std::string& caption, const std::string& text)> warn;
    std::function<bool(const std::string& caption, const std::string& text)> ask;  // Yes/No
};

struct VatImportResult {
    int imported = 0;
    std::vector<std::string> numbers;  // the documents written, in order
    bool failed = false;               // a write failed and ended the run
};

// Imports the ticked rows of `rows` (the list in ID order) for DocumentGroupCode
// of the working context, then leaves the register filtered to the working month
// on its last row. The rows imported are gone from Imp1020.db afterwards. Rows
// with only a gross amount and rows whose issue, VAT or payment date names no
// day of the calendar are passed over, stay listed, and are named in a warning.
VatImportResult ImportVatInvoices(VatImportData& d, qz::core::WorkingContext& c,
                                  const std::vector<VatInvoiceRow>& rows, const VatImportPorts& ports);

}  // namespace qz::imports
