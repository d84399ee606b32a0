// A tax office is stored as its code with its name, however the code got there:
// the company page's two offices and a partner's office on the partners' page,
// by every road that leaves their choosers or saves the page; the starter
// company's row made at start-up. A code the office list does not hold (or no
// code) shows no office and stores no name for it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include "core/CompanyPanelWindow.h"
#include "core/CompanyYear.h"
#include "core/StartupSteps.h"
#include "core/Tables.h"
#include "platform/db/Table.h"
#include "platform/ui/InputRules.h"
#include "platform/ui/UiTestSupport.h"
#include "support/QtApp.h"
#include "support/Roads.h"
#include "support/ScriptedUi.h"
#include "support/TypedTexts.h"
#include "YearFolder.h"
#include "support/HeldLock.h"

using namespace qz::core;

namespace {

const std::string kZakopane = "URZĄD SKARBOWY W ZAKOPANEM";
const std::string kPodgorze = "URZĄD SKARBOWY KRAKÓW-PODGÓRZE";

struct Quiet : MainWindowPort {};

class TaxOfficeNames : public ::testing::Test {
protected:
    void SetUp() override {
        qz::test::EnsureApplication();
        ResetContext();
        data.SetContext();
        Ctx().DataEventsEnabled = true;
        PanelState() = CompanyPanelState{};
        // The company as the year preparation has made it until now: the offices'
        // codes without their names.
        WriteCompany(data.system, {{"FOLDER", "FIRMA"}, {"NAZWASKR", "FIRMA SP"}, {"NIP", "1111111111"},
                                   {"KOD", "34-500"}, {"MIASTO", "ZAKOPANE"}, {"VATOWIEC", "0"}, {"RODZPLAT", "0"},
                                   {"KodusVAT", "1227"}, {"KodusCIT", "1227"}});
        qz::db::Table p;
        p.Open(data.year, files::YearParams);
        p.Append();
        for (const auto& a : DefaultAccounts()) p.SetField(a.field, a.value);
        p.SetField("ROK", "2019");
        p.SetField("RozlNALICZ", 100.0);
        p.SetField("CITPIT", "1");
        p.SetField("DataBO", "2019-01-01");
        p.Post();
        // The office of the code is not the list's first, which a chooser shows on its own.
        auto& offices = KodyUST();
        offices.Close();
        offices.ClearFields();
        offices.AddField("Kodus", qz::data::DataType::String, 4);
        offices.AddField("Nazwaurzskarb", qz::data::DataType::String, 60);
        offices.CreateDataSet();
        offices.AppendRecord({"1206", kPodgorze});
        offices.AppendRecord({"1227", kZakopane});
        offices.AppendRecord({"1434", "DRUGI URZĄD SKARBOWY WARSZAWA-ŚRÓDMIEŚCIE"});
    }
    void TearDown() override { KodyUST().Close(); }

    // The page shown and active with the program's keys, run through the dialog port.
    void Run(const std::function<void(TCompanyPanel&)>& script) {
        qz::test::ScriptedDialogs dialogs;
        dialogs.ExpectForm("BackstageView", [&](QDialog& d) {
            auto& p = dynamic_cast<TCompanyPanel&>(d);
            qz::ui::KeyboardRules::Install(*qApp);
            p.show();
            QApplication::setActiveWindow(&p);
            qz::test::Settle();
            script(p);
            return 0;
        });
        qz::test::HeldCompanyLock held(qz::core::LockFilePath(qz::core::Ctx().CompanyDataPath));
        OpenCompanyPanel(window);
    }
    // A key pressed and released where the keyboard is, and what it starts done.
    static void Press(Qt::Key key) {
        qz::test::Press(key);
        qz::test::Settle();
    }
    template <class W>
    static W* Child(TCompanyPanel& p, const char* name) {
        auto* w = p.findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // The ways the page's edit is saved: a click on its button, its Alt letter,
    // Escape and the close box (the last two close the page).
    struct Road {
        const char* name;
        std::function<void(TCompanyPanel&, const char* button)> save;
    };
    static std::vector<Road> SaveRoads() {
        return {
            {"a click on the button",
             [](TCompanyPanel& p, const char* b) { qz::test::ClickAsTheMouseDoes(Child<QPushButton>(p, b)); }},
            {"Alt+Z", [](TCompanyPanel&, const char*) { qz::test::PressAltLetter(Qt::Key_Z, "z"); }},
            {"Escape", [](TCompanyPanel&, const char*) { Press(Qt::Key_Escape); }},
            {"the close box", [](TCompanyPanel& p, const char*) { p.close(); }},
        };
    }

    void SeedPartners(const std::vector<std::pair<std::string, std::string>>& offices) {
        qz::db::Table t;
        t.Open(data.year, files::Partners);
        t.EmptyTable();
        int n = 0;
        for (const auto& [code, name] : offices) {
            t.Append();
            t.SetField("FOLDER", "FIRMA");
            t.SetField("NAZWISKO", "WSPÓLNIK " + std::to_string(++n));
            t.SetField("UDZIAL", 50.0);
            t.SetField("KodusWSP", code);
            t.SetField("URZSKARB", name);
            t.Post();
        }
    }
    // The stored partner `row` (0 the first) as "KodusWSP|URZSKARB".
    std::string StoredPartnerOffice(int row) const {
        qz::db::Table t;
        t.Open(data.year, files::Partners);
        t.First();
        for (int i = 0; i < row; ++i) t.Next();
        return t.FieldByName("KodusWSP").AsString() + "|" + t.FieldByName("URZSKARB").AsString();
    }
    std::string StoredCompanyOffices() const {
        const auto row = *ReadCompany(data.system, "FIRMA");
        return row.at("KodusVAT") + "|" + row.at("URZSKARVAT") + "|" + row.at("KodusCIT") + "|" + row.at("URZSKARCIT");
    }

    qz::test::PreparedYear data;
    Quiet window;
};

// A new partner takes the company's income-tax office; passed through by Enter or
// Tab, or never entered before the save, its code is stored with its name.
TEST_F(TaxOfficeNames, NewPartnersOfficeIsStoredWithItsNameByEveryRoad) {
    struct Case {
        std::string name;
        std::function<void(TCompanyPanel&)> passChooser;  // nothing: the chooser is not entered
        Road save;
    };
    std::vector<Case> cases;
    auto throughChooser = [](Qt::Key key) {
        return [key](TCompanyPanel& p) {
            Child<QLineEdit>(p, "WMIEJSCE")->setFocus(Qt::TabFocusReason);
            qz::test::Settle();
            Press(key);
            ASSERT_EQ(QApplication::focusWidget(), Child<QComboBox>(p, "UrzadSkarbPit"));
            EXPECT_EQ(Child<QComboBox>(p, "UrzadSkarbPit")->currentText().toStdString(), "1227  " + kZakopane);
            Press(key);
            EXPECT_NE(QApplication::focusWidget(), Child<QComboBox>(p, "UrzadSkarbPit")) << "the chooser is left";
        };
    };
    const auto roads = SaveRoads();
    cases.push_back({"Enter through the chooser, then Alt+Z", throughChooser(Qt::Key_Return), roads[1]});
    cases.push_back({"Tab through the chooser, then a click", throughChooser(Qt::Key_Tab), roads[0]});
    for (const Road& r : roads) cases.push_back({std::string("the chooser not entered, ") + r.name, {}, r});
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        SeedPartners({});
        qz::test::ScriptedMessages messages;
        Run([&](TCompanyPanel& p) {
            Child<QTabWidget>(p, "BackstageViewTabs")->setCurrentIndex(1);  // "WSPÓLNICY"
            qz::test::ClickAsTheMouseDoes(Child<QPushButton>(p, "EdytujBtnNowyUdz"));
            EXPECT_EQ(Child<QLineEdit>(p, "WURZSKARB")->text().toStdString(), kZakopane);
            if (k.passChooser) k.passChooser(p);
            k.save.save(p, "EdytujBtnKsiegU");
        });
        EXPECT_EQ(StoredPartnerOffice(0), "1227|" + kZakopane);
    }
}

// A partner whose code the list does not hold, or who has none, is shown without
// an office (not the office of the partner shown before) and saved without a
// name; the code stays as it was. A partner with a known code shows its office.
TEST_F(TaxOfficeNames, PartnerWithAnUnknownOrNoCodeShowsNoOfficeAndStoresNone) {
    struct Case {
        std::string code, storedName;
    } cases[] = {{"9999", "URZĄD SKARBOWY GDZIE INDZIEJ"}, {"", ""}, {"", "URZĄD SKARBOWY GDZIE INDZIEJ"}};
    for (const Case& k : cases) {
        SCOPED_TRACE("code \"" + k.code + "\", name \"" + k.storedName + "\"");
        SeedPartners({{"1206", kPodgorze}, {k.code, k.storedName}, {"1227", ""}});
        qz::test::ScriptedMessages messages;
        Run([&](TCompanyPanel& p) {
            Child<QTabWidget>(p, "BackstageViewTabs")->setCurrentIndex(1);
            auto* grid = Child<QTableWidget>(p, "gvKprWlasT");
            auto* chooser = Child<QComboBox>(p, "UrzadSkarbPit");
            auto* name = Child<QLineEdit>(p, "WURZSKARB");
            grid->setCurrentCell(0, 0);
            EXPECT_EQ(chooser->currentText().toStdString(), "1206  " + kPodgorze);
            grid->setCurrentCell(1, 0);
            EXPECT_EQ(chooser->currentIndex(), -1) << chooser->currentText().toStdString();
            EXPECT_EQ(name->text().toStdString(), "");
            grid->setCurrentCell(2, 0);
            EXPECT_EQ(name->text().toStdString(), kZakopane);  // a known code brings its name
            grid->setCurrentCell(1, 0);
            qz::test::ClickAsTheMouseDoes(Child<QPushButton>(p, "EdytujBtnKsiegU"));  // "&Edytuj"
            Child<QLineEdit>(p, "WIMIE")->setFocus(Qt::TabFocusReason);
            qz::test::TypeOver(Child<QLineEdit>(p, "WIMIE"), "ANNA");
            qz::test::ClickAsTheMouseDoes(Child<QPushButton>(p, "EdytujBtnKsiegU"));  // "&Zapisz"
        });
        EXPECT_EQ(StoredPartnerOffice(1), k.code + "|");
        EXPECT_EQ(StoredPartnerOffice(0), "1206|" + kPodgorze);
    }
}

// The partners' page shows no partner's office while it shows no partner: with
// none stored, or closed to a company whose payer is not a partnership's.
TEST_F(TaxOfficeNames, PartnersPageWithNoPartnerShownShowsNoOffice) {
    for (const char* citpit : {"1", "0"}) {
        SCOPED_TRACE(std::string("CITPIT ") + citpit);
        {
            qz::db::Table t;
            t.Open(data.year, files::YearParams);
            t.First();
            t.Edit();
            t.SetField("CITPIT", citpit);
            t.Post();
        }
        SeedPartners(std::string(citpit) == "1" ? std::vector<std::pair<std::string, std::string>>{}
                                                : std::vector<std::pair<std::string, std::string>>{{"1206", kPodgorze}});
        qz::test::ScriptedMessages messages;
        if (std::string(citpit) == "0")
            messages.Expect(qz::ui::MessageKind::WarningOk, "Uwaga ",
                            "Z ustawień firmy wynika inny rodzaj płatnika.\rFormularz jest dostępny tylko dla "
                            "wyboru PIT-5 lub PIT-5L\r\rW zakładce <Rodzaj płatnika> - zmień rodzaj deklaracji "
                            "rozliczeniowej.");
        Run([&](TCompanyPanel& p) {
            Child<QTabWidget>(p, "BackstageViewTabs")->setCurrentIndex(1);
            EXPECT_EQ(Child<QComboBox>(p, "UrzadSkarbPit")->currentIndex(), -1)
                << Child<QComboBox>(p, "UrzadSkarbPit")->currentText().toStdString();
            EXPECT_EQ(Child<QLineEdit>(p, "WURZSKARB")->text().toStdString(), "");
        });
    }
}

// The company's two offices stored by their codes alone: shown with their names,
// and stored with them by every save, the choosers passed by Tab or not entered.
TEST_F(TaxOfficeNames, CompanyOfficesAreStoredWithTheirNamesByEveryRoad) {
    struct Case {
        std::string name;
        bool throughChoosers;
        Road save;
    };
    std::vector<Case> cases;
    const auto roads = SaveRoads();
    cases.push_back({"Tab through both choosers, then a click", true, roads[0]});
    for (const Road& r : roads) cases.push_back({std::string("the choosers not entered, ") + r.name, false, r});
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        WriteCompany(data.system, {{"FOLDER", "FIRMA"}, {"KodusVAT", "1227"}, {"URZSKARVAT", ""},
                                   {"KodusCIT", "1227"}, {"URZSKARCIT", ""}});
        qz::test::ScriptedMessages messages;
        Run([&](TCompanyPanel& p) {
            qz::test::ClickAsTheMouseDoes(Child<QPushButton>(p, "EdytujBtnU"));  // "&Edytuj"
            ASSERT_TRUE(p.Editing());
            Child<QTabWidget>(p, "GrupaZakladekAdresy")->setCurrentIndex(1);
            qz::test::Settle();
            for (const char* list : {"UrzadSkarbNList", "UrzadSkarbCitList"}) {
                const QListWidgetItem* item = Child<QListWidget>(p, list)->currentItem();
                ASSERT_NE(item, nullptr) << list;
                EXPECT_EQ(item->data(Qt::UserRole).toString(), "1227") << list;
            }
            EXPECT_EQ(Child<QLineEdit>(p, "URZSKARVAT")->text().toStdString(), kZakopane);
            EXPECT_EQ(Child<QLineEdit>(p, "URZSKARCIT")->text().toStdString(), kZakopane);
            if (k.throughChoosers) {
                Child<QLineEdit>(p, "UrzadSkarbN")->setFocus(Qt::TabFocusReason);
                qz::test::Settle();
                for (int i = 0; i < 12 && QApplication::focusWidget() != Child<QLineEdit>(p, "NAZWISKO"); ++i)
                    Press(Qt::Key_Tab);
                EXPECT_EQ(QApplication::focusWidget(), Child<QLineEdit>(p, "NAZWISKO"));
            }
            k.save.save(p, "EdytujBtnU");
        });
        EXPECT_EQ(StoredCompanyOffices(), "1227|" + kZakopane + "|1227|" + kZakopane);
    }
}

// A company without codes (as "&Nowa" adds one) or with a code the list does not
// hold: its choosers mark no office, and the save stores no name for it.
TEST_F(TaxOfficeNames, CompanyWithAnUnknownOrNoCodeShowsNoOfficeAndStoresNone) {
    for (const std::string code : {"", "9999"}) {
        SCOPED_TRACE("code \"" + code + "\"");
        WriteCompany(data.system, {{"FOLDER", "FIRMA"}, {"KodusVAT", code}, {"URZSKARVAT", "URZĄD SKARBOWY DAWNY"},
                                   {"KodusCIT", code}, {"URZSKARCIT", ""}});
        qz::test::ScriptedMessages messages;
        Run([&](TCompanyPanel& p) {
            qz::test::ClickAsTheMouseDoes(Child<QPushButton>(p, "EdytujBtnU"));
            Child<QTabWidget>(p, "GrupaZakladekAdresy")->setCurrentIndex(1);
            qz::test::Settle();
            for (const char* list : {"UrzadSkarbNList", "UrzadSkarbCitList"})
                EXPECT_EQ(Child<QListWidget>(p, list)->currentItem(), nullptr) << list;
            EXPECT_EQ(Child<QLineEdit>(p, "URZSKARVAT")->text().toStdString(), "");
            Child<QLineEdit>(p, "UrzadSkarbN")->setFocus(Qt::TabFocusReason);
            qz::test::Settle();
            Press(Qt::Key_Tab);
            qz::test::ClickAsTheMouseDoes(Child<QPushButton>(p, "EdytujBtnU"));  // "&Zapisz"
        });
        EXPECT_EQ(StoredCompanyOffices(), code + "||" + code + "|");
    }
}

// The starter company's row the start-up adds to the list carries the names of
// its offices from the system folder's tax-office list.
TEST_F(TaxOfficeNames, StarterRowAddedAtStartUpNamesItsOffices) {
    std::filesystem::remove(qz::db::Table::FilePath(data.system, files::CompanyList));
    {
        qz::data::ClientDataSet list("cdsKodyUST");
        list.AddField("Kodus", qz::data::DataType::String, 4);
        list.AddField("Nazwaurzskarb", qz::data::DataType::String, 50);
        list.CreateDataSet();
        list.AppendRecord({"1206", kPodgorze});
        list.AppendRecord({"1227", kZakopane});
        list.SaveToFile(data.system + "/cdsKodyUST.xml");
    }
    EnsureStarterRow(data.system, TableLayout(files::CompanyList),
                     {{"FOLDER", "WZOR"}, {"NAZWASKR", "FIRMA STARTOWA"}, {"KodusVAT", "1227"}, {"KodusCIT", "1206"}});
    const auto row = *ReadCompany(data.system, "WZOR");
    EXPECT_EQ(row.at("URZSKARVAT"), kZakopane);
    EXPECT_EQ(row.at("URZSKARCIT"), kPodgorze);
}

}  // namespace
