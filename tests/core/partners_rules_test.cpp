// The company partners' rules on a prepared year folder.
#include <gtest/gtest.h>

#include "core/CompanyPartners.h"
#include "core/Tables.h"
#include "platform/db/Table.h"
#include "support/QtApp.h"
#include "support/ScriptedUi.h"
#include "YearFolder.h"

using namespace qz::core;
using qz::ui::MessageKind;

namespace {
// Checks the partners' rules in three parts: the values a new partner starts with, the tax
// settings that open the partners' tab, and a round of adding, saving and removing. The row below
// is the company whose data new partners take over. Only the last test needs a year folder, so it
// resets the context, points it at the folder and names company ABC before the first AddPartner.
// The keys AddPartner returns then lead the save, the lookups and the removals.
const CompanyRow kCompany{{"FOLDER", "ABC"},       {"NIP", "5261040828"}, {"KOD", "34-500"},
                          {"MIASTO", "ZAKOPANE"},  {"GMINA", "ZAKOPANE"}, {"ULICA", "DŁUGA"},
                          {"NRDOM", "5"},          {"NRLOK", "2"},        {"RACHBANK2", "11 2222"},
                          {"URZSKARCIT", "US ZAKOPANE"}, {"KodusCIT", "1234"}};
}

TEST(PartnersRules, DefaultsOfFirstAndLaterPartners) {
    struct Case {
        bool first;
        double share;
        std::string nip, street, bank;
    } cases[] = {{true, 100, "5261040828", "DŁUGA", "11 2222"}, {false, 0, "0000000000", "", ""}};
    // Only the share, NIP, street and bank account depend on c.first; a later partner gets 0, ten
    // zeros and two blanks. The checks from KODPOCZT down hold for both cases alike.
    for (const auto& c : cases) {
        auto v = NewPartnerValues(kCompany, "ABC", c.first);
        EXPECT_EQ(v["UDZIAL"].AsDouble(), c.share);
        EXPECT_EQ(v["NIP"].AsString(), c.nip);
        EXPECT_EQ(v["ULICA"].AsString(), c.street);
        EXPECT_EQ(v["RACHBANK"].AsString(), c.bank);
        EXPECT_EQ(v["KODPOCZT"].AsString(), "34-500");
        EXPECT_EQ(v["URZSKARB"].AsString(), "US ZAKOPANE");
        EXPECT_EQ(v["KodusWSP"].AsString(), "1234");
        EXPECT_EQ(v["KRAJ"].AsString(), "POLSKA");
        EXPECT_EQ(v["OBYWATEL"].AsString(), "POLSKIE");
        EXPECT_EQ(v["KodDE"].AsString(), "PL");
        EXPECT_EQ(v["PIT5L"].AsString(), "0");
        EXPECT_EQ(v["MIEJSCE"].AsString(), "ZAKOPANE");
    }
}

TEST(PartnersRules, TabOnlyForPersonalIncomeTax) {
    qz::test::EnsureApplication();
    qz::test::ScriptedMessages m;
    // One warning is scripted for three calls: it belongs to "0", the only setting refused.
    m.ExpectContaining(MessageKind::WarningOk, "Formularz jest dostępny tylko dla wyboru PIT-5 lub PIT-5L");
    EXPECT_FALSE(PartnersTabAllowed("0"));
    EXPECT_TRUE(PartnersTabAllowed("1"));
    EXPECT_TRUE(PartnersTabAllowed("2"));
}

TEST(PartnersRules, AddSaveAndRemove) {
    qz::test::EnsureApplication();
    qz::test::PreparedYear data;
    ResetContext();
    data.SetContext();
    Ctx().CurrentCompanySymbol = "ABC";
    const auto first = AddPartner(kCompany, Ctx());
    const auto second = AddPartner(kCompany, Ctx());
    EXPECT_EQ(PartnerCount(Ctx()), 2);
    ASSERT_TRUE(SavePartner(second, {{"NIP", "1234567890"}, {"NAZWISKO", "NOWAK"}, {"IMIE", "JAN"}, {"UDZIAL", 30.0}},
                            Ctx()));
    qz::db::Table t;
    t.Open(data.year, files::Partners);
    ASSERT_TRUE(t.FindKey({second}));
    // FOLDNIP is not among the values given to SavePartner; it joins the company symbol and the
    // new NIP with an underscore.
    EXPECT_EQ(t.FieldByName("FOLDNIP").AsString(), "ABC_1234567890");
    EXPECT_EQ(t.FieldByName("UDZIAL").AsDouble(), 30.0);  // shares stored as typed
    // Saving 30 for the second partner leaves the first at 100: the shares now add up to 130 and
    // are not balanced against each other.
    ASSERT_TRUE(t.FindKey({first}));
    EXPECT_EQ(t.FieldByName("UDZIAL").AsDouble(), 100.0);
    t.Close();
    {
        qz::test::ScriptedMessages m;
        // Answering no keeps the partner and gives false, answering yes removes him; the one left
        // is then refused without a question.
        m.Expect(MessageKind::WarningYesNo, "Uwaga !", "Czy kasować wybraną pozycję listy dla : \rNOWAK JAN", false);
        m.Expect(MessageKind::WarningYesNo, "Uwaga !", "Czy kasować wybraną pozycję listy dla : \rNOWAK JAN", true);
        m.Expect(MessageKind::WarningOk, "Uwaga !", "Nie można usunąć jedynego wspólnika.");
        EXPECT_FALSE(RemovePartner(second, Ctx()));
        EXPECT_TRUE(RemovePartner(second, Ctx()));
        EXPECT_FALSE(RemovePartner(first, Ctx()));
    }
    EXPECT_EQ(PartnerCount(Ctx()), 1);
}
