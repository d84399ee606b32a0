// The company list made by the year preparation names the tax offices of the
// codes it gives: the starter company's two offices, and those of a company taken
// over from an old list that came without a name (a name the old list held stays).
#include <gtest/gtest.h>

#include "Helpers.h"
#include "companies/Partners.h"
#include "companies/Postcodes.h"
#include "companies/SystemData.h"
#include "core/CompanyPanel.h"
#include "core/Tables.h"
#include "support/ScriptedUi.h"

using qz::test::DataRoot;
using qz::test::Row;
using qz::test::WriteTable;

namespace {

const std::string kZakopane = "URZĄD SKARBOWY W ZAKOPANEM";

TEST(CompanyListOffices, StarterAndTakenOverCompaniesNameTheirOffices) {
    DataRoot root;
    qz::test::ScriptedMessages messages;
    ASSERT_TRUE(qz::companies::InstallSystemData(root.rq).Succeeded());
    qz::db::TableDef old = qz::core::TableLayout("Uzytk_QZ.db");
    old.fileName = "RqUz7.db";
    old.fields.resize(20);
    WriteTable(root.system, old,
               {Row{{"FOLDER", "ALFA"}, {"NAZWASKR", "ALFA SP"}},
                Row{{"FOLDER", "BETA"}, {"URZSKARVAT", "URZĄD SKARBOWY W NOWYM TARGU"}, {"URZSKARCIT", ""}}});
    qz::shared::EnsureCompanyList(qz::companies::CompanyListQz(), root.system);
    std::map<std::string, std::string> offices;
    for (const auto& r : qz::shared::ReadCompanyList(qz::companies::CompanyListQz(), root.system))
        offices[r.at("FOLDER")] =
            r.at("KodusVAT") + "|" + r.at("URZSKARVAT") + "|" + r.at("KodusCIT") + "|" + r.at("URZSKARCIT");
    EXPECT_EQ(offices["WZOR"], "1227|" + kZakopane + "|1227|" + kZakopane);
    EXPECT_EQ(offices["ALFA"], "1227|" + kZakopane + "|1227|" + kZakopane);
    EXPECT_EQ(offices["BETA"], "1227|URZĄD SKARBOWY W NOWYM TARGU|1227|" + kZakopane);
}

}  // namespace

namespace {

// A company or a partner stored by an older version with an office's code and no
// name: the header the tax-advance run and the transfer form read takes the name
// the office list gives the code; a stored name stays, an unknown code names none.
TEST(CompanyListOffices, ACodeStoredWithoutItsNameReachesTheContextNamed) {
    DataRoot root;
    qz::test::ScriptedMessages messages;
    ASSERT_TRUE(qz::companies::InstallSystemData(root.rq).Succeeded());
    auto& c = qz::core::Ctx();
    qz::companies::LoadCompanyHeader({{"KodusVAT", "1227"}, {"URZSKARVAT", ""}, {"KodusCIT", "1227"},
                                      {"URZSKARCIT", "URZĄD SKARBOWY W NOWYM TARGU"}},
                                     c);
    EXPECT_EQ(c.VatTaxOffice, kZakopane);
    EXPECT_EQ(c.CitTaxOffice, "URZĄD SKARBOWY W NOWYM TARGU");
    qz::companies::PartnerRow p;
    p.KodusWSP = "1227";
    qz::companies::LoadPartner(p, c);
    EXPECT_EQ(c.PartnerTaxOffice, kZakopane);
    p.KodusWSP = "9999";
    qz::companies::LoadPartner(p, c);
    EXPECT_EQ(c.PartnerTaxOffice, "");
    qz::core::CopyCompanyToContext({{"KodusVAT", "1227"}, {"KodusCIT", ""}}, "", c);
    EXPECT_EQ(c.VatTaxOffice, kZakopane);
    EXPECT_EQ(c.CitTaxOffice, "");
}

}  // namespace
