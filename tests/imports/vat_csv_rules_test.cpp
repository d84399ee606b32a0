// The VAT invoice CSV reading and conversion rules: the splitter's first-line
// variant, the column schemes and the field rules of a converted invoice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imports/VatInvoiceCsv.h"
#include "platform/db/Table.h"
#include "platform/os/Text.h"
#include "support/TempFolder.h"

using namespace qz::imports;
using Lines = std::vector<std::string>;

namespace {

// A count of zero or less gives an empty string, since the loop never runs.
std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Copies the first n of a row's 25 columns, so a case can state just the fields it cares about. n
// has to stay within 0 to 25: nothing checks it, and a larger one would read past the array.
std::vector<std::string> Row(const std::array<std::string, 25>& r, int n) { return {r.begin(), r.begin() + n}; }

}  // namespace

// The separator is settled from the first line alone and then used for the lines after it. The
// smallest lines accepted here hold five separators outside quotes; four are too few, so
// "A;B;C;D;E,F,G,H,I,J,K" with its six commas is split at the commas and "A;B;C;D;E" stays one
// field.
TEST(VatCsvSplit, FirstLineDecidesTheSeparator) {
    struct Case {
        const char* name;
        Lines lines;
        bool found;
        std::vector<std::vector<std::string>> rows;  // the first fields of each row
        // How many leading columns to compare; 0 takes the length of each expected row, which lets
        // the rows of one case differ in length.
        int width;
    };
    // In the joining case the second line has 6 fields against the header's 9, so "7;8;9" is
    // appended straight to it: the closing 6 and the opening 7 meet as "67", and the row comes to
    // 8 fields.
    const std::vector<Case> cases = {
        {"four ; do not qualify, six , do", {"A;B;C;D;E,F,G,H,I,J,K"}, true, {{"A;B;C;D;E", "F", "G"}}, 3},
        {"; is tried before ,", {"A;B;C;D;E;F" + Repeat(",X", 20)}, true, {{"A", "B", "C"}}, 3},
        {"a title line hides the header", {"FAKTURY 2019", "A;B;C;D;E;F;G;H;I"}, false, {}, 0},
        {"a short second line is joined with the third",
         {"A;B;C;D;E;F;G;H;I", "1;2;3;4;5;6", "7;8;9"},
         true,
         {{"A", "B"}, {"1", "2", "3", "4", "5", "67", "8", "9"}},  // joined with nothing between
         0},
        {"quoted 12,50 stays one field under ,", {"1,\"12,50\",3,4,5,6"}, true, {{"1", "12,50", "3"}}, 3},
        {"record ending in a separator and X", {"A;B;C;D;;X"}, true, {{"A", "B", "C", "D", "", "X"}}, 6},
        {"blanks squeezed", {"   ALA  MA;2;3;4;5;6"}, true, {{"ALA MA", "2"}}, 2},
        {"quoted name keeps its separator", {"\"KOWALSKI; SPÓŁKA\";2;3;4;5;6"}, true, {{"KOWALSKI; SPÓŁKA", "2"}}, 2},
    };
    for (const auto& c : cases) {
        const auto s = SplitVatCsv(c.lines);
        EXPECT_EQ(s.separatorFound, c.found) << c.name;
        // Has to stop the test on a mismatch, because the loop below indexes s.rows by the
        // expected count.
        ASSERT_EQ(s.rows.size(), c.rows.size()) << c.name;
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            const int n = c.width ? c.width : static_cast<int>(c.rows[i].size());
            EXPECT_EQ(Row(s.rows[i], n), c.rows[i]) << c.name << " row " << i;
        }
    }
}

TEST(VatCsvSplit, ColumnsAreCutAndCounted) {
    // 130 letters and then F2 to F30 make 30 fields, which goes past both limits at once: the
    // length of a field and the number of columns.
    std::string line = Repeat("X", 130);
    for (int i = 2; i <= 30; ++i) line += ";F" + std::to_string(i);
    const auto s = SplitVatCsv({line});
    ASSERT_EQ(s.rows.size(), 1u);
    // Each X is one byte, so the size in bytes is also the count of characters kept.
    EXPECT_EQ(s.rows[0][0].size(), 100u);
    // Index 24 is the 25th field. Equality with "F25" shows that F26 to F30 are dropped, not added
    // to the last column.
    EXPECT_EQ(s.rows[0][24], "F25");
    // A file of empty lines stores nothing and splits into nothing.
    const auto lines = ReadVatCsvLines("\r\n\r\n\n");
    // Having no lines is a valid input for the splitter too: it answers that no separator was
    // found.
    EXPECT_TRUE(lines.empty());
    EXPECT_FALSE(SplitVatCsv(lines).separatorFound);
    // Windows-1250 is decoded line by line.
    const auto decoded = ReadVatCsvLines(qz::os::ToCp1250("ŁÓDŹ;2;3;4;5;6\r\n"));
    // The closing line break starts no second, empty line.
    ASSERT_EQ(decoded.size(), 1u);
    EXPECT_EQ(decoded[0], "ŁÓDŹ;2;3;4;5;6");
}

TEST(VatCsvSchemes, PresetsOfANewCompany) {
    // The folder has to be new and empty, so that the loads below give the presets and not choices
    // saved earlier.
    qz::test::TempFolder dir;
    // The second argument picks the register, 10 for sales and 20 for purchases, and the third the
    // scheme within it. The values returned are column numbers counted from 1, with 0 for a field
    // that has no column.
    const auto s1 = LoadVatScheme(dir.Str(), 10, 1);
    EXPECT_EQ(s1[kFNip], 10);
    EXPECT_EQ(s1[kFName], 9);
    EXPECT_EQ(s1[kFInvoice], 2);
    EXPECT_EQ(s1[kFNet], 17);
    EXPECT_EQ(s1[kFVat], 18);
    EXPECT_EQ(s1[kFGross], 19);
    // Street, house and flat share column 11: one address text is read three times, and each
    // field's own rule takes its part from it.
    EXPECT_EQ(s1[kFStreet], 11);
    EXPECT_EQ(s1[kFHouse], 11);
    EXPECT_EQ(s1[kFFlat], 11);
    // Schemes of one register have presets of their own: the invoice number is in column 2 under
    // scheme 1 and in column 1 under scheme 3.
    EXPECT_EQ(LoadVatScheme(dir.Str(), 10, 3)[kFInvoice], 1);
    EXPECT_EQ(LoadVatScheme(dir.Str(), 20, 1), VatColumns{});  // purchases start with no columns
    // A conversion remembers the scheme's choices.
    VatColumns mine{};
    mine[kFName] = 4;
    SaveVatScheme(dir.Str(), 20, 2, mine);
    // The whole set is compared, so the fields left at 0 have to come back as 0 as well.
    EXPECT_EQ(LoadVatScheme(dir.Str(), 20, 2), mine);
    EXPECT_EQ(LoadVatScheme(dir.Str(), 10, 2)[kFName], 4);  // the sales scheme 2 preset, untouched
    // Nothing is saved for register 10 in this test, so its table has to exist without a save of
    // its own.
    EXPECT_TRUE(qz::db::Table::Exists(dir.Str(), "Imp10_szabl.db"));
    EXPECT_TRUE(qz::db::Table::Exists(dir.Str(), "Imp20_szabl.db"));
}

// Each input goes through all seven rules, whatever kind of text it is, because a column scheme
// may point any field at any column. The odd-looking results, such as a street name returned as
// the house number, are therefore part of what is pinned here.
TEST(VatCsvFields, ContractorAndAddress) {
    struct Case {
        std::string in;
        std::string symbol, nip, postcode, town, street, house, flat;
    };
    const std::vector<Case> cases = {
        // in                      symbol     nip        postcode  town        street        house    flat
        {"UL. DŁUGA 12/4", "ULDLUGA124", "ULDLUGA124", "34-500", "UL. DŁUGA 12/4", "DŁUGA 12/4", "12", "4"},
        {"DŁUGA 12 M4", "DLUGA12M4", "DLUGA12M4", "34-500", "DŁUGA 12 M4", "DŁUGA 12 M4", "12", "4"},
        {"DŁUGA 7", "DLUGA7", "DLUGA7", "34-500", "DŁUGA 7", "DŁUGA 7", "7", ""},
        {"DŁUGA", "DLUGA", "DLUGA", "34-500", "DŁUGA", "DŁUGA", "DŁUGA", "DŁUGA"},
        {"UL. DŁUGA 12 M. 4", "ULDLUGA12M4", "ULDLUGA12M4", "34-500", "UL. DŁUGA 12 M. 4", "DŁUGA 12 M. 4", "4", ""},
        {"12A", "", "12A", "34-500", "A", "12A", "12A", "12A"},
        {"34-500 ZAKOPANE", "34-500ZAKOPANE", "34500ZAKOPANE", "34-500", "ZAKOPANE", "34-500 ZAKOPANE", "34-500",
         ""},
        {"", "", "", "34-500", "ZAKOPANE", "", "", ""},
        {"34500", "34500", "34500", "34-500", "", "34500", "34500", "34500"},
        {"PL 123-456-78-90", "PL123-456-78-90", "PL1234567890", "34-500", "PL 123-456-78-90", "PL 123-456-78-90",
         "123-456-78-90", ""},
        {"abc-12", "ABC-12", "ABC12", "34-500", "ABC-12", "ABC-12", "ABC-12", "ABC-12"},
        {"AB", "", "AB", "34-500", "AB", "AB", "AB", "AB"},
        {"ul. Ułańska 3", "ULULANSKA3", "ULULANSKA3", "34-500", "UL. UŁAŃSKA 3", "UŁAŃSKA 3", "3", ""},
        {"Ulanowska 5", "ULANOWSKA5", "ULANOWSKA5", "34-500", "ULANOWSKA 5", "ULANOWSKA 5", "5", ""},
        {"PL 43-300 Bielsko", "PL43-300BIELSKO", "PL43300BIELSKO", "43-300", "PL 43-300 BIELSKO", "PL 43-300 BIELSKO",
         "43-300", ""},
        {"S&K \"ZORZA\";", "SKZORZA", "SKZORZA", "34-500", "S&K \"ZORZA\";", "S&K \"ZORZA\";", "\"ZORZA\";", ""},
    };
    for (const auto& c : cases) {
        // The symbol is upper case with Polish letters folded and blanks, dots and slashes
        // removed, but hyphens stay. Texts of two or three characters, "AB" and "12A", give no
        // symbol.
        EXPECT_EQ(VatSymbolText(c.in), c.symbol) << c.in;
        // Differs from the symbol in dropping hyphens too and in keeping short texts: "abc-12"
        // gives ABC12 and "AB" stays AB.
        EXPECT_EQ(VatNipText(c.in), c.nip) << c.in;
        // Falls back to 34-500 when the text holds no postcode. The "23-456" inside
        // "123-456-78-90" is not taken for one, while "PL 43-300 Bielsko" gives 43-300.
        EXPECT_EQ(VatPostcodeText(c.in), c.postcode) << c.in;
        // Digits and hyphens at the start are cut, so "12A" leaves "A" and "34500" leaves nothing.
        // An empty text gives ZAKOPANE, the partner of the default postcode.
        EXPECT_EQ(VatTownText(c.in), c.town) << c.in;
        // The street prefix goes only as "UL." with its dot; "Ulanowska 5" keeps its first
        // letters.
        EXPECT_EQ(VatStreetText(c.in), c.street) << c.in;
        // A text without a blank comes back whole, as house and as flat alike. With "12 M. 4" the
        // blank before the 4 makes 4 the house number and leaves the flat empty, whereas "12 M4"
        // gives 12 and 4.
        EXPECT_EQ(VatHouseNumber(c.in), c.house) << c.in;
        EXPECT_EQ(VatFlatNumber(c.in), c.flat) << c.in;
    }
}

TEST(VatCsvFields, DatesAndAmounts) {
    struct DateCase {
        std::string in;
        // Two different outcomes: an empty string is a date left blank, which is accepted, while
        // nullopt means the text could not be read as a date.
        std::optional<std::string> out;
    };
    // Year-first and day-first texts both end as year-month-day. "5.3.19" has its day and month
    // padded and its year taken as 2019.
    for (const auto& c : std::vector<DateCase>{{"31.12.2019", "2019-12-31"},
                                               {"2019/12/31", "2019-12-31"},
                                               {"2019-03-05", "2019-03-05"},
                                               {"", ""},
                                               {"Data wystawienia", std::nullopt},
                                               {"5.3.19", "2019-03-05"}})
        EXPECT_EQ(VatDateText(c.in), c.out) << c.in;

    struct AmountCase {
        std::string in;
        AmountReading reading;
        // The value is checked for failed readings as well, and has to be 0 there.
        double value;
    };
    // A comma or a point may mark the decimals, but not both in one text: "1.234,56" is a read
    // error, not 1234.56. The currency may stand before or after the number as zł or PLN, while
    // the full word "złotych" has a reading of its own.
    const std::vector<AmountCase> amounts = {
        {"1 234,56", AmountReading::Ok, 1234.56},   {"1234.56", AmountReading::Ok, 1234.56},
        {"", AmountReading::Ok, 0},                 {"-12,5", AmountReading::Ok, -12.5},
        {"1\xC2\xA0" "234,56", AmountReading::Ok, 1234.56},
        // Thousands grouped by any blank a typed amount or the cash file takes.
        {"1\u202f000,00", AmountReading::Ok, 1000},  {"-1\t234\u00a0567.5", AmountReading::Ok, -1234567.5},
        {"Netto", AmountReading::NotNumber, 0},     {"1.234,56", AmountReading::ReadError, 0},
        {"12.50PLN", AmountReading::Ok, 12.5},      {"1.234.56", AmountReading::ReadError, 0},
        {"zł 12,50", AmountReading::Ok, 12.5},      {"-", AmountReading::ReadError, 0},
        {"12,50 złotych", AmountReading::NotZloty, 0},
    };
    for (const auto& a : amounts) {
        const auto r = ReadVatAmount(a.in);
        EXPECT_EQ(r.reading, a.reading) << a.in;
        EXPECT_DOUBLE_EQ(r.value, a.value) << a.in;
    }
}

TEST(VatCsvConversion, RowsAndWarnings) {
    auto row = [](std::vector<std::string> f) {
        std::array<std::string, 25> r;
        // Takes at most 25 fields, as nothing checks the index; columns not given stay empty
        // strings.
        for (std::size_t i = 0; i < f.size(); ++i) r[i] = f[i];
        return r;
    };
    VatColumns cols{};
    // Columns count from 1, so this reads r[0]. Fields left at 0 in cols are not read from the
    // file.
    cols[kFSymbol] = 1;
    cols[kFName] = 2;
    cols[kFInvoice] = 3;
    cols[kFIssueDate] = 4;
    cols[kFNet] = 5;
    cols[kFVat] = 6;
    cols[kFGross] = 7;
    // Row 1 is a heading and only warns about its texts. Row 3 ends the run with its VAT of "x",
    // so the unreadable net amount of row 4 never gets a warning.
    const std::vector<std::array<std::string, 25>> split = {
        row({"Symbol", "Nazwa", "Faktura", "Data", "Netto", "VAT", "1,x"}),
        row({"kow-01", "Kowalski sp. j.", "fv 1/03", "05.03.2019", "100,00", "23,00", "123,00"}),
        row({"", "Nowak", "FV 2", "2019-03-07", "50", "x", "61.50"}),
        row({"ZET", "Zet", "FV 3", "2019-03-08", "1.234,56", "0", "0"}),
        row({"ABCDE", "Nie dojdzie", "FV 4", "2019-03-09", "1", "0", "1"}),
    };
    std::vector<std::string> warnings;
    const auto out = ConvertVatRows(split, cols, [&](const std::string& cap, const std::string& text) {
        // Keeps the caption and the first line of the text; with no '\r' in it, find gives npos
        // and substr keeps the whole text.
        warnings.push_back(cap + "|" + text.substr(0, text.find('\r')));
    });
    EXPECT_TRUE(out.stopped);
    ASSERT_EQ(out.rows.size(), 2u);  // a text that is no amount drops its row and ends the run
    EXPECT_EQ(out.rows[0].id, 1);
    EXPECT_EQ(out.rows[0].dataWyst, "");
    EXPECT_EQ(out.rows[0].brutto, 0);  // row 1 takes 0 for an unreadable amount without a word
    EXPECT_EQ(out.rows[1].symbolKl, "KOW-01");
    EXPECT_EQ(out.rows[1].nazwa1, "KOWALSKI SP. J.");
    EXPECT_EQ(out.rows[1].faktura, "FV 1/03");
    EXPECT_EQ(out.rows[1].dataWyst, "2019-03-05");
    EXPECT_DOUBLE_EQ(out.rows[1].brutto, 123.0);
    const std::vector<std::string> expected = {
        "Uwaga !|Problem podczas zapisania pola tekstowego = Data",
        "Uwaga !|Problem podczas zapisania pola tekstowego = Netto",
        "Uwaga !|Problem podczas zapisania pola tekstowego = VAT",
        "Uwaga !|Wiersz nr 3, kolumna Kol. 6 (VAT) : kwota = x",
    };
    // Comparing the whole list checks the order too, and that no further warning came after the
    // run ended.
    EXPECT_EQ(warnings, expected);
}

// An amount no table holds to the grosz ends the conversion at its row, which
// the warning names; the rows before it are kept.
TEST(VatCsvConversion, AmountsOfTenTrillionAndAboveAreRefusedNamingTheRow) {
    auto row = [](std::vector<std::string> f) {
        std::array<std::string, 25> r;
        for (std::size_t i = 0; i < f.size(); ++i) r[i] = f[i];
        return r;
    };
    VatColumns cols{};
    cols[kFName] = 1;
    cols[kFIssueDate] = 2;
    cols[kFNet] = 3;
    cols[kFVat] = 4;
    cols[kFGross] = 5;
    // The limit itself, the same size as a negative written with blanks and decimals, and 2^63,
    // one more than a signed 64-bit integer can hold.
    for (const char* big : {"10000000000000", "-10 000 000 000 000,00", "9223372036854775808"}) {
        SCOPED_TRACE(big);
        std::vector<std::string> warnings;
        const auto out = ConvertVatRows(
            {row({"Alfa", "2019-03-05", "100", "23", "123"}), row({"Beta", "2019-03-06", "1", big, "1"}),
             row({"Gamma", "2019-03-07", "1", "0", "1"})},
            cols, [&](const std::string& cap, const std::string& text) { warnings.push_back(cap + "|" + text); });
        EXPECT_TRUE(out.stopped);
        // Alfa stays, Beta is dropped with its amount, and Gamma is not reached although its
        // amounts are fine.
        ASSERT_EQ(out.rows.size(), 1u);
        ASSERT_EQ(warnings.size(), 1u);
        // rfind with position 0 can match only at the start, so this tests a prefix and leaves the
        // rest of the text open. The amount is quoted as it was typed, blanks included.
        EXPECT_EQ(warnings[0].rfind(std::string("Uwaga !|Wiersz nr 2 : kwota = ") + big + "\rjest zbyt duża", 0), 0u)
            << warnings[0];
    }
}

// Small files read, split and converted with the issue date in column 2, the
// payment due date in 3 and the VAT date in 4: a date that names no day of the
// calendar ends the conversion at its row, which the warning names.
TEST(VatCsvConversion, ImpossibleDatesAreReadingErrorsOfTheirRow) {
    VatColumns cols{};
    cols[kFInvoice] = 1;
    cols[kFIssueDate] = 2;
    cols[kFDueDate] = 3;
    cols[kFVatDate] = 4;
    cols[kFNet] = 5;
    cols[kFVat] = 6;
    struct Case {
        const char* file;
        // Counts the heading row too: heading and first good row make 2, and a file without a bad
        // date gives 4.
        std::size_t rows;      // staged
        const char* warning;   // the first line of the one warning, "" for none
    };
    // Six names with five semicolons, enough for the splitter to settle on the semicolon.
    const std::string header = "FV;WYST;TERMIN;VAT;NETTO;PODATEK\r\n";
    const std::string good = "FV 1;2019-05-02;2019-05-16;2019-05-02;100,00;23,00\r\n";
    // 29 February passes in 2020 and fails in 2019, and "03/15/2019" is read day first, which
    // makes the month 15. Empty due and VAT dates are no error.
    const std::vector<Case> cases = {
        {"FV 2;2019-05-00;2019-05-16;2019-05-02;100,00;23,00\r\n", 2, "Uwaga !|Wiersz nr 3 : pole tekstowe = 2019-05-00"},
        {"FV 2;2019-05-91;;;100,00;23,00\r\n", 2, "Uwaga !|Wiersz nr 3 : pole tekstowe = 2019-05-91"},
        {"FV 2;2019-05-02;2019-05-16;2019-1/-;100,00;23,00\r\n", 2, "Uwaga !|Wiersz nr 3 : pole tekstowe = 2019-1/-"},
        {"FV 2;2019-05-02;30-90-20;2019-05-02;100,00;23,00\r\n", 2, "Uwaga !|Wiersz nr 3 : pole tekstowe = 30-90-20"},
        {"FV 2;29.02.2019;;;100,00;23,00\r\n", 2, "Uwaga !|Wiersz nr 3 : pole tekstowe = 29.02.2019"},
        {"FV 2;03/15/2019;;;100,00;23,00\r\n", 2, "Uwaga !|Wiersz nr 3 : pole tekstowe = 03/15/2019"},
        {"FV 2;29.02.2020;31-12-2019;2020/02/29;100,00;23,00\r\n", 3, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // The row under test is the third of four, so the good row after it shows whether the
        // conversion really ended there.
        const auto split = SplitVatCsv(ReadVatCsvLines(header + good + c.file + good));
        ASSERT_EQ(split.rows.size(), 4u);
        std::vector<std::string> warnings;
        const auto out = ConvertVatRows(split.rows, cols, [&](const std::string& cap, const std::string& text) {
            // The heading's own names are neither dates nor amounts and cause warnings in row 1;
            // these are left out so that only warnings about the data rows are compared.
            if (text.find("= WYST") == std::string::npos && text.find("= TERMIN") == std::string::npos &&
                text.find("= VAT") == std::string::npos && text.find("= NETTO") == std::string::npos &&
                text.find("= PODATEK") == std::string::npos)
                warnings.push_back(cap + "|" + text.substr(0, text.find('\r')));
        });
        const bool ok = std::string(c.warning).empty();
        EXPECT_EQ(out.stopped, !ok);
        EXPECT_EQ(out.rows.size(), ok ? 4u : c.rows);
        EXPECT_EQ(warnings, ok ? std::vector<std::string>{} : std::vector<std::string>{c.warning});
        // The heading row, id 1, is exempt; in the other rows a staged date is either empty or a
        // real day of the calendar.
        for (const auto& r : out.rows)
            for (const auto* d : {&r.dataWyst, &r.terminPlatn, &r.dataRozlVat})
                EXPECT_TRUE(d->empty() || IsCalendarDate(*d) || r.id == 1) << *d;
    }
}
