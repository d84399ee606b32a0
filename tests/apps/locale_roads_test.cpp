// Every road that writes or reads the numbers of a file, a table, a key, a cell
// or a message, run under the C locale, the users' Polish one (a decimal comma)
// and a Swiss one ("’" between thousands), each set on the whole process after
// the application object: the outputs are the same, byte for byte.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "imports/BankConversion.h"
#include "imports/VatInvoiceCsv.h"
#include "platform/db/Value.h"
#include "platform/export/GridExport.h"
#include "platform/os/NumberText.h"
#include "platform/report/Format.h"
#include "shared/CsvSplit.h"
#include "support/Schemas.h"
#include "support/TempFolder.h"
#include "taxfiles/JpkFixture.h"
#include "taxfiles/Pit36.h"
#include "warehouse/JpkMagSample.h"
#include "warehouse/MagFixture.h"
#include "warehouse/MagJpk.h"
#include "warehouse/StockLayers.h"
#include "warehouse/TKontaM2O.h"
#include "warehouse/ToolsSupport.h"

namespace {

using qz::db::Value;
using qz::test::Row;

// Runs each road once under every locale listed here and compares the texts it returns. A road
// builds its own input, calls the code that writes or reads numbers and returns the whole result
// as one string; a file that could not be written comes back as a "not written" text. The first
// locale's output is the baseline for the rest, so the C locale has to stay first. Four roads are
// also checked against fixed texts, since equal outputs could still be equally wrong. The locale
// belongs to the whole process, so it is put back after every run and again in TearDown.
const char* const kLocales[] = {"C.UTF-8", "pl_PL.UTF-8", "de_CH.UTF-8"};

// The sheet of an .xlsx as it lies in the archive (the archive itself holds the
// time it was made).
std::string SheetXml(const std::filesystem::path& file) {
    // Written beside the workbook and overwritten on each run.
    const std::filesystem::path out = file.parent_path() / "sheet1.xml";
    // Needs python3 on the path. The two paths are passed in single quotes, so they may contain
    // spaces but not a single quote.
    const std::string command = "python3 -c \"import sys, zipfile; open(sys.argv[2], 'wb').write(zipfile.ZipFile(sys.argv[1])"
                                ".read('xl/worksheets/sheet1.xml'))\" '" +
                                file.string() + "' '" + out.string() + "'";
    // This text would be the same under every locale, so comparing the runs would not reveal it;
    // the cells looked for at the end of the test do.
    if (std::system(command.c_str()) != 0) return "(unreadable archive)";
    return qz::test::ReadWhole(out.string());
}

// One date serves both date fields and one number both NRLP and NRLPDATA, so a header needs few
// arguments. MagLine does the same with its id and fixes the date to that of the header used here.
Row MagHeader(const std::string& dowod, const std::string& datad, const std::string& klient, double suma, int lp) {
    return {{"NRLP", Value(lp)},          {"DOWOD", Value(dowod)},      {"DATAD", Value(datad)},
            {"DATAR", Value(datad)},      {"KSIEGN", Value(1)},         {"DSYMBOLKL", Value(klient)},
            {"SUMAD", Value(suma)},       {"DFAKTZ", Value("FV 1")},    {"NRLPDATA", Value(lp)},
            {"TEKST", Value("Dostawa")}};
}
Row MagLine(int id, const std::string& dowod, const std::string& symbol, double qty, double price) {
    return {{"IDNOTY", Value(id)},       {"DOWOD", Value(dowod)}, {"LP", Value(id)},       {"SYMBTOW", Value(symbol)},
            {"NAZWA", Value("Śruba")},   {"JM", Value("kg")},     {"ILOSC", Value(qty)},   {"CENA", Value(price)},
            {"DATA", Value("2019-01-10")}};
}

class LocaleRoads : public qz::test::MagFixture {
protected:
    void SetUp() override {
        MagFixture::SetUp();  // the application object first, as the programs make it
        // A null locale only asks for the current one. The answer is copied into a string because
        // a later setlocale may overwrite the buffer it points to.
        before_ = std::setlocale(LC_ALL, nullptr);
    }
    void TearDown() override {
        // Also covers a test stopped by a failed assertion between setting a locale and restoring
        // it. It comes before the base teardown, which then runs under the locale the test began
        // in.
        std::setlocale(LC_ALL, before_.c_str());
        MagFixture::TearDown();
    }

    std::string before_;  // the locale the test began in

    std::string JpkVat() {
        // Built anew on each call, so the documents of an earlier locale are not added to.
        qz::test::JpkCompany co;
        co.AddContractor(2019, "ABC", "ABC SP. Z O.O.", "123-456-78-90");
        qz::test::JpkDoc sale;
        sale.dowod = "10-05-00001";
        sale.datad = "2019-05-02";
        sale.symbol = "ABC";
        sale.n22 = 1000;
        sale.v22 = 230;
        // The amounts need rounding or a decimal mark: 5 percent of 12.5 is 0.625, entered as
        // 0.63, and 23 percent of 1234.56 is 283.9488, entered below as 283.95.
        sale.n05 = 12.5;
        sale.v05 = 0.63;
        co.AddDoc(2019, sale);
        qz::test::JpkDoc purchase;
        purchase.dowod = "20-05-00001";
        purchase.datad = "2019-05-07";
        purchase.type = "1";
        purchase.symbol = "ABC";
        purchase.opzwN = 1234.56;
        purchase.opzwV = 283.95;
        co.AddDoc(2019, purchase);
        qz::test::RecordingMessages messages;
        const auto out = qz::taxfiles::WriteJpkVatFiles(co.Input("2019-05-01", "2019-05-31"), nullptr);
        if (!out.written) return "not written: " + messages.All();
        EXPECT_EQ(messages.Count("Utworzono plik JPK_VAT!"), 1) << messages.All();
        EXPECT_EQ(qz::test::ValidateAgainstXsd("jpk_vat3", "Schemat_JPK_VAT(3)_v1-1.xsd", out.xmlPath), "");
        // Both files are returned joined, so a difference in either of them fails the comparison.
        return qz::test::ReadWhole(out.xmlPath) + qz::test::ReadWhole(out.csvPath);
    }

    std::string JpkMag() {
        UseWarehouse("WZOR", 2019, 1);
        const std::string year = Year("WZOR", 2019).string();
        std::filesystem::create_directories(year);
        qz::test::WriteTable(year, "Klienci.db",
                             {{{"SYMBOLKL", Value("ALFA")}, {"NAZWA1", Value("Hurtownia")}, {"KOD", Value("34-500")},
                               {"MIASTO", Value("ZAKOPANE")}, {"NRDOM", Value("1")}}});
        // The header's sum agrees with its lines: 1.5 × 1.34 is 2.01 and 2.5 × 4.8 is 12, together
        // 14.01.
        qz::test::WriteTable(year, "Magnag.db", {MagHeader("20-01-00001-ZKP", "2019-01-10", "ALFA", 14.01, 1)});
        qz::test::WriteTable(year, "Notym.db",
                             {MagLine(1, "20-01-00001-ZKP", "T1", 1.5, 1.34), MagLine(2, "20-01-00001-ZKP", "T2", 2.5, 4.8)});
        // Made after the warehouse is chosen and its tables are written, because it is built from
        // the warehouse's context.
        const qz::warehouse::JpkMagInput in = qz::test::JpkMagSample(Mag(), "Skład");
        qz::test::RecordingMessages messages;
        const auto out = qz::warehouse::WriteJpkMagFile(in, nullptr);
        if (!out.written) return "not written: " + messages.All();
        EXPECT_EQ(qz::test::ValidateAgainstXsd("jpk_mag1", "Schemat_JPK_MAG(1)_v1-0.xsd", out.path), "");
        return qz::test::ReadWhole(out.path);
    }

    // One declaration serves both forms, and the flag picks the layout it is written in. Nothing
    // is read from a table, so the method needs no fixture.
    static std::string Pit36(bool linear) {
        qz::taxfiles::Pit36Declaration d;
        d.year = "2018";
        d.office = "1227";
        d.partnerNip = "1234567890";
        d.firstName = "JAN";
        d.surname = "KOWALSKI";
        d.birthDate = "1970-05-17";
        d.country = "PL";
        d.house = "12";
        d.locality = "ZAKOPANE";
        d.companyTown = "ZAKOPANE";
        d.companyName = "FIRMA";
        d.partnerCount = 3;
        d.share = 33.333;
        d.companyRevenue = 361501.5;
        d.companyCosts = 60000.25;
        d.advances.monthly = {1234.5, 1200, 0, 100, 200, 300, 400, 500, 600, 700, 800, 900.25};
        // The sum of the twelve months above: 1234.5 + 1200 + 0, then 3600 for the eight from 100
        // to 800, then 900.25.
        d.advances.total = 6934.75;
        d.advances.socialYear = 1234.56;
        d.advances.healthYear = 0.99;
        std::string text;
        for (const auto& l : qz::taxfiles::Pit36Lines(linear ? qz::taxfiles::Pit36Linear() : qz::taxfiles::Pit36Scale(), d))
            text += l + "\n";
        return text;
    }

    static std::string BankAmounts() {
        std::vector<std::vector<std::string>> rows;
        // The samples mix a comma and a point as the decimal mark, a space between thousands and
        // both signs, because a bank's file may use any of these whatever the user's locale is.
        for (const char* amount : {"0,99", "1234.56", "1 234,56", "-1 234,56", "-0.01"}) {
            std::vector<std::string> r(25);
            r[0] = amount;
            r[3] = "2019-05-02";
            r[4] = "ZAPŁATA";
            rows.push_back(r);
        }
        qz::imports::BankConversionPorts ports;
        std::string warnings;
        // Warnings are put in front of the amounts, so one that appears under a single locale
        // breaks the comparison, and one that appears under all of them breaks the fixed text.
        ports.warn = [&](const std::string&, const std::string& t) { warnings += t + "\n"; };
        ports.ask = [](const std::string&, const std::string&) { return false; };
        // An empty answer means that no account was found or created, so the result depends on the
        // rows alone.
        ports.findOrCreateAccount = [](const std::string&, const std::string&) { return std::optional<std::string>(); };
        const auto r = qz::imports::ConvertBankRows(rows, 1, {4, 5, 0, 0, 1, 2, 3}, {}, nullptr, ports);
        std::string text = warnings;
        for (const auto& row : r.rows) text += qz::os::NumberText(row.kwota) + " " + row.wn + "/" + row.ma + ";";
        return text;
    }

    static std::string VatCsvAmounts() {
        std::string text;
        for (const char* amount : {"1 234,56", "0.01", "0,99", "-1 234,56", "1234.56"}) {
            const auto a = qz::imports::ReadVatAmount(amount);
            // A question mark marks an amount that was not read as Ok, so a failed reading cannot
            // pass for a plain number.
            text += qz::os::NumberText(a.value) + (a.reading == qz::imports::AmountReading::Ok ? ";" : "?;");
        }
        return text;
    }

    std::string XlsxCells() {
        qz::xport::GridTable table;
        table.captions = {"Kwota", "Ilość"};
        // Each cell carries both its shown text and its number. The sheet has to hold the number:
        // "1 234,50" with 1234.5 must come out as 1234.5.
        table.rows = {{{"1 234,50", true, false, 1234.5}, {"3", true, true, 3}},
                      {{"0,01", true, false, 0.01}, {"12", true, true, 12}}};
        const std::string path = (folder.Path() / "kwoty.xlsx").string();
        std::string error;
        if (!qz::xport::WriteXlsx(table, path, "Kwoty", &error)) return "not written: " + error;
        return SheetXml(path);
    }

    static std::string NumbersInTextAndKeys() {
        // The five parts are joined by bars: a number read from text and written back, a report
        // amount, a stock layer key, a percent label and a message about an amount over the limit.
        const qz::report::Format twoDecimals = qz::report::Format::Number("# ##0.00");
        return qz::os::NumberText(Value("12.5").AsDouble()) + "|" +
               qz::report::FormatValue(Value("1234.5"), twoDecimals, qz::report::NumberStyle{}) + "|" +
               qz::warehouse::StockLayerKey("ABC", 12.5) + "|" + qz::warehouse::CostPercentLabel(7.5) + "|" +
               qz::shared::AmountBeyondLimitText("KWOTA", 1e13);
    }
};

TEST_F(LocaleRoads, FilesTablesKeysAndMessagesAreTheSameUnderEveryLocale) {
    // The name serves the failure messages and also selects the fixed text a road is checked
    // against, so the two must be changed together.
    struct Road {
        const char* name;
        std::function<std::string()> run;
    };
    const std::vector<Road> roads = {
        {"JPK_VAT", [&] { return JpkVat(); }},
        {"JPK_MAG", [&] { return JpkMag(); }},
        {"PIT-36", [] { return Pit36(false); }},
        {"PIT-36L", [] { return Pit36(true); }},
        {"bank import", BankAmounts},
        {"VAT CSV import", VatCsvAmounts},
        {"XLSX cells", [&] { return XlsxCells(); }},
        {"texts, reports, keys, messages", NumbersInTextAndKeys},
    };
    for (const Road& road : roads) {
        std::string underC;
        for (const char* locale : kLocales) {
            // setlocale returns null for a locale that is not installed. Stopping here matters,
            // because the run would otherwise repeat under the old locale and agree with the
            // baseline without testing anything.
            ASSERT_NE(std::setlocale(LC_ALL, locale), nullptr) << locale << " is missing: scripts/setup makes it";
            const std::string out = road.run();
            // Restored straight after the run, so that the comparison and any failure message are
            // made under the starting locale.
            std::setlocale(LC_ALL, before_.c_str());
            if (underC.empty()) underC = out;
            else EXPECT_EQ(out, underC) << road.name << " under " << locale;
        }
        // What the C locale gives is right, not only the same.
        EXPECT_EQ(underC.find("not written"), std::string::npos) << road.name << ": " << underC;
        if (std::string(road.name) == "bank import") {
            // The sign decides the side and is then dropped: "1 234,56" gives 1234.56 on
            // 130-/200-, and "-1 234,56" gives 1234.56 on 201-/130-. No warning stands in front.
            EXPECT_EQ(underC, "0.99 130-/200-;1234.56 130-/200-;1234.56 130-/200-;1234.56 201-/130-;0.01 201-/130-;");
        }
        if (std::string(road.name) == "VAT CSV import") {
            // Here the sign stays with the number, so "-1 234,56" becomes -1234.56, and no
            // question mark appears.
            EXPECT_EQ(underC, "1234.56;0.01;0.99;-1234.56;1234.56;");
        }
        if (std::string(road.name) == "XLSX cells") {
            // Number cells (no t="s" of a shared text), with a decimal point.
            EXPECT_NE(underC.find("<c r=\"A2\" s=\"2\"><v>1234.5</v>"), std::string::npos) << underC;
            // The captions take the first row of the sheet, so the table's second row is row 3.
            EXPECT_NE(underC.find("<c r=\"A3\" s=\"2\"><v>0.01</v>"), std::string::npos) << underC;
        }
        if (std::string(road.name) == "texts, reports, keys, messages") {
            // The last part, which begins with "Kwota", is cut off and only compared between
            // locales. The report amount and the percent label keep a decimal comma even under the
            // C locale, while the plain number and the key keep a point.
            EXPECT_EQ(underC.substr(0, underC.find("|Kwota")), "12.5|1 234,50|ABC_12.5| 7,50 [%]");
        }
    }
}

}  // namespace
