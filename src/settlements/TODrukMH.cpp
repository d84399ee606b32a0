/*
 * Gathers an account, a report number and a day range within the working month, turns them into
 * working-context fields, builds the cash or bank report and shows its preview. The constructor
 * prefills the fields from the context; the print button and Enter on the end day both lead to
 * OKBtnClick, which tidies the fields and hands them to PrepareCashPrint. The working context is
 * the shared state: the account, dates, last day of the month, message text and report title all
 * pass through it, so each must be set before the call that reads it.
 */
#include "settlements/TODrukMH.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "core/RangeDialogs.h"
#include "core/SharedProcedures.h"
#include "core/WebLinks.h"
#include "core/WorkingContext.h"
#include "platform/os/Paths.h"
#include "platform/os/Text.h"
#include "platform/ui/MessagePort.h"

namespace qz::settlements {

using qz::core::Ctx;
using qz::core::WorkingContext;
using qz::ui::MessageKind;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// The message travels through the context, so caption and text have to be stored before
// ShowBufferedMessage is called. The result matters only for the yes/no kind; the notices ignore
// it.
bool Box(MessageKind kind, const std::string& caption, const std::string& text) {
    auto& c = Ctx();
    c.MessageCaption = caption;
    c.MessageText = text;
    return qz::core::ShowBufferedMessage(kind);
}

}  // namespace

// The zero is added before the comparison because the days compare as text: with a last day of
// "30", a bare "5" would sort after it and become "30", while "05" stays. "31" becomes "30", and
// an empty day stays empty.
std::string NormalizedEndDay(const std::string& day, int month, int year) {
    std::string d = day.size() == 1 ? "0" + day : day;
    // The call leaves its result in the context's LastDayOfMonth, so it must come before the read
    // below.
    qz::core::SetLastDayOfMonth(month, year);
    const std::string last = Ctx().LastDayOfMonth;
    if (d > last) d = last;
    return d;
}

bool PrepareCashPrint(int code, const std::string& accountField, const std::string& numberField,
                      const std::string& startDay, const std::string& endDay, WorkingContext& c, CashReport& report,
                      const std::function<void(int, int)>& progress, const std::function<void()>& built) {
    c.AccountFrom = qz::core::RemoveSpaces(accountField);
    if (c.AccountFrom == "-" || c.AccountFrom.empty()) c.AccountFrom = CashReportPrefix(code, c) + "-";
    // The dates are joined as text, year-month-day, so the days must already have two digits:
    // "2024", "03" and "01" give "2024-03-01". OKBtnClick pads them before it calls.
    c.DateFrom = c.CurrentYearText + "-" + c.CurrentMonthText + "-" + startDay;
    c.DateTo = c.CurrentYearText + "-" + c.CurrentMonthText + "-" + endDay;
    report = BuildCashReport(code, c, progress);
    if (built) built();
    // This box only informs. `print` stays true, so an empty period still goes on to the balance
    // test below.
    if (!report.HasLines())
        Box(MessageKind::WarningOk, "Uwaga !",
            "Brak danych w wybranym okresie.\r\r- Uruchom procedurę ponownie.\r- Zmień miesiąc rozliczeniowy lub "
            "konto.");
    bool print = true;
    // The limit lies just under one grosz: a balance of 0.01 raises the question, while a smaller
    // floating-point remainder does not.
    if (report.c[6] > 0.009)
        print = Box(MessageKind::WarningYesNo, "Uwaga BŁĄD !!!",
                    "Saldo końcowe po stronie MA większe od 0. \r\rCzy drukować raport roboczy ?");
    // The answer is also kept in the context. ReportTitle changes only when printing goes on, so a
    // refusal leaves the previous title in place.
    c.DialogConfirmed = print;
    if (print) c.ReportTitle = (code == 157 ? "WYCIĄG  BANKOWY  nr " : "RAPORT  KASOWY  nr ") + numberField;
    return print;
}

TODrukMH::TODrukMH(QWidget* parent) : QDialog(parent) {
    setObjectName("TODrukMH");
    auto& c = Ctx();
    // Any code other than 157 is treated as the cash report, so code_ holds one of two values.
    code_ = c.ReportCode == 157 ? 157 : 156;
    setWindowTitle(code_ == 157 ? "Wyciąg BANKOWY za wybrany okres" : "Raport KASOWY za wybrany okres");
    c.AccountFrom = CashReportPrefix(code_, c) + "-";
    masks_ = qz::core::MaskGroups::Load(qz::os::JoinPath(c.CompanyDataPath, c.CurrentYearText));

    auto* main = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    // A maxLength of 0 leaves the field at Qt's own limit. Each edit gets the event filter here,
    // which is what makes the key handling in eventFilter reach it.
    auto edit = [&](int row, const char* label, int maxLength) {
        auto* e = new QLineEdit(this);
        if (maxLength) e->setMaxLength(maxLength);
        grid->addWidget(new QLabel(QString::fromUtf8(label), this), row, 0);
        grid->addWidget(e, row, 1);
        e->installEventFilter(this);
        return e;
    };
    EdtKonto = edit(0, "Konto :", 20);
    EdtNumer = edit(1, "Numer raportu :", 25);
    EdtDzienOd = edit(2, "Od dnia :", 2);
    EdtDzienDo = edit(3, "Do dnia :", 2);
    EdtMiesiac = edit(4, "Miesiąc :", 0);
    EdtRok = edit(5, "Rok :", 0);
    EdtMiesiac->setReadOnly(true);
    EdtRok->setReadOnly(true);
    // The validator also accepts an empty field or a single digit; the leading zero is added
    // later, when the field is left or printing starts.
    const auto digits = new QRegularExpressionValidator(QRegularExpression("[0-9]{0,2}"), this);
    EdtDzienOd->setValidator(digits);
    EdtDzienDo->setValidator(digits);
    main->addLayout(grid);
    LabCzekaj = new QLabel(QString::fromUtf8("Proszę czekać ..."), this);
    LabCzekaj->hide();
    ProgressBar = new QProgressBar(this);
    ProgressBar->hide();
    main->addWidget(LabCzekaj);
    main->addWidget(ProgressBar);
    auto* buttons = new QHBoxLayout;
    OKBtn = new QPushButton("&Drukuj", this);
    ZakonczBtn = new QPushButton(QString::fromUtf8("&Zakończ"), this);
    PomocBtn = new QPushButton("&Pomoc", this);
    buttons->addWidget(OKBtn);
    buttons->addWidget(ZakonczBtn);
    buttons->addWidget(PomocBtn);
    main->addLayout(buttons);
    connect(OKBtn, &QPushButton::clicked, this, &TODrukMH::OKBtnClick);
    connect(ZakonczBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(PomocBtn, &QPushButton::clicked, this, &TODrukMH::PomocBtnClick);
    // textEdited fires for typing but not for setText, so writing the capitals back does not call
    // this handler again. The caret is put back because setText moves it to the end.
    connect(EdtKonto, &QLineEdit::textEdited, this, [this](const QString& t) {
        const QString upper = t.toUpper();
        if (upper != t) {
            const int caret = EdtKonto->cursorPosition();
            EdtKonto->setText(upper);
            EdtKonto->setCursorPosition(caret);
        }
    });
    connect(EdtNumer, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (t.toUpper() != t) {
            const int caret = EdtNumer->cursorPosition();
            EdtNumer->setText(t.toUpper());
            EdtNumer->setCursorPosition(caret);
        }
    });

    EdtKonto->setText(Q(c.AccountFrom));
    EdtNumer->setText("<.....>");
    EdtDzienOd->setText("01");
    qz::core::SetLastDayOfMonth(c.CurrentMonth, c.CurrentYear);
    EdtDzienDo->setText(Q(c.LastDayOfMonth));
    EdtMiesiac->setText(Q(qz::core::MonthName(c.CurrentMonth)));
    EdtRok->setText(Q(c.CurrentYearText));
}

void TODrukMH::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    EdtNumer->setFocus();
    // With the placeholder selected, the first key typed replaces it.
    EdtNumer->selectAll();
}

// The month comes from the context, since the read-only month field shows a name and not a number.
void TODrukMH::LeaveEndDay() {
    const auto& c = Ctx();
    const std::string d = NormalizedEndDay(S(EdtDzienDo->text()), std::atoi(c.CurrentMonthText.c_str()),
                                           std::atoi(c.CurrentYearText.c_str()));
    EdtDzienDo->setText(Q(d));
}

// Enter and Down move forward through the four editable fields, Up moves back, and Enter on the
// last one prints. Handled keys return true, so Enter does not also reach the dialog's default
// button.
bool TODrukMH::eventFilter(QObject* watched, QEvent* event) {
    auto* e = qobject_cast<QLineEdit*>(watched);
    if (!e) return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        const bool alt = k->modifiers() & Qt::AltModifier;
        const bool next = !alt && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || k->key() == Qt::Key_Down);
        const bool back = !alt && k->key() == Qt::Key_Up;
        if (next) {
            if (e == EdtKonto) EdtNumer->setFocus();
            else if (e == EdtNumer) EdtDzienOd->setFocus();
            else if (e == EdtDzienOd) EdtDzienDo->setFocus();
            else if (e == EdtDzienDo) {
                LeaveEndDay();
                OKBtnClick();
            }
            return true;
        }
        if (back) {
            if (e == EdtNumer) EdtKonto->setFocus();
            else if (e == EdtDzienOd) EdtNumer->setFocus();
            else if (e == EdtDzienDo) EdtDzienOd->setFocus();
            return true;
        }
    } else if (event->type() == QEvent::KeyRelease && e == EdtKonto) {
        // Key release is used because the edit already contains the typed character by then.
        // keptMask_ is handed in again on each call, so it has to live as long as the window.
        const std::string text = S(EdtKonto->text());
        const std::string shown = qz::core::FormatAccountMaskInput(text, masks_, keptMask_);
        if (shown != text) {
            // The caret shifts by the change in length: if the mask adds one character, caret 5
            // becomes 6. When the text gets shorter, the unsigned difference wraps and the cast to
            // int makes it negative again.
            const int caret = EdtKonto->cursorPosition() + static_cast<int>(shown.size() - text.size());
            EdtKonto->setText(Q(shown));
            EdtKonto->setCursorPosition(caret);
        }
    } else if (event->type() == QEvent::FocusOut) {
        if (e == EdtDzienOd && EdtDzienOd->text().size() == 1) EdtDzienOd->setText("0" + EdtDzienOd->text());
        if (e == EdtDzienDo) LeaveEndDay();
    }
    return QDialog::eventFilter(watched, event);
}

void TODrukMH::OKBtnClick() {
    auto& c = Ctx();
    LabCzekaj->show();
    ProgressBar->show();
    OKBtn->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::string account = qz::core::RemoveSpaces(S(EdtKonto->text()));
    if (account == "-" || account.empty()) {
        account = CashReportPrefix(code_, c) + "-";
        EdtKonto->setText(Q(account));
    }
    // The padding is repeated here because this public slot can run without the fields having lost
    // focus.
    if (EdtDzienOd->text().size() == 1) EdtDzienOd->setText("0" + EdtDzienOd->text());
    LeaveEndDay();
    bool waiting = true;
    // The flag makes this run once, although it is called from the `built` callback, the catch
    // block and the normal path. Override cursors are stacked, so a second restore could remove
    // one set elsewhere.
    auto endWait = [&] {
        if (!waiting) return;
        waiting = false;
        LabCzekaj->hide();
        ProgressBar->hide();
        QApplication::restoreOverrideCursor();
    };
    bool print = false;
    try {
        print = PrepareCashPrint(
            code_, account, S(EdtNumer->text()), S(EdtDzienOd->text()), S(EdtDzienDo->text()), c, report_,
            [this](int done, int total) {
                // A maximum of 0 would turn the bar into Qt's busy indicator, hence at least 1.
                ProgressBar->setMaximum(std::max(total, 1));
                ProgressBar->setValue(done);
            },
            endWait);
    } catch (const std::exception& e) {
        // The wait display ends before the box opens, so the message does not appear under a wait
        // cursor. `print` is still false here and no preview follows.
        endWait();
        Box(MessageKind::WarningOk, "Uwaga !", e.what());
    }
    endWait();
    if (print) PreviewCashReport(report_, code_, c);
    OKBtn->setEnabled(true);
}

void TODrukMH::PomocBtnClick() { qz::core::OpenHelpTopic("WydrukiKsiegowe.html"); }

}  // namespace qz::settlements
