/*
 * Runs split bank statement rows through ConvertBankRows and checks the debit side wn, the credit
 * side ma, the positive amount kwota and what the operator is told or asked. Script stands in for
 * the operator: its ports record each warning, question, search and proposed account, and replay
 * queued answers. ContractorYear supplies a real contractors table, so accounts learned during a
 * conversion can be read back from disk. The final test covers the step after conversion, where
 * staged rows are written, read and exported as a renumbered list.
 */
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>

#include "DocumentYear.h"
#include "core/WorkingContext.h"
#include "imports/BankConversion.h"
#include "platform/db/Table.h"

using namespace qz::imports;
using Rows = std::vector<std::vector<std::string>>;

namespace {

// One split row: the amount in column 1, the credited amount in 2, the account in 3.
std::vector<std::string> Line(std::string amount, std::string credited = "", std::string account = "") {
    // The row is wider than the five cells filled here; the other 20 stay empty strings. Cells
    // count from 0 while the column numbers in kCols and in the messages count from 1, so r[3] is
    // column 4.
    std::vector<std::string> r(25);
    r[0] = std::move(amount);
    r[1] = std::move(credited);
    r[2] = std::move(account);
    r[3] = "2019-05-02";
    r[4] = "ZAPŁATA";
    return r;
}

// Positions are 1-based and 0 means the statement has no such column. Matched against Line: date
// 4, description 5, two unused, amount 1, credited amount 2, account 3. Moving a cell in Line
// means changing this too.
const BankColumns kCols{4, 5, 0, 0, 1, 2, 3};
const std::string kAccount26 = "12345678901234567890123456";
// The same 26 digits as kAccount26 in the layout the contractors table stores: two digits, then
// six groups of four.
const std::string kSpaced = "12 3456 7890 1234 5678 9012 3456";

// Scripted messages: warnings are recorded, questions answered from a queue.
struct Script {
    std::vector<std::string> warnings;
    std::vector<std::string> questions;
    std::deque<bool> answers;
    std::deque<std::string> searchAnswers;
    std::vector<BankSearchRequest> searches;
    std::vector<std::string> proposals;
    std::optional<std::string> created;
    // The ports capture this, so the Script has to outlive them and stay at the same address.
    // Recorded lists grow over several conversions that share one Script, while the answer queues
    // are used up from the front.
    BankConversionPorts Ports(bool withSearch) {
        BankConversionPorts p;
        p.warn = [this](const std::string&, const std::string& t) { warnings.push_back(t); };
        p.ask = [this](const std::string& c, const std::string&) {
            questions.push_back(c);
            // An unplanned question fails the test but still gets No as its answer, so the
            // conversion can finish and pop_front is not reached on an empty queue.
            EXPECT_FALSE(answers.empty()) << "unexpected question " << c;
            if (answers.empty()) return false;
            const bool a = answers.front();
            answers.pop_front();
            return a;
        };
        // Without a search the port stays an empty std::function. With one, each search takes one
        // entry from searchAnswers, where an empty string means the operator closed the search
        // without choosing.
        if (withSearch)
            p.searchContractor = [this](const BankSearchRequest& q) {
                searches.push_back(q);
                const auto s = searchAnswers.front();
                searchAnswers.pop_front();
                return s;
            };
        // Returns whatever the test put in created, whichever account was proposed; the proposal
        // is kept separately so that a test can check how it was built.
        p.findOrCreateAccount = [this](const std::string& proposed, const std::string&) {
            proposals.push_back(proposed);
            return created;
        };
        return p;
    }
};

}  // namespace

TEST(BankConversion, AmountsAndSides) {
    struct Case {
        const char* name;
        int templ;
        std::vector<std::string> line;
        double kwota;
        std::string wn, ma;
    };
    // The sign picks the sides and is then dropped from kwota. "-1 234,56" gives 1234.56 with 201-
    // on the debit side and the bank's 130- on the credit side; "250.00" puts 130- on the debit
    // side and 200- on the credit side. The payment services replace 130- with 240-. Millenium has
    // separate debited and credited columns, and a credited "0,00" must not hide the debited
    // amount. An empty amount yields a row with no sides.
    const std::vector<Case> cases = {
        {"payment", kAlior, Line("-1 234,56"), 1234.56, "201-", "130-"},
        {"receipt with a point", kAlior, Line("250.00"), 250, "130-", "200-"},
        {"thousands grouped by any blank", kAlior, Line("-1\u202f234\u00a0567,50"), 1234567.5, "201-", "130-"},
        {"payment service payment", kTpay, Line("-10,00"), 10, "201-", "240-"},
        {"payment service receipt", kPayPal, Line("10,00"), 10, "240-", "200-"},
        {"Millenium debited", kMillenium, Line("-100,00", ""), 100, "201-", "130-"},
        {"Millenium credited", kMillenium, Line("", "100,00"), 100, "130-", "200-"},
        {"Millenium debited with a credited 0,00", kMillenium, Line("-100,00", "0,00"), 100, "201-", "130-"},
        {"empty amount", kAlior, Line(""), 0, "", ""},
    };
    for (const auto& c : cases) {
        Script s;
        // With nullptr for the contractors no account is looked up, so the bare prefixes are what
        // the row ends with.
        const auto r = ConvertBankRows({c.line}, c.templ, kCols, {}, nullptr, s.Ports(false));
        ASSERT_EQ(r.rows.size(), 1u) << c.name;
        EXPECT_DOUBLE_EQ(r.rows[0].kwota, c.kwota) << c.name;
        EXPECT_EQ(r.rows[0].wn, c.wn) << c.name;
        EXPECT_EQ(r.rows[0].ma, c.ma) << c.name;
        EXPECT_EQ(r.rows[0].dataTr, "2019-05-02");
        EXPECT_TRUE(s.warnings.empty()) << c.name;
    }
}

TEST(BankConversion, UnreadableAmountsStopOrWarn) {
    // Both marks in one number, two points, and a minus with no digits are each unreadable. The
    // bad row is third of four: the two before it are kept, and neither it nor the "30,00" after
    // it is added.
    for (const char* bad : {"1.234,56", "1.2.3", "-"}) {
        Script s;
        const auto r = ConvertBankRows({Line("10,00"), Line("20,00"), Line(bad), Line("30,00")}, kAlior, kCols, {},
                                       nullptr, s.Ports(false));
        EXPECT_TRUE(r.readingError) << bad;
        EXPECT_EQ(r.rows.size(), 2u) << bad;
        ASSERT_EQ(s.warnings.size(), 1u);
        // rfind with position 0 tests only the start of the text, so the == 0 means "begins with".
        // The row number is 1-based and the column is the one kCols gives for the amount.
        EXPECT_EQ(s.warnings[0].rfind("Wiersz nr 3, kolumna Kol. 1 : \"", 0), 0u) << s.warnings[0];
        EXPECT_NE(s.warnings[0].find("Problem podczas zamiany pola tekstowego na liczbę"), std::string::npos);
    }
    // No digit before the decimal mark: the amount the bank meant, without a word.
    Script s;
    const auto r = ConvertBankRows({Line(".5"), Line("7,00")}, kAlior, kCols, {}, nullptr, s.Ports(false));
    EXPECT_FALSE(r.readingError);
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(r.rows[0].kwota, 0.5);
    EXPECT_EQ(r.rows[0].wn, "130-");
    EXPECT_TRUE(s.warnings.empty());
}

// An amount no table holds to the grosz (10^13 zł and above) stops the
// conversion, naming its row; the rows before it are kept.
TEST(BankConversion, AmountsOfTenTrillionAndAboveAreRefusedNamingTheRow) {
    // The limit applies to the size of the amount whatever its sign, so a payment of exactly 10^13
    // is refused like a receipt. The message has "kwota" after the column name, which separates it
    // from the one for unreadable text.
    for (const char* big : {"10000000000000,00", "-10000000000000", "100000000000000000000"}) {
        Script s;
        const auto r =
            ConvertBankRows({Line("10,00"), Line(big), Line("30,00")}, kAlior, kCols, {}, nullptr, s.Ports(false));
        EXPECT_TRUE(r.readingError) << big;
        EXPECT_EQ(r.rows.size(), 1u) << big;
        ASSERT_EQ(s.warnings.size(), 1u);
        EXPECT_EQ(s.warnings[0].rfind("Wiersz nr 2, kolumna Kol. 1 : kwota \"", 0), 0u) << s.warnings[0];
        EXPECT_NE(s.warnings[0].find("jest zbyt duża"), std::string::npos);
    }
    Script s;
    // One grosz below the limit is still accepted, which pins the boundary from the other side.
    const auto r = ConvertBankRows({Line("9999999999999,99")}, kAlior, kCols, {}, nullptr, s.Ports(false));
    EXPECT_FALSE(r.readingError);
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_DOUBLE_EQ(r.rows[0].kwota, 9999999999999.99);
}

TEST(BankConversion, AccountNumbers) {
    struct Case {
        std::string text;
        bool pko;
        std::string account;
    };
    // Blanks and a leading PL are ignored and the remaining digits must number exactly 26;
    // substr(1) leaves 25 and the added "7" makes 27, and both give an empty account. With pko
    // set, a bare number is not enough: the account is taken from the text following "[RK:]".
    const std::vector<Case> cases = {
        {kAccount26, false, kSpaced},
        {kAccount26 + " ", false, kSpaced},  // a quoted column keeps a trailing blank
        {kSpaced, false, kSpaced},
        {"PL" + kAccount26, false, kSpaced},
        {kAccount26.substr(1), false, ""},
        {kAccount26 + "7", false, ""},
        {kAccount26, true, ""},
        {"[RK:]" + kAccount26 + " [NK:]JAN KOWALSKI", true, kSpaced},
    };
    for (const auto& c : cases) EXPECT_EQ(BankAccountFromColumn(c.text, c.pko), c.account) << c.text;
}

// Three contractors: KOW with an account and a payables account, DUP and NOWAK
// (in that order) holding the same account.
struct ContractorYear {
    // The five Set calls only post to the dataset; the single ApplyUpdates at the end writes them
    // out, so that Stored, which reads the table itself, starts from the same data.
    ContractorYear() {
        year.AddContractor("KOW");
        year.AddContractor("NOWAK");
        year.AddContractor("DUP");
        dm = &year.Open();
        auto& k = dm->cdsKlienciT;
        Set("KOW", "PRZELRACH", kSpaced);
        Set("KOW", "KONTOFIRM", "201-15");
        Set("DUP", "PRZELRACH", "99 0000 0000 0000 0000 0000 0001");
        Set("NOWAK", "PRZELRACH", "99 0000 0000 0000 0000 0000 0001");
        Set("NOWAK", "NAZWASKR", "NOWAK SP. Z O.O.");
        k.ApplyUpdates(-1);
    }
    void Set(const std::string& symbol, const char* field, const std::string& value) {
        auto& k = dm->cdsKlienciT;
        // ASSERT_TRUE needs a function returning void. It leaves Set before Edit when the symbol
        // is missing, so no other contractor's record is changed by mistake.
        ASSERT_TRUE(k.Locate("SYMBOLKL", {qz::db::Value(symbol)}));
        k.Edit();
        k.FieldByName(field).SetAsString(value);
        k.Post();
    }
    std::string Stored(const std::string& symbol, const char* field) {
        // Opens the table anew rather than asking cdsKlienciT, so a value found here was written
        // out and not merely posted in memory.
        qz::db::Table t;
        t.Open(year.year, "Klienciqz.db");
        EXPECT_TRUE(t.Locate("SYMBOLKL", {qz::db::Value(symbol)}));
        return t.FieldByName(field).AsString();
    }
    qz::test::DocumentYear year;
    qz::core::TDM* dm = nullptr;
};

// ContractorYear is a plain struct beside the gtest base, so that BankContractorMatches can also
// build a fresh one for each of its cases.
class BankContractors : public ::testing::Test, public ContractorYear {};

TEST_F(BankContractors, KnownAccountTakesTheAnalyticAccountOrCreatesOne) {
    Script s;
    // KOW holds 201-15: the payment takes it, the bank side stays ("240-" for a payment service).
    auto r = ConvertBankRows({Line("-5,00", "", kAccount26)}, kAlior, kCols, {}, &dm->cdsKlienciT, s.Ports(true));
    EXPECT_EQ(r.rows[0].wn, "201-15");
    EXPECT_EQ(r.rows[0].ma, "130-");
    r = ConvertBankRows({Line("-5,00", "", kAccount26)}, kPayPal, kCols, {}, &dm->cdsKlienciT, s.Ports(true));
    EXPECT_EQ(r.rows[0].ma, "240-");

    // DUP comes first of the two holding the same account; it has no KONTODBIO.
    // Answered No: the receipt keeps the bare prefixes.
    const std::string acc2 = "99000000000000000000000001";
    s.answers = {false};
    r = ConvertBankRows({Line("8,00", "", acc2)}, kAlior, kCols, {}, &dm->cdsKlienciT, s.Ports(true));
    EXPECT_EQ(r.rows[0].wn, "130-");
    EXPECT_EQ(r.rows[0].ma, "200-");
    EXPECT_EQ(s.questions, (std::vector<std::string>{"Uwaga brak konta ODBIORCA !"}));
    // After No the port for creating accounts is not called at all, so the refusal leaves no
    // proposal behind.
    EXPECT_TRUE(s.proposals.empty());

    // Answered Yes and created: the contractor learns the account, also in its table.
    s.answers = {true};
    s.created = "200-DUP";
    r = ConvertBankRows({Line("8,00", "", acc2)}, kTpay, kCols, {}, &dm->cdsKlienciT, s.Ports(true));
    // The proposal is the side's prefix joined to the contractor's symbol: "200-" and "DUP".
    EXPECT_EQ(s.proposals, (std::vector<std::string>{"200-DUP"}));
    EXPECT_EQ(r.rows[0].ma, "200-DUP");
    EXPECT_EQ(r.rows[0].wn, "240-");
    EXPECT_EQ(Stored("DUP", "KONTODBIO"), "200-DUP");
    EXPECT_TRUE(s.searches.empty());
}

TEST_F(BankContractors, UnknownAccountSearchesAndLearns) {
    Script s;
    const std::string acc = "11111111111111111111111111";
    s.searchAnswers = {"nowak"};
    // Only one answer is queued and it goes to the account number. A second question would fail in
    // ask, so the missing payables account of a contractor picked by search is created without
    // asking. The lower-case "nowak" still finds NOWAK.
    s.answers = {true};  // store the new account number
    s.created = "201-NOWAK";
    auto r = ConvertBankRows({Line("-3,50", "", acc)}, kAlior, kCols, {}, &dm->cdsKlienciT, s.Ports(true));
    ASSERT_EQ(s.searches.size(), 1u);
    EXPECT_FALSE(s.searches[0].credit);
    EXPECT_EQ(s.searches[0].account, "11 1111 1111 1111 1111 1111 1111");
    EXPECT_NE(s.searches[0].amountText.find("-3,50"), std::string::npos);
    EXPECT_EQ(r.rows[0].wn, "201-NOWAK");
    EXPECT_EQ(Stored("NOWAK", "PRZELRACH"), "11 1111 1111 1111 1111 1111 1111");
    EXPECT_EQ(Stored("NOWAK", "KONTOFIRM"), "201-NOWAK");

    // The next statement finds NOWAK by the account without a search.
    r = ConvertBankRows({Line("-1,00", "", acc)}, kAlior, kCols, {}, &dm->cdsKlienciT, s.Ports(true));
    EXPECT_EQ(s.searches.size(), 1u);
    EXPECT_EQ(r.rows[0].wn, "201-NOWAK");

    // A search closed without a choice and answered No ends the conversion after that row.
    s.searchAnswers = {""};
    s.answers = {false};
    // The first line has no account and uses up no search answer. The second triggers the search
    // and the No; its row is still added, but "3,00" is not converted, hence two rows.
    r = ConvertBankRows({Line("1,00"), Line("2,00", "", "22222222222222222222222222"), Line("3,00")}, kAlior, kCols,
                        {}, &dm->cdsKlienciT, s.Ports(true));
    EXPECT_TRUE(r.stoppedByOperator);
    EXPECT_EQ(r.rows.size(), 2u);

    // Without a search in the program an unknown account keeps the bare prefixes, unasked.
    Script quiet;
    r = ConvertBankRows({Line("2,00", "", "33333333333333333333333333")}, kAlior, kCols, {}, &dm->cdsKlienciT,
                        quiet.Ports(false));
    EXPECT_EQ(r.rows[0].ma, "200-");
    EXPECT_TRUE(quiet.questions.empty());
}

// The contractor each line of a file finds: the first holder of its account in the
// contractors' order, one whose account the search stored earlier in the file,
// one the search added. The answers are those the conversion gave when it walked
// through all the contractors for every line.
TEST(BankContractorMatches, AcrossAFile) {
    const std::string x = "55555555555555555555555555", d = "99000000000000000000000001";
    // Script records the first argument of ask, so questions are compared by these captions.
    // "Uwaga " with its trailing blank is the one asked after a search closed without a choice:
    // Yes goes on to the next line, No stops.
    const std::string brakOdb = "Uwaga brak konta ODBIORCA !", brakDost = "Uwaga brak konta DOSTAWCA !",
                      zmiana = "Uwaga zmiana rachunku bankowego !", anulowano = "Uwaga ";
    using Sides = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        const char* name;
        std::function<void(ContractorYear&)> before;
        Rows lines;
        std::deque<std::string> searchAnswers;
        std::deque<bool> answers;
        std::function<void(ContractorYear&)> onSearch;  // what the search does besides answering
        Sides sides;                                     // WN and MA of each line
        std::vector<std::string> questions;
        std::size_t searches;
        std::string kowAccount;  // KOW's stored account afterwards
    };
    auto addAaa = [](ContractorYear& c) {
        auto& k = c.dm->cdsKlienciT;
        // The search may run twice in one case, so the second call must find AAA and leave instead
        // of appending a duplicate.
        if (k.Locate("SYMBOLKL", {qz::db::Value("AAA")})) return;
        k.Append();
        k.FieldByName("SYMBOLKL").SetAsString("AAA");
        k.FieldByName("NAZWASKR").SetAsString("AAA");
        k.FieldByName("PRZELRACH").SetAsString("99 0000 0000 0000 0000 0000 0001");
        k.FieldByName("KONTODBIO").SetAsString("200-AAA");
        k.Post();
    };
    const std::vector<Case> cases = {
        {"duplicate accounts: the first holder",
         [](ContractorYear& c) { c.Set("NOWAK", "KONTODBIO", "200-NOW"); },
         {Line("8,00", "", d), Line("-2,00", "", d)}, {}, {false, false}, nullptr,
         {{"130-", "200-"}, {"201-", "130-"}}, {brakOdb, brakDost}, 0, kSpaced},
        {"duplicate accounts in the order of another index",
         [](ContractorYear& c) {
             c.Set("NOWAK", "KONTODBIO", "200-NOW");
             // ZETA sorts after "NOWAK SP. Z O.O.", so under the NAZWASKR index NOWAK becomes the
             // first holder and the receipt takes 200-NOW without a question.
             c.Set("DUP", "NAZWASKR", "ZETA");
             c.dm->cdsKlienciT.SetIndexFieldNames("NAZWASKR");
         },
         {Line("8,00", "", d), Line("-2,00", "", d)}, {}, {false}, nullptr,
         {{"130-", "200-NOW"}, {"201-", "130-"}}, {brakDost}, 0, kSpaced},
        {"an account learned in the middle of the file",
         nullptr,
         {Line("-4,00", "", x), Line("-6,00", "", x), Line("-1,00", "", kAccount26), Line("3,00", "", x)},
         {"kow", ""}, {true, true, false}, nullptr,
         {{"201-15", "130-"}, {"201-15", "130-"}, {"201-", "130-"}, {"130-", "200-"}},
         {zmiana, anulowano, brakOdb}, 2, "55 5555 5555 5555 5555 5555 5555"},
        {"an account the operator did not store is searched again",
         nullptr,
         {Line("-4,00", "", x), Line("-6,00", "", x), Line("-1,00", "", kAccount26)},
         {"kow", "kow"}, {false, false}, nullptr,
         {{"201-15", "130-"}, {"201-15", "130-"}, {"201-15", "130-"}}, {zmiana, zmiana}, 2, kSpaced},
        // Appended after the others: DUP stays the first holder of their account.
        {"a contractor added by the search holds an account of others",
         nullptr,
         {Line("5,00", "", x), Line("7,00", "", d), Line("1,00", "", x)},
         {"AAA", ""}, {false, false, true}, addAaa,
         {{"130-", "200-AAA"}, {"130-", "200-"}, {"130-", "200-"}}, {zmiana, brakOdb, anulowano}, 2, kSpaced},
        {"a contractor added by the search learns the line's account",
         nullptr,
         {Line("5,00", "", x), Line("7,00", "", d), Line("1,00", "", x)},
         {"AAA"}, {true, false}, addAaa,
         {{"130-", "200-AAA"}, {"130-", "200-"}, {"130-", "200-AAA"}}, {zmiana, brakOdb}, 1, kSpaced},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Conversions change the contractors and their accounts, so each case gets its own year.
        ContractorYear year;
        if (c.before) c.before(year);
        auto& k = year.dm->cdsKlienciT;
        // The cursor is parked on the second record, since a conversion that left it on the first
        // would otherwise go unnoticed. The RecNo check at the end requires the caller's position
        // to be kept.
        k.First();
        k.Next();
        const int recNo = k.RecNo();
        Script s;
        s.searchAnswers = c.searchAnswers;
        s.answers = c.answers;
        BankConversionPorts ports = s.Ports(true);
        if (c.onSearch)
            ports.searchContractor = [&, search = ports.searchContractor](const BankSearchRequest& q) {
                c.onSearch(year);
                return search(q);
            };
        const auto r = ConvertBankRows(c.lines, kAlior, kCols, {}, &k, ports);
        Sides sides;
        for (const auto& row : r.rows) sides.emplace_back(row.wn, row.ma);
        EXPECT_EQ(sides, c.sides);
        EXPECT_EQ(s.questions, c.questions);
        EXPECT_EQ(s.searches.size(), c.searches);
        // A leftover answer means a question was skipped; together with the failure in ask on an
        // empty queue, this ties the number of questions to the script.
        EXPECT_TRUE(s.answers.empty());
        EXPECT_EQ(year.Stored("KOW", "PRZELRACH"), c.kowAccount);
        EXPECT_EQ(k.RecNo(), recNo);
    }
}

TEST(BankExport, RenumbersAndReplacesTheConvertedTable) {
    qz::test::TempFolder folder;
    const std::string f = folder.Path().string();
    std::vector<StagedBankLine> rows(3);
    for (int i = 0; i < 3; ++i) {
        // The ids 10 to 12 differ from any fresh numbering, so the staged copy proves that ids are
        // kept and the export that they restart at 1. Amounts ending in .5 are exact in binary, so
        // whole rows can be compared with ==.
        rows[i].id = 10 + i;
        rows[i].opis1 = "OPIS " + std::to_string(i);
        rows[i].kwota = i + 0.5;
        rows[i].wn = "130-";
        rows[i].ma = "200-";
    }
    WriteBankStaging(f, rows);
    EXPECT_EQ(ReadBankLines(f, false), rows);
    ExportBankLines(f, rows);
    auto exported = ReadBankLines(f, true);
    ASSERT_EQ(exported.size(), 3u);
    EXPECT_EQ(exported[0].id, 1);
    EXPECT_EQ(exported[2].opis1, "OPIS 2");
    // A second export of one row must leave one row, not four: the list is replaced, not extended.
    // The working file used on the way must be gone as well.
    ExportBankLines(f, {rows[0]});
    EXPECT_EQ(ReadBankLines(f, true).size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / ".BankImp30.export"));
}
