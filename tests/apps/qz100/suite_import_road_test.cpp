// The main window's "Import z programów" with the program's own window: a
// warehouse exchange file for the open company and month, the year reopened,
// the new documents in the month's list (no filter strip of another month left
// over it) and in the saved XML copies; the cash printouts in the print menu.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include <QMenu>
#include <QPushButton>
#include <QTabBar>

#include "core/DataModule.h"
#include "core/DocumentListPanel.h"
#include "core/MainWindow.h"
#include "core/WorkingContext.h"
#include "imports/TOImportH.h"
#include "platform/db/Table.h"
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

// "Import z programów" run on the file `path` and closed; the import says it is done.
void ExpectImportOf(const std::string& path, qz::test::ScriptedDialogs& dialogs, qz::test::ScriptedMessages& messages) {
    dialogs.ExpectForm("qz::imports::TOImportH", [](QDialog& dlg) {
        auto& w = dynamic_cast<qz::imports::TOImportH&>(dlg);
        w.ImportButton()->click();
        w.CloseButton()->click();
        return w.result();
    });
    dialogs.ExpectOpenFile(path);
    messages.ExpectContaining(MessageKind::WarningOk, "Import zakończony.");
}

// A warehouse exchange file of receipts for the open company and year: each
// document its counter and its date as eight digits.
struct Receipt {
    const char* counter;
    const char* date;
};
void WriteReceipts(const std::string& path, const std::vector<Receipt>& receipts) {
    const auto& c = qz::core::Ctx();
    std::string nip = c.CompanyNip;
    std::erase(nip, '-');
    std::ofstream out(path, std::ios::binary);
    auto line = [&](const std::string& l) { out << qz::os::ToCp1250(l) << "\r\n"; };
    for (const std::string& l : {std::string("[UZYTKOWNIK]"), "[01]" + nip + ";", "[02]" + c.CurrentYearText + ";",
                                 std::string("[03]WZOR;"), std::string("[KONIEC UZYTKOWNIK]")})
        line(l);
    for (const Receipt& r : receipts)
        for (const std::string& l :
             {std::string("[NOWY]"), std::string("[10]20;"), "[12]" + std::string(r.counter) + ";",
              std::string("[13]ZKP;"), "[15]" + std::string(r.date) + ";", std::string("[30]kowal;"),
              std::string("[50]34-400;"), std::string("[51]Nowy Targ;"), std::string("[60]   100000;"),
              std::string("[KONIEC NOWY]")})
            line(l);
    line("[KONIEC]");
}

// The year list names one document as the year's last, the latest by date, after
// every import and every save: an imported document dated before the year's last
// leaves it, a later one takes it, whatever the order of the file's documents;
// the next start, which counts the year from its tables, and its close keep it.
TEST_F(SuiteImportRoad, TheYearListNamesTheLatestDocumentAsTheYearsLast) {
    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
    qz::test::ExpectFirstStart(messages, dialogs);
    auto window = std::make_unique<qz::core::TfrmMain>();
    ASSERT_FALSE(window->TerminationRequested());
    auto& c = qz::core::Ctx();
    ASSERT_EQ(c.CurrentYear, 2019);
    const std::string common = qz::os::JoinPath(c.CompanyDataPath, "WSPOLNY");
    auto yearsLast = [&] {
        qz::db::Table years;
        years.Open(common, "Lataksqz.db");
        EXPECT_TRUE(years.FindKey({qz::db::Value(2019)}));
        return years.FieldByName("Ostdow").AsString() + " " + years.FieldByName("Ostdata").AsString();
    };
    const struct {
        const char* what;
        std::vector<Receipt> file;
        const char* last;
    } imports[] = {
        {"the year's last document", {{"00040", "20190331"}}, "20-03-00040-ZKP 2019-03-31"},
        {"an earlier document", {{"00012", "20190320"}}, "20-03-00040-ZKP 2019-03-31"},
        {"a later document, then an earlier one", {{"00013", "20190402"}, {"00014", "20190325"}},
         "20-04-00013-ZKP 2019-04-02"},
    };
    const std::string path = qz::os::JoinPath(c.RqRootFolder, "-PARAM-") + "/WZOR_M_IMP.TXT";
    for (const auto& step : imports) {
        SCOPED_TRACE(step.what);
        WriteReceipts(path, step.file);
        ExpectImportOf(path, dialogs, messages);
        // The import saves the year and opens it again: the year list is written.
        window->Command("Imp2FAKT")->trigger();
        ASSERT_TRUE(messages.Verify());
        EXPECT_EQ(yearsLast(), step.last);
    }
    messages.AnswerNo(MessageKind::InformationYesNo);
    window->close();
    EXPECT_EQ(yearsLast(), "20-04-00013-ZKP 2019-04-02");

    qz::core::ResetContext();
    qz::test::ExpectNextStart(dialogs, 2019);
    window = std::make_unique<qz::core::TfrmMain>();
    ASSERT_FALSE(window->TerminationRequested());
    messages.AnswerNo(MessageKind::InformationYesNo);
    window->close();
    EXPECT_EQ(yearsLast(), "20-04-00013-ZKP 2019-04-02");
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
    ExpectImportOf(path, dialogs, messages);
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
