// The contractor register's rules: the search, new symbols, the refusals of a
// symbol change and of a deletion, the completion on saving, the NIP warnings
// and the EU identifier fields.
#include <gtest/gtest.h>

#include "platform/data/ClientDataSet.h"
#include "shared/ContractorRules.h"
#include "support/QtApp.h"
#include "support/ScriptedUi.h"

using namespace qz::shared;
using qz::data::ClientDataSet;
using qz::data::DataType;
using qz::ui::MessageKind;

namespace {

// Every test that needs a register builds it here. The fields must all be added before
// CreateDataSet, which makes the set from them. ULICA and DOPISEK are defined although the search
// is expected to pass them by, so a case can show a match there being ignored.
void Define(ClientDataSet& ds) {
    for (const char* f : {"SYMBOLKL", "NAZWASKR", "NAZWA1", "NIP", "KOD", "MIASTO", "ULICA", "NRDOM", "PRZELNAZ1",
                          "PRZELNAZ2", "DOPISEK"})
        ds.AddField(f, DataType::String, 120);
    ds.AddField("GRUPA", DataType::Integer);
    ds.CreateDataSet();
}

// Only the fields given are set, so a test leaves out exactly those it wants empty. The row added
// is the current one after Post, and EmptyFieldsAreCompleted relies on this when it calls Edit
// straight after Add.
void Add(ClientDataSet& ds, std::vector<std::pair<const char*, std::string>> values) {
    ds.Append();
    for (const auto& [f, v] : values) ds.FieldByName(f).SetAsString(v);
    ds.Post();
}

// Walks the set by its cursor, so it sees just the rows the filter lets through, in index order,
// and leaves the cursor at the end. That is why it takes a non-const reference.
std::vector<std::string> Symbols(ClientDataSet& ds) {
    std::vector<std::string> out;
    for (ds.First(); !ds.Eof(); ds.Next()) out.push_back(ds.FieldByName("SYMBOLKL").AsString());
    return out;
}

}  // namespace

// The caret counts characters, not bytes: "ŁÓDŹ X" with caret 4 gives the whole "ŁÓDŹ", which
// takes 7 bytes in UTF-8. Blanks before the caret count towards it and are then dropped, so " A B
// " with caret 5 gives "AB". Caret 0 gives an empty text, which FilterContractors takes as no
// filter.
TEST(ContractorSearch, TextUpToTheCaretWithoutBlanks) {
    struct Case {
        const char* text;
        int caret;
        const char* expected;
    } cases[] = {
        {"ABC DEF", 7, "ABCDEF"}, {"ABC DEF", 3, "ABC"},   {"ABC DEF", 0, ""},
        {"   ", 3, ""},           {"ŁÓDŹ X", 4, "ŁÓDŹ"}, {" A B ", 5, "AB"},
    };
    for (const auto& c : cases) EXPECT_EQ(ContractorSearchText(c.text, c.caret), c.expected) << c.text;
}

TEST(ContractorSearch, SevenFieldsPlainValueAndClearing) {
    ClientDataSet ds;
    Define(ds);
    Add(ds, {{"SYMBOLKL", "ALFA"}, {"NAZWASKR", "Hurtownia Łąka"}});
    Add(ds, {{"SYMBOLKL", "BETA"}, {"NAZWA1", "BETA SPÓŁKA"}, {"NIP", "5260001111"}});
    Add(ds, {{"SYMBOLKL", "GAMMA"}, {"MIASTO", "KRAKÓW"}});
    Add(ds, {{"SYMBOLKL", "DELTA"}, {"PRZELNAZ1", "601 200 300"}, {"PRZELNAZ2", "biuro@delta.pl"}});
    // This row is the counter-example. "KRAK" must not find it by its street, and "%" must not
    // find it by DOPISEK, which holds a real percent sign; read as a pattern, "%" would return
    // rows instead of none.
    Add(ds, {{"SYMBOLKL", "EPS"}, {"ULICA", "KRAKOWSKA"}, {"DOPISEK", "50% RABATU"}});
    ds.SetIndexFieldNames("SYMBOLKL");
    struct Case {
        const char* text;
        std::vector<std::string> expected;
    } cases[] = {
        {"ŁĄKA", {"ALFA"}},           // short name, Polish letters in any case
        {"SPÓŁ", {"BETA"}},           // full name
        {"526000", {"BETA"}},         // NIP
        {"KRAK", {"GAMMA"}},          // town; the street is not searched
        {"601", {"DELTA"}},           // contact
        {"@DELTA", {"DELTA"}},        // e-mail
        {"MM", {"GAMMA"}},            // symbol
        {"%", {}},                    // a plain value, not a pattern
        {"' OR 1=1", {}},
    };
    // The filter is not cleared between cases, so each call has to replace the one before. If
    // filters added up, "SPÓŁ" after "ŁĄKA" would find nothing instead of BETA.
    for (const auto& c : cases) {
        FilterContractors(ds, c.text);
        EXPECT_EQ(Symbols(ds), c.expected) << c.text;
    }
    // An empty text removes the filter.
    EXPECT_EQ(FilterContractors(ds, ""), 5);
    FilterContractors(ds, "ZZZ");
    EXPECT_EQ(ds.RecordCount(), 0);
    ClearContractorSearch(ds);
    EXPECT_EQ(ds.RecordCount(), 5);
    EXPECT_FALSE(ds.Filtered());
}

TEST(ContractorSymbols, CheckNewSymbol) {
    qz::test::EnsureApplication();
    {
        // No message is scripted because neither symbol should raise the question. "Łódź 1"
        // becomes "LODZ1", exactly the minimum of five characters; "a_b.c-d e" loses the
        // underscore, dot and blank but keeps its hyphen.
        qz::test::ScriptedMessages none;
        std::string s = "Łódź 1";
        EXPECT_TRUE(CheckNewSymbol(s));
        EXPECT_EQ(s, "LODZ1");
        s = "a_b.c-d e";
        EXPECT_TRUE(CheckNewSymbol(s));
        EXPECT_EQ(s, "ABC-DE");
    }
    // The symbol is passed by reference and rewritten, while the return value says whether it can
    // be kept. The completed text goes through the same clean-up, and "abcd" is still one
    // character short: it comes back as "ABCD" with false, and no second question is scripted.
    struct Case {
        const char* typed;
        bool yes;                               // answer to the question
        std::optional<std::string> completed;   // the input line (nullopt = cancelled)
        bool kept;
        const char* result;
    } cases[] = {
        {"abc", false, std::nullopt, false, "ABC"},
        {"abc", true, "abcde", true, "ABCDE"},
        {"abc", true, "abcd", false, "ABCD"},
        {"ąę", true, std::nullopt, false, ""},
    };
    for (const auto& c : cases) {
        qz::test::ScriptedMessages messages;
        qz::test::ScriptedDialogs dialogs;
        messages.ExpectContaining(MessageKind::InformationYesNo, "minimum 5 znaków", c.yes);
        // The input line is scripted only after a Yes, since answering No must end the check
        // without opening it.
        if (c.yes) dialogs.ExpectInputLine(c.completed);
        std::string s = c.typed;
        EXPECT_EQ(CheckNewSymbol(s), c.kept) << c.typed;
        // The result is compared only when a text was typed in, so the results listed for the
        // refused and the cancelled case are not checked.
        if (c.yes && c.completed) {
            EXPECT_EQ(s, c.result) << c.typed;
        }
        if (c.yes) {
            ASSERT_EQ(dialogs.InputRequests().size(), 1u);
            EXPECT_EQ(dialogs.InputRequests()[0].caption, "Nowy klient");
            EXPECT_EQ(dialogs.InputRequests()[0].maxLength, 14);
        }
    }
}

// With 2019 as the year, an entry from 2015-03-01 blocks the change and one from 2014-12-31 does
// not. An account blocks it only when it goes beyond the bare group: "201-KOWAL" does, "200" and
// "201" do not. DOMYSLNY is refused even with no entries or accounts.
TEST(ContractorSymbols, SymbolChangeRefusals) {
    struct Case {
        const char* symbol;
        const char* ostdata;
        const char* kontodbio;
        const char* kontofirm;
        const char* fragment;  // "" = allowed
    } cases[] = {
        {"KOWAL", "2015-03-01", "", "", "Ostatni zapis z dnia : 2015-03-01"},
        {"KOWAL", "2014-12-31", "", "", ""},
        {"KOWAL", "", "", "", ""},
        {"KOWAL", "", "", "201-KOWAL", "Konto dostawcy : 201-KOWAL"},
        {"KOWAL", "2010-01-01", "200-K", "", "Konto odbiorcy : 200-K"},
        {"KOWAL", "2010-01-01", "200", "201", ""},
        {"DOMYSLNY", "", "", "", "Nie można zmieniać domyślnego symbolu."},
    };
    for (const auto& c : cases) {
        const auto r = SymbolChangeRefusal(c.symbol, c.ostdata, c.kontodbio, c.kontofirm, 2019);
        if (std::string(c.fragment).empty()) {
            EXPECT_FALSE(r) << c.ostdata << c.kontofirm;
        } else {
            // ASSERT rather than EXPECT, because the lines below dereference the optional.
            ASSERT_TRUE(r) << c.ostdata << c.kontofirm;
            EXPECT_EQ(r->caption, "Informacja !");
            EXPECT_NE(r->text.find(c.fragment), std::string::npos) << r->text;
        }
    }
}

// Deletion is blocked by a last entry in the given year or later, so 2018-12-31 passes and
// 2020-02-01 does not. An empty date means nothing stands in the way, except for DOMYSLNY. The
// year is passed as text here, but as a number to SymbolChangeRefusal.
TEST(ContractorSymbols, DeleteRefusals) {
    struct Case {
        const char* symbol;
        const char* ostdata;
        bool refused;
    } cases[] = {
        {"KOWAL", "2019-01-05", true}, {"KOWAL", "2020-02-01", true}, {"KOWAL", "2018-12-31", false},
        {"KOWAL", "", false},          {"DOMYSLNY", "", true},
    };
    for (const auto& c : cases) EXPECT_EQ(DeleteRefusal(c.symbol, c.ostdata, "2019").has_value(), c.refused) << c.ostdata;
    EXPECT_NE(DeleteRefusal("KOWAL", "2019-01-05", "2019")->text.find("Ostatni zapis z dnia : 2019-01-05"),
              std::string::npos);
    EXPECT_EQ(DeleteRefusal("DOMYSLNY", "", "2019")->text,
              "Kasowanie anulowane.\rNie można usunąć zapisów domyślnego kontrahenta.");
}

TEST(ContractorSaving, EmptyFieldsAreCompleted) {
    ClientDataSet ds;
    Define(ds);
    Add(ds, {{"SYMBOLKL", "NOWY1"}, {"ULICA", "LIPOWA"}, {"NRDOM", "5"}});
    // CompleteContractorRecord writes into the current record, so the caller opens it with Edit
    // and stores it with Post.
    ds.Edit();
    CompleteContractorRecord(ds, "NOWY1", "WARSZAWA", "ZAKUP TOWARU");
    ds.Post();
    EXPECT_EQ(ds.FieldByName("NAZWASKR").AsString(), "NOWY1");
    EXPECT_EQ(ds.FieldByName("NAZWA1").AsString(), "NOWY1");
    EXPECT_EQ(ds.FieldByName("NIP").AsString(), "NOWY1");
    EXPECT_EQ(ds.FieldByName("KOD").AsString(), "00-000");
    EXPECT_EQ(ds.FieldByName("GRUPA").AsInteger(), 0);
    EXPECT_EQ(ds.FieldByName("PRZELNAZ1").AsString(), "NOWY1");
    EXPECT_EQ(ds.FieldByName("PRZELNAZ2").AsString(), "00-000 WARSZAWA LIPOWA 5");
    EXPECT_EQ(ds.FieldByName("DOPISEK").AsString(), "ZAKUP TOWARU");

    // Values typed stay; a contact line "00-000" is composed again, a blank postal code is replaced.
    ds.Edit();
    ds.FieldByName("NAZWASKR").SetAsString("KOWALSKI");
    ds.FieldByName("NAZWA1").SetAsString("JAN KOWALSKI");
    // The leading blank is enough for the whole code to be replaced by "00-000"; it is not trimmed
    // to "1-234".
    ds.FieldByName("KOD").SetAsString(" 1-234");
    ds.FieldByName("PRZELNAZ2").SetAsString("00-000");
    CompleteContractorRecord(ds, "NOWY1", "", "");
    EXPECT_EQ(ds.FieldByName("NAZWASKR").AsString(), "KOWALSKI");
    EXPECT_EQ(ds.FieldByName("NAZWA1").AsString(), "JAN KOWALSKI");
    EXPECT_EQ(ds.FieldByName("KOD").AsString(), "00-000");
    // The empty town keeps its place in the line, hence the two blanks before LIPOWA.
    EXPECT_EQ(ds.FieldByName("PRZELNAZ2").AsString(), "00-000  LIPOWA 5");
    ds.Post();
}

// Hyphens are ignored, so "526-000-11-11" counts as ten digits. A NIP equal to the symbol passes
// because CompleteContractorRecord itself puts the symbol into an empty NIP. Either EU field being
// filled also silences the warning.
TEST(ContractorSaving, NipWarnings) {
    struct Case {
        const char* nip;
        const char* kodde;
        const char* identyfik;
        const char* fragment;  // "" = no warning
    } cases[] = {
        {"5260001111", "", "", ""},
        {"526-000-11-11", "", "", ""},
        {"12345", "", "", "JPK_VAT "},
        {"ABCDE", "", "", "NIEvatowcem"},
        {"KOWAL", "", "", ""},  // equal to the symbol
        {"12345", "DE", "", ""},
        {"12345", "", "DE123", ""},
    };
    for (const auto& c : cases) {
        const auto w = NipWarning(c.nip, "KOWAL", c.kodde, c.identyfik);
        if (std::string(c.fragment).empty()) {
            EXPECT_FALSE(w) << c.nip;
        } else {
            ASSERT_TRUE(w) << c.nip;
            // A search with rfind from position 0 can match only at the start, so this checks that
            // the warning begins with the text.
            EXPECT_EQ(w->rfind("Błędny NIP : " + std::string(c.nip) + " kontrahenta o symbolu KOWAL\r", 0), 0u);
            EXPECT_NE(w->find(c.fragment), std::string::npos);
        }
    }
    // Digits but not ten: no mention of the non-VAT payer.
    EXPECT_EQ(NipWarning("12345", "KOWAL", "", "")->find("NIEvatowcem"), std::string::npos);
}

// A code is kept only if it is two letters other than PL; otherwise both fields are emptied. A
// good code with no identifier starts the identifier with itself and asks for the format hint:
// "DE" and "" give "DE" and "DE". An identifier already typed is left alone, without the hint.
TEST(ContractorSaving, EuCodes) {
    struct Case {
        const char* kodde;
        const char* ident;
        const char* kodde2;
        const char* ident2;
        bool format;
    } code[] = {
        {"DE", "", "DE", "DE", true}, {"PL", "PL123", "", "", false}, {"D1", "", "", "", false},
        {"D", "", "", "", false},     {"", "X1", "", "", false},      {"12", "123", "", "", false},
        {"DE", "DE123", "DE", "DE123", false},
    };
    for (const auto& c : code) {
        const EuFields r = LeaveEuCode(c.kodde, c.ident);
        EXPECT_EQ(r.kodde, c.kodde2) << c.kodde;
        EXPECT_EQ(r.identyfik, c.ident2) << c.kodde;
        EXPECT_EQ(r.showFormat, c.format) << c.kodde;
    }
    // Leaving the identifier keeps the pair together: without a full code the identifier is
    // cleared, and without an identifier the code is cleared.
    EXPECT_EQ(LeaveEuIdentifier("", "DE1").identyfik, "");
    EXPECT_EQ(LeaveEuIdentifier("D", "DE1").identyfik, "");
    EXPECT_EQ(LeaveEuIdentifier("DE", "").kodde, "");
    EXPECT_EQ(LeaveEuIdentifier("DE", "DE1").identyfik, "DE1");
    EXPECT_NE(EuVatIdFormatText("DE").find("Dla kodu = DE  NIEMCY \rFormat : DE99999999999 - 11 cyfr"),
              std::string::npos);
    EXPECT_NE(EuVatIdFormatText("FR").find("Brak informacji o kodzie = FR"), std::string::npos);
}

TEST(ContractorSaving, AccountsAndDuplicateNip) {
    EXPECT_TRUE(AccountInGroup("200-KOWAL", "200"));
    EXPECT_FALSE(AccountInGroup("201-KOWAL", "200"));
    // An empty account is accepted in any group, so a contractor may have none.
    EXPECT_TRUE(AccountInGroup("", "200"));
    // The symbol's own hyphen is dropped, though CheckNewSymbol allows one, so the only hyphen
    // left is the one after the group.
    EXPECT_EQ(ProposedContractorAccount("200", "KO-WAL 1"), "200-KOWAL1");

    ClientDataSet ds;
    Define(ds);
    Add(ds, {{"SYMBOLKL", "AAA11"}, {"NIP", "5260001111"}, {"MIASTO", "RADOM"}});
    Add(ds, {{"SYMBOLKL", "BBB22"}, {"NIP", "5260001111"}, {"MIASTO", "RADOM"}});
    Add(ds, {{"SYMBOLKL", "CCC33"}, {"NIP", "5260001111"}, {"MIASTO", "KIELCE"}});
    // A duplicate needs the same NIP, compared without outer blanks, and the same town under
    // another symbol. The pair is reported from one side only: BBB22 is told of AAA11, while
    // AAA11, added first, gets nothing.
    EXPECT_EQ(DuplicateNipOwner(ds, " 5260001111 ", "RADOM", "BBB22"), "AAA11");
    EXPECT_EQ(DuplicateNipOwner(ds, "5260001111", "RADOM", "AAA11"), std::nullopt);
    EXPECT_EQ(DuplicateNipOwner(ds, "5260001111", "KIELCE", "CCC33"), std::nullopt);
    // This row has no NIP and shares the town, so it would match the blank NIP asked for next if
    // empty numbers were compared.
    Add(ds, {{"SYMBOLKL", "DDD44"}, {"MIASTO", "RADOM"}});
    EXPECT_EQ(DuplicateNipOwner(ds, "  ", "RADOM", "EEE55"), std::nullopt);
}
