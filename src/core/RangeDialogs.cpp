/*
 * Asks for a period or an account range and exchanges the values with the working context, which
 * supplies the proposals and receives the answers. The period question builds a request, runs the
 * shared date dialog and copies its answer back. The account dialog fills its fields in the
 * constructor and writes them back through StoreAnswer, which done calls before letting the dialog
 * close. ReadAccountRange does the parsing apart from the widgets.
 */
#include "core/RangeDialogs.h"

#include <cstdlib>

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/WorkingContext.h"
#include "platform/ui/Application.h"
#include "platform/ui/DialogPort.h"
#include "platform/ui/InputRules.h"
#include "shared/DateRangeDialog.h"
#include "shared/TypedAmount.h"

namespace qz::core {

// An empty separator in the context falls back to "-", so the layout has one in either case.
qz::shared::ShortDate ContextShortDate() {
    const WorkingContext& c = Ctx();
    qz::shared::ShortDate f;
    f.yearFirst = c.DateOrderIsYmd;
    f.separator = c.DateSeparator.empty() ? std::string("-") : c.DateSeparator;
    return f;
}

void ShowDateRangeDialog(const std::string& caption, int mode, bool startOfYear) {
    WorkingContext& c = Ctx();
    c.DialogText = caption;
    qz::shared::DateRangeRequest q;
    q.caption = caption;
    q.mode = mode;
    q.startOfYear = startOfYear;
    q.format = ContextShortDate();
    q.currentYearText = c.CurrentYearText;
    q.currentMonthText = c.CurrentMonthText;
    q.todayIso = c.TodayIso;
    q.dateFrom = c.DateFrom;
    // The proposal ends on the last day of the current month, as LastDayOfMonth tells.
    SetLastDayOfMonth(std::atoi(c.CurrentMonthText.c_str()), std::atoi(c.CurrentYearText.c_str()));
    qz::shared::TDataQueryDlgH dialog(q);
    const qz::shared::DateRangeAnswer a = qz::shared::RunDateQuery(dialog);
    // The dates are copied back whether or not the question was confirmed, so a caller has to test
    // DialogConfirmed before using them.
    c.DialogConfirmed = a.confirmed;
    c.DateFrom = a.dateFrom;
    c.DateTo = a.dateTo;
}

void SetLastDayOfMonth(int month, int year) { Ctx().LastDayOfMonth = qz::shared::LastDayOfMonthText(month, year); }

// --- Account range -------------------------------------------------------------

namespace {

std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(' ');
    return s.substr(b, e - b + 1);
}

// Upper case, three digits, the fixed "-", then 16 letters or digits, each optional.
const char* const kAccountMask = ">999-NNNNNNNNNNNNNNNN; ";

}  // namespace

// Blank days text gives 0 days and no error, while "1,2,3" leaves days empty and sets error to
// "'1,2,3' nie jest poprawną liczbą". The account texts are filled in either case.
AccountRangeAnswer ReadAccountRange(const std::string& fromText, const std::string& toText,
                                    const std::string& daysText) {
    AccountRangeAnswer a;
    a.accountFrom = Trim(fromText);
    a.accountTo = Trim(toText);
    const std::string days = Trim(daysText);
    if (days.empty()) {
        a.days = 0.0;
        return a;
    }
    // Read as a typed amount is: "1e5", "nan" or "1,2,3" are no number of days.
    const qz::shared::TypedAmount v = qz::shared::ReadTypedAmount(days);
    if (v.Ok()) a.days = v.value;
    else a.error = "'" + days + "' nie jest poprawną liczbą";
    return a;
}

TOKotaOdDo::TOKotaOdDo(QWidget* parent) : QDialog(parent) {
    setObjectName("TOKotaOdDo");
    setWindowTitle("Zakres szukania");
    const WorkingContext& c = Ctx();
    msgLab_ = new QGroupBox(QString::fromStdString(c.DialogText), this);
    msgLab_->setObjectName("MsgLab");
    auto* form = new QFormLayout(msgLab_);
    from_ = new QLineEdit(msgLab_);
    from_->setObjectName("cxFromKonto");
    to_ = new QLineEdit(msgLab_);
    to_->setObjectName("cxToKonto");
    for (QLineEdit* e : {from_, to_}) e->setInputMask(kAccountMask);
    from_->setText(QString::fromStdString(c.AccountFrom));
    to_->setText(QString::fromStdString(c.AccountTo));
    form->addRow("Od", from_);
    form->addRow("Do", to_);

    daysGroup_ = new QGroupBox("Ilość dni od terminu płatności", this);
    daysGroup_->setObjectName("GrIloscDni");
    days_ = new QLineEdit("120", daysGroup_);
    days_->setObjectName("cxEdit1");
    // Digits, Backspace, "," and "-"; every other character is dropped.
    qz::ui::SetInputRule(days_, [](const std::string& ch) {
        qz::ui::CharVerdict v;
        v.text = ch;
        if (ch.size() != 1 || !((ch[0] >= '0' && ch[0] <= '9') || ch[0] == ',' || ch[0] == '-')) v.refused = true;
        return v;
    });
    (new QVBoxLayout(daysGroup_))->addWidget(days_);
    // The days field is hidden for other report codes but keeps its "120", so StoreAnswer then
    // sets DaysPastDue to 120.
    daysGroup_->setVisible(c.ReportCode == 146);

    okBtn_ = new QPushButton("&Dalej", this);
    okBtn_->setObjectName("OkBtn");
    // Without auto-default, Enter in one of the fields does not press this button and close the
    // dialog.
    okBtn_->setAutoDefault(false);
    connect(okBtn_, &QPushButton::clicked, this, &TOKotaOdDo::OkBtnClick);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okBtn_);
    auto* main = new QVBoxLayout(this);
    main->addWidget(msgLab_);
    main->addWidget(daysGroup_);
    main->addLayout(buttons);
}

bool TOKotaOdDo::StoreAnswer() {
    // displayText keeps the mask's unfilled positions as spaces. "201-AB" arrives padded to 20
    // characters and is trimmed back to "201-AB"; a field left blank reads as "-".
    const AccountRangeAnswer a = ReadAccountRange(from_->displayText().toStdString(), to_->displayText().toStdString(),
                                                  days_->text().toStdString());
    WorkingContext& c = Ctx();
    // The accounts are written before the days are checked, so they reach the context even when
    // this returns false.
    c.AccountFrom = a.accountFrom;
    c.AccountTo = a.accountTo;
    // This tests whether the optional holds a number, not whether the number is zero; 0 days is a
    // valid answer.
    if (!a.days) {
        qz::ui::ReportUncaughtError(a.error);
        return false;
    }
    c.DaysPastDue = *a.days;
    stored_ = true;
    return true;
}

void TOKotaOdDo::OkBtnClick() { accept(); }

// OK, Escape and the window's close button all end here, so leaving the dialog by any of them
// stores the fields. Bad days text therefore blocks cancelling as well as accepting.
void TOKotaOdDo::done(int r) {
    if (!StoreAnswer()) return;  // the dialog stays open with the values typed
    QDialog::done(r);
}

void RunAccountRangeDialog() {
    TOKotaOdDo dialog;
    qz::ui::Dialogs().RunModal(dialog);
    // Covers a modal run that returns without done having stored the fields; callers find the
    // accounts in the context in that case too.
    if (!dialog.Stored()) dialog.StoreAnswer();
}

}  // namespace qz::core
