// The warehouse's tax office is stored as its code with its name: the starter
// warehouse of the year preparation and the warehouses taken over from an old
// list, and the company page's save whether its tax-office box was passed or not.
// A code the office list does not hold is stored with no name.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <filesystem>
#include <functional>

#include "MagFixture.h"
#include "platform/ui/InputRules.h"
#include "platform/ui/UiTestSupport.h"
#include "shared/CompanyList.h"
#include "support/ScriptedUi.h"
#include "warehouse/MagBackstage.h"
#include "warehouse/TOFRokZbM.h"
#include "warehouse/WarehouseTables.h"
#include "support/HeldLock.h"
#include "warehouse/WarehouseYear.h"

namespace fs = std::filesystem;
using namespace qz::warehouse;
using qz::db::Table;
using qz::db::Value;

namespace {

const std::string kZakopane = "URZĄD SKARBOWY W ZAKOPANEM";

class WarehouseOfficeNames : public qz::test::MagFixture {};

TEST_F(WarehouseOfficeNames, StarterAndTakenOverWarehousesNameTheirOffice) {
    UseWarehouse("WZOR", 2019);
    Hooks().installSystemData();  // the shipped tax-office list, as the start-up installs it
    {
        qz::test::ScriptedMessages messages;
        TOFRokZbM prep;
        ASSERT_TRUE(prep.Report().Succeeded());
    }
    const CompanyRow starter = ReadWarehouse("WZOR");
    EXPECT_EQ(starter.at("KodusVAT"), "1227");
    EXPECT_EQ(starter.at("URZSKARVAT"), kZakopane);

    // A list made again beside an old one takes its warehouses over with the default office.
    const std::string system = (Mag() / "SYSTEM").string();
    Table::Delete(system, files::CompanyList);
    qz::db::TableDef old = WarehouseLayout(files::CompanyList);
    old.fileName = "Maguz.db";
    Table::Create(system, old);
    {
        Table t;
        t.Open(system, "Maguz.db");
        t.Append();
        t.SetField("FOLDER", Value("ALFA"));
        t.SetField("NAZWASKR", Value("ALFA SP"));
        t.Post();
    }
    qz::shared::EnsureCompanyList(qz::shared::WarehouseCompanyList(WarehouseLayout(files::CompanyList)), system);
    const CompanyRow alfa = ReadWarehouse("ALFA");
    EXPECT_EQ(alfa.at("KodusVAT"), "1227");
    EXPECT_EQ(alfa.at("URZSKARVAT"), kZakopane);
}

// The company page edited and saved by "&Zapisz", its tax-office box passed by
// Tab or not entered: the code is stored with its office's name; a code the list
// does not hold keeps no name (not the one the row held).
TEST_F(WarehouseOfficeNames, BackstageSaveStoresTheCodeWithItsName) {
    qz::ui::KeyboardRules::Install(*qApp);
    UseWarehouse("FIRMA", 2019);
    fs::create_directories(Year("FIRMA", 2019));
    Table::Create(Year("FIRMA", 2019).string(), WarehouseLayout(files::Postcodes));
    const fs::path system = Mag() / "SYSTEM";
    fs::create_directories(system);
    Table::Create(system.string(), WarehouseLayout(files::CompanyList));
    AppDataModule().cdsKodyUST.LoadFromFile(std::string(QZ_SOURCE_DIR) + "/data/cdsKodyUST.xml");
    ASSERT_TRUE(AppDataModule().cdsKodyUST.Active());
    struct Case {
        std::string code, held, stored;
    } cases[] = {{"1227", "", kZakopane}, {"9999", "URZĄD SKARBOWY DAWNY", ""}};
    const std::pair<const char*, std::function<void(TMagBackstage&)>> roads[] = {
        {"the box passed by Tab",
         [](TMagBackstage& v) {
             v.UrzadSkarbN->setFocus(Qt::TabFocusReason);
             qz::test::Press(Qt::Key_Tab);
         }},
        {"the box not entered", [](TMagBackstage&) {}},
    };
    for (const auto& [road, pass] : roads)
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(road) + ", code " + k.code);
            WriteFirma(system, {{"KodusVAT", k.code}, {"URZSKARVAT", k.held}});
            qz::test::ScriptedMessages messages;
            qz::core::MainWindowPort window;
            qz::test::HeldCompanyLock held(WarehouseLockPath(qz::warehouse::Mag().CompanyDataPath));
            TMagBackstage view(window);
            qz::test::ShowActive(view);
            EXPECT_EQ(view.edits.at("URZSKARVAT")->text().toStdString(), k.stored);
            view.EdytujBtn->click();
            ASSERT_TRUE(view.Editing());
            pass(view);
            view.EdytujBtn->click();
            EXPECT_FALSE(view.Editing());
            view.done(QDialog::Rejected);
            CompanyRow row = ReadWarehouse("FIRMA");
            EXPECT_EQ(row["KodusVAT"], k.code);
            EXPECT_EQ(row["URZSKARVAT"], k.stored);
        }
}

}  // namespace
