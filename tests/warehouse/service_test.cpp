// The warehouse's service pieces: the material settlement (report 200), the
// contractor window's communities, cost flag and reports 151/152, the
// backstage's warehouse list and company data, and the goods catalogue's
// import, lines view, report 180 and export.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <tuple>
#include <limits>
#include <filesystem>
#include <fstream>

#include "MagFixture.h"
#include "core/CompanyPanel.h"
#include "core/HandOff.h"
#include "platform/data/ClientDataSet.h"
#include "platform/export/GridExport.h"
#include "platform/os/Launch.h"
#include "platform/report/Report.h"
#include "platform/ui/InputRules.h"
#include "platform/ui/UiTestSupport.h"
#include "shared/GusLookup.h"
#include "support/HostileInput.h"
#include "support/Roads.h"
#include "support/FileSizeLimit.h"
#include "support/RowMarks.h"
#include "support/SavedFiles.h"
#include "support/ScriptedUi.h"
#include "warehouse/GoodsBackstage.h"
#include "warehouse/GoodsExtras.h"
#include "shared/DateRangeDialog.h"
#include "shared/TORokH.h"
#include "warehouse/MagBackstage.h"
#include "warehouse/MagJpk.h"
#include "warehouse/MagMainWindow.h"
#include "warehouse/MagServiceCommands.h"
#include "warehouse/MagReportCommon.h"
#include "warehouse/TOMagRozlM.h"
#include "warehouse/WarehouseContractors.h"
#include "warehouse/WarehouseTables.h"
#include "support/HeldLock.h"
#include "warehouse/WarehouseYear.h"

namespace fs = std::filesystem;
using namespace qz::warehouse;
using qz::db::Table;
using qz::db::Value;
using qz::ui::MessageKind;

namespace {

// One row of the document header table. `booked` goes to KSIEGN, `sumar` to SUMAR and `sumad` to
// SUMAD. The settlement tests give their amounts in `sumar`, the contractor report test in
// `sumad`, so a row meant for the one carries nothing for the other.
struct Header {
    const char* dowod;
    const char* date;
    const char* contractor;
    int booked;
    double sumar;
    // The default lets the settlement rows stop after five values; the contractor report rows give
    // the sixth.
    double sumad = 0;
};
// One document line, tied to its header by the same `dowod` text alone. `price` is for one unit:
// 10 at 10 gives the value 100 that the material report is checked against.
struct Line {
    const char* dowod;
    const char* date;
    const char* goods;
    double qty, price;
};
// The pointers are not copies. Where a test builds symbols or NIPs in std::string, those strings
// must stay alive and unmoved until the rows have been written by Contractors().
struct Contractor {
    const char* symbol;
    const char* community;
    double cost;
    const char* nip = "";
};

// The helpers write rows straight through Table, past the windows under test, and close their own
// table when they return. Inside this class a plain Mag() is the fixture's root folder, while the
// program's settings object has to be written out as qz::warehouse::Mag().
class MagService : public qz::test::MagFixture {
protected:
    // Creates the year's folder on the way, so the path can be opened or filled at once. An
    // existing folder is left as it is, which lets tests call this again just to get the path.
    std::string YearDir(int year) {
        const auto y = Year("FIRMA", year);
        fs::create_directories(y);
        return y.string();
    }
    // Creates the tables that are not there yet and leaves the others with their rows, so a second
    // call on a filled year loses nothing.
    void MakeTables(const std::string& dir) {
        for (const char* f : {files::Headers, files::Lines, files::Contractors, files::YearParams, files::Goods,
                              files::Communities, files::Postcodes})
            if (!Table::Exists(dir, f)) Table::Create(dir, WarehouseLayout(f));
    }
    // The program's company list in `system`: FIRMA and INNA, as written anew.
    static void WriteTwoCompanies(const fs::path& system) {
        fs::create_directories(system);
        if (!Table::Exists(system.string(), files::CompanyList))
            Table::Create(system.string(), WarehouseLayout(files::CompanyList));
        Table list;
        list.Open(system.string(), files::CompanyList);
        // Emptied first, so a test that calls this on each pass of a loop starts again from the
        // same two rows, whatever the pass before stored.
        list.EmptyTable();
        // The tests rely on FIRMA being in row 0 of the backstage's list and INNA in row 1: they
        // move to "another company" with setCurrentCell(1, 0).
        for (auto [folder, nip, name] :
             {std::tuple{"FIRMA", "526-104-08-28", "FIRMA SP"}, {"INNA", "701-000-21-37", "INNA SP"}}) {
            list.Append();
            list.SetField("FOLDER", Value(folder));
            list.SetField("NIP", Value(nip));
            list.SetField("NAZWASKR", Value(name));
            // The full name is the short one with a word added, "FIRMA SP PEŁNA" beside "FIRMA
            // SP", so a test can tell which of the two columns a value came from.
            list.SetField("NAZWA1", Value(std::string(name) + " PEŁNA"));
            list.Post();
        }
    }
    // FIRMA's year 2019 with its tables, and the program's company list (empty when
    // made here); gives the list's folder.
    fs::path PrepareCompanyList() {
        // The company and year are set before the list is made, because the page opened later
        // takes its lock path and its postcode table from them.
        UseWarehouse("FIRMA", 2019);
        MakeTables(YearDir(2019));
        const fs::path system = Mag() / "SYSTEM";
        fs::create_directories(system);
        if (!Table::Exists(system.string(), files::CompanyList))
            Table::Create(system.string(), WarehouseLayout(files::CompanyList));
        return system;
    }
    // The warehouse page's office list loaded and the company list holding FIRMA
    // alone, with the office 1227 and its name; gives the list's folder.
    fs::path PrepareOffices() {
        const fs::path system = PrepareCompanyList();
        // The office list comes from the source tree's data file, not from the test's folder. It
        // must be loaded before the page is opened, as the office box looks up codes and names in
        // it.
        AppDataModule().cdsKodyUST.LoadFromFile(std::string(QZ_SOURCE_DIR) + "/data/cdsKodyUST.xml");
        EXPECT_TRUE(AppDataModule().cdsKodyUST.Active());
        WriteOfficeRow(system);
        return system;
    }
    // The year's postcode table holding `rows` alone: code, post office, district, province.
    static void WritePostcodes(const std::string& year,
                               std::initializer_list<std::tuple<const char*, const char*, const char*, const char*>> rows) {
        // Needed where the caller has just deleted the file; otherwise the existing table is
        // reused and emptied below, so `rows` is all it holds afterwards.
        if (!Table::Exists(year, files::Postcodes)) Table::Create(year, WarehouseLayout(files::Postcodes));
        Table t;
        t.Open(year, files::Postcodes);
        t.EmptyTable();
        for (auto [kod, poczta, powiat, wojew] : rows) {
            t.Append();
            t.SetField("KOD", Value(kod));
            t.SetField("POCZTA", Value(poczta));
            t.SetField("POWIAT", Value(powiat));
            t.SetField("WOJEW", Value(wojew));
            t.Post();
        }
    }
    // The warehouse page opened from the main window, the company's lock held as
    // the program holds it while a company is open.
    struct Backstage {
        // The order of the three members matters: they are built from top to bottom and destroyed
        // in reverse. The window exists before the view that is built from it, and the lock is
        // held from before the view opens until after it is gone.
        qz::core::MainWindowPort window;
        // The lock path is worked out from the company folder set at this moment, so the company
        // has to be in use before a Backstage is made. The full name is needed because the
        // fixture's own Mag() would be found first.
        qz::test::HeldCompanyLock held{WarehouseLockPath(qz::warehouse::Mag().CompanyDataPath)};
        TMagBackstage view{window};
    };
    // The page shown and put in edit.
    static void ShowInEdit(TMagBackstage& view) {
        qz::test::ShowActive(view);
        view.EdytujBtn->click();
        // A failed ASSERT leaves this helper only, not the test that called it. Callers wrap the
        // call in ASSERT_NO_FATAL_FAILURE so that they stop too.
        ASSERT_TRUE(view.Editing());
    }
    // The page shown, put in edit, and the office box entered with its text selected.
    static void EditOfficeBox(TMagBackstage& view) {
        ASSERT_NO_FATAL_FAILURE(ShowInEdit(view));
        view.UrzadSkarbN->setFocus(Qt::TabFocusReason);
        // With the held code selected, the first key typed replaces it. Without this the typed
        // text would be joined to the old code and select another office or none.
        view.UrzadSkarbN->lineEdit()->selectAll();
    }
    // Puts the office back to 1227, so each pass of a loop starts from the same held office and a
    // kept one can be told from a newly taken one.
    static void WriteOfficeRow(const fs::path& system) {
        WriteFirma(system, {{"KodusVAT", "1227"}, {"URZSKARVAT", "URZĄD SKARBOWY W ZAKOPANEM"}});
    }
    void Headers(const std::string& dir, const std::vector<Header>& rows) {
        Table t;
        t.Open(dir, files::Headers);
        // Numbering goes on from the rows already there: an empty table starts at 1, one with
        // three rows at 4, so a second call for the same year repeats no NRLP.
        int n = static_cast<int>(t.RecordCount());
        for (const auto& h : rows) {
            t.Append();
            t.SetField("NRLP", ++n);
            t.SetField("DOWOD", h.dowod);
            t.SetField("DATAD", h.date);
            t.SetField("DSYMBOLKL", h.contractor);
            t.SetField("KSIEGN", h.booked);
            t.SetField("SUMAR", h.sumar);
            t.SetField("SUMAD", h.sumad);
            t.Post();
        }
    }
    void Lines(const std::string& dir, const std::vector<Line>& rows) {
        Table t;
        t.Open(dir, files::Lines);
        int n = static_cast<int>(t.RecordCount());
        for (const auto& l : rows) {
            t.Append();
            // IDNOTY and LP get the same number, since the counter is raised here and only read on
            // the next line. It runs through the whole table and does not start again for each
            // document.
            t.SetField("IDNOTY", ++n);
            t.SetField("LP", n);
            t.SetField("DOWOD", l.dowod);
            t.SetField("DATA", l.date);
            t.SetField("SYMBTOW", l.goods);
            t.SetField("NAZWA", std::string("Towar ") + l.goods);
            t.SetField("ILOSC", l.qty);
            t.SetField("CENA", l.price);
            t.Post();
        }
    }
    // Each contractor gets the same address, so the settlement's joined address can be checked in
    // full: KOWAL gives "KOWAL SP 34-500 ZAKOPANE Długa 5 /2", built from the short name and not
    // from NAZWA1.
    void Contractors(const std::string& dir, const std::vector<Contractor>& rows) {
        Table t;
        t.Open(dir, files::Contractors);
        for (const auto& k : rows) {
            t.Append();
            t.SetField("SYMBOLKL", k.symbol);
            t.SetField("NAZWASKR", std::string(k.symbol) + " SP");
            t.SetField("KOD", "34-500");
            t.SetField("MIASTO", "ZAKOPANE");
            t.SetField("ULICA", "Długa");
            t.SetField("NRDOM", "5");
            t.SetField("NRLOK", "2");
            t.SetField("NAZWA1", std::string(k.symbol) + " Spółka");
            t.SetField("WSPOLNOTA", k.community);
            t.SetField("LICZKOSZT", k.cost);
            // Without a NIP the column is not set at all, which is not the same as storing an
            // empty text.
            if (*k.nip) t.SetField("NIP", k.nip);
            t.Post();
        }
    }
    // FIRMA's year 2019 with its tables, the community "GRUPA DOMYŚLNA" and the
    // contractors `rows`, opened in the data module as the contractor window finds
    // it; gives the year folder.
    std::string OpenContractorYear(const std::vector<Contractor>& rows) {
        UseWarehouse("FIRMA", 2019);
        const std::string y = YearDir(2019);
        MakeTables(y);
        AddCommunity(y, "GRUPA DOMYŚLNA");
        Contractors(y, rows);
        auto& dm = AppDataModule();
        // The rows are written first, through tables that are closed again, and only then does the
        // data module open the file. The client data set needs its table attached before it is
        // opened.
        dm.KlienciT.Open(y, files::Contractors);
        dm.cdsKlienciT.SetTable(&dm.KlienciT);
        dm.cdsKlienciT.Open();
        return y;
    }
    // Adds a row without looking for one of the same year, so it is called once for each year
    // folder. PROCKOSZT is in per cent: 10 means a surcharge of 100 on 1000.
    void Percent(const std::string& dir, int year, double p) {
        Table t;
        t.Open(dir, files::YearParams);
        t.Append();
        t.SetField("ROK", std::to_string(year));
        t.SetField("PROCKOSZT", p);
        t.Post();
    }
};

// Captures previews instead of showing them.
struct Previews {
    Previews() {
        // The hook is shared by all reports and keeps a pointer to this object, so a Previews must
        // not be copied or moved, and two must not live at the same time: the second would take
        // over the hook and the first to go would clear it.
        qz::report::Report::SetPreviewHook([this](const qz::report::Document& d, QWidget*) { shown.push_back(d); });
    }
    // An empty hook ends the capturing. Left in place, the old one would write into a destroyed
    // vector at the next preview.
    ~Previews() { qz::report::Report::SetPreviewHook({}); }
    std::vector<qz::report::Document> shown;
};

// Joins the text of all pages, so a search does not depend on which page a value was printed on.
std::string AllText(const qz::report::Document& d) {
    std::string s;
    for (const auto& p : d.pages) s += p.Dump() + "\n";
    return s;
}

std::string RunCommand(const std::string& cmd) {
    std::string out;
    // Gives what the command writes to its standard output. A command that cannot be started gives
    // an empty text and its exit status is not looked at, so callers find out by searching the
    // result.
    if (FILE* f = popen(cmd.c_str(), "r")) {
        char buf[4096];
        while (std::size_t n = fread(buf, 1, sizeof buf, f)) out.append(buf, n);
        pclose(f);
    }
    return out;
}

}  // namespace

// --- Material settlement ---------------------------------------------------------------------------

TEST_F(MagService, SettlementCountsOnlyBookedIssuesOfThePeriodWithTheirSurcharge) {
    UseWarehouse("FIRMA", 2019, 3);
    const std::string y = YearDir(2019);
    MakeTables(y);
    // ZNIKL, used by the third header, is left out here on purpose of the check below: its issue
    // must still be counted, under the community "BRAK" and without a surcharge.
    Contractors(y, {{"KOWAL", "WSP A", 1}, {"NOWAK", "WSP B", 0}});
    // Seven headers, of which the first three count. Their SUMAR values 1000 + 1000 + 50 give
    // 2050, and a wrongly counted 400, 300 or 700 would change that sum. The last header has the
    // value 0, so it could be noticed by the number of rows alone.
    Headers(y, {{"10-03-00001-WZ", "2019-03-05", "KOWAL", 1, 1000},
                {"10-03-00002-WZ", "2019-03-06", "NOWAK", 1, 1000},
                {"10-03-00003-WZ", "2019-03-07", "ZNIKL", 1, 50},
                {"10-03-00004-WZ", "2019-03-08", "KOWAL", 0, 400},    // not booked
                {"20-03-00001-PZ", "2019-03-08", "KOWAL", 1, 300},    // a receipt
                {"10-04-00001-WZ", "2019-04-01", "KOWAL", 1, 700},    // after the period
                {"10-03-00005-WZ", "2019-03-09", "KOWAL", 1, 0}});    // nothing issued
    Table ht, kt;
    ht.Open(y, files::Headers);
    kt.Open(y, files::Contractors);
    qz::data::ClientDataSet h("h"), k("k");
    h.SetTable(&ht);
    k.SetTable(&kt);
    h.Open();
    k.Open();
    h.SetFilter("[DATAD] = '2019-04*'");  // the month shown does not limit the settlement
    // With this filter in force the data set shows just the April header, which lies outside the
    // period. A settlement that read through the filter would therefore come back empty instead of
    // with three rows.
    h.SetFiltered(true);
    double total = 0;
    const auto rows = CollectSettlementIssues(h, k, "2019-03-01", "2019-03-31", &total);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_DOUBLE_EQ(total, 2050);
    EXPECT_EQ(rows[0].community, "WSP A");
    EXPECT_EQ(rows[0].address, "KOWAL SP 34-500 ZAKOPANE Długa 5 /2");
    // The header names a contractor that has no row in the contractor table, so the community
    // falls back to "BRAK" and the cost flag to 0.
    EXPECT_EQ(rows[2].community, "BRAK");
    EXPECT_DOUBLE_EQ(rows[2].costFlag, 0);

    // The percentage is 10. With cost flag 1 an issue of 1000 gets 1000 * 10 / 100 = 100 on top
    // and comes to 1100; with flag 0 the surcharge is 0 and the total equals the issue.
    struct Case {
        int row;
        double issued, surcharge, total;
    } cases[] = {{0, 1000, 100, 1100}, {1, 1000, 0, 1000}, {2, 50, 0, 50}};
    for (const auto& c : cases) {
        const auto p = SettlementPrint(rows[static_cast<std::size_t>(c.row)], 10);
        EXPECT_DOUBLE_EQ(p.issued, c.issued) << c.row;
        EXPECT_DOUBLE_EQ(p.surcharge, c.surcharge) << c.row;
        EXPECT_DOUBLE_EQ(p.total, c.total) << c.row;
    }
}

TEST_F(MagService, SettlementWindowPrintsGroupedByCommunityOrClosesWithoutData) {
    UseWarehouse("FIRMA", 2019, 3);
    const std::string y = YearDir(2019);
    MakeTables(y);
    Contractors(y, {{"KOWAL", "WSP A", 1}});
    Percent(y, 2019, 10);
    Headers(y, {{"10-03-00001-WZ", "2019-03-05", "KOWAL", 1, 1000}});
    auto& dm = AppDataModule();
    // The settlement window reads headers and contractors from the data module, so both data sets
    // have to be open before its run starts.
    dm.KPRnagT.Open(y, files::Headers);
    dm.KlienciT.Open(y, files::Contractors);
    dm.cdsKPRnagT.SetTable(&dm.KPRnagT);
    dm.cdsKlienciT.SetTable(&dm.KlienciT);
    dm.cdsKPRnagT.Open();
    dm.cdsKlienciT.Open();
    auto& c = qz::warehouse::Mag();
    c.DateFrom = "2019-03-01";
    c.DateTo = "2019-03-31";
    {
        Previews previews;
        TOMagRozlM form;
        // Called directly on a window that has not been shown, so the run happens here and its
        // outcome can be read at once from HadData().
        form.OKBtnClick();
        EXPECT_TRUE(form.HadData());
        ASSERT_EQ(previews.shown.size(), 1u);
        const std::string text = AllText(previews.shown[0]);
        EXPECT_NE(text.find("WSP A"), std::string::npos);
        // The issue of 1000 with its 10 per cent surcharge, in the printed form of amounts: a
        // space between the thousands and a decimal comma.
        EXPECT_NE(text.find("1 100,00"), std::string::npos);
        EXPECT_NE(text.find("ROZLICZENIE MATERIAŁOWE   Od 2019-03-01"), std::string::npos);
        Table rozlm;
        // The run leaves its rows in Rozlm.db in the company's folder, not in the year's. LICZBA2
        // holds the surcharge, here 100 for the one issue.
        rozlm.Open(c.CompanyDataPath, "Rozlm.db");
        ASSERT_EQ(rozlm.RecordCount(), 1);
        rozlm.First();
        EXPECT_DOUBLE_EQ(rozlm.FieldByName("LICZBA2").AsDouble(), 100);
    }
    // The one header is from March, so a period in May finds nothing. The first Previews has gone
    // out of scope by now and has released the hook for the second.
    c.DateFrom = "2019-05-01";
    c.DateTo = "2019-05-31";
    {
        Previews previews;
        qz::test::ScriptedMessages m;
        m.ExpectContaining(MessageKind::WarningOk, "Brak danych w wybranym okresie.");
        TOMagRozlM form;
        form.OKBtnClick();
        EXPECT_FALSE(form.HadData());
        EXPECT_TRUE(previews.shown.empty());
    }
}

// --- Contractors ---------------------------------------------------------------------------------------

TEST_F(MagService, CommunitiesAndCostFlag) {
    UseWarehouse("FIRMA", 2019);
    const std::string y = YearDir(2019);
    MakeTables(y);
    EXPECT_TRUE(AddCommunity(y, "GRUPA DOMYŚLNA"));
    EXPECT_TRUE(AddCommunity(y, "OSIEDLE LAS"));
    // Neither a community already listed nor an empty text is added, and the return value says so.
    // The list read two lines below shows that the refusals left no extra row.
    EXPECT_FALSE(AddCommunity(y, "OSIEDLE LAS"));
    EXPECT_FALSE(AddCommunity(y, ""));
    EXPECT_EQ(ReadCommunities(y), (std::vector<std::string>{"GRUPA DOMYŚLNA", "OSIEDLE LAS"}));
    EXPECT_TRUE(DeleteCommunity(y, "OSIEDLE LAS"));
    EXPECT_EQ(ReadCommunities(y), (std::vector<std::string>{"GRUPA DOMYŚLNA"}));
    // Blanks alone count as nothing entered and give the default community; other text is turned
    // to capitals.
    EXPECT_EQ(CommunityOnExit("  "), "GRUPA DOMYŚLNA");
    EXPECT_EQ(CommunityOnExit("las"), "LAS");
    // The flag says whether the surcharge applies, so a typed 5 is cut to 1, while 0 and 1 stay as
    // they are.
    EXPECT_DOUBLE_EQ(CostFlagOnExit(5), 1);
    EXPECT_DOUBLE_EQ(CostFlagOnExit(0), 0);
    EXPECT_DOUBLE_EQ(CostFlagOnExit(1), 1);
}

TEST_F(MagService, ContractorReportsReadEveryYearOfThePeriodWithEachYearsPercentage) {
    UseWarehouse("FIRMA", 2020);
    const std::string y19 = YearDir(2019), y20 = YearDir(2020);
    MakeTables(y19);
    MakeTables(y20);
    // Each year gets its own percentage in its own folder, so a report that used one year's value
    // for the whole period would show 20 for the 2019 line or 10 for the 2020 one.
    Percent(y19, 2019, 10);
    Percent(y20, 2020, 20);
    Headers(y19, {{"10-12-00001-WZ", "2019-12-20", "KOWAL", 1, 0, 123},
                  {"10-12-00002-WZ", "2019-12-10", "KOWAL", 1, 0, 50},   // before the period
                  {"10-12-00003-WZ", "2019-12-21", "NOWAK", 1, 0, 70}}); // another contractor
    Headers(y20, {{"10-01-00001-WZ", "2020-01-05", "KOWAL", 1, 0, 200},
                  {"10-01-00002-WZ", "2020-01-06", "KOWAL", 0, 0, 300}}); // not booked
    // The first line is worth 10 * 10 = 100. The third belongs to NOWAK's document, which can be
    // known from its header alone, as lines carry no contractor.
    Lines(y19, {{"10-12-00001-WZ", "2019-12-20", "CEGLA", 10, 10},
                {"10-12-00001-WZ", "2019-12-20", "GRATIS", 1, 0},        // zero price: left out
                {"10-12-00003-WZ", "2019-12-21", "CEGLA", 1, 10}});
    // The first line is worth 2 * 50 = 100. The second hangs on a document that is not booked, and
    // the third on a number for which no header was written.
    Lines(y20, {{"10-01-00001-WZ", "2020-01-05", "PIASEK", 2, 50},
                {"10-01-00002-WZ", "2020-01-06", "PIASEK", 3, 50},
                {"10-01-00009-WZ", "2020-01-07", "PIASEK", 3, 50}});      // header missing

    // KOWAL's booked documents inside the period are 10-12-00001-WZ of 2019 and 10-01-00001-WZ of
    // 2020, in that order. The amount in `liczba1` comes from SUMAD, so the second gives 200.
    const auto docs = CollectContractorDocuments(qz::warehouse::Mag().CompanyDataPath, ".MRQ", "KOWAL", "2019-12-15", "2020-01-15");
    ASSERT_EQ(docs.size(), 2u);
    EXPECT_EQ(docs[0].dowod, "10-12-00001-WZ");
    EXPECT_DOUBLE_EQ(docs[1].liczba1, 200);

    std::vector<std::string> missing;
    auto percent = [](const std::string& folder) {
        // The callback is given the folder of the year being read. The first four characters of
        // its name are the year: "2019.MRQ" gives "2019".
        return ReadCostPercent(folder, fs::path(folder).filename().string().substr(0, 4));
    };
    // The 1 before the callbacks is the contractor's cost flag, which lets the surcharge through.
    // The last callback is told each document whose header cannot be found; it is optional, as the
    // second call further down shows.
    const auto lines = CollectContractorMaterials(qz::warehouse::Mag().CompanyDataPath, ".MRQ", "KOWAL", "2019-12-15", "2020-01-15",
                                                  1, percent, [&](const std::string& d) { missing.push_back(d); });
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_DOUBLE_EQ(lines[0].liczba2, 100);
    EXPECT_DOUBLE_EQ(lines[0].liczba3, 10);   // 2019: 10 %
    EXPECT_DOUBLE_EQ(lines[1].liczba2, 100);
    EXPECT_DOUBLE_EQ(lines[1].liczba3, 20);   // 2020: 20 %
    // `liczba2` is quantity times price, `liczba3` the surcharge at that year's percentage and
    // `liczba4` their sum: 2 * 50 = 100, 20 per cent of it is 20, together 120.
    EXPECT_DOUBLE_EQ(lines[1].liczba4, 120);
    // The goods symbol and the document's date joined without a separator.
    EXPECT_EQ(lines[1].symbData, "PIASEK2020-01-05");
    // Only the line without a header is reported. The unbooked document is left out silently, as
    // its header exists.
    EXPECT_EQ(missing, (std::vector<std::string>{"10-01-00009-WZ"}));

    // A missing year adds nothing; a flag of 0 gives no surcharge.
    fs::remove_all(y19);
    // No callback for missing headers is passed this time. The line of 10-01-00009-WZ is still in
    // the table and still left out, so one line remains.
    const auto only20 =
        CollectContractorMaterials(qz::warehouse::Mag().CompanyDataPath, ".MRQ", "KOWAL", "2019-12-15", "2020-01-15", 0, percent);
    ASSERT_EQ(only20.size(), 1u);
    EXPECT_DOUBLE_EQ(only20[0].liczba3, 0);
}

TEST_F(MagService, ContractorWindowAddsTheTypedCommunityOnSave) {
    qz::test::ScriptedMessages m;
    const std::string y = OpenContractorYear({{"KOWAL", "GRUPA DOMYŚLNA", 1}, {"NOWAK", "GRUPA DOMYŚLNA", 0.5}});
    // The context is taken from the program's settings and the open data module, so the year has
    // to be opened before this line.
    qz::shared::ContractorContext x = ContractorContextFromMag();
    qz::shared::TFirmyM form(WarehouseContractors(), x, WarehouseContractorHooks());
    form.show();
    auto* community = form.findChild<QComboBox*>("cxDBLookupComboBox1");
    auto* cost = form.findChild<QLineEdit*>("cxDBLiczKoszt");
    ASSERT_TRUE(community && cost);
    // A cost share with decimals shows with a decimal comma.
    ASSERT_TRUE(form.FocusSymbol("NOWAK"));
    EXPECT_EQ(cost->text().toStdString(), "0,5");
    ASSERT_TRUE(form.FocusSymbol("KOWAL"));
    EXPECT_EQ(community->currentText().toStdString(), "GRUPA DOMYŚLNA");
    form.EdytujBtnClick();
    community->lineEdit()->setText("OSIEDLE LAS");
    // Setting the text from code does not send editingFinished, so the field's exit rules would
    // not run. It is sent by hand, here and for the cost field below.
    emit community->lineEdit()->editingFinished();
    // What is no number in the Polish format counts as 0, never as NaN or 10^20.
    for (const char* typed : {"nan", "inf", "-1e20", "abc"}) {
        cost->setText(typed);
        emit cost->editingFinished();
        EXPECT_EQ(cost->text().toStdString(), "0") << typed;
    }
    // A real number this time, but above 1: the exit turns it into the flag value 1, which is also
    // what the save must store.
    cost->setText("5");
    emit cost->editingFinished();
    EXPECT_EQ(cost->text().toStdString(), "1");
    form.ZapiszBtnClick();
    EXPECT_EQ(ReadCommunities(y), (std::vector<std::string>{"GRUPA DOMYŚLNA", "OSIEDLE LAS"}));
    // Opened afresh after the save, so the check reads what is in the table and not what the
    // window holds.
    Table t;
    t.Open(y, files::Contractors);
    ASSERT_TRUE(t.FindKey({Value("KOWAL")}));
    EXPECT_EQ(t.FieldByName("WSPOLNOTA").AsString(), "OSIEDLE LAS");
    EXPECT_DOUBLE_EQ(t.FieldByName("LICZKOSZT").AsDouble(), 1);
    EXPECT_TRUE(form.ObrotyBtn->isEnabled());

    // Ctrl+Del on the open list deletes the community from the list only.
    ASSERT_EQ(community->currentText().toStdString(), "OSIEDLE LAS");
    m.Expect(MessageKind::InformationOk, {}, "Wspólnota skasowana z listy");
    // The deletion is bound to the release of the key with Ctrl held, so a release event is sent
    // to the box's edit line. The expected message is queued before it, as it appears while the
    // event is being handled.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Delete, Qt::ControlModifier);
    QCoreApplication::sendEvent(community->lineEdit(), &release);
    EXPECT_EQ(ReadCommunities(y), (std::vector<std::string>{"GRUPA DOMYŚLNA"}));
    Table again;
    again.Open(y, files::Contractors);
    ASSERT_TRUE(again.FindKey({Value("KOWAL")}));
    // The contractor keeps the community's name as plain text, so removing it from the list leaves
    // his row unchanged.
    EXPECT_EQ(again.FieldByName("WSPOLNOTA").AsString(), "OSIEDLE LAS");
    form.done(0);
}

// The warehouse register's printouts of the marked contractor ("Obroty", report
// 151, and the sales 152a and 152b of "Drukuj"): while its search shows no row each
// acts on nothing and says so, asking for no period; with KOWAL marked (the
// control) each asks for the period of KOWAL's printout.
TEST_F(MagService, ContractorPrintoutsOfTheRegisterActOnNothingWhileTheListShowsNone) {
    qz::test::ScriptedMessages m;
    qz::test::ScriptedDialogs dialogs;
    OpenContractorYear({{"KOWAL", "GRUPA DOMYŚLNA", 1}, {"NOWAK", "GRUPA DOMYŚLNA", 1}});
    qz::shared::ContractorContext x = ContractorContextFromMag();
    qz::shared::TFirmyM form(WarehouseContractors(), x, WarehouseContractorHooks());
    qz::test::ShowActive(form);
    // The actions are looked up by object name in the menu of "Drukuj" at the moment of use, and
    // triggered without opening the menu.
    auto printout = [&](const char* name) { return form.DrukujBtn->menu()->findChild<QAction*>(name); };
    const std::vector<std::pair<const char*, std::function<void()>>> roads = {
        {"\"Obroty\" clicked", [&] { qz::test::ClickAsTheMouseDoes(form.ObrotyBtn); }},
        {"152a of \"Drukuj\"", [&] { printout("Druk152a")->trigger(); }},
        {"152b of \"Drukuj\"", [&] { printout("Druk152b")->trigger(); }},
    };
    // The two searches run each road under opposite conditions: "ZZQ" fits no contractor, "KOWAL"
    // fits one. The second pass shows that the roads do work, so the silence of the first comes
    // from the empty list.
    for (const char* search : {"ZZQ", "KOWAL"}) {
        const bool noneShown = std::string(search) == "ZZQ";
        for (const auto& [name, take] : roads) {
            SCOPED_TRACE(std::string(name) + (noneShown ? ", no row shown" : ", KOWAL marked"));
            qz::test::ClickAsTheMouseDoes(form.edtSzukaj);
            qz::test::Type(search);
            qz::test::Press(Qt::Key_Escape);  // the keyboard to the list; the search stays
            // Declared outside the dialog's callback because that runs later, inside take(), and
            // writes here. It stays empty if no period is asked for.
            std::string asked;
            if (noneShown) {
                EXPECT_EQ(form.NavigatorInfo->text().toStdString(), "< Brak danych >");
                m.Expect(MessageKind::WarningOk, "UWAGA !",
                         "Nie wybrano kontrahenta.\r\rLista nie pokazuje żadnego kontrahenta - zmień lub usuń "
                         "filtr.");
            } else {
                EXPECT_EQ(form.FocusedSymbol(), "KOWAL");
                dialogs.ExpectForm("TDataQueryDlgM", [&](QDialog&) {
                    asked = qz::warehouse::Mag().DialogText;  // the period's caption
                    // The value 0 is QDialog::Rejected: the period is turned down, so the printout
                    // goes no further than its question.
                    return 0;
                });
            }
            take();
            // A message that was announced but did not come would still be counted here, so this
            // line catches a road that does nothing without saying so.
            EXPECT_EQ(m.Pending(), 0u);
            EXPECT_TRUE(form.isVisible());
            if (noneShown) EXPECT_EQ(form.NavigatorInfo->text().toStdString(), "< Brak danych >");
            else EXPECT_NE(asked.find("KOWAL"), std::string::npos) << asked;
        }
    }
    form.done(0);
}

// The warehouse's contractor window: its street and community drop-downs typed key
// by key where the keyboard is and left by Enter, by Tab or by a click on
// "&Zapisz" store letters typed in lower case in capitals, the last one too; the
// same typed in capitals are the controls.
TEST_F(MagService, LettersTypedIntoTheContractorsDropDownFieldsAreStoredInCapitals) {
    qz::test::ScriptedMessages m;
    struct Field {
        const char* caption;
        const char* box;     // the drop-down's object name
        const char* typed;   // in lower case
        const char* stored;  // its capitals
        const char* column;
    };
    const std::vector<Field> fields = {
        {"Ulica", "cbUlica", "łąkowa", "ŁĄKOWA", "ULICA"},
        {"Gr.kontrah.", "cxDBLookupComboBox1", "osiedle źródło", "OSIEDLE ŹRÓDŁO", "WSPOLNOTA"},
    };
    struct Case {
        // Refers into `fields`, which is const and outlives the cases, so the reference stays
        // valid.
        const Field& field;
        const char* leave;  // "Enter", "Tab" or "Zapisz"
        bool capitals;
        std::string symbol, nip;  // each case edits a contractor of its own, whose NIP passes unsaid
    };
    std::vector<Case> cases;
    for (const Field& f : fields)
        for (const char* leave : {"Enter", "Tab", "Zapisz"})
            for (const bool capitals : {false, true}) {
                // Two fields, three ways of leaving and two spellings make twelve cases, numbered
                // 10 to 21. Starting at 10 keeps the number at two digits, so "52610408" plus the
                // number is a NIP of ten digits in each case.
                const std::string n = std::to_string(10 + cases.size());
                cases.push_back({f, leave, capitals, "KOWAL" + n, "52610408" + n});
            }
    std::vector<Contractor> contractors;
    // The contractors take pointers into the strings held by `cases`, so nothing may be added to
    // `cases` from here on: a growing vector would move the strings.
    for (const Case& c : cases) contractors.push_back({c.symbol.c_str(), "GRUPA DOMYŚLNA", 1, c.nip.c_str()});
    const std::string y = OpenContractorYear(contractors);
    qz::shared::ContractorContext x = ContractorContextFromMag();
    qz::shared::TFirmyM form(WarehouseContractors(), x, WarehouseContractorHooks());
    qz::test::ShowActive(form);
    for (const Case& c : cases) {
        // The control cases type the text already in capitals. Both spellings are expected to end
        // as the same stored text.
        const std::string typed = c.capitals ? c.field.stored : c.field.typed;
        SCOPED_TRACE(std::string(c.field.caption) + " typed " + typed + ", left by " + c.leave);
        ASSERT_TRUE(form.FocusSymbol(c.symbol));
        form.EdytujBtnClick();
        ASSERT_TRUE(form.Editing());
        auto* box = form.findChild<QComboBox*>(c.field.box);
        ASSERT_TRUE(box);
        box->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        // The combo box itself has the focus, not the edit line inside it, which passes its focus
        // on to the box. Without the focus the keys typed next would go elsewhere and the later
        // checks would mean nothing.
        ASSERT_EQ(QApplication::focusWidget(), box);
        box->lineEdit()->selectAll();
        qz::test::Type(QString::fromUtf8(typed));
        // The capitals show while the field is still being typed in, so they do not depend on the
        // way it is left.
        EXPECT_EQ(box->currentText().toStdString(), c.field.stored);
        const std::string leave = c.leave;
        if (leave == "Enter") qz::test::Press(Qt::Key_Return, "\r");
        if (leave == "Tab") qz::test::Press(Qt::Key_Tab, "\t");
        // Clicked in each case. After Enter or Tab the field has already been left; for "Zapisz"
        // neither key was pressed, so this click has to do both, leave the field and save.
        qz::test::ClickAsTheMouseDoes(form.ZapiszBtn);
        ASSERT_FALSE(form.Editing());
        Table t;
        t.Open(y, files::Contractors);
        ASSERT_TRUE(t.FindKey({Value(c.symbol)}));
        EXPECT_EQ(t.FieldByName(c.field.column).AsString(), c.field.stored);
    }
    form.done(0);
}

// The warehouse's contractor window: a community typed key by key where the list
// holds a longer one that begins with it is shown and stored as typed, however the
// field is left; the longer one picked from the list is shown and stored as picked.
TEST_F(MagService, ACommunityTypedIsTheCommunityStored) {
    qz::test::ScriptedMessages m;
    const std::vector<std::string> leaves = {"Enter", "Tab", "Zapisz", "list"};
    std::vector<Contractor> contractors;
    std::vector<std::string> symbols, nips;
    for (std::size_t i = 0; i < leaves.size(); ++i) {
        symbols.push_back("KOWAL" + std::to_string(10 + i));
        nips.push_back("52610408" + std::to_string(10 + i));
    }
    // A second loop, because the contractors take pointers into `symbols` and `nips`. Taken in the
    // first loop, they could be left dangling when a later push_back moved the strings.
    for (std::size_t i = 0; i < leaves.size(); ++i)
        contractors.push_back({symbols[i].c_str(), "OSIEDLE", 1, nips[i].c_str()});
    const std::string y = OpenContractorYear(contractors);
    qz::shared::ContractorContext x = ContractorContextFromMag();
    qz::shared::TFirmyM form(WarehouseContractors(), x, WarehouseContractorHooks());
    qz::test::ShowActive(form);
    const std::string typed = "GRUPA", listed = "GRUPA DOMYŚLNA";
    for (std::size_t i = 0; i < leaves.size(); ++i) {
        const std::string& leave = leaves[i];
        // The contractors start with the community "OSIEDLE", which is neither of these two texts,
        // so a save that kept the old value would fail the checks too.
        const std::string stored = leave == "list" ? listed : typed;
        SCOPED_TRACE("left by " + leave);
        QApplication::setActiveWindow(&form);   // back from the list that had it
        ASSERT_TRUE(form.FocusSymbol(symbols[i]));
        form.EdytujBtnClick();
        ASSERT_TRUE(form.Editing());
        auto* box = form.findChild<QComboBox*>("cxDBLookupComboBox1");
        ASSERT_TRUE(box);
        box->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), box);
        // The longer name has to be in the list, or there would be nothing that could wrongly
        // complete the typed text.
        ASSERT_GE(box->findText(QString::fromStdString(listed)), 0);
        box->lineEdit()->selectAll();
        qz::test::Type(QString::fromStdString(typed));
        // Checked before the field is left: a completion while typing would already show "GRUPA
        // DOMYŚLNA" here.
        EXPECT_EQ(box->currentText().toStdString(), typed);
        if (leave == "Enter") qz::test::Press(Qt::Key_Return, "\r");
        if (leave == "Tab") qz::test::Press(Qt::Key_Tab, "\t");
        if (leave == "list") {
            ASSERT_TRUE(qz::test::PickFromListByKeys(box, box->findText(QString::fromStdString(listed))));
        }
        EXPECT_EQ(box->currentText().toStdString(), stored);
        qz::test::ClickAsTheMouseDoes(form.ZapiszBtn);
        ASSERT_FALSE(form.Editing());
        Table t;
        t.Open(y, files::Contractors);
        ASSERT_TRUE(t.FindKey({Value(symbols[i])}));
        EXPECT_EQ(t.FieldByName("WSPOLNOTA").AsString(), stored);
        // The box is checked once more after the save, since the window shows the stored row again
        // and could still replace the text by the longer entry.
        EXPECT_EQ(box->currentText().toStdString(), stored);
    }
    form.done(0);
}

// --- Backstage -----------------------------------------------------------------------------------------

TEST_F(MagService, WarehouseListAndCompanyData) {
    PrepareCompanyList();
    const std::string y = YearDir(2019);
    auto& c = qz::warehouse::Mag();
    // The company in use before the backstage was opened. The last part of the test moves the
    // focus to INNY, closes and expects to be back at FIRMA.
    c.PreviousCompanySymbol = "FIRMA";
    const auto place = WarehouseListPlace();
    {
        qz::test::ScriptedMessages m;
        // The symbol is typed in small letters but found later as FIRMA, so it is stored in
        // capitals. The check for duplicates works on the same form, which is why "INNY" is
        // refused after "inny".
        EXPECT_EQ(qz::core::AddCompany("firma", place), qz::core::NewCompanyResult::Added);
        EXPECT_EQ(qz::core::AddCompany("inny", place), qz::core::NewCompanyResult::Added);
        // SYSTEM is the folder that holds the company list itself, so a warehouse may not take
        // that name, however it is spelled.
        m.Expect(MessageKind::WarningOk, "Uwaga !", "Nazwa zastrzeżona dla SYSTEMU");
        EXPECT_EQ(qz::core::AddCompany("system", place), qz::core::NewCompanyResult::Reserved);
        m.Expect(MessageKind::WarningOk, "Uwaga !", "Podany symbol już istnieje.");
        EXPECT_EQ(qz::core::AddCompany("INNY", place), qz::core::NewCompanyResult::Exists);
        // A symbol becomes a folder name, so a dash, a path that climbs out of the root and a text
        // with a blank are each refused before anything is created.
        for (const char* junk : {"A-B", "../X", "ZA DUŻO"}) {
            m.ExpectContaining(MessageKind::WarningOk, "Nieprawidłowa nazwa folderu");
            EXPECT_EQ(qz::core::AddCompany(junk, place), qz::core::NewCompanyResult::Invalid) << junk;
        }
    }
    // Adding a company makes its folder with WSPOLNY inside, and its row gets a placeholder NIP
    // and "0" in FAKTDOM.
    EXPECT_TRUE(fs::is_directory(Mag() / "INNY" / "WSPOLNY"));
    CompanyRow inny = ReadWarehouse("INNY");
    EXPECT_EQ(inny["NIP"], "000-000-00-00");
    EXPECT_EQ(inny["FAKTDOM"], "0");
    {
        qz::test::ScriptedMessages m;
        m.Expect(MessageKind::WarningOk, "Uwaga !", "Nie można usunąć bieżącej firmy.");
        // The second argument is the company in use, which cannot be removed from the list.
        EXPECT_FALSE(qz::core::RemoveCompany("FIRMA", "FIRMA", place));
        m.ExpectContaining(MessageKind::WarningYesNo, "Usuwany jest tylko zapis z listy.", true);
        EXPECT_TRUE(qz::core::RemoveCompany("INNY", "FIRMA", place));
    }
    EXPECT_TRUE(ReadWarehouse("INNY").empty());
    EXPECT_TRUE(fs::is_directory(Mag() / "INNY"));  // the folder stays

    CompanyRow row = ReadWarehouse("FIRMA");
    // A blank alone counts as empty. The NIP is the one column here that stops the save; the other
    // empty columns tried below are filled instead.
    row["NIP"] = " ";
    {
        qz::test::ScriptedMessages m;
        m.Expect(MessageKind::WarningOk, "UWAGA !", "Pole nie może byc puste.   ");
        EXPECT_FALSE(SaveWarehouseRow(row));
    }
    row["NIP"] = "123-456-78-90";
    row["KOD"] = "";
    row["NAZWASKR"] = "";
    // The save fills what was left empty: the postcode becomes 00-000, the town a default one and
    // the short name the company's folder symbol.
    ASSERT_TRUE(SaveWarehouseRow(row));
    row = ReadWarehouse("FIRMA");
    EXPECT_EQ(row["KOD"], "00-000");
    EXPECT_EQ(row["MIASTO"], "DOMYŚLNE MIASTO");
    EXPECT_EQ(row["NAZWASKR"], "FIRMA");
    EXPECT_EQ(row["NIP"], "123-456-78-90");

    // A postcode without its dash is not registered.
    EXPECT_FALSE(qz::core::RegisterCompanyPostcode(y, "12345"));
    EXPECT_TRUE(qz::core::RegisterCompanyPostcode(y, "31-000"));

    // Closing with another warehouse focused keeps the one in use.
    c.CurrentCompanySymbol = "INNY";
    c.CompanyDataPath = CompanyFolderOf("INNY");
    CloseWarehouseBackstage();
    EXPECT_EQ(c.CurrentCompanySymbol, "FIRMA");
    EXPECT_EQ(c.CompanyDataPath, CompanyFolderOf("FIRMA"));
    // The settings are read again from the list when the backstage closes, so they carry the NIP
    // and the default town saved further up.
    EXPECT_EQ(c.CompanyNip, "123-456-78-90");
    EXPECT_EQ(c.CompanyCity, "DOMYŚLNE MIASTO");

    // The register's name of 75 characters: 60 in NAZWA1, 15 in NAZWA2.
    const std::string name(75, 'X');
    CompanyRow looked = ReadWarehouse("FIRMA");
    // The callback stands where the register's window would be: it fills in the answer, marks it
    // as confirmed and returns true. The postcode and town are given back as held, so the name is
    // what differs.
    EXPECT_TRUE(WarehouseRegisterLookup(looked, [&] {
        auto& s = qz::shared::GusState();
        s.Gus.Name = name;
        s.Gus.Postcode = s.Held.Postcode;
        s.Gus.Locality = s.Held.City;
        s.DialogConfirmed = true;
        return true;
    }));
    EXPECT_EQ(looked["NAZWA1"], std::string(60, 'X'));
    EXPECT_EQ(looked["NAZWA2"], std::string(15, 'X'));
    // The short name is cut from the same 75 characters at 40, the length of its column, and does
    // not continue anywhere.
    EXPECT_EQ(looked["NAZWASKR"], std::string(40, 'X'));
}

// Enter and Down walk the backstage's address fields in the page's order, Up
// walks them back; the tax-office box leads back to the province.
TEST_F(MagService, BackstageAddressFieldsWalkInTheirOrder) {
    qz::ui::KeyboardRules::Install(*qApp);  // the program's general keys, as in the program
    WriteFirma(PrepareCompanyList());
    qz::test::ScriptedMessages messages;  // none expected
    Backstage page;
    TMagBackstage& view = page.view;
    ASSERT_NO_FATAL_FAILURE(ShowInEdit(view));
    // Gives the object name of the focused widget, or an empty text when nothing has the focus, so
    // a lost focus fails a comparison instead of crashing the test.
    auto focused = [] { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : ""; };
    const std::vector<std::string> order = {"NIP",   "REGON", "NAZWASKR", "NAZWA1", "NAZWA2", "KOD",    "POCZTA",
                                            "MIASTO", "ULICA", "NRDOM",    "NRLOK",  "GMINA",  "POWIAT", "WOJEW",
                                            "UrzadSkarbN"};
    ASSERT_EQ(focused(), "NIP");
    for (std::size_t i = 1; i < order.size(); ++i) {
        // The two keys take turns: Down on the odd steps, Enter on the even ones. The first step
        // goes from NIP to REGON by Down, the second on to NAZWASKR by Enter, seven steps for each
        // key in all.
        qz::test::Press(i % 2 ? Qt::Key_Down : Qt::Key_Return);
        EXPECT_EQ(focused(), order[i]);
    }
    // Up and Down in the tax-office box go back to the province.
    for (Qt::Key key : {Qt::Key_Up, Qt::Key_Down}) {
        view.UrzadSkarbN->setFocus();
        qz::test::Press(key);
        EXPECT_EQ(focused(), "WOJEW");
    }
    // The block above has left the focus in WOJEW, which is order[13], so the walk back starts
    // there: the first Up must reach order[12], POWIAT. Counting stops at 1, whose Up leads to
    // order[0], NIP.
    for (std::size_t i = order.size() - 2; i > 0; --i) {
        qz::test::Press(Qt::Key_Up);
        EXPECT_EQ(focused(), order[i - 1]);
    }
    qz::test::Press(Qt::Key_Up);
    EXPECT_EQ(focused(), "NIP") << "the first field keeps the focus";
    qz::test::Press(Qt::Key_Down, {}, Qt::AltModifier);
    EXPECT_EQ(focused(), "NIP") << "not with Alt held";
    view.done(QDialog::Rejected);
}

// A text typed into a field of the company page past the length of its column
// stops at that length: the field shows what the save stores.
TEST_F(MagService, BackstageFieldsTakeNoMoreThanTheirColumnsHold) {
    qz::ui::KeyboardRules::Install(*qApp);
    WriteFirma(PrepareCompanyList(), {{"KOD", "31-000"}});
    // The lengths count characters. They have to agree with the layout of the company list; the
    // save is compared with the same cut.
    const std::pair<const char*, int> columns[] = {{"NAZWASKR", 40}, {"NAZWA1", 60}, {"NAZWA2", 60}, {"MIASTO", 30},
                                                   {"ULICA", 30},    {"NRDOM", 5},   {"NRLOK", 5},   {"GMINA", 26}};
    // The text has 71 characters, more than the longest column's 60. It is in capitals and without
    // Polish letters, so neither a change of case nor the encoding alters it. Its first 30
    // characters end with the blank after BIUROWYCH, so for MIASTO and ULICA that blank is
    // expected to be kept as well.
    const QString typed = QStringLiteral("HURTOWNIA ARTYKULOW BIUROWYCH I PAPIERNICZYCH KOWALSKI I SYNOWIE SPOLKA");
    qz::test::ScriptedMessages messages;  // none expected
    Backstage page;
    TMagBackstage& view = page.view;
    ASSERT_NO_FATAL_FAILURE(ShowInEdit(view));
    for (const auto& [field, length] : columns) {
        qz::test::TypeOver(view.edits.at(field), typed);
        EXPECT_EQ(view.edits.at(field)->text().toStdString(), typed.left(length).toStdString()) << field;
    }
    // The button that started the edit also ends it: its second click stores the page.
    view.EdytujBtn->click();
    EXPECT_FALSE(view.Editing());
    view.done(QDialog::Rejected);
    CompanyRow row = ReadWarehouse("FIRMA");
    for (const auto& [field, length] : columns) EXPECT_EQ(row[field], typed.left(length).toStdString()) << field;
}

// Escape and the close box leave the focused field through its exit before the
// page is stored, as "&Zapisz" (Alt+Z) leaves it: a retyped postcode clears the
// old code's town and is registered, a short name fills an empty full name, an
// emptied NIP is said once and refilled with the folder symbol.
TEST_F(MagService, BackstageEscapeAndCloseLeaveTheFocusedFieldFirst) {
    qz::ui::KeyboardRules::Install(*qApp);  // the program's general keys, as in the program
    const fs::path system = PrepareCompanyList();
    const std::string year = YearDir(2019);
    struct Case {
        const char* field;
        const char* typed;
        // Lists only the columns the case is about. A value left empty here, such as the town
        // after a new postcode, is checked to be empty.
        std::map<std::string, std::string> stored;
        bool warned;
    } cases[] = {
        {"KOD", "31-100", {{"KOD", "31-100"}, {"MIASTO", ""}}, false},
        {"NAZWASKR", "SKLEP NOWY", {{"NAZWASKR", "SKLEP NOWY"}, {"NAZWA1", "SKLEP NOWY"}}, false},
        {"NIP", "", {{"NIP", "FIRMA"}, {"KOD", "34-500"}, {"MIASTO", "ZAKOPANE"}}, true},
    };
    const std::pair<const char*, std::function<void(TMagBackstage&)>> roads[] = {
        {"Escape", [](TMagBackstage&) { qz::test::Press(Qt::Key_Escape); }},
        {"the close box", [](TMagBackstage& v) { v.close(); }},
    };
    for (const auto& [road, closeBy] : roads) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(road) + ", " + c.field);
            // Written anew on each pass, so the other road's result is gone. NAZWA1 is not given,
            // which is what the short name case needs: the full name has to be empty to be filled.
            WriteFirma(system, {{"NAZWASKR", "FIRMA SP"}, {"KOD", "34-500"}, {"MIASTO", "ZAKOPANE"}});
            qz::test::ScriptedMessages messages;
            if (c.warned) messages.Expect(MessageKind::WarningOk, "UWAGA !", "Pole nie może byc puste.   ");
            Backstage page;
            TMagBackstage& view = page.view;
            ASSERT_NO_FATAL_FAILURE(ShowInEdit(view));
            view.edits.at(c.field)->setFocus();
            // The text is set while the field keeps the focus, so its exit has not run yet. The
            // close that follows has to bring it about before the row is stored.
            view.edits.at(c.field)->setText(QString::fromUtf8(c.typed));
            closeBy(view);
            EXPECT_FALSE(view.isVisible());
            CompanyRow row = ReadWarehouse("FIRMA");
            for (const auto& [f, v] : c.stored) EXPECT_EQ(row[f], v) << f;
            if (std::string(c.field) == "KOD") {
                Table postcodes;
                postcodes.Open(year, files::Postcodes);
                // Looked up in the year's table, not in the page, since leaving the postcode field
                // has to add the new code there.
                EXPECT_TRUE(postcodes.FindKey({Value("31-100")})) << "the new code is registered";
            }
        }
    }
}

// The tax-office box filters the office list as the operator types; leaving it
// stores the code and the name of one office, the row the typed text selects
// (the first that holds it), or keeps the office it held with a word when no row
// matches or nothing is typed. Left by Tab and stored by "&Zapisz", or left by
// Escape, which stores the page; judged on the stored warehouse list.
TEST_F(MagService, BackstageTaxOfficeBoxStoresOneOfficeOrKeepsTheOldOne) {
    qz::ui::KeyboardRules::Install(*qApp);
    const fs::path system = PrepareOffices();
    const std::string zakopane = "URZĄD SKARBOWY W ZAKOPANEM", boleslawiec = "URZĄD SKARBOWY W BOLESŁAWCU";
    // The second half of both warnings: the code of the office that stays, two blanks and its
    // name. The text before it tells whether nothing matched or nothing was typed.
    const std::string kept = "\rPozostaje urząd : 1227  " + zakopane;
    // The typed texts cover a piece of the name, the whole code, a piece of the code and small
    // letters, which must match a name written in capitals. The last two cases match nothing and
    // must leave 1227 in both columns.
    struct Case {
        const char* typed;
        const char* code;
        std::string name;
        std::string word;  // the warning, none when empty
    } cases[] = {
        {"BOLES", "0202", boleslawiec, ""},
        {"0202", "0202", boleslawiec, ""},
        {"02", "0202", boleslawiec, ""},
        {"krowodrza", "1208", "URZĄD SKARBOWY KRAKÓW-KROWODRZA", ""},
        {"XYZ", "1227", zakopane, "Brak urzędu skarbowego dla : XYZ" + kept},
        {"", "1227", zakopane, "Nie wybrano urzędu skarbowego z listy." + kept},
    };
    const std::pair<const char*, std::function<void(TMagBackstage&)>> roads[] = {
        {"Tab, then &Zapisz",
         [](TMagBackstage& v) {
             qz::test::Press(Qt::Key_Tab);
             v.EdytujBtn->click();
             v.done(QDialog::Rejected);
         }},
        {"Escape", [](TMagBackstage&) { qz::test::Press(Qt::Key_Escape); }},
    };
    for (const auto& [road, leave] : roads)
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(road) + ", typed \"" + k.typed + "\"");
            WriteOfficeRow(system);
            qz::test::ScriptedMessages messages;
            if (!k.word.empty()) messages.Expect(MessageKind::WarningOk, "Uwaga !", k.word);
            Backstage page;
            TMagBackstage& view = page.view;
            ASSERT_NO_FATAL_FAILURE(EditOfficeBox(view));
            if (*k.typed) qz::test::Type(QString::fromUtf8(k.typed));
            else qz::test::Press(Qt::Key_Backspace);
            leave(view);
            // Holds for both roads: Escape stores and closes the page itself, while the first road
            // saves with the button and then closes it with done().
            EXPECT_FALSE(view.isVisible());
            CompanyRow row = ReadWarehouse("FIRMA");
            EXPECT_EQ(row["KodusVAT"], k.code);
            EXPECT_EQ(row["URZSKARVAT"], k.name);
        }
}

// While the operator types into the tax-office box, the box shows what was typed
// and the name beside it is the office that leaving the box takes: "24" selects
// 0224 (the first office that holds it), not the 2402 a completion of the typed
// text would put in the box.
TEST_F(MagService, BackstageTaxOfficeBoxShowsTheOfficeItWillTake) {
    qz::ui::KeyboardRules::Install(*qApp);
    PrepareOffices();
    const std::string fabryczna = "URZĄD SKARBOWY WROCŁAW-FABRYCZNA";
    qz::test::ScriptedMessages messages;  // none expected
    Backstage page;
    TMagBackstage& view = page.view;
    ASSERT_NO_FATAL_FAILURE(EditOfficeBox(view));
    qz::test::Type("24");
    // Checked before the box is left, while its text has to remain as typed; only the name beside
    // it follows the selection.
    EXPECT_EQ(view.UrzadSkarbN->currentText().toStdString(), "24");
    EXPECT_EQ(view.edits.at("URZSKARVAT")->text().toStdString(), fabryczna);
    qz::test::Press(Qt::Key_Tab);
    // Leaving the box replaces the typed piece by the full code of the office it selected, the
    // same one whose name was already shown.
    EXPECT_EQ(view.UrzadSkarbN->currentText().toStdString(), "0224");
    EXPECT_EQ(view.edits.at("URZSKARVAT")->text().toStdString(), fabryczna);
    view.EdytujBtn->click();
    CompanyRow row = ReadWarehouse("FIRMA");
    EXPECT_EQ(row["KodusVAT"], "0224");
    EXPECT_EQ(row["URZSKARVAT"], fabryczna);
}

// The loaded company edited, the list moved to another company (a click, Down in
// the list) and the panel closed (Escape, the close box): what was typed is
// stored into the edited company before the list moves, the other one is left
// as it was.
TEST_F(MagService, BackstageEditStaysWithItsCompanyWhenTheListMoves) {
    qz::ui::KeyboardRules::Install(*qApp);
    UseWarehouse("FIRMA", 2019);
    MakeTables(YearDir(2019));
    const fs::path system = Mag() / "SYSTEM";
    // Both roads lead from row 0, FIRMA, to row 1, INNA. The first changes the list from code, the
    // second needs the list to have the focus, so the edited field is left on the way.
    const std::pair<const char*, std::function<void(TMagBackstage&)>> moves[] = {
        {"a click on another company", [](TMagBackstage& v) { v.gvUzytkow->setCurrentCell(1, 0); }},
        {"Down in the list",
         [](TMagBackstage& v) {
             v.gvUzytkow->setFocus();
             qz::test::Press(Qt::Key_Down);
         }},
    };
    const std::pair<const char*, std::function<void(TMagBackstage&)>> closes[] = {
        {"Escape", [](TMagBackstage&) { qz::test::Press(Qt::Key_Escape); }},
        {"the close box", [](TMagBackstage& v) { v.close(); }},
    };
    for (const auto& [move, moveBy] : moves)
        for (const auto& [road, closeBy] : closes) {
            SCOPED_TRACE(std::string(move) + ", " + road);
            WriteTwoCompanies(system);
            qz::test::ScriptedMessages messages;  // none expected
            Backstage page;
            TMagBackstage& view = page.view;
            qz::test::ShowActive(view);
            ASSERT_EQ(view.FocusedSymbol(), "FIRMA");
            view.EdytujBtn->click();
            ASSERT_TRUE(view.Editing());
            // This field is changed without having the focus and the next one keeps the focus
            // until the move, so the store has to take up both a field already left and one still
            // being edited.
            view.edits.at("NAZWA1")->setText(QString::fromUtf8("FIRMA NOWA PEŁNA"));
            view.edits.at("NAZWASKR")->setFocus();
            view.edits.at("NAZWASKR")->setText("FIRMA NOWA");
            moveBy(view);
            EXPECT_EQ(view.FocusedSymbol(), "INNA");
            EXPECT_EQ(view.edits.at("NAZWASKR")->text().toStdString(), "INNA SP") << "the new company is shown";
            closeBy(view);
            EXPECT_FALSE(view.isVisible());
            CompanyRow firma = ReadWarehouse("FIRMA"), inna = ReadWarehouse("INNA");
            EXPECT_EQ(firma["NAZWASKR"], "FIRMA NOWA");
            EXPECT_EQ(firma["NAZWA1"], "FIRMA NOWA PEŁNA");
            EXPECT_EQ(firma["NIP"], "526-104-08-28");
            // All three of INNA's columns are compared, so an edit stored into the row the list
            // moved to would show.
            EXPECT_EQ(inna["NAZWASKR"], "INNA SP");
            EXPECT_EQ(inna["NAZWA1"], "INNA SP PEŁNA");
            EXPECT_EQ(inna["NIP"], "701-000-21-37");
        }
}

// The warehouse's postcode changed from 34-500 to 43-300 and left: the post
// office, district and province shown are 43-300's own row. What is then typed
// into them (the district and the province as well as the post office) is stored
// in 43-300's row by every road that stores the page, an untyped field keeps the
// row's value, and 34-500's row keeps its place. A code the table does not hold
// yet shows an empty place and takes what is typed. The hand-off JPK_MAG reads
// and the company address then carry the new code's place.
TEST_F(MagService, BackstagePostcodesPlaceFollowsTheCodeAndKeepsWhatWasTyped) {
    qz::ui::KeyboardRules::Install(*qApp);
    const fs::path system = PrepareCompanyList();
    const auto& c = qz::warehouse::Mag();
    const std::string year = YearDir(2019);
    auto placeOf = [&](const std::string& kod) {
        Table t;
        t.Open(year, files::Postcodes);
        // A code without a row gives "none", while a row with three empty columns gives "||", so a
        // code that was not registered cannot pass for one with an empty place.
        if (!t.FindKey({Value(kod)})) return std::string("none");
        return t.FieldByName("POCZTA").AsString() + "|" + t.FieldByName("POWIAT").AsString() + "|" +
               t.FieldByName("WOJEW").AsString();
    };
    // `shown` is the place right after the code is left, `stored` the place after the page is
    // saved, both as post office, district and province. Fields not named in `typed` must keep
    // what was shown: with POWIAT alone typed, 43-300 ends as BIELSKO-BIAŁA|BIELSKI|ŚLĄSKIE.
    struct Case {
        const char* kod;
        const char* shown;  // the place shown once the code is left
        std::vector<std::pair<const char*, const char*>> typed;
        const char* stored;
    } cases[] = {
        {"43-300", "BIELSKO-BIAŁA|BIELSKO-BIAŁA|ŚLĄSKIE", {}, "BIELSKO-BIAŁA|BIELSKO-BIAŁA|ŚLĄSKIE"},
        {"43-300", "BIELSKO-BIAŁA|BIELSKO-BIAŁA|ŚLĄSKIE", {{"POWIAT", "BIELSKI"}}, "BIELSKO-BIAŁA|BIELSKI|ŚLĄSKIE"},
        {"43-300", "BIELSKO-BIAŁA|BIELSKO-BIAŁA|ŚLĄSKIE", {{"POWIAT", "BIELSKI"}, {"WOJEW", "ŚLĄSKIE WOJ"}},
         "BIELSKO-BIAŁA|BIELSKI|ŚLĄSKIE WOJ"},
        {"43-302", "||", {{"POCZTA", "BIELSKO-BIAŁA"}, {"POWIAT", "BIELSKI"}, {"WOJEW", "ŚLĄSKIE"}},
         "BIELSKO-BIAŁA|BIELSKI|ŚLĄSKIE"},
    };
    const std::pair<const char*, std::function<void(TMagBackstage&)>> roads[] = {
        {"a click on &Zapisz", [](TMagBackstage& v) { v.EdytujBtn->click(); }},
        {"Alt+Z", [](TMagBackstage&) { qz::test::PressAltLetter(Qt::Key_Z, "z"); }},
        {"Escape", [](TMagBackstage&) { qz::test::Press(Qt::Key_Escape); }},
        {"the close box", [](TMagBackstage& v) { v.close(); }},
        {"another company taken", [](TMagBackstage& v) { v.gvUzytkow->setCurrentCell(1, 0); }},
    };
    // Five roads with four cases make twenty passes. Company list and postcodes are written anew
    // in each, since the pass before has changed both.
    for (const auto& [road, storeBy] : roads)
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(road) + ", " + k.kod + ", " + std::to_string(k.typed.size()) + " typed");
            {
                Table list;
                list.Open(system.string(), files::CompanyList);
                list.EmptyTable();
                for (auto [folder, name] : {std::pair{"FIRMA", "FIRMA SP"}, std::pair{"INNA", "INNA SP"}}) {
                    list.Append();
                    for (const auto& [f, v] : std::map<std::string, std::string>{
                             {"FOLDER", folder}, {"NIP", "526-104-08-28"}, {"NAZWASKR", name}, {"NAZWA1", name},
                             {"KOD", "34-500"}, {"MIASTO", "ZAKOPANE"}, {"ULICA", "DŁUGA"}, {"NRDOM", "5"}})
                        list.SetField(f, Value(v));
                    list.Post();
                }
                // 34-500 is FIRMA's code at the start. Its row is there to be damaged: a place
                // typed for the new code but stored under the old one would show in it.
                WritePostcodes(year, {{"34-500", "ZAKOPANE", "TATRZAŃSKI", "MAŁOPOLSKIE"},
                                      {"43-300", "BIELSKO-BIAŁA", "BIELSKO-BIAŁA", "ŚLĄSKIE"}});
            }
            qz::test::ScriptedMessages messages;  // none expected
            Backstage page;
            TMagBackstage& view = page.view;
            ASSERT_NO_FATAL_FAILURE(ShowInEdit(view));
            auto shown = [&] {
                return view.edits.at("POCZTA")->text().toStdString() + "|" +
                       view.edits.at("POWIAT")->text().toStdString() + "|" + view.edits.at("WOJEW")->text().toStdString();
            };
            // Makes sure the page starts with the old code's place, so that the change checked
            // below is really a change.
            ASSERT_EQ(shown(), "ZAKOPANE|TATRZAŃSKI|MAŁOPOLSKIE");
            view.edits.at("KOD")->setFocus(Qt::TabFocusReason);
            view.edits.at("KOD")->selectAll();
            qz::test::Type(QString::fromUtf8(k.kod));
            // Leaving the field is what looks the code up; while it is being typed the place is
            // not yet that of the new code.
            qz::test::Press(Qt::Key_Tab);
            EXPECT_EQ(shown(), k.shown) << "the place of the code left";
            for (const auto& [field, text] : k.typed) {
                view.edits.at(field)->setFocus(Qt::TabFocusReason);
                view.edits.at(field)->selectAll();
                qz::test::Type(QString::fromUtf8(text));
            }
            storeBy(view);
            // Saving by the button and moving to the other company leave the page open, so it is
            // closed here before the tables and settings are read.
            view.done(QDialog::Rejected);
            EXPECT_EQ(placeOf(k.kod), k.stored);
            EXPECT_EQ(placeOf("34-500"), "ZAKOPANE|TATRZAŃSKI|MAŁOPOLSKIE");
            const CompanyRow firma = ReadWarehouse("FIRMA");
            EXPECT_EQ(firma.at("KOD"), k.kod);
            // `c` refers to the program's settings, so it shows them as they are after the close.
            // INNA still has 34-500 ZAKOPANE, so on the road that moves to INNA this also fails if
            // the address were taken from the wrong company.
            EXPECT_EQ(c.CompanyAddress.find("ZAKOPANE"), std::string::npos) << c.CompanyAddress;
            EXPECT_NE(c.CompanyAddress.find("BIELSKO-BIAŁA"), std::string::npos) << c.CompanyAddress;
            ASSERT_TRUE(WriteWarehouseAddInParameters());
            qz::data::ClientDataSet handOff("cdsDll");
            // The hand-off is read back from its file, so the check covers what another program
            // would get, not what the settings hold in memory.
            ASSERT_TRUE(qz::core::ReadHandOffFile(handOff, c.ParamFolderPath));
            EXPECT_EQ(handOff.FieldByName("KODP").AsString() + " " + handOff.FieldByName("POCZTAU").AsString() + "|" +
                          handOff.FieldByName("POWIATU").AsString() + "|" + handOff.FieldByName("WOJEWU").AsString(),
                      std::string(k.kod) + " " + k.stored);
        }
}

// The postcode table cannot be written when the page is saved: the failure is
// said, the page stays in edit with the district as typed, and the next save,
// once the table can be written again, stores it.
TEST_F(MagService, BackstagePlaceThatCannotBeStoredIsSaidAndKeptForTheNextSave) {
    UseWarehouse("FIRMA", 2019);
    const std::string year = YearDir(2019);
    MakeTables(year);
    WriteTwoCompanies(Mag() / "SYSTEM");
    auto writePostcodes = [&] {
        // The file is deleted and not just emptied, because the second call finds a file that is
        // no table and could not be opened as one.
        fs::remove(fs::path(year) / files::Postcodes);
        WritePostcodes(year, {{"34-500", "ZAKOPANE", "TATRZAŃSKI", "MAŁOPOLSKIE"}});
    };
    writePostcodes();
    {
        Table list;
        list.Open((Mag() / "SYSTEM").string(), files::CompanyList);
        ASSERT_TRUE(list.FindKey({Value("FIRMA")}));
        list.Edit();
        // The two companies are written without a postcode. FIRMA needs one here, or the page
        // would have no place to show and change.
        list.SetField("KOD", Value("34-500"));
        list.Post();
    }
    qz::test::ScriptedMessages messages;
    Backstage page;
    TMagBackstage& view = page.view;
    ASSERT_NO_FATAL_FAILURE(ShowInEdit(view));
    ASSERT_EQ(view.edits.at("POWIAT")->text().toStdString(), "TATRZAŃSKI");
    view.edits.at("POWIAT")->setText("NOWOTARSKI");
    {
        // The stream is closed at the end of the block, so the broken contents are on the disk
        // before the save is tried.
        std::ofstream broken(fs::path(year) / files::Postcodes, std::ios::trunc);
        broken << "not a table";
    }
    // The empty text fits any message: what is asked for is an error, not its wording.
    messages.ExpectContaining(MessageKind::Error, "");
    view.EdytujBtn->click();  // "&Zapisz"
    EXPECT_TRUE(view.Editing());
    EXPECT_EQ(view.edits.at("POWIAT")->text().toStdString(), "NOWOTARSKI");
    // The table comes back with the old district TATRZAŃSKI, so the NOWOTARSKI found at the end
    // can have come from the second save alone.
    writePostcodes();
    view.EdytujBtn->click();
    EXPECT_FALSE(view.Editing());
    Table t;
    t.Open(year, files::Postcodes);
    ASSERT_TRUE(t.FindKey({Value("34-500")}));
    EXPECT_EQ(t.FieldByName("POWIAT").AsString(), "NOWOTARSKI");
}

// Whatever moves the company list's current row moves its mark with it (the keys
// with Ctrl held, a click on a column's header, Ctrl on a click or on Space): one
// row marked, the company the panel shows. A click on another company that the
// edit's store refuses (its NIP emptied) leaves the list and its mark on the
// edited company, with the word said once.
TEST_F(MagService, BackstageListMarksTheCompanyItShows) {
    qz::ui::KeyboardRules::Install(*qApp);
    UseWarehouse("FIRMA", 2019);
    MakeTables(YearDir(2019));
    WriteTwoCompanies(Mag() / "SYSTEM");
    qz::test::ScriptedMessages messages;
    Backstage page;
    TMagBackstage& view = page.view;
    qz::test::ShowActive(view);
    for (const auto& road : qz::test::MarkRoads()) {
        SCOPED_TRACE(road.name);
        road.take(view.gvUzytkow);
        EXPECT_EQ(qz::test::MarkFault(view.gvUzytkow), "");
        // Where a road ends depends on the road, so the row is read from the list and the company
        // and its short name are compared with that row.
        const int at = view.gvUzytkow->currentRow();
        EXPECT_EQ(view.FocusedSymbol(), at == 0 ? "FIRMA" : "INNA");
        EXPECT_EQ(view.edits.at("NAZWASKR")->text().toStdString(), at == 0 ? "FIRMA SP" : "INNA SP");
    }
    view.gvUzytkow->setCurrentCell(0, 0);
    view.EdytujBtn->click();
    ASSERT_TRUE(view.Editing());
    view.edits.at("NAZWASKR")->setFocus();
    // The NIP is emptied while another field has the focus, so its own exit does not run. The
    // refusal has to come from the store that the click sets off.
    view.edits.at("NIP")->setText("");
    messages.Expect(qz::ui::MessageKind::WarningOk, "UWAGA !", "Pole nie może byc puste.   ");
    qz::test::ClickCellAsTheMouseDoes(view.gvUzytkow, view.gvUzytkow->model()->index(1, 1));
    // Checked right after the click, so the one warning must have come by now and not later, when
    // the page is closed.
    EXPECT_TRUE(messages.Verify());
    EXPECT_EQ(view.FocusedSymbol(), "FIRMA");
    EXPECT_EQ(qz::test::MarkFault(view.gvUzytkow), "");
    EXPECT_TRUE(view.Editing());
    // The NIP is put back before closing, since closing stores an open edit as well and no further
    // warning is announced.
    view.edits.at("NIP")->setText("526-104-08-28");
    view.reject();
}

// --- Goods catalogue extras -------------------------------------------------------------------------------

TEST_F(MagService, GoodsImportLinesReport180AndExport) {
    UseWarehouse("FIRMA", 2019);
    const std::string y = YearDir(2019);
    MakeTables(y);
    const std::string other = (Mag() / "INNA" / "2019.MRQ").string();
    fs::create_directories(other);
    Table::Create(other, WarehouseLayout(files::Goods));
    {
        Table t;
        t.Open(other, files::Goods);
        // "ab" is too short for a goods symbol and not known in FIRMA; CEGLA exists there under
        // another name. One row should therefore be added and the other left alone.
        for (auto [s, n] : {std::pair{"ab", "Nowy"}, std::pair{"CEGLA", "Obca cegła"}}) {
            t.Append();
            t.SetField("SYMBOL", s);
            t.SetField("NAZWA", n);
            t.SetField("CENA", 2.5);
            t.Post();
        }
        Table g;
        g.Open(y, files::Goods);
        g.Append();
        g.SetField("SYMBOL", "CEGLA");
        g.SetField("NAZWA", "Cegła");
        g.Post();
    }
    // Short symbols are filled up with dashes to five characters. Polish letters lose their marks
    // and blanks drop out, so "żółw 1" becomes ZOLW1. A text without a usable character gives an
    // empty symbol.
    EXPECT_EQ(ImportedGoodsSymbol("ab"), "AB---");
    EXPECT_EQ(ImportedGoodsSymbol("żółw 1"), "ZOLW1");
    EXPECT_EQ(ImportedGoodsSymbol("%%"), "");
    const auto r = ImportGoods((fs::path(other) / "Kontab.db").string(), y);
    EXPECT_EQ(r.added, 1);
    {
        Table g;
        g.Open(y, files::Goods);
        ASSERT_TRUE(g.FindKey({Value("AB---")}));
        EXPECT_EQ(g.FieldByName("NAZWA").AsString(), "Nowy");
        ASSERT_TRUE(g.FindKey({Value("CEGLA")}));
        // The name is still FIRMA's own, not "Obca cegła": the import adds unknown symbols and
        // does not overwrite known ones.
        EXPECT_EQ(g.FieldByName("NAZWA").AsString(), "Cegła");
    }
    {
        qz::test::ScriptedMessages m;
        m.Expect(MessageKind::WarningOk, "Uwaga !", "Import z bieżącej tabeli niedozwolony.\rZmień folder");
        // The path is spelled differently but leads to the same file, so comparing the two texts
        // would not be enough to notice it.
        EXPECT_TRUE(ImportGoods(y + "/./Kontab.db", y).refused);
    }

    Lines(y, {{"20-01-00001-PZ", "2019-01-02", "CEGLA", 10, 2}, {"10-01-00001-WZ", "2019-01-03", "CEGLA", 4, 2.5}});
    // The receipt fills the "in" columns with 10 * 2 = 20 and the issue the "out" columns with 4 *
    // 2.5 = 10. The columns of the other direction are 0 and not left undefined.
    const auto lines = GoodsLines(y, "CEGLA");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_DOUBLE_EQ(lines[0].qtyIn, 10);
    EXPECT_DOUBLE_EQ(lines[0].valueIn, 20);
    EXPECT_DOUBLE_EQ(lines[0].qtyOut, 0);
    EXPECT_DOUBLE_EQ(lines[1].qtyOut, 4);
    EXPECT_DOUBLE_EQ(lines[1].valueOut, 10);
    EXPECT_DOUBLE_EQ(lines[1].valueIn, 0);

    {
        TKontaMBackstage view("CEGLA", "Cegła");
        ASSERT_EQ(view.LinesGrid->rowCount(), 2);
        EXPECT_EQ(view.LinesGrid->horizontalHeaderItem(8)->text().toStdString(), "Ilość Rozchód");
        // Prices, quantities and values in the one form of amounts on screen.
        EXPECT_EQ(view.LinesGrid->item(1, 3)->text().toStdString(), "2,50");
        // Quantities show three decimals, prices and values two, each with a decimal comma.
        EXPECT_EQ(view.LinesGrid->item(1, 8)->text().toStdString(), "4,000");
        EXPECT_EQ(view.LinesGrid->item(1, 10)->text().toStdString(), "10,00");
        // The export takes the numbers themselves.
        const auto shown = view.ActiveTable();
        ASSERT_EQ(shown.rows.size(), 2u);
        // The cell on the screen reads "4,000", but the table behind the export marks it as a
        // number and carries 4, so the spreadsheet can calculate with it.
        EXPECT_TRUE(shown.rows[1][8].numeric);
        EXPECT_EQ(shown.rows[1][8].number, 4);
    }
    auto& dm = AppDataModule();
    dm.KontaM.Open(y, files::Goods);
    dm.cdsKontaM.SetTable(&dm.KontaM);
    dm.cdsKontaM.Open();
    {
        Previews previews;
        qz::test::ScriptedMessages m;
        m.Expect(MessageKind::InformationOk, "INFORMACJA");
        m.ExpectContaining(MessageKind::WarningOk, "Brak danych do wydruku.");
        // No goods have a stock yet, so there is nothing to print and the call returns false. The
        // information message comes first even so.
        EXPECT_FALSE(PrintGoodsStock180());
        EXPECT_TRUE(previews.shown.empty());
    }
    dm.cdsKontaM.Locate("SYMBOL", {Value("CEGLA")});
    dm.cdsKontaM.Edit();
    // The data set has to be in edit before a value is set, and Post writes it. CEGLA is now the
    // only symbol with a stock, which is why AB--- must be missing from the printout.
    dm.cdsKontaM.FieldByName("STANP").SetValue(Value(10.0));
    dm.cdsKontaM.Post();
    {
        Previews previews;
        qz::test::ScriptedMessages m;
        m.Expect(MessageKind::InformationOk, "INFORMACJA");
        EXPECT_TRUE(PrintGoodsStock180());
        ASSERT_EQ(previews.shown.size(), 1u);
        const std::string text = AllText(previews.shown[0]);
        EXPECT_NE(text.find("STANY  BIEŻĄCE  za 2019 r."), std::string::npos);
        EXPECT_NE(text.find("CEGLA"), std::string::npos);
        EXPECT_EQ(text.find("AB---"), std::string::npos);
    }

    const std::string out = (Mag() / "Dokumenty" / "KontaMag.xlsx").string();
    fs::create_directories(Mag() / "Dokumenty");
    qz::test::ScriptedDialogs d;
    d.ExpectSaveFile(out);
    std::vector<std::string> opened;
    // The hook takes the place of opening the finished file and returns true, as if that had
    // worked. The earlier hook is kept and put back, since the setting is shared by the whole
    // process.
    const auto previous = qz::os::SetOpenHook([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    const auto table = GoodsLinesTable(lines);
    EXPECT_EQ(table.captions[7], "Ilość Przychód");
    EXPECT_TRUE(ExportGoodsView(table, false));
    qz::os::SetOpenHook(previous);
    // The name was chosen as KontaMag.xlsx, but the file is written with its name in capitals, so
    // the test looks for that one.
    const std::string written = (Mag() / "Dokumenty" / "KONTAMAG.XLSX").string();
    ASSERT_TRUE(fs::exists(written));
    EXPECT_EQ(opened, std::vector<std::string>{"file://" + written});
    EXPECT_EQ(d.FileRequests().at(0).fileName, "KontaMag.xlsx");
    // An xlsx file is a zip archive that keeps its texts in xl/sharedStrings.xml. Python unpacks
    // it, so python3 has to be on the path; if it is not, the result is empty and the searches
    // below fail.
    const std::string strings = RunCommand(
        "python3 -c \"import zipfile,sys; print(zipfile.ZipFile(sys.argv[1]).read('xl/sharedStrings.xml').decode())\" '" +
        written + "'");
    for (const char* text : {"Ilość Przychód", "Rozchód", "20-01-00001-PZ", "10-01-00001-WZ"})
        EXPECT_NE(strings.find(text), std::string::npos) << text;

    // Another file under the upper-cased name is replaced only after a question;
    // a failing disk keeps the older file, is said, and opens nothing.
    const std::string older = qz::test::FileBytes(written);
    const auto before = qz::os::SetOpenHook([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    {
        qz::test::ScriptedMessages m;
        d.ExpectSaveFile(out);
        // The last argument is the answer "No". The name chosen differs from the existing file's
        // in its letter case, and the question names the file that would be replaced.
        m.ExpectContaining(MessageKind::WarningYesNo, "KONTAMAG.XLSX", false);
        EXPECT_FALSE(ExportGoodsView(table, false));
        d.ExpectSaveFile(written);
        m.Expect(MessageKind::WarningOk, "Uwaga !", "Wystąpił błąd przy tworzeniu zbioru : " + written);
        // Limits file size to nothing until the end of the block, so the write itself fails. It is
        // set after everything else is prepared and lifted before the older file is read again.
        qz::test::FileSizeLimit full(0);
        EXPECT_FALSE(ExportGoodsView(table, false));
    }
    qz::os::SetOpenHook(before);
    EXPECT_EQ(qz::test::FileBytes(written), older);
    // The one entry comes from the first export; neither the declined nor the failed one has
    // opened anything.
    EXPECT_EQ(opened.size(), 1u);
}

// Writes a goods row of another folder's Kontab.db as another program may have left
// it, straight into the file: past every rule of this program's own table writes.
static void RawGoodsUpdate(const std::string& folder, const std::string& symbol,
                    const std::vector<std::pair<std::string, std::string>>& texts,
                    std::optional<double> price = std::nullopt) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((fs::path(folder) / "Kontab.db").string().c_str(), &db), SQLITE_OK);
    // Changes one column of one row. The value to write is bound by the caller as parameter 1,
    // whatever its type, and the symbol as parameter 2. An ASSERT in here leaves the lambda alone.
    auto run = [&](const std::string& field, const std::function<void(sqlite3_stmt*)>& bind) {
        sqlite3_stmt* st = nullptr;
        // A column name cannot be a bound parameter in SQL, so it is joined into the text. The
        // values are bound, which lets them hold quotes and control characters unchanged.
        const std::string sql = "UPDATE Kontab SET " + field + " = ?1 WHERE SYMBOL = ?2";
        ASSERT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        bind(st);
        sqlite3_bind_text(st, 2, symbol.c_str(), -1, SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(st), SQLITE_DONE) << sqlite3_errmsg(db);
        // An UPDATE that matches no row also ends with SQLITE_DONE, so the count of changed rows
        // is what shows that the symbol exists.
        EXPECT_EQ(sqlite3_changes(db), 1) << field;
        sqlite3_finalize(st);
    };
    for (const auto& [field, text] : texts)
        run(field, [&](sqlite3_stmt* st) { sqlite3_bind_text(st, 1, text.data(), int(text.size()), SQLITE_TRANSIENT); });
    if (price) run("CENA", [&](sqlite3_stmt* st) { sqlite3_bind_double(st, 1, *price); });
    sqlite3_close(db);
}

// The goods import cleans every text as the importers do and keeps legitimate
// ones as they are; a price no table holds to the grosz stops it naming the row,
// and nothing is added.
TEST_F(MagService, GoodsImportCleansTextsAndRefusesPricesBeyondTheLimit) {
    UseWarehouse("FIRMA", 2019);
    const std::string y = YearDir(2019);
    MakeTables(y);
    const std::string other = (Mag() / "INNA" / "2019.MRQ").string();
    fs::create_directories(other);
    Table::Create(other, WarehouseLayout(files::Goods));
    const auto& hostile = qz::test::HostileCharacters();
    const auto& legitimate = qz::test::LegitimateTexts();
    // Gives symbols such as H1000 or L1003: five characters, capitals and digits, which the import
    // leaves as they are, so each row can be found again under the same symbol.
    auto symbol = [](char kind, std::size_t i) { return std::string(1, kind) + std::to_string(1000 + i); };
    {
        Table t;
        t.Open(other, files::Goods);
        for (std::size_t i = 0; i < hostile.size(); ++i) {
            t.Append();
            t.SetField("SYMBOL", symbol('H', i));
            t.SetField("CENA", 2.5);
            t.Post();
        }
        for (std::size_t i = 0; i < legitimate.size(); ++i) {
            t.Append();
            t.SetField("SYMBOL", symbol('L', i));
            t.SetField("NAZWA", legitimate[i]);
            // The largest amount must still be accepted and come through unchanged; the refusals
            // further down start above it.
            t.SetField("CENA", qz::test::kLargestAmount);
            t.Post();
        }
    }
    // The texts as another program may have left them.
    for (std::size_t i = 0; i < hostile.size(); ++i) {
        const std::string& h = hostile[i].utf8;
        // Each hostile character is put in the middle of a text and, for VAT, at its end, to show
        // that both places are cleaned.
        RawGoodsUpdate(other, symbol('H', i), {{"NAZWA", "A" + h + "B"}, {"JM", "s" + h + "t"}, {"VAT", "2" + h},
                                               {"PKWIU", "1" + h + "2"}});
    }
    ASSERT_EQ(ImportGoods((fs::path(other) / "Kontab.db").string(), y).added,
              static_cast<int>(hostile.size() + legitimate.size()));
    {
        Table g;
        g.Open(y, files::Goods);
        for (std::size_t i = 0; i < hostile.size(); ++i) {
            ASSERT_TRUE(g.FindKey({Value(symbol('H', i))})) << hostile[i].name;
            EXPECT_EQ(g.FieldByName("NAZWA").AsString(), "A B") << hostile[i].name;
            EXPECT_EQ(g.FieldByName("JM").AsString(), "s t") << hostile[i].name;
            // One blank takes the place of the character and is kept even at the end of the text,
            // so "2" with a hostile character after it becomes "2 ".
            EXPECT_EQ(g.FieldByName("VAT").AsString(), "2 ") << hostile[i].name;
            EXPECT_EQ(g.FieldByName("PKWIU").AsString(), "1 2") << hostile[i].name;
        }
        for (std::size_t i = 0; i < legitimate.size(); ++i) {
            ASSERT_TRUE(g.FindKey({Value(symbol('L', i))}));
            EXPECT_EQ(g.FieldByName("NAZWA").AsString(), legitimate[i]);
            EXPECT_EQ(g.FieldByName("CENA").AsDouble(), qz::test::kLargestAmount);
        }
    }
    // Prices beyond the limit, or no number at all, in the second row of another source.
    for (const double price : {1e13, 1e20, -1e20, std::numeric_limits<double>::infinity()}) {
        const std::string third = (Mag() / "TRZECIA" / "2019.MRQ").string();
        // Cleared on each pass, so the source holds just the two rows written below and not the
        // price of the pass before.
        fs::remove_all(third);
        fs::create_directories(third);
        Table::Create(third, WarehouseLayout(files::Goods));
        {
            Table t;
            t.Open(third, files::Goods);
            // The first row is in order and comes before the bad one. That it is missing
            // afterwards shows that a refusal takes back, or holds back, the rows before it too.
            for (const char* s : {"NOWY1", "NOWY2"}) {
                t.Append();
                t.SetField("SYMBOL", s);
                t.SetField("NAZWA", "Nowy");
                t.SetField("CENA", 1.0);
                t.Post();
            }
        }
        // The price goes straight into the file, past the checks that writing through Table would
        // make.
        RawGoodsUpdate(third, "NOWY2", {}, price);
        const std::string source = (fs::path(third) / "Kontab.db").string();
        qz::test::ScriptedMessages m;
        // The row number counts from 1, so the second row is "2". The message is built by the
        // program's own function; its wording is checked once after the loop.
        m.Expect(MessageKind::WarningOk, "Uwaga !", ImportedPriceRefusal(2, "NOWY2", price, source));
        const auto r = ImportGoods(source, y);
        EXPECT_TRUE(r.refused) << price;
        EXPECT_EQ(r.added, 0) << price;
        Table g;
        g.Open(y, files::Goods);
        EXPECT_FALSE(g.FindKey({Value("NOWY1")})) << price;
        EXPECT_FALSE(g.FindKey({Value("NOWY2")})) << price;
    }
    EXPECT_NE(ImportedPriceRefusal(2, "NOWY2", 1e20, "K.db").find("CENA (wiersz nr 2, towar NOWY2)"), std::string::npos);
}

// --- The main window's commands ------------------------------------------------------------------------------

TEST_F(MagService, MainWindowCommandsOpenTheirForms) {
    std::ofstream(folder.Path() / "Startprg.log") << "QZ100.exe\r\n";
    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
    // The year's dialog and the warning are announced before the main window is made, because
    // making it already brings them up.
    dialogs.ExpectForm("qz::shared::TORokM", [](QDialog& dlg) {
        auto& r = dynamic_cast<qz::shared::TORokM&>(dlg);
        r.OKBtn->click();
        return r.result();
    });
    messages.ExpectContaining(MessageKind::WarningOk, "Program wczyta domyślny varoror");
    TfrmMain window;
    ASSERT_FALSE(window.TerminationRequested());
    // The command exists from the start but is disabled until ProvideServiceCommands() gives it
    // something to do.
    EXPECT_FALSE(window.Command("BtnKontrahenci")->isEnabled());
    ProvideServiceCommands(window);
    QAction* contractors = window.Command("BtnKontrahenci");
    EXPECT_TRUE(contractors->isEnabled());
    EXPECT_EQ(contractors->shortcut(), QKeySequence(Qt::Key_F3));

    bool sawRegister = false;
    dialogs.ExpectForm("qz::shared::TFirmyM", [&](QDialog& dlg) {
        // The community box is what marks the window as the warehouse's variant of the shared
        // contractor form. Returning 0 closes it without a choice.
        sawRegister = dlg.findChild<QComboBox*>("cxDBLookupComboBox1") != nullptr;
        return 0;
    });
    contractors->trigger();
    EXPECT_TRUE(sawRegister);

    QAction* backstage = window.findChild<QAction*>("BackstageView");
    ASSERT_TRUE(backstage);
    std::string shownList;
    dialogs.ExpectForm("qz::warehouse::TMagBackstage", [&](QDialog& dlg) {
        auto& b = dynamic_cast<TMagBackstage&>(dlg);
        shownList = b.FocusedSymbol();
        return 0;
    });
    backstage->trigger();
    EXPECT_EQ(shownList, "WZOR");
    // Still the same company after the backstage has closed, since nothing in it was changed or
    // picked.
    EXPECT_EQ(qz::warehouse::Mag().CurrentCompanySymbol, "WZOR");

    QAction* settlement = window.findChild<QAction*>("Wydruk200");
    ASSERT_TRUE(settlement);
    // The print menu's reports and the year closing are enabled.
    for (const char* n : {"Wdr125a", "Wdr125c", "WDR140", "Wdr150"}) {
        QAction* a = window.findChild<QAction*>(n);
        ASSERT_TRUE(a) << n;
        EXPECT_TRUE(a->isEnabled()) << n;
    }
    EXPECT_TRUE(window.Command("RibBtnSubItemWydruki")->isEnabled());
    {
        // The tool bar's "&Drukuj" opens the print menu itself (not a menu holding
        // "Drukuj"), and Alt+D opens it from the keyboard.
        QAction* print = window.Command("RibBtnSubItemWydruki");
        auto* printMenu = window.findChild<QMenu*>("MenuWydruki");
        ASSERT_TRUE(printMenu);
        auto* printButton =
            qobject_cast<QToolButton*>(window.findChild<QToolBar*>("RibbonDokumenty")->widgetForAction(print));
        ASSERT_TRUE(printButton);
        EXPECT_EQ(printButton->defaultAction(), print);
        EXPECT_EQ(print->menu<QMenu*>(), printMenu);
        EXPECT_EQ(printButton->popupMode(), QToolButton::InstantPopup);
        EXPECT_EQ(print->shortcut(), QKeySequence(Qt::ALT | Qt::Key_D));
        // The menu is opened without waiting for a choice: trigger() returns while it is still on
        // the screen, so it can be checked and then hidden by hand.
        print->trigger();
        EXPECT_TRUE(printMenu->isVisible());
        printMenu->hide();
    }
    EXPECT_TRUE(window.Command("dxBarLargeButtonOpcjeZamknijRok")->isEnabled());
    // The settlement command first asks for the period and then opens its own window, so the two
    // dialogs are announced in that order. Clicking OK here keeps the dates the dialog proposes.
    dialogs.ExpectForm("qz::shared::TDataQueryDlgM", [](QDialog& dlg) {
        auto& d = dynamic_cast<qz::shared::DateQueryDialog&>(dlg);
        d.OkBtn()->click();
        return d.result();
    });
    dialogs.ExpectForm("qz::warehouse::TOMagRozlM", [](QDialog& dlg) {
        dlg.show();  // the run starts when the window is shown
        return 0;
    });
    // The company WZOR has no issues in the proposed period, so the run ends with this warning and
    // without a preview.
    messages.ExpectContaining(MessageKind::WarningOk, "Brak danych w wybranym okresie.");
    settlement->trigger();
    window.close();
}
