/*
 * Lets the user enter an account range, runs the analysis statement for it and shows sixteen sums
 * with a printed preview. The constructor takes the mode and the period from the shared working
 * context, and done or the destructor writes that period back, since the run works on the same
 * context. A run goes through OKBtnClick: it builds an AnalysisRequest, hands it to
 * RunAnalysisSteps, keeps the outcome in last_, then fills the sum fields and opens the preview.
 * eventFilter drives the two range edits: moving on, formatting by the account masks and filling
 * in empty bounds.
 */
#include "settlements/TOAnalitH.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/SharedProcedures.h"
#include "core/WebLinks.h"
#include "platform/ui/InputRules.h"

namespace qz::settlements {

using qz::core::Ctx;

namespace {
// Label i stands beside fields 2i+1 (WN) and 2i+2 (MA), so the order must follow the numbering of
// columns.c: "Suma : Konto  490", at index 6, heads C13 and C14.
const char* kSumLabels[8] = {"Suma : BO",
                             "Suma : Początek m-ca",
                             "Suma : MIESIĘCZNA",
                             "RAZEM : ROK (bez BO)",
                             "RAZEM :  NARASTAJĄCO  ",
                             "Suma : Konta (4..469)              ",
                             "Suma : Konto  490",
                             "Suma : Konta (5... )"};

QString AmountText(double v) { return QString::fromStdString(qz::core::FormatAmountGrouped(v)).trimmed(); }
}  // namespace

TOAnalitH::TOAnalitH(qz::core::TDM& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
    auto& c = Ctx();
    mode_ = c.ReportCode;
    setObjectName("TOAnalitH");
    setWindowTitle("ANALITYKA kont");

    auto* root = new QVBoxLayout(this);
    auto* range = new QHBoxLayout;
    EdtOdKonta = new QLineEdit;
    EdtOdKonta->setObjectName("EdtOdKonta");
    EdtDoKonta = new QLineEdit;
    EdtDoKonta->setObjectName("EdtDoKonta");
    for (QLineEdit* e : {EdtOdKonta, EdtDoKonta}) {
        e->setMaxLength(20);
        e->setProperty("qzOwnKeys", true);
        qz::ui::SetCapitals(e);
        e->installEventFilter(this);
    }
    range->addWidget(new QLabel("Od konta"));
    range->addWidget(EdtOdKonta);
    range->addWidget(new QLabel("Do konta"));
    range->addWidget(EdtDoKonta);
    root->addLayout(range);

    auto* sums = new QGridLayout;
    sums->addWidget(new QLabel("WN"), 0, 1);
    sums->addWidget(new QLabel("MA"), 0, 2);
    for (int i = 0; i < 8; ++i) {
        sums->addWidget(new QLabel(QString::fromUtf8(kSumLabels[i])), i + 1, 0);
        for (int k = 0; k < 2; ++k) {
            auto* f = new QLineEdit;
            f->setReadOnly(true);
            f->setAlignment(Qt::AlignRight);
            // Row i and side k give number 2i+1+k: the first row is C01 and C02, the last C15 and
            // C16. Slot 0 of SumFields stays null, so loops over it start at 1.
            f->setObjectName(QString("C%1").arg(2 * i + 1 + k, 2, 10, QChar('0')));
            SumFields[2 * i + 1 + k] = f;
            sums->addWidget(f, i + 1, 1 + k);
        }
    }
    root->addLayout(sums);

    LabCzekaj = new QLabel(QString::fromUtf8("Proszę czekać ..."));
    LabCzekaj->setVisible(false);
    ProgressBar = new QProgressBar;
    ProgressBar->setVisible(false);
    root->addWidget(LabCzekaj);
    root->addWidget(ProgressBar);

    auto* buttons = new QHBoxLayout;
    OKBtn = new QPushButton("&Drukuj");
    ZakonczBtn = new QPushButton(QString::fromUtf8("&Zakończ"));
    PomocBtn = new QPushButton("&Pomoc");
    for (QPushButton* b : {OKBtn, ZakonczBtn, PomocBtn}) {
        // QDialog would otherwise let Enter press one of these buttons.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    root->addLayout(buttons);
    connect(OKBtn, &QPushButton::clicked, this, &TOAnalitH::OKBtnClick);
    connect(ZakonczBtn, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    connect(PomocBtn, &QPushButton::clicked, this, &TOAnalitH::PomocBtnClick);

    // FormCreate: the period rules, the saved period, the caption and the range.
    ApplyPeriodRules(mode_, c);
    // Taken after ApplyPeriodRules, so closing the window puts back the period as that call left
    // it in the context.
    savedFrom_ = c.DateFrom;
    savedTo_ = c.DateTo;
    setWindowTitle(QString::fromStdString(AnalysisCaption(mode_, c, savedFrom_, savedTo_)));
    masks_ = qz::core::MaskGroups::Load(YearFolderOf(c, c.CurrentYear));
    if (dm_.cdsKontaT.Active() && dm_.cdsKontaT.HasIndex("Symbol")) dm_.cdsKontaT.SetIndexName("Symbol");
    EdtOdKonta->setText(QString::fromStdString(c.AccountFrom));
    EdtDoKonta->setText(QString::fromStdString(c.AccountTo));
    if (c.RunAnalysisAtOnce) {
        // Cleared before the run, so the next window does not start by itself as well. The run
        // happens inside the constructor, hence this block comes last: it needs the widgets, the
        // masks and the saved period.
        c.RunAnalysisAtOnce = false;
        EdtOdKonta->setEnabled(false);
        EdtDoKonta->setEnabled(false);
        OKBtnClick();
    } else {
        EdtOdKonta->setEnabled(true);
        EdtOdKonta->setFocus();
    }
}

TOAnalitH::~TOAnalitH() {
    if (!restored_) {
        Ctx().DateFrom = savedFrom_;
        Ctx().DateTo = savedTo_;
    }
}

// Accept and reject both end here. The period is put back before the dialog finishes, so code
// waiting on it sees the restored dates; restored_ then keeps the destructor from writing them
// again over a period changed since.
void TOAnalitH::done(int result) {
    Ctx().DateFrom = savedFrom_;
    Ctx().DateTo = savedTo_;
    restored_ = true;
    QDialog::done(result);
}

void TOAnalitH::OKBtnClick() {
    auto& c = Ctx();
    LabCzekaj->setVisible(true);
    ProgressBar->setVisible(true);
    ProgressBar->setValue(0);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    OKBtn->setEnabled(false);
    AnalysisRequest r;
    r.mode = mode_;
    r.accountFrom = NormalizedAccountFrom(EdtOdKonta->text().toStdString());
    r.accountTo = NormalizedAccountTo(EdtDoKonta->text().toStdString());
    r.savedFrom = savedFrom_;
    r.savedTo = savedTo_;
    r.chart = dm_.cdsKontaT.Active() ? &dm_.cdsKontaT : nullptr;
    // The entries are read as they come: without a count the bar only shows work.
    r.progress = [this](int done, int total) {
        // QProgressBar draws a range of 0 to 0 as a busy bar. With total 200 and done 50 it stands
        // at a quarter.
        if (total <= 0) ProgressBar->setRange(0, 0);
        else ProgressBar->setRange(0, total);
        ProgressBar->setValue(done);
    };
    dm_.cdsKontaT.DisableControls();
    // Undoes the preparations on leaving the method, also when a step throws; otherwise the
    // chart's controls would stay disabled and the wait cursor would remain. It is destroyed only
    // after PreviewAnalysis returns. A range fixed by an immediate run has its edits disabled, so
    // it gets no focus.
    struct Finish {
        TOAnalitH& w;
        ~Finish() {
            w.dm_.cdsKontaT.EnableControls();
            QApplication::restoreOverrideCursor();
            w.LabCzekaj->setVisible(false);
            w.ProgressBar->setVisible(false);
            w.OKBtn->setEnabled(true);
            if (w.EdtOdKonta->isEnabled()) w.EdtOdKonta->setFocus();
        }
    } finish{*this};
    // The assignment happens only when the steps return, so a run that throws leaves the previous
    // outcome and ran_ as they were.
    last_ = RunAnalysisSteps(r, c);
    ran_ = true;
    ShowSums();
    PreviewAnalysis(last_, c);
}

void TOAnalitH::ShowSums() {
    for (int i = 1; i <= 16; ++i) SumFields[i]->setText(AmountText(last_.columns.c[i]));
}

void TOAnalitH::PomocBtnClick() { qz::core::OpenHelpTopic("WydrukiKsiegowe.html"); }

bool TOAnalitH::eventFilter(QObject* watched, QEvent* event) {
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (!edit || (edit != EdtOdKonta && edit != EdtDoKonta)) return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        const bool next = (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || k->key() == Qt::Key_Down) &&
                          !(k->modifiers() & Qt::AltModifier);
        if (next) {
            if (edit == EdtOdKonta) {
                EdtDoKonta->setFocus();
            } else {
                // The focus is still in this edit, so the FocusOut branch has not filled the empty
                // bound yet; the run would otherwise read an empty text.
                if (EdtDoKonta->text().isEmpty()) EdtDoKonta->setText(FullRangeTo);
                OKBtnClick();
            }
            return true;
        }
    } else if (event->type() == QEvent::KeyRelease) {
        // Formatting waits for the key's release, when the edit already holds the typed character.
        // Both edits share masks_ and keptMask_.
        const std::string text = edit->text().toStdString();
        const std::string shown = qz::core::FormatAccountMaskInput(text, masks_, keptMask_);
        if (shown != text) {
            // The caret moves by the change in length: at 3 in "201", a result of "201-" puts it
            // at 4. When the text gets shorter the unsigned difference wraps, and the cast makes
            // it negative again.
            const int caret = edit->cursorPosition() + static_cast<int>(shown.size() - text.size());
            edit->setText(QString::fromStdString(shown));
            edit->setCursorPosition(caret);
        }
    } else if (event->type() == QEvent::FocusOut) {
        // An empty bound means the full range on its side. The event still goes on to the edit,
        // which needs it for its own focus handling.
        if (edit->text().isEmpty()) edit->setText(edit == EdtOdKonta ? FullRangeFrom : FullRangeTo);
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace qz::settlements
