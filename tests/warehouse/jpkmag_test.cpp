// The JPK_MAG file (a golden file validated against the official schema, its
// cases and the refusals before anything is written), the hand-off file, the
// JPK_MAG command's period, and the exchange file of receipts for the
// bookkeeping program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include <QLineEdit>
#include <QPushButton>

#include "JpkMagSample.h"
#include "MagFixture.h"
#include "ToolsSupport.h"
#include "core/ExchangeFile.h"
#include "core/HandOff.h"
#include "platform/data/ClientDataSet.h"
#include "shared/DateRangeDialog.h"
#include "support/FaultWalk.h"
#include "support/Schemas.h"
#include "support/ScriptedUi.h"
#include "warehouse/MagExport.h"
#include "warehouse/MagJpk.h"
#include "warehouse/TJPK_MAG_O.h"
#include "support/DataFromBefore.h"

namespace fs = std::filesystem;
using namespace qz::warehouse;
using qz::db::Value;
using qz::test::Row;
using qz::test::WriteTable;

namespace {

// Validates against the official schema where its folder is at hand.
#define VALIDATE(file) EXPECT_EQ(qz::test::ValidateAgainstXsd("jpk_mag1", "Schemat_JPK_MAG(1)_v1-0.xsd", file), "")

// Builds one Magnag row from the few values the tests vary. The one date fills both DATAD and
// DATAR and lp fills both NRLP and NRLPDATA, so a test that needs them apart overwrites the field
// afterwards, as the exchange file test does with DATAR.
Row Header(const std::string& dowod, const std::string& datad, int ksiegn, const std::string& klient, double suma,
           const std::string& faktura, int lp) {
    return {{"NRLP", Value(lp)},          {"DOWOD", Value(dowod)},     {"DATAD", Value(datad)},
            {"DATAR", Value(datad)},      {"KSIEGN", Value(ksiegn)},   {"DSYMBOLKL", Value(klient)},
            {"SUMAD", Value(suma)},       {"DFAKTZ", Value(faktura)},  {"NRLPDATA", Value(lp)},
            {"TEKST", Value("Dostawa")}};
}
// Builds one Notym row; dowod is the only tie to its header, so it must repeat the header's number
// exactly. No line value is stored: the one in the file comes from quantity and price.
Row LineRow(int id, const std::string& dowod, int lp, const std::string& symbol, const std::string& name,
            const std::string& jm, double qty, double price, const std::string& data) {
    return {{"IDNOTY", Value(id)},   {"DOWOD", Value(dowod)}, {"LP", Value(lp)},       {"SYMBTOW", Value(symbol)},
            {"NAZWA", Value(name)},  {"JM", Value(jm)},       {"ILOSC", Value(qty)},   {"CENA", Value(price)},
            {"DATA", Value(data)}};
}

// Gives each test a 2019 year folder with a single contractor, ALFA. Magnag and Notym are left to
// the tests, and a symbol such as NIKT counts as an unknown contractor because no row here has it.
class JpkMag : public qz::test::MagFixture {
protected:
    // The base set-up comes first, since the folders and the shared context used below belong to
    // it. The year folder has to exist before a table is written into it.
    void SetUp() override {
        MagFixture::SetUp();
        UseWarehouse("WZOR", 2019, 1);
        year = Year("WZOR", 2019).string();
        fs::create_directories(year);
        // The name carries quotes, angle brackets and an ampersand on purpose. In the golden file
        // the brackets are escaped, while the quotes and the ampersand are dropped, which leaves
        // two spaces before "Syn".
        WriteTable(year, "Klienci.db",
                   {{{"SYMBOLKL", Value("ALFA")}, {"NAZWA1", Value("Hurtownia \"A\" <Nowa> & Syn")},
                     {"KOD", Value("34-500")}, {"MIASTO", Value("ZAKOPANE")}, {"ULICA", Value("Krupówki")},
                     {"NRDOM", Value("1")}}});
    }
    // Returns a fresh copy on each call, so a test may blank a field of it without touching
    // another test. The warehouse name holds characters special to XML, like the contractor's.
    JpkMagInput Input() const { return qz::test::JpkMagSample(Mag(), "Skład <Główny> & S-ka"); }
    std::string year;
};

}  // namespace

// Four headers go in and two come out: the opening balance (BO) and the receipt with KSIEGN 0 stay
// out of the file, which leaves one PZ and one WZ.
TEST_F(JpkMag, GoldenFileOfOneReceiptAndOneIssueValidates) {
    // A price of three decimals, stored before the store rule: the file rounds it to the grosz.
    std::optional<qz::test::DataFromBefore> old(std::in_place);
    // The booked receipt's 14.01 equals its written lines, 4.01 + 10. The issue names NIKT, who is
    // not among the contractors: that is reported but does not stop the file, and the recipient is
    // written as BRAK.
    WriteTable(year, "Magnag.db",
               {Header("00-00-00000-BO", "2019-01-01", 1, "", 0, "BO", 1),
                Header("20-01-00001-ZKP", "2019-01-10", 1, "ALFA", 14.01, "FV 1/2019", 2),
                Header("20-01-00002-ZKP", "2019-01-11", 0, "ALFA", 5, "FV 2/2019", 3),
                Header("10-01-00001-WZ", "2019-01-20", 1, "NIKT", 20, "WZ 1", 4)});
    WriteTable(year, "Notym.db",
               {LineRow(1, "20-01-00001-ZKP", 1, "T1", "Śruba <M8> & nakrętka", "szt", 3, 1.335, "2019-01-10"),
                LineRow(2, "20-01-00001-ZKP", 2, "T2", "Podkładka", "kg", 2.5, 4, "2019-01-10"),
                LineRow(3, "20-01-00001-ZKP", 3, "T3", "Gratis", "szt", 1, 0, "2019-01-10"),
                LineRow(4, "20-01-00002-ZKP", 1, "T1", "Śruba", "szt", 1, 5, "2019-01-11"),
                LineRow(5, "10-01-00001-WZ", 1, "T2", "Podkładka", "kg", 1, 20, "2019-01-20")});
    // Ends the old-data scope here, so that only the two table writes ran under it and the export
    // runs under the normal rules. The optional allows this without a nested block.
    old.reset();
    qz::test::RecordingMessages messages;
    qz::data::ClientDataSet mem("MemRejMAG");
    // The check grid's data set needs its fields before the export can add rows to it. Other tests
    // pass nullptr instead, as the grid is optional.
    DefineMemRejMag(mem);
    const JpkMagOutcome out = WriteJpkMagFile(Input(), &mem);
    ASSERT_TRUE(out.written) << messages.All();
    EXPECT_EQ(fs::path(out.path).filename().string(), "JPK_MAG_WZOR_2_20190101_20190131.xml");
    EXPECT_EQ(out.pzDocuments, 1);
    EXPECT_EQ(out.wzDocuments, 1);
    EXPECT_EQ(out.pzLines, 2) << "the zero-price line is left out";
    EXPECT_EQ(messages.Count("Uwaga - cena zerowa !"), 1);
    EXPECT_EQ(messages.Count("Brak danych kontrahenta o symbolu : NIKT"), 1);
    // Messages show the price with a decimal comma, while the file uses a point.
    EXPECT_EQ(messages.Count("cena 1,335"), 1) << "the price written rounded is reported";
    EXPECT_EQ(messages.Count("Utworzono plik JPK_MAG!"), 1);
    // The lines are T1 and T2 of the receipt and T2 of the issue; the zero-price line gets no row
    // here either.
    EXPECT_EQ(mem.RecordCount(), 5) << "two documents and three lines in the check grid";

    // The comparison is byte for byte, so the CRLF line ends, the two-space indents and the number
    // format all count: trailing zeros are dropped (10, 4, 2.5) and amounts have at most two
    // decimals. It also relies on the set-up giving a fixed creation time instead of the clock's.
    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "<JPK xmlns=\"http://jpk.mf.gov.pl/wzor/2016/03/09/03093/\" \r\n"
        "xmlns:etd=\"http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2016/01/25/eD/DefinicjeTypy/\">\r\n"
        "<Naglowek>\r\n"
        "  <KodFormularza kodSystemowy=\"JPK_MAG (1)\" wersjaSchemy=\"1-0\">JPK_MAG</KodFormularza>\r\n"
        "  <WariantFormularza>1</WariantFormularza>\r\n"
        "  <CelZlozenia>1</CelZlozenia>\r\n"
        "  <DataWytworzeniaJPK>2019-02-10T12:00:00</DataWytworzeniaJPK>\r\n"
        "  <DataOd>2019-01-01</DataOd>\r\n"
        "  <DataDo>2019-01-31</DataDo>\r\n"
        "  <DomyslnyKodWaluty>PLN</DomyslnyKodWaluty>\r\n"
        "  <KodUrzedu>1206</KodUrzedu>\r\n"
        "</Naglowek>\r\n"
        "<Podmiot1>\r\n"
        "<IdentyfikatorPodmiotu>\r\n"
        "  <etd:NIP>5260250274</etd:NIP>\r\n"
        "  <etd:PelnaNazwa>Firma Testowa</etd:PelnaNazwa>\r\n"
        "</IdentyfikatorPodmiotu>\r\n"
        "<AdresPodmiotu>\r\n"
        "  <etd:KodKraju>PL</etd:KodKraju>\r\n"
        "  <etd:Wojewodztwo>MAŁOPOLSKIE</etd:Wojewodztwo>\r\n"
        "  <etd:Powiat>tatrzański</etd:Powiat>\r\n"
        "  <etd:Gmina>Zakopane</etd:Gmina>\r\n"
        "  <etd:NrDomu>5</etd:NrDomu>\r\n"
        "  <etd:Miejscowosc>Zakopane</etd:Miejscowosc>\r\n"
        "  <etd:KodPocztowy>34-500</etd:KodPocztowy>\r\n"
        "  <etd:Poczta>Zakopane</etd:Poczta>\r\n"
        "</AdresPodmiotu>\r\n"
        "</Podmiot1>\r\n"
        "<Magazyn>Skład &lt;Główny&gt;  S-ka</Magazyn>\r\n"
        "<PZ>\r\n"
        "<PZWartosc>\r\n"
        "  <NumerPZ>FV 1/2019</NumerPZ>\r\n"
        "  <DataPZ>2019-01-10</DataPZ>\r\n"
        "  <WartoscPZ>14.01</WartoscPZ>\r\n"
        "  <DataOtrzymaniaPZ>2019-01-10</DataOtrzymaniaPZ>\r\n"
        "  <Dostawca>Hurtownia A &lt;Nowa&gt;  Syn</Dostawca>\r\n"
        "</PZWartosc>\r\n"
        "<PZWiersz>\r\n"
        "  <Numer2PZ>FV 1/2019</Numer2PZ>\r\n"
        "  <KodTowaruPZ>T1</KodTowaruPZ>\r\n"
        "  <NazwaTowaruPZ>Śruba &lt;M8&gt;  nakrętka</NazwaTowaruPZ>\r\n"
        "  <IloscPrzyjetaPZ>3</IloscPrzyjetaPZ>\r\n"
        "  <JednostkaMiaryPZ>szt</JednostkaMiaryPZ>\r\n"
        "  <CenaJednPZ>1.34</CenaJednPZ>\r\n"
        "  <WartoscPozycjiPZ>4.01</WartoscPozycjiPZ>\r\n"
        "</PZWiersz>\r\n"
        "<PZWiersz>\r\n"
        "  <Numer2PZ>FV 1/2019</Numer2PZ>\r\n"
        "  <KodTowaruPZ>T2</KodTowaruPZ>\r\n"
        "  <NazwaTowaruPZ>Podkładka</NazwaTowaruPZ>\r\n"
        "  <IloscPrzyjetaPZ>2.5</IloscPrzyjetaPZ>\r\n"
        "  <JednostkaMiaryPZ>kg</JednostkaMiaryPZ>\r\n"
        "  <CenaJednPZ>4</CenaJednPZ>\r\n"
        "  <WartoscPozycjiPZ>10</WartoscPozycjiPZ>\r\n"
        "</PZWiersz>\r\n"
        "<PZCtrl>\r\n"
        "  <LiczbaPZ>1</LiczbaPZ>\r\n"
        "  <SumaPZ>14.01</SumaPZ>\r\n"
        "</PZCtrl>\r\n"
        "</PZ>\r\n"
        "<WZ>\r\n"
        "<WZWartosc>\r\n"
        "  <NumerWZ>WZ 1</NumerWZ>\r\n"
        "  <DataWZ>2019-01-20</DataWZ>\r\n"
        "  <WartoscWZ>20</WartoscWZ>\r\n"
        "  <DataWydaniaWZ>2019-01-20</DataWydaniaWZ>\r\n"
        "  <OdbiorcaWZ>BRAK</OdbiorcaWZ>\r\n"
        "</WZWartosc>\r\n"
        "<WZWiersz>\r\n"
        "  <Numer2WZ>WZ 1</Numer2WZ>\r\n"
        "  <KodTowaruWZ>T2</KodTowaruWZ>\r\n"
        "  <NazwaTowaruWZ>Podkładka</NazwaTowaruWZ>\r\n"
        "  <IloscWydanaWZ>1</IloscWydanaWZ>\r\n"
        "  <JednostkaMiaryWZ>kg</JednostkaMiaryWZ>\r\n"
        "  <CenaJednWZ>20</CenaJednWZ>\r\n"
        "  <WartoscPozycjiWZ>20</WartoscPozycjiWZ>\r\n"
        "</WZWiersz>\r\n"
        "<WZCtrl>\r\n"
        "  <LiczbaWZ>1</LiczbaWZ>\r\n"
        "  <SumaWZ>20</SumaWZ>\r\n"
        "</WZCtrl>\r\n"
        "</WZ>\r\n"
        "</JPK>\r\n";
    EXPECT_EQ(qz::test::ReadWhole(out.path), expected);
    // The comparison above pins the text; this checks that the pinned text itself meets the
    // schema, which matters when the golden string is edited.
    VALIDATE(out.path);
}

// The only receipt has KSIEGN 0, so both registers are empty. The outcome still counts as written
// and the file exists, but the operator gets the three "no data" messages in place of the usual
// "created" one.
TEST_F(JpkMag, NoBookedDocumentsGiveHeaderSubjectAndWarehouseOnly) {
    WriteTable(year, "Magnag.db", {Header("20-01-00001-ZKP", "2019-01-10", 0, "ALFA", 5, "FV 1", 1)});
    WriteTable(year, "Notym.db", {});
    qz::test::RecordingMessages messages;
    const JpkMagOutcome out = WriteJpkMagFile(Input(), nullptr);
    ASSERT_TRUE(out.written) << messages.All();
    EXPECT_EQ(messages.Count("Brak danych w rejestrze PZ-ZAKUPÓW"), 1);
    EXPECT_EQ(messages.Count("Brak danych w rejestrze WZ -SPRZEDAŻY"), 1);
    EXPECT_EQ(messages.Count("Brak danych w rejestrach w okresie "), 1);
    EXPECT_EQ(messages.Count("Utworzono plik"), 0);
    const std::string text = qz::test::ReadWhole(out.path);
    // The tags must follow each other directly: an empty register leaves out its whole section,
    // control totals included, and does not write one with a count of 0.
    EXPECT_NE(text.find("</Podmiot1>\r\n<Magazyn>"), std::string::npos);
    EXPECT_NE(text.find("</Magazyn>\r\n</JPK>\r\n"), std::string::npos);
    VALIDATE(out.path);
}

// The two faults are independent and both must be named in one run, with a single refusal message.
// The receipt fails because its zero-price line is left out, which leaves the section without
// lines.
TEST_F(JpkMag, WhatTheSchemaRefusesIsNamedAndNothingIsWritten) {
    // A receipt whose only line has price 0 (a PZ section needs a line), and an
    // issue whose line has no unit.
    WriteTable(year, "Magnag.db", {Header("20-01-00001-ZKP", "2019-01-10", 1, "ALFA", 5, "FV 1", 1),
                                   Header("10-01-00001-WZ", "2019-01-12", 1, "ALFA", 5, "WZ 1", 2)});
    WriteTable(year, "Notym.db", {LineRow(1, "20-01-00001-ZKP", 1, "T1", "Śruba", "szt", 1, 0, "2019-01-10"),
                                  LineRow(2, "10-01-00001-WZ", 1, "T1", "Śruba", "", 1, 5, "2019-01-12")});
    // This is the name the export would use for this input and period, so the old content put here
    // would be overwritten if the refusal came too late.
    const std::string file = (Mag() / "-PARAM-" / "JPK" / "JPK_MAG_WZOR_2_20190101_20190131.xml").string();
    fs::create_directories(fs::path(file).parent_path());
    { std::ofstream(file) << "old"; }
    qz::test::RecordingMessages messages;
    const JpkMagOutcome out = WriteJpkMagFile(Input(), nullptr);
    EXPECT_FALSE(out.written);
    ASSERT_EQ(messages.Count("nie został utworzony"), 1) << messages.All();
    EXPECT_EQ(messages.Count("Sekcja PZ"), 1);
    EXPECT_EQ(messages.Count("pusta jednostka miary"), 1);
    EXPECT_EQ(messages.Count("Utworzono plik"), 0);
    EXPECT_EQ(qz::test::ReadWhole(file), "old") << "the previous file stays";
}

// The largest price is written exactly; a document's value or a line's value
// that the file cannot hold exactly (stored before the store rule) refuses the
// file naming the document, and nothing is said created.
TEST_F(JpkMag, AValueTheFileCannotHoldExactlyRefusesItNamingTheDocument) {
    // Fifteen significant digits are as many as a double is sure to give back unchanged in
    // decimal, so this price still prints to the exact grosz.
    const double price = 9999999999999.99;
    // The quantity pushes the value past that limit. Near 1e17 neighbouring doubles lie 16 apart,
    // so 9999999999999.99 x 10000 is held as 99999999999999904 and not as ...900, which is the
    // figure the second message shows.
    const struct {
        const char* what;
        double quantity;
        const char* named;  // nullptr: written
    } cases[] = {
        {"once", 1, nullptr},
        {"ten thousand times", 10000, "Dowód 20-01-00001-ZKP : wartość 99 999 999 999 999 904,00 poza zakresem pliku"},
        {"a billion times", 1e9, "Dowód 20-01-00001-ZKP poz. 1 : wartość pozycji"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // The block ends the old-data scope before the export runs. SUMAD is given the same
            // product as the single line, so the header and its line agree.
            qz::test::DataFromBefore old;
            WriteTable(year, "Magnag.db",
                       {Header("20-01-00001-ZKP", "2019-01-10", 1, "ALFA", price * c.quantity, "FV 1/2019", 1)});
            WriteTable(year, "Notym.db",
                       {LineRow(1, "20-01-00001-ZKP", 1, "T1", "Śruba", "szt", c.quantity, price, "2019-01-10")});
        }
        // The first case does write a file. Without this removal it would still be there in the
        // next cases and the check that no file exists would fail. The export has to create the
        // folder again itself.
        fs::remove_all(Mag() / "-PARAM-" / "JPK");
        qz::test::RecordingMessages messages;
        const JpkMagOutcome out = WriteJpkMagFile(Input(), nullptr);
        EXPECT_EQ(out.written, c.named == nullptr) << messages.All();
        if (c.named) {
            EXPECT_EQ(messages.Count("nie został utworzony"), 1) << messages.All();
            EXPECT_EQ(messages.Count(c.named), 1) << messages.All();
            EXPECT_EQ(messages.Count("Utworzono plik"), 0);
            EXPECT_FALSE(fs::exists(Mag() / "-PARAM-" / "JPK" / "JPK_MAG_WZOR_2_20190101_20190131.xml"));
        } else {
            const std::string file = qz::test::ReadWhole(out.path);
            // With one line of quantity 1 the same figure must appear exactly in the document
            // value, the line value and the control total.
            EXPECT_NE(file.find("<WartoscPZ>9999999999999.99</WartoscPZ>"), std::string::npos);
            EXPECT_NE(file.find("<WartoscPozycjiPZ>9999999999999.99</WartoscPozycjiPZ>"), std::string::npos);
            EXPECT_NE(file.find("<SumaPZ>9999999999999.99</SumaPZ>"), std::string::npos);
            VALIDATE(out.path);
        }
    }
}

// Missing company data send the operator to the warehouse program's own page.
TEST_F(JpkMag, MissingCompanyDataNameTheWarehousePageToFillThem) {
    qz::test::RecordingMessages messages;
    JpkMagInput in = Input();
    // One blank field is enough to refuse the file; the message lists it by its Polish label and
    // then the page where it is filled in.
    in.subject.houseNo.clear();
    EXPECT_FALSE(WriteJpkMagFile(in, nullptr).written);
    EXPECT_EQ(messages.Count("- Numer domu"), 1) << messages.All();
    EXPECT_EQ(messages.Count("- Na stronie OBSŁUGA Varororu -> Edytuj -> Dane adresowe"), 1) << messages.All();
    EXPECT_EQ(messages.Count("zakładce Firma"), 0);
}

// The steps share one context and one set of tables, so their order matters: refusal without user
// data, a good file read back, refusal of a bad character, then the command with a period outside
// the year.
TEST_F(JpkMag, HandOffFileReadsBackAndAPeriodOutsideTheYearDoesNothing) {
    auto& c = qz::warehouse::Mag();
    c.CompanyName1 = "Firma";
    c.CompanyName2 = "Testowa";
    c.DateFrom = "2019-01-01";
    c.DateTo = "2019-01-31";
    c.JpkKind = 6;
    // Looked up by the postcode: the voivodeship expected below is in this table and not in the
    // Maguzytk row.
    WriteTable(year, "Miastau.db",
               {{{"KOD", Value("34-500")}, {"POCZTA", Value("Zakopane")}, {"WOJEW", Value("MAŁOPOLSKIE")},
                 {"POWIAT", Value("tatrzański")}}});
    const std::string system = (Mag() / "SYSTEM").string();
    fs::create_directories(system);
    {
        // This has to come before Maguzytk is written, since the missing row for the warehouse
        // folder is what makes the call refuse.
        qz::test::RecordingMessages messages;
        EXPECT_FALSE(WriteWarehouseAddInParameters());
        EXPECT_EQ(messages.Count("Brak danych użytkownika."), 1);
    }
    // FOLDER matches the warehouse opened in SetUp. The tax number is stored with dashes, and the
    // file is expected to carry the digits alone.
    WriteTable(system, "Maguzytk.db",
               {{{"FOLDER", Value("WZOR")}, {"NIP", Value("526-025-02-74")}, {"KOD", Value("34-500")},
                 {"GMINA", Value("Zakopane")}, {"KodusVAT", Value("1206")}, {"MIASTO", Value("Zakopane")}}});
    ASSERT_TRUE(WriteWarehouseAddInParameters());
    qz::data::ClientDataSet dll("cdsDll");
    ASSERT_TRUE(qz::core::ReadHandOffFile(dll, c.ParamFolderPath));
    // The two parts of the company name are joined with one space.
    EXPECT_EQ(dll.FieldByName("NAZWAU").AsString(), "Firma Testowa");
    EXPECT_EQ(dll.FieldByName("KODP").AsString(), "34-500");
    EXPECT_EQ(dll.FieldByName("POCZTAU").AsString(), "Zakopane");
    EXPECT_EQ(dll.FieldByName("WOJEWU").AsString(), "MAŁOPOLSKIE");
    EXPECT_EQ(dll.FieldByName("NipBezPar").AsString(), "5260250274");
    EXPECT_EQ(dll.FieldByName("Zprogramu").AsString(), "MAG");
    EXPECT_EQ(dll.FieldByName("NrJPK").AsInteger(), 6);
    // Besides writing the file, the call leaves the company's postcode in the shared context.
    EXPECT_EQ(c.CompanyPostcode, "34-500");
    // A company value the file cannot carry is refused naming the field in Polish
    // first (the engine's text may follow); no file is left.
    {
        // XML 1.0 does not allow the control character 0x01, even escaped.
        c.CompanyName1 = "Firma\x01";
        qz::test::RecordingMessages messages;
        EXPECT_FALSE(WriteWarehouseAddInParameters());
        ASSERT_EQ(messages.Count("Pole \"Nazwa firmy\" danych firmy zawiera znak,\rktórego nie można zapisać w pliku "
                                 "Par_dll.XML.\r\r- Na stronie OBSŁUGA Varororu"),
                  1);
        // The successful call above had left a file here, so the refusal must also remove the
        // earlier one; otherwise old company data could be picked up as current.
        EXPECT_FALSE(fs::exists(qz::core::HandOffPath(c.ParamFolderPath)));
        c.CompanyName1 = "Firma";
        // With the name restored the same call succeeds, so a refusal leaves nothing behind that
        // blocks the next attempt.
        ASSERT_TRUE(WriteWarehouseAddInParameters());
    }

    // The JPK command: a period from December of the year before does nothing after the dialog.
    fs::remove(qz::core::HandOffPath(c.ParamFolderPath));
    // These settings decide how the typed dates are read, so they must match the year-month-day
    // text entered in the dialog below.
    c.DateOrderIsYmd = true;
    c.DateSeparator = "-";
    qz::test::ScriptedMessages messages;
    messages.AnswerYes(qz::ui::MessageKind::InformationYesNo);
    qz::test::ScriptedDialogs dialogs;
    // The lambda plays the operator once the dialog opens. The cast to a reference throws if
    // another kind of form appears, so a wrong dialog cannot pass unnoticed.
    dialogs.ExpectForm("TDataQueryDlgM", [](QDialog& d) {
        auto& q = dynamic_cast<qz::shared::DateQueryDialog&>(d);
        q.FromEdit()->setText("2018-12-01");
        q.ToEdit()->setText("2019-01-31");
        q.OkBtn()->click();
        return q.result();
    });
    // The callback stands for showing the next form. The flag staying false, with no hand-off file
    // on disk, shows that the command stopped right after the dialog, before either step.
    bool shown = false;
    JpkMagCommand([&] { shown = true; });
    EXPECT_FALSE(shown);
    EXPECT_FALSE(fs::exists(qz::core::HandOffPath(c.ParamFolderPath)));
}

// The file saved by the form's "&Wykonaj" over an older one of its name, with each
// sync, link and rename of the save failing once or from then on, or the program
// killed there: the name holds the older file or the new one whole, never none,
// and the next save leaves nothing beside it.
TEST_F(JpkMag, AFileSavedOverAnOlderOneIsNeverLeftWithoutIt) {
    // One booked receipt whose 5 equals 2 x 2.5, so the export has no reason of its own to refuse
    // and a failure comes from the disturbed save.
    WriteTable(year, "Magnag.db", {Header("20-01-00001-ZKP", "2019-01-10", 1, "ALFA", 5, "FV 1/2019", 1)});
    WriteTable(year, "Notym.db", {LineRow(1, "20-01-00001-ZKP", 1, "T1", "Śruba", "szt", 2, 2.5, "2019-01-10")});
    auto& c = qz::warehouse::Mag();
    c.DateFrom = "2019-01-01";
    c.DateTo = "2019-01-31";
    c.JpkKind = 6;
    c.NipDigits = "5260250274";
    c.CompanyShortName = "Skład";
    // The older text differs from what the export writes, so a look at the file tells which of the
    // two it holds.
    const std::string name = "/JPK/JPK_MAG_WZOR_1_20190101_20190131.xml", older = "<JPK>poprzedni plik</JPK>\r\n";
    qz::test::ExpectOlderOrNewUnderEachName(
        {[&](const std::string& root) {
             // The context is pointed at the given root first, because the form takes no path: it
             // finds the hand-off file and the output folder through this setting.
             c.ParamFolderPath = root;
             qz::core::WriteHandOffRecord(
                 qz::core::HandOffPath(root), qz::core::HandOffLayout::Warehouse, [](qz::data::ClientDataSet& ds) {
                     for (const auto& [field, value] : std::vector<std::pair<const char*, const char*>>{
                              {"NAZWAU", "Firma Testowa"}, {"Zprogramu", "MAG"},       {"Rozsz", ".MRQ"},
                              {"KodusVAT", "1206"},        {"WOJEWU", "MAŁOPOLSKIE"}, {"POWIATU", "tatrzański"},
                              {"Gmina", "Zakopane"},       {"Nrdom", "5"},            {"Miejsc", "Zakopane"},
                              {"KODP", "34-500"},          {"POCZTAU", "Zakopane"}})
                         ds.FieldByName(field).SetValue(value);
                     // Set apart from the pairs above because it is a number and they are texts.
                     ds.FieldByName("NrJPK").SetValue(6);
                 });
             fs::create_directories(root + "/JPK");
             std::ofstream(root + name, std::ios::binary) << older;
         },
         [](const std::string&) {
             // A new form is built for each save, after the hand-off file is in place, so nothing
             // carries over from an interrupted one. The first button prepares the data and must
             // come before the second.
             TJPK_MAG_O form;
             form.UtworzBtn->click();
             form.WykonajBtn->click();
         },
         [&](const std::string& root) { return std::vector<std::string>{root + name}; }, {older},
         "Nie można zapisać pliku", "bez zmian", "nie tworzą pary"});
}

// ---- Exchange file ----------------------------------------------------------------------------

TEST(ExchangeFile, RealIntegerPartAndValues) {
    // A value a hair below a whole number counts as that number; plain truncation would give
    // 12344. This matters for amounts multiplied by 100, where the double product may fall just
    // short and lose a grosz.
    EXPECT_EQ(qz::core::RealIntegerPart(12344.999999), 12345);
    // Negative values go towards zero here, to -7 and not down to -8; likewise -0.4 below gives 0
    // and not -1.
    EXPECT_EQ(qz::core::RealIntegerPart(-7.25), -7);
    EXPECT_EQ(qz::core::RealIntegerPart(1234.56 * 100), 123456);
    EXPECT_EQ(qz::core::RealIntegerPart(-0.4), 0);
    // A semicolon becomes a comma, and a CRLF pair becomes one space, not two, just like a single
    // line feed.
    EXPECT_EQ(qz::core::ExchangeValue("A;B\r\nC\nD"), "A,B C D");
}

TEST_F(JpkMag, ReceiptsExchangeFileGoldenBytes) {
    auto& c = qz::warehouse::Mag();
    c.CompanyNip = "123-456-78-90";
    c.CompanyPostcode = "00-001";
    c.CompanyCity = "Warszawa";
    c.DateFrom = "2019-03-01";
    c.DateTo = "2019-03-05";
    WriteTable(year, "Miastau.db", {{{"KOD", Value("34-500")}, {"POCZTA", Value("ZAKOPANE")}}});
    // The first receipt lies on the last day of the period. The rows after it each differ in one
    // respect: an unknown contractor, KSIEGN 0, an issue instead of a receipt, and a date one day
    // past the end.
    Row receipt = Header("20-01-00001-ZKP", "2019-03-05", 1, "ALFA", 0, "FV 7", 1);
    // Made different from DATAD so that swapping the two dates would change the bytes.
    receipt["DATAR"] = Value("2019-03-04");
    receipt["TEKST"] = Value("A;B");
    // The amounts cover a negative value, one below half a grosz (0.004), and one whose product
    // with 100 must come out as 123456.
    receipt["D1NETTO22"] = Value(-10.0);
    receipt["D1VAT22"] = Value(0.004);
    receipt["D1NETTO07"] = Value(1234.56);
    Row unknown = Header("20-03-00002-ZKP", "2019-03-02", 1, "NIKT", 0, "FV 8", 2);
    unknown["D1NETTOZW"] = Value(1.0);
    WriteTable(year, "Magnag.db",
               {receipt, unknown, Header("20-03-00003-ZKP", "2019-03-03", 0, "ALFA", 0, "FV 9", 3),
                Header("10-03-00001-WZ", "2019-03-03", 1, "ALFA", 0, "WZ", 4),
                Header("20-03-00004-ZKP", "2019-03-06", 1, "ALFA", 0, "FV 10", 5)});
    // Replaces the contractor table from SetUp. The Polish letters in the short name make the
    // file's text encoding part of the byte comparison.
    WriteTable(year, "Klienci.db",
               {{{"SYMBOLKL", Value("ALFA")}, {"NIP", Value("111")}, {"NAZWASKR", Value("Łódź")}, {"KOD", Value("34-500")}}});
    // The data sets below are handed pointers to these tables, so the tables are declared first:
    // locals are destroyed in reverse order, and the tables outlive their users.
    qz::db::Table h, k;
    h.Open(year, "Magnag.db");
    k.Open(year, "Klienci.db");
    qz::data::ClientDataSet headers("cdsKPRnagT"), contractors("cdsKlienciT");
    headers.SetTable(&h);
    headers.Open();
    contractors.SetTable(&k);
    contractors.Open();
    const std::string path = (folder.Path() / "WZOR_M_IMP.TXT").string();
    qz::test::RecordingMessages messages;
    ASSERT_TRUE(ExportReceiptsToFile(path, headers, contractors));
    EXPECT_EQ(messages.Count("Brak danych kontrahenta o symbolu : NIKT"), 1);
    EXPECT_EQ(messages.Count("należy importować z programu QZ."), 1);
    // The same file is read back by the bookkeeping program's suite import in its tests.
    const std::string expected = qz::test::ReadWhole(std::string(QZ_FIXTURES_DIR) + "/warehouse/WZOR_M_IMP.TXT");
    // Guards the comparison below: if the fixture read as empty, an empty export would match it.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(qz::test::ReadWhole(path), expected);
}
