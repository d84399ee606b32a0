#pragma once
// The converter window "Import BANK": reads a bank statement file, splits it into
// columns, lets the operator pick the bank's column template, converts the rows
// into staged transactions and exports them to BankImp30.db (CsvConverterWindow
// with the bank's profile).
#include <vector>

#include "imports/BankConversion.h"
#include "imports/CsvConverterWindow.h"

namespace qz::imports {

class TBankImpObrobHO : public CsvConverterWindow {
    Q_OBJECT
public:
    TBankImpObrobHO(qz::core::TDM& dm, QWidget* parent = nullptr);

    QComboBox* TemplateCombo() const { return SchemeCombo(); }
    QLabel* AmountLabel() const { return ColumnLabel(4); }
    const std::vector<StagedBankLine>& Staged() const { return staged_; }

public slots:
    void TemplateChosen(int index) { SchemeChosen(index); }

private:
    static ConverterProfile Profile(TBankImpObrobHO* self);
    std::vector<StagedBankLine> staged_;
};

}  // namespace qz::imports
