// Contractors brought in from outside: the CSV import window TImpKontrahHO (cutting,
// schemes, conversion, writing) and the import from another contractor table.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <filesystem>
#include <fstream>

#include "ContractorYear.h"
#include "companies/Contractors.h"
#include "core/DataModule.h"
#include "core/Tables.h"
#include "platform/os/Text.h"
#include "shared/ContractorImport.h"
#include "shared/ContractorRegister.h"
#include "shared/CsvSplit.h"
#include "shared/TImpKontrahHO.h"
#include "support/QtApp.h"
#include "support/ScriptedUi.h"

using namespace qz::shared;
using qz::db::Value;
using qz::test::ContractorYear;
using qz::test::Row;
using qz::ui::MessageKind;

namespace {

void WriteBytes(const std::filesystem::path& p, const std::string& bytes) {
    std::filesystem::create_directories(p.parent_path());
    // Binary mode, so that CR LF and Windows-1250 bytes reach the file as given. The stream is a
    // temporary and closes at the end of the statement, so the file is complete when a window
    // reads it.
    std::ofstream(p, std::ios::binary) << bytes;
}

// Messages of one cutting: the search notice, (the not-found notice), the hint.
void ExpectCutting(qz::test::ScriptedMessages& m, bool found) {
    // Scripted after the window is built and before it is shown, as the cutting starts with
    // show().
    m.ExpectContaining(MessageKind::WarningOk, "Program szuka w pierwszym wierszu znaku oddzielającego pola.");
    if (!found) m.ExpectContaining(MessageKind::WarningOk, "Program nie znalazl znaku oddzielającego pola.");
    m.Expect(MessageKind::WarningOk, "Uwaga !", "Usuń zbędne zapisy oraz zapisy odbiegające od schematu.");
}

Row Contractor(const std::string& symbol) {
    return {{"SYMBOLKL", Value(symbol)}, {"NAZWASKR", Value("FIRMA " + symbol)}, {"NIP", Value(symbol)},
            {"MIASTO", Value("RADOM")}};
}

// The CSV import over the year `y` as the contractors' window sets it up: the
// program's -PARAM- folder, the company's and the year's folders, the data
// module's contractors written to their table.
CsvImportSetup SetupOver(const ContractorYear& y) {
    CsvImportSetup setup;
    setup.paramFolder = (y.root.Path() / "RQ" / "-PARAM-").string();
    // Taken from the global context, and the data set below from the global data module, so both
    // must belong to `y` at the time of the call. The setup only points to the data set, which has
    // to outlive the window.
    setup.companyFolder = qz::core::Ctx().CompanyDataPath;
    setup.yearFolder = y.year;
    setup.contractors = &qz::core::AppDataModule().cdsKlienciT;
    setup.apply = [](qz::data::ClientDataSet& ds) { return qz::core::ApplyAndReport(ds, qz::core::files::Contractors); };
    return setup;
}

}  // namespace

TEST(ContractorCsv, CuttingThroughTheWindow) {
    qz::test::EnsureApplication();
    qz::test::TempFolder tmp;
    // Of the 300 x's 55 are left after the cutting, and the fields behind them keep their places.
    const std::string longField(300, 'x');
    struct Case {
        const char* name;
        std::string text;
        char sep;
        std::size_t rows;
        std::vector<std::tuple<int, int, std::string>> cells;  // row, column (0-based), text
        bool oneLine = false;
    };
    // Only the first line decides the separator, and five semicolons are enough: they win over six
    // commas, while four give no separator even if the next line has six. The first line also sets
    // the number of fields. A record with fewer takes in the next line, so K1;123;Firma and
    // cd;X;Y;Z become one record of six; the last record of a file is filled up with empty fields
    // instead.
    const std::vector<Case> cases = {
        {"four semicolons, six commas", "a;b;c;d,1,2,3,4,5,6\nx,1,2,3,4,5,6\n", ',', 2, {{0, 0, "a;b;c;d"}, {0, 6, "6"}}},
        {"five semicolons win", "1;2;3;4;5;x,y,z,w,v,u,t\n", ';', 1, {{0, 5, "x,y,z,w,v,u,t"}}, true},
        {"four in the first line only", "a;b;c;d;e\n1;2;3;4;5;6;7\n", 0, 0, {}},
        {"wrapped record", "S;N;A;B;C;D\nK1;123;Firma \ncd;X;Y;Z\n", ';', 2, {{1, 2, "Firma cd"}, {1, 5, "Z"}}},
        {"one-character last field", "a;b;c;d;e;f\n1;2;3;4;5;Z\n", ';', 2, {{1, 5, "Z"}}},
        {"line over 255 characters", "a;b;c;d;e;f\nK;" + longField + ";3;4;5;LAST\n", ';', 2,
         {{1, 1, std::string(55, 'x')}, {1, 5, "LAST"}}},
        {"short last record", "a;b;c;d;e;f\n1;2;3;4;5;6\n7;8\n", ';', 3, {{2, 0, "7"}, {2, 1, "8"}, {2, 2, ""}}},
        {"blanks", "  lead;two   blanks;   ;d;e;f\n1;2;3;4;5;6\n", ';', 2, {{0, 0, "lead"}, {0, 1, "two blanks"}, {0, 2, ""}}},
        {"quoted separators", "\"a;b\";c;d;e;f;g\n\"x;y\";1;2;3;4;5\n", ';', 2, {{1, 0, "x;y"}, {1, 1, "1"}}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qz::test::ScriptedMessages messages;
        qz::test::ScriptedDialogs dialogs;
        const auto file = tmp.Path() / ("case" + std::to_string(++n) + ".csv");
        WriteBytes(file, c.text);
        // The constructor asks for the file, so the answer has to be waiting before the window is
        // built.
        dialogs.ExpectOpenFile(file.string());
        // A file of one line is reported as holding no data, already during construction, yet it
        // is still cut and gives one row.
        if (c.oneLine) messages.ExpectContaining(MessageKind::WarningOk, "Brak danych.\r-Brak zapisów w wybranym pliku.");
        CsvImportSetup setup;
        setup.paramFolder = (tmp.Path() / "RQ" / "-PARAM-").string();
        setup.companyFolder = tmp.Path().string();
        TImpKontrahHO window(setup);
        ASSERT_FALSE(window.CancelledAtCreation());
        EXPECT_EQ(dialogs.FileRequests().at(0).filter, "Nazwa pliku|*.csv");
        EXPECT_EQ(dialogs.FileRequests().at(0).fileName, "*.CSV");
        ExpectCutting(messages, c.sep != 0);
        window.show();
        EXPECT_EQ(window.Separator(), c.sep);
        ASSERT_EQ(window.Columns().size(), c.rows);
        EXPECT_EQ(window.ColumnsGrid->rowCount(), int(c.rows));
        // Blanks at the ends of a field go and a run of them inside becomes one; a separator
        // between quotes belongs to the text, so "x;y" stays one field.
        for (const auto& [row, col, text] : c.cells) EXPECT_EQ(window.Columns()[row][col], text) << row << "/" << col;
    }
}

// The choice lists, box by box, the column each field is read from, counted from 1; 0 in the
// fourth place leaves that field empty. The last two boxes both take column 7, from which the
// conversion works out the house number and the flat number.
TEST(ContractorCsv, ConversionRules) {
    // Columns: 1 symbol, 2 NIP, 3 name, 4 postal code, 5 town, 6 street, 7 number.
    CsvColumnChoice choice{1, 2, 3, 0, 4, 5, 6, 7, 7};
    struct Case {
        std::vector<std::string> cols;
        CsvContractorRow expected;
    };
    const std::vector<Case> cases = {
        {{"ab", "123-456-78-90", "Łąka", "00-950", "00-950 Warszawa", "ul. Długa 12/3", "ul. Długa 12/3"},
         {"AB---", "1234567890", "ŁĄKA", "", "00-950", "WARSZAWA", "DŁUGA 12/3", "12", "3"}},
        {{"Źdźbło & \"syn\";", "de 123 456 789", "x", "34500", "", "Długa 12 m 3", "Długa 12 m 3"},
         {"ZDZBLOSYN", "DE123456789", "X", "", "34-500", "ZAKOPANE", "DŁUGA 12 M 3", "12", "3"}},
        {{"k-1", "", "", "", "Kraków", "ULICZNA 7", "Długa 12m3"},
         {"K-1--", "", "", "", "34-500", "KRAKÓW", "ULICZNA 7", "12", "3"}},
        {{"", "", "", "00-95-0", "", "UL Polna", "Polna 12 A"},
         {"", "", "", "", "34-500", "ZAKOPANE", "POLNA", "12 A", ""}},
    };
    for (const auto& c : cases) {
        const CsvContractorRow r = ConvertCsvRecord(c.cols, choice);
        SCOPED_TRACE(c.cols[0] + " / " + c.cols[5]);
        // The symbol is upper-cased, Polish letters lose their marks, blanks and signs other than
        // '-' are dropped, and a short one is filled up with '-' to five characters: ab gives
        // AB---, k-1 gives K-1--. An empty symbol stays empty.
        EXPECT_EQ(r.symbol, c.expected.symbol);
        // Dashes and blanks go, the country prefix stays: "de 123 456 789" gives DE123456789.
        EXPECT_EQ(r.nip, c.expected.nip);
        EXPECT_EQ(r.nazwa1, c.expected.nazwa1);
        // An empty or malformed code such as 00-95-0 is replaced by the default 34-500.
        EXPECT_EQ(r.kodP, c.expected.kodP);
        // A postal code in front of the town is cut off; an empty town becomes ZAKOPANE. The two
        // defaults are independent: Kraków without a code gets 34-500 and keeps its name.
        EXPECT_EQ(r.miasto, c.expected.miasto);
        // The prefix goes only as a word of its own, "ul." or "UL" before a blank, so ULICZNA 7
        // stays whole.
        EXPECT_EQ(r.ulica, c.expected.ulica);
        // The number is split at '/' or 'm', with or without blanks around it: 12/3, 12 m 3 and
        // 12m3 give 12 and 3. The A of 12 A stays with the house number.
        EXPECT_EQ(r.nrDom, c.expected.nrDom);
        EXPECT_EQ(r.nrLok, c.expected.nrLok);
    }
}

TEST(ContractorCsv, Windows1250FileWrittenToTheYear) {
    ContractorYear y({Contractor("KOWAL")});
    auto& c = qz::core::Ctx();
    c.RqRootFolder = (y.root.Path() / "RQ").string() + "/";
    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
    // One record for each way through the writing: a new contractor, one the year has, one with a
    // NIP but no symbol, and one with neither.
    const std::string text =
        "Symbol;NIP;Nazwa;Kod;Miasto;Ulica\r\n"
        "łąka1;123-456-78-90;Łąka sp. z o.o.;00-950;00-950 Warszawa;ul. Długa 12/3\r\n"
        "kowal;;Kowalski;26-600;Radom;Polna 5\r\n"
        ";PL555;Nowy;3450;;ULICZNA 7\r\n"
        ";;bez symbolu;;;\r\n";
    const auto file = y.root.Path() / "RQ" / "-PARAM-" / "kontrahenci.csv";
    WriteBytes(file, qz::os::ToCp1250(text));
    CsvImportSetup setup = SetupOver(y);
    int applies = 0;
    setup.apply = [&](qz::data::ClientDataSet& ds) {
        ++applies;
        return qz::core::ApplyAndReport(ds, qz::core::files::Contractors);
    };
    dialogs.ExpectOpenFile(file.string());
    TImpKontrahHO window(setup);
    ExpectCutting(messages, true);
    window.show();
    // The header counts as a record, so five lines give five rows.
    ASSERT_EQ(window.Columns().size(), 5u);
    // The header line goes only when the operator deletes it.
    window.ColumnsGrid->setCurrentCell(0, 0);
    messages.Expect(MessageKind::WarningYesNo, "Uwaga !", "Kasowanie wybranej pozycji z tabeli ? \r\rCzy chcesz usunąć ?");
    window.UsunPozButClick();
    ASSERT_EQ(window.Columns().size(), 4u);
    // The cells still hold the text of the file; it is the conversion that makes LAKA1 of it.
    EXPECT_EQ(window.Columns()[0][0], "łąka1");

    EXPECT_FALSE(window.WykonajBtn->isEnabled());
    window.ChooseScheme(1);
    EXPECT_TRUE(window.WykonajBtn->isEnabled());
    // The last three boxes share column 6, as the street and the number stand together there: ul.
    // Długa 12/3 gives the street DŁUGA 12/3, the house 12 and the flat 3.
    const int columns[] = {1, 2, 3, 0, 4, 5, 6, 6, 6};
    for (int i = 0; i < kCsvFieldBoxes; ++i) window.ChooseColumn(i, columns[i]);
    window.WykonajBtnClick();
    ASSERT_EQ(window.WorkRows().size(), 4u);
    EXPECT_TRUE(window.cxOKBtn->isEnabled());
    EXPECT_EQ(window.cxGrid1->item(0, 0)->text().toStdString(), "LAKA1");

    // After a navigator click Enter in the result grid writes nothing; the button still writes.
    window.NavNext->click();
    window.ResultGridEnter();
    EXPECT_EQ(y.Stored("LAKA1", "SYMBOLKL"), "<none>");
    // Two of the four rows count: kowal is already there, and the row without symbol and NIP is
    // not stored.
    messages.ExpectContaining(MessageKind::WarningOk, "Skopiowano dane 2 nowych kontrahentów.");
    window.cxOKBtnClick();
    // The window closes as rejected even after a good write, so a caller cannot tell by the result
    // whether anything was stored.
    EXPECT_EQ(window.result(), QDialog::Rejected);
    EXPECT_EQ(applies, 1);

    EXPECT_EQ(y.Stored("LAKA1", "NAZWASKR"), "ŁĄKA SP. Z O.O.");
    EXPECT_EQ(y.Stored("LAKA1", "NIP"), "1234567890");
    EXPECT_EQ(y.Stored("LAKA1", "KOD"), "00-950");
    EXPECT_EQ(y.Stored("LAKA1", "MIASTO"), "WARSZAWA");
    EXPECT_EQ(y.Stored("LAKA1", "ULICA"), "DŁUGA 12/3");
    EXPECT_EQ(y.Stored("LAKA1", "NRDOM"), "12");
    EXPECT_EQ(y.Stored("LAKA1", "NRLOK"), "3");
    // With no symbol in the file the NIP takes its place, and the malformed 3450 and the empty
    // town get the defaults.
    EXPECT_EQ(y.Stored("PL555", "NIP"), "PL555");
    EXPECT_EQ(y.Stored("PL555", "KOD"), "34-500");
    EXPECT_EQ(y.Stored("PL555", "MIASTO"), "ZAKOPANE");
    EXPECT_EQ(y.Stored("PL555", "ULICA"), "ULICZNA 7");
    EXPECT_EQ(y.Stored("KOWAL", "NAZWASKR"), "FIRMA KOWAL");  // existing in another letter case: untouched

    // Codes of the file go into the year's postal table along with the contractors: 00-950 with
    // its town. The default 34-500 that PL555 was given is not added.
    qz::db::Table m;
    m.Open(y.year, "Miastau.db");
    ASSERT_TRUE(m.FindKey({Value("00-950")}));
    EXPECT_EQ(m.FieldByName("POCZTA").AsString(), "WARSZAWA");
    EXPECT_FALSE(m.FindKey({Value("34-500")}));

    // The scheme was saved with the conversion and comes back in the next window.
    qz::db::Table s;
    s.Open(c.CompanyDataPath, "ImpKontrahSzabl.db");
    ASSERT_TRUE(s.FindKey({Value(std::int64_t(1))}));
    // The number in the field name is the box number plus two, counting boxes from 0: Combo5 is
    // the fourth box, which has no column, and Combo8 the seventh, which has column 6.
    EXPECT_EQ(s.FieldByName("Combo2").AsInt(), 1);
    EXPECT_EQ(s.FieldByName("Combo8").AsInt(), 6);
    EXPECT_EQ(s.FieldByName("Combo5").AsInt(), 0);
    EXPECT_EQ(LoadCsvScheme(c.CompanyDataPath, 1), (CsvColumnChoice{1, 2, 3, 0, 4, 5, 6, 6, 6}));
    EXPECT_EQ(LoadCsvScheme(c.CompanyDataPath, 2), CsvColumnChoice{});
}

// Files read through the contractor import, each stored as it says with names,
// towns and streets upper-cased in every language: one whose lines were written
// in UTF-8 (Cyrillic, CJK, Polish) and in Windows-1250 (Polish, capitals among
// them whose bytes happen to be UTF-8), whose notice names the two Windows-1250
// lines; and one in Windows-1250 throughout, of Central-European names whose
// bytes are partly valid UTF-8, with no notice.
TEST(ContractorCsv, LinesOfEitherEncodingAreStoredAsWritten) {
    struct Line {
        std::string symbol, name, town, street;
        bool cp1250;
        // Written out and not computed from the input, since upper-casing may change the length:
        // Straße 3 is stored as STRASSE 3.
        std::string storedName, storedTown, storedStreet;  // upper-cased
    };
    const struct {
        const char* what;
        std::vector<Line> lines;
        std::vector<int> named;
    } files[] = {
        {"two encodings",
         {
             {"UKR01", "ТОВ Україна", "Київ", "вул. Хрещатик 5", false, "ТОВ УКРАЇНА", "КИЇВ", "ВУЛ. ХРЕЩАТИК 5"},
             {"ZAKL1", "ZAKŁAD USŁUG „ŁĄKA”", "ŁÓDŹ", "PIOTRKOWSKA 5", true, "ZAKŁAD USŁUG „ŁĄKA”", "ŁÓDŹ",
              "PIOTRKOWSKA 5"},
             {"SPOL1", "SPÓŁKA JAWNA", "RÓŻAN", "PÓŁNOCNA 2", true, "SPÓŁKA JAWNA", "RÓŻAN", "PÓŁNOCNA 2"},
             {"KOWAL", "KOWALSKI ŁUKASZ", "RADOM", "DŁUGA 5", false, "KOWALSKI ŁUKASZ", "RADOM", "DŁUGA 5"},
             {"CN001", "ABC株式会社", "東京", "GINZA 5", false, "ABC株式会社", "東京", "GINZA 5"},
         },
         {3, 4}},
        {"Windows-1250 throughout",
         {
             {"SK001", "VÔĽA S.R.O.", "KNĚŽMOST", "RÂŞNOV 5", true, "VÔĽA S.R.O.", "KNĚŽMOST", "RÂŞNOV 5"},
             {"DE001", "Müller GmbH", "Köln", "Straße 3", true, "MÜLLER GMBH", "KÖLN", "STRASSE 3"},
             {"PL001", "Sklep z uprzężą", "RZUĆŻE", "déšť 1", true, "SKLEP Z UPRZĘŻĄ", "RZUĆŻE", "DÉŠŤ 1"},
             {"HU001", "Árvíztűrő Kft.", "Győr", "Fő utca 2", true, "ÁRVÍZTŰRŐ KFT.", "GYŐR", "FŐ UTCA 2"},
         },
         {}},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.what);
        ContractorYear y({});
        auto& c = qz::core::Ctx();
        c.RqRootFolder = (y.root.Path() / "RQ").string() + "/";
        qz::test::ScriptedMessages messages;
        qz::test::ScriptedDialogs dialogs;
        std::string bytes = "Symbol;NIP;Nazwa;Kod;Miasto;Ulica\r\n";
        for (const Line& l : f.lines) {
            const std::string text = l.symbol + ";;" + l.name + ";26-600;" + l.town + ";" + l.street + "\r\n";
            bytes += l.cp1250 ? qz::os::ToCp1250(text) : text;
        }
        const auto file = y.root.Path() / "RQ" / "-PARAM-" / "kontrahenci.csv";
        WriteBytes(file, bytes);
        const CsvImportSetup setup = SetupOver(y);
        dialogs.ExpectOpenFile(file.string());
        // The notice comes while the window is built, when the file is read, so it is scripted
        // before the constructor and ahead of the cutting messages.
        if (!f.named.empty()) messages.Expect(MessageKind::WarningOk, "Uwaga !", MixedEncodingText(f.named, file.string()));
        TImpKontrahHO window(setup);
        ExpectCutting(messages, true);
        window.show();
        ASSERT_EQ(window.Columns().size(), f.lines.size() + 1);  // the header line too
        window.ColumnsGrid->setCurrentCell(0, 0);
        messages.Expect(MessageKind::WarningYesNo, "Uwaga !",
                        "Kasowanie wybranej pozycji z tabeli ? \r\rCzy chcesz usunąć ?");
        window.UsunPozButClick();
        window.ChooseScheme(1);
        const int columns[] = {1, 2, 3, 0, 4, 5, 6, 0, 0};
        for (int i = 0; i < kCsvFieldBoxes; ++i) window.ChooseColumn(i, columns[i]);
        window.WykonajBtnClick();
        ASSERT_EQ(window.WorkRows().size(), f.lines.size());
        messages.ExpectContaining(MessageKind::WarningOk,
                                  "Skopiowano dane " + std::to_string(f.lines.size()) + " nowych kontrahentów.");
        window.cxOKBtnClick();
        for (const Line& l : f.lines) {
            SCOPED_TRACE(l.symbol);
            EXPECT_EQ(y.Stored(l.symbol, "NAZWASKR"), l.storedName);
            EXPECT_EQ(y.Stored(l.symbol, "MIASTO"), l.storedTown);
            EXPECT_EQ(y.Stored(l.symbol, "ULICA"), l.storedStreet);
        }
    }
}

TEST(ContractorCsv, SixtyTwoContractorsAppliedTogether) {
    ContractorYear y({});
    auto& ds = qz::core::AppDataModule().cdsKlienciT;
    std::vector<CsvContractorRow> rows;
    for (int i = 1; i <= 62; ++i) {
        CsvContractorRow r;
        r.symbol = "K" + std::to_string(1000 + i);
        r.kodP = "34-500";
        r.miasto = "ZAKOPANE";
        rows.push_back(r);
    }
    std::vector<int> batches;
    // The hook notes how many changes wait before it saves them. One entry of 62 therefore shows
    // both that all rows were added first and that the hook ran once.
    const auto res = WriteCsvContractors(rows, ds, y.year, [&](qz::data::ClientDataSet& d) {
        batches.push_back(d.ChangeCount());
        return d.ApplyUpdates(-1).Ok();
    });
    EXPECT_EQ(res.added, 62);
    EXPECT_EQ(batches, (std::vector<int>{62})) << "one apply: a stop leaves all of them or none";
    // The row has no NIP, so the symbol is stored in its place.
    EXPECT_EQ(y.Stored("K1062", "NIP"), "K1062");
}

// The contractors' table refuses the apply: the closing message says that nothing
// was copied yet instead of a count of copied rows.
TEST(ContractorCsv, ARefusedSaveIsNotReportedAsCopied) {
    ContractorYear y({});
    auto& ds = qz::core::AppDataModule().cdsKlienciT;
    std::vector<CsvContractorRow> rows;
    for (int i = 1; i <= 62; ++i) {
        CsvContractorRow r;
        r.symbol = "K" + std::to_string(1000 + i);
        rows.push_back(r);
    }
    int tried = 0;
    // The refusal changes nothing in the data set, so the added rows remain there as pending
    // changes.
    const auto res = WriteCsvContractors(rows, ds, y.year, [&](qz::data::ClientDataSet&) {
        ++tried;
        return false;  // "database is locked", told by the apply itself
    });
    EXPECT_EQ(tried, 1);
    EXPECT_TRUE(res.applyFailed);
    EXPECT_EQ(ds.ChangeCount(), 62) << "the new contractors wait for the year's save";
    const std::string text = CsvWriteMessage(res);
    EXPECT_EQ(text.find("Skopiowano"), std::string::npos) << text;
    EXPECT_EQ(text, "Eksport kontrahentów nie został zakończony.\r\rNowi kontrahenci (62) nie zostali zapisani w "
                    "zbiorze kontrahentów;\rczekają na zapis danych roku.");
    // A failure of the postal codes is told in a paragraph of its own, with the reason, apart from
    // what is said of the contractors.
    CsvWriteResult postcodes;
    postcodes.added = 1;
    postcodes.postcodeError = "database is locked";
    EXPECT_NE(CsvWriteMessage(postcodes).find("\r\rNie zapisano nowych kodów pocztowych w zbiorze Miastau.db:\r- "
                                              "database is locked"),
              std::string::npos);
}

TEST(ContractorTableImport, FromAnotherYearThroughTheRegister) {
    ContractorYear y({Contractor("KOWAL")});
    auto& c = qz::core::Ctx();
    c.RqRootFolder = (y.root.Path() / "RQ").string() + "/";
    const std::string other = (y.root.Path() / "INNA" / "2018").string();
    std::filesystem::create_directories(other);
    qz::core::CreateDeclaredTable(other, qz::core::files::Contractors);
    // The rows cover three cases: Łódź 1 becomes LODZ1, ABC is filled up to ABC--, and kowal
    // becomes KOWAL, which the year already has.
    ContractorYear::WriteRows(other, qz::core::files::Contractors,
                              {{{"SYMBOLKL", Value("Łódź 1")}, {"NAZWASKR", Value("ŁÓDŹ")}, {"NIP", Value("")},
                                {"PRZELRACH", Value("12 3456")}},
                               {{"SYMBOLKL", Value("ABC")}, {"NAZWASKR", Value("ABC SA")}, {"NIP", Value("555")}},
                               {{"SYMBOLKL", Value("kowal")}, {"NAZWASKR", Value("INNY KOWAL")}}});
    auto& dm = qz::core::AppDataModule();
    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
    auto x = qz::companies::ContractorContextFrom(c);
    TFirmyORAH form(qz::companies::BookkeepingContractors(), x, qz::companies::BookkeepingContractorHooks(dm));
    form.show();
    // A change of the working copy not yet in the table goes there before the import.
    ASSERT_TRUE(form.FocusSymbol("KOWAL"));
    dm.cdsKlienciT.Edit();
    dm.cdsKlienciT.FieldByName("NAZWASKR").SetAsString("ZMIENIONY");
    dm.cdsKlienciT.Post();

    dialogs.ExpectOpenFile(other + "/Klienciqz.db");
    messages.Expect(MessageKind::InformationOk, "Informacja", "Import kontrahentów zakończony.");
    form.ImportTableClick();
    EXPECT_EQ(dialogs.FileRequests().at(0).filter, "Nazwa pliku|Klienci*.db");
    EXPECT_EQ(y.Stored("LODZ1", "NAZWASKR"), "ŁÓDŹ");
    EXPECT_EQ(y.Stored("LODZ1", "NIP"), "Łódź 1");  // no NIP: the source symbol as it was
    EXPECT_EQ(y.Stored("LODZ1", "PRZELRACH"), "12 3456");
    EXPECT_EQ(y.Stored("ABC--", "NIP"), "555");
    // Two things at once: the waiting change reached the table, and the imported row INNY KOWAL
    // did not replace it.
    EXPECT_EQ(y.Stored("KOWAL", "NAZWASKR"), "ZMIENIONY");
    // The working copy shows the imported rows.
    EXPECT_EQ(dm.cdsKlienciT.RecordCount(), 3);
    EXPECT_TRUE(form.FocusSymbol("LODZ1"));

    // The open year's own table is refused, whatever the letter case of the path.
    dialogs.ExpectOpenFile(y.year + "/KLIENCIQZ.DB");
    messages.Expect(MessageKind::WarningOk, "Uwaga !", "Import z bieżącej tabeli niedozwolony.\rZmień folder");
    form.ImportTableClick();

    // A table without PRZELRACH stops before any row.
    const std::string bad = (y.root.Path() / "OBCA").string();
    qz::db::TableDef def = qz::core::TableLayout(qz::core::files::Contractors);
    // The layout is the usual one but for this field, so it is the missing field that causes the
    // refusal.
    def.fields.erase(std::remove_if(def.fields.begin(), def.fields.end(),
                                    [](const auto& f) { return f.name == "PRZELRACH"; }),
                     def.fields.end());
    def.fileName = "KlienciX.db";
    qz::test::WriteTable(bad, def, {{{"SYMBOLKL", Value("NOWY1")}}});
    dialogs.ExpectOpenFile(bad + "/KlienciX.db");
    // The message names the table written to, Klienciqz.db, and not the one chosen.
    messages.ExpectContaining(MessageKind::WarningOk, "Problem podczas próby zapisu do zbioru : Klienciqz.db");
    form.ImportTableClick();
    // NOWY1 is a usable symbol of five characters, so it is missing only because the import
    // stopped before it.
    EXPECT_EQ(y.Stored("NOWY1", "SYMBOLKL"), "<none>");
}
