// The yearly income and expense plans: the plan table, the realisation of a
// period over the year's entries, the print rows and storing a printed realisation.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <algorithm>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>

#include "DocumentYear.h"
#include "apps/qz100/QzLauncher.h"
#include "core/MainWindow.h"
#include "core/DataModule.h"
#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "platform/db/Table.h"
#include "platform/os/Registry.h"
#include "platform/report/Report.h"
#include "settlements/BudgetPlan.h"
#include "settlements/TOBudzet.h"
#include "shared/TypedAmount.h"
#include "support/HostileInput.h"
#include "platform/ui/InputRules.h"
#include "support/QtApp.h"
#include "support/Roads.h"
#include "support/ScriptedUi.h"
#include "support/WheelTurn.h"
#include "platform/ui/UiTestSupport.h"

using namespace qz::settlements;
using qz::db::Table;
using qz::db::Value;
using qz::ui::MessageKind;

namespace {

struct PlanRow {
    const char* symbol;
    double plan;
};

class Budget : public ::testing::Test {
protected:
    void SetUp() override {
        qz::test::EnsureApplication();
        for (const char* f : {"Bdoch.db", "Bwyd.db"}) std::filesystem::remove(y.year + "/" + f);
        auto& c = qz::core::Ctx();
        c.DateFrom = "2019-01-01";
        c.DateTo = "2019-03-31";
        c.CompanyCaption = "FIRMA";
    }
    void Plan(const BudgetProfile& p, std::initializer_list<PlanRow> rows) {
        qz::core::CreateDeclaredTable(y.year, p.file);
        Table t;
        t.Open(y.year, p.file);
        for (const auto& r : rows) {
            t.Append();
            t.SetField("SYMBOL", Value(r.symbol));
            t.SetField("KWOTAPLAN", Value(r.plan));
            t.Post();
        }
    }
    // The stored planned amount of the account's row.
    double Planned(const BudgetProfile& p, const std::string& symbol) {
        Table t;
        t.Open(y.year, p.file);
        EXPECT_TRUE(t.Locate("SYMBOL", {Value(symbol)})) << symbol;
        return t.FieldByName("KWOTAPLAN").AsDouble();
    }
    // The stored values of a plan row: KWOTAREAL, WN, MA.
    std::vector<double> Stored(const BudgetProfile& p, const std::string& symbol) {
        Table t;
        t.Open(y.year, p.file);
        if (!t.Locate("SYMBOL", {Value(symbol)})) return {};
        return {t.FieldByName("KWOTAREAL").AsDouble(), t.FieldByName("WN").AsDouble(), t.FieldByName("MA").AsDouble()};
    }
    const BudgetLine* Line(const BudgetRealisation& r, const std::string& symbol) {
        for (const auto& l : r.lines)
            if (l.symbol == symbol) return &l;
        return nullptr;
    }
    qz::test::DocumentYear y;
};

TEST_F(Budget, FirstOpeningCreatesTheTableWithTheSeedRow) {
    EXPECT_TRUE(EnsureBudgetTable(y.year, IncomePlan()));
    EXPECT_FALSE(EnsureBudgetTable(y.year, IncomePlan()));  // an existing table is left alone
    Table t;
    t.Open(y.year, "Bdoch.db");
    ASSERT_EQ(t.RecordCount(), 1);
    EXPECT_EQ(t.FieldByName("SYMBOL").AsString(), "100-");
    EXPECT_EQ(t.FieldByName("KWOTAPLAN").AsDouble(), 0.0);
    EXPECT_EQ(t.FieldByName("KWOTAREAL").AsDouble(), 0.0);
    t.SetIndexName("SymbIdx");  // the case-insensitive symbol index exists
    EXPECT_FALSE(qz::db::Table::Exists(y.year, "Bwyd.db"));
}

// Income on the credit side, expenses on the debit side; an entry on two plan
// accounts counts once on each; "100-" matches only that symbol; entries outside
// the period and on unplanned accounts are left out.
TEST_F(Budget, RealisationSidesAndMatching) {
    y.AddEntries({{1, "10-01-0001", "201-01", "700", 1000.0},
                  {2, "10-01-0002", "201-01", "700", 230.10},
                  {3, "20-02-0001", "400", "201-02", 300.0},
                  {4, "30-02-0001", "400", "700", 50.0},  // both accounts planned
                  {5, "30-02-0002", "100-01", "100-", 70.0}},
                 "2019-02-10");
    y.AddEntries({{6, "10-04-0001", "201-01", "700", 999.0}}, "2019-04-01");  // after the period
    Plan(IncomePlan(), {{"700", 2000}, {"400", 0}, {"100-", 0}});
    Plan(ExpensePlan(), {{"700", 0}, {"400", 700}, {"100-", 0}});

    const auto in = RealiseBudget(y.year, IncomePlan(), "2019-01-01", "2019-03-31");
    ASSERT_EQ(in.lines.size(), 3u);
    EXPECT_EQ(in.lines[0].symbol, "100-");  // by symbol
    const BudgetLine* l700 = Line(in, "700");
    EXPECT_DOUBLE_EQ(l700->real, 1280.10);
    EXPECT_DOUBLE_EQ(l700->ma, 1280.10);
    EXPECT_DOUBLE_EQ(l700->wn, 0);
    const BudgetLine* l400 = Line(in, "400");
    EXPECT_DOUBLE_EQ(l400->wn, 350);
    EXPECT_DOUBLE_EQ(l400->real, 0);
    const BudgetLine* l100 = Line(in, "100-");
    EXPECT_DOUBLE_EQ(l100->ma, 70);  // only the entry on exactly "100-"
    EXPECT_DOUBLE_EQ(l100->wn, 0);
    EXPECT_DOUBLE_EQ(in.realTotal, 1350.10);
    EXPECT_DOUBLE_EQ(in.planTotal, 2000);
    EXPECT_DOUBLE_EQ(in.percent, 67.51);

    const auto out = RealiseBudget(y.year, ExpensePlan(), "2019-01-01", "2019-03-31");
    EXPECT_DOUBLE_EQ(Line(out, "400")->real, 350);
    EXPECT_DOUBLE_EQ(Line(out, "400")->wn, 350);
    EXPECT_DOUBLE_EQ(Line(out, "700")->real, 0);
    EXPECT_DOUBLE_EQ(Line(out, "700")->ma, 1280.10);
    EXPECT_DOUBLE_EQ(out.realTotal, 350);
    EXPECT_DOUBLE_EQ(out.percent, 50);
}

// An account planned twice: the realisation is printed on its first row and
// stored there only; the other row keeps nothing realised.
TEST_F(Budget, AccountPlannedTwiceStoresItsRealisationOnTheFirstRowOnly) {
    y.AddEntries({{1, "10-01-0001", "201-01", "700", 400.0}, {2, "10-01-0002", "700", "130", 30.0}}, "2019-02-01");
    Plan(IncomePlan(), {{"700", 800}, {"100-", 0}, {"700", 200}});
    const BudgetRealisation r = RealiseBudget(y.year, IncomePlan(), "2019-01-01", "2019-03-31");
    ASSERT_EQ(r.lines.size(), 3u);
    EXPECT_EQ(r.lines[1].symbol, "700");
    EXPECT_DOUBLE_EQ(r.lines[1].plan, 800);  // the first row of 700, as printed first
    EXPECT_DOUBLE_EQ(r.lines[1].real, 400);
    EXPECT_DOUBLE_EQ(r.lines[2].real, 0);
    EXPECT_DOUBLE_EQ(r.realTotal, 400);
    StoreBudgetRealisation(y.year, IncomePlan(), r);
    Table t;
    t.Open(y.year, "Bdoch.db");
    std::vector<std::vector<double>> rows;  // plan, KWOTAREAL, WN, MA in row order
    t.ForEachRow([&](const std::vector<Value>& v) {
        if (v[t.FieldIndex("SYMBOL")].AsString() != "700") return;
        rows.push_back({v[t.FieldIndex("KWOTAPLAN")].AsDouble(), v[t.FieldIndex("KWOTAREAL")].AsDouble(),
                        v[t.FieldIndex("WN")].AsDouble(), v[t.FieldIndex("MA")].AsDouble()});
    });
    EXPECT_EQ(rows, (std::vector<std::vector<double>>{{800, 400, 30, 400}, {200, 0, 0, 0}}));
}

TEST_F(Budget, ZeroPlanTotalLeavesThePercentageAtZero) {
    y.AddEntries({{1, "10-01-0001", "201-01", "700", 100.0}}, "2019-01-05");
    Plan(IncomePlan(), {{"700", 0}});
    const auto r = RealiseBudget(y.year, IncomePlan(), "2019-01-01", "2019-03-31");
    EXPECT_DOUBLE_EQ(r.realTotal, 100);
    EXPECT_EQ(r.percent, 0);
}

// A plan of 0.01 shows no percentage in the grid's rule but one in print.
TEST_F(Budget, PercentageRulesOfGridAndPrint) {
    EXPECT_FALSE(qz::core::BudgetExecutionPercent(0.01, 5).has_value());
    ASSERT_TRUE(qz::core::BudgetPrintPercent(0.01, 5).has_value());
    EXPECT_DOUBLE_EQ(*qz::core::BudgetPrintPercent(0.01, 5), 50000);
    EXPECT_FALSE(qz::core::BudgetPrintPercent(0.005, 5).has_value());
    EXPECT_DOUBLE_EQ(*qz::core::BudgetPrintPercent(-200, 50), -25);

    y.AddAccount("700", 0, 0);
    auto& dm = y.Open();
    BudgetRealisation r;
    r.lines = {{"700", 0.01, 5, 0, 5}, {"999", 100, 25, 0, 25}};
    auto chart = dm.cdsKontaT.CloneCursor();
    FillBudgetPrintRows(r, *chart, dm.MemBudzetDetailT);
    auto& rows = dm.MemBudzetDetailT;
    ASSERT_EQ(rows.RecordCount(), 2);
    rows.First();
    EXPECT_EQ(rows.FieldByName("NAZWA").AsString(), "Konto 700");
    EXPECT_DOUBLE_EQ(rows.FieldByName("PROCWYK").AsFloat(), 50000);
    rows.Next();
    EXPECT_EQ(rows.FieldByName("NAZWA").AsString(), "< BRAK NAZWY >");
    EXPECT_DOUBLE_EQ(rows.FieldByName("PROCWYK").AsFloat(), 25);
}

// The window: realising leaves the table as it was; printing stores the
// realisation and returns to editing; a new row without an account is dropped.
TEST_F(Budget, WindowRealisesPrintsAndStoresOnlyByPrinting) {
    y.AddAccount("700", 0, 0);
    y.AddAccount("701", 0, 0);
    y.AddEntries({{1, "10-01-0001", "201-01", "700", 400.0}}, "2019-02-01");
    Plan(IncomePlan(), {{"700", 800}});
    y.Open();
    qz::test::ScriptedMessages messages;
    TOBudzetDoch form;
    ASSERT_TRUE(form.Loaded());
    EXPECT_TRUE(form.windowTitle().startsWith(
        QString::fromUtf8("Plan roczny  - DOCHODY - realizacja zapisów po stronie MA  od 2019-01-01   do 2019-03-31")));

    // A new plan row for 701 at 120,50.
    messages.Expect(MessageKind::WarningOk, "UWAGA !").Expect(MessageKind::QuestionYesNo, "UWAGA !!! - Nowy paragraf ");
    form.NoweKontoClick();
    const int i701 = form.AccountLookup()->findData("701");
    ASSERT_GE(i701, 0);
    form.AccountChosen(i701);
    form.PlannedAmount()->setText("120,50");
    form.AmountExit();
    EXPECT_EQ(Stored(IncomePlan(), "701"), (std::vector<double>{0, 0, 0}));
    {
        Table t;
        t.Open(y.year, "Bdoch.db");
        ASSERT_TRUE(t.Locate("SYMBOL", {Value("701")}));
        EXPECT_DOUBLE_EQ(t.FieldByName("KWOTAPLAN").AsDouble(), 120.5);
    }
    // A new row left without an account is not kept.
    messages.Expect(MessageKind::WarningOk).Expect(MessageKind::QuestionYesNo);
    form.NoweKontoClick();
    form.AmountExit();
    EXPECT_EQ(form.Plan().RecordCount(), 2);

    form.RealizujBtnClick();
    EXPECT_TRUE(form.Realised());
    EXPECT_FALSE(form.Realizuj->isEnabled());
    EXPECT_FALSE(form.NoweKonto->isEnabled());
    EXPECT_TRUE(form.Drukuj->isEnabled());
    EXPECT_DOUBLE_EQ(qz::core::Ctx().BudgetPercent, 43.45);  // 400 of 920.50
    EXPECT_EQ(Stored(IncomePlan(), "700"), (std::vector<double>{0, 0, 0}));

    std::vector<qz::report::Document> shown;
    qz::report::Report::SetPreviewHook([&](const qz::report::Document& d, QWidget*) { shown.push_back(d); });
    form.DrukujBtnClick();
    qz::report::Report::SetPreviewHook({});
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(qz::core::Ctx().ReportCode, 220);
    EXPECT_EQ(Stored(IncomePlan(), "700"), (std::vector<double>{400, 0, 400}));
    EXPECT_FALSE(form.Realised());
    EXPECT_TRUE(form.Realizuj->isEnabled());
    EXPECT_FALSE(form.Drukuj->isEnabled());
    // The grid's dataset shows the stored realisation.
    ASSERT_TRUE(form.Plan().Locate("SYMBOL", {Value("700")}));
    EXPECT_DOUBLE_EQ(form.Plan().FieldByName("KWOTAREAL").AsFloat(), 400);
    EXPECT_DOUBLE_EQ(form.Plan().FieldByName("PROCWYK").AsFloat(), 50);
}

// The planned amount is an amount in the Polish format below the limit: anything
// else is refused naming it, and the stored plan stays as it was.
TEST_F(Budget, PlannedAmountTakesOnlyAmountsWithinTheLimit) {
    Plan(IncomePlan(), {{"700", 800}});
    y.Open();
    qz::test::ScriptedMessages messages;
    TOBudzetDoch form;
    ASSERT_TRUE(form.Loaded());
    auto stored = [&] { return Planned(IncomePlan(), "700"); };
    for (const std::string& text : qz::test::HostileAmounts()) {
        form.EdytujClick();
        form.PlannedAmount()->setText(QString::fromStdString(text));
        messages.Expect(MessageKind::WarningOk, "Uwaga !",
                        qz::shared::TypedAmountFaultText("Kwota planowana", text, qz::shared::ReadTypedAmount(text)));
        form.AmountExit();
        EXPECT_EQ(stored(), 800) << text;
    }
    // A fraction of a grosz is refused, never rounded without a word.
    form.EdytujClick();
    form.PlannedAmount()->setText("120,505");
    messages.Expect(MessageKind::WarningOk, "Uwaga !", qz::shared::FractionOfGroszText("120,505"));
    form.AmountExit();
    EXPECT_EQ(stored(), 800);
    form.PlannedAmount()->setText(qz::test::kLargestAmountText);
    form.AmountExit();
    EXPECT_EQ(stored(), qz::test::kLargestAmount);
}

// The planned amount shows as every amount on screen does ("1 234,50") and takes
// back what it shows, grouped or not, as typed key by key.
TEST_F(Budget, PlannedAmountShowsAndTakesThePolishForm) {
    Plan(IncomePlan(), {{"700", 1234.5}});
    y.Open();
    qz::test::ScriptedMessages messages;
    TOBudzetDoch form;
    ASSERT_TRUE(form.Loaded());
    form.show();
    form.activateWindow();
    EXPECT_EQ(form.PlannedAmount()->text().toStdString(), "1 234,50");
    auto stored = [&] { return Planned(IncomePlan(), "700"); };
    for (const char* typed : {"1 234,50", "1234,50", "-1 234,5"}) {
        SCOPED_TRACE(typed);
        form.EdytujClick();
        qz::test::TypeOver(form.PlannedAmount(), "800");
        form.AmountExit();
        ASSERT_EQ(stored(), 800);
        form.EdytujClick();
        qz::test::TypeOver(form.PlannedAmount(), QString::fromUtf8(typed));
        EXPECT_EQ(form.PlannedAmount()->text().toStdString(), typed) << "every key is taken as typed";
        form.AmountExit();
        const double expected = typed[0] == '-' ? -1234.5 : 1234.5;
        EXPECT_EQ(stored(), expected);
        EXPECT_EQ(form.PlannedAmount()->text().toStdString(), expected < 0 ? "-1 234,50" : "1 234,50");
    }
    form.close();
}

TEST_F(Budget, ExpenseWindowNothingRealisedAndEmptyPlan) {
    Plan(ExpensePlan(), {{"400", 100}});
    y.Open();
    qz::test::ScriptedMessages messages;
    TOBudzetWyd form;
    ASSERT_TRUE(form.Loaded());
    messages.Expect(MessageKind::WarningOk, "Uwaga !", "Brak zapisów po stronie WN");
    form.RealizujBtnClick();
    EXPECT_EQ(qz::core::Ctx().BudgetPercent, 0);
    // Deleting the last row leaves only a new account possible.
    int previews = 0;
    qz::report::Report::SetPreviewHook([&](const qz::report::Document&, QWidget*) { ++previews; });
    form.DrukujBtnClick();  // prints the zero realisation
    qz::report::Report::SetPreviewHook({});
    EXPECT_EQ(previews, 1);
    form.KasujClick();
    EXPECT_TRUE(form.Plan().IsEmpty());
    EXPECT_FALSE(form.Edytuj->isEnabled());
    EXPECT_FALSE(form.Kasuj->isEnabled());
    EXPECT_FALSE(form.Realizuj->isEnabled());
    EXPECT_TRUE(form.NoweKonto->isEnabled());
    Table t;
    t.Open(y.year, "Bwyd.db");
    EXPECT_EQ(t.RecordCount(), 0);
}

// A wheel turn over the "Konto" chooser while the list has the keyboard moves
// no plan row to another account, whether browsing or editing the row's amount;
// closing stores the row as it was shown.
TEST_F(Budget, WheelOverTheAccountChooserMovesNoPlanRow) {
    for (const char* account : {"700", "701", "702"}) y.AddAccount(account, 0, 0);
    Plan(IncomePlan(), {{"700", 800}, {"702", 50}});
    y.Open();
    qz::test::ScriptedMessages messages;  // none expected
    {
        TOBudzetDoch form;
        ASSERT_TRUE(form.Loaded());
        qz::test::ShowActive(form);
        ASSERT_EQ(form.AccountLookup()->currentData().toString(), QString("700"));
        auto turns = [&] {
            for (int notches : {-1, -1, 1}) {
                qz::test::TurnWheel(form.AccountLookup(), notches);
                EXPECT_EQ(form.AccountLookup()->currentData().toString(), QString("700"));
            }
        };
        form.Zakoncz->setFocus();  // browsing
        turns();
        form.EdytujClick();  // the amount has the keyboard
        form.PlannedAmount()->setText("900,00");
        turns();
        form.close();
    }
    Table t;
    t.Open(y.year, "Bdoch.db");
    EXPECT_EQ(t.RecordCount(), 2);
    ASSERT_TRUE(t.Locate("SYMBOL", {Value("700")}));
    EXPECT_DOUBLE_EQ(t.FieldByName("KWOTAPLAN").AsDouble(), 900);
    ASSERT_TRUE(t.Locate("SYMBOL", {Value("702")}));
    EXPECT_DOUBLE_EQ(t.FieldByName("KWOTAPLAN").AsDouble(), 50);
    EXPECT_FALSE(t.Locate("SYMBOL", {Value("701")}));
}

}  // namespace

namespace {

// The print menu's two plan items are enabled, and the program's launcher opens
// the plan of the document-group code.
TEST_F(Budget, MenuItemsAndLauncherOpenThePlans) {
    auto& c = qz::core::Ctx();
    qz::os::Registry::SetFile((y.root / "registry.ini").string());
    {
        qz::core::TfrmMain frame(false);
        for (const char* name : {"BudzDochMenu", "BudzWydMenu"}) {
            QAction* a = frame.findChild<QAction*>(name);
            ASSERT_NE(a, nullptr) << name;
            EXPECT_TRUE(a->isEnabled()) << name;
        }
    }
    y.Open();
    qz::apps::QzLauncher launcher;
    qz::test::ScriptedDialogs dialogs;
    for (int group : {1, 2}) {
        dialogs.ExpectForm(group == 1 ? "qz::settlements::TOBudzetDoch" : "qz::settlements::TOBudzetWyd",
                           [](QDialog& d) {
                               auto& f = dynamic_cast<TOBudzet&>(d);
                               EXPECT_EQ(f.Plan().RecordCount(), 1);  // the seed row "100-"
                               return 0;
                           });
        c.DocumentGroupCode = group;
        EXPECT_TRUE(launcher.OpenBudgetPlan());
    }
}

}  // namespace

// "&Kasuj" throws the row away with the planned amount being typed: a refused
// amount does not hold it, by Alt+K nor by a click, and is never said or stored.
// A new row being typed goes alone: no stored row is deleted in its place.
TEST_F(Budget, KasujThrowsTheRowAwayWithTheAmountBeingTyped) {
    qz::ui::KeyboardRules::Install(*qApp);
    auto symbols = [&] {
        std::vector<std::string> out;
        Table t;
        t.Open(y.year, "Bdoch.db");
        for (t.First(); !t.Eof(); t.Next()) out.push_back(t.FieldByName("SYMBOL").AsString());
        std::sort(out.begin(), out.end());
        return out;
    };
    for (bool fresh : {false, true}) {
        for (bool click : {false, true}) {
            SCOPED_TRACE(std::string(fresh ? "a new row" : "a stored row") + (click ? " by a click" : " by Alt+K"));
            std::filesystem::remove(y.year + "/Bdoch.db");
            Plan(IncomePlan(), {{"700", 800}, {"701", 100}});
            y.Open();
            qz::test::SaidMessages m;
            TOBudzetDoch form;
            ASSERT_TRUE(form.Loaded());
            form.show();
            form.activateWindow();
            if (fresh) form.NoweKontoClick();
            else form.EdytujClick();
            qz::test::TypeOver(form.PlannedAmount(), "12,345");
            m.said.clear();
            if (click) qz::test::ClickAsTheMouseDoes(form.Kasuj);
            else qz::test::PressAltLetter(Qt::Key_K, "k");
            EXPECT_TRUE(m.said.empty()) << m.said.front();
            EXPECT_EQ(symbols(), fresh ? (std::vector<std::string>{"700", "701"}) : std::vector<std::string>{"701"});
            form.close();
            qz::test::Settle();
            EXPECT_FALSE(form.isVisible());
            EXPECT_EQ(symbols(), fresh ? (std::vector<std::string>{"700", "701"}) : std::vector<std::string>{"701"});
        }
    }
}

// An account typed key by key on the "Konto" list of a new plan row goes on being
// typed there: the row takes the account the text names (a code typed exactly,
// that code) and the planned amount is then stored on it.
TEST_F(Budget, AnAccountTypedOnTheListIsTheAccountOfTheRow) {
    for (const char* account : {"0402", "1490", "402", "402-AB", "4020", "4021", "490"})
        y.AddAccount(account, 0, 0);
    y.Open();
    struct Row {
        const char* name;
        const char* typed;
        const char* taken;
    } rows[] = {
        {"a code typed exactly, a shorter one first", "4021", "4021"},
        {"a code typed exactly, another holding it first", "490", "490"},
        {"a code typed exactly in lower case", "402-ab", "402-AB"},
        {"control: a partial code of one account", "149", "1490"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove(y.year + "/Bdoch.db");
        qz::test::ScriptedMessages messages;
        TOBudzetDoch form;
        ASSERT_TRUE(form.Loaded());
        qz::test::ShowActive(form);
        messages.Expect(MessageKind::WarningOk).Expect(MessageKind::QuestionYesNo);
        form.NoweKontoClick();
        ASSERT_EQ(QApplication::focusWidget(), form.AccountLookup());
        qz::test::Type(QString::fromUtf8(row.typed));
        EXPECT_EQ(QApplication::focusWidget(), form.AccountLookup());
        EXPECT_EQ(form.AccountLookup()->currentData().toString().toStdString(), row.taken);
        EXPECT_EQ(form.PlannedAmount()->text().toStdString(), "0,00");  // nothing typed lands there
        form.PlannedAmount()->setFocus();
        form.PlannedAmount()->setText("75");
        form.AmountExit();
        form.close();
        EXPECT_DOUBLE_EQ(Planned(IncomePlan(), row.taken), 75);
    }
}
