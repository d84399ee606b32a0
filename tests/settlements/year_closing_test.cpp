// Year closing: which closing rows reach BZ_<year>.XML, the packet's exact
// layout, December only, the flag cleared, and the file read back by the
// document form's opening-balance import of the next year.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "AnalysisYear.h"
#include "core/CompanyYear.h"
#include "core/WorkingContext.h"
#include "documents/DocumentPosting.h"
#include "documents/HeaderFields.h"
#include "platform/db/Table.h"
#include "platform/report/Report.h"
#include "settlements/AccountAnalysis.h"
#include "settlements/YearClosing.h"
#include "support/FaultWalk.h"
#include "support/QtApp.h"
#include "support/ScriptedUi.h"
#include "support/SyncRecorder.h"

using namespace qz::settlements;
using qz::db::Value;
using qz::ui::MessageKind;

namespace {

RejaRow Closing(const std::string& konto, double l3, double l4, const std::string& kind = "B.Z.") {
    RejaRow r;
    r.konto = konto;
    r.tekst3 = kind;
    r.liczba1 = l3;
    r.liczba2 = l4;
    r.liczba3 = l3;
    r.liczba4 = l4;
    return r;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

TEST(YearClosing, WhichClosingRowsAreWritten) {
    struct Case {
        RejaRow row;
        bool taken;
    } cases[] = {
        {Closing("401-01", 10, 0), false},  {Closing("501", 10, 0), false},    {Closing("599-03", 0, 10), false},
        {Closing("700-05", 0, 10), false},  {Closing("799-01", 0, 10), false}, {Closing("699-99-01", 5, 0), false},
        {Closing("600-01", 10, 0), true},   {Closing("640", 0, 3), true},      {Closing("699-98", 1, 0), true},
        {Closing("851-02", 0, 7), true},    {Closing("699-99", 2, 0), true},   {Closing("130-01", 0.001, 0), false},
        {Closing("130-02", 0, 0.001), false}, {Closing("130-03", 0.0011, 0), true}, {Closing("130-04", 0, 0), false},
        {Closing("130", 9, 0, "SYNT.B.Z."), false}, {Closing("130-05", 9, 0, "ROK"), false},
    };
    for (const auto& cs : cases) {
        const auto rows = ClosingRows({cs.row});
        EXPECT_EQ(rows.size(), cs.taken ? 1u : 0u) << cs.row.konto << " " << cs.row.tekst3;
    }
    const auto rows = ClosingRows({Closing("851-02", 0, 7), Closing("130-01", 4, 0), Closing("200-01", 1, 0)});
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].konto + rows[1].konto + rows[2].konto, "130-01200-01851-02");
}

TEST(YearClosing, PacketLayoutAndReplacement) {
    qz::test::AnalysisYear y;
    const std::string path = y.year + "/BZ_2019.XML";
    WriteClosingBalanceFile(path, {});
    EXPECT_EQ(ReadAll(path),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
              "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"Konto\" fieldtype=\"string\" "
              "WIDTH=\"20\"/><FIELD attrname=\"Liczba3\" fieldtype=\"r8\"/><FIELD attrname=\"Liczba4\" "
              "fieldtype=\"r8\"/><FIELD attrname=\"Tekst3\" fieldtype=\"string\" WIDTH=\"25\"/></FIELDS><PARAMS/>"
              "</METADATA><ROWDATA></ROWDATA></DATAPACKET>");
    qz::test::SyncRecorder syncs(path);
    WriteClosingBalanceFile(path, {{"130-01", 12.5, 0}, {"201-01", 0, 3}});
    EXPECT_TRUE(syncs.SyncedIntoPlace()) << "the next year reads it";
    const std::string text = ReadAll(path);
    EXPECT_NE(text.find("<ROW Konto=\"130-01\" Liczba3=\"12.5\" Liczba4=\"0\" Tekst3=\"B.Z.\"/>"
                        "<ROW Konto=\"201-01\" Liczba3=\"0\" Liczba4=\"3\" Tekst3=\"B.Z.\"/>"),
              std::string::npos)
        << text;
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

// A closing killed while it wrote the file leaves a hidden side file beside it:
// the next closing's write leaves none, and a side file of another name stays.
TEST(YearClosing, TheNextWriteRemovesWhatAKilledWriteLeftBesideTheFile) {
    qz::test::ExpectNextWriteRemovesWhatAKilledOneLeft("BZ_2019.XML", [](const std::string& folder) {
        WriteClosingBalanceFile(folder + "/BZ_2019.XML", {{"130-01", 12.5, 0}, {"201-01", 0, 3}});
    });
}

TEST(YearClosing, OnlyInDecemberAndTheFlagIsClearedEitherWay) {
    qz::test::AnalysisYear y;
    auto& c = qz::core::Ctx();
    c.YearClosingMode = true;
    c.CurrentMonth = 11;
    qz::test::ScriptedMessages m;
    m.Expect(MessageKind::WarningOk, "Uwaga !",
             "Program wymaga wybrania miesiąca grudnia.\r-procedura zamknięcia roku nie została wykonana.");
    EXPECT_FALSE(RunYearClosing({Closing("130-01", 5, 0)}, c));
    EXPECT_FALSE(c.YearClosingMode);
    EXPECT_FALSE(std::filesystem::exists(y.year + "/BZ_2019.XML"));
}

// A hand-off file written in the previous year before this one opened names that
// year's folder: the closing file still goes where the year open now keeps it.
TEST(YearClosing, TheFileGoesIntoTheOpenYearWhateverFolderTheHandOffNamed) {
    qz::test::AnalysisYear y;
    const std::string previous = y.MakeYearFolder(2018);
    auto& c = qz::core::Ctx();
    c.YearFolderPath = previous;
    c.CurrentMonth = 12;
    qz::test::ScriptedMessages m;
    m.ExpectContaining(MessageKind::WarningOk, "-Otwórz nowy rok : 2020");
    EXPECT_TRUE(RunYearClosing({Closing("130-01", 5, 0)}, c));
    EXPECT_TRUE(std::filesystem::exists(y.year + "/BZ_2019.XML"));
    EXPECT_FALSE(std::filesystem::exists(previous + "/BZ_2019.XML"));
}

// The close-year road: a trial balance for a period ending before 31 December,
// run in December with the flag set, writes the balances as of the period's end;
// the next year's opening-balance document imports them.
TEST(YearClosing, TrialBalanceWritesTheFileTheNextYearImports) {
    qz::test::EnsureApplication();
    qz::test::AnalysisYear y;
    y.Account("130-01", "Bank");
    y.Account("201-01", "Dostawca");
    y.Account("401-01", "Materiały");
    y.Account("699-99-01", "Rozliczenie");
    y.Account("851-02", "Fundusz");
    y.Document(OpeningBalanceDocument, "2019-01-01", {{"130-01", "851-02", 1000}});
    y.Document("20-06-00001", "2019-06-10", {{"401-01", "201-01", 300}, {"699-99-01", "130-01", 20}});
    y.Document("30-12-00002", "2019-12-20", {{"201-01", "130-01", 100}});  // after the period's end
    y.Period("2019-01-01", "2019-11-30", 12);
    auto& c = qz::core::Ctx();
    c.AccountFrom = FullRangeFrom;
    c.AccountTo = FullRangeTo;
    c.YearClosingMode = true;
    auto& dm = y.OpenChart();
    {
        qz::test::ScriptedMessages m;
        m.ExpectContaining(MessageKind::WarningOk, "Jeżeli data DO jest różna od ostatniego dnia miesiąca");
        m.Expect(MessageKind::WarningOk, "Koniec zapisu BZ za rok : 2019",
                 "-Otwórz nowy rok : 2020\r-Otwórz i wczytaj dokument BO.\r-Kliknij w przycisk <ImportBZ> \raby "
                 "wczytać dane z bilansu zamknięcia bieżącego roku.");
        RunAccountAnalysisWithoutWindow(TrialBalance, &dm.cdsKontaT, c, false);
    }
    EXPECT_FALSE(c.YearClosingMode);
    qz::data::ClientDataSet bz;
    bz.LoadFromFile(y.year + "/BZ_2019.XML");
    std::string rows;
    for (bz.First(); !bz.Eof(); bz.Next())
        rows += bz.FieldByName("Konto").AsString() + "=" + bz.FieldByName("Liczba3").AsString() + "/" +
                bz.FieldByName("Liczba4").AsString() + ";";
    EXPECT_EQ(rows, "130-01=980/0;201-01=0/300;851-02=0/1000;");
    dm.CloseYearDataSets();

    // The next year: its opening-balance document reads the file.
    const std::string next = y.MakeYearFolder(2020);
    for (const char* a : {"130-01", "201-01", "851-02"}) {
        qz::db::Table t;
        t.Open(next, "Kontaqz.db");
        t.Append();
        t.SetField("SYMBOL", Value(std::string(a)));
        t.SetField("NAZWA", Value(std::string("Konto ") + a));
        t.Post();
    }
    y.Document(OpeningBalanceDocument, "2020-01-01", {}, 0, 0, next);
    c.CurrentYear = 2020;
    c.CurrentYearText = "2020";
    c.DataYearText = "2020";
    c.YearFolderPath = next;
    c.CurrentMonth = 1;
    auto& dm2 = qz::core::AppDataModule();
    dm2.OpenYearDataSets(next);
    ASSERT_TRUE(dm2.cdsNotyRejT.Locate("DOWOD", {Value(std::string(OpeningBalanceDocument))}));
    c.CurrentDocumentNumber = OpeningBalanceDocument;
    c.DocumentDate = "2020-01-01";
    c.DocumentGroupCode = 0;
    c.EntryLineCounter = 0;
    c.LastEntryId = 0;
    qz::test::ScriptedMessages m;
    m.ExpectContaining(MessageKind::InformationOk, "Program importuje zapisy z BZ poprzedniego roku.");
    auto d = qz::documents::DocumentData::Of(dm2);
    const auto r = qz::documents::ImportOpeningBalance(d, y.company, 2020);
    EXPECT_EQ(r.imported, 3);
    // The opening-balance document's save stores them.
    ASSERT_TRUE(qz::core::ApplyUnitAndReport({&dm2.cdsNotyT, &dm2.cdsKontaT}));
    std::string entries;
    qz::db::Table t;
    t.Open(next, "Notyqz.db");
    t.ForEachRow([&](const std::vector<Value>& v) {
        entries += v[4].AsString() + "/" + v[5].AsString() + "=" + v[6].AsString() + ";";
    });
    EXPECT_EQ(entries, "130-01/=980;/201-01=300;/851-02=1000;");
}

// A December run narrower than the whole chart (one account's turnovers, a
// contractor's) leaves the year's closing balances as they are; with the closing
// flag set it says that the file needs the whole chart and clears the flag.
TEST(YearClosing, ANarrowRunNeverWritesTheClosingBalances) {
    qz::test::EnsureApplication();
    qz::test::AnalysisYear y;
    y.Account("130-01", "Bank");
    y.Account("851-02", "Fundusz");
    y.Document(OpeningBalanceDocument, "2019-01-01", {{"130-01", "851-02", 1000}});
    y.Period("2019-01-01", "2019-12-31", 12);
    const std::string path = y.year + "/BZ_2019.XML";
    WriteClosingBalanceFile(path, {{"130-01", 1000, 0}, {"851-02", 0, 1000}});
    const std::string before = ReadAll(path);
    auto& c = qz::core::Ctx();
    auto& dm = y.OpenChart();
    for (int mode : {AnalyticalLedger, TrialBalance}) {
        SCOPED_TRACE(mode);
        c.AccountFrom = "130-01";
        c.AccountTo = "130-01";
        c.YearClosingMode = true;
        qz::test::ScriptedMessages m;
        m.Expect(MessageKind::WarningOk, "Uwaga !",
                 "Zapis BZ wymaga wybrania wszystkich kont planu kont.\r-procedura zamknięcia roku nie została "
                 "wykonana.");
        RunAccountAnalysisWithoutWindow(mode, &dm.cdsKontaT, c, false);
        EXPECT_EQ(ReadAll(path), before);
        EXPECT_FALSE(c.YearClosingMode);
    }
    {
        SCOPED_TRACE("without the closing flag");
        c.YearClosingMode = false;
        qz::test::ScriptedMessages m;  // an ordinary narrowed run says nothing of closing
        RunAccountAnalysisWithoutWindow(TrialBalance, &dm.cdsKontaT, c, false);
        EXPECT_EQ(ReadAll(path), before);
    }
    dm.CloseYearDataSets();
}
