#pragma once
// The list of imported lines waiting in the company folder, opened from the
// document form's import command: the operator reads a new file, ticks lines,
// deletes lines and posts the ticked ones into the open document. One class for
// the bank (group 30), exchange-difference (40) and cash (60) lists, each with
// its profile (ImportLists.h).
#include <QDialog>
#include <string>
#include <vector>

#include "imports/BankConversion.h"
#include "imports/ImportLists.h"

class QCheckBox;
class QKeyEvent;
class QPushButton;
class QStandardItemModel;
class QTableView;

namespace qz::core {
class TDM;
}

namespace qz::imports {

class TBankImpO : public QDialog {
    Q_OBJECT
public:
    TBankImpO(qz::core::TDM& dm, QWidget* parent = nullptr, int group = 30);
    // The list's table could not be created: the window is not shown.
    bool Failed() const { return failed_; }
    const ImportListProfile& Profile() const { return profile_; }

    QTableView* Grid() const { return grid_; }
    QPushButton* PostButton() const { return postBtn_; }
    QPushButton* ReadButton() const { return readBtn_; }
    QPushButton* DeleteButton() const { return deleteBtn_; }
    QPushButton* TickButton() const { return tickBtn_; }
    QCheckBox* AllBox() const { return allBox_; }
    const std::vector<StagedBankLine>& Lines() const { return lines_; }

public slots:
    void ZrobImportBtnClick();  // "&Czytaj Bank", "&Czytaj KP/KW", "&Czytaj NBP"
    void cxOKBtnClick();        // "&Importuj do dowodu"
    void OdznaczBtnClick();
    void UsunPozButClick();
    void cxCheckBox1Click(bool checked);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Reload();
    void MoveTo(int row);
    // Posts the ticked lines; true when the list is empty afterwards.
    bool Post();

    qz::core::TDM& dm_;
    const ImportListProfile& profile_;
    bool failed_ = false;
    std::string folder_;
    std::vector<StagedBankLine> lines_;
    QTableView* grid_ = nullptr;
    QStandardItemModel* model_ = nullptr;
    QPushButton* postBtn_ = nullptr;
    QPushButton* readBtn_ = nullptr;
    QPushButton* deleteBtn_ = nullptr;
    QPushButton* tickBtn_ = nullptr;
    QPushButton* closeBtn_ = nullptr;
    QCheckBox* allBox_ = nullptr;
};

}  // namespace qz::imports
