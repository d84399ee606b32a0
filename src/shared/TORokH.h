#pragma once
// The fiscal-year dialog "Okres rozliczeniowy": the company's year list, the
// accounting month and the print date. TORokH is the bookkeeping program's,
// TORokM the warehouse program's; both are this one form with the program's
// year-list rules. The period goes in and out through a PeriodContext.
#include <QDialog>
#include <vector>

#include "shared/YearList.h"

class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QWidget;

namespace qz::shared {

class TORokH : public QDialog {
    Q_OBJECT
public:
    TORokH(PeriodContext& context, QWidget* parent = nullptr) : TORokH(context, Program::Bookkeeping, parent) {}
    ~TORokH() override;

    // The rows shown, in key order, and the focused one (-1 when none).
    const std::vector<YearRow>& Rows() const { return rows_; }
    int FocusedRow() const;
    void FocusYear(int year);

    QTableWidget* cxGrid1DBTLataksT = nullptr;
    QGroupBox* LayLata = nullptr;
    QComboBox* cxCombMcKsieg = nullptr;
    QLabel* cxLabelFolder = nullptr;
    QWidget* LayRok = nullptr;
    QLineEdit* cxRok1 = nullptr;
    QGroupBox* LayData = nullptr;
    QDateEdit* cxDateEdit1 = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* NowyBtn = nullptr;
    QPushButton* KasujBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QLabel* NavigatorInfo = nullptr;

public slots:
    void FormCreate();
    void FormShow();
    void FormClose(int result);
    void cxGrid1DBTLataksTFocusedRecordChanged();
    void cxGrid1DBTLataksTDblClick();
    void cxGrid1DBTLataksTMouseDown();
    void cxGrid1DBTLataksTNavigatorButtonsButtonClick(int button);  // 0 first, 1 prior, 2 next, 3 last
    void cxGrid1DBTLataksTMouseWheelDown();
    void cxGrid1DBTLataksTMouseWheelUp();
    void NowyBtnClick();
    void cxRok1Exit();
    void KasujBtnClick();

protected:
    TORokH(PeriodContext& context, Program program, QWidget* parent);
    void showEvent(QShowEvent* e) override;
    void done(int r) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Reload(int focusYear);
    void BuildControls();

    PeriodContext& c_;
    const YearProgram& p_;
    std::vector<YearRow> rows_;
    bool navigatorClicked_ = false;
    bool closing_ = false;
};

// The warehouse program's fiscal-year dialog.
class TORokM : public TORokH {
    Q_OBJECT
public:
    explicit TORokM(PeriodContext& context, QWidget* parent = nullptr) : TORokH(context, Program::Warehouse, parent) {}
};

}  // namespace qz::shared
