#pragma once
// The converter window "Import BANK": reads a bank statement file, splits it into
// columns, lets the operator pick the bank's column template, converts the rows
// into staged transactions and exports them to BankImp30.db. Its creator calls
// FormCreate() (the reading); when that leaves the result Rejected the file
// dialog was cancelled and the window is not shown. Otherwise FormShow() splits
// the lines and the window is run modally.
#include <QDialog>
#include <array>
#include <string>
#include <vector>

#include "imports/BankConversion.h"

class QComboBox;
class QLabel;
class QPushButton;
class QStandardItemModel;
class QTableView;
class QGroupBox;

namespace qz::core {
class TDM;
}

namespace qz::imports {

class TBankImpObrobHO : public QDialog {
    Q_OBJECT
public:
    TBankImpObrobHO(qz::core::TDM& dm, QWidget* parent = nullptr);

    // Reads the file; false when nothing was read (cancelled or unreadable).
    bool FormCreate();
    void FormShow();

    QComboBox* TemplateCombo() const { return templateCombo_; }
    QComboBox* ColumnCombo(int i) const { return columnCombos_[static_cast<std::size_t>(i)]; }
    QPushButton* ConvertButton() const { return convertBtn_; }
    QPushButton* ExportButton() const { return exportBtn_; }
    QPushButton* DeleteButton() const { return deleteBtn_; }
    QLabel* AmountLabel() const { return amountLabel_; }
    const std::vector<std::vector<std::string>>& SplitRows() const { return rows_; }
    const std::vector<StagedBankLine>& Staged() const { return staged_; }

public slots:
    void TemplateChosen(int index);
    void WykonajBtnClick();
    void cxOKBtnClick();
    void KasujBtnClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowSplitRows();
    void ShowStaged();
    BankColumns Chosen() const;
    void CreationFailed(const std::string& error, const std::string& table);

    qz::core::TDM& dm_;
    std::vector<std::string> lines_;
    std::vector<std::vector<std::string>> rows_;
    std::vector<StagedBankLine> staged_;
    int template_ = 0;

    QTableView* splitGrid_ = nullptr;
    QStandardItemModel* splitModel_ = nullptr;
    QTableView* stagedGrid_ = nullptr;
    QStandardItemModel* stagedModel_ = nullptr;
    QGroupBox* choice_ = nullptr;
    QComboBox* templateCombo_ = nullptr;
    std::array<QComboBox*, 7> columnCombos_{};
    std::array<QLabel*, 7> columnLabels_{};
    QLabel* amountLabel_ = nullptr;
    QPushButton* convertBtn_ = nullptr;
    QPushButton* exportBtn_ = nullptr;
    QPushButton* deleteBtn_ = nullptr;
    QPushButton* closeBtn_ = nullptr;
};

}  // namespace qz::imports
