#pragma once
// The list of imported lines waiting in the company folder, opened from the
// document form's import command: the operator reads a new file, ticks lines,
// deletes lines and posts the ticked ones into the open document. One class for
// the bank (group 30), exchange-difference (40) and cash (60) lists, each with
// its profile (ImportLists.h), over the import lists' window (ImportListWindow.h).
#include <vector>

#include "imports/BankConversion.h"
#include "imports/ImportListWindow.h"
#include "imports/ImportLists.h"

namespace qz::core {
class TDM;
}

namespace qz::imports {

class TBankImpO : public ImportListWindow {
    Q_OBJECT
public:
    TBankImpO(qz::core::TDM& dm, QWidget* parent = nullptr, int group = 30);
    const ImportListProfile& Profile() const { return profile_; }
    const std::vector<StagedBankLine>& Lines() const { return lines_; }

public slots:
    void ZrobImportBtnClick() { ReadClick(); }  // "&Czytaj Bank", "&Czytaj KP/KW", "&Czytaj NBP"
    void cxOKBtnClick() { PostClick(); }        // "&Importuj do dowodu"
    void UsunPozButClick() { DeleteClick(); }
    void cxCheckBox1Click(bool checked) { AllClick(checked); }

private:
    static ListWindowProfile WindowProfile(TBankImpO* self, const ImportListProfile& p);
    qz::core::TDM& dm_;
    const ImportListProfile& profile_;
    std::vector<StagedBankLine> lines_;
};

}  // namespace qz::imports
