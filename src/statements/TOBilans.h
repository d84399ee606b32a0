#pragma once
// The balance-sheet windows of the four annexes (TOBilansInneZal1,
// TOBilansMikroZal4, TOBilansMaleZ5, TOBilansOPZal6): one frame, built from the
// annex's position descriptors. It reads the hand-off file, prepares the
// annex's tables, fills the year-end amounts from the formulas or by hand,
// edits the formulas, prints the balance sheet, runs the e-report income
// statement and sends the operator to the signing page.
//
// Pages: 0 the e-report introduction (IntroductionPage(), filled by the
// introduction's own code), 1 the amounts, 2 the formulas, 3 the written XML.
// The frame is split by concern: TOBilans.cpp (creation, buttons, printing,
// closing), TOBilans_Amounts.cpp (amount page, keys, groups) and
// TOBilans_Formulas.cpp (formula page).
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QDialog>

#include "platform/report/Document.h"
#include "statements/Annex.h"
#include "statements/BalancePositions.h"

class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTableWidget;
class QTabWidget;
class QToolButton;
class QVBoxLayout;

namespace qz::data {
class ClientDataSet;
}

namespace qz::statements {

class TOBilansForm : public QDialog {
    Q_OBJECT
public:
    ~TOBilansForm() override;
    // Closing by any way runs FormClose first.
    void done(int result) override;

    Annex FormAnnex() const { return annex_; }
    // False when the hand-off file was missing or the tables could not be
    // prepared (reported; the window is not shown).
    bool Loaded() const { return loaded_; }
    qz::data::ClientDataSet& HandOff() { return *cdsDll_; }
    const std::string& YearFolder() const { return yearFolder_; }

    // The records as the window holds them (subtotals computed).
    const BalanceAmounts& YearEnd() const { return yearEnd_; }
    const BalanceAmounts& YearStart() const { return yearStart_; }

    // The amount edits of a position (nullptr when the annex has no such field);
    // `yearEnd` picks the column.
    QLineEdit* AmountEdit(const std::string& field, bool yearEnd) const;
    QLineEdit* AmountEditOfRow(int row, bool yearEnd) const;
    // A section group's caption and its body.
    QToolButton* GroupCaption(const std::string& name) const;
    bool GroupExpanded(const std::string& name) const;
    // The pages laid out by the last print.
    const qz::report::Document& LastPrintout() const { return lastPrintout_; }

    QGroupBox* ButtonGroup = nullptr;
    QPushButton *cxImportBtn = nullptr, *cxDrukujBtn = nullptr, *cxRZiSBtn = nullptr, *UtworzBtn = nullptr,
                *PodpiszBtn = nullptr, *PomocBtn = nullptr, *cxZakonczBtn = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QTableWidget* cxGrid1 = nullptr;
    QLineEdit* cxDBEditFormula = nullptr;
    QPushButton* EditFormulaCaption = nullptr;
    QPlainTextEdit* cxMemo1 = nullptr;

    // ---- For the introduction page and the e-report writer --------------------
    // Tab 0's empty page, to be filled by the introduction's code.
    QWidget* IntroductionPage() const { return introPage_; }
    // Registers a description memo that FormResize sizes (60 or 90 maximised, else 25).
    void AddResizedMemo(QWidget* memo);
    // Gives an introduction edit (the notes P_ID_*, KRS) the amount edits' Enter
    // and Down keys: the focus moves on to the next control in tab order.
    void AddMovingEdit(QWidget* edit);
    // The introduction page's own steps, installed by its code: run at the end of
    // FormShow's focusing (tab 0) and first in the closing after the records.
    std::function<void(TOBilansForm&)> OnFocusIntroduction;
    std::function<void(TOBilansForm&)> OnCloseIntroduction;
    // Stores the introduction's typed amounts; false, with the refusal said and
    // its edit focused, while one holds a text that is no amount it can store.
    std::function<bool(TOBilansForm&)> OnLeaveIntroduction;
    // What "Utwórz *.XML" does (the e-report writer installs it).
    std::function<void(TOBilansForm&)> OnCreateXml;

public slots:
    void ImportBtnClick();
    void DrukujBtnClick();
    void cxRZiSBtnClick();
    void UtworzBtnClick();
    void PodpiszBtnClick();
    void PomocBtnClick();
    void cxZakonczBtnClick();
    void PageControl1Change(int index);
    // Moves the focus into the formula edit (grid double click, Enter, the caption).
    void BtnEdytujClick();
    void GroupCaptionClick(const std::string& name);

protected:
    TOBilansForm(Annex annex, QWidget* parent);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct AmountEdits {
        const BalancePosition* position = nullptr;
        QLineEdit* start = nullptr;
        QLineEdit* end = nullptr;
    };
    struct Group {
        QToolButton* caption = nullptr;
        QWidget* body = nullptr;
        const SectionGroup* def = nullptr;
    };
    struct FormulaRow {
        std::int64_t rowId = 0;
        int row = 0;
        std::string formula;
    };

    void FormCreate();
    void FormShow();
    void FormClose();
    void FormResize();
    void BuildFrame();
    void BuildAmountPage(QWidget* page);
    void BuildFormulaPage(QWidget* page);
    void LoadFormulaRows();
    void ShowRecords();
    void ShowColumn(bool yearEnd);

    // The amount edits in reading order (start, end of each stored row).
    QLineEdit* NextInReadingOrder(QLineEdit* edit) const;
    // Stores the edit's text into its record; then, for an item of an annex-5
    // check, raises the parent and returns its edit to focus (nullptr otherwise).
    // A text that is no amount, or one beyond what the tables hold, is said, kept in
    // its edit (listed in refusedEdits_) and the edit itself is returned.
    QLineEdit* LeaveAmountEdit(QLineEdit* edit);
    // Stores every amount edit whose text differs from its record; false, with the
    // refusal said and the edit focused, while one holds a text it cannot store.
    bool AmountEditsStored();
    // Both of the above: the amounts page first, then the introduction.
    bool EditsStored();
    bool AmountKey(QLineEdit* edit, QKeyEvent* key);
    bool CalculatedKey(QKeyEvent* key);
    void WriteRecord(bool yearEnd);
    void SaveFormula();
    void ShowFormulaOfCurrentRow();

    Annex annex_;
    bool loaded_ = false;
    std::unique_ptr<qz::data::ClientDataSet> cdsDll_;
    std::string yearFolder_;
    BalanceAmounts yearEnd_, yearStart_;
    std::vector<AmountEdits> edits_;                 // display order, check subtotals included
    std::vector<QLineEdit*> readingOrder_;           // stored rows' edits
    std::map<QLineEdit*, const BalancePosition*> positionOf_;
    std::map<QLineEdit*, bool> columnOf_;            // true: year end
    std::set<QLineEdit*> refusedEdits_;
    std::map<std::string, std::size_t, std::less<>> editIndex_;
    std::map<std::string, Group, std::less<>> groups_;
    std::vector<QWidget*> resizedMemos_;
    std::vector<QWidget*> movingEdits_;
    std::vector<FormulaRow> formulaRows_;
    QWidget* introPage_ = nullptr;
    QWidget* amountPage_ = nullptr;
    qz::report::Document lastPrintout_;
    bool closed_ = false;
    bool savingFormula_ = false;
};

class TOBilansInneZal1 : public TOBilansForm {
    Q_OBJECT
public:
    explicit TOBilansInneZal1(QWidget* parent = nullptr) : TOBilansForm(Annex::Other, parent) {}
};
class TOBilansMikroZal4 : public TOBilansForm {
    Q_OBJECT
public:
    explicit TOBilansMikroZal4(QWidget* parent = nullptr) : TOBilansForm(Annex::Micro, parent) {}
};
class TOBilansMaleZ5 : public TOBilansForm {
    Q_OBJECT
public:
    explicit TOBilansMaleZ5(QWidget* parent = nullptr) : TOBilansForm(Annex::Small, parent) {}
};
class TOBilansOPZal6 : public TOBilansForm {
    Q_OBJECT
public:
    explicit TOBilansOPZal6(QWidget* parent = nullptr) : TOBilansForm(Annex::NonProfit, parent) {}
};

// The window of an annex.
std::unique_ptr<TOBilansForm> MakeBalanceForm(Annex annex, QWidget* parent);
// Opens the window of the annex number (1, 4, 5, 6) modally through the dialog
// port. False for another number; true otherwise, also when the window could
// not be loaded (reported).
bool RunBalanceForm(int annexNumber, QWidget* parent);

}  // namespace qz::statements
