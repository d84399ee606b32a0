// A code typed into a look-up field of the document form is the code stored. The
// contractor field's list and the account fields' lists narrow to the rows whose
// code or name holds the text, in the order of the codes, so another code often
// stands first: a contractor whose symbol is a NIP and whose name begins with the
// typed symbol, account 0402 beside 402, 1490 "ROZLICZENIA 490" beside 490. Each
// case types key by key into the shown form, leaves the field as the operator
// does (Enter, Tab, the save by Alt+Z, Enter on the list opened first), saves the
// document and reads the tables: the header's contractor, the entry's accounts,
// the balances, and no account added to the chart.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include "DocumentYear.h"
#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "documents/TODowRRH.h"
#include "platform/data/DataSetModel.h"
#include "platform/db/Table.h"
#include "platform/ui/UiTestSupport.h"
#include "support/EntryRoads.h"
#include "support/Roads.h"

using namespace qz::documents;
using qz::db::Value;
using qz::test::DocumentYear;
using qz::test::Press;
using qz::test::Type;

namespace {

const std::string Dowod = "20-05-00001";

// The chart: 402 beside 0402 "ZUŻYCIE"; 490 and 490-HURTEX beside 1490
// "ROZLICZENIA 490"; 130 and 751 alone.
const std::vector<std::pair<const char*, const char*>> Chart = {
    {"0402", "ZUŻYCIE"},         {"1490", "ROZLICZENIA 490"}, {"130", "RACHUNEK BIEŻĄCY"}, {"402", "MATERIAŁY"},
    {"490", "ROZLICZENIE KOSZTÓW"}, {"490-HURTEX", "KOSZTY HURTEX"}, {"751", "PRZYCHODY FINANSOWE"}};

// Contractors: HURTEX beside 1234563218, named after it as the VAT invoice import
// names a contractor it makes from a NIP; KOWAL alone; Mazur spelled as a table
// taken over from another program holds it.
void AddContractors(DocumentYear& y) {
    const std::vector<std::array<const char*, 3>> rows = {{"HURTEX", "HURTEX SP. J.", "5250001009"},
                                                          {"1234563218", "HURTEX HURTOWNIA SP. Z O.O.", "1234563218"},
                                                          {"KOWAL", "JAN KOWALSKI", ""},
                                                          {"Mazur", "ANNA MAZUR", ""}};
    for (const auto& [symbol, name, nip] : rows)
        y.AddRow(qz::core::files::Contractors,
               {{"SYMBOLKL", Value(symbol)}, {"NAZWASKR", Value(name)}, {"NIP", Value(nip)}});
}

// A new purchase (group 20, May 2019) with one entry `konto1`/`konto2` of 100,00
// whose amount the balances of the chart's accounts of those codes hold, the
// invoice number typed; the form shown with the keyboard in it.
struct Purchase {
    DocumentYear y;
    qz::test::SaidMessages said;  // whatever the save says, Yes to its questions
    std::unique_ptr<TODowRRH> form;

    Purchase(const std::string& konto1, const std::string& konto2) {
        const auto same = [](const QString& a, const std::string& b) {
            return a.compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
        };
        for (const auto& [symbol, name] : Chart)
            y.AddRow(qz::core::files::Accounts,
                   {{"SYMBOL", Value(symbol)}, {"NAZWA", Value(name)},
                    {"STANWN", Value(same(symbol, konto1) ? 100.0 : 0.0)},
                    {"STANMA", Value(same(symbol, konto2) ? 100.0 : 0.0)}});
        AddContractors(y);
        y.AddParameters();
        y.AddDocument(1, Dowod, "2019-05-15");
        y.AddEntries({{1, Dowod, konto1, konto2, 100.0}}, "2019-05-15");
        y.SetRegisterType(Dowod, "2");
        auto& c = qz::core::Ctx();
        c.CurrentDocumentNumber = Dowod;
        c.DocumentGroupCode = 20;
        c.CurrentMonthText = "05";
        c.DocumentDate = c.DocumentVatDate = "2019-05-15";
        c.DocumentPaymentDate = "2019-05-29";
        c.EditMode = true;
        c.NewDocument = true;
        c.LastEntryId = c.EntryLineCounter = 1;
        c.CostSettlementAccount = "000";
        c.ReceivablesAccount = "200";
        c.PayablesAccount = "201";
        c.CurrentContractorSymbol = "";
        auto& dm = y.Open(Dowod);
        form = std::make_unique<TODowRRH>(dm);
        qz::test::ShowActive(*form);
        form->cxDBDFAKTZ->setText("FV 1/05");
    }

    void Save() { qz::test::PressButtonLetter(form->ZapisDow, Qt::Key_Z, "z"); }

    std::string StoredEntry(const char* field) const {
        qz::db::Table t;
        t.Open(y.year, qz::core::files::Entries);
        return t.Locate("IDNOTY", {Value(std::int64_t(1))}) ? t.FieldByName(field).AsString() : "(none)";
    }
    std::vector<std::string> StoredChart() const {
        qz::db::Table t;
        t.Open(y.year, qz::core::files::Accounts);
        std::vector<std::string> out;
        for (t.First(); !t.Eof(); t.Next()) out.push_back(t.FieldByName("SYMBOL").AsString());
        std::sort(out.begin(), out.end());
        return out;
    }
};

// How the typed code is left: Enter, Tab, the save straight from the field, the
// list opened by Alt+Down before typing (Enter takes the list's choice, the next
// Enter moves on), and the list's mark moved by the operator before Enter.
enum class Road { Enter, Tab, Save, ListFirst, ListFirstDownUp, DownUp, Down };

const char* RoadName(Road r) {
    switch (r) {
        case Road::Enter: return "Enter";
        case Road::Tab: return "Tab";
        case Road::Save: return "the save from the field";
        case Road::ListFirst: return "the list opened first, Enter";
        case Road::ListFirstDownUp: return "the list opened first, Down, Up, Enter";
        case Road::DownUp: return "Down, Up, Enter";
        case Road::Down: return "Down, Enter";
    }
    return "?";
}

void TakeRoad(Purchase& p, const char* typed, Road road, bool accountField) {
    const bool listFirst = road == Road::ListFirst || road == Road::ListFirstDownUp;
    if (listFirst) Press(Qt::Key_Down, {}, Qt::AltModifier);
    Type(QString::fromUtf8(typed));
    if (road == Road::DownUp || road == Road::ListFirstDownUp || road == Road::Down) Press(Qt::Key_Down);
    if (road == Road::DownUp || road == Road::ListFirstDownUp) Press(Qt::Key_Up);
    switch (road) {
        case Road::Tab: qz::test::PressTab(); break;
        case Road::Save: p.Save(); return;
        default:
            Press(Qt::Key_Return);
            // An account field's open list takes its choice on Enter; the next one moves on.
            if (accountField && (listFirst || road == Road::DownUp || road == Road::Down)) Press(Qt::Key_Return);
            break;
    }
    QApplication::processEvents();
    p.Save();
}

}  // namespace

// The contractor field: a symbol typed exactly is the contractor the document
// gets, whatever the list shows first; the list's row when the operator moved to
// it, or when the text is only a part of a symbol.
TEST(TypedCode, TheContractorTypedIsTheContractorStored) {
    qz::test::EnsureApplication();
    struct Case {
        const char* typed;
        Road road;
        const char* stored;
    };
    const Case cases[] = {
        {"HURTEX", Road::Enter, "HURTEX"},
        {"hurtex", Road::Enter, "HURTEX"},
        {"HURTEX", Road::ListFirst, "HURTEX"},
        // The register's own spelling of the symbol, however it was typed.
        {"mazur", Road::Tab, "Mazur"},
        {"mazur", Road::Save, "Mazur"},
        // Controls: Tab and the save take the text; the list's one row; the
        // operator's own row; a code with no other match; a part of one.
        {"HURTEX", Road::Tab, "HURTEX"},
        {"HURTEX", Road::Save, "HURTEX"},
        {"mazur", Road::Enter, "Mazur"},
        {"HURTEX", Road::DownUp, "1234563218"},
        {"HURTEX", Road::Down, "HURTEX"},
        {"KOWAL", Road::Enter, "KOWAL"},
        {"KOW", Road::Enter, "KOWAL"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.typed) + " left by " + RoadName(k.road));
        Purchase p("402", "130");
        p.form->edtSymbKl->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        TakeRoad(p, k.typed, k.road, false);
        EXPECT_FALSE(p.form->isVisible()) << "the document is saved";
        EXPECT_EQ(p.y.StoredHeaderField(Dowod, "DSYMBOLKL").AsString(), k.stored);
    }
}

// The entry's account fields: the account typed is the account posted, in the
// chart's own spelling, and the chart gets no account for a code it holds in
// another case.
TEST(TypedCode, TheAccountTypedIsTheAccountPosted) {
    qz::test::EnsureApplication();
    struct Case {
        bool debit;
        const char* typed;
        Road road;
        const char* stored;
    };
    const Case cases[] = {
        {true, "490-hurtex", Road::Enter, "490-HURTEX"},
        {true, "490-hurtex", Road::Tab, "490-HURTEX"},
        {true, "490-hurtex", Road::Save, "490-HURTEX"},
        {false, "490-hurtex", Road::Enter, "490-HURTEX"},
        {true, "402", Road::ListFirst, "402"},
        {true, "490", Road::ListFirst, "490"},
        {false, "490", Road::ListFirst, "490"},
        // Controls: the list's one row; typed with the list closed; the operator's
        // own row; a code with no other match; a part of one.
        {true, "490-hurtex", Road::ListFirst, "490-HURTEX"},
        {true, "402", Road::Enter, "402"},
        {false, "402", Road::Tab, "402"},
        {true, "402", Road::ListFirstDownUp, "0402"},
        {true, "751", Road::ListFirst, "751"},
        {false, "75", Road::ListFirst, "751"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.debit ? "debit " : "credit ") + k.typed + " left by " + RoadName(k.road));
        // The other side of the entry is filled already.
        Purchase p(k.debit ? "" : "751", k.debit ? "130" : "");
        const std::vector<std::string> chart = p.StoredChart();
        TODowRRH& f = *p.form;
        f.cxGridNoty->setFocus();
        f.cxGridNoty->setCurrentIndex(f.EntriesModel()->index(0, 1));
        Press(Qt::Key_Return);
        if (!k.debit) Press(Qt::Key_Return);
        ASSERT_EQ(QApplication::focusWidget(), k.debit ? f.CBWinien : f.CBMa);
        TakeRoad(p, k.typed, k.road, true);
        EXPECT_FALSE(f.isVisible()) << "the document is saved";
        EXPECT_EQ(p.StoredEntry(k.debit ? "KONTO1" : "KONTO2"), k.stored);
        EXPECT_EQ(p.StoredChart(), chart) << "no account is added";
        double wn = 0, ma = 0;
        ASSERT_TRUE(p.y.StoredBalance(k.stored, wn, ma));
        EXPECT_DOUBLE_EQ(k.debit ? wn : ma, 100.0);
        EXPECT_EQ(p.y.BalanceMismatches(), "");
    }
}

// An entry that holds a code of the chart in another case (written before the
// fields kept the chart's spelling) is posted to that account when the document
// is saved, and takes its spelling: no account is added beside it.
TEST(TypedCode, TheSaveAddsNoAccountForACodeTheChartHoldsInAnotherCase) {
    qz::test::EnsureApplication();
    Purchase p("490-hurtex", "130");
    const std::vector<std::string> chart = p.StoredChart();
    p.form->cxGridNoty->setFocus();
    QApplication::processEvents();
    p.Save();
    EXPECT_FALSE(p.form->isVisible());
    EXPECT_EQ(p.StoredEntry("KONTO1"), "490-HURTEX");
    EXPECT_EQ(p.StoredChart(), chart);
    EXPECT_EQ(p.y.BalanceMismatches(), "");
    for (const std::string& s : p.said.said) EXPECT_EQ(s.find("Dopisanie"), std::string::npos) << s;
}
