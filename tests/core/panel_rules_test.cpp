// The company panel's rules on a prepared data root.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/CompanyPanel.h"
#include "core/Launcher.h"
#include "core/Tables.h"
#include "platform/db/Table.h"
#include "support/QtApp.h"
#include "support/ScriptedUi.h"
#include "YearFolder.h"

using namespace qz::core;
using qz::ui::MessageKind;

namespace {

struct Panel : ::testing::Test {
    qz::test::PreparedYear data;
    void SetUp() override {
        qz::test::EnsureApplication();
        ResetContext();
        data.SetContext();
        PanelState() = CompanyPanelState{};
        WriteCompany(data.system, {{"FOLDER", "FIRMA"}, {"NAZWASKR", "FIRMA SP"}, {"NIP", "1111111111"}, {"VATOWIEC", "0"}});
        WriteCompany(data.system, {{"FOLDER", "INNA"}, {"NAZWASKR", "INNA SA"}, {"NIP", "2222222222"}, {"VATOWIEC", "0"}});
        WriteCompany(data.system, {{"FOLDER", "NIEVAT"}, {"NAZWASKR", "BEZ VAT"}, {"NIP", "3333333333"}, {"VATOWIEC", "1"}});
        WriteCompany(data.system, {{"FOLDER", "WZOR"}, {"NAZWASKR", "WZOR"}, {"NIP", "0000000000"}, {"VATOWIEC", "0"}});
        Ctx().CompanyCount = 4;
    }
};

}  // namespace

TEST(PanelAccounts, DefaultWhenShorterThanThree) {
    struct Case {
        const char* field;
        const char* typed;
        const char* kept;
    } cases[] = {
        {"KTOODBIOR", "20", "200"}, {"KTOODBIOR", "202", "202"}, {"KTODOST", "", "201"}, {"PKTO490", "4", "490"},
        {"KTOZAK", "", "000"},      {"KTOSRTRW", "", "010"},     {"PZVAT", "22", "223"}, {"PSVAT", "", "224"},
        {"PKASA", "", "100"},       {"PBANK", "13", "130"},      {"PBANK", "131", "131"},
    };
    for (const auto& c : cases) EXPECT_EQ(DefaultAccountOnExit(c.field, c.typed), c.kept) << c.field << " " << c.typed;
}

TEST_F(Panel, NewCompanySymbols) {
    struct Case {
        std::string typed;
        NewCompanyResult result;
        std::string message;
    } cases[] = {
        {"nowa", NewCompanyResult::Added, ""},
        {"  ", NewCompanyResult::Cancelled, ""},
        {"SYSTEM", NewCompanyResult::Reserved, "Nazwa zastrzeżona dla SYSTEMU"},
        {"inna", NewCompanyResult::Exists, "Podany symbol już istnieje."},
        {"NOWA", NewCompanyResult::Exists, "Podany symbol już istnieje."},
    };
    for (const auto& c : cases) {
        qz::test::ScriptedMessages messages;
        if (!c.message.empty()) messages.Expect(MessageKind::WarningOk, "Uwaga !", c.message);
        EXPECT_EQ(AddCompany(c.typed, Ctx()), c.result) << c.typed;
    }
    auto row = ReadCompany(data.system, "NOWA");
    ASSERT_TRUE(row);
    EXPECT_EQ((*row)["NAZWASKR"], "NOWA");
    EXPECT_EQ((*row)["NIP"], "0000000000");
    EXPECT_EQ((*row)["KOD"], "34-500");
    EXPECT_EQ((*row)["MIASTO"], "ZAKOPANE");
    EXPECT_EQ((*row)["VATOWIEC"], "0");
    EXPECT_TRUE(std::filesystem::is_directory(data.root.Path() / "RQ" / "NOWA" / "WSPOLNY"));
    EXPECT_EQ(Ctx().CompanyCount, 5);
}

TEST_F(Panel, NewCompanyThroughTheInputLine) {
    qz::test::ScriptedDialogs dialogs;
    dialogs.ExpectInputLine("abc123xyz");  // typed in small letters, ninth character refused by the edit
    EXPECT_EQ(NewCompany(Ctx()), NewCompanyResult::Added);
    ASSERT_EQ(dialogs.InputRequests().size(), 1u);
    EXPECT_EQ(dialogs.InputRequests()[0].caption, "Nowa firma");
    EXPECT_EQ(dialogs.InputRequests()[0].maxLength, 8);
    EXPECT_TRUE(ReadCompany(data.system, qz::ui::ApplyRule(qz::ui::SymbolRule(), "abc123xy")));
}

TEST_F(Panel, RemovalRefusalsAndQuestion) {
    {
        qz::test::ScriptedMessages m;
        m.Expect(MessageKind::WarningOk, "Uwaga !", "Nie można usunąć bieżącej firmy.");
        m.Expect(MessageKind::WarningOk, "Uwaga !", "Nie można usunąć domyślnych zapisów.");
        m.ExpectContaining(MessageKind::WarningYesNo, "Symbol: INNA\rNazwa : INNA SA", false);
        m.ExpectContaining(MessageKind::WarningYesNo, "Usuwany jest tylko zapis z listy.", true);
        EXPECT_FALSE(RemoveCompany("FIRMA", Ctx()));
        EXPECT_FALSE(RemoveCompany("WZOR", Ctx()));
        EXPECT_FALSE(RemoveCompany("INNA", Ctx()));
        std::filesystem::create_directories(data.root.Path() / "RQ" / "INNA");
        EXPECT_TRUE(RemoveCompany("INNA", Ctx()));
    }
    EXPECT_FALSE(ReadCompany(data.system, "INNA"));
    EXPECT_TRUE(std::filesystem::is_directory(data.root.Path() / "RQ" / "INNA"));  // folders stay
    EXPECT_EQ(Ctx().CompanyCount, 3);
}

TEST_F(Panel, DuplicateAndEmptyNipAreRefused) {
    struct Case {
        std::string nip;
        bool kept;
        std::string message;
    } cases[] = {
        {"1111111111", true, ""},  // its own NIP
        {"9999999999", true, ""},
        {"3333333333", true, ""},  // the other company does not pay VAT
        {" 2222222222 ", false, "Podany symbol NIP już istnieje dla firmy : \rFolder : INNA\rNazwa : INNA SA\r"
                                "Wprowadź inną wartość NIP."},
        {"", false, "Pole nie może byc puste.   "},
        {"   ", false, "Pole nie może byc puste.   "},
    };
    for (const auto& c : cases) {
        qz::test::ScriptedMessages m;
        if (!c.message.empty()) m.Expect(MessageKind::WarningOk, "UWAGA !", c.message);
        EXPECT_EQ(CheckCompanyNip(c.nip, Ctx()), c.kept) << c.nip;
        EXPECT_EQ(PanelState().DuplicateNipFound, c.message.find("istnieje") != std::string::npos) << c.nip;
    }
}

TEST_F(Panel, SavingKeepsTheTypedNipAndFillsDefaults) {
    CompanyRow row = *ReadCompany(data.system, "FIRMA");
    row["NIP"] = "2222222222";
    {
        qz::test::ScriptedMessages m;
        m.ExpectContaining(MessageKind::WarningOk, "Folder : INNA");
        EXPECT_FALSE(SaveCompanyData(row, Ctx()));
    }
    EXPECT_EQ((*ReadCompany(data.system, "FIRMA"))["NIP"], "1111111111");  // nothing written, never the symbol
    row["NIP"] = "5261040828";
    row["KOD"] = "";
    row["NAZWASKR"] = "";
    EXPECT_TRUE(SaveCompanyData(row, Ctx()));
    auto saved = *ReadCompany(data.system, "FIRMA");
    EXPECT_EQ(saved["NIP"], "5261040828");
    EXPECT_EQ(saved["KOD"], "00-000");
    EXPECT_EQ(saved["MIASTO"], "DOMYŚLNE MIASTO");
    EXPECT_EQ(saved["NAZWASKR"], "FIRMA");
}

TEST_F(Panel, Postcodes) {
    struct Case {
        std::string kod;
        bool company, partner;
    } cases[] = {{"31-100", true, false}, {"31100", false, true}, {"", false, false}, {"12-3456", false, false}};  // wider than the key: never cut to another code
    for (const auto& c : cases) {
        EXPECT_EQ(RegisterCompanyPostcode(data.year, c.kod), c.company) << c.kod;
        EXPECT_EQ(RegisterPartnerPostcode(data.year, c.kod), c.partner) << c.kod;
    }
    EXPECT_EQ(PanelState().CompanyPostcodeKey, "12-3456");
    qz::db::Table t;
    t.Open(data.year, files::Postcodes);
    ASSERT_TRUE(t.FindKey({"31-100"}));
    EXPECT_TRUE(t.FieldByName("POCZTA").IsNull());
}

TEST(PanelContext, CompanyAddressOnClosing) {
    WorkingContext c;
    CopyCompanyToContext({{"FOLDER", "ABC"}, {"KOD", "34-500"}, {"MIASTO", "ZAKOPANE"}, {"ULICA", "DŁUGA"},
                          {"NRDOM", "5"}, {"NRLOK", "2"}, {"NAZWA1", ""}},
                         "ZAKOPANE", c);
    EXPECT_EQ(c.CompanyAddress, "34-500  ZAKOPANE DŁUGA 5 /2");
    EXPECT_EQ(c.CompanyName1, "ABC");
    CopyCompanyToContext({{"KOD", "34-501"}, {"MIASTO", "KOŚCIELISKO"}, {"NRDOM", "1"}}, "ZAKOPANE", c);
    EXPECT_EQ(c.CompanyAddress, "34-501 ZAKOPANE KOŚCIELISKO  1 ");
}

TEST(PanelLookup, RegisterValuesComparedWithHeld) {
    const std::string name75 = std::string(50, 'A') + "ĄĘŚĆŻŹÓŁŃ" + std::string(16, 'B');  // 75 characters
    struct Case {
        std::string gusName, heldName, n1, n2, skr;
    } cases[] = {
        {name75, "OLD", std::string(50, 'A') + "ĄĘŚĆŻŹÓŁŃ" + "B", std::string(15, 'B'), std::string(40, 'A')},
        {"KRÓTKA", "OLD", "KRÓTKA", "n2", "KRÓTKA"},
        {"SAME", "SAME", "n1", "n2", "skr"},  // equal values untouched
    };
    for (const auto& c : cases) {
        qz::shared::GusLookupState s;
        s.Gus.Name = c.gusName;
        s.Held.Name = c.heldName;
        s.Gus.Regon = s.Held.Regon = "1";
        s.Gus.Street = "";
        s.Held.Street = "STARA";
        s.Gus.City = "KRAKÓW";
        s.Gus.District = "KRAKÓW";
        CompanyRow row{{"NAZWA1", "n1"}, {"NAZWA2", "n2"}, {"NAZWASKR", "skr"}, {"ULICA", "STARA"}, {"REGON", "r"}};
        PostcodeRow pc{"30-001", "X", "Y", "Z"};
        EXPECT_FALSE(ApplyRegisterValues(s, row, pc));
        EXPECT_EQ(row["NAZWA1"], c.n1);
        EXPECT_EQ(row["NAZWA2"], c.n2);
        EXPECT_EQ(row["NAZWASKR"], c.skr);
        EXPECT_EQ(row["REGON"], "r");      // equal: not written
        EXPECT_EQ(row["ULICA"], "");       // an empty register value that differs empties the field
        EXPECT_EQ(pc.POCZTA, "KRAKÓW");    // the postcode row always takes the register's values
        EXPECT_EQ(pc.WOJEW, "");
    }
}

namespace {
struct FakeLookup : Launcher {
    bool confirm = true;
    std::string nip;
    int caller = -1;
    bool OpenRegisterLookup() override {
        nip = Ctx().NipDigits;
        caller = Ctx().LookupCaller;
        auto& s = qz::shared::GusState();
        s.Gus = {};
        s.Gus.Regon = "123456789";
        s.Gus.Name = "NOWA NAZWA";
        s.Gus.Postcode = "31-100";
        s.Gus.City = "KRAKÓW";
        s.Gus.Locality = "KRAKÓW";
        s.Gus.District = "KRAKÓW";
        s.Gus.Province = "MAŁOPOLSKIE";
        s.DialogConfirmed = confirm;
        return true;
    }
};
}  // namespace

TEST_F(Panel, LookupWritesTakenOverValuesOnly) {
    FakeLookup fake;
    SetLauncher(&fake);
    CompanyRow row = *ReadCompany(data.system, "FIRMA");
    row["NIP"] = "111-111-11 11";
    fake.confirm = false;
    EXPECT_FALSE(RegisterLookup(row, Ctx()));
    EXPECT_EQ(row["NAZWASKR"], "FIRMA SP");
    EXPECT_EQ(fake.nip, "1111111111");
    EXPECT_EQ(fake.caller, 0);
    fake.confirm = true;
    EXPECT_TRUE(RegisterLookup(row, Ctx()));
    SetLauncher(nullptr);
    EXPECT_EQ(row["NAZWA1"], "NOWA NAZWA");
    EXPECT_EQ(row["KOD"], "31-100");
    EXPECT_EQ(row["MIASTO"], "KRAKÓW");
    qz::db::Table t;
    t.Open(data.year, files::Postcodes);
    ASSERT_TRUE(t.FindKey({"31-100"}));  // the new postcode was registered and given the register's values
    EXPECT_EQ(t.FieldByName("WOJEW").AsString(), "MAŁOPOLSKIE");
}
