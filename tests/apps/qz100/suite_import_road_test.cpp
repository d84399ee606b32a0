// The main window's "Import z programów" with the program's own window: a
// warehouse exchange file for the open company and month, the year reopened,
// the new documents in the month's list (no filter strip of another month left
// over it) and in the saved XML copies; the cash printouts in the print menu.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <QMenu>
#include <QPushButton>
#include <QTabBar>

#include "core/DataModule.h"
#include "core/DocumentListPanel.h"
#include "core/MainWindow.h"
#include "core/WorkingContext.h"
#include "imports/TOImportH.h"
#include "platform/os/Paths.h"
#include "platform/os/Text.h"
#include "platform/ui/Ribbon.h"
#include "shared/TORokH.h"
#include "FirstStart.h"
#include "MainWindowRoad.h"
#include "support/ScriptedUi.h"

namespace fs = std::filesystem;
using qz::ui::MessageKind;

namespace {

class SuiteImportRoad : public qz::test::MainWindowRoad {};

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST_F(SuiteImportRoad, ImportedDocumentsReachTheMonthsListAndTheXmlCopies) {
    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
    qz::test::ExpectFirstStart(messages, dialogs);
    qz::core::TfrmMain window;
    ASSERT_FALSE(window.TerminationRequested());
    auto& c = qz::core::Ctx();
    ASSERT_TRUE(window.Command("Imp2FAKT")->isEnabled());
    auto* prints = window.findChild<QMenu*>("PopupWydruki");
    ASSERT_NE(prints, nullptr);
    for (const char* name : {"Wydr156", "Wydr157"}) {
        auto* item = prints->findChild<QAction*>(name);
        ASSERT_NE(item, nullptr) << name;
        EXPECT_TRUE(item->isEnabled()) << name;
    }

    // The warehouse's file for the open company, year and month.
    std::string nip = c.CompanyNip;
    std::erase(nip, '-');
    const std::string month = c.CurrentMonthText;
    const std::string number = "20-" + month + "-00012-ZKP";
    const std::string path = qz::os::JoinPath(c.RqRootFolder, "-PARAM-") + "/WZOR_M_IMP.TXT";
    {
        std::ofstream out(path, std::ios::binary);
        for (const std::string& l :
             {std::string("[UZYTKOWNIK]"), "[01]" + nip + ";", "[02]" + c.CurrentYearText + ";", std::string("[03]WZOR;"),
              std::string("[KONIEC UZYTKOWNIK]"), std::string("[NOWY]"), std::string("[10]20;"),
              "[11]" + month + ";", std::string("[12]00012;"), std::string("[13]ZKP;"), std::string("[14]FZ 12;"),
              "[15]" + c.CurrentYearText + month + "10;", std::string("[18]Zakup materiałów;"),
              std::string("[30]kowal;"), std::string("[32]Kowal Jan;"), std::string("[50]34-400;"),
              std::string("[51]Nowy Targ;"), std::string("[60]   100000;"), std::string("[61]    23000;"),
              std::string("[KONIEC NOWY]"), std::string("[KONIEC]")})
            out << qz::os::ToCp1250(l) << "\r\n";
    }
    const int countBefore = c.DocumentCount;
    dialogs.ExpectForm("qz::imports::TOImportH", [&](QDialog& dlg) {
        auto& w = dynamic_cast<qz::imports::TOImportH&>(dlg);
        w.ImportButton()->click();
        w.CloseButton()->click();
        return w.result();
    });
    dialogs.ExpectOpenFile(path);
    messages.ExpectContaining(MessageKind::WarningOk, "Import zakończony.");
    // The suite import has one command on the ribbon, "Import z programów".
    EXPECT_EQ(window.Ribbon()->Action("dxBarLargeButtonOpcjePobierz"), nullptr);
    EXPECT_EQ(window.Ribbon()->Action("Imp2FAKT")->text(), QString::fromUtf8("&Import z programów"));
    // The list narrowed to another month by its tab before the import: the year
    // reopened shows the settlement month, and no strip is left over it naming
    // the other month.
    auto* list = window.findChild<qz::core::DocumentListPanel*>();
    ASSERT_NE(list, nullptr);
    list->edtSzukajEnter();
    qz::core::DocumentListFilters::ControlsEntered(c);
    list->TabControl2()->setCurrentIndex(c.CurrentMonth % 12 + 1);
    ASSERT_FALSE(list->dxLayGrzebien()->isHidden());
    window.Command("Imp2FAKT")->trigger();
    EXPECT_TRUE(list->dxLayGrzebien()->isHidden()) << "the strip of another month over the month's list";

    auto& reg = qz::core::AppDataModule().cdsNotyRejT;
    ASSERT_TRUE(reg.Active());
    EXPECT_TRUE(reg.Filtered());
    bool listed = false;
    for (reg.First(); !reg.Eof(); reg.Next())
        if (reg.FieldByName("DOWOD").AsString() == number) listed = true;
    EXPECT_TRUE(listed);
    EXPECT_EQ(c.DocumentCount, countBefore + 1);
    const std::string year = qz::os::JoinPath(c.CompanyDataPath, c.CurrentYearText);
    EXPECT_NE(ReadAll(qz::os::FindFileNoCase(year, "cdsNotyRejT.xml")).find(number), std::string::npos);
    EXPECT_NE(ReadAll(qz::os::FindFileNoCase(year, "cdsKlienciT.xml")).find("KOWAL"), std::string::npos);
    EXPECT_NE(ReadAll(qz::os::FindFileNoCase(year, "cdsKontaT.xml")).find("201-KOWAL"), std::string::npos);
    EXPECT_NE(ReadAll(qz::os::FindFileNoCase(year, "cdsNotyT.xml")).find(number), std::string::npos);

    // The document form's cash and exchange-difference imports open their lists.
    for (int group : {30, 40, 60}) EXPECT_TRUE(launcher.HasDocumentImport(group)) << group;
    EXPECT_FALSE(launcher.HasDocumentImport(20));
    for (const char* list : {"TKasaImpO", "TNbpO"}) {
        dialogs.ExpectForm(list, [](QDialog& dlg) {
            dlg.reject();
            return 0;
        });
    }
    EXPECT_TRUE(launcher.OpenDocumentImport(60));
    EXPECT_TRUE(launcher.OpenDocumentImport(40));

    messages.Expect(MessageKind::InformationYesNo, "Uwaga !", {}, false);
    window.close();
}

}  // namespace
