#pragma once
// The converter window of the VAT invoice import: reads a CSV file, splits it
// into columns, lets the operator pick a column scheme of the group
// (DocumentGroupCode 10 sales, 20 purchases), converts the rows into staged
// invoices (Imp1020_rob.db) and exports them to the list Imp1020.db. Its creator
// calls FormCreate() (the reading); when that returns false the file dialog was
// cancelled and the window is not shown. Otherwise FormShow() splits the lines
// and the window is run modally.
#include <QDialog>
#include <array>
#include <string>
#include <vector>

#include "imports/VatInvoiceCsv.h"

class QComboBox;
class QKeyEvent;
class QLabel;
class QPushButton;
class QStandardItemModel;
class QTableView;
class QGroupBox;

namespace qz::core {
class TDM;
}

namespace qz::imports {

class TImpObrob1020HO : public QDialog {
    Q_OBJECT
public:
    TImpObrob1020HO(qz::core::TDM& dm, QWidget* parent = nullptr);

    bool FormCreate();
    void FormShow();

    QComboBox* SchemeCombo() const { return schemeCombo_; }
    QComboBox* ColumnCombo(int field) const { return columnCombos_[static_cast<std::size_t>(field)]; }
    QLabel* ColumnLabel(int field) const { return columnLabels_[static_cast<std::size_t>(field)]; }
    QPushButton* ConvertButton() const { return convertBtn_; }
    QPushButton* ExportButton() const { return exportBtn_; }
    QPushButton* DeleteButton() const { return deleteBtn_; }
    QTableView* SplitGrid() const { return splitGrid_; }
    const std::vector<std::array<std::string, 25>>& SplitRows() const { return rows_; }
    const std::vector<VatInvoiceRow>& Staged() const { return staged_; }

public slots:
    void SchemeChosen(int index);
    void WykonajBtnClick();  // "&Wykonaj konwersję"
    void cxOKBtnClick();     // "&Eksportuj do listy dok."
    void KasujBtnClick();    // "&Kasuj "

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowSplitRows();
    void ShowStaged();
    VatColumns Chosen() const;
    void CreationFailed(const std::string& error, const std::string& table);

    qz::core::TDM& dm_;
    int group_ = 10;
    std::vector<std::string> lines_;
    std::vector<std::array<std::string, 25>> rows_;
    std::vector<VatInvoiceRow> staged_;
    int scheme_ = 0;

    QTableView* splitGrid_ = nullptr;
    QStandardItemModel* splitModel_ = nullptr;
    QTableView* stagedGrid_ = nullptr;
    QStandardItemModel* stagedModel_ = nullptr;
    QGroupBox* choice_ = nullptr;
    QComboBox* schemeCombo_ = nullptr;
    std::array<QComboBox*, kVatFieldCount> columnCombos_{};
    std::array<QLabel*, kVatFieldCount> columnLabels_{};
    QPushButton* convertBtn_ = nullptr;
    QPushButton* exportBtn_ = nullptr;
    QPushButton* deleteBtn_ = nullptr;
    QPushButton* closeBtn_ = nullptr;
};

}  // namespace qz::imports
