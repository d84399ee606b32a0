// The settings of a company year: the rates repaired at opening, the exits of
// the CIT rate and the first threshold, the journals and description words,
// the account masks and the values handed back at closing.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <algorithm>
#include <functional>
#include <map>

#include "Helpers.h"
#include "companies/TOUstawaH.h"
#include "companies/YearPrepTables.h"
#include "core/Tables.h"
#include "platform/db/Errors.h"
#include "platform/ui/InputRules.h"
#include "platform/ui/UiTestSupport.h"
#include "shared/JournalPages.h"
#include "support/EntryRoads.h"
#include "support/QtApp.h"
#include "support/Roads.h"
#include "support/ScriptedUi.h"
#include "support/TypedTexts.h"
#include "support/WheelTurn.h"

namespace {

using qz::db::Table;
using qz::db::Value;
using qz::test::Row;
using qz::ui::MessageKind;
namespace files = qz::core::files;

class Settings : public ::testing::Test {
protected:
    void SetUp() override {
        qz::test::EnsureApplication();
        using qz::core::TableLayout;
        qz::test::WriteTable(root.rq + "-PARAM-", qz::companies::FindYearPrepTable("Skalapodqz.db")->def,
                             {{{"ROK", Value("2015")}, {"PROC1", Value(18.0)}, {"PROC2", Value(32.0)}},
                              {{"ROK", Value("2007")}, {"PROC1", Value(19.0)}}});
        Year(2019);
        qz::test::WriteTable(root.system, TableLayout(files::Masks),
                             {{{"NrMaski", Value(0)}, {"Maska", Value("999-XXXXXXXXXXXXXXXX")}},
                              {{"NrMaski", Value(1)}, {"Maska", Value("999-99-XXXXXXXXXXXXX")}},
                              {{"NrMaski", Value(2)}, {"Maska", Value("999-99-99-XXXXXXXXXX")}}});
        qz::test::WriteTable(root.system, TableLayout(files::AccountTypes),
                             {{{"GRP", Value("A")}, {"NazwaGRP", Value("Aktywa")}}});
    }
    // A year folder with its tables; the parameter row holds the given rates.
    void Year(int year, std::vector<double> rates = {23, 8, 5, 0}, double cit = 19, bool withScale = true) {
        auto& c = qz::core::Ctx();
        if (withScale) {
            Table s;
            s.Open(root.rq + "-PARAM-", "Skalapodqz.db");
            if (!s.FindKey({Value(std::to_string(year))})) {
                s.Append();
                s.SetField("ROK", Value(std::to_string(year)));
                s.Post();
            }
        }
        c.CompanyDataPath = root.rq + "FIRMA";
        c.CurrentYear = year;
        c.CurrentYearText = std::to_string(year);
        folder = c.CompanyDataPath + "/" + c.CurrentYearText;
        using qz::core::TableLayout;
        qz::test::WriteTable(folder, TableLayout(files::YearParams),
                             {{{"ROK", Value(c.CurrentYearText)}, {"STVAT22", Value(rates[0])},
                               {"STVAT07", Value(rates[1])}, {"STVAT05", Value(rates[2])}, {"STVAT03", Value(rates[3])},
                               {"STCIT", Value(cit)}, {"NrRejMc", Value("1")}}});
        qz::test::WriteTable(folder, TableLayout(files::Journals),
                             {{{"Numer", Value(0)}, {"Nazwadz", Value("OGÓLNY")}},
                              {{"Numer", Value(1)}, {"Nazwadz", Value("KASA")}},
                              {{"Numer", Value(3)}, {"Nazwadz", Value("BANK")}}});
        qz::test::WriteTable(folder, TableLayout(files::Phrases), {{{"DOPISZ", Value("ZAKUP")}}});
        std::vector<Row> groups;
        for (int g = 0; g <= 9; ++g) groups.push_back({{"Grkont", Value(g)}, {"NrMaski", Value(0)}});
        qz::test::WriteTable(folder, TableLayout(files::MaskGroups), groups);
    }
    std::vector<double> Rates() {
        Table p;
        p.Open(folder, files::YearParams);
        std::vector<double> r;
        for (const char* f : {"STVAT22", "STVAT07", "STVAT05", "STVAT03", "STVAT00", "STVATZW", "STCIT"})
            r.push_back(p.FieldByName(f).AsDouble());
        return r;
    }
    void OpenAndClose() {
        qz::companies::SettingsTables t;
        qz::companies::OpenSettings(t, qz::core::Ctx());
        qz::companies::CloseSettings(t, qz::core::Ctx());
    }

    qz::test::DataRoot root;
    std::string folder;
};

TEST(ZeroRates, RepairByYear) {
    struct Case {
        int year;
        qz::shared::VatRates in, out;
    };
    const Case cases[] = {
        {2012, {0, 0, 7, 5}, {23, 0, 7, 5}},  {2012, {23, 0, 7, 5}, {23, 8, 7, 5}}, {2024, {23, 8, 0, 0}, {23, 8, 7, 0}},
        {2010, {0, 0, 0, 0}, {22, 7, 6, 3}},  {2009, {22, 0, 0, 3}, {22, 7, 6, 3}}, {2008, {0, 0, 0, 0}, {22, 7, 5, 3}},
        {2011, {23, 8, 7, 5}, {23, 8, 7, 5}},
    };
    for (const Case& k : cases) {
        const auto r = qz::shared::RepairZeroRates(k.in, k.year);
        EXPECT_EQ((std::vector<double>{r.basic, r.reduced, r.extra1, r.extra2}),
                  (std::vector<double>{k.out.basic, k.out.reduced, k.out.extra1, k.out.extra2}))
            << k.year;
    }
}

// The rates are repaired in the table, one per opening from 2011; STCIT 0 becomes 19.
TEST_F(Settings, OpeningRepairsTheRowsRates) {
    Year(2012, {0, 0, 7, 5}, 0);
    OpenAndClose();
    EXPECT_EQ(Rates(), (std::vector<double>{23, 0, 7, 5, 0, 0, 19}));
    OpenAndClose();
    EXPECT_EQ(Rates(), (std::vector<double>{23, 8, 7, 5, 0, 0, 19}));
    Year(2010, {0, 0, 0, 0});
    OpenAndClose();
    EXPECT_EQ(Rates(), (std::vector<double>{22, 7, 6, 3, 0, 0, 19}));
    Year(2008, {0, 0, 0, 0});
    OpenAndClose();
    EXPECT_EQ(Rates(), (std::vector<double>{22, 7, 5, 3, 0, 0, 19}));
}

// A year without its rows: the messages, then rows of its own, so that closing renames no other year's row.
TEST_F(Settings, MissingYearRowsAreAdded) {
    Year(2016, {23, 8, 5, 0}, 19, false);
    qz::test::WriteTable(folder, qz::core::TableLayout(files::YearParams), {{{"ROK", Value("2015")}}});
    {
        qz::test::ScriptedMessages m;
        m.Expect(MessageKind::WarningOk, "Uwaga !", "Brak danych w zbiorze : Skalapod.db");
        m.Expect(MessageKind::InformationOk, "Uwaga !", "Brak danych w zb. Paramqz.db");
        OpenAndClose();
    }
    Table p;
    p.Open(folder, files::YearParams);
    EXPECT_EQ(p.RecordCount(), 2);
    EXPECT_TRUE(p.FindKey({Value("2015")}));
    ASSERT_TRUE(p.FindKey({Value("2016")}));
    EXPECT_EQ(p.FieldByName("STVAT22").AsDouble(), 23);
    Table s;
    s.Open(root.rq + "-PARAM-", "Skalapodqz.db");
    ASSERT_TRUE(s.FindKey({Value("2016")}));
    EXPECT_EQ(s.FieldByName("PROG1").AsDouble(), 85528);
}

TEST_F(Settings, CitRateAndFirstThresholdOnLeaving) {
    qz::companies::SettingsTables t;
    qz::companies::OpenSettings(t, qz::core::Ctx());
    for (auto [typed, kept] : {std::pair{"150", 19.0}, std::pair{"99", 99.0}, std::pair{"17,5", 17.5}}) {
        ASSERT_TRUE(qz::companies::SetNumberField(t.params, "STCIT", typed));
        qz::companies::CitRateLeft(t.params);
        EXPECT_EQ(t.params.FieldByName("STCIT").AsDouble(), kept) << typed;
    }
    {
        qz::test::ScriptedMessages m;
        m.ExpectContaining(MessageKind::WarningOk, "\"1O\" nie jest liczbą");
        EXPECT_FALSE(qz::companies::SetNumberField(t.params, "STCIT", "1O"));
    }
    EXPECT_EQ(t.params.FieldByName("STCIT").AsDouble(), 17.5);
    qz::companies::CloseSettings(t, qz::core::Ctx());

    for (int year : {2015, 2007}) {
        Year(year);
        qz::companies::SettingsTables s;
        qz::companies::OpenSettings(s, qz::core::Ctx());
        ASSERT_TRUE(qz::companies::SetNumberField(s.scale, "PROG1", "90000"));
        qz::companies::FirstThresholdLeft(s.scale, year);
        EXPECT_EQ(s.scale.FieldByName("PROG1").AsDouble(), year == 2015 ? 85528 : 90000) << year;
        EXPECT_EQ(s.scale.FieldByName("PROG2").AsDouble(), year == 2015 ? 999999 : 0) << year;
        EXPECT_EQ(s.scale.FieldByName("ULGAPOD12X").AsDouble(), year == 2015 ? 556.02 : 0) << year;
        qz::companies::CloseSettings(s, qz::core::Ctx());
    }
    EXPECT_FALSE(qz::companies::ScaleRowFor(2015).thirdRowShown);
    EXPECT_TRUE(qz::companies::ScaleRowFor(2007).thirdRowShown);
}

// A rate or a scale value typed into its field is read as an amount is typed and
// judged by its field: a VAT rate from 0 to 99 (the range of both programs), a
// rate of the scale from 0 to 100, the CIT
// rate from 0 (above 99 its exit makes it 19), each of at most 2 decimals; the
// bracket bounds and the yearly reduction are amounts in zł, not below 0, of at
// most 2 decimals and below the limit. A refused text is said, the stored value stays.
TEST_F(Settings, TypedRatesAndAmountsAreJudgedByTheirField) {
    qz::companies::SettingsTables t;
    qz::companies::OpenSettings(t, qz::core::Ctx());
    const char* const fields[] = {"STVAT22", "PROC1", "STCIT", "PROG1", "ULGAPOD12X"};
    // By field, in that order: + taken as typed, - refused. A text not here is no number at all.
    const std::map<std::string, std::string> numbers = {
        {"1 234,56", "--+++"}, {"12,5", "+++++"},   {"-5,00", "-----"},  {"7", "+++++"},
        {"100", "-++++"},      {"99", "+++++"},     {"100,5", "--+++"},  {"12,345", "-----"}, {"99999999999999999999", "--+--"},
        {"0", "+++++"},        {"", "-----"}};
    for (const auto& typed : qz::test::TypedTextsWith(numbers)) {
        const auto verdict = numbers.find(typed.text);
        ASSERT_EQ(verdict != numbers.end(), typed.number.has_value() || std::string(typed.text).empty()) << typed.text;
        for (std::size_t i = 0; i < std::size(fields); ++i) {
            SCOPED_TRACE(std::string(fields[i]) + " \"" + typed.text + "\"");
            Table& table = i == 0 || i == 2 ? t.params : t.scale;
            table.Edit();
            table.SetField(fields[i], Value(3.0));
            table.Post();
            const bool taken = verdict != numbers.end() && verdict->second[i] == '+';
            qz::test::ScriptedMessages m;
            if (!taken) m.ExpectContaining(MessageKind::WarningOk, "Pole zachowuje poprzednią wartość.");
            EXPECT_EQ(qz::companies::SetNumberField(table, fields[i], typed.text), taken);
            EXPECT_DOUBLE_EQ(table.FieldByName(fields[i]).AsDouble(), taken ? *typed.number : 3.0);
        }
    }
    qz::companies::CloseSettings(t, qz::core::Ctx());

    // On the form the refused text stays in its field with the keyboard, to be
    // corrected; the refusal is said once, also when the form is left after it.
    qz::ui::KeyboardRules::Install(*qApp);  // the program's general keys, as in the program
    const double stored = Rates()[0];
    {
        qz::test::ScriptedMessages m;
        qz::companies::TOUstawaH form(nullptr);
        qz::test::ShowActive(form);
        QLineEdit* rate = form.edits.at("STVAT22");
        rate->setFocus();
        rate->selectAll();
        qz::test::Type("150");
        m.ExpectContaining(MessageKind::WarningOk, "Stawka VAT musi mieścić się w przedziale od 0 do 99 [%].");
        qz::test::Press(Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), rate);
        EXPECT_EQ(rate->text().toStdString(), "150");
        form.ZakonczBtn->setFocus();
        form.ZakonczBtn->click();
    }
    EXPECT_EQ(Rates()[0], stored);
}

// The scale's bounds and yearly reduction are declared amounts, and a scale file
// made before that declaration gets it as the settings open it: the rule every
// stored row keeps judges them there too, whatever road writes them.
TEST_F(Settings, AnOlderScaleFileGetsItsAmountsDeclared) {
    qz::db::TableDef older = qz::companies::FindYearPrepTable("Skalapodqz.db")->def;
    for (auto& f : older.fields) f.kind = qz::db::NumberKind::Plain;
    const std::string param = root.rq + "-PARAM-";
    qz::test::WriteTable(param, older, {{{"ROK", Value("2019")}, {"PROG1", Value(85528.0)}}});
    auto beyondLimitRefused = [&](double amount) {
        Table s;
        s.Open(param, "Skalapodqz.db");
        EXPECT_TRUE(s.FindKey({Value("2019")}));
        s.Edit();
        s.SetField("ULGAPOD12X", Value(amount));
        try {
            s.Post();
        } catch (const qz::db::StoreRuleError&) {
            s.Cancel();
            return true;
        }
        return false;
    };
    ASSERT_FALSE(beyondLimitRefused(2e13));  // the older file holds them as plain numbers
    {
        // What it holds beyond the limit is named and replaced by the year's scale.
        qz::test::ScriptedMessages m;
        m.ExpectContaining(MessageKind::WarningOk, "pole ULGAPOD12X ma wartość 2e+13");
        OpenAndClose();
        EXPECT_EQ(m.Pending(), 0u);
    }
    {
        Table s;
        s.Open(param, "Skalapodqz.db");
        ASSERT_TRUE(s.FindKey({Value("2019")}));
        EXPECT_DOUBLE_EQ(s.FieldByName("ULGAPOD12X").AsDouble(), 556.02);
    }
    EXPECT_TRUE(beyondLimitRefused(3e13));
}

TEST_F(Settings, JournalsAndWords) {
    qz::data::ClientDataSet reg;
    reg.DefineFrom(qz::core::TableLayout(files::Register));
    reg.CreateDataSet();
    reg.Append();
    reg.FieldByName("NRLP").SetValue(Value(1));
    reg.FieldByName("DOWOD").SetValue(Value("51-01-00004"));
    reg.FieldByName("TRANSR").SetValue(Value(1));
    reg.Post();

    Table j;
    j.Open(folder, files::Journals);
    qz::shared::JournalProfile profile;
    profile.usedBy = [&reg](int n) { return qz::companies::JournalUsedBy(reg, n); };
    qz::shared::JournalList journals(j, profile);
    EXPECT_EQ(journals.Add(), 2) << "journals 0, 1 and 3: the first free number";
    {
        qz::test::ScriptedMessages m;
        ASSERT_TRUE(j.FindKey({Value(0)}));
        m.Expect(MessageKind::WarningOk, "Uwaga !", "Nie można kasować domyślnego zapisu.\r");
        m.Expect(MessageKind::WarningOk, "Uwaga !", "Nie można zmieniać domyślnego zapisu.\r");
        EXPECT_FALSE(journals.Delete());
        EXPECT_FALSE(journals.MayEdit());
        journals.Save("INNY");
        EXPECT_EQ(j.FieldByName("Nazwadz").AsString(), "OGÓLNY");

        ASSERT_TRUE(j.FindKey({Value(1)}));
        m.Expect(MessageKind::WarningOk, "Uwaga !",
                 "Nie można kasować wybranego dziennika.\r\rIstnieje zapis tego dziennika w dowodzie : 51-01-00004\r"
                 "Odksięguj i zmień numer dziennika w tym dowodzie i wówczas można\r"
                 "kasować pozycję dziennika o ile nie występuje w innych dowodach.");
        EXPECT_FALSE(journals.Delete());

        ASSERT_TRUE(j.FindKey({Value(3)}));
        m.Expect(MessageKind::WarningYesNo, "Uwaga !", "Kasowanie pozycji w zbiorze.\r\rOpis dziennika : BANK\rNumer : 3",
                 false);
        EXPECT_FALSE(journals.Delete());
        m.Expect(MessageKind::WarningYesNo, "Uwaga !", {}, true);
        EXPECT_TRUE(journals.Delete());
    }
    ASSERT_TRUE(j.FindKey({Value(2)}));
    journals.Save("zakupy łąka");
    EXPECT_EQ(j.FieldByName("Nazwadz").AsString(), "ZAKUPY ŁĄKA");
    EXPECT_FALSE(j.FindKey({Value(3)}));

    Table w;
    w.Open(folder, files::Phrases);
    qz::shared::WordList words(w);
    {
        qz::test::ScriptedMessages m;
        m.Expect(MessageKind::WarningOk, "Uwaga !", "Nie można kasować zapisu.");
        EXPECT_FALSE(words.Delete());
    }
    words.Add();
    EXPECT_THROW(words.Add(), qz::db::DbError) << "a second empty word is refused by the key";
    EXPECT_EQ(w.RecordCount(), 2);
}

// A journal name or a word typed and another row taken (a click, Down in the
// list, "Dodaj") before "Zapisz": what was typed goes into the row it was typed
// for, the row taken keeps its own and "Zapisz" there stores what it shows.
TEST_F(Settings, JournalNameAndWordStayWithTheirRowWhenTheListMoves) {
    qz::test::EnsureApplication();
    using Road = std::pair<const char*, std::function<void(QTableWidget*, QPushButton*)>>;
    const Road moves[] = {
        {"a click on another row", [](QTableWidget* g, QPushButton*) { g->setCurrentCell(2, 0); }},
        {"Down in the list",
         [](QTableWidget* g, QPushButton*) {
             g->setFocus();
             qz::test::Press(Qt::Key_Down);
         }},
        {"Dodaj", [](QTableWidget*, QPushButton* add) { add->click(); }},
    };
    const auto column = [&](const char* file, const char* field) {
        std::vector<std::string> out;
        Table t;
        t.Open(folder, file);
        for (t.First(); !t.Eof(); t.Next()) out.push_back(t.FieldByName(field).AsString());
        return out;
    };
    for (const auto& [move, moveBy] : moves) {
        SCOPED_TRACE(move);
        qz::test::WriteTable(folder, qz::core::TableLayout(files::Journals),
                             {{{"Numer", Value(0)}, {"Nazwadz", Value("OGÓLNY")}},
                              {{"Numer", Value(1)}, {"Nazwadz", Value("KASA")}},
                              {{"Numer", Value(3)}, {"Nazwadz", Value("BANK")}}});
        qz::test::WriteTable(folder, qz::core::TableLayout(files::Phrases),
                             {{{"DOPISZ", Value("AAA")}}, {{"DOPISZ", Value("BBB")}}, {{"DOPISZ", Value("CCC")}}});
        Table j, w;
        j.Open(folder, files::Journals);
        w.Open(folder, files::Phrases);
        qz::shared::JournalPage journals(j, {});
        qz::shared::WordPage words(w, {});
        for (QWidget* page : {static_cast<QWidget*>(&journals), static_cast<QWidget*>(&words)}) {
            qz::test::ShowActive(*page);
            auto* grid = page->findChild<QTableWidget*>(page == &journals ? "gvDzienniki" : "gvOpisy");
            auto* edit = page->findChild<QLineEdit*>(page == &journals ? "cxDBNazwadz" : "cxDBSlowoOpis");
            auto* add = page->findChild<QPushButton*>(page == &journals ? "DodajPozDz" : "DodajPozOpisBut");
            grid->setCurrentCell(1, 0);
            edit->setFocus();
            edit->setText(page == &journals ? "KASA GŁÓWNA" : "BBB NOWE");
            moveBy(grid, add);
            page->findChild<QPushButton*>(page == &journals ? "BtnZapiszDz" : "BtnZapiszOpis")->click();
            page->hide();
        }
        // "Dodaj" leaves a new row without a name beside them.
        const auto named = [&](const char* file, const char* field) {
            auto v = column(file, field);
            v.erase(std::remove(v.begin(), v.end(), std::string()), v.end());
            return v;
        };
        EXPECT_EQ(named(files::Journals, "Nazwadz"), (std::vector<std::string>{"OGÓLNY", "KASA GŁÓWNA", "BANK"}));
        EXPECT_EQ(named(files::Phrases, "DOPISZ"), (std::vector<std::string>{"AAA", "BBB NOWE", "CCC"}));
    }
}

// The form: the mask of class 2 cannot be changed, another class's can; closing
// hands the three values back, also when nothing was changed.
TEST_F(Settings, FormMasksAndValuesHandedBack) {
    auto& c = qz::core::Ctx();
    c.CitRate = 0;
    c.LinearTaxRate = 0;
    c.MonthlyRegisterNumbering = "0";
    qz::test::ScriptedMessages m;
    {
        qz::companies::TOUstawaH form(nullptr);
        form.show();
        EXPECT_EQ(form.edits["STVAT22"]->text().toStdString(), "23");
        EXPECT_EQ(form.edits["STVAT03"]->text().toStdString(), "5") << "the year's zero rate is filled";
        auto* grid = form.gvMaskiKont;
        ASSERT_EQ(grid->rowCount(), 10);
        grid->setCurrentCell(2, 0);
        EXPECT_FALSE(form.cxDBLookupComboBox1->isEnabled());
        grid->setCurrentCell(3, 0);
        ASSERT_TRUE(form.cxDBLookupComboBox1->isEnabled());
        form.cxDBLookupComboBox1->setCurrentIndex(1);
        emit form.cxDBLookupComboBox1->activated(1);
        EXPECT_EQ(grid->item(3, 2)->text().toStdString(), "999-99-XXXXXXXXXXXXX");
        form.ZakonczBtn->click();
    }
    EXPECT_EQ(c.CitRate, 19);
    EXPECT_EQ(c.LinearTaxRate, 19);
    EXPECT_EQ(c.MonthlyRegisterNumbering, "1");
    Table g;
    g.Open(folder, files::MaskGroups);
    ASSERT_TRUE(g.FindKey({Value(3)}));
    EXPECT_EQ(g.FieldByName("NrMaski").AsInt(), 1);
    EXPECT_EQ(g.FieldByName("MaskaSchem").AsString(), "999-99-XXXXXXXXXXXXX");
}

// The scale's bracket bounds and yearly reduction are amounts in zł and show as
// every amount on screen does, "85 528,00"; a typed amount in that form (or
// without the blanks) is taken back as the value it shows. Rates keep their own
// short form ("18").
TEST_F(Settings, ScaleAmountsShowInTheAmountFormAndAreTakenBackAsShown) {
    Year(2007);
    {
        Table s;
        s.Open(root.rq + "-PARAM-", "Skalapodqz.db");
        ASSERT_TRUE(s.FindKey({Value("2007")}));
        s.Edit();
        s.SetField("PROG1", Value(43405.0));
        s.SetField("PROG2", Value(85528.0));
        s.SetField("ULGAPOD12X", Value(572.54));
        s.Post();
    }
    qz::ui::KeyboardRules::Install(*qApp);
    qz::test::ScriptedMessages m;  // none expected
    {
        qz::companies::TOUstawaH form(nullptr);
        qz::test::ShowActive(form);
        const std::pair<const char*, const char*> shown[] = {{"PROG1", "43 405,00"},     {"PROG2", "85 528,00"},
                                                             {"PROG1row2", "43 405,00"}, {"PROG2row2", "85 528,00"},
                                                             {"ULGAPOD12X", "572,54"},   {"PROC1", "19"}};
        for (const auto& [field, text] : shown) EXPECT_EQ(form.edits.at(field)->text().toStdString(), text) << field;
        for (const auto& [field, typed, again] :
             {std::tuple{"ULGAPOD12X", "1 234,50", "1 234,50"}, {"PROG1", "44490", "44 490,00"}}) {
            QLineEdit* e = form.edits.at(field);
            e->setFocus();
            e->selectAll();
            qz::test::Type(typed);
            qz::test::Press(Qt::Key_Return);
            EXPECT_EQ(e->text().toStdString(), again) << field;
        }
        form.ZakonczBtn->click();
    }
    Table s;
    s.Open(root.rq + "-PARAM-", "Skalapodqz.db");
    ASSERT_TRUE(s.FindKey({Value("2007")}));
    EXPECT_DOUBLE_EQ(s.FieldByName("ULGAPOD12X").AsDouble(), 1234.5);
    EXPECT_DOUBLE_EQ(s.FieldByName("PROG1").AsDouble(), 44490);
    EXPECT_DOUBLE_EQ(s.FieldByName("PROG2").AsDouble(), 85528);
}

// Every amount and rate the form shows takes back what it shows and what an
// amount is typed as: the bounds and the reduction "1234.50", "1234,50",
// "1 234,50", the keypad's point, or edited in place from "1 234,75"; a rate
// "8.5" or "8,5" or "8" edited to "8.5". Each field is left by Tab and the form
// closed by a click on "Zakończ". A text no number reads ("12a") is said and
// the table keeps its value.
TEST_F(Settings, AmountsAndRatesTakeWhatTheyShowAndAPointAsTheDecimalComma) {
    Year(2024);  // all three brackets shown, no bound set by the year
    qz::ui::KeyboardRules::Install(*qApp);
    const std::vector<std::string> amounts = {"PROG1", "PROG2", "ULGAPOD12X"};
    const std::vector<std::string> rates = {"STCIT", "STVAT22", "STVAT07", "STVAT05", "STVAT03", "PROC1", "PROC2", "PROC3"};
    const auto store = [&](const std::vector<std::string>& fields, double v) {
        qz::companies::SettingsTables t;
        qz::companies::OpenSettings(t, qz::core::Ctx());
        for (const std::string& f : fields) {
            Table& table = f.starts_with("PRO") || f == "ULGAPOD12X" ? t.scale : t.params;
            table.Edit();
            table.SetField(f, Value(v));
            table.Post();
        }
        qz::companies::CloseSettings(t, qz::core::Ctx());
    };
    const auto stored = [&](const std::string& f) {
        Table t;
        if (f.starts_with("PRO") || f == "ULGAPOD12X") {
            t.Open(root.rq + "-PARAM-", "Skalapodqz.db");
            EXPECT_TRUE(t.FindKey({Value("2024")}));
        } else {
            t.Open(folder, files::YearParams);
        }
        return t.FieldByName(f).AsDouble();
    };
    // Each road with the value the fields hold before it (3: typed over).
    const std::pair<qz::test::EntryRoad, double> amountRoads[] = {
        {qz::test::TypedOver("1234.50"), 3}, {qz::test::TypedOver("1234,50"), 3},
        {qz::test::TypedOver("1 234,50"), 3}, {qz::test::TypedOnKeypad("1234.50"), 3},
        {qz::test::EditedAtEnd(2, "50"), 1234.75}};
    const std::pair<qz::test::EntryRoad, double> rateRoads[] = {
        {qz::test::TypedOver("8.5"), 3},         {qz::test::TypedOver("8,5"), 3},
        {qz::test::TypedOnKeypad("8.5"), 3},     {qz::test::EditedAtEnd(0, ".5"), 8}};
    const auto walk = [&](const std::vector<std::string>& fields, const qz::test::EntryRoad& road, double before,
                          double after) {
        SCOPED_TRACE(road.name);
        store(fields, before);
        {
            qz::test::ScriptedMessages m;  // none expected
            qz::companies::TOUstawaH form(nullptr);
            qz::test::ShowActive(form);
            for (const std::string& f : fields) {
                road.enter(form.edits.at(f));
                qz::test::PressTab();
            }
            qz::test::ClickAsTheMouseDoes(form.ZakonczBtn);
        }
        for (const std::string& f : fields) EXPECT_DOUBLE_EQ(stored(f), after) << f;
    };
    for (const auto& [road, before] : amountRoads) walk(amounts, road, before, 1234.5);
    for (const auto& [road, before] : rateRoads) walk(rates, road, before, 8.5);

    std::vector<std::string> all = amounts;
    all.insert(all.end(), rates.begin(), rates.end());
    store(all, 7);
    {
        qz::test::ScriptedMessages m;
        qz::companies::TOUstawaH form(nullptr);
        qz::test::ShowActive(form);
        for (const std::string& f : all) {
            SCOPED_TRACE(f);
            m.ExpectContaining(MessageKind::WarningOk, "Wpisana wartość \"12a\" nie jest liczbą.");
            qz::test::TypedOver("12a").enter(form.edits.at(f));
            qz::test::PressTab();
            EXPECT_TRUE(m.Verify());
            EXPECT_EQ(QApplication::focusWidget(), form.edits.at(f));
        }
        qz::test::ClickAsTheMouseDoes(form.ZakonczBtn);
    }
    for (const std::string& f : all) EXPECT_DOUBLE_EQ(stored(f), 7) << f;
}

// Up walks the rate and scale fields back along their fixed chain; the tax
// reduction goes back to the third rate only in the years that show it.
TEST_F(Settings, UpWalksTheRatesBackAlongTheirChain) {
    qz::ui::KeyboardRules::Install(*qApp);  // the program's general keys, as in the program
    for (int year : {2015, 2020}) {
        SCOPED_TRACE(year);
        Year(year);
        qz::test::ScriptedMessages m;
        qz::companies::TOUstawaH form(nullptr);
        qz::test::ShowActive(form);
        const std::pair<const char*, const char*> chain[] = {
            {"STVAT22", "STCIT"}, {"STVAT07", "STVAT22"}, {"STVAT05", "STVAT07"}, {"STVAT03", "STVAT05"},
            {"PROG1", "STVAT03"}, {"PROC1", "PROG1"},     {"PROC2", "PROC1"},
            {"ULGAPOD12X", year == 2015 ? "PROC2" : "PROC3"}};
        for (const auto& [from, to] : chain) {
            form.edits.at(from)->setFocus();
            qz::test::Press(Qt::Key_Up);
            EXPECT_EQ(QApplication::focusWidget(), form.edits.at(to)) << from;
        }
        form.ZakonczBtn->click();
    }
}

// The mask grid's Enter goes to the lookup of a class whose mask may change;
// with its list closed the lookup's Enter and Up go back to the grid, Down on,
// and Alt with Up or Down opens the list; none of them, nor a wheel turn over
// the lookup without the keyboard, changes the stored mask.
TEST_F(Settings, MaskLookupKeys) {
    qz::ui::KeyboardRules::Install(*qApp);  // the program's general keys, as in the program
    qz::test::ScriptedMessages m;
    qz::companies::TOUstawaH form(nullptr);
    qz::test::ShowActive(form);
    form.GrupaZakladek->setCurrentIndex(4);
    auto* grid = form.gvMaskiKont;
    auto* lookup = form.cxDBLookupComboBox1;
    grid->setCurrentCell(2, 0);
    grid->setFocus();
    qz::test::Press(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), grid) << "class 2 keeps its mask";
    grid->setCurrentCell(3, 0);
    const int chosen = lookup->currentIndex();
    for (Qt::Key back : {Qt::Key_Return, Qt::Key_Up}) {
        grid->setFocus();
        qz::test::Press(Qt::Key_Return);
        ASSERT_EQ(QApplication::focusWidget(), lookup);
        qz::test::Press(back);
        EXPECT_EQ(QApplication::focusWidget(), grid);
    }
    lookup->setFocus();
    qz::test::Press(Qt::Key_Down);
    EXPECT_NE(QApplication::focusWidget(), lookup);
    EXPECT_NE(QApplication::focusWidget(), grid);
    for (Qt::Key open : {Qt::Key_Down, Qt::Key_Up}) {
        lookup->setFocus();
        qz::test::Press(open, {}, Qt::AltModifier);
        EXPECT_TRUE(lookup->view()->isVisible());
        lookup->hidePopup();
    }
    // A wheel turn over the lookup while the grid has the keyboard.
    grid->setFocus();
    for (int notches : {-1, -1, 1}) qz::test::TurnWheel(lookup, notches);
    EXPECT_EQ(lookup->currentIndex(), chosen);
    form.ZakonczBtn->click();
    Table g;
    g.Open(folder, files::MaskGroups);
    ASSERT_TRUE(g.FindKey({Value(3)}));
    EXPECT_EQ(g.FieldByName("NrMaski").AsInt(), 0);
}

}  // namespace
