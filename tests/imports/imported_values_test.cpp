// The amounts and dates of imported files, through each importer from the file's
// bytes to its stored table: the bank statement (quoted amounts in files of every
// separator), the VAT invoice list and the cash program's file. An amount or a date
// is stored as the file means it, or its line is refused and named; no cleaning
// changes an amount's sign or size, and no table holds a fraction of a grosz or a
// date that names no day.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "imports/BankConversion.h"
#include "imports/BankStatement.h"
#include "imports/CashImport.h"
#include "imports/ImportLists.h"
#include "imports/ImportPosting.h"
#include "imports/ImportedValues.h"
#include "imports/VatInvoiceCsv.h"
#include "platform/data/ClientDataSet.h"
#include "platform/db/Errors.h"
#include "support/TempFolder.h"

using namespace qz::imports;

namespace {

// What an importer stored of the line under test: nothing when it refused the line
// (and named it), else the amount or date as stored.
struct Stored {
    bool refused = false;
    std::string named;  // the refusal's text
    StagedBankLine line;      // bank and cash
    VatInvoiceRow invoice;    // VAT invoices
};

std::vector<std::string> Warnings;
BankConversionPorts BankPorts() {
    BankConversionPorts p;
    p.warn = [](const std::string&, const std::string& t) { Warnings.push_back(t); };
    return p;
}

// A bank file of two lines, a good one and the one under test, in the separator's
// form: date, description, the amount in quotes as banks write it (or bare), three
// more fields.
Stored ThroughTheBank(const std::string& folder, char sep, const std::string& date, const std::string& amount,
                      bool quoted = true) {
    auto line = [&](const std::string& d, const std::string& a) {
        const std::string s(1, sep);
        const std::string q = quoted ? "\"" : "";
        return d + s + "ZAPŁATA" + s + q + a + q + s + "A" + s + "B" + s + "C\r\n";
    };
    const auto file = ReadBankStatement(line("2019-05-01", "10,00") + line(date, amount));
    const auto split = SplitBankStatement(file.lines);
    EXPECT_TRUE(split.separatorFound);
    Warnings.clear();
    const auto result = ConvertBankRows(split.rows, kAlior, BankColumns{1, 2, 0, 0, 3, 0, 0}, {}, nullptr, BankPorts());
    WriteBankStaging(folder, result.rows);
    const auto stored = ReadBankLines(folder, false);
    Stored out;
    out.refused = result.readingError;
    if (out.refused) {
        EXPECT_EQ(stored.size(), 1u);  // the line before stays
        EXPECT_EQ(Warnings.size(), 1u);
        out.named = Warnings.empty() ? "" : Warnings[0];
        EXPECT_EQ(out.named.rfind("Wiersz nr 2, ", 0), 0u) << out.named;
        return out;
    }
    EXPECT_TRUE(Warnings.empty()) << (Warnings.empty() ? "" : Warnings[0]);
    EXPECT_EQ(stored.size(), 2u);
    if (stored.size() == 2) out.line = stored[1];
    return out;
}

// A VAT invoice file: its header, a good invoice and the one under test.
Stored ThroughTheVatList(const std::string& folder, const std::string& date, const std::string& amount) {
    const std::string file = "FAKTURA;DATA;NETTO;VAT;BRUTTO;UWAGI\r\n"
                             "FV 1;2019-05-01;10,00;2,30;12,30;-\r\n"
                             "FV 2;" + date + ";\"" + amount + "\";0;0;-\r\n";
    VatColumns cols{};
    cols[kFInvoice] = 1;
    cols[kFIssueDate] = 2;
    cols[kFNet] = 3;
    cols[kFVat] = 4;
    cols[kFGross] = 5;
    std::vector<std::string> warnings;
    const auto out = ConvertVatRows(SplitVatCsv(ReadVatCsvLines(file)).rows, cols,
                                    [&](const std::string&, const std::string& t) {
                                        // The header's own words are warned about, as every file's are.
                                        if (t.find("= DATA") == std::string::npos && t.find("= NETTO") == std::string::npos &&
                                            t.find("= VAT") == std::string::npos && t.find("= BRUTTO") == std::string::npos)
                                            warnings.push_back(t);
                                    });
    WriteVatInvoices(folder, kVatStagingFile, out.rows);
    const auto stored = ReadVatInvoices(folder, kVatStagingFile);
    Stored s;
    s.refused = out.stopped;
    if (s.refused) {
        EXPECT_EQ(stored.size(), 2u);
        EXPECT_EQ(warnings.size(), 1u);
        s.named = warnings.empty() ? "" : warnings[0];
        EXPECT_EQ(s.named.rfind("Wiersz nr 3", 0), 0u) << s.named;
        return s;
    }
    EXPECT_TRUE(warnings.empty()) << (warnings.empty() ? "" : warnings[0]);
    EXPECT_EQ(stored.size(), 3u);
    if (stored.size() == 3) s.invoice = stored[2];
    return s;
}

// A cash file of a good receipt and the receipt under test, into the cash list.
Stored ThroughTheCashList(const std::string& folder, const std::string& date, const std::string& amount) {
    const auto reading =
        ReadCashFile("KP1;2019-05-01;WPŁATA;10,00;;\r\nKP2;" + date + ";WPŁATA;" + amount + ";;\r\n", false, "100", "130");
    Stored s;
    s.refused = reading.badLine != 0;
    if (s.refused) {
        EXPECT_EQ(reading.badLine, 2);
        EXPECT_TRUE(reading.rows.empty());
        s.named = reading.badDate.empty() ? reading.badAmount + " \"" + reading.badWord + "\"" : reading.badDate;
        return s;
    }
    ReplaceImportLines(folder, *ImportListOf(60), reading.rows);
    const auto stored = ReadImportLines(folder, *ImportListOf(60));
    EXPECT_EQ(stored.size(), 2u);
    if (stored.size() == 2) s.line = stored[1];
    return s;
}

// The sides a bank or cash line takes for a signed amount.
void ExpectSides(const StagedBankLine& l, double amount, bool bank) {
    EXPECT_DOUBLE_EQ(l.kwota, std::fabs(amount));
    if (bank) {
        EXPECT_EQ(l.wn, amount < 0 ? "201-" : "130-");
        EXPECT_EQ(l.ma, amount < 0 ? "130-" : "200-");
    } else {
        EXPECT_EQ(l.wn, amount < 0 ? "" : "100-");
        EXPECT_EQ(l.ma, amount < 0 ? "100-" : "");
    }
}

}  // namespace

TEST(ImportedAmounts, EachTextIsStoredAsMeantOrItsLineRefusedByEveryImporter) {
    struct Case {
        const char* text;
        std::optional<double> meant;  // nothing: refused
        const char* word = nullptr;   // refused for this word or currency beside the number, which it names
    };
    const Case cases[] = {
        {"12,50", 12.5},
        {"(12,50)", -12.5},          // an accountant's payment
        {"(12.50)", -12.5},
        {"\u221212,50", -12.5},      // the minus sign
        {"\u221212.50", -12.5},
        {"\u2013 1 234,56", -1234.56},  // an en dash as a minus, thousands grouped
        {"12,50 PLN", 12.5},
        {"-12,50 zł", -12.5},
        {"1 234,56 ZŁ", 1234.56},
        {"PLN 12,50", 12.5},
        {"(1 234,56 PLN)", -1234.56},
        {"1E5", std::nullopt},       // an exponent: a spreadsheet's rounded display
        {"1,23E+05", std::nullopt},
        {"1 234,567", std::nullopt}, // fractions of a grosz
        {"0,005", std::nullopt},
        {"1.234", std::nullopt},
        {"1.234,56", std::nullopt},  // grouped by points: refused, never 1,23456
        {"(-12,50)", std::nullopt},  // the sign said twice
        {"12,50-", std::nullopt},
        {"12,50 ZŁOTYCH", std::nullopt},
        {"ABC", std::nullopt},       // no number at all is never 0
        {"FV 12/2019", std::nullopt},
        // No digit before the decimal mark: the amount is read as meant, never 0.
        {",50", 0.5},
        {"+,50", 0.5},
        {".50", 0.5},
        {",50 PLN", 0.5},
        {"-,50 PLN", -0.5},
        {"PLN ,50", 0.5},
        // A blank beside the decimal mark or inside a group of thousands leaves the amount in doubt.
        {"12, 50 PLN", std::nullopt},
        {", 50 PLN", std::nullopt},
        {"12 ,50", std::nullopt},
        {"12 50", std::nullopt},
        {"1 2345,00", std::nullopt},
        // A blank groups only from the left, before the decimal mark: one to three
        // digits, then groups of three.
        {"1234 567", std::nullopt},
        {"12,50 000", std::nullopt},
        {"1 234,567 000", std::nullopt},
        {"1 234 567", 1234567},
        {"\u00a01\u202f234\u00a0567,50\u00a0", 1234567.5},
        // Only the books' currency may stand beside an amount.
        {"NIP 5261040828", std::nullopt, "NIP"},
        {"TEL 600100202", std::nullopt, "TEL"},
        {"SZT 5", std::nullopt, "SZT"},
        {"KOD 34500", std::nullopt, "KOD"},
        {"12,50 EUR", std::nullopt, "EUR"},
        {"USD 12,50", std::nullopt, "USD"},
        {"\u20ac12,50", std::nullopt, "\u20ac"},
        {"$12.50", std::nullopt, "$"},
        {"(12,50 GBP)", std::nullopt, "GBP"},
    };
    // A refusal for a word names the word as well as the amount.
    auto expectNamed = [](const Stored& s, const Case& c) {
        if (!c.word || !s.refused) return;
        EXPECT_NE(s.named.find(std::string("\"") + c.word + "\""), std::string::npos) << s.named;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        for (const char sep : {';', ',', '|', '\t'}) {
            SCOPED_TRACE(std::string("bank, separator ") + (sep == '\t' ? "Tab" : std::string(1, sep)));
            qz::test::TempFolder folder;
            const Stored s = ThroughTheBank(folder.Str(), sep, "2019-05-02", c.text);
            EXPECT_EQ(s.refused, !c.meant);
            if (c.meant && !s.refused) ExpectSides(s.line, *c.meant, true);
            expectNamed(s, c);
        }
        {
            SCOPED_TRACE("bank, unquoted");
            qz::test::TempFolder folder;
            const Stored s = ThroughTheBank(folder.Str(), ';', "2019-05-02", c.text, false);
            EXPECT_EQ(s.refused, !c.meant);
            if (c.meant && !s.refused) ExpectSides(s.line, *c.meant, true);
            expectNamed(s, c);
        }
        {
            SCOPED_TRACE("VAT invoices");
            qz::test::TempFolder folder;
            const Stored s = ThroughTheVatList(folder.Str(), "2019-05-02", c.text);
            EXPECT_EQ(s.refused, !c.meant);
            if (c.meant && !s.refused) { EXPECT_DOUBLE_EQ(s.invoice.netto, *c.meant); }
            expectNamed(s, c);
        }
        {
            SCOPED_TRACE("cash");
            qz::test::TempFolder folder;
            const Stored s = ThroughTheCashList(folder.Str(), "2019-05-02", c.text);
            EXPECT_EQ(s.refused, !c.meant);
            if (c.meant && !s.refused) ExpectSides(s.line, *c.meant, false);
            expectNamed(s, c);
        }
    }
}

TEST(ImportedDates, ADateThatNamesNoDayRefusesItsLineOnEveryRoad) {
    struct Case {
        const char* text;
        const char* day;  // the day it names; nothing when it names none
    };
    const Case cases[] = {
        {"2019-02-30", nullptr}, {"2019-13-01", nullptr},      {"2019-05-00", nullptr},
        {"30.02.2019", nullptr}, {"2019-02-28", "2019-02-28"}, {"28.02.2019", "2019-02-28"},
        {"2019/02/28", "2019-02-28"},
        // Every form banks write: year or day first, one- or two-digit day and month,
        // a two- or four-digit year, eight digits.
        {"2019-5-3", "2019-05-03"}, {"20190115", "2019-01-15"}, {"15.01.19", "2019-01-15"},
        {"2019-1-5", "2019-01-05"}, {"3.5.2019", "2019-05-03"}, {"2/5/2019", "2019-05-02"},
        // Never month first; eight digits, two-digit years and mixed separators name a day or are refused.
        {"01/15/2019", nullptr}, {"20190230", nullptr}, {"30.02.19", nullptr}, {"2019-01/15", nullptr},
        // A date and its time name the date's day; anything else after a date refuses it.
        {"2019-01-15 10:00", "2019-01-15"}, {"15.01.19 10:00:59", "2019-01-15"}, {"15-01-2019XYZ", nullptr},
        {"2019-01-15 25:00", nullptr},
        // Blanks of every kind around a date count for nothing, as around an amount.
        {"\u00a02019-01-15", "2019-01-15"}, {"\u202f15.01.2019\u00a0", "2019-01-15"},
        {"\t2019-01-15 ", "2019-01-15"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        qz::test::TempFolder bank, vat, cash;
        const Stored b = ThroughTheBank(bank.Str(), ';', c.text, "12,50");
        const Stored v = ThroughTheVatList(vat.Str(), c.text, "12,50");
        const Stored k = ThroughTheCashList(cash.Str(), c.text, "12,50");
        EXPECT_EQ(b.refused, !c.day);
        EXPECT_EQ(v.refused, !c.day);
        EXPECT_EQ(k.refused, !c.day);
        if (!c.day) {
            EXPECT_NE(b.named.find(c.text), std::string::npos) << b.named;
            EXPECT_NE(v.named.find(c.text), std::string::npos) << v.named;
            EXPECT_EQ(k.named, c.text);
            continue;
        }
        // Stored as the file wrote the date, its time left out; the posting's date
        // question shows the day it names.
        const std::string bare(WithoutBlanksAround(c.text));
        const std::string written = bare.substr(0, bare.find(' '));
        EXPECT_EQ(b.line.dataTr, written);
        EXPECT_EQ(k.line.dataTr, written);
        EXPECT_EQ(BankLineDate(b.line.dataTr), c.day);
        EXPECT_EQ(CashLineDate(k.line.dataTr), c.day);
        EXPECT_EQ(v.invoice.dataWyst, c.day);
    }
    // A bank's caption in the date column stays for the operator to remove (the
    // posting takes the document's date for it); the cash program writes no captions.
    qz::test::TempFolder bank, cash;
    EXPECT_EQ(ThroughTheBank(bank.Str(), ';', "DATA", "12,50").line.dataTr, "DATA");
    EXPECT_TRUE(ThroughTheCashList(cash.Str(), "DATA", "12,50").refused);
}

// Whatever writes a list of imported lines, the table takes whole grosze and
// dates that name a day; a refused write leaves the list as it was. The
// exchange differences keep the add-in's finer amounts.
TEST(ImportedLines, TheListsTakeNoFractionOfAGroszNorADateThatNamesNoDay) {
    qz::test::TempFolder folder;
    StagedBankLine good;
    good.dataTr = "2019-05-02";
    good.kwota = 10;
    ReplaceImportLines(folder.Str(), *ImportListOf(60), {good});
    StagedBankLine fraction = good;
    fraction.kwota = 1234.567;
    StagedBankLine noDay = good;
    noDay.dataTr = "2019-02-30";
    for (const int group : {30, 60}) {
        SCOPED_TRACE(group);
        EXPECT_THROW(ReplaceImportLines(folder.Str(), *ImportListOf(group), {good, fraction}), qz::db::DbError);
        EXPECT_THROW(ReplaceImportLines(folder.Str(), *ImportListOf(group), {good, noDay}), qz::db::DbError);
    }
    EXPECT_THROW(WriteBankStaging(folder.Str(), {fraction}), qz::db::DbError);
    const auto kept = ReadImportLines(folder.Str(), *ImportListOf(60));
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].kwota, 10);
    StagedBankLine exchange = good;
    exchange.kwota = 0.004;
    ReplaceImportLines(folder.Str(), *ImportListOf(40), {exchange});
    EXPECT_DOUBLE_EQ(ReadImportLines(folder.Str(), *ImportListOf(40))[0].kwota, 0.004);
}
