#pragma once
// The window of the import from the suite's invoicing and warehouse programs:
// an instruction, the import button that asks for a "*_IMP.TXT" file and reads
// it into the open company year, and "&Zakończ". Any number of imports may run
// before it closes.
#include <QDialog>

#include "imports/SuiteImport.h"

class QPushButton;
class QPlainTextEdit;

namespace qz::core {
class TDM;
}

namespace qz::imports {

class TOImportH : public QDialog {
    Q_OBJECT
public:
    explicit TOImportH(QWidget* parent = nullptr);

    QPushButton* ImportButton() const { return ZrobImportBtn; }
    QPushButton* CloseButton() const { return BitBtn1; }
    const SuiteImportResult& LastResult() const { return last_; }

public slots:
    void ZrobImportBtnClick();
    void BitBtn1Click();

private:
    QPushButton* ZrobImportBtn = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPlainTextEdit* Memo = nullptr;
    SuiteImportResult last_;
};

// The window over the data module's open year, as the main window's import
// command runs it: the working copies of the register, entries, chart and
// contractors are applied first, so that the import sees every row, and
// fetched again afterwards, so that the save and reopening that follow keep
// the imported rows in the tables and in the XML copies.
void RunSuiteImportWindow(qz::core::TDM& dm, QWidget* parent);

}  // namespace qz::imports
