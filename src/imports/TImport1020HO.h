#pragma once
// The list of converted VAT invoices (Imp1020.db of the company folder) for
// DocumentGroupCode 10 (sales) or 20 (purchases): the operator reads a new CSV
// file through the converter, ticks and deletes rows and imports the ticked ones
// as unposted documents of the working month.
#include <QDialog>
#include <string>
#include <vector>

#include "imports/VatInvoiceCsv.h"

class QCheckBox;
class QKeyEvent;
class QPushButton;
class QStandardItemModel;
class QTableView;

namespace qz::core {
class TDM;
}

namespace qz::imports {

class TImport1020HO : public QDialog {
    Q_OBJECT
public:
    TImport1020HO(qz::core::TDM& dm, QWidget* parent = nullptr);

    QTableView* Grid() const { return grid_; }
    QPushButton* ImportButton() const { return importBtn_; }
    QPushButton* ReadButton() const { return readBtn_; }
    QPushButton* DeleteButton() const { return deleteBtn_; }
    QPushButton* TickButton() const { return tickBtn_; }
    QPushButton* CloseButton() const { return closeBtn_; }
    QCheckBox* AllBox() const { return allBox_; }
    const std::vector<VatInvoiceRow>& Rows() const { return rows_; }

public slots:
    void CzytajBtnClick();      // "&Czytaj plik *.CSV"
    void ImportujBtnClick();    // "&Importuj dowody"
    void OdznaczBtnClick();     // "&Odznacz <spacja>"
    void KasujBtnClick();       // "&Kasuj "
    void WszystkoClick(bool checked);  // "Zaznacz   &Wszystko"

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Reload();
    void EnableByList();
    // Imports the ticked rows; true when the list is empty afterwards.
    bool Import();

    qz::core::TDM& dm_;
    std::string folder_;
    std::vector<VatInvoiceRow> rows_;
    QTableView* grid_ = nullptr;
    QStandardItemModel* model_ = nullptr;
    QPushButton* importBtn_ = nullptr;
    QPushButton* readBtn_ = nullptr;
    QPushButton* deleteBtn_ = nullptr;
    QPushButton* tickBtn_ = nullptr;
    QPushButton* closeBtn_ = nullptr;
    QCheckBox* allBox_ = nullptr;
};

}  // namespace qz::imports
