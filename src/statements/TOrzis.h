#pragma once
// The income-statement windows: the five standalone statements (TOrzisKdr201d,
// TOrzisPdr201, TOrachwyn201c, TOrzisMDG, TOrzisOND) and the e-report income
// statement TOrzisZ1P of annexes 1, 4, 5 and 6. One window driven by the
// statement's description: the group grid with the lines of the current group
// under it, the edit panel of a line, "Import" (formulas), "Oblicz" (group
// arithmetic), the print menu and, for the standalone statements, the fixed
// structure view. Printing the e-report statement hands its amounts over to
// the annex's income-statement record.
#include <memory>
#include <string>
#include <vector>

#include <QDialog>

#include "platform/report/Document.h"
#include "platform/ui/BoundEdit.h"
#include "statements/Annex.h"
#include "statements/IncomeArithmetic.h"
#include "statements/IncomeForms.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTreeWidget;

namespace qz::statements {

class TOrzisForm : public QDialog {
    Q_OBJECT
public:
    TOrzisForm(IncomeStatement statement, QWidget* parent = nullptr);
    ~TOrzisForm() override;

    IncomeStatement Statement() const { return profile_.statement; }
    const IncomeFormProfile& Profile() const { return profile_; }
    // The tables were made (or found) and opened.
    bool Ready() const { return ready_; }
    bool EditMode() const { return editMode_; }
    // The e-report statement's amounts reached the annex's record in this opening.
    bool HandedOver() const { return handedOver_; }
    // The pages of the last printout shown.
    const qz::report::Document& LastPrintout() const { return printed_; }
    // The current group and line (symbols; "" when none).
    std::string CurrentGroup() const;
    std::string CurrentLine() const;
    bool SelectGroup(const std::string& symbol);
    bool SelectLine(const std::string& symbol);

    QPushButton *BtnEdytuj = nullptr, *ImportBtn = nullptr, *ObliczBtn = nullptr, *DrukujBtn = nullptr,
                *StruktBtn = nullptr, *PomocBtn = nullptr, *cxZakonczBtn = nullptr;
    QMenu* WDRMenu = nullptr;
    QTreeWidget *cxGrid1 = nullptr, *cxGrid2 = nullptr, *cxTreeView1 = nullptr;
    QGroupBox *Panel2 = nullptr, *LayStruktura = nullptr;
    QLineEdit *cxDBEditBO = nullptr, *cxDBEditROK = nullptr, *cxDBEditFormula = nullptr;
    QLabel* PleaseWait = nullptr;

public slots:
    void ImportBtnClick();
    void ObliczBtnClick();
    // A print-menu item: ReportCode := code, then the printout (and, for the
    // e-report statement's statement printout, the hand-over).
    void PrintItemClick(int code);
    void StruktBtnClick();
    void BtnEdytujClick();
    void EdycjaopisupodgrupyClick();
    // Stores what the edit panel holds into the line it was opened on and collapses it;
    // false when an amount was refused (said, the panel left open on its text).
    bool PostLineEdit();
    void PomocBtnClick();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LoadGroups(const std::string& keepGroup = {});
    void LoadLines(const std::string& keepLine = {});
    void ShowLine();
    // A line may be edited: annex 4's net result lines (group "G") may not.
    bool LineEditable(const std::string& line, const std::string& group) const;
    void OpenPanel(bool open);
    void ReportError(const std::exception& e);

    IncomeFormProfile profile_;
    std::string yearFolder_;
    std::vector<IncomeLine> allLines_;
    bool ready_ = false;
    // The line the edit panel was opened on: its editors are stored there.
    qz::ui::BoundEdit lineEdit_;
    // The group the line was opened under: the list returns to it when a move is refused.
    std::string lineGroup_;
    // An amount was refused in the event being handled (cleared when it ends).
    bool refusalSaid_ = false;
    bool editMode_ = false;
    bool handedOver_ = false;
    bool structureShown_ = false;
    bool formulaError_ = false;
    qz::report::Document printed_;
};

class TOrzisKdr201d : public TOrzisForm {
    Q_OBJECT
public:
    explicit TOrzisKdr201d(QWidget* parent = nullptr) : TOrzisForm(IncomeStatement::Calculation, parent) {}
};
class TOrzisPdr201 : public TOrzisForm {
    Q_OBJECT
public:
    explicit TOrzisPdr201(QWidget* parent = nullptr) : TOrzisForm(IncomeStatement::Comparative, parent) {}
};
class TOrachwyn201c : public TOrzisForm {
    Q_OBJECT
public:
    explicit TOrachwyn201c(QWidget* parent = nullptr) : TOrzisForm(IncomeStatement::Simplified, parent) {}
};
class TOrzisMDG : public TOrzisForm {
    Q_OBJECT
public:
    explicit TOrzisMDG(QWidget* parent = nullptr) : TOrzisForm(IncomeStatement::MicroBusiness, parent) {}
};
class TOrzisOND : public TOrzisForm {
    Q_OBJECT
public:
    explicit TOrzisOND(QWidget* parent = nullptr) : TOrzisForm(IncomeStatement::NonProfit, parent) {}
};
// The e-report income statement of an annex; annexes 1 and 5 take the variant
// of the year's introduction record (RZiS_v: 0 comparative, else calculation).
class TOrzisZ1P : public TOrzisForm {
    Q_OBJECT
public:
    TOrzisZ1P(Annex annex, QWidget* parent = nullptr);
};

// The standalone statement of a report code (200, 201, 209, 212, 213), shown
// modally for the working context's period; false for another code.
bool OpenIncomeStatement(int reportCode, QWidget* parent = nullptr);
// The e-report income statement of the annex, shown modally; true when its
// amounts were handed over to the annex's income-statement record.
bool OpenEReportIncomeStatement(Annex annex, QWidget* parent = nullptr);

}  // namespace qz::statements
