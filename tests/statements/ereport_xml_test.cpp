// The e-report XML of the four annexes: golden files of a fixture company,
// validation against the official schemas, the value rules, the position
// trees and the check before writing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "StatementYear.h"
#include "statements/EReportSchema.h"
#include "platform/db/Table.h"
#include "statements/BalanceTables.h"
#include "statements/EReportXml.h"
#include "statements/IncomeTables.h"
#include "statements/IntroductionRecords.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using namespace qz::statements;
using namespace qz::test::ereport;
using qz::db::Value;


// The do/while makes the macro a single statement, and as a macro it reports a failure at the
// caller's line. An empty string from Validate means valid. The xml argument is evaluated only
// when the schemas are present, so it must not have side effects a test relies on.
#define EXPECT_VALID(annex, xml)                    \
    do {                                            \
        if (HaveSchemas()) {                        \
            EXPECT_EQ(Validate(annex, xml), "");    \
        }                                           \
    } while (0)
// Validates texts of several annexes, one xmllint run per annex.
void ExpectAllValid(const std::vector<std::pair<Annex, std::string>>& files) {
    // Without the schemas this returns at once and the test passes on its other checks alone; a
    // pass on such a machine says nothing about validity.
    if (!HaveSchemas()) return;
    for (Annex annex : kAnnexes) {
        std::vector<std::string> xmls;
        // Keeps the order of the given list, so the file number in a failure message counts within
        // its annex and not in the whole list. The fourth entry of kVariants, annex4_ending_g.xml,
        // is reported as file 1 of its annex.
        for (const auto& [a, xml] : files)
            if (a == annex) xmls.push_back(xml);
        if (xmls.empty()) continue;
        const std::vector<std::string> results = ValidateAll(annex, xmls);
        for (std::size_t i = 0; i < results.size(); ++i)
            EXPECT_EQ(results[i], "") << "annex " << static_cast<int>(annex) << ", file " << i;
    }
}

// ---- The fixture company ---------------------------------------------------------------

EReportCompany FixtureCompany() {
    // The values are raw on purpose: quotes, ampersands, semicolons, angle brackets, Polish
    // letters and a voivodeship in capitals all have to pass through the writer's rules. A plain
    // name here would leave those rules out of the golden files.
    EReportCompany c;
    c.name = "Spółka \"Ząb & Syn\"; <Łódź>";
    c.voivodeship = "ŁÓDZKIE";
    c.district = "łódzki wschodni";
    c.commune = "Nowosolna";
    c.town = "Łódź";
    c.street = "Al. Kościuszki & Zachodnia <róg>";
    c.house = "12A";
    c.flat = "3";
    c.postcode = "90-001";
    c.postOffice = "Łódź";
    return c;
}

// The introduction record as a map from field name to value, complete enough to pass the check
// before writing. The variant goes into RZiS_v, which selects the income statement that is
// written.
std::map<std::string, Value> FixtureIntro(Annex annex, int variant) {
    std::map<std::string, Value> r;
    auto text = [&](const char* f, const char* v) { r[f] = Value(v); };
    auto flag = [&](const char* f, int v) { r[f] = Value(std::int64_t(v)); };
    text("KRS", "0000123456");
    flag("CzasOgranicz", 0);
    flag("KontDzial", 0);
    // With this flag at 1 the description in the next line belongs to the file, and the check
    // refuses it when it has no writable text. At 0 the description is left out.
    flag("ZagrKontDzial", 1);
    text("OpisZagrKontDzial", "Spór sądowy o wartości < 10% sumy bilansowej & ryzyko walutowe.");
    text("POolitRach", "Pozostałe zasady:\r\nbrak zmian.");
    text("MetodaWycen", "Środki trwałe według cen nabycia, zapasy < 5% aktywów.");
    text("UstWynFinans", "Wariant porównawczy & kalkulacyjny.");
    text("SposSporzSpraw", "Zgodnie z ustawą o rachunkowości.");
    text("DodInfo", "Informacja dodatkowa: zdarzenia po dniu bilansowym – brak.");
    flag("RZiS_v", variant);
    // These fields belong to one annex each: PKD and the merger fields to Other, and a differently
    // named memo on accounting principles to each of the remaining three.
    switch (annex) {
        case Annex::Other:
            text("PKD", "6920Z");
            flag("Dane_laczne", 1);
            flag("P6_po_polacz", 1);
            text("MetRozlPolacz", "Nie dotyczy – brak połączeń.");
            break;
        case Annex::Micro: text("ZasadyRach", "Uproszczenia dla jednostek mikro."); break;
        case Annex::Small: text("ZasadyUproszczen", "Bez rezerw na odroczony podatek."); break;
        case Annex::NonProfit: text("ZasadyRachunk", "Zasady dla organizacji pozarządowych."); break;
    }
    // Filled for every annex, though the file of annex Other has no income-tax block. The amounts
    // include a fraction and a negative one, and the fields not listed are written as 0.
    r["P_ID_1A"] = Value(125000.5);
    r["P_ID_1B"] = Value(98000.0);
    r["P_ID_2"] = Value(4300.0);
    r["P_ID_5"] = Value(-120.4);
    r["P_ID_10A"] = Value(19.0);
    return r;  // the other income-tax fields stay empty
}

// A complete input with every balance amount at zero and no income amounts at all; a missing
// income entry counts as zero. Tests start here when they need full control over the amounts, and
// from Fixture when they need a filled file.
EReportInput Base(Annex annex, int variant) {
    EReportInput in;
    in.annex = annex;
    in.company = FixtureCompany();
    in.dateFrom = "2019-01-01";
    in.dateTo = "2019-12-31";
    in.nipDigits = "7251234567";
    in.reportDate = "2020-03-15";
    in.intro = FixtureIntro(annex, variant);
    in.yearEnd = ZeroAmounts(annex);
    in.yearStart = ZeroAmounts(annex);
    return in;
}

// The fixture's amounts: a few stored balance fields (one of them negative,
// one too small to be written) and a few income-statement fields.
EReportInput Fixture(Annex annex, int variant) {
    EReportInput in = Base(annex, variant);
    // Stored fields are picked by index because each annex names them differently. This way one
    // function fills all four, but changing the order of the stored fields changes the golden
    // files.
    const std::vector<std::string> stored = StoredFields(annex);
    in.yearEnd[stored[0]] = 5000;
    in.yearStart[stored[0]] = 4000;
    in.yearEnd[stored[2]] = 1234.5;
    // Neither 0.0004 nor 0.0005 counts as nonzero by EReportNonzero, so these two amounts alone do
    // not get their position written.
    in.yearEnd[stored[3]] = 0.0004;
    in.yearStart[stored[3]] = 0.0005;
    for (const std::string& f : stored) {
        // FindPosition is dereferenced without a test, so each stored field must have a position
        // in the annex's tree. The break after the first liabilities field leaves exactly one with
        // amounts.
        if (FindPosition(annex, f)->side == BalanceSide::Liabilities) {
            in.yearEnd[f] = -1500.25;
            in.yearStart[f] = 300;
            break;
        }
    }
    // Must follow the last change to the stored amounts, because the writer takes the totals from
    // the record and a parent at zero hides its children.
    ComputeSubtotals(annex, in.yearEnd);
    ComputeSubtotals(annex, in.yearStart);
    const std::vector<std::string>& fields = AnnexIncomeFields(EReportStatement(annex, variant));
    in.income["AA"] = 1000.10;
    in.income["BA"] = 800.05;
    in.income[fields[1]] = 600;
    // Income fields come in pairs whose first letter gives the column: A for the current year, B
    // for last year. Dropping the first letter and putting B in front gives the partner, as AG_I
    // would give BG_I.
    in.income["B" + fields[1].substr(1)] = 500;
    in.income["AB"] = -250.75;
    if (annex == Annex::Other && variant == 0) {
        // No subtotals are computed for income amounts here, so each parent is set by hand to
        // agree with its items: 200 + 100 = 300 in AG_I and in AG.
        in.income["AG"] = 300;
        in.income["AG_I"] = 300;
        in.income["AG_I_A"] = 200;
        in.income["AG_I_B"] = 100;
    }
    return in;
}

// One file to be written: the annex, the value for RZiS_v and the name of its golden file, which
// also serves as the trace text when a check fails.
struct Variant {
    Annex annex;
    int variant;
    const char* golden;
};
const Variant kVariants[] = {
    {Annex::Other, 0, "annex1_comparative.xml"}, {Annex::Other, 1, "annex1_calculation.xml"},
    {Annex::Micro, 0, "annex4_ending_f.xml"},    {Annex::Micro, 1, "annex4_ending_g.xml"},
    {Annex::Small, 0, "annex5_comparative.xml"}, {Annex::Small, 1, "annex5_calculation.xml"},
    {Annex::NonProfit, 0, "annex6.xml"},
};

fs::path GoldenDir() { return fs::path(QZ_SOURCE_DIR) / "tests/statements/ereport"; }

// Counts matches that do not overlap, continuing after the end of each one. The searched text must
// not be empty, since the search would then never move on.
int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}
// The position elements written (each has one KwotaB line; the income-tax items have none).
int PositionCount(const std::string& xml) { return Count(xml, ":KwotaB>") / 2; }

// ---- Golden files -------------------------------------------------------------------------

TEST(EReportXml, FixtureFilesMatchTheGoldenFilesAndValidate) {
    std::vector<std::pair<Annex, std::string>> files;
    // With the variable set, each golden file is rewritten before it is read back, so the
    // comparison then proves nothing. Use it only after a wanted change of the output, and look
    // through the changed files before keeping them.
    const bool update = std::getenv("QZ_UPDATE_GOLDEN") != nullptr;
    for (const Variant& v : kVariants) {
        SCOPED_TRACE(v.golden);
        const std::string xml = WriteEReportXml(Fixture(v.annex, v.variant));
        const fs::path golden = GoldenDir() / v.golden;
        // Binary mode keeps the CR LF line ends as written on every platform. The stream is a
        // temporary that closes at the end of this statement, so the file is complete when
        // ReadFile opens it.
        if (update) std::ofstream(golden, std::ios::binary) << xml;
        const std::string expected = ReadFile(golden);
        // std::mismatch stops at the first differing byte or at the end of the shorter text, so
        // the message gives a usable position even when one file is merely cut short.
        EXPECT_EQ(xml, expected) << "first difference at byte " << std::distance(
            xml.begin(), std::mismatch(xml.begin(), xml.end(), expected.begin(), expected.end()).first);
        files.emplace_back(v.annex, xml);
    }
    ExpectAllValid(files);
}

TEST(EReportXml, FilesOfACompanyWithAllAmountsZeroValidate) {
    std::vector<std::pair<Annex, std::string>> files;
    for (const Variant& v : kVariants) {
        SCOPED_TRACE(v.golden);
        EReportInput in = Base(v.annex, v.variant);
        // Base fills some income-tax amounts; they are removed so that really no amount of the
        // file is nonzero.
        for (const std::string& f : IncomeTaxFields()) in.intro.erase(f);
        const std::string xml = WriteEReportXml(in);
        files.emplace_back(v.annex, xml);
        // Only the positions the schema requires, each at zero.
        EXPECT_EQ(PositionCount(xml), v.annex == Annex::Micro ? 3 : 4) << xml;
        EXPECT_EQ(Count(xml, ":KwotaB>0<"), PositionCount(xml));
        // One opening and one closing tag make two. The search for the name followed by an
        // underscore then shows that no position below the total was written.
        EXPECT_EQ(Count(xml, ":Aktywa>"), 2);
        EXPECT_EQ(Count(xml, ":Aktywa_"), 0);
    }
    ExpectAllValid(files);
}

// Every field the writers read exists in the records: with every amount of
// one column nonzero (the other all 0), every position of the tree is written
// with a nonzero amount in that column, and the file validates.
TEST(EReportXml, EveryPositionIsWrittenWhenEveryAmountIsNonzero) {
    struct Case {
        Annex annex;
        int variant;
        int balance, income;
    };
    const Case cases[] = {
        {Annex::Other, 0, 148, 51}, {Annex::Other, 1, 148, 45}, {Annex::Micro, 0, 13, 13},
        {Annex::Micro, 1, 13, 15},  {Annex::Small, 0, 46, 35},  {Annex::Small, 1, 46, 26},
        {Annex::NonProfit, 0, 24, 21},
    };
    // Finds a current amount of 0 with a KwotaB line right after it. Asking for that line keeps
    // out the income-tax items, which have a KwotaA but no KwotaB and may well be 0 here.
    const std::regex zeroCurrent(":KwotaA>0</[^>]*>\r\n *<[^>]*:KwotaB>");
    std::vector<std::pair<Annex, std::string>> files;
    for (const Case& c : cases) {
        // The columns are filled one at a time, so a position whose writer reads the wrong column
        // or a wrong field name shows a 0 where a nonzero amount is expected.
        for (const bool current : {true, false}) {
            SCOPED_TRACE(static_cast<int>(c.annex) * 10 + c.variant + (current ? 0 : 100));
            EReportInput in = Base(c.annex, c.variant);
            // The same positive amount everywhere, so no sum can cancel to zero and hide its
            // items.
            for (const std::string& f : StoredFields(c.annex)) (current ? in.yearEnd : in.yearStart)[f] = 2;
            ComputeSubtotals(c.annex, in.yearEnd);
            ComputeSubtotals(c.annex, in.yearStart);
            // Parents get their 3 just as the items do, because income totals are not computed
            // here and a parent left at zero would take its items out of the file.
            for (const std::string& f : AnnexIncomeFields(EReportStatement(c.annex, c.variant)))
                if ((f[0] == 'A') == current) in.income[f] = 3;
            const std::string xml = WriteEReportXml(in);
            // The two counts are those of the balance sheet and of the income statement. For annex
            // Other with variant 0 that is 148 + 51 = 199 elements. Adding or removing a position
            // in a tree means changing the table above.
            EXPECT_EQ(PositionCount(xml), c.balance + c.income);
            if (current)
                EXPECT_FALSE(std::regex_search(xml, zeroCurrent));
            else
                EXPECT_EQ(Count(xml, ":KwotaB>0<"), 0);
            files.emplace_back(c.annex, xml);
        }
    }
    ExpectAllValid(files);
}

// ---- Value rules ----------------------------------------------------------------------------

TEST(EReportXml, AmountTexts) {
    // At most two decimals, with trailing zeros dropped: 1234.50 gives 1234.5 and 0.005 rounds to
    // 0.01. An amount that rounds to zero loses its sign, so -0.004 gives 0, and large amounts
    // never turn into exponent notation.
    const std::pair<double, const char*> cases[] = {
        {1234.50, "1234.5"}, {0, "0"},        {-20, "-20"},          {1000000, "1000000"}, {0.0006, "0"},
        {1e-7, "0"},         {-0.004, "0"},   {0.005, "0.01"},       {-1500.25, "-1500.25"},
        {123456789012.34, "123456789012.34"}, {1e15, "1000000000000000"},
    };
    for (const auto& [x, text] : cases) EXPECT_EQ(EReportAmountText(x), text) << x;
}

TEST(EReportXml, ChangeAmountAndNonzeroRule) {
    EXPECT_EQ(EReportAmountText(EReportChange(100.25, 50.5)), "49.75");
    EXPECT_EQ(EReportAmountText(EReportChange(0, 12.5)), "-12.5");
    // The change is the current amount less the previous one. Neither operand is exact in binary,
    // so the result is compared as the text that gets written.
    EXPECT_EQ(EReportAmountText(EReportChange(1000.10, 800.05)), "200.05");
    // The threshold is finer than the two decimals written: 0.0006 counts as nonzero although its
    // text is 0, and 0.0005 does not. Each amount is judged by itself, so -5 and 5 do not cancel.
    EXPECT_FALSE(EReportNonzero(0.0004, 0.0005));
    EXPECT_TRUE(EReportNonzero(0.0006, 0.0005));
    EXPECT_TRUE(EReportNonzero(-5, 5));
    EXPECT_TRUE(EReportNonzero(0.01, 0));
    EXPECT_FALSE(EReportNonzero(0, 0));
}

TEST(EReportXml, TextValues) {
    // Only the first letter ends up as a capital, whatever the input's case. The Polish letters
    // take two bytes in UTF-8, so the case change has to work on characters and not on bytes.
    for (const char* v : {"ŁÓDZKIE", "łódzkie", "Łódzkie"}) EXPECT_EQ(EReportVoivodeship(v), "Łódzkie") << v;
    EXPECT_EQ(EReportVoivodeship("kujawsko-pomorskie"), "Kujawsko-pomorskie");
    EXPECT_EQ(EReportVoivodeship("ŚLĄSKIE"), "Śląskie");
    EXPECT_EQ(EReportVoivodeship(""), "");
    EXPECT_EQ(EReportText("a < b & c > d"), "a &lt; b &amp; c &gt; d");
    // The length of 8 takes in the literal's closing NUL. The text thus has two characters XML
    // cannot carry, the \x01 and the NUL, and both are dropped while tab, CR and LF stay.
    EXPECT_EQ(EReportText(std::string("x\x01y\tz\r\n", 8)), "xy\tz\r\n");
    // DEL, C1 and U+FFFE/U+FFFF go as well, judged on characters (ł is C5 82).
    EXPECT_EQ(EReportText("A\x7F" "B\xC2\x85" "C\xC2\x9F\xEF\xBF\xBE\xEF\xBF\xBF" "ł"), "ABCł");
    // The company name has a stricter rule than other texts: double quotes, ampersands and
    // semicolons are removed, not escaped. The apostrophe stays and angle brackets are escaped as
    // usual.
    EXPECT_EQ(EReportCompanyName("\"A&B\"; O'Neil <sp>"), "AB O'Neil &lt;sp&gt;");
}

// ---- The file's shape -----------------------------------------------------------------------

TEST(EReportXml, LinesEndWithCrLfAndTheFileHasNoByteOrderMark) {
    for (const Variant& v : kVariants) {
        SCOPED_TRACE(v.golden);
        const std::string xml = WriteEReportXml(Fixture(v.annex, v.variant));
        // Position 0 makes rfind a test of the start, so a byte order mark in front of the
        // declaration would fail here.
        EXPECT_EQ(xml.rfind("<?xml", 0), 0u);
        // Stops the test on a text too short for the subtraction below, which would wrap around.
        ASSERT_GE(xml.size(), 2u);
        EXPECT_EQ(xml.substr(xml.size() - 2), "\r\n");
        // No line feed without its carriage return (the memos carry CR LF themselves).
        for (std::size_t at = xml.find('\n'); at != std::string::npos; at = xml.find('\n', at + 1))
            ASSERT_EQ(xml[at - 1], '\r') << at;
    }
}

TEST(EReportXml, IncomeTaxBlockIsAlwaysWrittenWithEmptyFieldsAsZero) {
    EReportInput in = Base(Annex::Small, 0);
    for (const std::string& f : IncomeTaxFields()) in.intro.erase(f);
    const std::string xml = WriteEReportXml(in);
    // The closing bracket in the searched text matters: it keeps P_ID_1 from also matching
    // P_ID_10, P_ID_11 and P_ID_1A.
    for (int i = 1; i <= 11; ++i) EXPECT_EQ(Count(xml, "<ns8:P_ID_" + std::to_string(i) + ">"), 1) << i;
    EXPECT_NE(xml.find("        <ns8:P_ID_1>\r\n            <ns8:RB>0</ns8:RB>\r\n            <ns8:RP>0</ns8:RP>\r\n"),
              std::string::npos);
    EXPECT_NE(xml.find("                    <ns8:KwotaA>0</ns8:KwotaA>\r\n"), std::string::npos);
    // Base has income-tax amounts for annex Other as well, so the missing block follows from the
    // annex and not from empty fields.
    EXPECT_EQ(WriteEReportXml(Base(Annex::Other, 0)).find("P_ID_"), std::string::npos);
}

TEST(EReportXml, ParentsHideTheirChildrenAndOfWhichItemsFollowTheirParents) {
    // Annex 5: two current-asset items cancel in their total, which is left out with them.
    EReportInput small = Base(Annex::Small, 0);
    for (BalanceAmounts* r : {&small.yearEnd, &small.yearStart}) {
        (*r)["Aktywa_B_I"] = 5;
        (*r)["Aktywa_B_II"] = -5;
        // 5 and -5 add up to zero in both columns, so Aktywa_B counts as zero and goes, taking its
        // two nonzero items with it.
        ComputeSubtotals(Annex::Small, *r);
    }
    std::string xml = WriteEReportXml(small);
    EXPECT_EQ(xml.find("Aktywa_B"), std::string::npos);
    EXPECT_VALID(Annex::Small, xml);

    // Annex 1 comparative: the dividends' of-which items repeat their parents.
    EReportInput other = Base(Annex::Other, 0);
    // G_I_A appears with 200 and, nested in it, G_I_A_1 with 200 again. The of-which item has no
    // amount of its own in the input; it is written from the one its parent uses.
    other.income = {{"AG", 300}, {"AG_I", 300}, {"AG_I_A", 200}, {"AG_I_B", 100}};
    xml = WriteEReportXml(other);
    EXPECT_NE(xml.find("                <ns8:G_I_A>\r\n                    <ns7:KwotaA>200</ns7:KwotaA>\r\n"
                       "                    <ns7:KwotaB>0</ns7:KwotaB>\r\n                    <ns8:G_I_A_1>\r\n"
                       "                        <ns7:KwotaA>200</ns7:KwotaA>\r\n"),
              std::string::npos)
        << xml;
    EXPECT_EQ(Count(xml, "<ns8:G_I_B_1>"), 1);
    other.income["AG_I"] = 0;  // G_I left out hides its nonzero items
    xml = WriteEReportXml(other);
    EXPECT_EQ(xml.find("G_I"), std::string::npos);
    EXPECT_VALID(Annex::Other, xml);
}

TEST(EReportXml, VariantAndEndingFollowRZiS_v) {
    EXPECT_NE(WriteEReportXml(Base(Annex::Other, 0)).find("<ns8:RZiSPor>"), std::string::npos);
    EXPECT_NE(WriteEReportXml(Base(Annex::Other, 1)).find("<ns8:RZiSKalk>"), std::string::npos);
    EXPECT_NE(WriteEReportXml(Base(Annex::Small, 2)).find(" <ns9:RZiSKalk>"), std::string::npos);
    EReportInput micro = Base(Annex::Micro, 0);
    // Amounts for both endings are given, so the file must choose by RZiS_v and not by which
    // amounts exist. With 0 it writes F, where KwotaB1 is the change 1500 - 1000 = 500.
    micro.income = {{"AF", 1500}, {"BF", 1000}, {"AG", 7}};
    std::string xml = WriteEReportXml(micro);
    EXPECT_NE(xml.find("    <ns10:F>\r\n        <ns8:KwotaA>1500</ns8:KwotaA>\r\n        <ns8:KwotaB>1000</ns8:KwotaB>\r\n"
                       "        <ns8:KwotaB1>500</ns8:KwotaB1>\r\n    </ns10:F>\r\n"),
              std::string::npos);
    EXPECT_EQ(xml.find("ns10:G>"), std::string::npos);
    // Only the field in the record changes, while the input's amounts stay the same. That alone is
    // enough to switch the ending from F to G.
    micro.intro["RZiS_v"] = Value(std::int64_t(1));
    xml = WriteEReportXml(micro);
    EXPECT_EQ(xml.find("ns10:F>"), std::string::npos);
    EXPECT_NE(xml.find("  <ns10:G>\r\n      <ns8:KwotaA>7</ns8:KwotaA>\r\n"), std::string::npos);
}

TEST(EReportXml, IntroductionItemsByTheirConditions) {
    // Starts from the filled fixture and takes away or changes one condition after another, so an
    // element missing below was dropped because of its condition and not because it never had
    // data.
    EReportInput in = Fixture(Annex::Other, 0);
    in.intro["KRS"] = Value("0000000000");
    in.intro["MetRozlPolacz"] = Value("");
    in.intro["CzasOgranicz"] = Value(std::int64_t(1));
    in.intro["DataOdOgr"] = Value("2015-05-01");
    in.intro["DataDoOgr"] = Value("2025-04-30");
    in.intro["ZagrKontDzial"] = Value(std::int64_t(0));
    in.company.street = "";
    in.company.flat = "";
    std::string xml = WriteEReportXml(in);
    EXPECT_EQ(xml.find("P_1E"), std::string::npos);
    EXPECT_EQ(xml.find("P_6"), std::string::npos);
    EXPECT_EQ(xml.find("P_5C"), std::string::npos);
    EXPECT_EQ(xml.find("Ulica"), std::string::npos);
    EXPECT_EQ(xml.find("NrLokalu"), std::string::npos);
    // The flag set to 0 above is what makes P_5B true, and the description P_5C goes out with it
    // although its text is still in the record.
    EXPECT_NE(xml.find("        <ns0:P_5B>true</ns0:P_5B>\r\n"), std::string::npos);
    EXPECT_NE(xml.find("    <ns0:P_2>\r\n        <ns7:DataOd>2015-05-01</ns7:DataOd>\r\n"), std::string::npos);
    EXPECT_NE(xml.find("<ns0:P_7B>Wariant porównawczy &amp; kalkulacyjny. </ns0:P_7B>\r\n"), std::string::npos);
    // Field names are matched whatever their letter case.
    in.intro["DODINFO"] = in.intro.at("DodInfo");
    // The entry is moved to a key in capitals, with the old key erased, so an equal file can only
    // come from a lookup that ignores case.
    in.intro.erase("DodInfo");
    EXPECT_EQ(WriteEReportXml(in), xml);
    EXPECT_VALID(Annex::Other, xml);

    EReportInput small = Fixture(Annex::Small, 0);
    small.intro["MetodaWycen"] = Value("");
    small.intro["UstWynFinans"] = Value("");
    small.intro["SposSporzSpraw"] = Value("");
    small.intro["POolitRach"] = Value("");
    // The P_6 element disappears as a whole once all four memos are empty. The next lines fill
    // just one of them, which brings the element back with that single item in it.
    EXPECT_EQ(WriteEReportXml(small).find("P_6"), std::string::npos);
    small.intro["MetodaWycen"] = Value("abc");
    EXPECT_NE(WriteEReportXml(small).find("    <ns2:P_6>\r\n        <ns2:P_6A>abc</ns2:P_6A>\r\n   </ns2:P_6>\r\n"),
              std::string::npos);
}

// ---- The check before writing ---------------------------------------------------------------

std::vector<std::string> Items(const std::vector<EReportFault>& faults) {
    // Keeps the order and the repetitions of the faults, so tests can check both; one item may be
    // named twice when two of its amounts are refused.
    std::vector<std::string> items;
    for (const EReportFault& f : faults) items.push_back(f.item);
    return items;
}

TEST(EReportXmlCheck, TheFixtureHasNoFaults) {
    for (const Variant& v : kVariants) EXPECT_TRUE(EReportFaults(Fixture(v.annex, v.variant)).empty()) << v.golden;
}

TEST(EReportXmlCheck, NamesEachFault) {
    // Each case breaks one thing in a fresh fixture. The lambdas capture nothing, which lets them
    // convert to the plain function pointer in spoil.
    struct Case {
        const char* what;
        void (*spoil)(EReportInput&);
        const char* item;
    };
    const Case cases[] = {
        {"empty district", [](EReportInput& in) { in.company.district = " "; }, "POWIATU"},
        {"no house number", [](EReportInput& in) { in.company.house = ""; }, "Nrdom"},
        {"KRS 123", [](EReportInput& in) { in.intro["KRS"] = Value("123"); }, "KRS"},
        {"NIP of zeros", [](EReportInput& in) { in.nipDigits = "0000000000"; }, "NIP"},
        {"P_2 without dates",
         [](EReportInput& in) {
             // Only the end date is given, so the missing start date has to be the first fault
             // named.
             in.intro["CzasOgranicz"] = Value(std::int64_t(1));
             in.intro["DataDoOgr"] = Value("2031-01-01");
         },
         "DataOdOgr"},
        {"empty notes", [](EReportInput& in) { in.intro["DodInfo"] = Value(""); }, "DodInfo"},
        {"PKD not on the list", [](EReportInput& in) { in.intro["PKD"] = Value("00000"); }, "PKD"},
        {"empty valuation memo", [](EReportInput& in) { in.intro["MetodaWycen"] = Value(""); }, "MetodaWycen"},
        {"report date", [](EReportInput& in) { in.reportDate = "2020-02-30"; }, "EReportDate"},
        // Texts judged as written: something, but nothing XML can carry.
        {"name of a vertical tab", [](EReportInput& in) { in.company.name = "\v"; }, "NAZWAU"},
        {"name that cleaning empties", [](EReportInput& in) { in.company.name = "&\";"; }, "NAZWAU"},
        {"district of a control character", [](EReportInput& in) { in.company.district = "\x01"; }, "POWIATU"},
        {"street of a vertical tab", [](EReportInput& in) { in.company.street = "\v"; }, "Ulica"},
        {"flat of a form feed", [](EReportInput& in) { in.company.flat = "\f"; }, "Nrlok"},
        {"required memo of a vertical tab", [](EReportInput& in) { in.intro["SposSporzSpraw"] = Value("\v"); },
         "SposSporzSpraw"},
        {"optional memo of a control character", [](EReportInput& in) { in.intro["POolitRach"] = Value("\x02"); },
         "POolitRach"},
        {"notes of vertical tabs", [](EReportInput& in) { in.intro["DodInfo"] = Value("\v\v"); }, "DodInfo"},
        {"threat described by a control character",
         [](EReportInput& in) { in.intro["OpisZagrKontDzial"] = Value("\x1f"); }, "OpisZagrKontDzial"},
    };
    for (Annex annex : kAnnexes) {
        std::vector<std::string> refused;
        for (const Case& c : cases) {
            // PKD is set and checked for annex Other alone; for the other annexes this change
            // would cause no fault.
            if (std::string(c.item) == "PKD" && annex != Annex::Other) continue;
            SCOPED_TRACE(std::string(c.what) + " in annex " + std::to_string(static_cast<int>(annex)));
            EReportInput in = Fixture(annex, 0);
            c.spoil(in);
            const std::vector<EReportFault> faults = EReportFaults(in);
            // Has to come before front(), which is undefined on an empty vector.
            ASSERT_FALSE(faults.empty());
            EXPECT_EQ(faults.front().item, c.item);
            EXPECT_FALSE(faults.front().warningOnly);
            EXPECT_FALSE(EReportFaultsText(faults).empty());
            // WriteEReportXml does not run the check itself and writes a faulty input as well. A
            // caller therefore has to look at EReportFaults first; here it allows the refused
            // files to be put before the schema.
            refused.push_back(WriteEReportXml(in));
        }
        // What the check stops would not validate.
        if (HaveSchemas()) {
            // Every refused file must also fail the schema, which keeps the check from being
            // stricter than the schema in these cases.
            for (const std::string& result : ValidateAll(annex, refused)) EXPECT_NE(result, "");
        }
    }
    // P_2 without either date names both.
    EReportInput in = Fixture(Annex::Micro, 0);
    in.intro["CzasOgranicz"] = Value(std::int64_t(1));
    EXPECT_EQ(Items(EReportFaults(in)), (std::vector<std::string>{"DataOdOgr", "DataDoOgr"}));
    // A KRS left out is no fault.
    in = Fixture(Annex::Small, 0);
    // Ten zeros, the default of the introduction record, stand for no number and leave the element
    // out, whereas a short number such as 123 is refused.
    in.intro["KRS"] = Value("0000000000");
    EXPECT_TRUE(EReportFaults(in).empty());
}

// Blanks and line breaks are text; characters XML cannot carry amid others are
// dropped and the rest is judged (a text of nothing else is refused, above).
TEST(EReportXmlCheck, TextsAreJudgedAsWritten) {
    EReportInput in = Fixture(Annex::Small, 0);
    in.intro["SposSporzSpraw"] = Value(" \r\n ");
    in.company.street = "Długa\x01";
    // The quotes and the vertical tab are dropped and Firma remains, which is enough for a name.
    // The refused cases above differ in that nothing remains.
    in.company.name = "\"Firma\"\v";
    EXPECT_TRUE(EReportFaults(in).empty());
    EXPECT_VALID(Annex::Small, WriteEReportXml(in));
}

// The memo limit the message states is the one applied, counted as the schema
// counts: a line end is one character, and items written with a trailing blank
// leave room for it.
TEST(EReportXmlCheck, MemoLimitAsTheSchemaCountsIt) {
    const std::string crlf = std::string(3000, 'x') + [] {
        std::string s;
        for (int i = 0; i < 500; ++i) s += "\r\n";
        return s;
    }();  // 4000 bytes, 3500 characters as read
    std::vector<std::pair<Annex, std::string>> files;
    for (Annex annex : {Annex::Other, Annex::Micro}) {
        SCOPED_TRACE(static_cast<int>(annex));
        EReportInput in = Fixture(annex, 0);
        // 3499 characters and the blank make 3500, the most that is allowed. With 3500 characters
        // the blank makes 3501, so the limit for this memo, and the number in its message, is
        // 3499.
        in.intro["MetodaWycen"] = Value(std::string(3499, 'm'));  // written with a trailing blank
        in.intro["SposSporzSpraw"] = Value(crlf);
        EXPECT_TRUE(EReportFaults(in).empty()) << EReportFaultsText(EReportFaults(in));
        files.emplace_back(annex, WriteEReportXml(in));

        in.intro["MetodaWycen"] = Value(std::string(3500, 'm'));
        // One more character takes this memo from 3500 to 3501 as the schema counts. It is written
        // without a trailing blank, so it has the full 3500 and a different number in its message.
        in.intro["SposSporzSpraw"] = Value(crlf + "y");
        const std::vector<EReportFault> faults = EReportFaults(in);
        // An ASSERT because the next lines read the first two faults by index.
        ASSERT_EQ(Items(faults), (std::vector<std::string>{"MetodaWycen", "SposSporzSpraw"}));
        EXPECT_NE(faults[0].text.find("(najwyżej 3499 znaków)"), std::string::npos) << faults[0].text;
        EXPECT_NE(faults[1].text.find("(najwyżej 3500 znaków)"), std::string::npos) << faults[1].text;
        if (HaveSchemas()) {
            EXPECT_NE(Validate(annex, WriteEReportXml(in)), "");
        }
    }
    ExpectAllValid(files);
}

TEST(EReportXmlCheck, AmountsWithinTheSchemasEighteenDigits) {
    // Digits are counted as written, decimals included: 1e17 has 18 and fits, 1e18 has 19 and does
    // not, and 99999999999999.99 has 14 + 2 = 16. NaN and infinity have no digits to write and are
    // refused.
    const std::pair<double, bool> fits[] = {
        {1e17, true},        {-1e17, true},  {99999999999999.99, true}, {1234567890123456.5, true},
        {0.5, true},         {1e18, false},  {-1e18, false},            {1e20, false},
        {std::nan(""), false}, {HUGE_VAL, false},
    };
    for (const auto& [x, expected] : fits) EXPECT_EQ(EReportAmountFits(x), expected) << x;

    // A year-end amount of the balance sheet, an income-statement amount and an
    // income-tax note amount, each refused by its element.
    EReportInput other = Fixture(Annex::Other, 0);
    other.yearEnd["Aktywa_A_I"] = 1e20;
    // Carries the 1e20 into the totals, so Aktywa and Aktywa_A are too long as well and the faults
    // list the path from the top down. Without this call the totals would not contain the new
    // amount.
    ComputeSubtotals(Annex::Other, other.yearEnd);
    std::vector<std::string> items = Items(EReportFaults(other));
    EXPECT_EQ(items, (std::vector<std::string>{"Aktywa", "Aktywa_A", "Aktywa_A_I"}));
    EXPECT_NE(EReportFaultsText(EReportFaults(other)).find("Aktywa_A_I KwotaA = 100000000000000000000"),
              std::string::npos);

    EReportInput micro = Fixture(Annex::Micro, 0);
    micro.intro["P_ID_2"] = Value(1e18);
    // One bad amount gives two faults, since the change is 1000.10 + 1e19 and just as long. The
    // income statement is checked before the income-tax notes, hence the order below.
    micro.income["BA"] = -1e19;
    items = Items(EReportFaults(micro));
    EXPECT_EQ(items, (std::vector<std::string>{"A", "A", "P_ID_2"}));  // KwotaB and the change KwotaB1
    if (HaveSchemas()) {
        EXPECT_NE(Validate(Annex::Other, WriteEReportXml(other)), "");
        EXPECT_NE(Validate(Annex::Micro, WriteEReportXml(micro)), "");
    }
}

// The warning of "Utwórz *.XML" when the two sides differ: each column by
// itself, in whole grosze, naming both totals.
TEST(EReportXmlCheck, ImbalanceNamesBothTotals) {
    for (Annex annex : kAnnexes) {
        SCOPED_TRACE(static_cast<int>(annex));
        // All amounts are zero, so both sides agree and no imbalance is found before the amounts
        // are set.
        EReportInput in = Base(annex, 0);
        EXPECT_TRUE(EReportImbalances(in).empty());
        const std::vector<std::string> stored = StoredFields(annex);
        std::string liability;
        for (const std::string& f : stored)
            if (liability.empty() && FindPosition(annex, f)->side == BalanceSide::Liabilities) liability = f;
        in.yearEnd[stored[0]] = 278753.50;
        in.yearEnd[liability] = 158521.69;
        in.yearStart[stored[0]] = 100.004;  // within half a grosz: balanced as written
        in.yearStart[liability] = 100;
        // The comparison is of totals, so both records need their subtotals first. Only the
        // year-end column is then off, by 278753.50 - 158521.69 = 120231.81.
        ComputeSubtotals(annex, in.yearEnd);
        ComputeSubtotals(annex, in.yearStart);
        const std::vector<EReportImbalance> found = EReportImbalances(in);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_TRUE(found[0].yearEnd);
        EXPECT_DOUBLE_EQ(found[0].assets, 278753.50);
        EXPECT_DOUBLE_EQ(found[0].liabilities, 158521.69);
        const std::string text = EReportImbalanceText(found);
        // The message breaks its lines with a lone CR and writes amounts with a blank between
        // thousands and a decimal comma, unlike the XML, which uses a point and no grouping.
        EXPECT_NE(text.find("Koniec roku :\r   aktywa razem  278 753,50\r   pasywa razem  158 521,69"), std::string::npos)
            << text;
    }
}

TEST(EReportXmlCheck, MissingMergerMethodIsAWarningAndTheFileStaysValid) {
    EReportInput in = Fixture(Annex::Other, 0);
    // The same empty memo leaves P_6 out of the file. As the file stays valid without it, the
    // fault is only a warning, and callers have to tell it from a fault that stops the writing by
    // warningOnly.
    in.intro["MetRozlPolacz"] = Value("");
    const std::vector<EReportFault> faults = EReportFaults(in);
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0].item, "MetRozlPolacz");
    EXPECT_TRUE(faults[0].warningOnly);
    EXPECT_EQ(faults[0].text, MergerMethodText());
    EXPECT_EQ(MergerMethodText().rfind("Uzupełnij dane w polu P_6B \r", 0), 0u);
    EXPECT_VALID(Annex::Other, WriteEReportXml(in));
}

TEST(EReportXmlCheck, PkdList) {
    EXPECT_TRUE(IsPkdSubclass("6920Z"));
    EXPECT_TRUE(IsPkdSubclass("0111Z"));
    EXPECT_TRUE(IsPkdSubclass("9900Z"));
    // This is the default in a new introduction record of annex Other, so the check refuses the
    // file until a real code has been entered.
    EXPECT_FALSE(IsPkdSubclass("00000"));
    // Codes are compared without dots: 6920Z is on the list, and the same code with dots is not.
    EXPECT_FALSE(IsPkdSubclass("69.20.Z"));
    EXPECT_FALSE(IsPkdSubclass(""));
}

}  // namespace

// ---- Records from the year folder -----------------------------------------------------------

TEST(EReportXmlRecords, LoadedFromTheYearsTablesByTheChosenVariant) {
    qz::test::StatementYear y;
    const Annex annex = Annex::Small;
    for (BalanceRecord which : {BalanceRecord::YearEnd, BalanceRecord::YearStart})
        qz::db::Table::Create(y.year, BalanceRecordLayout(annex, which));
    WriteBalanceRecord(y.year, annex, BalanceRecord::YearEnd, {{"Aktywa_A_I", 700}, {"Aktywa_B_I", 50.5}});
    WriteBalanceRecord(y.year, annex, BalanceRecord::YearStart, {{"Aktywa_A_I", 600}});
    qz::db::Table::Create(y.year, IntroductionLayout(annex));
    FieldValues intro;
    for (const auto& [f, v] : FixtureIntro(annex, 1)) intro.emplace_back(f, v);
    WriteFirstRecord(y.year, Names(annex).introTable, intro);
    for (IncomeStatement s : {IncomeStatement::SmallComparative, IncomeStatement::SmallCalculation})
        ASSERT_TRUE(Usable(EnsureAnnexIncomeRecord(s, y.year)));
    // Both income records exist and differ in AA, 1 against 2, so the amount loaded shows which of
    // them was read.
    WriteAnnexIncomeAmounts(y.year, IncomeStatement::SmallComparative, {{"AA", 1}});
    WriteAnnexIncomeAmounts(y.year, IncomeStatement::SmallCalculation, {{"AA", 2}, {"AF_1", 3}});

    EReportInput in = Base(annex, 1);
    // Removes the introduction that Base supplied. RZiS_v and the texts can then come only from
    // the table, and a loader that skipped it would fail the checks below.
    in.intro.clear();
    LoadEReportRecords(in, y.year);
    // 700 + 50.5 from the two stored fields; the total itself was never written to the table.
    EXPECT_EQ(Amount(in.yearEnd, "CALCA"), 750.5);  // subtotals computed
    EXPECT_EQ(Amount(in.yearStart, "CALCAA"), 600);
    EXPECT_EQ(in.income.at("AA"), 2);  // the calculation record, as RZiS_v says
    EXPECT_EQ(in.income.at("AF_1"), 3);
    EXPECT_EQ(in.intro.at("ZasadyUproszczen").AsString(), "Bez rezerw na odroczony podatek.");
    EXPECT_TRUE(EReportFaults(in).empty());
    const std::string xml = WriteEReportXml(in);
    EXPECT_NE(xml.find(" <ns9:RZiSKalk>\r\n  <ns9:A>\r\n      <ns8:KwotaA>2</ns8:KwotaA>\r\n"), std::string::npos);
    EXPECT_NE(xml.find("  <ns9:Aktywa>\r\n      <ns8:KwotaA>750.5</ns8:KwotaA>\r\n      <ns8:KwotaB>600</ns8:KwotaB>\r\n"),
              std::string::npos);
    EXPECT_VALID(annex, xml);
}
