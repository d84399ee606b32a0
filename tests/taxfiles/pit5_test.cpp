// Partners' tax advances: the cumulative computation of both variants, the
// turnovers and formulas of the import, the month carry-forward and the form's
// road from the hand-off file to the hand-back.
#include <gtest/gtest.h>
#include <QHeaderView>
#include "platform/ui/Grid.h"
#include <QApplication>
#include <QTreeView>
#include <QMouseEvent>
#include <QKeyEvent>

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <cmath>
#include <filesystem>
#include <memory>

#include "DocumentYear.h"
#include "core/HandOff.h"
#include "core/WorkingContext.h"
#include "platform/data/ClientDataSet.h"
#include "platform/db/Table.h"
#include "platform/report/Report.h"
#include "platform/ui/UiTestSupport.h"
#include "shared/TypedAmount.h"
#include "support/HostileInput.h"
#include "support/QtApp.h"
#include "support/Roads.h"
#include "support/ScriptedUi.h"
#include "taxfiles/Pit5.h"
#include "taxfiles/TOPit5H.h"

using namespace qz::taxfiles;
using qz::data::ClientDataSet;
using qz::db::Table;
using qz::db::Value;
using qz::ui::MessageKind;

namespace {

using Row = std::map<std::string, double>;
StoredValue Of(const Row& r) {
    return [r](std::string_view f) {
        auto it = r.find(std::string(f));
        return it == r.end() ? 0.0 : it->second;
    };
}

const TaxScale kScale{1000, 2000, 10, 20, 30, 5};  // PROG1, PROG2, PROC1..3, ULGAPOD12X

TEST(Pit5Compute, BandsAndBaseRounding) {
    struct Case {
        double income;
        double base, tax;
    } cases[] = {
        {1000, 1000, 95},     // exactly PROG1: first band
        {1001, 1001, 95.2},   // one zloty more: second band
        {2000, 2000, 295},    // exactly PROG2: second band
        {2001, 2001, 295.3},  // third band
        {0.4, 0, 0},          // rounds to 0; never below 0 though ULGAPOD12X exceeds the tax
        {0.5, 1, 0},
    };
    for (const auto& c : cases) {
        const auto o = ComputePit5(Of({{"K1PRZYCH", c.income}}), kScale);
        EXPECT_DOUBLE_EQ(o.at("I44PODST"), c.base) << c.income;
        EXPECT_NEAR(o.at("J45PODAT"), c.tax, 1e-9) << c.income;
    }
}

TEST(Pit5Compute, BaseBranchesOnBusinessIncome) {
    // Income above 0: G41 + H42.
    auto o = ComputePit5(Of({{"K1PRZYCH", 5000}, {"K1KOSZTY", 1000}, {"G41DOCHZW", 300}, {"E34UBSPMC", 100}}),
                         kScale);
    EXPECT_DOUBLE_EQ(o.at("H42DOCH"), 4000 - 400);
    EXPECT_DOUBLE_EQ(o.at("I44PODST"), 3900);
    // A loss of 200 smaller than G41 250: I43 + H42 - C22.
    o = ComputePit5(Of({{"K1PRZYCH", 100}, {"K1KOSZTY", 300}, {"G41DOCHZW", 250}, {"I43KWZWPOD", 1000}}), kScale);
    EXPECT_DOUBLE_EQ(o.at("C21DOCHOD"), 0);
    EXPECT_DOUBLE_EQ(o.at("C22STRATA"), 200);
    EXPECT_DOUBLE_EQ(o.at("K1STRATA"), 200);
    EXPECT_DOUBLE_EQ(o.at("I44PODST"), 1000 - 250 - 200);
    // A loss equal to G41: the base is H42 (negative, so 0).
    o = ComputePit5(Of({{"K1PRZYCH", 100}, {"K1KOSZTY", 300}, {"G41DOCHZW", 200}, {"I43KWZWPOD", 1000}}), kScale);
    EXPECT_DOUBLE_EQ(o.at("I44PODST"), 0);
    // Rental sources add to the totals.
    o = ComputePit5(Of({{"K1PRZYCH", 100}, {"M1PRZYCH", 50}, {"M2KOSZT", 80}}), kScale);
    EXPECT_DOUBLE_EQ(o.at("C27RAZPRZ"), 150);
    EXPECT_DOUBLE_EQ(o.at("C25DOCHOD"), 0);
    EXPECT_DOUBLE_EQ(o.at("C26STRATA"), 30);
    EXPECT_DOUBLE_EQ(o.at("M2STRATA"), 80);
}

TEST(Pit5Compute, AdvancesNeverNegativeAmountToPayMay) {
    const auto o = ComputePit5(Of({{"K1PRZYCH", 1500},
                                   {"J46ZDRMC", 10},
                                   {"J46ZDRROK", 20},
                                   {"J52ODPOCZR", 500},
                                   {"J59KWDOZR", 60},
                                   {"J61REMLIKW", 7}}),
                               kScale);
    EXPECT_DOUBLE_EQ(o.at("J45PODAT"), 195);
    EXPECT_DOUBLE_EQ(o.at("CALCZDRROK"), 30);
    EXPECT_DOUBLE_EQ(o.at("J51PODPOCZ"), 165);
    EXPECT_DOUBLE_EQ(o.at("J53ZALMC"), 0);  // 165 - 500 is never below 0
    EXPECT_DOUBLE_EQ(o.at("CALCZALROK"), 500);
    EXPECT_DOUBLE_EQ(o.at("J60ZALPOOG"), -60);
    EXPECT_DOUBLE_EQ(o.at("J62DOZAPL"), -53);
    // The month's advance is rounded to whole zloty.
    const auto r = ComputePit5(Of({{"K1PRZYCH", 1503}, {"J52ODPOCZR", 100}}), kScale);
    EXPECT_DOUBLE_EQ(r.at("J45PODAT"), 195.6);
    EXPECT_DOUBLE_EQ(r.at("J53ZALMC"), 96);
}

TEST(Pit5Compute, LinearVariant) {
    auto o = ComputePit5L(Of({{"K1PRZYCH", 10000}, {"K1KOSZTY", 2000}, {"E34UBSPMC", 500}, {"J46ZDRMC", 100}}), 19);
    EXPECT_DOUBLE_EQ(o.at("D33DOCHODL"), 7500);
    EXPECT_DOUBLE_EQ(o.at("I44PODST"), 7500);
    EXPECT_DOUBLE_EQ(o.at("J45PODAT"), 1425);
    EXPECT_DOUBLE_EQ(o.at("J51PODPOCZ"), 1325);
    EXPECT_DOUBLE_EQ(o.at("J62DOZAPL"), 1325);
    EXPECT_EQ(o.count("H42DOCH"), 0u);
    // Income 0: I43 - C22 when I43 covers the loss, else 0.
    o = ComputePit5L(Of({{"K1KOSZTY", 100}, {"I43KWZWPOD", 100}}), 19);
    EXPECT_DOUBLE_EQ(o.at("I44PODST"), 0);
    o = ComputePit5L(Of({{"K1KOSZTY", 100}, {"I43KWZWPOD", 300}}), 19);
    EXPECT_DOUBLE_EQ(o.at("I44PODST"), 200);
    o = ComputePit5L(Of({{"K1KOSZTY", 100}, {"I43KWZWPOD", 50}}), 19);
    EXPECT_DOUBLE_EQ(o.at("I44PODST"), 0);
    EXPECT_DOUBLE_EQ(HealthContribution(1000), 77.5);
    EXPECT_DOUBLE_EQ(HealthContribution(3554.89), 275.5);
}

// --- Import: turnovers and formulas ----------------------------------------------

class Pit5Year : public ::testing::Test {
protected:
    void SetUp() override { qz::test::EnsureApplication(); }
    qz::test::DocumentYear y;
};

TEST_F(Pit5Year, TurnoversAndFormulaCodes) {
    y.AddEntries({{1, "10-01-0001", "201-01", "700", 1000.0},
                  {2, "30-01-0001", "701", "130", 200.0},
                  {3, "30-01-0002", "", "700-01", 50.0},   // only its credit side counts
                  {4, "40-01-0001", "402", "201-01", 80.0}},
                 "2019-01-15");
    y.AddEntries({{5, "10-02-0001", "201-01", "700", 999.0}}, "2019-02-01");  // after the period
    const auto t = CollectPeriodTurnovers(y.year, "2019-01-01", "2019-01-31");
    auto value = [&](const char* formula) {
        return EvaluatePit5Formulas({{1, formula}}, t).revenue;
    };
    EXPECT_DOUBLE_EQ(value("[+SAL700]"), 1050);
    EXPECT_DOUBLE_EQ(value("[+SAL7]"), 850);
    EXPECT_DOUBLE_EQ(value("[+SWN7]"), 0);
    EXPECT_DOUBLE_EQ(value("[+SMA7]"), 850);
    EXPECT_DOUBLE_EQ(value("[+OMA7]"), 1050);
    EXPECT_DOUBLE_EQ(value("[-OWN4]"), -80);
    EXPECT_DOUBLE_EQ(value("[OMA7][OMA7] reszta"), 2100);  // no sign is "+"; the same mask twice adds twice
    const auto both = EvaluatePit5Formulas({{1, "[+OMA7]"}, {2, "[+OWN4]"}}, t);
    EXPECT_DOUBLE_EQ(both.revenue, 1050);
    EXPECT_DOUBLE_EQ(both.costs, 80);
    EXPECT_DOUBLE_EQ(PartnerShareOf(1000.00, 33.333), 333.33);
}

TEST_F(Pit5Year, BracketErrorStopsTheLaterRows) {
    y.AddEntries({{1, "10-01-0001", "201-01", "700", 1000.0}, {2, "40-01-0001", "402", "201-01", 80.0}},
                 "2019-01-15");
    const auto t = CollectPeriodTurnovers(y.year, "2019-01-01", "2019-01-31");
    qz::test::ScriptedMessages messages;
    messages.Expect(MessageKind::WarningOk, "Uwaga błąd !");
    const auto r = EvaluatePit5Formulas({{1, "[+OMA7][+OMA7"}, {2, "[+OWN4]"}}, t);
    EXPECT_TRUE(r.bracketError);
    EXPECT_DOUBLE_EQ(r.revenue, 1000);
    EXPECT_DOUBLE_EQ(r.costs, 0);  // never evaluated
    EXPECT_FALSE(qz::core::Ctx().FormulaError);
}

// --- Saving a month --------------------------------------------------------------

class Pit5Carry : public ::testing::Test {
protected:
    void SetUp() override {
        qz::test::EnsureApplication();
        Table::Create(folder.Str(), Pit5MonthLayout(Pit5Scale()));
        table.Open(folder.Str(), "Pit5w1W.db");
        months.DefineFrom(table.Definition());
        InstallPit5CalcFields(months, Pit5Scale(), &kScale, nullptr);
        months.SetTable(&table);
        months.Open();
        st.folderNip = "FIRMA_111";
        st.partnerNip = "111";
        st.partnerRegon = "999";
        st.handOffShare = 50;
        st.monthLoaded = true;
    }
    void AddMonth(int m, double przych, double ubsp = 0) {
        months.Append();
        months.FieldByName("FOLDNIPMC").SetValue(Value(Pit5RowKey(st.folderNip, m)));
        months.FieldByName("NRMC").SetValue(Value(std::int64_t(m)));
        months.FieldByName("K1PRZYCH").SetValue(Value(przych));
        months.FieldByName("E34UBSPMC").SetValue(Value(ubsp));
        months.Post();
    }
    double Field(int m, const char* f) {
        EXPECT_TRUE(months.Locate("FOLDNIPMC", {Value(Pit5RowKey(st.folderNip, m))})) << m;
        return months.FieldByName(f).AsFloat();
    }
    void Save(int m) {
        st.entryMonth = st.currentMonth = m;
        st.currentRowKey = Pit5RowKey(st.folderNip, m);
        CarryPit5MonthForward(months, st);
    }
    qz::test::TempFolder folder;
    Table table;
    ClientDataSet months;
    Pit5RunState st;
};

TEST_F(Pit5Carry, JanuaryFillsFebruaryAndDecemberAddsNoRow) {
    AddMonth(1, 1500, 40);
    Save(1);
    EXPECT_DOUBLE_EQ(st.amountToPay, 187);  // 1500 less 40 of contributions: 100 + 460 * 20 % - 5
    EXPECT_EQ(months.RecordCount(), 2);
    EXPECT_DOUBLE_EQ(Field(2, "J52ODPOCZR"), 187);  // January's advances since 1 January
    EXPECT_DOUBLE_EQ(Field(2, "E34UBSPROK"), 40);
    EXPECT_DOUBLE_EQ(Field(2, "K1UDZIAL"), 50);
    EXPECT_DOUBLE_EQ(Field(1, "NRMC"), 1);
    EXPECT_EQ(months.FieldByName("K1NIP").AsString(), "111");

    AddMonth(12, 0);
    qz::test::ScriptedMessages messages;
    messages.Expect(MessageKind::WarningOk, "Uwaga !",
                    "Podatek zerowy-DO ZAPŁATY.\r-Sprawdź ustawienia progów podatkowych.");
    Save(12);
    EXPECT_EQ(months.RecordCount(), 3);
}

TEST_F(Pit5Carry, ResavingTouchesOnlyTheNextMonthAndAnotherMonthSavesNothing) {
    qz::test::ScriptedMessages messages;
    AddMonth(1, 1500);
    Save(1);
    messages.ExpectContaining(MessageKind::WarningOk, "Podatek zerowy-DO ZAPŁATY.");
    Save(2);  // February's own advance: its carried J52 195 is counted
    EXPECT_DOUBLE_EQ(Field(3, "J52ODPOCZR"), 195);
    months.Locate("FOLDNIPMC", {Value(Pit5RowKey(st.folderNip, 1))});
    months.Edit();
    months.FieldByName("K1PRZYCH").SetValue(Value(1600.0));
    months.Post();
    Save(1);
    EXPECT_DOUBLE_EQ(Field(2, "J52ODPOCZR"), 215);
    EXPECT_DOUBLE_EQ(Field(3, "J52ODPOCZR"), 195);  // March waits until February is saved again

    messages.Expect(MessageKind::WarningOk, "Uwaga !", "Zmiana miesiąca.\rNie zapisano zmian za miesiąc : STYCZEŃ");
    st.entryMonth = 1;
    st.currentMonth = 2;
    EXPECT_FALSE(CarryPit5MonthForward(months, st));
    EXPECT_EQ(st.amountToPay, 0);
    st.monthLoaded = false;
    EXPECT_FALSE(CarryPit5MonthForward(months, st));  // nothing loaded: nothing at all
}

// --- The form --------------------------------------------------------------------

class Pit5Form : public ::testing::Test {
protected:
    void SetUp() override {
        qz::test::EnsureApplication();
        auto& c = qz::core::Ctx();
        c.CurrentMonth = 2;
        c.CurrentCompanySymbol = "FIRMA";
        param = y.rq + "-PARAM-";
        // The year's scale.
        qz::db::TableDef scale;
        scale.fileName = "Skalapodqz.db";
        scale.fields = {qz::db::A("ROK", 4), qz::db::N("PROG1"), qz::db::N("PROG2"), qz::db::N("PROC1"),
                        qz::db::N("PROC2"), qz::db::N("PROC3"), qz::db::N("ULGAPOD12X")};
        scale.primaryKey = {"ROK"};
        Table::Create(param, scale);
        Table s;
        s.Open(param, "Skalapodqz.db");
        s.Append();
        s.SetField("ROK", Value("2019"));
        s.SetField("PROG1", Value(85528.0));
        s.SetField("PROG2", Value(1e9));
        s.SetField("PROC1", Value(18.0));
        s.SetField("PROC2", Value(32.0));
        s.SetField("PROC3", Value(32.0));
        s.SetField("ULGAPOD12X", Value(0.0));
        s.Post();
        // Revenue on 7, costs on 4, over January and February.
        y.AddEntries({{1, "10-01-0001", "201-01", "700", 10000.0}, {2, "40-01-0001", "402", "201-02", 2000.0}},
                     "2019-01-10");
        y.AddEntries({{3, "10-02-0001", "201-01", "700", 5000.0}}, "2019-02-10");
    }
    // As the dispatcher does: the hand-off's month is the working month.
    void WriteHandOff(int month, const char* nip, double share, double rate = 19) {
        qz::core::Ctx().CurrentMonth = month;
        qz::core::WriteHandOffRecord(qz::core::HandOffPath(param), qz::core::HandOffLayout::Main,
                                     [&](ClientDataSet& ds) {
                                         ds.FieldByName("NRMC").SetValue(Value(std::int64_t(month)));
                                         ds.FieldByName("KWOTA").SetValue(Value(0.0));
                                         ds.FieldByName("NAZWWSP").SetValue(Value("KOWALSKI  JAN"));
                                         ds.FieldByName("FOLDERNIP").SetValue(Value(std::string("FIRMA_") + nip));
                                         ds.FieldByName("NIPWSP").SetValue(Value(nip));
                                         ds.FieldByName("UDZIAL").SetValue(Value(share));
                                         ds.FieldByName("STCIT").SetValue(Value(rate));
                                         ds.FieldByName("NAZWAU").SetValue(Value("FIRMA SP J"));
                                         ds.FieldByName("SCIEZKABAZ").SetValue(Value(y.year));
                                     });
    }
    std::pair<std::int64_t, double> HandBack() {
        ClientDataSet ds;
        EXPECT_TRUE(qz::core::ReadHandOffFile(ds, param));
        return {ds.FieldByName("NRMC").AsInteger(), ds.FieldByName("KWOTA").AsFloat()};
    }
    // January loaded from the books (revenue on 7, costs on 4), its question answered.
    void LoadJanuary(TOPit5Form& f, qz::test::ScriptedMessages& messages) {
        SetFormulas(f, "[+SMA7]", "[+SWN4]");
        messages.Expect(MessageKind::InformationYesNo, "Uwaga ! ",
                        "Wybór miesiąca.\rWczytać dane do PIT-5 za miesiąc : 2019 STYCZEŃ ?");
        f.BtnWczytajClick();
        ASSERT_TRUE(f.State().monthLoaded);
    }
    void SetFormulas(TOPit5Form& f, const char* revenue, const char* costs) {
        auto& ds = f.Formulas();
        for (ds.First(); !ds.Eof(); ds.Next()) {
            ds.Edit();
            ds.FieldByName("FORMULA").SetValue(Value(ds.FieldByName("WIERSZ").AsInteger() == 1 ? revenue : costs));
            ds.Post();
        }
        ds.ApplyUpdates();
    }
    // The form of the variant for its partner ("111" on the scale, "222" at the
    // linear rate), opened for `month`.
    static const char* NipOf(bool linear) { return linear ? "222" : "111"; }
    std::unique_ptr<TOPit5Form> OpenForm(bool linear, int month) {
        WriteHandOff(month, NipOf(linear), 50);
        if (linear) return std::make_unique<TOPit5LH>();
        return std::make_unique<TOPit5H>();
    }
    // January loaded and saved in a run of its own, so that February loads.
    void SaveJanuary(bool linear) {
        auto form = OpenForm(linear, 1);
        qz::test::SaidMessages said;
        form->BtnWczytajClick();
        form->reject();
    }
    // The partner's row of `month` as an earlier run stored it.
    void StoredMonth(bool linear, int month, const std::map<std::string, Value>& values) {
        const Pit5Variant& v = linear ? Pit5Linear() : Pit5Scale();
        if (!Table::Exists(y.year, v.monthFile)) Table::Create(y.year, Pit5MonthLayout(v));
        Table t;
        t.Open(y.year, v.monthFile);
        t.Append();
        t.SetField("FOLDNIPMC", Value(Pit5RowKey(std::string("FIRMA_") + NipOf(linear), month)));
        t.SetField("NRMC", Value(std::int64_t(month)));
        t.SetField("K1NIP", Value(NipOf(linear)));
        for (const auto& [f, x] : values) t.SetField(f, x);
        t.Post();
    }
    // Shown as the operator gets it: the load question is asked (and answered by
    // the test's messages) once the form is up.
    static void ShowAndAnswer(TOPit5Form& form) {
        qz::test::ShowActive(form);
        for (int i = 0; i < 4; ++i) qz::test::Settle();
    }
    // Alt and the page's digit.
    static void OpenPage(int page) {
        static const char* const digits[] = {"0", "1", "2", "3", "4", "5", "6"};
        qz::test::PressAltLetter(Qt::Key_0 + page, digits[page]);
    }
    qz::test::DocumentYear y;
    std::string param;
};

TEST_F(Pit5Form, LoadsTheEntryMonthSavesAndHandsBackTheAmount) {
    WriteHandOff(1, "111", 50);
    {
        // January: the tables are made, the month loaded from the books and saved on closing.
        TOPit5H form;
        ASSERT_TRUE(form.Loaded());
        EXPECT_EQ(qz::core::Ctx().CurrentMonth, 1);
        EXPECT_EQ(form.Formulas().RecordCount(), 2);
        EXPECT_EQ(form.Months().RecordCount(), 1);
        SetFormulas(form, "[+SMA7]", "[+SWN4]");
        qz::test::ScriptedMessages messages;
        messages.Expect(MessageKind::InformationYesNo, "Uwaga ! ",
                        "Wybór miesiąca.\rWczytać dane do PIT-5 za miesiąc : 2019 STYCZEŃ ?");
        form.BtnWczytajClick();
        EXPECT_TRUE(form.State().monthLoaded);
        EXPECT_DOUBLE_EQ(form.Months().FieldByName("K1PRZYCH").AsFloat(), 5000);
        EXPECT_DOUBLE_EQ(form.Months().FieldByName("K1KOSZTY").AsFloat(), 1000);
        EXPECT_EQ(form.Months().FieldByName("K1NAZWA").AsString(), "FIRMA SP J");
        EXPECT_TRUE(form.Pages()->isTabEnabled(1));
        // The operator types the health base; leaving it fills the 7.75 % contribution.
        form.Box("J46PODST")->setText("1000");
        form.BoxExit("J46PODST");
        EXPECT_DOUBLE_EQ(form.Months().FieldByName("J46ZDRMC").AsFloat(), 77.5);
        form.reject();
    }
    // 4000 at 18 % = 720, less 77.50 of health contribution, rounded: 643.
    EXPECT_EQ(HandBack(), std::make_pair(std::int64_t(1), 643.0));
    EXPECT_EQ(qz::core::Ctx().CurrentMonth, 1);
    {
        Table t;
        t.Open(y.year, "Pit5w1W.db");
        ASSERT_TRUE(t.FindKey({Value("FIRMA_111_02")}));  // February carried forward
        EXPECT_DOUBLE_EQ(t.FieldByName("J52ODPOCZR").AsDouble(), 643);
        EXPECT_DOUBLE_EQ(t.FieldByName("J46ZDRROK").AsDouble(), 77.5);
    }

    // A second partner on the linear rate in the same year sees only its own rows
    // and starts with a clear run state.
    WriteHandOff(1, "222", 50, 19);
    TOPit5LH linear;
    ASSERT_TRUE(linear.Loaded());
    EXPECT_EQ(linear.Months().RecordCount(), 1);
    EXPECT_FALSE(linear.State().monthLoaded);
    EXPECT_EQ(linear.State().amountToPay, 0);
    linear.reject();
    EXPECT_EQ(HandBack(), std::make_pair(std::int64_t(1), 0.0));  // no load: entry month, 0
}

// A box takes an amount in the Polish format below the limit: anything else is
// refused naming it, the stored value stays and the month's advance stays a number.
TEST_F(Pit5Form, BoxesTakeOnlyAmountsWithinTheLimit) {
    WriteHandOff(1, "111", 50);
    TOPit5H form;
    ASSERT_TRUE(form.Loaded());
    qz::test::ScriptedMessages messages;
    ASSERT_NO_FATAL_FAILURE(LoadJanuary(form, messages));
    form.Box("J46PODST")->setText("1000");
    form.BoxExit("J46PODST");
    for (const std::string& text : qz::test::HostileAmounts()) {
        const auto amount = qz::shared::ReadTypedAmount(text);
        messages.Expect(MessageKind::WarningOk, "Uwaga !", qz::shared::TypedAmountFaultText("J46PODST", text, amount));
        form.Box("J46PODST")->setText(QString::fromStdString(text));
        form.BoxExit("J46PODST");
        EXPECT_DOUBLE_EQ(form.Months().FieldByName("J46PODST").AsFloat(), 1000) << text;
        for (const char* f : {"J46PODST", "J45PODAT", "J62DOZAPL"})
            EXPECT_TRUE(std::isfinite(form.Months().FieldByName(f).AsFloat())) << text << " " << f;
    }
    // A fraction of a grosz is refused, never rounded without a word; the box keeps the text.
    messages.Expect(MessageKind::WarningOk, "Uwaga !", qz::shared::FractionOfGroszText("1000,005"));
    form.Box("J46PODST")->setText("1000,005");
    form.BoxExit("J46PODST");
    EXPECT_DOUBLE_EQ(form.Months().FieldByName("J46PODST").AsFloat(), 1000);
    EXPECT_EQ(form.Box("J46PODST")->text().toStdString(), "1000,005");
    form.Box("M1PRZYCH")->setText(qz::test::kLargestAmountText);
    form.BoxExit("M1PRZYCH");
    EXPECT_EQ(form.Months().FieldByName("M1PRZYCH").AsFloat(), qz::test::kLargestAmount);
    form.reject();
}

// The month's boxes show their amounts as every amount on screen ("1 234,50") and
// take back what they show, grouped or not, typed key by key.
TEST_F(Pit5Form, BoxesShowAndTakeThePolishForm) {
    WriteHandOff(1, "111", 50);
    TOPit5H form;
    ASSERT_TRUE(form.Loaded());
    qz::test::ScriptedMessages messages;
    ASSERT_NO_FATAL_FAILURE(LoadJanuary(form, messages));
    EXPECT_EQ(form.Box("K1PRZYCH")->text().toStdString(), "5 000,00");
    EXPECT_EQ(form.Box("K1UDZIAL")->text().toStdString(), "50,00");
    QLineEdit* base = form.Box("J46PODST");
    auto typeOver = [base](const char* text) {
        base->selectAll();
        for (QChar ch : QString::fromUtf8(text)) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(base, &press);
        }
        EXPECT_EQ(base->text().toStdString(), text) << "every key is taken as typed";
    };
    for (const char* typed : {"1 234,50", "1234,50"}) {
        SCOPED_TRACE(typed);
        typeOver("1000");
        form.BoxExit("J46PODST");
        ASSERT_DOUBLE_EQ(form.Months().FieldByName("J46PODST").AsFloat(), 1000);
        typeOver(typed);
        form.BoxExit("J46PODST");
        EXPECT_DOUBLE_EQ(form.Months().FieldByName("J46PODST").AsFloat(), 1234.5);
        EXPECT_EQ(base->text().toStdString(), "1 234,50");
    }
    Table t;
    t.Open(y.year, "Pit5w1W.db");
    ASSERT_TRUE(t.FindKey({Value("FIRMA_111_01")}));
    EXPECT_DOUBLE_EQ(t.FieldByName("J46PODST").AsDouble(), 1234.5);
    form.reject();
}

TEST_F(Pit5Form, AnotherMonthIsShownNotStoredAndMissingPreviousMonthRefused) {
    WriteHandOff(2, "111", 50);
    {
        // February without January's row: loading is refused.
        TOPit5H form;
        ASSERT_TRUE(form.Loaded());
        qz::test::ScriptedMessages messages;
        messages.Expect(MessageKind::InformationYesNo).ExpectContaining(MessageKind::WarningOk,
                                                                         "Brak zapisu w PIT-5 za miesiąc poprzedzający : LUTY");
        form.BtnWczytajClick();
        EXPECT_FALSE(form.State().monthLoaded);
        EXPECT_FALSE(form.Wczytaj->isEnabled());
        form.reject();
    }
    EXPECT_EQ(HandBack(), std::make_pair(std::int64_t(2), 0.0));

    // January saved first, then February opened and January loaded again: shown, not stored.
    WriteHandOff(1, "111", 50);
    {
        TOPit5H form;
        qz::test::ScriptedMessages messages;
        messages.Expect(MessageKind::InformationYesNo).ExpectContaining(MessageKind::WarningOk, "Podatek zerowy");
        form.BtnWczytajClick();
        form.reject();
    }
    WriteHandOff(2, "111", 50);
    TOPit5H form;
    ASSERT_TRUE(form.Months().Locate("FOLDNIPMC", {Value("FIRMA_111_01")}));
    const double januaryRevenue = form.Months().FieldByName("K1PRZYCH").AsFloat();
    SetFormulas(form, "[+OMA7]", "");
    qz::test::ScriptedMessages messages;
    messages.Expect(MessageKind::InformationYesNo)
        .ExpectContaining(MessageKind::WarningOk, "Wczytano dane za inny miesiąc niż pierwszorazowo za mc LUTY")
        .Expect(MessageKind::WarningOk, "Uwaga !", "Zmiana miesiąca.\rNie zapisano zmian za miesiąc : LUTY");
    ASSERT_TRUE(form.Months().Locate("FOLDNIPMC", {Value("FIRMA_111_01")}));
    form.BtnWczytajClick();
    EXPECT_EQ(form.Months().FieldByName("K1PRZYCH").AsFloat(), januaryRevenue);  // not rewritten
    EXPECT_FALSE(form.Pages()->isTabEnabled(1));
    form.reject();
    EXPECT_EQ(HandBack(), std::make_pair(std::int64_t(1), 0.0));  // that month, 0
    EXPECT_EQ(qz::core::Ctx().CurrentMonth, 2);
}

// Shown, the form stands on the entry month: the grid taking the focus does not
// move the months to January, and the first question names the entry month.
TEST_F(Pit5Form, ShownItAsksAboutTheEntryMonth) {
    WriteHandOff(1, "111", 50);
    {
        TOPit5H form;
        qz::test::ScriptedMessages messages;
        messages.Expect(MessageKind::InformationYesNo).ExpectContaining(MessageKind::WarningOk, "Podatek zerowy");
        form.BtnWczytajClick();
        form.reject();
    }
    for (bool linear : {false, true}) {
        SCOPED_TRACE(linear ? "PIT-5L" : "PIT-5");
        WriteHandOff(2, "111", 50);
        std::unique_ptr<TOPit5Form> form;
        if (linear) form = std::make_unique<TOPit5LH>();
        else form = std::make_unique<TOPit5H>();
        ASSERT_TRUE(form->Loaded());
        qz::test::ScriptedMessages messages;
        messages.Expect(MessageKind::InformationYesNo, "Uwaga ! ",
                        std::string("Wybór miesiąca.\rWczytać dane do ") + (linear ? "PIT-5L" : "PIT-5") +
                            " za miesiąc : 2019 LUTY ?",
                        false);
        form->show();
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        EXPECT_EQ(form->Months().FieldByName("NRMC").AsInteger(), 2);
        EXPECT_EQ(messages.Shown().size(), 1u);
        form->reject();
    }
}

// Storing the months (the load, a box's edit, the print) leaves the grid on the
// month loaded, also where a message box took the keyboard and gave it back to
// the grid: every page then opens for that month with no word of a change of
// month, and the print is not refused.
TEST_F(Pit5Form, GridStaysOnTheMonthLoadedThroughLoadEditAndPrint) {
    std::vector<std::string> previews;
    qz::report::Report::SetPreviewHook([&](const qz::report::Document& d, QWidget*) { previews.push_back(d.name); });
    for (bool linear : {false, true}) {
        SCOPED_TRACE(linear ? "PIT-5L" : "PIT-5");
        SaveJanuary(linear);
        auto form = OpenForm(linear, 2);
        ASSERT_TRUE(form->Loaded());
        qz::test::SaidMessages messages;  // Yes to every question, as "Wczytać dane ... LUTY ?"
        messages.takesKeyboard = messages.keyboardBackLater = true;
        ShowAndAnswer(*form);
        ASSERT_TRUE(form->State().monthLoaded);
        QTabWidget* pages = form->Pages();
        auto onFebruary = [&](const char* after) {
            SCOPED_TRACE(after);
            qz::test::Settle();
            EXPECT_EQ(form->Months().FieldByName("NRMC").AsInteger(), 2);
            EXPECT_EQ(qz::test::SelectedRows(form->MonthGrid()->View()), std::set<int>{1});
            for (int page = 2; page <= pages->count(); ++page) {
                OpenPage(page);
                EXPECT_EQ(pages->currentIndex(), page - 1) << page;
            }
            OpenPage(1);
            for (int i = 1; i < pages->count(); ++i) EXPECT_TRUE(pages->isTabEnabled(i)) << i;
            EXPECT_TRUE(form->Drukuj->isEnabled());
            for (const auto& m : messages.said) EXPECT_EQ(m.find("Zmiana miesiąca."), std::string::npos) << m;
        };
        onFebruary("after the load");

        QLineEdit* box = form->Box("E34UBSPMC");
        for (int i = 0; i < pages->count(); ++i)
            if (pages->widget(i)->isAncestorOf(box)) OpenPage(i + 1);
        qz::test::TypeOver(box, "100");
        OpenPage(1);
        onFebruary("after a box's edit");
        EXPECT_DOUBLE_EQ(form->Months().FieldByName("E34UBSPMC").AsFloat(), 100);

        previews.clear();
        qz::test::ClickAsTheMouseDoes(form->Drukuj);
        onFebruary("after a print");
        qz::test::ClickAsTheMouseDoes(form->Drukuj);
        EXPECT_EQ(previews.size(), 2u);  // neither print refused
        form->reject();
    }
    qz::report::Report::SetPreviewHook({});
}

// Each page opens on its first box (page 1 on the month grid, the formula page on
// the formula grid), where Up goes nowhere, from whichever page it is opened;
// flipping through every page with nothing typed stores nothing, not even the
// health contribution that leaving the health base fills.
TEST_F(Pit5Form, PageOpensOnItsFirstBoxAndStoresNothingUntouched) {
    struct Case {
        bool linear;
        std::vector<const char*> firstBoxes;  // pages 2 to the one before the formulas
    } cases[] = {
        {false, {"K1NIP", "M1ZRODLO", "E34UBSPMC", "J46PODST"}},
        {true, {"K1NIP", "D32STRUB", "J55NRDECYZ"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.linear ? "PIT-5L" : "PIT-5");
        // Stored before: a health base without its contribution, and a value in each first box.
        std::map<std::string, Value> stored = {{"J46PODST", Value(1000.0)}, {"J46ZDRMC", Value(0.0)},
                                               {"E34UBSPMC", Value(250.5)},  {"D32STRUB", Value(10.0)},
                                               {"J55NRDECYZ", Value("12/2019")}};
        if (!c.linear) stored["M1ZRODLO"] = Value("DOM");
        StoredMonth(c.linear, 1, stored);
        auto form = OpenForm(c.linear, 1);
        ASSERT_TRUE(form->Loaded());
        qz::test::SaidMessages messages;  // the load question, answered Yes
        ShowAndAnswer(*form);
        ASSERT_TRUE(form->State().monthLoaded);
        Table watch;
        watch.Open(y.year, c.linear ? "Pit5Lw1W.db" : "Pit5w1W.db");
        const std::int64_t version = watch.DataVersion();

        const int formulaPage = form->Pages()->count();
        std::vector<int> order;
        for (int page = 2; page <= formulaPage; ++page) order.push_back(page);
        for (int page = formulaPage; page >= 1; --page) order.push_back(page);
        for (int page : order) {
            SCOPED_TRACE(page);
            OpenPage(page);
            ASSERT_EQ(form->Pages()->currentIndex(), page - 1);
            QWidget* first = form->MonthGrid()->View();
            if (page == formulaPage) first = form->FormulaGrid()->View();
            else if (page > 1) first = form->Box(c.firstBoxes[page - 2]);
            EXPECT_EQ(QApplication::focusWidget(), first)
                << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
            if (page == 1 || page == formulaPage) continue;
            qz::test::Press(Qt::Key_Up);
            EXPECT_EQ(QApplication::focusWidget(), first);
        }
        EXPECT_EQ(watch.DataVersion(), version);
        EXPECT_DOUBLE_EQ(form->Months().FieldByName("J46ZDRMC").AsFloat(), 0);
        EXPECT_EQ(form->Months().ChangeCount(), 0);
        for (const auto& m : messages.said) EXPECT_EQ(m.find("Zmiana miesiąca."), std::string::npos) << m;
        form->reject();
    }
}

// A text box typed past the length of its column stops at that length: the box
// shows what the month stores.
TEST_F(Pit5Form, TextBoxesTakeNoMoreThanTheirColumnsHold) {
    auto form = OpenForm(false, 1);
    ASSERT_TRUE(form->Loaded());
    qz::test::SaidMessages messages;
    ShowAndAnswer(*form);
    ASSERT_TRUE(form->State().monthLoaded);
    OpenPage(4);
    const QString typed = QStringLiteral("REMONT MIESZKANIA PRZY ULICY DLUGIEJ W KRAKOWIE");
    const std::string stored = typed.left(40).toStdString();
    QLineEdit* box = form->Box("E36WYDMIE1");
    qz::test::TypeOver(box, typed);
    EXPECT_EQ(box->text().toStdString(), stored);
    qz::test::Press(Qt::Key_Return);
    form->reject();
    Table t;
    t.Open(y.year, "Pit5w1W.db");
    ASSERT_TRUE(t.FindKey({Value(Pit5RowKey(std::string("FIRMA_") + NipOf(false), 1))}));
    EXPECT_EQ(t.FieldByName("E36WYDMIE1").AsString(), stored);
}

// The health base typed on its page and left by Enter: the contribution it fills
// is what the next box shows as the keyboard reaches it, and passing that box by
// Enter keeps the contribution (on the linear form too, where only the base fills it).
TEST_F(Pit5Form, TheFilledHealthContributionIsShownInItsBoxAndKeptWhenPassed) {
    for (const bool linear : {false, true}) {
        SCOPED_TRACE(linear ? "PIT-5L" : "PIT-5");
        auto form = OpenForm(linear, 1);
        ASSERT_TRUE(form->Loaded());
        qz::test::SaidMessages messages;
        ShowAndAnswer(*form);
        ASSERT_TRUE(form->State().monthLoaded);
        OpenPage(linear ? 3 : 5);
        QLineEdit* base = form->Box("J46PODST");
        QLineEdit* contribution = form->Box("J46ZDRMC");
        qz::test::TypeOver(base, "1000");
        qz::test::Press(Qt::Key_Return);
        ASSERT_EQ(QApplication::focusWidget(), contribution);
        EXPECT_DOUBLE_EQ(form->Months().FieldByName("J46ZDRMC").AsFloat(), 77.5);
        EXPECT_EQ(contribution->text().toStdString(), "77,50") << "the box shows what the month holds";
        qz::test::Press(Qt::Key_Return);
        EXPECT_DOUBLE_EQ(form->Months().FieldByName("J46ZDRMC").AsFloat(), 77.5);
        Table t;
        t.Open(y.year, linear ? "Pit5Lw1W.db" : "Pit5w1W.db");
        ASSERT_TRUE(t.FindKey({Value(Pit5RowKey(std::string("FIRMA_") + NipOf(linear), 1))}));
        EXPECT_DOUBLE_EQ(t.FieldByName("J46ZDRMC").AsDouble(), 77.5);
        form->reject();
    }
}

// The grid moved to another month than the one loaded: opening a page of the
// sections takes the form back to the months with the pages and the print off;
// only page 2 says why.
TEST_F(Pit5Form, AnotherMonthOnTheGridTakesThePagesBackSayingItOnPageTwo) {
    for (bool linear : {false, true}) {
        SCOPED_TRACE(linear ? "PIT-5L" : "PIT-5");
        SaveJanuary(linear);
        auto form = OpenForm(linear, 2);
        ASSERT_TRUE(form->Loaded());
        qz::test::ScriptedMessages messages;
        messages.Expect(MessageKind::InformationYesNo);
        ShowAndAnswer(*form);
        ASSERT_TRUE(form->State().monthLoaded);
        QTreeView* grid = form->MonthGrid()->View();
        const int formulaPage = form->Pages()->count();
        for (int page = formulaPage - 1; page >= 2; --page) {
            SCOPED_TRACE(page);
            if (!form->Pages()->isTabEnabled(1)) {
                // February loaded again.
                messages.Expect(MessageKind::InformationYesNo, "Uwaga ! ",
                                std::string("Wybór miesiąca.\rWczytać dane do ") + (linear ? "PIT-5L" : "PIT-5") +
                                    " za miesiąc : 2019 LUTY ?");
                qz::test::Press(Qt::Key_Down);
                qz::test::Press(Qt::Key_Return, QStringLiteral("\r"));
            }
            ASSERT_TRUE(form->Pages()->isTabEnabled(page - 1));
            const std::size_t said = messages.Shown().size();
            qz::test::Press(Qt::Key_Up);
            ASSERT_EQ(form->Months().FieldByName("NRMC").AsInteger(), 1);
            if (page == 2)
                messages.Expect(MessageKind::WarningOk, "Uwaga ! ",
                                "Zmiana miesiąca.\rMiesiąc rozliczeniowy wczytany pierwszorazowo : LUTY\r\rWczytaj "
                                "dane za wybrany miesiąc rozliczeniowy : STYCZEŃ\rDane za miesiąc : STYCZEŃ\rsą "
                                "niedostępne dla zmian.");
            OpenPage(page);
            EXPECT_EQ(form->Pages()->currentIndex(), 0);
            EXPECT_EQ(QApplication::focusWidget(), grid);
            for (int i = 1; i < formulaPage - 1; ++i) EXPECT_FALSE(form->Pages()->isTabEnabled(i)) << i;
            EXPECT_FALSE(form->Drukuj->isEnabled());
            EXPECT_EQ(messages.Shown().size(), said + (page == 2 ? 1u : 0u));
        }
        messages.ExpectContaining(MessageKind::WarningOk, "Podatek zerowy");
        form->reject();
    }
}

// The partner's NIP selects the partner's month rows: its box is shown, not
// typed over; the NIPs of the other businesses are typed as usual.
TEST_F(Pit5Form, PartnersNipBoxIsReadOnly) {
    WriteHandOff(1, "7010002137", 50);
    {
        TOPit5H form;
        ASSERT_TRUE(form.Loaded());
        ASSERT_NE(form.Box("K1NIP"), nullptr);
        EXPECT_TRUE(form.Box("K1NIP")->isReadOnly());
        EXPECT_FALSE(form.Box("K2NIP")->isReadOnly());
        form.reject();
    }
    TOPit5LH linear;
    ASSERT_TRUE(linear.Loaded());
    EXPECT_TRUE(linear.Box("K1NIP")->isReadOnly());
    EXPECT_FALSE(linear.Box("K4NIP")->isReadOnly());
    linear.reject();
}

TEST_F(Pit5Form, WithoutTheYearsScaleNothingLoads) {
    Table::Delete(param, "Skalapodqz.db");
    WriteHandOff(1, "111", 50);
    qz::test::ScriptedMessages messages;
    messages.Expect(MessageKind::WarningOk, "Uwaga !", "Brak danych: Skalapod.db");
    TOPit5H form;
    ASSERT_TRUE(form.Loaded());
    EXPECT_FALSE(form.Wczytaj->isEnabled());
    EXPECT_FALSE(form.Import->isEnabled());
    form.BtnWczytajClick();  // refused without a question
    form.reject();
    EXPECT_EQ(HandBack(), std::make_pair(std::int64_t(1), 0.0));
}

// The month grid shows and chooses months: F2, a double click and typing in each
// of its columns open no editor and change nothing; a double click and Enter
// load the month instead (here answered No, at the end Yes).
TEST_F(Pit5Form, MonthGridChangesNothingFromKeyboardOrMouse) {
    WriteHandOff(1, "111", 50);
    TOPit5H form;
    ASSERT_TRUE(form.Loaded());
    form.show();
    QTreeView* view = form.MonthGrid()->View();
    QAbstractItemModel* model = view->model();
    ASSERT_EQ(model->rowCount(), 1);
    ASSERT_EQ(model->columnCount(), 13);
    auto values = [&] {
        std::vector<std::string> v;
        for (int i = 0; i < form.Months().FieldCount(); ++i) v.push_back(form.Months().Fields(i).AsString());
        return v;
    };
    const std::vector<std::string> before = values();
    qz::ui::ScriptedMessagePort port;  // every question answered No
    {
        qz::ui::MessagePortScope scope(port);
        auto key = [&](int k, const QString& text) {
            QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
            QApplication::sendEvent(view, &press);
        };
        for (int column = 0; column < 13; ++column) {
            SCOPED_TRACE(column);
            const QModelIndex idx = model->index(0, column);
            view->setCurrentIndex(idx);
            key(Qt::Key_F2, {});
            key(Qt::Key_9, QStringLiteral("9"));
            const QPoint at = view->visualRect(idx).center();
            for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                                      QEvent::MouseButtonRelease}) {
                QMouseEvent e(type, at, view->viewport()->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(view->viewport(), &e);
            }
            EXPECT_TRUE(view->viewport()->findChildren<QLineEdit*>().isEmpty());  // no cell editor
            EXPECT_FALSE(model->flags(idx) & Qt::ItemIsEditable);
            EXPECT_FALSE(model->setData(idx, QStringLiteral("99999"), Qt::EditRole));
            EXPECT_EQ(values(), before);
            EXPECT_EQ(form.Months().ChangeCount(), 0);
        }
    }
    ASSERT_GE(port.Shown().size(), 1u);  // the double clicks asked to load the month
    for (const auto& m : port.Shown()) EXPECT_NE(m.text.find("Wybór miesiąca."), std::string::npos) << m.text;
    // Enter loads the month.
    qz::test::ScriptedMessages messages;
    messages.ExpectContaining(MessageKind::InformationYesNo, "Wybór miesiąca.\rWczytać dane do PIT-5 za miesiąc");
    messages.ExpectContaining(MessageKind::WarningOk, "Podatek zerowy");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(view, &enter);
    EXPECT_TRUE(form.State().monthLoaded);
    form.reject();
}

// FormResize: PIT-5's month grid shares the window's width among its columns
// while the window is maximised; PIT-5L's keeps its columns' own widths.
TEST_F(Pit5Form, MaximisedPit5FitsTheMonthGridsColumns) {
    WriteHandOff(1, "111", 50);
    qz::ui::ScriptedMessagePort port;  // the month question of the form's showing, answered No
    qz::ui::MessagePortScope scope(port);
    auto total = [](qz::ui::GridView* grid) {
        int sum = 0;
        for (int c = 0; c < grid->View()->header()->count(); ++c) sum += grid->View()->header()->sectionSize(c);
        return sum;
    };
    {
        TOPit5H form;
        ASSERT_TRUE(form.Loaded());
        form.showMaximized();
        QCoreApplication::processEvents();
        if (form.isMaximized()) {
            EXPECT_EQ(total(form.MonthGrid()), form.MonthGrid()->View()->viewport()->width());
        }
        form.reject();
    }
    TOPit5LH linear;
    ASSERT_TRUE(linear.Loaded());
    linear.showMaximized();
    QCoreApplication::processEvents();
    if (linear.isMaximized()) {
        EXPECT_NE(total(linear.MonthGrid()), linear.MonthGrid()->View()->viewport()->width());
    }
    linear.reject();
}

}  // namespace
