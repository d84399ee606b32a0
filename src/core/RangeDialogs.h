#pragma once
// The period and account-range questions of the bookkeeping program, on the
// working context: ShowDateRangeDialog (DateFrom/DateTo/DialogConfirmed),
// SetLastDayOfMonth (LastDayOfMonth) and the account-range dialog TOKotaOdDo
// (AccountFrom/AccountTo/DaysPastDue).
#include <optional>
#include <string>

#include <QDialog>

#include "shared/DateRange.h"

class QGroupBox;
class QLineEdit;
class QPushButton;

namespace qz::core {

// The working context's short-date layout (DateOrderIsYmd, DateSeparator).
qz::shared::ShortDate ContextShortDate();

// Asks for a period (mode 0) or one date (mode 1) with the caption in
// DialogText; the proposal starts on January 1 when startOfYear is set. Sets
// DialogConfirmed, DateFrom and DateTo ("yyyy-mm-dd" or empty).
void ShowDateRangeDialog(const std::string& caption, int mode, bool startOfYear);

// LastDayOfMonth := "28".."31" for the month (1..12) of the year.
void SetLastDayOfMonth(int month, int year);

// --- Account range -------------------------------------------------------------
// The answer read from the dialog's fields when it closes. days is empty when
// the days text is not a number (the conversion error is then reported and the
// dialog stays open); an empty days text gives 0.
struct AccountRangeAnswer {
    std::string accountFrom;
    std::string accountTo;
    std::optional<double> days;
    std::string error;  // the conversion error's text when days is empty
};
// Account texts without leading and trailing blanks; the days text read as a
// number in the system's format ("," or "." as the decimal mark).
AccountRangeAnswer ReadAccountRange(const std::string& fromText, const std::string& toText,
                                    const std::string& daysText);

// The account-range form ("Zakres szukania"). Created by the caller after it has
// set DialogText, AccountFrom, AccountTo and ReportCode; however it closes, it
// writes AccountFrom, AccountTo and DaysPastDue back (no DialogConfirmed).
class TOKotaOdDo : public QDialog {
    Q_OBJECT
public:
    explicit TOKotaOdDo(QWidget* parent = nullptr);

    QLineEdit* cxFromKonto() const { return from_; }
    QLineEdit* cxToKonto() const { return to_; }
    QLineEdit* cxEdit1() const { return days_; }
    QGroupBox* GrIloscDni() const { return daysGroup_; }
    QPushButton* OkBtn() const { return okBtn_; }

    // Writes the fields into the working context; false (and the error box)
    // when the days text is not a number: the dialog then stays open.
    bool StoreAnswer();
    // True once the answer has been written (the dialog closed).
    bool Stored() const { return stored_; }

public slots:
    void OkBtnClick();

protected:
    void done(int r) override;

private:
    QGroupBox* msgLab_ = nullptr;
    QLineEdit* from_ = nullptr;
    QLineEdit* to_ = nullptr;
    QGroupBox* daysGroup_ = nullptr;
    QLineEdit* days_ = nullptr;
    QPushButton* okBtn_ = nullptr;
    bool stored_ = false;
};

// Creates TOKotaOdDo, shows it modally through the dialog port and frees it;
// the answer is in AccountFrom, AccountTo and DaysPastDue.
void RunAccountRangeDialog();

}  // namespace qz::core
