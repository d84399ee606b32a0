// A company whose offices are stored by their codes alone (as the year
// preparation made every company until now): a partner added on the partners'
// page, its chooser passed by Enter and the page saved by Alt+Z, and the company
// data saved by "&Zapisz", run through the partners' tax advances: both PIT-5
// printouts print the partner's office under "Urząd skarbowy", the hand-off
// carries it, and the transfer form prints the company's income-tax office.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include "DocumentYear.h"
#include "apps/qz100/QzLauncher.h"
#include "companies/Partners.h"
#include "companies/YearPrep.h"
#include "core/CompanyPanel.h"
#include "core/CompanyPanelWindow.h"
#include "core/CompanyYear.h"
#include "core/HandOff.h"
#include "core/ReportDispatcher.h"
#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "platform/data/ClientDataSet.h"
#include "platform/db/Table.h"
#include "platform/os/Registry.h"
#include "platform/report/Report.h"
#include "platform/ui/InputRules.h"
#include "platform/ui/UiTestSupport.h"
#include "settlements/TOPrzelUSH.h"
#include "support/QtApp.h"
#include "support/Roads.h"
#include "support/ScriptedUi.h"
#include "taxfiles/TOPit5H.h"
#include "support/HeldLock.h"

using qz::db::Table;
using qz::db::Value;
using qz::ui::MessageKind;

namespace {

const std::string kZakopane = "URZĄD SKARBOWY W ZAKOPANEM";

// The text laid out directly under `caption` on a page (the next line below it
// that starts within the caption's column), "" when none.
std::string TextUnder(const qz::report::Page& page, const std::string& caption) {
    const qz::report::PlacedText* at = nullptr;
    for (const auto& t : page.texts)
        if (t.text == caption) at = &t;
    if (!at) return "<no \"" + caption + "\">";
    const qz::report::PlacedText* below = nullptr;
    for (const auto& t : page.texts)
        if (t.y > at->y && t.x < at->x + at->w && t.x + t.w > at->x && (!below || t.y < below->y)) below = &t;
    return below ? below->text : std::string();
}

}  // namespace

TEST(PartnerOfficeRoad, TheOfficeOfACodeReachesThePrintoutsTheHandOffAndTheTransferForm) {
    qz::test::EnsureApplication();
    qz::test::DocumentYear y;
    qz::os::Registry::SetFile((y.root / "registry.ini").string());
    const std::string param = y.rq + "-PARAM-";
    y.AddEntries({{1, "10-01-0001", "201-01", "700", 10000.0}, {2, "40-01-0001", "402", "201-02", 2000.0}},
                 "2019-01-10");
    {
        // The year's tax scale as the year preparation writes it.
        qz::companies::PrepRun run(qz::core::Ctx(), qz::companies::YearFolders::FromContext(qz::core::Ctx()));
        qz::companies::PrepareTaxScale(run);
        Table p;
        p.Open(y.year, qz::core::files::YearParams);
        p.Append();
        p.SetField("ROK", Value("2019"));
        p.SetField("CITPIT", Value("1"));
        p.Post();
    }
    qz::core::WriteCompany(y.system, {{"FOLDER", "FIRMA"}, {"NAZWASKR", "FIRMA SP J"}, {"NIP", "9876543210"},
                                      {"KOD", "34-500"}, {"MIASTO", "ZAKOPANE"}, {"VATOWIEC", "0"}, {"RODZPLAT", "0"},
                                      {"KodusVAT", "1227"}, {"KodusCIT", "1227"}});
    qz::core::KodyUST().LoadFromFile(std::string(QZ_SOURCE_DIR) + "/data/cdsKodyUST.xml");
    auto& c = qz::core::Ctx();
    c.CurrentMonth = 1;
    c.DataEventsEnabled = true;
    qz::core::PanelState() = qz::core::CompanyPanelState{};

    // The company page: the company's data saved, a partner added and saved.
    {
        qz::test::ScriptedMessages messages;
        qz::test::ScriptedDialogs dialogs;
        struct Quiet : qz::core::MainWindowPort {} window;
        dialogs.ExpectForm("BackstageView", [](QDialog& d) {
            qz::ui::KeyboardRules::Install(*qApp);
            d.show();
            QApplication::setActiveWindow(&d);
            qz::test::Settle();
            qz::test::ClickAsTheMouseDoes(d.findChild<QPushButton*>("EdytujBtnU"));  // "&Edytuj"
            qz::test::ClickAsTheMouseDoes(d.findChild<QPushButton*>("EdytujBtnU"));  // "&Zapisz"
            d.findChild<QTabWidget*>("BackstageViewTabs")->setCurrentIndex(1);  // "WSPÓLNICY"
            qz::test::ClickAsTheMouseDoes(d.findChild<QPushButton*>("EdytujBtnNowyUdz"));
            qz::test::TypeOver(d.findChild<QLineEdit*>("WNAZWISKO"), "KOWALSKI");
            qz::test::TypeOver(d.findChild<QLineEdit*>("WIMIE"), "JAN");
            d.findChild<QLineEdit*>("WMIEJSCE")->setFocus(Qt::TabFocusReason);
            qz::test::Settle();
            qz::test::Press(Qt::Key_Return);
            EXPECT_EQ(QApplication::focusWidget(), d.findChild<QComboBox*>("UrzadSkarbPit"));
            qz::test::Press(Qt::Key_Return);
            qz::test::PressAltLetter(Qt::Key_Z, "z");  // "&Zapisz"
            return 0;
        });
        qz::test::HeldCompanyLock held(qz::core::LockFilePath(qz::core::Ctx().CompanyDataPath));
        qz::core::OpenCompanyPanel(window);
    }
    {
        Table t;
        t.Open(y.year, qz::core::files::Partners);
        ASSERT_EQ(t.RecordCount(), 1);
        t.First();
        EXPECT_EQ(t.FieldByName("KodusWSP").AsString(), "1227");
        EXPECT_EQ(t.FieldByName("URZSKARB").AsString(), kZakopane);
    }

    // The partners' tax advances: the partner chosen, the month loaded and both
    // printouts laid out, then the transfer form of the advance printed.
    std::vector<qz::report::Document> shown;
    qz::report::Report::SetPreviewHook([&](const qz::report::Document& d, QWidget*) { shown.push_back(d); });
    struct Answers : qz::ui::MessagePort {
        int printouts = 0;
        bool Show(MessageKind, const std::string& caption, const std::string&) override {
            // The simplified printout first, the extended one next; Yes to the rest.
            return caption != "Wybierz wydruk " || printouts++ == 0;
        }
    } answers;
    qz::ui::MessagePortScope scope(answers);
    qz::test::ScriptedDialogs dialogs;
    std::string handedOffice;
    dialogs.ExpectForm("qz::companies::TOadruzH", [](QDialog& d) {
        auto& list = static_cast<qz::companies::TOadruzH&>(d);
        list.gvWlascT->setCurrentCell(0, 0);
        list.cxButton2->click();  // "&Wybierz"
        return list.result();
    });
    dialogs.ExpectForm("qz::taxfiles::TOPit5H", [&](QDialog& d) {
        qz::data::ClientDataSet hand;
        if (qz::core::ReadHandOffFile(hand, param)) handedOffice = hand.FieldByName("URZSKCIT").AsString();
        auto& form = static_cast<qz::taxfiles::TOPit5Form&>(d);
        auto& formulas = form.Formulas();
        for (formulas.First(); !formulas.Eof(); formulas.Next()) {
            formulas.Edit();
            formulas.FieldByName("FORMULA").SetValue(
                Value(formulas.FieldByName("WIERSZ").AsInteger() == 1 ? "[+SMA7]" : "[+SWN4]"));
            formulas.Post();
        }
        formulas.ApplyUpdates();
        form.BtnWczytajClick();
        form.DrukujBtnClick();
        form.DrukujBtnClick();
        form.reject();
        return form.result();
    });
    dialogs.ExpectForm("qz::settlements::TOPrzelUSH", [](QDialog& d) {
        auto& form = static_cast<qz::settlements::TOPrzelUSH&>(d);
        form.DrukujBtnClick();
        form.reject();
        return form.result();
    });
    qz::apps::QzLauncher launcher;
    qz::core::SetLauncher(&launcher);
    qz::test::HeldCompanyLock held(qz::core::LockFilePath(qz::core::Ctx().CompanyDataPath));
    qz::core::RunPartnersTaxAdvances();
    qz::core::SetLauncher(nullptr);
    qz::report::Report::SetPreviewHook({});
    qz::core::KodyUST().Close();
    qz::os::Registry::SetFile("");

    EXPECT_EQ(handedOffice, kZakopane);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].name, "frxRepPit5w1Upr");
    EXPECT_EQ(shown[1].name, "frxRepPit5w1");
    for (int i = 0; i < 2; ++i) EXPECT_EQ(TextUnder(shown[i].pages.at(0), "Urząd skarbowy"), kZakopane) << shown[i].name;
    const std::string slip = shown[2].pages.at(0).Dump();
    EXPECT_NE(slip.find(kZakopane), std::string::npos) << slip;
}
