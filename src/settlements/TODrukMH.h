#pragma once
// The window of the cash report (ReportCode 156) and the bank statement (157):
// the account, the report's number, the start and end day of the working month,
// and "&Drukuj", which builds the report and shows its printout; the window
// stays open for another print until "&Zakończ".
#include <string>

#include <QDialog>

#include "core/AccountMasks.h"
#include "settlements/CashReport.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace qz::settlements {

// The end day as it is left: one character gets a leading "0"; a day past the
// month's last day (compared as text) becomes that last day. LastDayOfMonth of
// the working context is set for the month.
std::string NormalizedEndDay(const std::string& day, int month, int year);

// The print command's data steps over the working context: AccountFrom from the
// account field (blanks removed; "-" alone stands for the cash or bank prefix),
// DateFrom and DateTo from the days, the report built, the no-data box, the
// question for a closing balance on the MA side, ReportTitle. True when the
// printout is to be shown.
// `built` runs once the report is built, before any message (the window ends
// its wait display there).
bool PrepareCashPrint(int reportCode, const std::string& accountField, const std::string& numberField,
                      const std::string& startDay, const std::string& endDay, qz::core::WorkingContext& c,
                      CashReport& report, const std::function<void(int, int)>& progress = {},
                      const std::function<void()>& built = {});

class TODrukMH : public QDialog {
    Q_OBJECT
public:
    explicit TODrukMH(QWidget* parent = nullptr);

    QLineEdit* EdtKonto = nullptr;
    QLineEdit* EdtNumer = nullptr;
    QLineEdit* EdtDzienOd = nullptr;
    QLineEdit* EdtDzienDo = nullptr;
    QLineEdit* EdtMiesiac = nullptr;
    QLineEdit* EdtRok = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* ZakonczBtn = nullptr;
    QPushButton* PomocBtn = nullptr;
    QLabel* LabCzekaj = nullptr;
    QProgressBar* ProgressBar = nullptr;

    int Code() const { return code_; }
    const CashReport& LastReport() const { return report_; }

public slots:
    void OKBtnClick();
    void PomocBtnClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LeaveEndDay();
    int code_;
    qz::core::MaskGroups masks_;
    int keptMask_ = 0;
    CashReport report_;
};

}  // namespace qz::settlements
