/*
 * Runs the turnover analysis of a goods range over a period and shows it as a window, a stored
 * work table and a printed report. The window takes its period, range and run flags from the
 * shared Mag() context and writes the chosen range back there. A run reads the booked lines,
 * computes the result, puts the figures into the goods catalogue, writes Reja.db, and fills the
 * summary that feeds both the labels and the report. When a year closing was asked for, the run
 * also tries to write the closing balance before the preview opens. Callers must set the context
 * before the window is built, because the constructor already reads it.
 */
#include "warehouse/TOAnalitM.h"

#include <QApplication>
#include <QCursor>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <map>

#include "core/DataModule.h"
#include "core/SharedProcedures.h"
#include "core/WorkingContext.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SaveUnit.h"
#include "platform/db/Table.h"
#include "platform/os/Launch.h"
#include "platform/os/Text.h"
#include "platform/report/ClientDataSource.h"
#include "platform/report/DataSource.h"
#include "platform/report/Report.h"
#include "platform/ui/DialogPort.h"
#include "shared/DateRange.h"
#include "warehouse/GoodsKind.h"
#include "warehouse/LayerStoreRule.h"
#include "warehouse/MagDataModule.h"
#include "warehouse/MagMainCommands.h"
#include "warehouse/MagReportCommon.h"
#include "warehouse/MagTyp.h"
#include "warehouse/WarehouseTables.h"

namespace qz::warehouse {

using qz::db::Value;

namespace {

// These two names appear inside the field expressions of the template and again where the run
// attaches its data sources; both places must use the same constant or the fields find no data.
constexpr const char* kSource = "tblRejA";
constexpr const char* kSummary = "MemSumujAT";

// The rows of the summary: caption, then the fields of the received and issued
// sums and of the two balance sides. The window shows all but "ROK".
struct SummaryLine {
    const char* caption;
    const char *in, *out, *balanceIn, *balanceOut;
    bool onForm;
};
// One table drives the labels in the window and the summary band of the report, so a new entry
// appears in both. Each field name must exist in MemSumujAT, because ShowSummary and the template
// look it up by name.
constexpr SummaryLine kSummaryLines[] = {
    {"BO", "PBOWN", "PBOMA", "C01", "C02", true},
    {"Początek miesiąca", "PPOCZWN", "PPOCZMA", "C03", "C04", true},
    {"Miesiąc", "PMCWN", "PMCMA", "C05", "C06", true},
    {"ROK", "CROKWN", "CROKMA", "C07", "C08", false},
    {"NARASTAJĄCO", "CNARWN", "CNARMA", "C09", "C10", true},
};
constexpr const char* kAmount = "# ##0.00";
constexpr const char* kQuantity = "# ##0.000";

// Whether the symbol is a service of the catalogue (every row of it a service).
bool GoodsIsService(qz::data::ClientDataSet& goods, const std::string& symbol) {
    return SymbolIsService(goods, symbol);
}

// The goods' name, unit and VAT code; a missing goods may be added as "(2)" + symbol.
// The symbol is read as the goods field reads it and found as every road that
// adds goods finds it, so a line's spelling never adds a second row of a goods.
GoodsInfo LookupGoods(qz::data::ClientDataSet& goods, GoodsFinder& finder, const std::string& line, double price) {
    // An empty result with found still false is what the caller gets for an empty symbol, a closed
    // catalogue or a refused question.
    GoodsInfo g;
    const std::string symbol = GoodsSymbolOf(line);
    if (symbol.empty()) return g;
    // Active() is tested first, so the finder is not used on a closed catalogue. A hit is read
    // from the current row, so Locate has to leave the cursor on the goods it found.
    if (goods.Active() && finder.Locate(symbol)) {
        g.found = true;
        g.name = goods.FieldByName("NAZWA").AsString() + " " + goods.FieldByName("NAZWA_CD").AsString();
        g.unit = goods.FieldByName("JM").AsString();
        g.vat = goods.FieldByName("VAT").AsString();
        return g;
    }
    // With a closed catalogue the condition is already decided and no question appears. The user
    // is asked only when a row could really be added.
    if (!goods.Active() ||
        !qz::core::AskWarning("Uwaga BŁĄD !", "Dodanie symbolu : " + symbol + "  Cena : " + qz::core::FormatAmountGrouped(price)))
        return g;
    const WarehouseContext& c = Mag();
    goods.Append();
    goods.FieldByName("SYMBOL").SetAsString(symbol);
    goods.FieldByName("NAZWA").SetAsString("(2)" + symbol);
    goods.FieldByName("CENA").SetAsFloat(qz::core::RoundAmount(-2, price));
    goods.FieldByName("OSTDATAP").SetAsString("");
    goods.FieldByName("OSTDATAR").SetAsString("");
    // Group 1 is goods and 2 is service, so a row added here counts as goods until someone edits
    // it.
    goods.FieldByName("GRTOWUSL").SetAsString("1");
    goods.FieldByName("VAT").SetAsString(c.BasicVatRate);
    goods.FieldByName("NAOPAK").SetAsFloat(1);
    goods.FieldByName("JM").SetAsString("SZT");
    goods.Post();
    // The finder is told after Post, when the row is in the data set, so that later lines with the
    // same symbol can find it instead of asking again.
    finder.Added();
    // The new goods is stored at once, not at the end of the run, so it stays in the catalogue
    // even if a later step of the run fails.
    StoreUnit({&goods});
    return {true, "(2)", "SZT", c.BasicVatRate};
}

}  // namespace

const qz::db::TableDef& AnalyticsWorkTable() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid for callers that hold it.
    static const qz::db::TableDef def = [] {
        using namespace qz::db;
        TableDef d;
        d.fileName = "Reja.db";
        d.fields = {AutoInc("ID"), A("RSYMBCEN", 27), A("RSYMBTOW", 15), A("RNAZWA", 90), N("RCENA"), A("RDOWOD", 15),
                    A("RLPS", 5),  A("TEKST1", 45),   A("TEKST2", 95),   A("TEKST3", 50), A("TEKST4", 20), N("LICZBA1"),
                    N("LICZBA2"),  N("LICZBA3"),      N("LICZBA4"),      N("LICZBA5"),    N("LICZBA6")};
        d.primaryKey = {"ID"};
        IndexDef x;
        x.name = "RSYMBCENX";
        x.fields = {"RSYMBCEN"};
        // The index ignores case, so keys that differ only in letter case are equal to it.
        x.caseInsensitive = true;
        d.indexes = {x};
        return d;
    }();
    return def;
}

// Lays out the report on a width of 190: page header, column titles, one group per RSYMBCEN, the
// detail rows and the closing summary. Names in brackets without a source are answered by
// AnalyticsReportValue, the others by the two attached sources.
qz::report::ReportTemplate AnalyticsTemplate150() {
    qz::report::ReportTemplate t;
    t.name = "frxReport150";
    auto& h = t.PageHeader(26);
    h.Text(0, 0, 95, 5, "NIP : [NIPUPar]");
    h.Text(95, 0, 95, 5, "[MiastoWDR], [DataWydr]").Right();
    h.Text(0, 5, 190, 5, "[NazwaUPar1]").Bold();
    h.Text(0, 10, 190, 5, "[AdresUPar]");
    h.Text(0, 16, 15, 6, "[NrWDR]").Bold().Size(10);
    h.Text(15, 16, 175, 6, "[OPISWDR]   Symbole: [OdKonto] - [DoKonto]   [NettoBrutto]").Size(9);
    t.ColumnHeader(6).Row(0, 0, 6,
                          {{30, "Dowód / Wiersz"}, {22, "Data"}, {12, "Lp"}, {24, "Przychód"}, {24, "Rozchód"},
                           {26, "Wart. przych."}, {26, "Wart. rozch."}, {26, "Stan"}},
                          qz::report::kFrameAll, true);
    // The group breaks on RSYMBCEN while its header prints symbol and name, so a goods with two
    // keys gets two headers, each with its own price.
    auto& g = t.Group(std::string("[") + kSource + ".\"RSYMBCEN\"]", 6, 1);
    g.header.Text(0, 0, 150, 6, std::string("[") + kSource + ".\"RSYMBTOW\"]  [" + kSource + ".\"RNAZWA\"]").Bold();
    // The source gives every row its layer's price (the table keeps it on detail rows
    // only); a price of every digit up to the amount limit stays on one line with
    // its caption, in smaller type where it must.
    g.header.Text(150, 0, 40, 6, std::string("cena: [") + kSource + ".\"RCENA\"]")
        .Number(kAmount)
        .Right()
        .Bold()
        .Whole();
    auto f = [](const char* n) { return std::string("[") + kSource + ".\"" + n + "\"]"; };
    auto& m = t.Master(kSource, 5);
    // Each x is the sum of the title widths before it: 30, 30 + 22 = 52, 52 + 12 = 64, and so on
    // to 164 + 26 = 190. Changing a width in the column header means moving every later cell here
    // as well.
    m.Text(0, 0, 30, 5, f("TEKST1")).Frame();
    m.Text(30, 0, 22, 5, f("TEKST2")).Frame();
    m.Text(52, 0, 12, 5, f("RLPS")).Frame();
    m.Text(64, 0, 24, 5, f("LICZBA2")).Number(kQuantity).Right().Frame();
    m.Text(88, 0, 24, 5, f("LICZBA3")).Number(kQuantity).Right().Frame();
    m.Text(112, 0, 26, 5, f("LICZBA4")).Number(kAmount).Right().Frame();
    m.Text(138, 0, 26, 5, f("LICZBA5")).Number(kAmount).Right().Frame();
    m.Text(164, 0, 26, 5, f("LICZBA6")).Number(kQuantity).Right().Frame();
    // The summary of the run: the value sums of each class and their balances.
    auto& s = t.ReportSummary(10 + 5 * (std::size(kSummaryLines) + 1));
    s.Text(0, 2, 190, 5, "PODSUMOWANIE   Obroty-([NettoBrutto])").Bold();
    s.Row(0, 8, 5, {{50, ""}, {35, "ZAKUPY"}, {35, "SPRZEDAŻ"}, {35, "Saldo ZAKUPY"}, {35, "Saldo SPRZEDAŻ"}},
          qz::report::kFrameAll, true);
    // The title row starts at 8 and is 5 high, so the lines start at 13. Five lines end at 13 + 25
    // = 38, inside the band height of 10 + 5 * 6 = 40; both grow with kSummaryLines.
    double y = 13;
    auto sum = [](const char* field) { return std::string("[") + kSummary + ".\"" + field + "\"]"; };
    for (const SummaryLine& l : kSummaryLines) {
        s.Text(0, y, 50, 5, l.caption).Bold().Frame();
        double x = 50;
        // The four sums follow the caption column of 50 and take 35 each, which ends at 50 + 4 *
        // 35 = 190, the full width.
        for (const char* f : {l.in, l.out, l.balanceIn, l.balanceOut}) {
            s.Text(x, y, 35, 5, sum(f)).Number(kAmount).Right().Frame();
            x += 35;
        }
        y += 5;
    }
    auto& pf = t.PageFooter(6);
    pf.Text(0, 1, 120, 5, " Druk : [DataWydr]  [SystemPar]");
    pf.Text(120, 1, 70, 5, "Strona [Page] z [TotalPages]").Right();
    return t;
}

bool AnalyticsReportValue(std::string_view name, Value& value) {
    return MagGoodsRangeReportValue(name, value, 150, " OBROTY - ANALITYKA  ");
}

TOAnalitM::TOAnalitM(QWidget* parent) : QDialog(parent) {
    WarehouseContext& c = Mag();
    setObjectName("OAnalitM");
    // Done before the title is set, because the title reads the two dates once and is not
    // refreshed later.
    if (c.ReportCode == 150) CheckMagReportPeriod();
    setWindowTitle(QString::fromStdString("  ANALITYKA  za okres  Od  " + c.DateFrom + "  Do  " + c.DateTo));
    auto* lay = new QVBoxLayout(this);
    auto* range = new QHBoxLayout;
    cxEdit1 = new QLineEdit(QString::fromStdString(c.AccountFrom), this);
    cxEdit1->setObjectName("cxEdit1");
    cxEdit2 = new QLineEdit(QString::fromStdString(c.AccountTo), this);
    cxEdit2->setObjectName("cxEdit2");
    // Alt+1 and Alt+2 reach the two edits.
    for (auto [caption, edit] : {std::pair{"&1 Od", cxEdit1}, {"&2 Do", cxEdit2}}) {
        auto* label = new QLabel(caption, this);
        label->setBuddy(edit);
        range->addWidget(label);
        range->addWidget(edit);
    }
    lay->addLayout(range);
    // The turnover group: the summary's sums and balances.
    auto* turnover = new QGroupBox(c.PricesGross ? "Obroty-(BRUTTO)" : "Obroty-(NETTO)", this);
    turnover->setObjectName("GroupObroty");
    auto* grid = new QGridLayout(turnover);
    int col = 1;
    for (const char* title : {"ZAKUPY", "SPRZEDAŻ", "Saldo ZAKUPY", "Saldo SPRZEDAŻ"})
        grid->addWidget(new QLabel(QString::fromUtf8(title), turnover), 0, col++, Qt::AlignRight);
    int row = 1;
    for (const SummaryLine& l : kSummaryLines) {
        // The skipped line does not advance the row counter, so the grid has no gap where it would
        // stand.
        if (!l.onForm) continue;
        grid->addWidget(new QLabel(QString::fromUtf8(l.caption), turnover), row, 0);
        col = 1;
        for (const char* f : {l.in, l.out, l.balanceIn, l.balanceOut}) {
            auto* value = new QLabel(turnover);
            // The object name is "lab" plus the field, for example "labPBOWN". The same field name
            // is kept beside the label so that ShowSummary can fill it.
            value->setObjectName(QString("lab") + f);
            value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            value->setMinimumWidth(110);
            grid->addWidget(value, row, col++);
            summaryLabels_.emplace_back(f, value);
        }
        ++row;
    }
    lay->addWidget(turnover);
    auto* buttons = new QHBoxLayout;
    OKBtn = new QPushButton("&Drukuj", this);
    OKBtn->setObjectName("OKBtn");
    CancelBtn = new QPushButton(QString::fromUtf8("&Zakończ"), this);
    CancelBtn->setObjectName("CancelBtn");
    PomocBtn = new QPushButton("&Pomoc", this);
    PomocBtn->setObjectName("PomocBtn");
    // Push buttons in a QDialog are auto-default, so Enter would press one of them. Here Enter
    // belongs to the two edits and is handled in eventFilter.
    for (QPushButton* b : {OKBtn, CancelBtn, PomocBtn}) b->setAutoDefault(false);
    buttons->addWidget(PomocBtn);
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    lay->addLayout(buttons);
    connect(OKBtn, &QPushButton::clicked, this, &TOAnalitM::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(PomocBtn, &QPushButton::clicked, this, &TOAnalitM::PomocBtnClick);
    cxEdit1->installEventFilter(this);
    cxEdit2->installEventFilter(this);
    // The fields are defined first and the calculation handler is attached before the first fill,
    // so the balances can be calculated from the start. A null result stands for "nothing computed
    // yet".
    DefineAnalyticsSummary(MemSumujAT);
    MemSumujAT.OnCalcFields = [this](qz::data::ClientDataSet&) { MemSumujATCalcFields(); };
    FillAnalyticsSummary(MemSumujAT, nullptr);
    ShowSummary();
    if (c.RunAnalysisAtOnce) {
        // The range is fixed: the fields and their letters are closed together.
        for (QWidget* w : {cxEdit1, cxEdit2}) {
            w->setEnabled(false);
            for (QLabel* label : findChildren<QLabel*>())
                if (label->buddy() == w) label->setEnabled(false);
        }
        // The request is moved from the shared context into this window, so the next window does
        // not start by itself. The run waits for showEvent, when the window is on screen.
        c.RunAnalysisAtOnce = false;
        runAtOnce_ = true;
    }
}

TOAnalitM::~TOAnalitM() {
    // A closing asked for but never reached lapses with the window.
    Mag().YearClosingMode = false;
    MemSumujAT.Close();
}

void TOAnalitM::MemSumujATCalcFields() { AnalyticsSummaryCalcFields(MemSumujAT); }

// Returns the text shown for a field, or an empty string for a field without a label, such as
// CROKWN, whose line is printed but not shown.
QString TOAnalitM::SummaryText(const char* field) const {
    for (const auto& [name, label] : summaryLabels_)
        if (name == field) return label->text();
    return {};
}

void TOAnalitM::ShowSummary() {
    // Without a summary row the labels keep the text they had.
    if (!MemSumujAT.Active() || MemSumujAT.IsEmpty()) return;
    MemSumujAT.First();
    for (const auto& [name, label] : summaryLabels_)
        label->setText(
            QString::fromStdString(qz::core::FormatAmountGrouped(MemSumujAT.FieldByName(name).AsFloat())).trimmed());
}

void TOAnalitM::PomocBtnClick() { qz::os::OpenUrl(WarehouseHelpAddress()); }

// Keeps the range usable while it is typed and lets the keyboard run the window: Enter or Down
// goes from the first edit to the second, and from the second starts the run.
bool TOAnalitM::eventFilter(QObject* watched, QEvent* event) {
    auto fillTo = [this](bool belowFrom) {
        const QString to = cxEdit2->text().trimmed();
        // Leaving the lower bound also replaces an upper bound below it: with "M" in the first
        // edit, "A" in the second becomes AllGoodsTo. Leaving the upper bound fills it only when
        // empty; a bound that is too low there is corrected in OKBtnClick.
        if (to.isEmpty() || (belowFrom && to < cxEdit1->text().trimmed())) cxEdit2->setText(AllGoodsTo);
    };
    if (event->type() == QEvent::FocusOut) {
        if (watched == cxEdit1) fillTo(true);
        else if (watched == cxEdit2) fillTo(false);
    } else if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        const bool enterOrDown = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || k->key() == Qt::Key_Down;
        if (enterOrDown && watched == cxEdit1 && !(k->modifiers() & Qt::AltModifier)) {
            fillTo(true);
            focusNextChild();
            // The key ends here; passed on, it would reach the edit and then the dialog's own
            // handling of Enter.
            return true;
        }
        if (enterOrDown && watched == cxEdit2) {
            fillTo(false);
            // The button is disabled for the length of a run, so its state also stops Enter from
            // starting a second run inside the first.
            if (OKBtn->isEnabled()) OKBtnClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TOAnalitM::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (runAtOnce_ && !started_) {
        // Set before the run, because the run opens message boxes and a preview, and a further
        // show event must not start it again.
        started_ = true;
        OKBtnClick();
    }
}

// One complete run. It ends without a report when the report code is not 150, the work table
// cannot be recreated, there are no lines, or writing the work table fails.
void TOAnalitM::OKBtnClick() {
    WarehouseContext& c = Mag();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    OKBtn->setEnabled(false);
    auto& goods = AppDataModule().cdsKontaM;
    const bool goodsOpen = goods.Active();
    // Whatever way the run ends: the cursor, the button, the catalogue's display
    // and the focus come back.
    struct Restore {
        TOAnalitM* f;
        // Stays null until DisableControls has been called, so that EnableControls is called only
        // to match it.
        qz::data::ClientDataSet* goods;
        ~Restore() {
            if (goods) goods->EnableControls();
            // After a run started at once the edits are disabled, and the focus is then left where
            // it is.
            if (f->cxEdit1->isEnabled()) f->cxEdit1->setFocus();
            f->OKBtn->setEnabled(true);
            QApplication::restoreOverrideCursor();
        }
    } restore{this, nullptr};
    c.AccountFrom = qz::core::RemoveSpaces(cxEdit1->text().toStdString());
    c.AccountTo = qz::core::RemoveSpaces(cxEdit2->text().toStdString());
    // Repeats the check of the edits on the stored values, since the button can be pressed with
    // any text in them. From "B200" to "A100" becomes from "B200" to AllGoodsTo.
    if (c.AccountTo.empty() || c.AccountTo < c.AccountFrom) c.AccountTo = AllGoodsTo;
    if (goodsOpen) {
        goods.DisableControls();
        restore.goods = &goods;
    }
    // The typed range is already in the context at this point, so another report code still gets
    // the range but no analysis.
    if (c.ReportCode != 150) return;
    // The old result and summary are reset before the first step that can end the run, so figures
    // of an earlier range are not taken for this one.
    result_ = AnalyticsResult();
    FillAnalyticsSummary(MemSumujAT, nullptr);
    ShowSummary();
    const std::string companyFolder = c.CompanyDataPath;
    // The table is made anew before the catalogue is touched; if that fails, no goods has been
    // changed yet.
    if (!RecreateWorkTable(companyFolder, AnalyticsWorkTable())) return;
    // The figures are stored with the goods, whose unit takes in the changes that
    // wait with them: the lines are read as that unit leaves them.
    std::vector<qz::data::ClientDataSet*> storedWith;
    if (goodsOpen) storedWith = qz::data::UnitDataSets({&goods});
    const std::vector<AnalyticsLine> lines =
        ReadBookedLines(YearFolder(), c.CurrentYearText, c.DateTo, c.AccountFrom, c.AccountTo, storedWith);
    if (lines.empty()) {
        qz::core::ShowWarning("Uwaga !", "Brak danych. ");
        return;
    }
    {
        // The progress counts in hundreds of lines: 2350 lines give a length of 23, and row 1200
        // sets position 12. The block lets go of the progress and the finder before the figures go
        // into the catalogue.
        auto progress = qz::ui::Dialogs().StartProgress(qz::ui::PleaseWait, static_cast<int>(lines.size() / 100));
        GoodsFinder finder(goods);
        // The lookup passed in is more than a read: for an unknown symbol it may ask the user and
        // append a goods while the computation is under way.
        result_ = ComputeAnalytics(
            lines, c.DateFrom, c.DateTo,
            [&](const std::string& s, double price) { return LookupGoods(goods, finder, s, price); },
            [&](std::size_t row) { progress->SetPosition(static_cast<int>(row / 100)); });
    }
    // The last argument tells whether the run covered the whole catalogue. It is true only for an
    // empty lower bound with AllGoodsTo above; from "A" to AllGoodsTo is already a partial run.
    if (goodsOpen) ApplyGoodsFigures(goods, result_, c.AccountFrom.empty() && c.AccountTo == AllGoodsTo);
    // The work table as the report reads it, written in one transaction.
    qz::report::TableDataSource source({"RSYMBCEN", "RSYMBTOW", "RNAZWA", "RCENA", "RLPS", "TEKST1", "TEKST2",
                                        "TEKST3", "LICZBA1", "LICZBA2", "LICZBA3", "LICZBA4", "LICZBA5", "LICZBA6"});
    // The inner handler undoes the rows and throws on; the outer one also catches a failed Open,
    // tells the user and ends the run. The figures were handed to the goods before this, so the
    // rollback here does not take them back.
    try {
        qz::db::Table t;
        t.Open(companyFolder, AnalyticsWorkTable().fileName);
        t.StartTransaction();
        try {
            for (const AnalyticsRow& r : result_.rows) {
                t.Append();
                t.SetField("RSYMBCEN", Value(r.key));
                t.SetField("RSYMBTOW", Value(r.symbol));
                t.SetField("RNAZWA", Value(r.name));
                t.SetField("RCENA", Value(r.price));
                t.SetField("RLPS", Value(r.lps));
                t.SetField("TEKST1", Value(r.text1));
                t.SetField("TEKST2", Value(r.label));
                t.SetField("TEKST3", Value(r.text3));
                for (auto [f, v] : {std::pair{"LICZBA1", r.l1}, {"LICZBA2", r.l2}, {"LICZBA3", r.l3},
                                    {"LICZBA4", r.l4}, {"LICZBA5", r.l5}, {"LICZBA6", r.l6}})
                    t.SetField(f, Value(v));
                t.Post();
                // The values must follow the order of the field names given to the source above.
                // The RCENA place takes layerPrice here, while the table row got price.
                source.AddRow({Value(r.key), Value(r.symbol), Value(r.name), Value(r.layerPrice), Value(r.lps),
                               Value(r.text1), Value(r.label), Value(r.text3), Value(r.l1), Value(r.l2), Value(r.l3),
                               Value(r.l4), Value(r.l5), Value(r.l6)});
            }
            t.Commit();
        } catch (...) {
            t.Rollback();
            throw;
        }
    } catch (const std::exception& e) {
        qz::core::ShowWarning("Uwaga !", std::string(e.what()) + "\r\r" + "Problem podczas próby zapisu do zbioru : " +
                                             AnalyticsWorkTable().fileName);
        return;
    }
    // Needed before the preview as well as for the window, because the report reads its summary
    // from this same data set.
    FillAnalyticsSummary(MemSumujAT, &result_);
    ShowSummary();
    if (c.YearClosingMode) {
        // Cleared as soon as it is seen, so one request gives one attempt and a second print in
        // the same window is an ordinary one. A run that returned earlier leaves the request
        // standing for the next run of this window.
        c.YearClosingMode = false;
        // A layer below zero would open the next year with stock that is not
        // there: it is named and the file is not written until it is corrected.
        const std::vector<NegativeLayer> negative =
            c.CurrentMonth == 12 ? NegativeClosingLayers(result_, [&goods](const std::string& symbol) {
                return GoodsIsService(goods, symbol);
            })
                                 : std::vector<NegativeLayer>();
        // Lines counted with changes that still wait (their unit was not stored)
        // are not the lines of the year: the file would not agree with them.
        const bool linesWait = std::any_of(storedWith.begin(), storedWith.end(), [&goods](qz::data::ClientDataSet* ds) {
            // The goods data set itself does not count here; only changes waiting in the other
            // data sets stored with it hold up the closing.
            return ds != &goods && ds->ChangeCount() > 0;
        });
        // The reasons to refuse come first, then the writing, and the last branch is for any month
        // but December. In November, for instance, the negative list was never computed and stays
        // empty, so the message asks for December. The report preview follows in every case.
        if (!negative.empty()) {
            qz::core::ShowWarning("Uwaga !", NegativeLayersText(negative));
        } else if (c.CurrentMonth == 12 && linesWait) {
            qz::core::ShowWarning("Uwaga !", "Stany towarów policzono razem ze zmianami czekającymi na zapis po "
                                             "nieudanym zapisie, których nie udało się zapisać.\rBZ nie został "
                                             "zapisany. Ponownie zamknij rok, gdy zmiany zostaną zapisane.\r"
                                             "-procedura zamknięcia roku nie została wykonana.");
        } else if (c.CurrentMonth == 12) {
            // The success message stands outside the try block and depends on this flag, so it
            // appears only after the file was written without an exception.
            bool written = false;
            try {
                WriteClosingBalanceFile(YearFolder(), c.CurrentYear, ClosingBalanceRows(result_));
                written = true;
            } catch (const std::exception& e) {
                // The earlier file (if any) stays; the closing is reported as not done.
                qz::core::ShowWarning("Uwaga !", std::string(e.what()) + "\r\r" +
                                                     "Problem podczas próby utworzenia zbioru : " +
                                                     ClosingBalanceFileName(c.CurrentYear) + "\r" +
                                                     "-procedura zamknięcia roku nie została wykonana.");
            }
            if (written)
                qz::core::ShowInformation("Koniec zapisu BZ za rok : " + c.CurrentYearText,
                                          "-Otwórz nowy rok : " + std::to_string(c.CurrentYear + 1) + "\r" +
                                              "-Otwórz i wczytaj dokument BO." + "\r" +
                                              "-Kliknij w przycisk <ImportBZ> " + "\r" +
                                              "aby wczytać dane z bilansu zamknięcia bieżącego roku.");
        } else {
            qz::core::ShowWarning("Uwaga !", "Program wymaga wybrania miesiąca grudnia.\r-procedura zamknięcia roku nie została wykonana.");
        }
    }
    // The report is given pointers to both sources, so they have to live until ShowPreview
    // returns; they are declared before the report and destroyed after it.
    qz::report::ClientDataSource summary(MemSumujAT);
    qz::report::Report r(AnalyticsTemplate150());
    r.SetDataSource(kSource, &source);
    r.SetDataSource(kSummary, &summary);
    r.SetValueHandler([](const std::string& name, Value& v) { AnalyticsReportValue(name, v); });
    r.ShowPreview(this);
}

// Opens the analysis for the whole catalogue after asking for the period. True means that the
// window was opened, not that a report was made. The report code is not set here, and without 150
// in the context the print button does nothing but store the range.
bool RunAnalytics150(QWidget* parent) {
    WarehouseContext& c = Mag();
    c.AccountFrom.clear();
    c.AccountTo = AllGoodsTo;
    if (!AskMagPeriod("OBROTY za okres Od ... Do")) {
        // Cancelling the period also cancels a requested year closing; otherwise it would be
        // carried out by some later analysis.
        c.YearClosingMode = false;
        return false;
    }
    // Cleared so that the window waits for the user to choose a range instead of starting with
    // closed fields.
    c.RunAnalysisAtOnce = false;
    {
        TOAnalitM form(parent);
        qz::ui::Dialogs().RunModal(form);
    }
    c.RunAnalysisAtOnce = false;
    return true;
}

// Opens the window on the context as it stands: no period is asked for and the range is not reset.
// A caller that wants the run to start by itself sets RunAnalysisAtOnce first.
void OpenGoodsAnalytics(QWidget* parent) {
    TOAnalitM form(parent);
    qz::ui::Dialogs().RunModal(form);
}

}  // namespace qz::warehouse
