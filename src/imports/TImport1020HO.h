#pragma once
// The list of converted VAT invoices (Imp1020.db of the company folder) for
// DocumentGroupCode 10 (sales) or 20 (purchases): the operator reads a new CSV
// file through the converter, ticks and deletes rows and imports the ticked ones
// as unposted documents of the working month (ImportListWindow with the
// invoices' profile).
#include <vector>

#include "imports/ImportListWindow.h"
#include "imports/VatInvoiceCsv.h"

namespace qz::core {
class TDM;
}

namespace qz::imports {

class TImport1020HO : public ImportListWindow {
    Q_OBJECT
public:
    TImport1020HO(qz::core::TDM& dm, QWidget* parent = nullptr);

    QPushButton* ImportButton() const { return PostButton(); }
    const std::vector<VatInvoiceRow>& Rows() const { return rows_; }

public slots:
    void CzytajBtnClick() { ReadClick(); }          // "&Czytaj plik *.CSV"
    void ImportujBtnClick() { PostClick(); }        // "&Importuj dowody"
    void KasujBtnClick() { DeleteClick(); }         // "&Kasuj "
    void WszystkoClick(bool checked) { AllClick(checked); }  // "Zaznacz   &Wszystko"

private:
    static ListWindowProfile WindowProfile(TImport1020HO* self);
    qz::core::TDM& dm_;
    std::vector<VatInvoiceRow> rows_;
};

}  // namespace qz::imports
