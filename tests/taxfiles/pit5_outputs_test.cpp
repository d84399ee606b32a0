// The tax-advance form's outputs: the four printouts laid out from a fixture
// month and read back from PDF, the print button's road through the form, and
// the yearly e-declaration written from the December load with its help and the
// pages opened after it.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QUrl>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "DocumentYear.h"
#include "apps/qz100/QzLauncher.h"
#include "core/CompanyPanel.h"
#include "core/CompanyPanelWindow.h"
#include "core/CompanyYear.h"
#include "core/HandOff.h"
#include "core/ReportDispatcher.h"
#include "core/Tables.h"
#include "core/WebLinks.h"
#include "core/WorkingContext.h"
#include "platform/data/ClientDataSet.h"
#include "platform/db/Table.h"
#include "platform/os/Launch.h"
#include "platform/os/Registry.h"
#include "platform/report/ClientDataSource.h"
#include "platform/report/Output.h"
#include "platform/report/Report.h"
#include "support/DrawnWidths.h"
#include "support/PrintedPages.h"
#include "support/QtApp.h"
#include "support/Roads.h"
#include "support/ScriptedUi.h"
#include "taxfiles/Pit36.h"
#include "taxfiles/Pit5Printouts.h"
#include "taxfiles/TOPit5H.h"
#include "support/HeldLock.h"

using namespace qz::taxfiles;
using qz::data::ClientDataSet;
using qz::db::Table;
using qz::db::Value;
using qz::ui::MessageKind;

namespace {

namespace fs = std::filesystem;

// Runs of blanks (and line breaks) read as one blank.
std::string Squeezed(const std::string& s) {
    // pdftotext pads columns with runs of blanks, so printed words cannot be searched for as they
    // were typed: "KOWALSKI  JAN" has to be looked for as "KOWALSKI JAN". One leading blank is
    // kept, and bytes of Polish letters pass through unchanged.
    std::string out;
    for (char c : s) {
        if (c == '\n' || c == '\r' || c == '\f') c = ' ';
        if (c == ' ' && !out.empty() && out.back() == ' ') continue;
        out += c;
    }
    return out;
}

// The closing "-" sends the text to standard output, which is read from the pipe until nothing
// more comes. The quotes keep blanks and brackets in the path from being split by the shell. If
// the program cannot be started the result is "".
std::string PdfText(const std::string& pdf) {
    std::string out;
    if (FILE* p = popen(("pdftotext -layout '" + pdf + "' -").c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

// A file that is not there reads as "". The tests therefore assert that the text is not empty
// where a missing declaration should be told apart from a wrong one.
std::string ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// --- The printouts from a fixture month ----------------------------------------

class Pit5PrintFixture : public ::testing::Test {
protected:
    void SetUp() override {
        qz::test::EnsureApplication();
        // The context is shared by the whole process, so the printed partner is set before each
        // test instead of being taken over from an earlier one.
        auto& c = qz::core::Ctx();
        c.PartnerFullName = "KOWALSKI  JAN";
        c.PartnerAddress = "34-500 ZAKOPANE KRUPÓWKI 12/3";
        c.PartnerNip = "123-456-78-90";
    }
    // A month row of the variant with the values given, its calculated fields computed.
    void MonthRow(const Pit5Variant& v, const std::map<std::string, double>& numbers,
                  const std::map<std::string, std::string>& texts = {}) {
        // One dataset serves several variants in turn, as in the PDF test, so the old fields are
        // cleared before the next layout is defined. The calculated fields are installed before
        // the dataset is created and need all the fields of the layout.
        months.Close();
        months.ClearFields();
        months.DefineFrom(Pit5MonthLayout(v));
        // The scale and the rate are handed over by address. Both are members declared before
        // `months`, so they are destroyed after it and the calculations never outlive the figures
        // they use.
        InstallPit5CalcFields(months, v, &scale, &rate);
        months.CreateDataSet();
        months.Append();
        for (const auto& [f, x] : numbers) months.FieldByName(f).SetValue(Value(x));
        for (const auto& [f, t] : texts) months.FieldByName(f).SetValue(Value(t));
        months.Post();
    }
    // Takes the road of a real print: define the one-record dataset, fill it from the current
    // month row and the input, bind it under the alias the template expects, and prepare. The
    // dataset and its source are locals, so Prepare has to run before they go.
    qz::report::Document Lay(const Pit5Variant& v, bool simplified, const Pit5PrintInput& in) {
        ClientDataSet print;
        DefinePit5PrintFields(print, v);
        print.CreateDataSet();
        FillPit5PrintRecord(print, months, v, in);
        qz::report::Report r(Pit5PrintTemplate(v, simplified));
        qz::report::ClientDataSource src(print);
        r.SetDataSource(Pit5PrintAlias(v), &src);
        // Values the template asks for by name, beyond the dataset's fields, are answered here
        // with the variant and the linear rate.
        r.SetValueHandler([&](const std::string& n, Value& value) { Pit5ReportValue(v, rate, n, value); });
        return r.Prepare();
    }
    // The same figures SetUp of the form tests puts into Skalapodqz.db: threshold 85528, 18 %
    // below it and 32 % above, no relief. With no relief the tax on a small base is a plain
    // percentage: 3600 gives 648.
    TaxScale scale{85528, 1e9, 18, 32, 32, 0};
    double rate = 19;
    ClientDataSet months;
};

TEST_F(Pit5PrintFixture, CompanyResultSplitsIntoIncomeOrLoss) {
    // The row is left empty because the company's income or loss comes from the print input alone,
    // not from the month row.
    MonthRow(Pit5Scale(), {});
    struct Case {
        double revenue, costs, income, loss;
    } cases[] = {{0, 0, 0, 0}, {250, 250, 0, 0}, {100, 250, 0, 150}, {300, 100.5, 199.5, 0}};
    // Exactly one side may be filled: 100 less 250 gives income 0 and loss 150, a positive figure.
    // Equal revenue and costs leave both at 0.
    for (const auto& c : cases) {
        ClientDataSet print;
        DefinePit5PrintFields(print, Pit5Scale());
        print.CreateDataSet();
        Pit5PrintInput in;
        in.companyRevenue = c.revenue;
        in.companyCosts = c.costs;
        FillPit5PrintRecord(print, months, Pit5Scale(), in);
        EXPECT_DOUBLE_EQ(print.FieldByName("DochodF").AsFloat(), c.income) << c.revenue << "/" << c.costs;
        EXPECT_DOUBLE_EQ(print.FieldByName("StrataF").AsFloat(), c.loss) << c.revenue << "/" << c.costs;
        // Minus zero compares equal to zero, so the checks above would accept it, yet it may be
        // printed with a minus. Only the sign bit shows the difference.
        EXPECT_FALSE(std::signbit(print.FieldByName("StrataF").AsFloat()));
    }
}

TEST_F(Pit5PrintFixture, RecordTakesTheRowsYearToDateFigures) {
    // The K1 figures are the partner's own part already: K1DOCH comes out as 5000 less 1000 and is
    // not halved again by K1UDZIAL. The 999 is a decoy that shows whether a stored total is
    // trusted over the computed one.
    MonthRow(Pit5Scale(),
             {{"K1PRZYCH", 5000}, {"K1KOSZTY", 1000}, {"K1UDZIAL", 50}, {"E34UBSPROK", 300}, {"E34UBSPMC", 100},
              {"J46ZDRROK", 60}, {"J46ZDRMC", 20}, {"J52ODPOCZR", 200}, {"J54ZALPOCZ", 999}},
             {{"K1NIP", "1234567890"}, {"K2NAZWA", std::string(50, 'X')}});
    ClientDataSet print;
    DefinePit5PrintFields(print, Pit5Scale());
    print.CreateDataSet();
    // Filled by position: month, year, company name, address, NIP, tax office, then the company's
    // revenue and costs. Swapping two of the strings would still compile.
    Pit5PrintInput in{3, "2019", "FIRMA SP J", "34-500 ZAKOPANE", "987-654-32-10", "US ZAKOPANE", 10000, 2000};
    FillPit5PrintRecord(print, months, Pit5Scale(), in);
    EXPECT_EQ(print.RecordCount(), 1);
    EXPECT_EQ(print.FieldByName("NRMC").AsInteger(), 3);
    EXPECT_EQ(print.FieldByName("AURZADSK").AsString(), "US ZAKOPANE");
    EXPECT_DOUBLE_EQ(print.FieldByName("E34UBSPROK").AsFloat(), 400);  // earlier months with this one
    EXPECT_DOUBLE_EQ(print.FieldByName("J46ZDRROK").AsFloat(), 80);
    EXPECT_DOUBLE_EQ(print.FieldByName("K1DOCH").AsFloat(), 4000);
    // 4000 less 400 of contributions at 18 % = 648, less 80 of health: 568; 368 this month.
    EXPECT_DOUBLE_EQ(print.FieldByName("I44PODSTAW").AsFloat(), 3600);
    // The tax for the year so far, 568, less the 200 already due for earlier months in J52ODPOCZR.
    EXPECT_DOUBLE_EQ(print.FieldByName("J53ZALMC").AsFloat(), 368);
    EXPECT_DOUBLE_EQ(print.FieldByName("J54ZALPOCZ").AsFloat(), 568);  // computed, not the stored 999
    EXPECT_DOUBLE_EQ(print.FieldByName("J60ZALPO").AsFloat(), 368);
    // The name of 50 letters is cut to the 40 the print field holds.
    EXPECT_EQ(print.FieldByName("K2NAZWA").AsString().size(), 40u);
    // The company's own result from the input, 10000 less 2000, kept apart from the partner's 4000
    // above.
    EXPECT_DOUBLE_EQ(print.FieldByName("DochodF").AsFloat(), 8000);
}

TEST_F(Pit5PrintFixture, FourPrintoutsExportToPdf) {
    // The text can be checked only by reading the PDF back, so without that program the test is
    // skipped and not failed.
    if (std::system("command -v pdftotext > /dev/null 2>&1") != 0) GTEST_SKIP() << "pdftotext is not installed";
    const Pit5PrintInput in{5, "2019", "FIRMA SP J", "34-500 ZAKOPANE", "9876543210", "US ZAKOPANE", 100, 250};
    struct Case {
        const Pit5Variant* v;
        bool simplified;
        std::size_t pages;
        std::string title;
        // Pieces expected anywhere in the squeezed text; their order is not checked. The "150,00"
        // wanted from the simplified forms is the company's loss, 250 less 100. The page label,
        // such as "3/3 (1)", also confirms the number of pages.
        std::vector<std::string> found;
    } cases[] = {
        {&Pit5Scale(), false, 3, "FORMULARZ NA ZALICZKĘ MIESIĘCZNĄ NA PODATEK DOCHODOWY",
         {"Pełna nazwa", "KOWALSKI JAN", "123-456-78-90", "5 2019", "2. Identy", "37. Strata", "69.", "94.",
          "97. Dochód", "98.", "106.", "109.", "117. Zaliczka za miesiąc", "126. Do zapłaty", "127.", "12 345,67",
          "50,00", "Miesięczne rozliczenie podatku 3/3 (1)"}},
        {&Pit5Scale(), true, 1, "FORMULARZ NA ZALICZKĘ MIESIĘCZNĄ NA PODATEK DOCHODOWY",
         {"Nazwisko i Imię podatnika", "KOWALSKI JAN", "10. Strata", "97.", "118.", "126. Do zapłaty", "12 345,67",
          ": FIRMA SP J 34-500 ZAKOPANE NIP:9876543210", "150,00",
          "Miesięczne rozliczenie podatku 1/1 (1)"}},
        {&Pit5Linear(), false, 2, "FORMULARZ NA ZALICZKĘ MIESIĘCZNĄ NA PODATEK DOCHODOWY WEDŁUG STAWKI 19 %",
         {"KOWALSKI JAN", "123-456-78-90", "41. Strata", "46.", "47. Podatek", "52.", "60. Do zapłaty", "61.",
          "12 345,67", "50,00", "Miesięczne rozliczenie podatku (19%) 2/2 (1)"}},
        {&Pit5Linear(), true, 1, "FORMULARZ NA ZALICZKĘ MIESIĘCZNĄ NA PODATEK DOCHODOWY WEDŁUG STAWKI 19 %",
         {"Nazwisko i Imię podatnika", "10. Strata", "43.", "44.", "46.", "47. Podatek", "60. Do zapłaty",
          "12 345,67", "150,00", "NIP:9876543210", "(19%) 1/1 (1)"}},
    };
    qz::test::TempFolder t;
    for (const auto& c : cases) {
        // The row is built anew for each variant, since the scale and the linear form have
        // different month layouts. It must be ready before Lay copies it into the print record.
        MonthRow(*c.v, {{"K1PRZYCH", 12345.67}, {"K1KOSZTY", 1000}, {"K1UDZIAL", 50}});
        const auto doc = Lay(*c.v, c.simplified, in);
        EXPECT_EQ(doc.pages.size(), c.pages) << doc.name;
        const std::string pdf = (t.Path() / (doc.name + ".pdf")).string();
        ASSERT_TRUE(qz::report::WritePdf(doc, pdf)) << doc.name;
        const std::string text = Squeezed(PdfText(pdf));
        // The title is squeezed as well, because a long one may be broken over two lines in the
        // PDF.
        EXPECT_NE(text.find(Squeezed(c.title)), std::string::npos) << doc.name;
        for (const auto& s : c.found) EXPECT_NE(text.find(s), std::string::npos) << doc.name << ": " << s;
    }
}

// --- The form --------------------------------------------------------------------

class Pit5Outputs : public ::testing::Test {
protected:
    void SetUp() override {
        qz::test::EnsureApplication();
        // Settings are kept in a file inside the test's own folder, so nothing is read from or
        // written to the user's settings. It is set before a form is built, and TearDown takes it
        // back.
        qz::os::Registry::SetFile((y.root / "registry.ini").string());
        // The folder that holds both the tax scale table and the hand-off record.
        param = y.rq + "-PARAM-";
        auto& c = qz::core::Ctx();
        c.PartnerCount = 1;
        c.PartnerFullName = "KOWALSKI  JAN";
        c.PartnerAddress = "34-500 ZAKOPANE";
        c.PartnerNip = "1234567890";
        qz::db::TableDef scale;
        scale.fileName = "Skalapodqz.db";
        scale.fields = {qz::db::A("ROK", 4), qz::db::N("PROG1"), qz::db::N("PROG2"), qz::db::N("PROC1"),
                        qz::db::N("PROC2"), qz::db::N("PROC3"), qz::db::N("ULGAPOD12X")};
        scale.primaryKey = {"ROK"};
        Table::Create(param, scale);
        Table s;
        s.Open(param, "Skalapodqz.db");
        // A row for each year the tests open: 2019 for printing and 2018 for the declaration. Both
        // carry the same scale, so the worked figures do not depend on the year.
        for (const char* year : {"2018", "2019"}) {
            s.Append();
            s.SetField("ROK", Value(year));
            s.SetField("PROG1", Value(85528.0));
            s.SetField("PROG2", Value(1e9));
            s.SetField("PROC1", Value(18.0));
            s.SetField("PROC2", Value(32.0));
            s.SetField("PROC3", Value(32.0));
            s.SetField("ULGAPOD12X", Value(0.0));
            s.Post();
        }
    }
    // The registry file and the two hooks belong to the process, and the hooks set by the tests
    // hold references to local vectors. Left in place, they would be called in a later test after
    // those vectors are gone.
    void TearDown() override {
        qz::os::Registry::SetFile("");
        qz::os::SetOpenHook({});
        qz::report::Report::SetPreviewHook({});
    }
    // The declaration year: its folder made from the prepared one, with the entries given.
    void Year2018(const std::vector<qz::test::SeedEntry>& entries, const std::string& date) {
        // The entries are added before the copy, so the 2018 folder takes them along; entries
        // added afterwards would reach only the prepared year.
        y.AddEntries(entries, date);
        year = y.company + "/2018";
        fs::copy(y.year, year, fs::copy_options::recursive);
        auto& c = qz::core::Ctx();
        // The year is held in several places, as a number, as text, as the data year and in the
        // folder path, and they have to agree. Changing just some of them would leave the form
        // reading one year and naming another.
        c.CurrentYear = 2018;
        c.CurrentYearText = "2018";
        c.DataYearText = "2018";
        c.YearFolderPath = year;
    }
    void WriteHandOff(int month, const std::string& folder, double share = 50, const std::string& company = "FIRMA SP J",
                      const std::string& address = "34-500 ZAKOPANE", const std::string& postOffice = "") {
        // The context month and the hand-off record are two inputs of the form and must name the
        // same month. Both have to be in place before the form is constructed; the parameters are
        // the values the tests vary.
        qz::core::Ctx().CurrentMonth = month;
        qz::core::WriteHandOffRecord(qz::core::HandOffPath(param), qz::core::HandOffLayout::Main,
                                     [&](ClientDataSet& ds) {
                                         // Sets one field by name. The record mixes the partner's
                                         // data with the company's: NIPWSP is the partner's number
                                         // and NIPU the company's, and Miejsc holds the company's
                                         // town, which matters in the residence tests below.
                                         auto set = [&](const char* f, const Value& v) { ds.FieldByName(f).SetValue(v); };
                                         set("NRMC", Value(std::int64_t(month)));
                                         set("KWOTA", Value(0.0));
                                         set("NAZWWSP", Value("KOWALSKI  JAN"));
                                         set("FOLDERNIP", Value("FIRMA_1234567890"));
                                         set("NIPWSP", Value("1234567890"));
                                         set("UDZIAL", Value(share));
                                         set("STCIT", Value(19.0));
                                         set("NAZWAU", Value(company));
                                         set("ADRESU", Value(address));
                                         set("NIPU", Value("987-654-32-10"));
                                         set("URZSKCIT", Value("URZĄD SKARBOWY W ZAKOPANEM"));
                                         set("KodusCIT", Value("1227"));
                                         set("ImieOsFizPar", Value("JAN"));
                                         set("NazwiskoOsFizPar", Value("KOWALSKI"));
                                         set("DataUrOsFizPar", Value("1970-05-17"));
                                         set("KodKraju", Value("PL"));
                                         set("Miejsc", Value("ZAKOPANE"));
                                         set("POCZTAU", Value(postOffice));
                                         set("Nrdom", Value("12"));
                                         set("RodzDzial", Value("USŁUGI"));
                                         set("MiejsceDzial", Value("ZAKOPANE"));
                                         set("SCIEZKABAZ", Value(folder));
                                     });
    }
    // Row 1 of the formulas is revenue and any other row gets the costs formula. With "[+SMA7]"
    // and "[+SWN4]" the entries on 700 and 402 become the company's revenue and costs. It has to
    // run before BtnWczytajClick, which computes the month from these formulas.
    void SetFormulas(TOPit5Form& f, const char* revenue, const char* costs) {
        auto& ds = f.Formulas();
        for (ds.First(); !ds.Eof(); ds.Next()) {
            ds.Edit();
            ds.FieldByName("FORMULA").SetValue(Value(ds.FieldByName("WIERSZ").AsInteger() == 1 ? revenue : costs));
            ds.Post();
        }
        // Posting changes only the dataset in memory terms of this loop; the rows are handed on to
        // their table in one go once all are edited.
        ds.ApplyUpdates();
    }
    // Month rows of the partner written straight into the month table.
    void SeedMonths(const Pit5Variant& v, const std::map<int, std::map<std::string, double>>& rows,
                    const std::string& nip = "1234567890") {
        // The table is made only when absent, so the helper can be called again for another
        // partner. The scale and the linear variant each have a month file of their own.
        if (!Table::Exists(year, v.monthFile)) Table::Create(year, Pit5MonthLayout(v));
        Table t;
        t.Open(year, v.monthFile);
        for (const auto& [m, values] : rows) {
            t.Append();
            // The key joins the company, the partner's NIP and the month in two digits, as in
            // FIRMA_1234567890_02. A form finds a saved month by this key, so a row seeded under
            // another NIP belongs to another partner.
            t.SetField("FOLDNIPMC", Value(Pit5RowKey("FIRMA_" + nip, m)));
            t.SetField("NRMC", Value(std::int64_t(m)));
            t.SetField("K1NIP", Value(nip));
            for (const auto& [f, x] : values) t.SetField(f, Value(x));
            t.Post();
        }
    }
    // Spelled out by hand instead of calling Pit36BaseName, so a change in the naming makes the
    // tests fail. The partner is fixed and the two blanks in the name count; a test with another
    // partner has to build its own path.
    std::string DeclarationFile(const Pit36Kind& k) const {
        return Pit36Folder(qz::core::Ctx().ProgramFolder) + "/2018_FIRMA_KOWALSKI  JAN_" + k.formCode + ".xml";
    }
    qz::test::DocumentYear y;
    // `param` is set for each test, `year` only by Year2018. Tests that stay in the prepared year
    // use y.year instead.
    std::string param, year;
};

TEST_F(Pit5Outputs, PrintSavesTheMonthAndShowsOneRecordEachTime) {
    y.AddEntries({{1, "10-01-0001", "201-01", "700", 10000.0}, {2, "40-01-0001", "402", "201-02", 2000.0}},
                 "2019-01-10");
    WriteHandOff(1, y.year);
    std::vector<qz::report::Document> shown;
    // The hook receives the finished document in place of a preview window, so the test can
    // examine pages without a dialog waiting to be closed.
    qz::report::Report::SetPreviewHook([&](const qz::report::Document& d, QWidget*) { shown.push_back(d); });
    TOPit5H form;
    ASSERT_TRUE(form.Loaded());
    EXPECT_FALSE(form.Drukuj->isEnabled());  // nothing loaded yet
    EXPECT_TRUE(form.EDeklar->isEnabled());
    SetFormulas(form, "[+SMA7]", "[+SWN4]");
    qz::test::ScriptedMessages messages;
    // Messages are scripted before the click that raises them. The load asks for confirmation, and
    // its exact wording is left open here.
    messages.Expect(MessageKind::InformationYesNo);
    form.BtnWczytajClick();
    EXPECT_TRUE(form.Drukuj->isEnabled());

    const std::string question =
        "Wydruk miesięcznego rozliczenia podatku PIT-5\r\rTak - uproszczony (1 strona)\rNie - rozszerzony (3 strony)";
    // The two answers choose the layout: yes gives the simplified page, no the extended three.
    // Both are queued first and used up by the two clicks in turn.
    messages.Expect(MessageKind::InformationYesNo, "Wybierz wydruk ", question, true)
        .Expect(MessageKind::InformationYesNo, "Wybierz wydruk ", question, false);
    form.DrukujBtnClick();
    form.DrukujBtnClick();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].name, "frxRepPit5w1Upr");
    EXPECT_EQ(shown[0].pages.size(), 1u);  // one record: one page
    EXPECT_EQ(shown[1].name, "frxRepPit5w1");
    // Three pages and not six: the second print starts from a record set emptied of the first
    // one's row.
    EXPECT_EQ(shown[1].pages.size(), 3u);
    const std::string page = shown[0].pages[0].Dump();
    EXPECT_NE(page.find("5 000,00"), std::string::npos);  // the partner's half of the revenue
    EXPECT_NE(page.find("10 000,00"), std::string::npos);  // the company's revenue
    EXPECT_NE(page.find("8 000,00"), std::string::npos);   // and its income
    EXPECT_NE(page.find("URZĄD SKARBOWY W ZAKOPANEM"), std::string::npos);
    EXPECT_NE(page.find("KOWALSKI  JAN"), std::string::npos);
    EXPECT_TRUE(form.State().declarationPrinted);
    {
        // Saved before printing: February carries January's advance.
        Table t;
        t.Open(y.year, "Pit5w1W.db");
        ASSERT_TRUE(t.FindKey({Value("FIRMA_1234567890_02")}));
        // January's advance: 10000 less 2000 is 8000, the half share 4000, and 18 % of that 720.
        EXPECT_DOUBLE_EQ(t.FieldByName("J52ODPOCZR").AsDouble(), 720);
    }

    // The grid on February while January is loaded: nothing printed, editing and printing off.
    ASSERT_TRUE(form.Months().Locate("FOLDNIPMC", {Value("FIRMA_1234567890_02")}));
    messages.Expect(MessageKind::WarningOk, "Uwaga ! ", "Zmiana miesiąca.\rWczytaj dane za wybrany miesiąc : LUTY");
    // The refusal changes the state of the form too. Printing and the second tab are switched off,
    // which keeps figures of January from being edited or printed while the grid stands on
    // February.
    form.DrukujBtnClick();
    EXPECT_EQ(shown.size(), 2u);
    EXPECT_FALSE(form.Drukuj->isEnabled());
    EXPECT_FALSE(form.Pages()->isTabEnabled(1));
    form.reject();

    // Opened for February, January loaded and printed: shown as it is, nothing saved.
    WriteHandOff(2, y.year);
    TOPit5H february;
    // The row is chosen before loading, because the load takes the month under the grid's cursor
    // and not the one the form was opened for.
    ASSERT_TRUE(february.Months().Locate("FOLDNIPMC", {Value("FIRMA_1234567890_01")}));
    // Two messages in a row: the question whether to load, then the warning that the month is not
    // the one the form was opened with.
    messages.Expect(MessageKind::InformationYesNo)
        .ExpectContaining(MessageKind::WarningOk, "Wczytano dane za inny miesiąc niż pierwszorazowo za mc LUTY");
    february.BtnWczytajClick();
    EXPECT_TRUE(february.Drukuj->isEnabled());
    messages.Expect(MessageKind::InformationYesNo, "Wybierz wydruk ", question, true);
    february.DrukujBtnClick();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_NE(shown[2].pages[0].Dump().find("1    2019"), std::string::npos);
    // The flag concerns the month the form was opened for. Printing January must not mark February
    // as done, and so closing still warns that February was not saved.
    EXPECT_FALSE(february.State().declarationPrinted);
    messages.Expect(MessageKind::WarningOk, "Uwaga !", "Zmiana miesiąca.\rNie zapisano zmian za miesiąc : LUTY");
    february.reject();
}

// The simplified printout's company strip, its name, address and NIP in bold,
// prints them whole: in its own size while they fit as drawn, smaller beyond.
// The company's strip prints the name and address whole on one line, in smaller
// type when they need it but never under 6 pt: past that it wraps at its own size
// and the rows under it move down, nothing printed over anything.
TEST_F(Pit5Outputs, CompanyStripPrintsTheNameAndAddressWhole) {
    // The three outcomes tried: the strip fits at its own 8 pt, fits on one line in smaller type,
    // or would need less than 6 pt and so wraps at 8.
    enum class Fit { AsIs, Smaller, Wrapped };
    struct Case {
        const char* name;
        const char* address;
        Fit fit;
    } cases[] = {
        {"PRZEDSIĘBIORSTWO HANDLOWE ŻÓŁW SPÓŁKA JAWNA", "34-500 ZAKOPANE 12", Fit::AsIs},
        {"PRZEDSIĘBIORSTWO HANDLOWE ŻÓŁW I WSPÓLNICY SPÓŁKA JAWNA", "34-500 ZAKOPANE UL. KRUPÓWKI 12/3",
         Fit::Smaller},
        {"PRZEDSIĘBIORSTWO PRODUKCYJNO-HANDLOWO-USŁUGOWE ŻÓŁW I WSPÓLNICY SPÓŁKA JAWNA "
         "ODDZIAŁ W ZAKOPANEM ZAKŁAD NUMER DWA",
         "34-500 ZAKOPANE UL. KRUPÓWKI 12/3 LOKAL USŁUGOWY", Fit::Wrapped},
    };
    y.AddEntries({{1, "10-01-0001", "201-01", "700", 10000.0}}, "2019-01-10");
    // Widths are measured in the typeface named here, so the checks for overrun and overprinting
    // hold for text as drawn in it.
    auto measurer = qz::report::MakeTextMeasurer("DejaVu Sans");
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        WriteHandOff(1, y.year, 50, k.name, k.address);
        // A new vector for each case, and the hook is set again to point at it. The one before is
        // destroyed with its turn of the loop.
        std::vector<qz::report::Document> shown;
        qz::report::Report::SetPreviewHook([&](const qz::report::Document& d, QWidget*) { shown.push_back(d); });
        TOPit5H form;
        ASSERT_TRUE(form.Loaded());
        SetFormulas(form, "[+SMA7]", "[+SWN4]");
        qz::test::ScriptedMessages messages;
        messages.Expect(MessageKind::InformationYesNo);
        form.BtnWczytajClick();
        messages.Expect(MessageKind::InformationYesNo, "Wybierz wydruk ", {}, true);
        form.DrukujBtnClick();
        ASSERT_EQ(shown.size(), 1u);
        const qz::report::Page& page = shown[0].pages.at(0);
        const qz::report::PlacedText* strip = nullptr;
        // The strip is recognised by its opening words, since its size and place are what vary.
        // The pointer reaches into shown[0] and stays good as long as nothing more is added to
        // `shown`.
        for (const auto& t : page.texts)
            if (t.text.rfind("Nazwa i adres firmy", 0) == 0) strip = &t;
        ASSERT_NE(strip, nullptr);
        // Any line break is taken out before comparing, so the same expected text serves the
        // wrapped case. It shows that nothing was cut off.
        EXPECT_EQ(qz::test::OneLine(strip->text),
                  std::string("Nazwa i adres firmy : ") + k.name + "  " + k.address + "    NIP:987-654-32-10");
        EXPECT_EQ(strip->text.find('\n') != std::string::npos, k.fit == Fit::Wrapped) << strip->text;
        if (k.fit == Fit::Smaller) {
            EXPECT_LT(strip->fontSize, 8.0f);
            // Below 8 but not under 6 pt. A type size lower than that would mean the strip should
            // have wrapped.
            EXPECT_GE(strip->fontSize, 6.0f);
        } else {
            EXPECT_EQ(strip->fontSize, 8.0f);
        }
        // Both lists must be empty: no text runs beyond its frame, and none is printed over
        // another. The second matters most in the wrapped case, where the rows below have to move
        // down.
        EXPECT_EQ(qz::test::RunningOut(page, *measurer), std::vector<std::string>{});
        EXPECT_EQ(qz::test::Overprinted(page, *measurer), std::vector<std::string>{}) << page.Dump();
        form.reject();
    }
}

TEST_F(Pit5Outputs, DecemberWritesTheDeclarationAndOffersTheForm) {
    Year2018({{1, "10-01-0001", "201-01", "700", 10000.0}, {2, "40-01-0001", "402", "201-02", 2000.0}},
             "2018-03-10");
    // Months 1 to 11 saved before, March never: each month's advance is its J61 alone.
    std::map<int, std::map<std::string, double>> rows;
    // Indexed by month less one. March is 0 and gets no row at all, so the declaration has to
    // supply a zero for a month that was never saved.
    const double advances[] = {1234.5, 1200, 0, 100, 200, 300, 400, 500, 600, 700, 800};
    for (int m = 1; m <= 11; ++m)
        if (m != 3) rows[m] = {{"J61REMLIKW", advances[m - 1]}};
    // December holds only the contributions of the earlier months; its revenue and costs come from
    // loading the entries.
    rows[12] = {{"E34UBSPROK", 1000.5}, {"J46ZDRROK", 300}};
    SeedMonths(Pit5Scale(), rows);
    // Read when the form's page is opened after the declaration. The address in the settings must
    // win over the default one, which the linear test checks by leaving the setting out.
    qz::os::Registry::WriteString(qz::core::WebLinksKey, "FormularzPIT36", "https://forms.example/pit-36");
    std::vector<std::string> opened;
    // Stands in for the desktop's opener and records the order of the calls. Returning true
    // reports the page as opened.
    qz::os::SetOpenHook([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });

    WriteHandOff(12, year);
    TOPit5H form;
    // A form that could not read its hand-off is of no use to the steps that follow, hence ASSERT.
    ASSERT_TRUE(form.Loaded());
    SetFormulas(form, "[+SMA7]", "[+SWN4]");
    qz::test::ScriptedMessages messages;
    messages.Expect(MessageKind::InformationYesNo, "Uwaga ! ",
                    "Wybór miesiąca.\rWczytać dane do PIT-5 za miesiąc : 2018 GRUDZIEŃ ?");
    form.BtnWczytajClick();
    ASSERT_TRUE(form.State().monthLoaded);

    const std::string file = DeclarationFile(Pit36Scale());
    // Two messages follow a successful write: first where the file lies, then what to enter in the
    // official form.
    messages.ExpectContaining(MessageKind::InformationOk, "2018_FIRMA_KOWALSKI  JAN_PIT-36(26).xml")
        .ExpectContaining(MessageKind::InformationOk, "- poz.10 wpisać        5 000,00  Przychód");
    form.EDeklarClick();
    EXPECT_EQ(messages.Shown().back().caption, "Uwaga !");
    // Eleven months give 6034.50, with March as nothing, and December adds 240, together 6274.50.
    // The same total must appear in the help, in YearAdvanceTotal() and in field P_57.
    EXPECT_NE(messages.Shown().back().text.find("- poz. 57        6 274,50  należną zaliczkę."), std::string::npos);
    // 4000 less 1000.50 of contributions, 3000 at 18 % = 540, less 300 of health: 240 in December.
    EXPECT_DOUBLE_EQ(form.YearAdvanceTotal(), 6274.5);
    EXPECT_EQ(form.Months().FieldByName("NRMC").AsInteger(), 12);  // left on the last row

    const std::string text = ReadBytes(file);
    ASSERT_FALSE(text.empty()) << file;
    // Names are followed by a line break before the ">", so the parts sought contain CR LF.
    // January to April fall in P_219 to P_222, March as 0, while November and December are P_247
    // and P_248. The commune directly followed by the house number shows that a missing street
    // leaves no empty element.
    for (const char* part : {"<P_57\r\n>6274.5</P_57>", "<P_165\r\n>1000.5</P_165>", "<P_219\r\n>1234.5</P_219>",
                             "<P_220\r\n>1200</P_220>", "<P_221\r\n>0</P_221>", "<P_222\r\n>100</P_222>",
                             "<P_247\r\n>800</P_247>", "<P_248\r\n>240</P_248>", "><etd:NIP\r\n>1234567890</etd:NIP",
                             "</etd:Gmina\r\n><etd:NrDomu", "kodSystemowy=\"PIT/B (16)\"",
                             "><zb36:P_10\r\n>5000</zb36:P_10", "><zb36:P_11\r\n>1000</zb36:P_11>"})
        EXPECT_NE(text.find(part), std::string::npos) << part;

    // The folder of the file, then the official form's page.
    ASSERT_EQ(opened.size(), 2u);
    // The first address is a file URL. It is decoded back to a local path and compared as a path,
    // so escapes in the URL do not matter.
    EXPECT_EQ(fs::path(QUrl(QString::fromStdString(opened[0])).toLocalFile().toStdString()),
              fs::path(Pit36Folder(qz::core::Ctx().ProgramFolder)));
    EXPECT_EQ(opened[1], "https://forms.example/pit-36");
    form.reject();
}

TEST_F(Pit5Outputs, SeveralPartnersLinearFile) {
    Year2018({{1, "10-01-0001", "201-01", "700", 10000.0}}, "2018-12-10");
    SeedMonths(Pit5Linear(), {{11, {}}});
    // More than one partner switches the attachment to the company's layout: the share, the
    // company's NIP and its whole revenue and costs, instead of the partner's own part.
    qz::core::Ctx().PartnerCount = 3;
    std::vector<std::string> opened;
    qz::os::SetOpenHook([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    WriteHandOff(12, year, 33.333);
    TOPit5LH form;
    ASSERT_TRUE(form.Loaded());
    // An empty costs formula gives costs of 0, which must still be written as P_26.
    SetFormulas(form, "[+SMA7]", "");
    qz::test::ScriptedMessages messages;
    messages.Expect(MessageKind::InformationYesNo);
    form.BtnWczytajClick();
    messages.Expect(MessageKind::InformationOk, "Uwaga - zapamiętaj lokalizację !")
        .ExpectContaining(MessageKind::InformationOk, "- poz.24 wpisać       10 000,00  Przychód spółki ");
    form.EDeklarClick();
    const std::string text = ReadBytes(DeclarationFile(Pit36Linear()));
    // The company's NIP is handed over as 987-654-32-10 and must arrive as bare digits. The share
    // keeps its third decimal, 33.333, though the help shows it with two. For P_85 only the
    // presence of the element is checked, not its amount.
    for (const char* part : {"kodSystemowy=\"PIT36L (15)\"", "><zb36l:P_20\r\n>33.333</zb36l:P_20",
                             "><zb36l:P_21\r\n>9876543210</zb36l:P_21", "><zb36l:P_24\r\n>10000</zb36l:P_24",
                             "><zb36l:P_26\r\n>0</zb36l:P_26>", "<P_85\r\n>"})
        EXPECT_NE(text.find(part), std::string::npos) << part;
    EXPECT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1], qz::core::WebLinkAddress("LinkEDeklaracjeClick"));  // no setting: the default page
    form.reject();
}

TEST_F(Pit5Outputs, RefusalsAndAFailedWrite) {
    // Collected over both blocks and checked at the very end: neither a refusal nor a failed write
    // may open a folder or a page.
    std::vector<std::string> opened;
    qz::os::SetOpenHook([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    // The common opening of both refusals; what follows it tells whether the year or the month is
    // wrong.
    const std::string head =
        "Wersja programu przeznaczona jest dla deklaracji za rok : 2018\rpo wczytaniu danych za miesiąc : GRUDZIEŃ\r\r";
    {
        // Not the declaration year.
        WriteHandOff(12, y.year);
        // No month is loaded here on purpose of the case: the year is checked first, so the
        // message speaks of earlier years and not of loading December.
        TOPit5H form;
        qz::test::ScriptedMessages messages;
        messages.Expect(MessageKind::WarningOk, "Uwaga ! ",
                        head + "Poprzednie lata można obsłużyć poza programem wczytując odpowiedni formularz \rw "
                               "lokalizacji ..\\Formularze\\PIT\\PIT-36\\rrrr \ri zaimportowaniu wygenerowanego w "
                               "tamtym czasie pliku *.xml");
        form.EDeklarClick();
        // The button goes off after the refusal, so the same message cannot be called up again and
        // again without a change.
        EXPECT_FALSE(form.EDeklar->isEnabled());
        form.reject();
    }
    // No entries at all, so December loads with no revenue and the tax is nil. That is what the
    // message at closing refers to.
    Year2018({}, "2018-12-10");
    SeedMonths(Pit5Scale(), {{11, {}}});
    {
        // December of 2018 not loaded in this run.
        WriteHandOff(12, year);
        TOPit5H form;
        qz::test::ScriptedMessages messages;
        messages.Expect(MessageKind::WarningOk, "Uwaga ! ", head + "-Wczytaj dane za miesiąc : GRUDZIEŃ");
        form.EDeklarClick();
        EXPECT_FALSE(form.EDeklar->isEnabled());
        // Loading December enables it again.
        messages.Expect(MessageKind::InformationYesNo);
        form.BtnWczytajClick();
        EXPECT_TRUE(form.EDeklar->isEnabled());

        // The file's folder cannot be written (a file stands where it should be):
        // the failure is told and no help follows.
        const std::string folder = Pit36Folder(qz::core::Ctx().ProgramFolder);
        // Everything above the last folder is made properly and only its own name is taken by a
        // file. The failure thus comes from that one step and nothing earlier.
        fs::create_directories(fs::path(folder).parent_path());
        std::ofstream(folder) << "x";
        messages.ExpectContaining(MessageKind::WarningOk, "Nie utworzono pliku e-deklaracji : 2018_FIRMA_KOWALSKI  "
                                                          "JAN_PIT-36(26).xml");
        form.EDeklarClick();
        // Queued just before closing, since reject() is what raises it.
        messages.ExpectContaining(MessageKind::WarningOk, "Podatek zerowy");
        form.reject();
    }
    EXPECT_TRUE(opened.empty());
}

// The residence address is the partner's own whatever the partner table holds:
// the town of the partner's row (found by the partner key, else by the NIP), or
// the partner's own post office when that row has no town or the partner has no
// row; the hand-off's town, the company's, stays in the PIT/B alone.
TEST_F(Pit5Outputs, ResidenceTownIsThePartnersOwnWhateverTheTableHolds) {
    Year2018({}, "2018-12-10");
    SeedMonths(Pit5Scale(), {{11, {}}});
    // With two partners the attachment takes the company's layout, which has the town field P_23.
    // With one partner there would be nothing to compare the residence with.
    qz::core::Ctx().PartnerCount = 2;
    qz::os::SetOpenHook([](const std::string&) { return true; });
    struct Row {
        const char *foldnip, *nip, *town;
    };
    struct Case {
        const char* what;
        // The partner table as it stands when the form opens: key, NIP and town. Between them the
        // cases cover a row found by its key but lacking a town, a row found only by its NIP, and
        // no row for the partner.
        std::vector<Row> rows;
        const char* locality;
    } cases[] = {
        {"no town in the row", {{"FIRMA_1234567890", "1234567890", ""}}, "MODLNICZKA"},
        {"the row under another key", {{"INNA_1234567890", "1234567890", "MODLNICA"}}, "MODLNICA"},
        {"only another partner's row", {{"FIRMA_5555555555", "5555555555", "KRAKÓW"}}, "MODLNICZKA"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The table is dropped and made again for each case; rows left from the one before could
        // otherwise be found by their NIP.
        if (Table::Exists(year, qz::core::files::Partners)) Table::Delete(year, qz::core::files::Partners);
        qz::core::CreateDeclaredTable(year, qz::core::files::Partners);
        {
            // The inner block closes the table before the form opens it.
            Table p;
            p.Open(year, qz::core::files::Partners);
            for (const Row& r : k.rows) {
                p.Append();
                p.SetField("FOLDNIP", Value(r.foldnip));
                p.SetField("NIP", Value(r.nip));
                p.SetField("MIASTO", Value(r.town));
                p.SetField("KODPOCZT", Value("32-085"));
                p.Post();
            }
        }
        // The post office is given as MODLNICZKA while the hand-off's town remains ZAKOPANE, so a
        // wrong source for the residence shows at once.
        WriteHandOff(12, year, 50, "FIRMA SP J", "34-500 ZAKOPANE", "MODLNICZKA");
        qz::test::SaidMessages messages;
        TOPit5H form;
        ASSERT_TRUE(form.Loaded());
        form.BtnWczytajClick();
        form.EDeklarClick();
        // Each case overwrites the same file. The expected town changes from one case to the next,
        // so a declaration left unwritten would fail on the older content.
        const std::string text = ReadBytes(DeclarationFile(Pit36Scale()));
        EXPECT_NE(text.find(std::string("><etd:Miejscowosc\r\n>") + k.locality + "</etd:Miejscowosc"),
                  std::string::npos);
        // The company's town has to stay in the attachment whichever town the residence takes.
        EXPECT_NE(text.find("><zb36:P_23\r\n>ZAKOPANE</zb36:P_23"), std::string::npos);
        form.reject();
    }
}

}  // namespace

// A partner whose home postcode the postcode table does not hold: its post office,
// district and province typed on the partners' page of the company panel reach
// the partner's December declaration through the partners' tax advances (the
// partner list, the hand-off, the PIT-5 form's e-declaration).
TEST_F(Pit5Outputs, PartnerPlaceTypedOnThePartnersPageReachesTheDeclaration) {
    Year2018({}, "2018-12-10");
    SeedMonths(Pit5Scale(), {{11, {}}});  // the partner's November, saved before
    qz::core::WriteCompany(y.system, {{"FOLDER", "FIRMA"}, {"NAZWASKR", "FIRMA SP J"}, {"NIP", "9876543210"},
                                      {"KOD", "34-500"}, {"MIASTO", "ZAKOPANE"}, {"VATOWIEC", "0"}, {"RODZPLAT", "0"}});
    {
        // The form of taxation for 2018 has to be on record before the panel and the tax advances
        // are opened. The inner block closes the table again.
        Table p;
        p.Open(year, qz::core::files::YearParams);
        p.Append();
        p.SetField("ROK", Value("2018"));
        p.SetField("CITPIT", Value("1"));
        p.Post();
    }
    auto& c = qz::core::Ctx();
    c.CurrentMonth = 12;
    c.DataEventsEnabled = true;
    // The panel's state outlives a test, so it is set back to a new one to keep an earlier test's
    // leavings out.
    qz::core::PanelState() = qz::core::CompanyPanelState{};
    qz::test::SaidMessages messages;
    qz::test::ScriptedDialogs dialogs;
    // Derives from the main window's interface and overrides nothing, so calls from the panel to
    // its window need no real window here.
    struct Quiet : qz::core::MainWindowPort {} window;
    // Only registers what to do; the steps run later, when OpenCompanyPanel shows the dialog of
    // that name.
    dialogs.ExpectForm("BackstageView", [](QDialog& d) {
        d.show();
        // Typing needs an active window with settled focus, or the keys would not reach the
        // fields.
        QApplication::setActiveWindow(&d);
        qz::test::Settle();
        d.findChild<QTabWidget*>("BackstageViewTabs")->setCurrentIndex(1);  // "WSPÓLNICY"
        d.findChild<QPushButton*>("EdytujBtnNowyUdz")->click();
        auto type = [&](const char* field, const char* text) {
            // ASSERT inside the lambda leaves the lambda alone. A field that is not found is
            // reported, and the steps after it still run.
            auto* e = d.findChild<QLineEdit*>(field);
            ASSERT_NE(e, nullptr) << field;
            qz::test::TypeOver(e, QString::fromUtf8(text));
        };
        type("WNAZWISKO", "KOWALSKI");
        type("WIMIE", "JAN");
        type("WNIP", "1234567890");
        type("WKODPOCZT", "31-100");
        type("cxPOCZTAW", "KRAKÓW");
        // The district and province lie on the second tab of the partner's data, so it is brought
        // forward before typing. The tab widget carries its name with a blank and a Polish letter.
        d.findChild<QTabWidget*>("Dane wspólnika")->setCurrentIndex(1);  // "  Pozostałe dane  "
        type("WPOWIAT", "KRAKOWSKI");
        type("WWOJEW", "MAŁOPOLSKIE");
        // Clicked as the mouse does, not through click(), so that the field typed last gives up
        // its focus first and its text is taken over before saving.
        qz::test::ClickAsTheMouseDoes(d.findChild<QPushButton*>("EdytujBtnKsiegU"));  // "&Zapisz"
        return 0;
    });
    // Held from before the panel opens until the test ends.
    qz::test::HeldCompanyLock held(qz::core::LockFilePath(qz::core::Ctx().CompanyDataPath));
    qz::core::OpenCompanyPanel(window);

    // The launcher is stored as a plain pointer, so it has to live through RunPartnersTaxAdvances,
    // and the pointer is cleared afterwards, before the object goes.
    qz::apps::QzLauncher launcher;
    qz::core::SetLauncher(&launcher);
    // The partner list comes first and the tax form second, in the order the run opens them. Row 0
    // is the one partner just typed.
    dialogs.ExpectForm("qz::companies::TOadruzH", [](QDialog& d) {
        auto& list = static_cast<qz::companies::TOadruzH&>(d);
        list.gvWlascT->setCurrentCell(0, 0);
        list.cxButton2->click();  // "&Wybierz"
        return list.result();
    });
    dialogs.ExpectForm("qz::taxfiles::TOPit5H", [](QDialog& d) {
        auto& form = static_cast<TOPit5Form&>(d);
        form.BtnWczytajClick();
        form.EDeklarClick();
        form.reject();
        return form.result();
    });
    qz::core::RunPartnersTaxAdvances();
    qz::core::SetLauncher(nullptr);

    const std::string text = ReadBytes(DeclarationFile(Pit36Scale()));
    // An empty text means the declaration was never written; the path is shown, so a wrong file
    // name is easy to tell from a form that stopped early.
    ASSERT_FALSE(text.empty()) << DeclarationFile(Pit36Scale());
    for (const char* part : {"><etd:Wojewodztwo\r\n>MAŁOPOLSKIE</etd:Wojewodztwo", "><etd:Powiat\r\n>KRAKOWSKI</etd:Powiat",
                             "><etd:KodPocztowy\r\n>31-100</etd:KodPocztowy", "><etd:Poczta\r\n>KRAKÓW</etd:Poczta"})
        EXPECT_NE(text.find(part), std::string::npos) << part;
}

// Two partners typed on the partners' page of a company of ZAKOPANE, each living
// elsewhere, run one after the other through the partners' tax advances: the
// scale partner's address gives the partner's own town beside the partner's own
// postcode and post office, and the PIT/B of either file the company's town.
TEST_F(Pit5Outputs, PartnersOwnTownIsTheResidenceAndTheCompanysTownThePitB) {
    Year2018({}, "2018-12-10");
    SeedMonths(Pit5Scale(), {{11, {}}});
    // The second partner is taxed at the linear rate, so the November row goes into the linear
    // month file under that partner's own NIP.
    SeedMonths(Pit5Linear(), {{11, {}}}, "5555555555");
    qz::core::WriteCompany(y.system, {{"FOLDER", "FIRMA"}, {"NAZWASKR", "FIRMA SP J"}, {"NIP", "9876543210"},
                                      {"KOD", "34-500"}, {"MIASTO", "ZAKOPANE"}, {"VATOWIEC", "0"}, {"RODZPLAT", "0"}});
    {
        Table p;
        p.Open(year, qz::core::files::YearParams);
        p.Append();
        p.SetField("ROK", Value("2018"));
        p.SetField("CITPIT", Value("1"));
        p.Post();
    }
    auto& c = qz::core::Ctx();
    c.CurrentMonth = 12;
    c.DataEventsEnabled = true;
    qz::core::PanelState() = qz::core::CompanyPanelState{};
    qz::os::SetOpenHook([](const std::string&) { return true; });
    // Yes to every question but the second offer of the next partner.
    struct Answers : qz::ui::MessagePort {
        int offers = 0;
        bool Show(MessageKind, const std::string&, const std::string& text) override {
            return text.find("następnego wspólnika") == std::string::npos || ++offers < 2;
        }
    } answers;
    // Installed for the rest of the test. `answers` is declared first and so outlives the scope
    // that points to it.
    qz::ui::MessagePortScope scope(answers);
    qz::test::ScriptedDialogs dialogs;
    struct Quiet : qz::core::MainWindowPort {} window;
    dialogs.ExpectForm("BackstageView", [](QDialog& d) {
        d.show();
        QApplication::setActiveWindow(&d);
        qz::test::Settle();
        d.findChild<QTabWidget*>("BackstageViewTabs")->setCurrentIndex(1);  // "WSPÓLNICY"
        auto type = [&](const char* field, const char* text) {
            auto* e = d.findChild<QLineEdit*>(field);
            ASSERT_NE(e, nullptr) << field;
            qz::test::TypeOver(e, QString::fromUtf8(text));
        };
        auto partner = [&](const char* surname, const char* first, const char* nip, const char* kod,
                           const char* postOffice, const char* town, bool linear) {
            // Each new partner starts with this button while the one before is still unsaved; a
            // single save after both has to write the two of them.
            qz::test::ClickAsTheMouseDoes(d.findChild<QPushButton*>("EdytujBtnNowyUdz"));
            type("WUDZIAL", "50");
            type("WNAZWISKO", surname);
            type("WIMIE", first);
            type("WNIP", nip);
            type("WKODPOCZT", kod);
            type("cxPOCZTAW", postOffice);
            type("WMIASTO", town);
            // Index 1 marks the linear rate. This choice decides which of the two forms opens for
            // the partner later.
            d.findChild<QComboBox*>("WPIT5L")->setCurrentIndex(linear ? 1 : 0);
        };
        partner("KOWALSKI", "JAN", "1234567890", "32-085", "MODLNICZKA", "MODLNICA", false);
        partner("NOWAK", "ANNA", "5555555555", "31-100", "KRAKÓW", "KRAKÓW", true);
        qz::test::ClickAsTheMouseDoes(d.findChild<QPushButton*>("EdytujBtnKsiegU"));  // "&Zapisz"
        return 0;
    });
    qz::test::HeldCompanyLock held(qz::core::LockFilePath(qz::core::Ctx().CompanyDataPath));
    qz::core::OpenCompanyPanel(window);

    qz::apps::QzLauncher launcher;
    qz::core::SetLauncher(&launcher);
    auto pick = [&](const QString& surname) {
        // The surname is captured by value, because the steps run long after `pick` has returned
        // and its parameter is gone.
        dialogs.ExpectForm("qz::companies::TOadruzH", [surname](QDialog& d) {
            auto& list = static_cast<qz::companies::TOadruzH&>(d);
            // The row is looked up by the surname in the first column, so the test does not depend
            // on how the list is sorted.
            for (int r = 0; r < list.gvWlascT->rowCount(); ++r)
                if (list.gvWlascT->item(r, 0)->text() == surname) list.gvWlascT->setCurrentCell(r, 0);
            list.cxButton2->click();  // "&Wybierz"
            return list.result();
        });
    };
    // The class name is part of the check: if the partner's way of taxation were mixed up, the
    // other form would open and not match.
    auto declare = [&](const char* form) {
        dialogs.ExpectForm(form, [](QDialog& d) {
            auto& f = static_cast<TOPit5Form&>(d);
            f.BtnWczytajClick();
            f.EDeklarClick();
            f.reject();
            return f.result();
        });
    };
    // List and form alternate, once for each partner. All four are queued beforehand because
    // RunPartnersTaxAdvances goes through both partners in a single call.
    pick("KOWALSKI");
    declare("qz::taxfiles::TOPit5H");
    pick("NOWAK");
    declare("qz::taxfiles::TOPit5LH");
    qz::core::RunPartnersTaxAdvances();
    qz::core::SetLauncher(nullptr);

    const std::string scale = ReadBytes(DeclarationFile(Pit36Scale()));
    ASSERT_FALSE(scale.empty()) << DeclarationFile(Pit36Scale());
    for (const char* part : {"><etd:Miejscowosc\r\n>MODLNICA</etd:Miejscowosc",
                             "><etd:KodPocztowy\r\n>32-085</etd:KodPocztowy", "><etd:Poczta\r\n>MODLNICZKA</etd:Poczta",
                             "><zb36:P_23\r\n>ZAKOPANE</zb36:P_23"})
        EXPECT_NE(scale.find(part), std::string::npos) << part;
    // Built here because DeclarationFile always names the other partner. Surname and first name
    // are again joined by two blanks.
    const std::string linearFile = Pit36Folder(c.ProgramFolder) + "/2018_FIRMA_NOWAK  ANNA_PIT-36L(15).xml";
    const std::string linear = ReadBytes(linearFile);
    ASSERT_FALSE(linear.empty()) << linearFile;
    // The attachment in the second partner's file shows the company's town too, though this
    // partner lives in KRAKÓW.
    for (const char* part : {">ANNA</etd:ImiePierwsze", "><zb36l:P_23\r\n>ZAKOPANE</zb36l:P_23"})
        EXPECT_NE(linear.find(part), std::string::npos) << part;
}
