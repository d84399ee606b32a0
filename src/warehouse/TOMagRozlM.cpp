/*
 * Produces the material settlement: it gathers booked issue documents of a period, adds a cost
 * surcharge and previews them grouped by community. CollectSettlementIssues turns headers and
 * contractors into work rows, SettlementPrint turns one work row into one print row, and
 * SettlementTemplate with SettlementReportValue describes and fills the page.
 * TOMagRozlM::OKBtnClick ties them together: it stores the work rows, builds the print table,
 * reads it back in community order and opens the preview. Period and report code travel through
 * the shared warehouse context, which RunMaterialSettlement prepares before the window is built.
 */
#include "warehouse/TOMagRozlM.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <cmath>

#include "core/SharedProcedures.h"
#include "core/WorkingContext.h"
#include "platform/data/ClientDataSet.h"
#include "platform/db/Table.h"
#include "platform/os/Paths.h"
#include "platform/os/Text.h"
#include "platform/report/Report.h"
#include "platform/ui/DialogPort.h"
#include "warehouse/MagDataModule.h"
#include "warehouse/MagReportCommon.h"
#include "warehouse/MagTyp.h"

namespace qz::warehouse {

using qz::db::Value;

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }

const char* const kNoData =
    "Brak danych w wybranym okresie.\r\r- Uruchom procedurę ponownie.\r- Zmień miesiąc rozliczeniowy lub zakres kont.";

// Describes a secondary index over a single field that ignores letter case, so "Zorza" and "ZORZA"
// sort to the same place.
qz::db::IndexDef CaseFreeIndex(const char* name, const char* field) {
    qz::db::IndexDef d;
    d.name = name;
    d.fields = {field};
    d.caseInsensitive = true;
    return d;
}
}  // namespace

// ID numbers itself, so the writer does not set it. The stock window's notes name the same file
// for its price layers, so the table has to be recreated with this layout before a settlement
// writes to it.
qz::db::TableDef SettlementWorkLayout() {
    using namespace qz::db;
    TableDef t;
    t.fileName = "Robdruk.db";
    t.fields = {AutoInc("ID"), A("WSPOLNOTA", 40), A("ADRESKL", 120), N("SPRZPOCZ"), N("SPRZODDO"), N("DLICZKOSZT")};
    t.primaryKey = {"ID"};
    t.indexes = {CaseFreeIndex("WspolnX", "WSPOLNOTA")};
    return t;
}

qz::db::TableDef SettlementPrintLayout() {
    using namespace qz::db;
    TableDef t;
    t.fileName = "Rozlm.db";
    // The field names are repeated as text in OKBtnClick and in the template's expressions;
    // renaming one here means changing it there too.
    t.fields = {AutoInc("ID"), A("WSPOLNOTA", 40), A("TEKST1", 45), A("TEKST2", 120),
                N("LICZBA1"),  N("LICZBA2"),       N("LICZBA3")};
    t.primaryKey = {"ID"};
    t.indexes = {CaseFreeIndex("WspolnIDX", "WSPOLNOTA")};
    return t;
}

// Walks the headers once and looks up a contractor for each document that passes the checks on
// booking, date and group. A missing contractor does not drop the document: it is counted under
// "BRAK" with a cost flag of 0 and so bears no surcharge.
std::vector<SettlementWorkRow> CollectSettlementIssues(const qz::data::ClientDataSet& headers,
                                                       const qz::data::ClientDataSet& contractors,
                                                       const std::string& from, const std::string& to,
                                                       double* total) {
    std::vector<SettlementWorkRow> rows;
    double sum = 0;
    // Both datasets are read through unfiltered clones. That keeps the callers' cursors in place
    // and lets the Locate below find contractors a filter would hide.
    auto h = headers.CloneCursor();
    h->SetFiltered(false);
    auto k = contractors.CloneCursor();
    k->SetFiltered(false);
    for (h->First(); !h->Eof(); h->Next()) {
        if (h->FieldByName("KSIEGN").AsInteger() != 1) continue;
        const std::string date = h->FieldByName("DATAD").AsString();
        // The dates are compared as text and both ends belong to the period. This gives calendar
        // order only if DATAD and the bounds share one year-first form with leading zeros.
        if (date < from || date > to) continue;
        // Tests just the first two characters: "10/7" passes, "1/10" does not, and an empty number
        // gives an empty prefix and is skipped.
        if (h->FieldByName("DOWOD").AsString().substr(0, 2) != "10") continue;
        SettlementWorkRow w;
        const std::string symbol = h->FieldByName("DSYMBOLKL").AsString();
        // An empty symbol is not looked up at all, so it cannot match a contractor whose own
        // symbol is empty.
        if (!symbol.empty() && k->Locate("SYMBOLKL", {Value(symbol)})) {
            w.address = k->FieldByName("NAZWASKR").AsString() + " " + MagContractorAddress(*k);
            w.community = k->FieldByName("WSPOLNOTA").AsString();
            w.costFlag = k->FieldByName("LICZKOSZT").AsFloat();
        } else {
            w.address = "BRAK BRAK";
            w.community = "BRAK";
        }
        const double amount = h->FieldByName("SUMAR").AsFloat();
        // The tolerance drops amounts that are zero apart from floating-point noise. The absolute
        // value keeps negative amounts: -5.00 is counted and lowers the sum.
        if (std::fabs(amount) <= 0.00001) continue;
        sum += amount;
        w.issued = amount;
        rows.push_back(std::move(w));
    }
    // Written even when no row was found, so the caller then gets 0. A caller that does not need
    // the sum passes null.
    if (total) *total = sum;
    return rows;
}

// With 200.00 issued, a cost flag of 1 and 8.5 percent the surcharge is 200 * 1 * 8.5 / 100 =
// 17.00 and the total 217.00. A flag of 0 leaves the total equal to the issued amount.
SettlementPrintRow SettlementPrint(const SettlementWorkRow& w, double percent) {
    SettlementPrintRow p;
    p.community = w.community;
    // Cut to the 45 characters TEKST1 can hold; the full community goes into its own field, which
    // the grouping uses.
    p.text1 = qz::os::LeftChars(w.community, 45);
    p.text2 = w.address;
    p.issued = w.issued;
    // The surcharge is rounded before it is added, so the printed total equals the sum of the two
    // printed amounts: 33.33 at 10 percent gives 3.333, stored as 3.33, and 36.66 in total.
    p.surcharge = qz::core::RoundAmount(-2, w.issued * w.costFlag * percent / 100.0);
    p.total = p.issued + p.surcharge;
    return p;
}

qz::report::ReportTemplate SettlementTemplate() {
    qz::report::ReportTemplate t;
    t.name = "WDR200";
    auto& h = t.PageHeader(26);
    h.Text(0, 0, 95, 5, "NIP : [NIPUPar]");
    h.Text(95, 0, 95, 5, "[MiastoWDR], [DataWydr]").Right();
    h.Text(0, 5, 190, 5, "[NazwaUPar1]").Bold();
    h.Text(0, 10, 190, 5, "[AdresUPar]");
    h.Text(0, 17, 15, 6, "[NrWDR]").Bold().Size(10);
    h.Text(15, 17, 175, 6, "[OPISWDR]").Size(10);
    // An amount or sum too wide for its column takes room from the address.
    using enum qz::report::ColumnKind;
    t.Columns(0, {{10}, {105, Text}, {25, Amount}, {25, Amount}, {25, Amount}});
    auto& ch = t.ColumnHeader(6);
    // These widths repeat those given to Columns above, 10 + 105 + 3 * 25 = 190, the full width of
    // the header lines. A change to one list has to be made in the other and in the offsets below.
    ch.Row(0, 0, 6, {{10, "Lp"}, {105, "Kontrahent - adres"}, {25, "Wydano"}, {25, "Koszty"}, {25, "Razem"}},
           qz::report::kFrameAll, true);
    // A group ends where the community changes from one row to the next. Rows must therefore
    // arrive sorted by community, or one community would be split into several groups with partial
    // sums.
    auto& g = t.Group("[Rozlm.\"WSPOLNOTA\"]", 6, 6);
    g.header.Text(0, 0, 190, 6, "Wspólnota : [Rozlm.\"TEKST1\"]").Bold();
    // The caption spans the number and address columns, 10 + 105 = 115, so that the three sums
    // stand under their own columns at 115, 140 and 165.
    g.footer.Text(0, 0, 115, 6, "Razem wspólnota : [Rozlm.\"TEKST1\"]").Bold();
    g.footer.Text(115, 0, 25, 6, "[SUM(Rozlm.\"LICZBA1\")]").Number("# ##0.00").Right().Bold().Frame();
    g.footer.Text(140, 0, 25, 6, "[SUM(Rozlm.\"LICZBA2\")]").Number("# ##0.00").Right().Bold().Frame();
    g.footer.Text(165, 0, 25, 6, "[SUM(Rozlm.\"LICZBA3\")]").Number("# ##0.00").Right().Bold().Frame();
    auto& m = t.Master("Rozlm", 5);
    m.Text(0, 0, 10, 5, "[Line]").Right().Frame();
    m.Text(10, 0, 105, 5, "[Rozlm.\"TEKST2\"]").Frame();
    m.Text(115, 0, 25, 5, "[Rozlm.\"LICZBA1\"]").Number("# ##0.00").Right().Frame();
    m.Text(140, 0, 25, 5, "[Rozlm.\"LICZBA2\"]").Number("# ##0.00").Right().Frame();
    m.Text(165, 0, 25, 5, "[Rozlm.\"LICZBA3\"]").Number("# ##0.00").Right().Frame();
    auto& s = t.ReportSummary(7);
    s.Text(0, 1, 115, 6, "Razem").Bold();
    s.Text(115, 1, 25, 6, "[SUM(Rozlm.\"LICZBA1\")]").Number("# ##0.00").Right().Bold().Frame();
    s.Text(140, 1, 25, 6, "[SUM(Rozlm.\"LICZBA2\")]").Number("# ##0.00").Right().Bold().Frame();
    s.Text(165, 1, 25, 6, "[SUM(Rozlm.\"LICZBA3\")]").Number("# ##0.00").Right().Bold().Frame();
    auto& f = t.PageFooter(6);
    f.Text(0, 1, 120, 5, " Druk : [DataWydr]  [SystemPar] [NazSkrUPar]");
    f.Text(120, 1, 70, 5, "Strona [Page] z [TotalPages]").Right();
    return t;
}

// Names common to the warehouse reports are tried first, then the company's short name, which is
// answered under any report code. For an unknown name the result is false and this function
// assigns nothing to value.
bool SettlementReportValue(std::string_view name, qz::db::Value& value) {
    const WarehouseContext& c = Mag();
    if (MagCommonReportValue(name, value)) return true;
    if (qz::os::EqualNoCase(name, "NazSkrUPar")) {
        value = Value(c.CompanyShortName);
        return true;
    }
    // The two names below belong to report 200 alone, so the report code must be in the context
    // before the preview asks for them.
    if (c.ReportCode != 200) return false;
    if (qz::os::EqualNoCase(name, "NrWDR")) {
        value = Value("200");
    } else if (qz::os::EqualNoCase(name, "OPISWDR")) {
        value = Value(" ROZLICZENIE MATERIAŁOWE   Od " + c.DateFrom + "   Do " + c.DateTo);
    } else {
        return false;
    }
    return true;
}

// --- The window -----------------------------------------------------------------------

TOMagRozlM::TOMagRozlM(QWidget* parent) : QDialog(parent) {
    setObjectName("TOMagRozlM");
    const WarehouseContext& c = Mag();
    setWindowTitle(Q("ROZLICZENIE MATERIAŁOWE  od " + c.DateFrom + "   do " + c.DateTo));
    auto* v = new QVBoxLayout(this);
    auto* g = new QGridLayout;
    auto edit = [&](QLineEdit*& e, const char* name, const std::string& text, int row, int col, const char* label) {
        // The widgets are created without a parent. They become the dialog's children when their
        // layout is added to the main one, and are deleted with it.
        e = new QLineEdit(Q(text));
        e->setObjectName(name);
        e->setReadOnly(true);
        g->addWidget(new QLabel(Q(label)), row, col);
        g->addWidget(e, row, col + 1);
    };
    edit(cxEdit1, "cxEdit1", c.AccountFrom, 0, 0, "Od");
    edit(cxEdit2, "cxEdit2", c.AccountTo, 0, 2, "Do");
    edit(EDataOd, "EDataOd", c.DateFrom, 1, 0, "Od");
    edit(EDataDo, "EDataDo", c.DateTo, 1, 2, "Do");
    v->addLayout(g);
    WaitLabel = new QLabel(Q("Proszę czekać ..."));
    WaitLabel->setVisible(false);
    Progress = new QProgressBar;
    Progress->setVisible(false);
    v->addWidget(WaitLabel);
    v->addWidget(Progress);
    auto* b = new QHBoxLayout;
    OKBtn = new QPushButton(Q("&Drukuj"));
    OKBtn->setObjectName("OKBtn");
    CancelBtn = new QPushButton(Q("&Zakończ"));
    CancelBtn->setObjectName("CancelBtn");
    b->addStretch();
    b->addWidget(OKBtn);
    b->addWidget(CancelBtn);
    v->addLayout(b);
    connect(OKBtn, &QPushButton::clicked, this, &TOMagRozlM::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TOMagRozlM::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // The first show starts a whole run, so without this guard showing the window again would
    // rebuild the tables and open another preview.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

// The report starts as soon as the window appears; the button repeats it.
void TOMagRozlM::FormShow() { OKBtnClick(); }

// Runs in one pass and stops at the first step that fails, after a message where the failure is
// caught here. The work table is written for storage; the print rows are computed from the rows
// still in memory.
void TOMagRozlM::OKBtnClick() {
    WarehouseContext& c = Mag();
    TdmMain& dm = AppDataModule();
    const std::string folder = c.CompanyDataPath;
    hadData_ = false;
    // 1. The work table.
    const qz::db::TableDef work = SettlementWorkLayout();
    // Leaves before anything is collected, with hadData_ already false, so HadData does not report
    // the result of an earlier run.
    if (!RecreateWorkTable(folder, work)) return;
    WaitLabel->setVisible(true);
    Progress->setVisible(true);
    double total = 0;
    std::vector<SettlementWorkRow> rows;
    // Both datasets have to be open. Otherwise rows stays empty and total 0, which leads to the
    // message about missing data below.
    if (dm.cdsKPRnagT.Active() && dm.cdsKlienciT.Active())
        rows = CollectSettlementIssues(dm.cdsKPRnagT, dm.cdsKlienciT, c.DateFrom, c.DateTo, &total);
    try {
        qz::db::Table t;
        t.Open(folder, work.fileName);
        // One transaction covers all rows, so they are committed together rather than row by row.
        t.StartTransaction();
        for (const auto& w : rows) {
            t.Append();
            t.SetField("WSPOLNOTA", w.community);
            t.SetField("ADRESKL", w.address);
            t.SetField("SPRZODDO", w.issued);
            t.SetField("DLICZKOSZT", w.costFlag);
            t.Post();
        }
        t.Commit();
    } catch (const std::exception& e) {
        // The waiting items have to be hidden here as well, because this return skips the lines
        // that hide them after a successful write.
        WaitLabel->setVisible(false);
        Progress->setVisible(false);
        qz::core::ShowWarning("Uwaga !", std::string(e.what()) + "\r\r" +
                                             "Problem podczas próby zapisu do zbioru : " + work.fileName);
        return;
    }
    WaitLabel->setVisible(false);
    Progress->setVisible(false);
    hadData_ = total != 0;
    if (!hadData_) {
        // Nothing to settle: the operator is told and the window closes; no empty preview.
        qz::core::ShowWarning("Uwaga !", kNoData);
        // The first run happens inside showEvent, while the window is still being shown. Queuing
        // the call lets the show finish, and the event loop closes the window afterwards.
        QMetaObject::invokeMethod(this, "reject", Qt::QueuedConnection);
        return;
    }
    cxEdit1->setEnabled(false);
    cxEdit2->setEnabled(false);
    // 2. The cost percentage of the year.
    bool found = false;
    // A missing percentage is announced but does not stop the report; the run continues with the
    // value that was returned.
    const double percent = ReadCostPercent(YearFolder(), c.CurrentYearText, &found);
    if (!found) qz::core::ShowWarning("Uwaga !", "Brak danych w zbiorze parametrów.");
    // 3-4. The print table, one row per work row in insertion order.
    const qz::db::TableDef print = SettlementPrintLayout();
    if (!RecreateWorkTable(folder, print)) return;
    // The rows are added by position, so this list and the field list in the reading loop below
    // must keep the same order.
    qz::report::TableDataSource source({"ID", "WSPOLNOTA", "TEKST1", "TEKST2", "LICZBA1", "LICZBA2", "LICZBA3"});
    try {
        qz::db::Table t;
        t.Open(folder, print.fileName);
        t.StartTransaction();
        for (const auto& w : rows) {
            const SettlementPrintRow p = SettlementPrint(w, percent);
            t.Append();
            t.SetField("WSPOLNOTA", p.community);
            t.SetField("TEKST1", p.text1);
            t.SetField("TEKST2", p.text2);
            t.SetField("LICZBA1", p.issued);
            t.SetField("LICZBA2", p.surcharge);
            t.SetField("LICZBA3", p.total);
            t.Post();
        }
        t.Commit();
        // Read back through the community index, so that the printout groups by community.
        t.SetIndexName("WspolnIDX");
        // The order of the index set just before is what the report's grouping depends on. The ID
        // column still holds the insertion order.
        for (t.First(); !t.Eof(); t.Next()) {
            std::vector<Value> r;
            for (const char* f : {"ID", "WSPOLNOTA", "TEKST1", "TEKST2", "LICZBA1", "LICZBA2", "LICZBA3"})
                r.push_back(t.FieldByName(f));
            source.AddRow(std::move(r));
        }
    } catch (const std::exception& e) {
        qz::core::ShowWarning("Uwaga !", std::string(e.what()) + "\r\r" +
                                             "Problem podczas próby zapisu do zbioru : " + print.fileName);
        return;
    }
    // 5. The preview.
    c.ReportCode = 200;
    // The report code was set first, because SettlementReportValue answers the number and title
    // just for code 200. The name "Rozlm" given below must match the one in the template's
    // expressions.
    qz::report::Report r(SettlementTemplate());
    r.SetDataSource("Rozlm", &source);
    r.SetValueHandler([](const std::string& name, Value& v) { SettlementReportValue(name, v); });
    r.ShowPreview(this);
}

bool RunMaterialSettlement(QWidget* parent) {
    WarehouseContext& c = Mag();
    c.AccountFrom.clear();
    c.AccountTo = "ZZZZZZZZZZZZZZZ";
    // Cancelling ends here before a window or table is made, but the range in the context has
    // already been reset.
    if (!AskMagPeriod("OBROTY za okres Od ... Do")) return false;
    TOMagRozlM form(parent);
    qz::ui::Dialogs().RunModal(form);
    return true;
}

}  // namespace qz::warehouse
