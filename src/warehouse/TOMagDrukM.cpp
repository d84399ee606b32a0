/*
 * Drives the stock report dialog from the typed goods range to the print preview. The shared
 * warehouse context carries the period and range: RunStockReport140 sets them, the first show
 * copies them into the edits, and OblBtnClick writes the typed range back. The calculation fills
 * run_ and stores its layers in a work table. PrintStock then reads the layers from that table but
 * takes the summary from run_, so it has to follow a successful OblBtnClick, the order OKBtnClick
 * keeps.
 */
#include "warehouse/TOMagDrukM.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <unordered_map>

#include "core/SharedProcedures.h"
#include "core/WorkingContext.h"
#include "platform/data/ClientDataSet.h"
#include "platform/os/Launch.h"
#include "platform/os/Text.h"
#include "platform/report/Report.h"
#include "platform/ui/Application.h"
#include "platform/ui/DialogPort.h"
#include "warehouse/GoodsAnalytics.h"
#include "warehouse/MagDataModule.h"
#include "warehouse/MagMainCommands.h"
#include "warehouse/MagReportCommon.h"
#include "warehouse/MagTyp.h"

namespace qz::warehouse {

using qz::db::Value;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

std::string NoBlanks(const QString& s) { return qz::core::RemoveSpaces(s.toStdString()); }

// The goods names of the catalogue by symbol, letter case ignored.
std::unordered_map<std::string, std::string> GoodsNames() {
    // Keys are case-folded here, so a lookup has to fold its symbol the same way or it misses.
    // With the catalogue closed the map stays empty and each lookup reports an unknown symbol.
    std::unordered_map<std::string, std::string> names;
    auto& goods = AppDataModule().cdsKontaM;
    if (!goods.Active()) return names;
    // The clone is unfiltered and moved instead of the module's own dataset, so goods hidden by a
    // current filter still get a name and the module's cursor stays where it is.
    auto g = goods.CloneCursor();
    g->SetFiltered(false);
    const int symbol = g->FieldByName("SYMBOL").Index(), name = g->FieldByName("NAZWA").Index(),
              more = g->FieldByName("NAZWA_CD").Index();
    // emplace keeps the first entry: when two symbols differ just in letter case, the name of the
    // earlier row wins.
    for (g->First(); !g->Eof(); g->Next())
        names.emplace(qz::os::FoldCase(g->Fields(symbol).AsString()),
                      g->Fields(name).AsString() + " " + g->Fields(more).AsString());
    return names;
}

QString Amount(double v) { return Q(qz::core::FormatAmountGrouped(v)); }

}  // namespace

TOMagDrukM::TOMagDrukM(QWidget* parent) : QDialog(parent) {
    setObjectName("TOMagDrukM");
    setWindowTitle("VAROROR STANY kont");
    WarehouseContext& c = Mag();
    // Has to stay ahead of the caption. c is a reference, so the dates read below are those the
    // context holds after this check.
    CheckMagReportPeriod();
    setWindowTitle(Q("STANY VAROROROWE za okres  Od " + c.DateFrom + "   Do " + c.DateTo));

    auto* v = new QVBoxLayout(this);
    auto* range = new QGroupBox(Q("Zakres symboli towarów"), this);
    auto* g = new QGridLayout(range);
    // Takes the member pointer by reference and fills it. A pair uses two grid columns: with col =
    // 2 the label goes to column 2 and the edit to column 3.
    auto edit = [&](QLineEdit*& e, const char* name, const char* label, int row, int col, bool readOnly) {
        e = new QLineEdit(range);
        e->setObjectName(name);
        e->setReadOnly(readOnly);
        auto* l = new QLabel(Q(label), range);
        l->setBuddy(e);
        g->addWidget(l, row, col);
        g->addWidget(e, row, col + 1);
    };
    edit(cxEdit1, "cxEdit1", " Od", 0, 0, false);
    edit(cxEdit2, "cxEdit2", " Do", 0, 2, false);
    edit(cxEDataOd, "cxEDataOd", "Okres od", 1, 0, true);
    edit(cxEDataDo, "cxEDataDo", "do", 1, 2, true);
    cxEDataOd->setFocusPolicy(Qt::NoFocus);
    cxEDataDo->setFocusPolicy(Qt::NoFocus);
    // The limit also cuts text set by the program, so a longer AccountFrom or AllGoodsTo would be
    // shown shortened to 15 characters.
    cxEdit1->setMaxLength(15);
    cxEdit2->setMaxLength(15);
    // Routes the events of both range edits through eventFilter, which completes the range on
    // leaving a field and handles Enter.
    cxEdit1->installEventFilter(this);
    cxEdit2->installEventFilter(this);
    v->addWidget(range);

    ObrotyGroup = new QGroupBox(Q(c.PricesGross ? "Obroty-(BRUTTO)" : "Obroty-(NETTO)"), this);
    ObrotyGroup->setObjectName("ObrotyGroup");
    auto* t = new QGridLayout(ObrotyGroup);
    t->addWidget(new QLabel(Q("Zakupy-Przychód"), ObrotyGroup), 0, 1, Qt::AlignRight);
    t->addWidget(new QLabel(Q("Sprzedaż-Rozchód"), ObrotyGroup), 0, 2, Qt::AlignRight);
    // The two labels of a row are named from one stem: "Pocz" gives PoczWN and PoczMA.
    auto total = [&](QLabel*& wn, QLabel*& ma, const char* name, const char* caption, int row) {
        t->addWidget(new QLabel(Q(caption), ObrotyGroup), row, 0);
        wn = new QLabel(ObrotyGroup);
        wn->setObjectName(QString(name) + "WN");
        ma = new QLabel(ObrotyGroup);
        ma->setObjectName(QString(name) + "MA");
        t->addWidget(wn, row, 1, Qt::AlignRight);
        t->addWidget(ma, row, 2, Qt::AlignRight);
    };
    total(PoczWn, PoczMa, "Pocz", "Do początku okresu", 1);
    total(McWn, McMa, "Mc", "W okresie", 2);
    total(RokWn, RokMa, "Rok", "Razem od początku roku", 3);
    v->addWidget(ObrotyGroup);

    // The progress items keep their place while hidden, so the window does not jump.
    WaitLabel = new QLabel(Q(qz::ui::PleaseWait), this);
    WaitLabel->setObjectName("WaitLabel");
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName("ProgressBar1");
    for (QWidget* w : {static_cast<QWidget*>(WaitLabel), static_cast<QWidget*>(ProgressBar1)}) {
        QSizePolicy p = w->sizePolicy();
        p.setRetainSizeWhenHidden(true);
        w->setSizePolicy(p);
        w->setVisible(false);
        v->addWidget(w);
    }

    auto* b = new QHBoxLayout;
    PomocBtn = new QPushButton(Q("&Pomoc"), this);
    PomocBtn->setObjectName("PomocBtn");
    // In a QDialog push buttons are auto-default and can take Enter as a click. This is turned off
    // for all three buttons, as Enter in the range edits is handled by eventFilter.
    PomocBtn->setAutoDefault(false);
    OKBtn = new QPushButton(Q("&Drukuj"), this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setAutoDefault(false);
    CancelBtn = new QPushButton(Q("&Zakończ"), this);
    CancelBtn->setObjectName("CancelBtn");
    CancelBtn->setAutoDefault(false);
    b->addWidget(PomocBtn);
    b->addStretch();
    b->addWidget(OKBtn);
    b->addWidget(CancelBtn);
    v->addLayout(b);
    connect(OKBtn, &QPushButton::clicked, this, [this] { qz::ui::GuardedRun([this] { OKBtnClick(); }); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(PomocBtn, &QPushButton::clicked, this, &TOMagDrukM::PomocBtnClick);
    setTabOrder(cxEdit1, cxEdit2);
    setTabOrder(cxEdit2, OKBtn);
    // run_ has not been computed yet, so the labels start with the amounts of a fresh StockRun
    // instead of being blank.
    ShowTotals();
}

TOMagDrukM::~TOMagDrukM() = default;

void TOMagDrukM::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // A window can be shown more than once in its life. Without this guard a later show would
    // overwrite the typed range with the one in the context.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TOMagDrukM::FormShow() {
    const WarehouseContext& c = Mag();
    cxEdit1->setText(Q(c.AccountFrom));
    cxEdit2->setText(Q(c.AccountTo));
    cxEDataOd->setText(Q(c.DateFrom));
    cxEDataDo->setText(Q(c.DateTo));
    ObrotyGroup->setTitle(Q(c.PricesGross ? "Obroty-(BRUTTO)" : "Obroty-(NETTO)"));
    cxEdit1->setFocus();
}

// Returning true swallows the event, so neither the edit nor the dialog sees an Enter handled
// here; other events go on to QDialog.
bool TOMagDrukM::eventFilter(QObject* watched, QEvent* event) {
    const bool from = watched == cxEdit1, to = watched == cxEdit2;
    if (!from && !to) return QDialog::eventFilter(watched, event);
    // Fills only an empty "Do". A range typed in reverse passes here unchanged and is settled by
    // OblBtnClick.
    auto fillTo = [this] {
        if (cxEdit2->text().isEmpty()) cxEdit2->setText(AllGoodsTo);
    };
    if (event->type() == QEvent::FocusOut) {
        // The comparison is by characters, not by number: with "Od" 9 and "Do" 10, "10" sorts
        // below "9", so "Do" is replaced by AllGoodsTo.
        if (from) {
            // "Do" empty or sorting below "Od" takes the whole rest of the range.
            if (cxEdit2->text().isEmpty() || cxEdit2->text().toStdString() < cxEdit1->text().toStdString())
                cxEdit2->setText(AllGoodsTo);
        } else {
            fillTo();
        }
    } else if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || k->key() == Qt::Key_Down;
        // Down counts as Enter in both edits. With Alt held the key keeps its ordinary meaning.
        if (enter && !(k->modifiers() & Qt::AltModifier)) {
            if (from) {
                // Moving the focus sends cxEdit1 a FocusOut, so the branch above checks "Do"
                // before the user reaches it.
                cxEdit2->setFocus(Qt::TabFocusReason);
            } else {
                // Enter does not take the focus away, so no FocusOut has filled an empty "Do" yet;
                // it must be done before the run reads the field.
                fillTo();
                qz::ui::GuardedRun([this] { OKBtnClick(); });
            }
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TOMagDrukM::ShowTotals() {
    // The year's figures are derived here, not stored: 100 received before the period and 40
    // within it give 140.
    const double yearIn = run_.beforeIn + run_.periodIn, yearOut = run_.beforeOut + run_.periodOut;
    PoczWn->setText(Amount(run_.beforeIn));
    PoczMa->setText(Amount(run_.beforeOut));
    McWn->setText(Amount(run_.periodIn));
    McMa->setText(Amount(run_.periodOut));
    RokWn->setText(Amount(yearIn));
    RokMa->setText(Amount(yearOut));
}

// Returns false when the work table cannot be recreated and also when writing the layers fails. A
// run that finds no data warns but still returns true, so the caller goes on to the print.
bool TOMagDrukM::OblBtnClick() {
    WarehouseContext& c = Mag();
    WaitLabel->setVisible(true);
    ProgressBar1->setVisible(true);
    ProgressBar1->setValue(0);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The destructor undoes the waiting state on each way out, early returns and exceptions
    // included. Override cursors are stacked, so the one set above needs exactly one restore.
    struct Restore {
        TOMagDrukM* w;
        ~Restore() {
            w->WaitLabel->setVisible(false);
            w->ProgressBar1->setVisible(false);
            QApplication::restoreOverrideCursor();
        }
    } restore{this};

    c.AccountFrom = NoBlanks(cxEdit1->text());
    c.AccountTo = NoBlanks(cxEdit2->text());
    // The range is corrected in the context alone; the edits keep what was typed. From "M20" to
    // "M10" becomes "M20" to AllGoodsTo, because "M10" sorts below "M20".
    if (c.AccountTo.empty() || c.AccountTo < c.AccountFrom) c.AccountTo = AllGoodsTo;
    // The earlier result is dropped before the first step that can fail, so a failed run does not
    // leave old totals on display.
    run_ = StockRun{};
    ShowTotals();
    // A run never adds to the rows of an earlier one: no fresh table, no run.
    if (!RecreateWorkTable(c.CompanyDataPath, StockWorkLayout())) return false;

    // The lookup below holds this map by reference, so it has to live until ComputeStock returns.
    const auto names = GoodsNames();
    StockRunRequest q;
    q.yearFolder = YearFolder();
    q.yearText = c.CurrentYearText;
    q.dateFrom = c.DateFrom;
    q.dateTo = c.DateTo;
    q.from = c.AccountFrom;
    q.to = c.AccountTo;
    q.pricesGross = c.PricesGross != 0;
    run_ = ComputeStock(
        q,
        [&names](const std::string& symbol, std::string& name) {
            // For an unknown symbol the caller's name is left untouched and false is returned.
            auto it = names.find(qz::os::FoldCase(symbol));
            if (it == names.end()) return false;
            name = it->second;
            return true;
        },
        [this](int maximum, int position) {
            // The maximum goes first because QProgressBar ignores a value outside its range.
            ProgressBar1->setMaximum(maximum);
            ProgressBar1->setValue(position);
            // Lets the bar repaint during the calculation. User input is excluded, so a click
            // cannot start a second run or close the window halfway.
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    try {
        WriteStockWorkTable(c.CompanyDataPath, run_.layers);
    } catch (const std::exception& e) {
        qz::core::ShowWarning("Uwaga !", std::string(e.what()) + "\r\r" + "Problem podczas próby zapisu do zbioru : " +
                                             StockWorkLayout().fileName);
        return false;
    }
    ShowTotals();
    if (!run_.HasData()) qz::core::ShowWarning("Uwaga !", kStockNoData);
    return true;
}

// A print without rows gives a message and still returns true; false is kept for a print table
// that could not be made or filled.
bool TOMagDrukM::PrintStock() {
    WarehouseContext& c = Mag();
    if (!RecreateWorkTable(c.CompanyDataPath, StockPrintLayout())) return false;
    const bool dropZero = qz::core::AskQuestion("Pytanie ?", kStockZeroQuestion);
    const std::vector<StockPrintRow> rows =
        StockPrintRows(ReadStockWorkTable(c.CompanyDataPath), dropZero, c.PricesGross != 0);
    // The report receives the addresses of source and summary. Both are declared before it, so
    // they outlive it.
    qz::report::TableDataSource source;
    try {
        WriteStockPrintTable(c.CompanyDataPath, rows);
        LoadStockPrintSource(c.CompanyDataPath, source);
    } catch (const std::exception& e) {
        qz::core::ShowWarning("Uwaga !", std::string(e.what()) + "\r\r" + "Problem podczas próby zapisu do zbioru : " +
                                             StockPrintLayout().fileName);
        return false;
    }
    if (rows.empty()) {
        qz::core::ShowWarning("Uwaga !", kStockNothingToPrint);
        return true;
    }
    // Set before the preview, so that 140 is in the context while the report's values are being
    // resolved.
    c.ReportCode = 140;
    qz::report::TableDataSource summary;
    FillStockSummary(run_, summary);
    qz::report::Report r(StockTemplate140());
    r.SetDataSource("tblRejM", &source);
    r.SetDataSource("MemSumujT", &summary);
    r.SetValueHandler([](const std::string& name, Value& v) { StockReportValue(name, v); });
    r.ShowPreview(this);
    return true;
}

void TOMagDrukM::OKBtnClick() {
    OKBtn->setEnabled(false);
    // Enables the button again however the method ends, including the early return after a failed
    // calculation.
    struct Enable {
        QPushButton* b;
        ~Enable() { b->setEnabled(true); }
    } enable{OKBtn};
    // Stops here after a failed calculation, so that PrintStock does not read a work table that
    // was not completely written.
    if (!OblBtnClick()) return;
    PrintStock();
}

void TOMagDrukM::PomocBtnClick() { qz::os::OpenUrl(WarehouseHelpAddress()); }

bool RunStockReport140(QWidget* parent) {
    WarehouseContext& c = Mag();
    // An empty lower bound sorts before every symbol. The range is reset before the period is
    // asked, so it stays reset even when the user cancels.
    c.AccountFrom.clear();
    c.AccountTo = AllGoodsTo;
    if (!AskMagPeriod("LISTA STANÓW za okres Od ... Do")) return false;
    auto& headers = AppDataModule().cdsKPRnagT;
    // Sets the order of the module's shared dataset, not of a clone, so the index stays in force
    // after the window closes.
    if (headers.Active() && headers.HasIndex("DataDowodIdx")) headers.SetIndexName("DataDowodIdx");
    c.RunAnalysisAtOnce = false;
    {
        // The inner block destroys the form before the flag is cleared a second time.
        TOMagDrukM form(parent);
        qz::ui::Dialogs().RunModal(form);
    }
    c.RunAnalysisAtOnce = false;
    return true;
}

}  // namespace qz::warehouse
