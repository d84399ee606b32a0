// The company list made by the year preparation names the tax offices of the
// codes it gives: the starter company's two offices, and those of a company taken
// over from an old list that came without a name (a name the old list held stays).
#include <gtest/gtest.h>

#include "Helpers.h"
#include "companies/Postcodes.h"
#include "companies/SystemData.h"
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
