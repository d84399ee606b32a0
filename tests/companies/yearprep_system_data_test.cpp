// The shipped system data: installed into SYSTEM on first start, missing files
// only, and readable as the program reads them.
#include <QApplication>

#include <fstream>
#include <set>

#include "companies/TORokTransH.h"
#include "platform/data/ClientDataSet.h"
#include "support/QtApp.h"
#include "support/Schemas.h"
#include "yearprep_support.h"

namespace qz::test {
namespace {

// The comparison against this list goes through sets, so its order carries no meaning. The
// warehouse variant of the install brings only Miastau.db and cdsKodyUST.xml.
const std::vector<std::string> kShipped = {"Kontaqz1.db", "Kontaqz2.db",    "Kontsyntqz.db", "Konta_typ.db",
                                           "Konta_maski.db", "Miastau.db", "cdsKodyUST.xml"};

TEST_F(YearPrepTest, ShippedDataIsInstalledOnceAndExistingFilesAreKept) {
    // With the folder itself gone every file counts as missing, so the first install has to
    // recreate SYSTEM as well as fill it.
    std::filesystem::remove_all(system);
    auto first = qz::companies::InstallSystemData(rq);
    EXPECT_TRUE(first.Succeeded());
    EXPECT_EQ(std::set<std::string>(first.installed.begin(), first.installed.end()),
              std::set<std::string>(kShipped.begin(), kShipped.end()));
    ExpectNoStagingLeft();

    // A list the operator changed, and one removed: only the missing one comes back.
    Put(system, "Konta_typ.db", {{"GRP", "99"}, {"NazwaGRP", "WŁASNY"}});
    // The file is removed by the path the table layer uses, so the installer sees exactly this one
    // table as missing.
    std::filesystem::remove(qz::db::Table::FilePath(system, "Miastau.db"));
    auto second = qz::companies::InstallSystemData(rq);
    EXPECT_EQ(second.installed, std::vector<std::string>{"Miastau.db"});
    // The nine rows include the operator's group 99. Had the second install replaced the existing
    // list, that row would be gone and the count would drop.
    EXPECT_EQ(Rows(system, "Konta_typ.db").size(), 9u);

    // The charts hold the standard synthetic accounts with their types.
    std::map<std::string, Row> chart;
    // Keyed by symbol, so the accounts can be looked up by number below and each one's type
    // checked against the list of types.
    for (auto& r : Rows(system, "Kontaqz1.db")) chart[S(r["SYMBOL"])] = r;
    for (const char* s : {"010", "020", "070", "080", "100", "130", "200", "201", "223", "224", "300", "310", "330",
                          "400", "401", "409", "490", "500", "550", "700", "730", "750", "800", "820", "860"})
        EXPECT_TRUE(chart.count(s)) << s;
    EXPECT_EQ(S(chart["100"]["NAZWA"]), "KASA KRAJOWYCH ŚRODKÓW PIENIĘŻNYCH");
    EXPECT_EQ(S(chart["224"]["GRP"]), "03");
    std::set<std::string> types;
    for (auto& r : Rows(system, "Konta_typ.db")) types.insert(S(r["GRP"]));
    // An account whose GRP is not in Konta_typ.db would have no type, so every account of the
    // chart is checked and the failing symbol is printed.
    for (auto& [symbol, r] : chart) EXPECT_TRUE(types.count(S(r["GRP"]))) << symbol;
    EXPECT_LT(Rows(system, "Kontaqz2.db").size(), chart.size());
    auto masks = Rows(system, "Konta_maski.db");
    // An assertion that stops the test, because the next line indexes the second mask.
    ASSERT_EQ(masks.size(), 3u);
    EXPECT_EQ(S(masks[1]["Maska"]), "999-99-XXXXXXXXXXXXX");
    // The length is counted in characters, not bytes.
    for (auto& r : Rows(system, "Miastau.db")) EXPECT_EQ(qz::os::CharCount(S(r["KOD"])), 6u);
}

TEST_F(YearPrepTest, TaxOfficeListIsADataPacketOfTheOfficialOffices) {
    auto result = qz::companies::InstallWarehouseSystemData(rq);
    // Compared as a vector, so the order of installation is fixed here too, unlike in the test of
    // the full install.
    EXPECT_EQ(result.installed, (std::vector<std::string>{"Miastau.db", "cdsKodyUST.xml"}));
    EXPECT_FALSE(qz::db::Table::Exists(system, "Kontaqz1.db"));

    qz::data::ClientDataSet cds;
    cds.LoadFromFile(qz::os::JoinPath(system, "cdsKodyUST.xml"));
    EXPECT_EQ(cds.RecordCount(), 400);
    std::map<std::string, std::string> offices;
    for (cds.First(); !cds.Eof(); cds.Next())
        offices[cds.FieldByName("Kodus").AsString()] = cds.FieldByName("Nazwaurzskarb").AsString();
    EXPECT_EQ(offices["1227"], "URZĄD SKARBOWY W ZAKOPANEM");
    EXPECT_EQ(offices["0202"], "URZĄD SKARBOWY W BOLESŁAWCU");
    // The codes are read as text. As a number 0202 would lose its leading zero and no longer have
    // four characters.
    for (auto& [code, name] : offices) EXPECT_EQ(code.size(), 4u);

    // The shipped file is the one the generator makes from the official list.
    std::ifstream tsv(qz::test::XsdDir() + "/common/tax-offices.tsv");
    if (!tsv) {
        // Everything above still ran; only the comparison with the official list is left out.
        qz::test::NoteUnvalidated("the official tax-office list is not beside the repository");
        return;
    }
    std::string line;
    std::size_t n = 0;
    while (std::getline(tsv, line)) {
        if (line.empty()) continue;
        ++n;
        auto tab = line.find('\t');
        // A line such as 0202, tab, name is split at position 4, so the code is characters 0 to 3
        // and the name starts at 5. A code absent from the packet reads as an empty name and fails
        // here.
        EXPECT_EQ(offices[line.substr(0, tab)], line.substr(tab + 1));
    }
    // The loop above catches offices missing from the packet. Equal counts catch the opposite
    // case, an office in the packet that the official list does not have.
    EXPECT_EQ(n, offices.size());
}

TEST_F(YearPrepTest, PreparationWindowDoesItsWorkWhileCreated) {
    EnsureApplication();
    ASSERT_TRUE(qz::companies::InstallSystemData(rq).Succeeded());
    ChooseYear(2019);
    ScriptedMessages msgs;
    // The question has to be scripted before the form exists, because the constructor itself asks
    // it and, on yes, prepares the year.
    msgs.Expect(qz::ui::MessageKind::WarningYesNo, "Uwaga !", {}, true);
    qz::companies::TORokTransH form;
    EXPECT_EQ(form.windowTitle().toStdString(), "Transmisja podstawowych danych");
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(form.Report().Succeeded());
    EXPECT_EQ(qz::core::Ctx().PreparedYear, 2019);
    // The new year's chart is filled from Kontaqz1.db, so both must have the same number of rows.
    EXPECT_EQ(Rows(Year(2019), "Kontaqz.db").size(), Rows(system, "Kontaqz1.db").size());
}

}  // namespace
}  // namespace qz::test
