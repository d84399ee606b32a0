// The import of the suite programs' "*_IMP.TXT" exchange files into the open year.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <QPushButton>

#include "DocumentYear.h"
#include "core/DataModule.h"
#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "imports/SuiteImport.h"
#include "imports/TOImportH.h"
#include "platform/db/Table.h"
#include "platform/os/Text.h"
#include "support/QtApp.h"
#include "support/ScriptedUi.h"

using namespace qz::imports;
using qz::db::Table;
using qz::db::Value;
using qz::ui::MessageKind;
namespace fs = std::filesystem;

namespace {

// The shared fixtures are only read. Each test imports a copy in its own year's -PARAM- directory,
// so an edit made for one case can't leak into another.
const std::string kFixtures = std::string(QZ_FIXTURES_DIR) + "/imports/";

// The counters start above the number of rows stored: no document is added here, yet the count is
// 4 and the last entry is 10. A number taken from the context therefore differs from one taken by
// counting rows: the first imported document gets position 5 and entry 11, not 1 and 1.
struct SuiteYear : qz::test::DocumentYear {
    SuiteYear() {
        auto& c = qz::core::Ctx();
        // Written with dashes, while the invoicing fixture has 1234563218 in [01]. The import has
        // to compare the digits alone, or every run on that file would stop at the header.
        c.CompanyNip = "123-456-32-18";
        // The month becomes the middle part of the imported numbers, as in 10-03-00007-SPI. The
        // expected keys in these tests depend on it.
        c.CurrentMonth = 3;
        c.NextDocumentLp = 4;
        c.DocumentCount = 4;
        c.LastEntryId = 10;
    }
    // A copy of a fixture in -PARAM-, optionally with lines replaced.
    std::string Fixture(const std::string& name, const std::vector<std::pair<std::string, std::string>>& edits = {}) {
        // Binary mode keeps the CR LF pairs and the Windows-1250 bytes as they are. Edits that
        // span lines search for "\r\n" and would miss after a text-mode translation.
        std::ifstream in(kFixtures + name, std::ios::binary);
        std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (const auto& [from, to] : edits) {
            // The edits are written in UTF-8 but the file is not, so both sides are converted
            // before the search. Only the first occurrence is replaced, and a later edit sees the
            // text the earlier ones left.
            const auto at = s.find(qz::os::ToCp1250(from));
            // A pattern that is not found fails the test; otherwise the case would run on the
            // unedited file and prove nothing. An ASSERT can't be used here, since it needs a
            // function returning void.
            EXPECT_NE(at, std::string::npos) << from;
            if (at != std::string::npos) s.replace(at, qz::os::ToCp1250(from).size(), qz::os::ToCp1250(to));
        }
        const std::string path = rq + "-PARAM-/" + name;
        // The unnamed stream is closed at the end of this statement, so the bytes are on disk
        // before the path is handed to the import.
        std::ofstream(path, std::ios::binary) << s;
        return path;
    }
    // A table is opened anew at each call, so the count is of what the import stored and not of a
    // cursor kept from before the run.
    int Rows(const char* file) const {
        Table t;
        t.Open(year, file);
        return static_cast<int>(t.RecordCount());
    }
    // With no index name the table's own key is searched; the register is looked up by document
    // number through LSTDOWX. A missing row gives a null Value, the same as a null field, so a
    // null in a key field such as DOWOD shows that the row is absent, while for another field the
    // row must be proved to exist first.
    Value Field(const char* file, const std::string& key, const char* field, const std::string& index = "") const {
        Table t;
        t.Open(year, file);
        if (!index.empty()) t.SetIndexName(index);
        if (!t.FindKey({Value(key)})) return Value();
        return t.FieldByName(field);
    }
};

// Queues the two warnings that the third block of the invoicing file causes, postal code first and
// then symbol. Call it before queuing the closing message, because the script follows the order of
// the run.
void ExpectThirdBlockMessages(qz::test::ScriptedMessages& m) {
    m.Expect(MessageKind::WarningOk, "Uwaga !",
             "Błąd - Brak lub niepoprawny kod pocztowy : \rprogram podstawi domyślny kod pocztowy.")
        .Expect(MessageKind::WarningOk, "Uwaga błąd!",
                "Brak lub niepoprawny symbol kontrahenta : \"...\"\rprogram podstawi domyślny zapis : \"DOMYSLNY\"");
}

}  // namespace

TEST(SuiteImportRules, LinesAmountsDatesAndSymbols) {
    // Expected parts of a parsed line. The number and the value matter only for a tag line that is
    // not bad. [A1] and [5] count as bad tag lines, while [NOWY] is no tag line at all and so is
    // not an error.
    const struct {
        const char* line;
        const char* word;
        bool tag, bad;
        int number;
        const char* value;
    } lines[] = {
        {"[12]7;", "12", true, false, 12, "7"},
        {"[60]   123456;", "60", true, false, 60, "   123456"},
        {"[33]Jan; reszta", "33", true, false, 33, "Jan"},
        {"[18]bez średnika", "18", true, false, 18, ""},
        {"[NOWY]", "NOWY", false, false, 0, ""},
        {"[KONIEC NOWY]", "KONIEC NOWY", false, false, 0, ""},
        {"[A1]x;", "A1", true, true, 0, ""},
        {"[5]x;", "5", true, true, 0, ""},
        {"tekst bez nawiasu;", "", false, false, 0, ""},
    };
    // The value runs from the bracket to the first semicolon, with leading blanks kept: "[33]Jan;
    // reszta" gives "Jan". Without a semicolon the value is empty, though the tag is still good.
    for (const auto& k : lines) {
        SCOPED_TRACE(k.line);
        const auto x = ParseExchangeLine(k.line);
        EXPECT_EQ(x.word, k.word);
        EXPECT_EQ(x.tagLine, k.tag);
        EXPECT_EQ(x.badTag, k.bad);
        if (k.tag && !k.bad) {
            EXPECT_EQ(x.tag, k.number);
            EXPECT_EQ(x.value, k.value);
        }
    }
    // The amount is a whole number of grosze, so the last two digits are the fraction: 123456 /
    // 100 = 1234.56.
    EXPECT_DOUBLE_EQ(*GroszeAmount(" 123456"), 1234.56);
    EXPECT_EQ(GroszeAmount("1\u00a0234\u202f567 "), 12345.67);  // thousands grouped by any blank
    // An empty amount is zero and not a refusal, so an empty amount field does not by itself cost
    // the document.
    EXPECT_DOUBLE_EQ(*GroszeAmount(""), 0);
    EXPECT_DOUBLE_EQ(*GroszeAmount("-500"), -5);
    // A comma or a point is refused rather than read. Taking "12,50" as either 12.50 or 1250
    // grosze would be a guess, and the block is skipped instead.
    EXPECT_FALSE(GroszeAmount("12,50"));
    EXPECT_FALSE(GroszeAmount("12x00"));
    EXPECT_FALSE(GroszeAmount("1.5"));
    EXPECT_EQ(*ExchangeDate("20190315"), "2019-03-15");
    // 29 February passes for 2020, a leap year, and fails for 2019 below, so the day is checked
    // against the calendar and not just against a limit of 31.
    EXPECT_EQ(*ExchangeDate("20200229"), "2020-02-29");
    EXPECT_FALSE(ExchangeDate("20190229"));
    EXPECT_FALSE(ExchangeDate("2019-03-15"));
    // An empty date gives no value, just as a wrong one does. A caller that treats the two
    // differently, as the import does for [17], has to look at the text itself.
    EXPECT_FALSE(ExchangeDate(""));
    // Symbols are upper-cased and padded with dashes to five characters. "Łódź 1" loses its Polish
    // marks and its blank and needs no padding; "..." leaves nothing, which is what makes the
    // import fall back to DOMYSLNY.
    EXPECT_EQ(ImportedContractorSymbol("ab"), "AB---");
    EXPECT_EQ(ImportedContractorSymbol("Łódź 1"), "LODZ1");
    EXPECT_EQ(ImportedContractorSymbol("..."), "");
    EXPECT_EQ(ImportedContractorSymbol("kowal"), "KOWAL");
}

TEST(SuiteImport, InvoicingFileAddsHeadersContractorsAccountsAndCodesOnce) {
    SuiteYear y;
    auto& c = qz::core::Ctx();
    const std::string path = y.Fixture("FIRMA_F_IMP.TXT");
    {
        // This script ends with the block, before the second run sets up its own under the same
        // name.
        qz::test::ScriptedMessages m;
        ExpectThirdBlockMessages(m);
        m.Expect(MessageKind::WarningOk, "Uwaga !",
                 "Import zakończony.\r\rSkopiowano tylko nagłówki dokumentów.\rNależy uzupełnić dane księgowe.\r"
                 "Nowe dokumenty sprzedaży/zakupu są niezaksięgowane.\rNależy wejść w każdy nowy dokument i "
                 "uzupełnić dane.");
        const auto r = RunSuiteImport(path, c);
        EXPECT_EQ(r.added, 3);
        EXPECT_EQ(r.skipped, 0);
    }
    namespace f = qz::core::files;
    const std::string sale = "10-03-00007-SPI";
    // Position 5 follows the starting count of 4; the three documents take 5, 6 and 7 in file
    // order.
    EXPECT_EQ(y.Field(f::Register, sale, "NRLP", "LSTDOWX").AsInt(), 5);
    EXPECT_EQ(y.Field(f::Register, sale, "NRLPDATA", "LSTDOWX").AsInt(), 5);
    // The document arrives unposted, in line with the closing message that asks for its accounting
    // data to be completed.
    EXPECT_EQ(y.Field(f::Register, sale, "KSIEGN", "LSTDOWX").AsInt(), 0);
    EXPECT_TRUE(y.Field(f::Register, sale, "KSIEG", "LSTDOWX").AsString().empty());
    EXPECT_EQ(y.Field(f::Register, sale, "DATAD", "LSTDOWX").AsString(), "2019-03-15");
    EXPECT_EQ(y.Field(f::Register, sale, "DATAZ", "LSTDOWX").AsString(), "2019-03-29");
    // TEKST joins the invoice number and the description with an asterisk, and DFAKTZ holds the
    // number alone.
    EXPECT_EQ(y.Field(f::Register, sale, "TEKST", "LSTDOWX").AsString(), "FV 7/2019*Sprzedaż towarów");
    EXPECT_EQ(y.Field(f::Register, sale, "DFAKTZ", "LSTDOWX").AsString(), "FV 7/2019");
    EXPECT_EQ(y.Field(f::Register, sale, "DSYMBOLKL", "LSTDOWX").AsString(), "AB---");
    EXPECT_DOUBLE_EQ(y.Field(f::Register, sale, "D1NETTO22", "LSTDOWX").AsDouble(), 1234.56);
    EXPECT_DOUBLE_EQ(y.Field(f::Register, sale, "D1VAT22", "LSTDOWX").AsDouble(), 283.95);
    EXPECT_DOUBLE_EQ(y.Field(f::Register, sale, "D1NETTO00", "LSTDOWX").AsDouble(), 1);
    EXPECT_DOUBLE_EQ(y.Field(f::Register, sale, "D1NETTOZW", "LSTDOWX").AsDouble(), 0);
    // A sale carries its amounts in the rate columns: it is a domestic sale, and the
    // register's sums (the list's NETTO and VAT) are those columns' sums.
    EXPECT_EQ(y.Field(f::Register, sale, "DSTRANSPOZ", "LSTDOWX").AsString(), "000");
    EXPECT_EQ(y.Field(f::Register, "70-03-00008-NSI", "DSTRANSPOZ", "LSTDOWX").AsString(), "000");
    EXPECT_TRUE(y.Field(f::Register, "30-03-00009-BNK", "DSTRANSPOZ", "LSTDOWX").AsString().empty());
    {
        // The amounts are retyped here, but the sales type comes from the stored row. That shows
        // the imported "000" makes the sums take in the rate columns: 1234.56 + 1 = 1235.56 net.
        qz::core::RegisterAmounts a;
        a.dowod = sale;
        a.salesType = y.Field(f::Register, sale, "DSTRANSPOZ", "LSTDOWX").AsString();
        a.netto22 = 1234.56;
        a.vat22 = 283.95;
        a.netto00 = 1;
        const auto sums = qz::core::ComputeRegisterSums(a);
        EXPECT_DOUBLE_EQ(sums.net, 1235.56);
        EXPECT_DOUBLE_EQ(sums.vat, 283.95);
    }
    EXPECT_EQ(y.Field(f::Register, "70-03-00008-NSI", "NRLP", "LSTDOWX").AsInt(), 6);
    EXPECT_TRUE(y.Field(f::Register, "70-03-00008-NSI", "DATAZ", "LSTDOWX").AsString().empty());
    EXPECT_EQ(y.Field(f::Register, "30-03-00009-BNK", "DSYMBOLKL", "LSTDOWX").AsString(), "DOMYSLNY");
    // Three documents move both counters from 4 to 7, and their three entries move the last entry
    // from 10 to 13.
    EXPECT_EQ(c.DocumentCount, 7);
    EXPECT_EQ(c.NextDocumentLp, 7);
    EXPECT_EQ(c.LastEntryId, 13);
    // The year's last document is the last one imported: the year list written by
    // the save that follows names it.
    EXPECT_EQ(c.LastDocumentNumber, "30-03-00009-BNK");
    EXPECT_EQ(c.LastDocumentDate, "2019-03-17");
    // One empty entry per document.
    EXPECT_EQ(y.Rows(f::Entries), 3);
    EXPECT_EQ(y.Field(f::Entries, "11", "DOWOD").AsString(), sale);
    EXPECT_EQ(y.Field(f::Entries, "11", "LP").AsInt(), 1);
    EXPECT_TRUE(y.Field(f::Entries, "11", "KONTO1").AsString().empty());
    // The amount is null and not zero. The row itself was proved to exist by the checks just
    // above.
    EXPECT_TRUE(y.Field(f::Entries, "11", "KWOTA").IsNull());
    // Contractors with their settlement accounts, created in the chart.
    EXPECT_EQ(y.Field(f::Contractors, "AB---", "KONTODBIO").AsString(), "200-AB");
    EXPECT_EQ(y.Field(f::Contractors, "AB---", "NIP").AsString(), "111-222-33-44");
    EXPECT_EQ(y.Field(f::Contractors, "AB---", "NAZWA1").AsString(), "AB Spółka z o.o. ");
    EXPECT_EQ(y.Field(f::Contractors, "AB---", "MIASTO").AsString(), "Kraków");
    EXPECT_EQ(y.Field(f::Contractors, "AB---", "PRZELNAZ2").AsString(), "biuro@ab.pl");
    EXPECT_EQ(y.Field(f::Contractors, "AB---", "KOD").AsString(), "31-001");
    EXPECT_EQ(y.Field(f::Contractors, "LODZ1", "KONTODBIO").AsString(), "200-LODZ1");
    EXPECT_EQ(y.Field(f::Contractors, "LODZ1", "NAZWA1").AsString(), "Łódzka Firma Spółka Jawna");
    EXPECT_EQ(y.Field(f::Contractors, "LODZ1", "NIP").AsString(), "LODZ1");
    // The stand-by contractor gets no settlement account, which is why three contractors lead to
    // only two rows in the chart of accounts.
    EXPECT_TRUE(y.Field(f::Contractors, "DOMYSLNY", "KONTODBIO").AsString().empty());
    EXPECT_TRUE(y.Field(f::Contractors, "DOMYSLNY", "KONTOFIRM").AsString().empty());
    EXPECT_EQ(y.Field(f::Contractors, "DOMYSLNY", "KOD").AsString(), "34-500");
    EXPECT_EQ(y.Field(f::Accounts, "200-AB", "NAZWA").AsString(), "AB Sp. z o.o.");
    EXPECT_EQ(y.Field(f::Accounts, "200-LODZ1", "Nrmaski").AsInt(), 0);
    EXPECT_EQ(y.Rows(f::Accounts), 2);
    EXPECT_EQ(y.Field(f::Postcodes, "90-001", "POCZTA").AsString(), "Łódź");
    // The default code 34-500 is written to the contractor but does not enter the postal code
    // table, which takes codes read from the file.
    EXPECT_TRUE(y.Field(f::Postcodes, "34-500", "KOD").IsNull());
    EXPECT_EQ(c.CurrentDocumentNumber, "30-03-00009-BNK");

    // A second run adds nothing and says so; the third block's messages come again.
    qz::test::ScriptedMessages m;
    ExpectThirdBlockMessages(m);
    m.Expect(MessageKind::WarningOk, "Uwaga !",
             "Brak danych lub zapisy już istnieją.\r\r-Program kopiuje dane tylko w sytuacji braku dowodu.\r"
             "-Program nie aktualizuje zmian w istniejących dowodach.");
    EXPECT_EQ(RunSuiteImport(path, c).added, 0);
    EXPECT_EQ(y.Rows(f::Register), 3);
    EXPECT_EQ(y.Rows(f::Contractors), 3);
    EXPECT_EQ(c.DocumentCount, 7);
}

// A payment date in [17] that names no day of the calendar leaves DATAZ empty and is
// said, naming the document; the import goes on. An empty or blank [17] is no date
// at all and passes in silence, as a block without [17] does (the second block).
TEST(SuiteImport, APaymentDateThatIsNoDayIsNamedAndLeftEmpty) {
    const struct {
        const char* line;
        const char* dataz;
        bool said;
    } cases[] = {
        {"[17]20190229;", "", true},
        {"[17]20191301;", "", true},
        {"[17]20190400;", "", true},
        {"[17]2019033;", "", true},
        {"[17];", "", false},
        {"[17]   ;", "", false},
        {"[17]20200229;", "2020-02-29", false},
    };
    const std::string sale = "10-03-00007-SPI";
    // Each case needs a fresh year. In a used one the documents would already be there and nothing
    // would be added.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.line);
        SuiteYear y;
        const std::string path = y.Fixture("FIRMA_F_IMP.TXT", {{"[17]20190329;", k.line}});
        qz::test::ScriptedMessages m;
        if (k.said) {
            // The date warning is queued before the third block's messages because the sale is the
            // first block. Replacing [17] keeps the line count, so the number stays 13 in every
            // case.
            m.Expect(MessageKind::WarningOk, "Uwaga !",
                     "Niepoprawna data terminu płatności dokumentu " + sale + " w linii nr 13 :\r" + k.line +
                         "\r\rDokument zapisano bez terminu płatności (pole DATAZ pozostaje puste).");
        }
        ExpectThirdBlockMessages(m);
        m.ExpectContaining(MessageKind::WarningOk, "Import zakończony.");
        EXPECT_EQ(RunSuiteImport(path, qz::core::Ctx()).added, 3);
        EXPECT_EQ(y.Field(qz::core::files::Register, sale, "DATAZ", "LSTDOWX").AsString(), k.dataz);
    }
}

TEST(SuiteImport, WarehouseFileSkipsABlockWithABadAmountAndGoesOn) {
    SuiteYear y;
    auto& c = qz::core::Ctx();
    // The payables account is the stem of the suppliers' accounts: 201 and KOWAL give 201-KOWAL.
    c.PayablesAccount = "201";
    const std::string path = y.Fixture("FIRMA_M_IMP.TXT");
    qz::test::ScriptedMessages m;
    m.Expect(MessageKind::WarningOk, "Uwaga !",
             "Niepoprawna kwota w linii nr 34 :\r[60]  12x00;\r\rDokument zostanie pominięty.")
        .ExpectContaining(MessageKind::WarningOk, "Import zakończony.\r\r");
    const auto r = RunSuiteImport(path, c);
    EXPECT_EQ(r.added, 2);
    EXPECT_EQ(r.skipped, 1);
    // The closing message was matched only by its beginning, so the count of skipped documents is
    // looked for in the text that was shown.
    EXPECT_NE(m.Shown().back().text.find("Pominięte dokumenty z błędami : 1"), std::string::npos);
    namespace f = qz::core::files;
    EXPECT_EQ(y.Rows(f::Register), 2);
    // The skipped document leaves a gap: 00014 keeps its own number and does not move into 00013.
    EXPECT_TRUE(y.Field(f::Register, "20-03-00013-ZKP", "DOWOD", "LSTDOWX").IsNull());
    EXPECT_FALSE(y.Field(f::Register, "20-03-00012-ZKP", "DOWOD", "LSTDOWX").IsNull());
    EXPECT_TRUE(y.Field(f::Register, "20-03-00012-ZKP", "DATAZ", "LSTDOWX").AsString().empty());
    EXPECT_DOUBLE_EQ(y.Field(f::Register, "20-03-00014-ZKP", "D1VAT22", "LSTDOWX").AsDouble(), 5.75);
    EXPECT_EQ(y.Field(f::Contractors, "KOWAL", "KONTOFIRM").AsString(), "201-KOWAL");
    // A skipped block must leave nothing behind in the other tables either, so the contractor is
    // not created for a document that was refused.
    EXPECT_TRUE(y.Field(f::Contractors, "NOWAK", "SYMBOLKL").IsNull());
    EXPECT_EQ(y.Field(f::Accounts, "201-KOWAL", "NAZWA").AsString(), "Kowal Jan");
    EXPECT_EQ(y.Rows(f::Postcodes), 1);
}

// A number already in the register: the same document imported before passes
// in silence; a different document under that number is named in the closing
// message, so that none is lost unseen.
TEST(SuiteImport, ANumberTakenByAnotherDocumentIsListed) {
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> edits;
        bool seedForeign;  // the register holds 20-03-00012-ZKP of another contractor
        int added;
        std::vector<std::string> taken;
    } cases[] = {
        {"two receipts of one file meet under one number",
         {{"[12]00014;", "[12]00012;"}},
         false,
         1,
         {"20-03-00012-ZKP  z dnia 2019-03-23  KOWAL"}},
        {"a document entered by hand holds the number", {}, true, 1, {"20-03-00012-ZKP  z dnia 2019-03-20  KOWAL"}},
        {"nothing in the way", {}, false, 2, {}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        SuiteYear y;
        // The seeded document shares both number and date with the receipt in the file. Equal
        // dates are thus not enough for the import to take the two as the same document.
        if (k.seedForeign) y.AddDocument(1, "20-03-00012-ZKP", "2019-03-20");
        const std::string path = y.Fixture("FIRMA_M_IMP.TXT", k.edits);
        qz::test::ScriptedMessages m;
        // The block with the bad amount is in the file in every case, so its warning comes first
        // each time.
        m.ExpectContaining(MessageKind::WarningOk, "Niepoprawna kwota")
            .ExpectContaining(MessageKind::WarningOk, "Import zakończony.");
        const auto r = RunSuiteImport(path, qz::core::Ctx());
        EXPECT_EQ(r.added, k.added);
        EXPECT_EQ(r.taken, k.taken);
        const std::string closing = m.Shown().back().text;
        const auto at = closing.find("\r\rDokumenty nie zaimportowane - numer zajęty przez inny dokument :");
        EXPECT_EQ(at != std::string::npos, !k.taken.empty());
        // Each listed document stands on a line of its own. The "\r" on both sides also makes sure
        // that the last one is closed off from the text after it.
        for (const auto& n : k.taken) EXPECT_NE(closing.find("\r" + n + "\r"), std::string::npos) << closing;
        // A second run finds every document it wrote and lists the same ones again.
        qz::test::ScriptedMessages again;
        again.ExpectContaining(MessageKind::WarningOk, "Niepoprawna kwota")
            .ExpectContaining(MessageKind::WarningOk, "Brak danych lub zapisy już istnieją.");
        // The closing text changes because nothing is added now, yet the conflicts are still
        // reported. Documents written by the first run are recognised as the same and stay off the
        // list.
        EXPECT_EQ(RunSuiteImport(path, qz::core::Ctx()).taken, k.taken);
    }
}

TEST(SuiteImport, AnotherCompanyOrYearOrNoHeaderWritesNothing) {
    const struct {
        std::vector<std::pair<std::string, std::string>> edits;
        const char* text;
    } cases[] = {
        {{{"[01]1234563218;", "[01]9999999999;"}}, "    NIP : 9999999999\r\r- procedura zostanie przerwana"},
        {{{"[02]2019;", "[02]2018;"}}, " za rok : 2018\r\r- procedura zostanie przerwana"},
        {{{"[UZYTKOWNIK]\r\n[01]", "[UZYTK]\r\n[01]"}}, "Błąd-brak nagłówka użytkownika.  "},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.text);
        SuiteYear y;
        const std::string path = y.Fixture("FIRMA_F_IMP.TXT", k.edits);
        qz::test::ScriptedMessages m;
        // One message is all the script allows for: a run stopped at the header shows no closing
        // summary.
        m.ExpectContaining(MessageKind::WarningOk, k.text);
        const auto r = RunSuiteImport(path, qz::core::Ctx());
        // The flag tells a refused file from one that simply had nothing new, since both add no
        // documents.
        EXPECT_TRUE(r.stopped);
        EXPECT_EQ(y.Rows(qz::core::files::Register), 0);
        EXPECT_EQ(y.Rows(qz::core::files::Contractors), 0);
        EXPECT_EQ(y.Rows(qz::core::files::Postcodes), 0);
    }
}

TEST(SuiteImport, LongSymbolAndNumberAreFoundAgainOnTheSecondRun) {
    SuiteYear y;
    // Both keys are too long to store whole. The symbol becomes KOWALSKI-NOWAK, and
    // 20-03-1234567-ZKP is cut to fifteen characters, 20-03-1234567-Z. The lookup has to use the
    // shortened forms, or the second run would miss its own rows.
    const std::string path =
        y.Fixture("FIRMA_M_IMP.TXT", {{"[30]kowal;", "[30]Kowalski-Nowak-Handel;"}, {"[12]00014;", "[12]1234567;"}});
    for (int run = 0; run < 2; ++run) {
        qz::test::ScriptedMessages m;
        m.ExpectContaining(MessageKind::WarningOk, "Niepoprawna kwota")
            .ExpectContaining(MessageKind::WarningOk, run == 0 ? "Import zakończony." : "Brak danych");
        RunSuiteImport(path, qz::core::Ctx());
    }
    // Still two after both runs: the shortened number was found and not added again.
    EXPECT_EQ(y.Rows(qz::core::files::Register), 2);
    EXPECT_FALSE(y.Field(qz::core::files::Contractors, "KOWALSKI-NOWAK", "SYMBOLKL").IsNull());
    EXPECT_FALSE(y.Field(qz::core::files::Register, "20-03-1234567-Z", "DOWOD", "LSTDOWX").IsNull());
}

TEST(SuiteImport, EndOfFileInsideABlockEndsTheRun) {
    SuiteYear y;
    // The file cut inside its third block: the first two documents stay.
    std::string path = y.Fixture("FIRMA_F_IMP.TXT", {{"[32]Bez symbolu;\r\n[KONIEC NOWY]\r\n[KONIEC]\r\n", ""}});
    qz::test::ScriptedMessages m;
    // The warnings for a default postal code and symbol are not expected here. An unfinished block
    // is dropped before its defaults are chosen.
    m.Expect(MessageKind::WarningOk, "Uwaga !", "Błąd-pusta linia. ")
        .ExpectContaining(MessageKind::WarningOk, "Import zakończony.");
    EXPECT_EQ(RunSuiteImport(path, qz::core::Ctx()).added, 2);
    EXPECT_EQ(y.Rows(qz::core::files::Register), 2);
}

// An end-of-file mark inside the third block ends the file there, and the run
// says at which line before it goes on as at the end of the file.
TEST(SuiteImport, AnEndOfFileMarkIsNamed) {
    SuiteYear y;
    // The hex escape ends at the bracket, which is no hex digit, so the string holds the single
    // byte 1A followed by the tag.
    std::string path = y.Fixture("FIRMA_F_IMP.TXT", {{"[32]Bez symbolu;\r\n", "\x1A[32]Bez symbolu;\r\n"}});
    qz::test::ScriptedMessages m;
    // The mark is named first, and then the run behaves as it does for a file cut short: the same
    // warning, the same two documents.
    m.ExpectContaining(MessageKind::WarningOk, "Znak końca pliku (kod 26) w linii nr ")
        .Expect(MessageKind::WarningOk, "Uwaga !", "Błąd-pusta linia. ")
        .ExpectContaining(MessageKind::WarningOk, "Import zakończony.");
    EXPECT_EQ(RunSuiteImport(path, qz::core::Ctx()).added, 2);
}

TEST(SuiteImport, WindowRunsImportsUntilClosed) {
    // Qt needs an application object before any widget is built, so this comes ahead of the
    // window.
    qz::test::EnsureApplication();
    SuiteYear y;
    const std::string path = y.Fixture("FIRMA_M_IMP.TXT");
    qz::test::ScriptedDialogs dialogs;
    qz::test::ScriptedMessages m;
    TOImportH window;
    EXPECT_EQ(window.windowTitle().toStdString(),
              qz::core::Ctx().ProgramTitle + "  Import z programu FAKTURY / VAROROR za: 2019 r.  dla : FIRMA");
    // No file is chosen. The script holds no message for this click, so cancelling has to pass in
    // silence and leave the window ready for another try.
    dialogs.ExpectOpenFile(std::nullopt);
    window.ImportButton()->click();
    EXPECT_EQ(dialogs.FileRequests().at(0).filter, "Nazwa pliku|*_IMP.TXT");
    EXPECT_EQ(dialogs.FileRequests().at(0).fileName, "*_IMP.TXT");
    dialogs.ExpectOpenFile(path);
    m.ExpectContaining(MessageKind::WarningOk, "Niepoprawna kwota")
        .ExpectContaining(MessageKind::WarningOk, "Import zakończony.");
    window.ImportButton()->click();
    EXPECT_EQ(window.LastResult().added, 2);
    // A successful import does not accept the dialog; it stays open for further files.
    EXPECT_NE(window.result(), QDialog::Accepted);
}

// The receipts file the warehouse program writes for this company is read back
// into documents with their amounts, contractor and postal code.
TEST(SuiteImport, WarehouseExportReadsBackIntoDocuments) {
    SuiteYear y;
    auto& c = qz::core::Ctx();
    // Replaces the number set by SuiteYear. With the old one the header check would stop the run
    // before any document.
    c.CompanyNip = "123-456-78-90";  // the warehouse file's [01]
    c.PayablesAccount = "201";
    const std::string path = y.rq + "-PARAM-/WZOR_M_IMP.TXT";
    fs::copy_file(std::string(QZ_FIXTURES_DIR) + "/warehouse/WZOR_M_IMP.TXT", path, fs::copy_options::overwrite_existing);
    // Takes any message and answers yes, since this test is about the stored data and not the
    // wording. The texts are collected to explain a failure. It registers itself as the message
    // port and unregisters on destruction, so it must outlive the import.
    struct Lenient : qz::ui::MessagePort {
        Lenient() { qz::ui::SetMessagePort(this); }
        ~Lenient() override { qz::ui::SetMessagePort(nullptr); }
        bool Show(qz::ui::MessageKind, const std::string& caption, const std::string& text) override {
            all += "[" + caption + "] " + text + "\n";
            return true;
        }
        std::string all;
    } m;
    const auto r = RunSuiteImport(path, c);
    EXPECT_FALSE(r.stopped) << m.all;
    EXPECT_EQ(r.added, 2) << m.all;
    EXPECT_EQ(r.skipped, 0) << m.all;
    namespace f = qz::core::files;
    // Both go into the working month (March) under the file's numbers.
    EXPECT_DOUBLE_EQ(y.Field(f::Register, "20-03-00001-ZKP", "D1NETTO22", "LSTDOWX").AsDouble(), -10.0);
    EXPECT_DOUBLE_EQ(y.Field(f::Register, "20-03-00001-ZKP", "D1NETTO07", "LSTDOWX").AsDouble(), 1234.56);
    EXPECT_EQ(y.Field(f::Register, "20-03-00001-ZKP", "TEKST", "LSTDOWX").AsString(), "FV 7*A,B");
    EXPECT_EQ(y.Field(f::Register, "20-03-00001-ZKP", "DFAKTZ", "LSTDOWX").AsString(), "FV 7");
    // Four letters are padded with one dash, and the contractor must be looked up under that
    // padded form.
    EXPECT_EQ(y.Field(f::Register, "20-03-00001-ZKP", "DSYMBOLKL", "LSTDOWX").AsString(), "ALFA-");
    EXPECT_DOUBLE_EQ(y.Field(f::Register, "20-03-00002-ZKP", "D1NETTOZW", "LSTDOWX").AsDouble(), 1.0);
    EXPECT_EQ(y.Field(f::Contractors, "ALFA-", "NAZWASKR").AsString(), "Łódź");
}
