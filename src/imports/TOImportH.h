#pragma once
// The window of the import from the suite's invoicing and warehouse programs:
// an instruction, the import button that asks for a "*_IMP.TXT" file and reads
// it into the open company year, and "&Zakończ". Any number of imports may run
// before it closes.
#include <QDialog>

#include "imports/SuiteImport.h"

class QPushButton;
class QPlainTextEdit;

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

}  // namespace qz::imports
