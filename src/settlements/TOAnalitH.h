#pragma once
// The account analysis window "ANALITYKA kont": the account range, "&Drukuj"
// (the statement of the mode in ReportCode for the period DateFrom..DateTo),
// the summary sums of the last run, "&Zakończ" and "&Pomoc". With
// RunAnalysisAtOnce set it runs while it is created, its range fixed.
#include <memory>
#include <string>

#include <QDialog>

#include "core/AccountMasks.h"
#include "core/DataModule.h"
#include "settlements/AccountAnalysis.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace qz::settlements {

class TOAnalitH : public QDialog {
    Q_OBJECT
public:
    explicit TOAnalitH(qz::core::TDM& dm, QWidget* parent = nullptr);
    ~TOAnalitH() override;

    QLineEdit* EdtOdKonta = nullptr;
    QLineEdit* EdtDoKonta = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* ZakonczBtn = nullptr;
    QPushButton* PomocBtn = nullptr;
    QLabel* LabCzekaj = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QLineEdit* SumFields[17] = {};  // C01..C16 at 1..16

    int Mode() const { return mode_; }
    // The last run's results (empty before the first).
    const AnalysisOutcome& LastRun() const { return last_; }
    bool HasRun() const { return ran_; }

public slots:
    // "&Drukuj": runs the statement and shows its printout.
    void OKBtnClick();
    void PomocBtnClick();

protected:
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowSums();
    qz::core::TDM& dm_;
    int mode_;
    std::string savedFrom_, savedTo_;
    qz::core::MaskGroups masks_;
    int keptMask_ = 0;
    AnalysisOutcome last_;
    bool ran_ = false;
    bool restored_ = false;
};

}  // namespace qz::settlements
