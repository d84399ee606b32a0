#pragma once
// The converter window of the VAT invoice import: reads a CSV file, splits it
// into columns, lets the operator pick a column scheme of the group
// (DocumentGroupCode 10 sales, 20 purchases), converts the rows into staged
// invoices (Imp1020_rob.db) and exports them to the list Imp1020.db
// (CsvConverterWindow with the group's profile).
#include <vector>

#include "imports/CsvConverterWindow.h"
#include "imports/VatInvoiceCsv.h"

namespace qz::imports {

class TImpObrob1020HO : public CsvConverterWindow {
    Q_OBJECT
public:
    TImpObrob1020HO(qz::core::TDM& dm, QWidget* parent = nullptr);

    const std::vector<VatInvoiceRow>& Staged() const { return staged_; }

private:
    static ConverterProfile Profile(TImpObrob1020HO* self, int group);
    std::vector<VatInvoiceRow> staged_;
};

}  // namespace qz::imports
