// The main window's data tools with the program's own forms: the settings from
// the ribbon and F8, the emergency reindex, the archive copy and the archive
// question at the program's close; the company's lock through the commands that
// open the year again and through a change refused.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

#include "companies/TOPaswH.h"
#include "companies/TOUstawaH.h"
#include "companies/TOUzytkH.h"
#include "core/CompanyPanelWindow.h"
#include "core/CompanyYear.h"
#include "core/DataModule.h"
#include "core/DocumentListPanel.h"
#include "core/MainTools.h"
#include "core/MainWindow.h"
#include "core/Startup.h"
#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "imports/TOImportH.h"
#include "platform/db/Table.h"
#include "platform/os/Paths.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Ribbon.h"
#include "shared/TORokH.h"
#include "FirstStart.h"
#include "MainWindowRoad.h"
#include "support/ArchiveDayWalk.h"
#include "support/FailingWrites.h"
#include "support/HeldLock.h"
#include "support/LockWatch.h"
#include "support/ScriptedUi.h"
#include "support/TempFolder.h"
#include "support/WriteFaultWalk.h"

namespace fs = std::filesystem;
using qz::ui::MessageKind;

namespace {

// The enabled state of the year's commands in the window.
std::map<std::string, bool> YearCommands(const qz::core::TfrmMain& window) {
    std::map<std::string, bool> out;
    for (const char* n : qz::core::kYearDataCommands) out[n] = window.Command(n)->isEnabled();
    return out;
}

// The enabled state of every command of the window, by its name.
std::map<std::string, bool> EveryCommand(const qz::core::TfrmMain& window) {
    std::map<std::string, bool> out;
    for (const QAction* a : window.findChildren<QAction*>())
        if (!a->objectName().isEmpty()) out[a->objectName().toStdString()] = a->isEnabled();
    return out;
}

class ToolsRoad : public qz::test::MainWindowRoad {
protected:
    fs::path Wzor() { return folder.Path() / "RQ" / "WZOR"; }
    fs::path WzorLock() { return Wzor() / "WSPOLNY" / "Open.log"; }
    // The first start on the empty folder, closed without the archive, then another
    // copy working in WZOR (its start company and the starter one): gives that
    // copy's hold of WZOR's lock file (-1 when it was not taken) and, when asked,
    // the year's commands as the first start enabled them.
    int FirstStartThenHeldElsewhere(std::map<std::string, bool>* opened = nullptr) {
        qz::test::FirstStartThenClose([opened](qz::core::TfrmMain& window) {
            if (opened) *opened = YearCommands(window);
        });
        return HoldElsewhere();
    }
    // Another copy takes WZOR's lock: its hold, or -1.
    int HoldElsewhere() { return qz::test::HoldLockElsewhere(WzorLock().string()); }
};

// A new year has no settlement tables yet: the archive says so and copies the rest.
void ExpectArchive(qz::test::ScriptedMessages& messages) {
    messages.ExpectContaining(MessageKind::WarningOk, "Brak zbioru Transroz.db");
    messages.ExpectContaining(MessageKind::WarningOk, "Brak zbioru Rozlicz.db");
    messages.ExpectContaining(MessageKind::InformationOk, "Archiwizacja zbiorów zakończona.");
}

TEST_F(ToolsRoad, SettingsReindexAndArchiveFromTheMainWindow) {
    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
    qz::test::ExpectFirstStart(messages, dialogs);
    qz::core::TfrmMain window;
    ASSERT_FALSE(window.TerminationRequested());
    auto& c = qz::core::Ctx();
    for (const char* name : {"RibBtnUstawienia", "Paramprogr", "Awaryjneindeks", "LargeBtnNarzArchiwum"})
        EXPECT_TRUE(window.Command(name)->isEnabled()) << name;

    // The settings from the ribbon and from F8 of the document list.
    int shown = 0;
    auto closeSettings = [&shown](QDialog& dlg) {
        auto& form = dynamic_cast<qz::companies::TOUstawaH&>(dlg);
        ++shown;
        form.edits["STCIT"]->setText("21");
        emit form.edits["STCIT"]->editingFinished();
        form.edits["STVAT22"]->setText(shown == 1 ? "24" : "23");
        emit form.edits["STVAT22"]->editingFinished();
        form.ZakonczBtn->click();
        return form.result();
    };
    dialogs.ExpectForm("qz::companies::TOUstawaH", closeSettings);
    window.Command("RibBtnUstawienia")->trigger();
    EXPECT_EQ(c.CitRate, 21);
    // The document grid's VAT captions follow the rate the settings changed.
    EXPECT_EQ(window.ColumnCaptions().at("D1VAT22"), " VAT 24 %");
    EXPECT_EQ(window.ColumnCaptions().at("D1NETTO22"), " Netto 24 %");
    dialogs.ExpectForm("qz::companies::TOUstawaH", closeSettings);
    auto* list = window.findChild<qz::core::DocumentListPanel*>();
    ASSERT_NE(list, nullptr);
    QKeyEvent f8(QEvent::KeyPress, Qt::Key_F8, Qt::NoModifier);
    QApplication::sendEvent(list->GridMaster()->View(), &f8);
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(window.ColumnCaptions().at("D1VAT22"), " VAT 23 %");

    // The reindex: the advice, the question, the closing box; the year reopened.
    const std::string year = qz::os::JoinPath(c.CompanyDataPath, c.CurrentYearText);
    messages.ExpectContaining(MessageKind::WarningOk, "Przed wykonaniem procedury");
    messages.Expect(MessageKind::InformationYesNo, {}, {}, true);
    messages.Expect(MessageKind::InformationOk, "Informacja",
                    "Indeksacja zbiorów zakończona.\rWczytaj ponownie dane roczne dla wybranej firmy.");
    window.Command("Awaryjneindeks")->trigger();
    EXPECT_FALSE(c.DataEngineFailed);
    EXPECT_TRUE(fs::exists(fs::path(year) / "kopiacdsNotyRejT.xml"));
    EXPECT_TRUE(qz::core::AppDataModule().cdsNotyRejT.Active());

    // The archive from the ribbon, then again at the close.
    const std::string archive = qz::core::ArchiveFolder(c);
    messages.Expect(MessageKind::InformationYesNo, "Uwaga !", {}, true);
    ExpectArchive(messages);
    window.Command("LargeBtnNarzArchiwum")->trigger();
    EXPECT_TRUE(qz::db::Table::Exists(archive, qz::core::files::Register));
    EXPECT_TRUE(qz::core::AppDataModule().cdsNotyRejT.Active());
    fs::remove_all(archive);

    messages.Expect(MessageKind::InformationYesNo, "Uwaga !", {}, true);
    ExpectArchive(messages);
    window.close();
    EXPECT_TRUE(qz::db::Table::Exists(archive, qz::core::files::Entries));
}

// A copy started while another one works in its start company and in the starter
// company WZOR keeps WZOR loaded, refused: its reindex is disabled with the year's
// commands and, run all the same, refuses with the lock's warning and writes
// nothing. Once the other copy has ended, the company change opens WZOR under
// this copy's lock and the reindex is back.
TEST_F(ToolsRoad, ACopyRefusedItsCompanyRebuildsNothingOfItUntilItHoldsItsLock) {
    const fs::path wzor = Wzor();
    const fs::path lock = WzorLock();
    const int other = FirstStartThenHeldElsewhere();
    ASSERT_GE(other, 0);
    const auto before = qz::test::FolderSnapshot(wzor);

    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
    qz::test::ExpectRefusedStart(messages, dialogs);
    qz::core::TfrmMain window;
    ASSERT_FALSE(window.TerminationRequested());
    ASSERT_TRUE(qz::core::YearRefusedForLock());
    EXPECT_FALSE(window.Command("Awaryjneindeks")->isEnabled());
    EXPECT_FALSE(window.Command("RenumeracjaLpdziennika")->isEnabled());

    messages.Expect(MessageKind::WarningOk, "Uwaga - Baza WZOR jest już otwarta.",
                    qz::core::CompanyLockedText("WZOR", false));
    EXPECT_EQ(qz::core::EmergencyReindex(window), qz::core::ReindexOutcome::Refused);
    EXPECT_TRUE(messages.Verify());
    EXPECT_EQ(qz::test::FolderSnapshot(wzor), before);

    ::close(other);
    qz::test::ExpectPicker(dialogs);
    qz::test::ExpectPeriod(dialogs);
    window.Command("NavBarZmienFirme")->trigger();
    EXPECT_TRUE(messages.Verify());
    EXPECT_FALSE(qz::core::Ctx().DataEngineFailed);
    EXPECT_TRUE(qz::core::LockFileHeld(lock.string()));
    EXPECT_TRUE(window.Command("Awaryjneindeks")->isEnabled());
    messages.AnswerNo(MessageKind::InformationYesNo);
    window.close();
}

// A copy refused its start company and the starter company WZOR (another copy
// works in both) shows WZOR and changes nothing of it: its year's commands stay
// disabled, the company panel shows the company without letting it be edited
// (the lock's warning) and its close writes neither the year's parameters nor
// the postcode's place, and the import of invoices from a file writes no list.
// Once the other copy has ended, the company change opens WZOR under this copy's
// lock and every command the refusal disabled is back, as in a year opened at
// the start, and works.
TEST_F(ToolsRoad, ARefusedCompanyIsShownUnchangedAndItsCommandsComeBackUnderTheLock) {
    std::map<std::string, bool> opened;
    const fs::path wzor = Wzor();
    const fs::path lock = WzorLock();
    const int other = FirstStartThenHeldElsewhere(&opened);
    ASSERT_GE(other, 0);
    const auto before = qz::test::FolderSnapshot(wzor);

    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
    qz::test::ExpectRefusedStart(messages, dialogs);
    const std::string caption = "Uwaga - Baza WZOR jest już otwarta.";
    const std::string warning = qz::core::CompanyLockedText("WZOR", false);
    qz::core::TfrmMain window;
    ASSERT_FALSE(window.TerminationRequested());
    ASSERT_TRUE(qz::core::YearRefusedForLock());
    for (const auto& [name, on] : YearCommands(window)) EXPECT_FALSE(on) << name;

    // The company panel: the edit is refused with the lock's warning, by the
    // button and by the list; the close stores nothing (the year shown, the next
    // one, has no parameters yet: the panel says so and shows the defaults).
    messages.Expect(MessageKind::WarningOk, "Uwaga !", "Brak danych w zb. Paramqz.db");
    dialogs.ExpectForm("BackstageView", [&](QDialog& panel) {
        messages.Expect(MessageKind::WarningOk, caption, warning);
        panel.findChild<QPushButton*>("EdytujBtnU")->click();
        auto* list = panel.findChild<QTableWidget*>("gvUzytkow");
        messages.Expect(MessageKind::WarningOk, caption, warning);
        emit list->cellDoubleClicked(list->currentRow(), 0);
        EXPECT_TRUE(messages.Verify());
        return 0;
    });
    window.Ribbon()->ApplicationButton()->click();
    EXPECT_TRUE(dialogs.Verify());
    for (const auto& [name, on] : YearCommands(window)) EXPECT_FALSE(on) << name << " after the company panel";

    // The import of invoices from a file keeps its list in the company's folder.
    messages.Expect(MessageKind::WarningOk, caption, warning);
    window.Command("BtnSubMenuImpCSV1")->trigger();
    EXPECT_TRUE(messages.Verify());
    EXPECT_EQ(qz::test::FolderSnapshot(wzor), before);

    // The other copy ends: WZOR opens under this copy's lock.
    ::close(other);
    qz::test::ExpectPicker(dialogs);
    qz::test::ExpectPeriod(dialogs);
    window.Command("NavBarZmienFirme")->trigger();
    EXPECT_TRUE(messages.Verify());
    ASSERT_FALSE(qz::core::Ctx().DataEngineFailed);
    EXPECT_TRUE(qz::core::LockFileHeld(lock.string()));
    EXPECT_EQ(YearCommands(window), opened);
    for (const auto& [name, on] : opened) EXPECT_TRUE(on) << name;
    // A command given back works: the archive asks its question.
    messages.Expect(MessageKind::InformationYesNo, "Uwaga !", {}, false);
    window.Command("LargeBtnNarzArchiwum")->trigger();
    EXPECT_TRUE(messages.Verify());
    messages.AnswerNo(MessageKind::InformationYesNo);
    window.close();
}


// The archive copy at the program's close copies the tables under the lock the
// year was saved under, released only after it; a copy whose company was refused
// saves and copies nothing of it at its close.
TEST_F(ToolsRoad, TheCloseKeepsTheLockThroughTheArchiveCopy) {
    const fs::path wzor = folder.Path() / "RQ" / "WZOR";
    const fs::path lock = wzor / "WSPOLNY" / "Open.log";
    {
        qz::test::ArchiveWatch messages(lock.string());
        qz::test::ScriptedDialogs dialogs;
        qz::test::ExpectFirstStart(messages, dialogs);
        qz::core::TfrmMain window;
        ASSERT_FALSE(window.TerminationRequested());
        messages.Expect(MessageKind::InformationYesNo, "Uwaga !", {}, true);
        ExpectArchive(messages);
        window.close();
        ASSERT_TRUE(messages.heldAtDone.has_value());
        EXPECT_TRUE(*messages.heldAtDone) << "the archive copied the tables without the company's lock";
    }
    EXPECT_FALSE(qz::core::LockFileHeld(lock.string()));
    EXPECT_EQ(qz::core::ReadFirstLine(lock.string()).value_or("?"), "CLOSE");

    const int other = HoldElsewhere();
    ASSERT_GE(other, 0);
    const auto before = qz::test::FolderSnapshot(wzor);
    {
        qz::test::ScriptedMessages messages;
        qz::test::ScriptedDialogs dialogs;
        qz::test::ExpectRefusedStart(messages, dialogs);
        qz::core::TfrmMain window;
        ASSERT_FALSE(window.TerminationRequested());
        ASSERT_TRUE(qz::core::YearRefusedForLock());
        window.close();  // no archive question
    }
    EXPECT_EQ(qz::test::FolderSnapshot(wzor), before);
    EXPECT_TRUE(qz::core::LockFileHeld(lock.string()));
    ::close(other);
}

// --- The day's archive copy, stopped -------------------------------------------------

// The day's archive copy stopped at its syncs and renames, by the close's question
// and by the tools command, on a year of documents A and B with (or without) an
// archive of the day holding them, then document C (see ArchiveDayWalk). The
// program folder lies in memory: the faults are made by the walk, not by the disk.
class ArchiveDayRoad : private qz::test::TempInMemory, public ToolsRoad {
protected:
    using Road = std::function<void(qz::core::TfrmMain&)>;

    fs::path Year() { return Wzor() / "2019"; }

    void AddDocument(int lp, const std::string& dowod) {
        qz::test::AddDocument(Year().string(), qz::core::files::Register, qz::core::files::Entries, lp, dowod);
    }

    // The next start of the program, `road` in its window (which it closes) with
    // every question answered `yes`; the boxes said.
    static std::vector<std::string> RunProgram(bool yes, const Road& road) {
        qz::core::ResetContext();
        qz::core::ResetAppDataModule();
        qz::test::HeardMessages heard(yes);
        qz::test::ScriptedDialogs dialogs;
        qz::test::ExpectNextStart(dialogs, 2019);
        qz::core::TfrmMain window;
        EXPECT_FALSE(window.TerminationRequested());
        road(window);
        return heard.texts;
    }
    static void CloseWithoutArchive(qz::core::TfrmMain& window) {
        qz::test::HeardMessages no(false);
        window.close();
    }

    void Walk(const Road& road, bool olderCopy, int kills = 6, int full = 3) {
        qz::test::ArchiveDayWalk walk;
        {
            qz::test::ScriptedMessages messages;
            qz::test::ScriptedDialogs dialogs;
            qz::test::ExpectFirstStart(messages, dialogs);
            qz::core::TfrmMain window;
            ASSERT_FALSE(window.TerminationRequested());
            walk.day = qz::core::ArchiveFolder(qz::core::Ctx());
            messages.AnswerNo(MessageKind::InformationYesNo);
            window.close();
        }
        walk.days = (Wzor() / "ARCHIWUM" / "2019").string();
        ASSERT_EQ(fs::path(walk.day).parent_path(), fs::path(walk.days));
        walk.headers = qz::core::files::Register;
        walk.lines = qz::core::files::Entries;
        AddDocument(1, "10-01-00001");
        AddDocument(2, "10-01-00002");
        if (olderCopy) {
            RunProgram(true, [](qz::core::TfrmMain& w) { w.close(); });
            walk.older = qz::test::DocumentsOf(Year().string(), walk.headers);
            ASSERT_TRUE(walk.older.count("10-01-00002"));
            ASSERT_TRUE(fs::exists(walk.day));
        }
        fs::create_directories(walk.days);
        AddDocument(3, "10-01-00003");
        walk.now = qz::test::DocumentsOf(Year().string(), walk.headers);
        fs::copy(folder.Path() / "RQ", kept.Path() / "RQ", fs::copy_options::recursive);
        walk.restore = [this] {
            fs::remove_all(folder.Path() / "RQ");
            fs::copy(kept.Path() / "RQ", folder.Path() / "RQ", fs::copy_options::recursive);
        };
        walk.road = [road] { return RunProgram(true, road); };
        walk.nextStart = [] { RunProgram(false, CloseWithoutArchive); };
        walk.tables = 7;  // a new year's nine tables but its settlements
        walk.kills = kills;
        walk.full = full;
        walk.Run();
    }

    static void CloseWithArchive(qz::core::TfrmMain& window) { window.close(); }
    static void ArchiveCommand(qz::core::TfrmMain& window) {
        window.Command("LargeBtnNarzArchiwum")->trigger();
        CloseWithoutArchive(window);
    }

    qz::test::TempFolder kept;
};

TEST_F(ArchiveDayRoad, TheClosesArchiveStoppedLeavesTheDaysOlderCopyOrTheNewOneWhole) {
    Walk(CloseWithArchive, true);
}

TEST_F(ArchiveDayRoad, TheClosesFirstArchiveOfTheDayStoppedLeavesTheNewCopyOrNone) {
    Walk(CloseWithArchive, false, 4, 2);
}

TEST_F(ArchiveDayRoad, TheToolsArchiveStoppedLeavesTheDaysOlderCopyOrTheNewOneWhole) {
    Walk(ArchiveCommand, true);
}

// Picks `symbol` in the company list of the company change.
void ExpectPickerOn(qz::test::ScriptedDialogs& dialogs, const std::string& symbol) {
    dialogs.ExpectForm("qz::companies::TOUzytkH", [symbol](QDialog& dlg) {
        auto& f = dynamic_cast<qz::companies::TOUzytkH&>(dlg);
        f.show();
        f.FocusCompany(symbol);
        f.cxButton1->click();
        return f.result();
    });
}

void AddCompany(const std::string& symbol) {
    auto& c = qz::core::Ctx();
    qz::db::Table companies;
    companies.Open(c.RqRootFolder + c.SystemFolderName, qz::core::files::CompanyList);
    companies.Append();
    companies.SetField("FOLDER", qz::db::Value(symbol));
    companies.SetField("NAZWASKR", qz::db::Value(symbol));
    companies.Post();
}

// A command that opens the company in use again (the reindex, also when its
// current copies cannot be written, the archive copy, "Import z programów", F2 or
// the company panel's change on that company) keeps the company's lock from the
// year's save to its opening: another workstation retrying the lock all the while
// is refused every time, and the lock file never says "CLOSE". A change to
// another company closes the company left and lets it go.
TEST_F(ToolsRoad, TheCompanyOpenedAgainKeepsItsLockFromTheSaveToTheOpening) {
    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
    qz::test::ExpectFirstStart(messages, dialogs);
    qz::core::TfrmMain window;
    ASSERT_FALSE(window.TerminationRequested());
    auto& c = qz::core::Ctx();
    const std::string lock = WzorLock().string();
    const std::string year = qz::os::JoinPath(c.CompanyDataPath, c.CurrentYearText);

    auto reindex = [&] {
        messages.ExpectContaining(MessageKind::WarningOk, "Przed wykonaniem procedury");
        messages.Expect(MessageKind::InformationYesNo, {}, {}, true);
    };
    const std::pair<const char*, std::function<void()>> roads[] = {
        {"the reindex",
         [&] {
             reindex();
             messages.ExpectContaining(MessageKind::InformationOk, "Indeksacja zbiorów zakończona.");
             window.Command("Awaryjneindeks")->trigger();
         }},
        {"the reindex whose current copies cannot be written",
         [&] {
             reindex();
             messages.ExpectContaining(MessageKind::WarningOk, "Nie można zapisać bieżącej kopii zbioru");
             // The register's copy is written anew, and its first write fails.
             fs::remove(qz::os::FindFileNoCase(year, "cdsNotyRejT.xml"));
             qz::test::FailingWrites disk(year, 1);
             window.Command("Awaryjneindeks")->trigger();
             EXPECT_TRUE(disk.Fired());
         }},
        {"the archive copy",
         [&] {
             messages.Expect(MessageKind::InformationYesNo, "Uwaga !", {}, true);
             ExpectArchive(messages);
             window.Command("LargeBtnNarzArchiwum")->trigger();
         }},
        {"Import z programów",
         [&] {
             dialogs.ExpectForm("qz::imports::TOImportH", [](QDialog& dlg) {
                 dynamic_cast<qz::imports::TOImportH&>(dlg).CloseButton()->click();
                 return 0;
             });
             window.Command("Imp2FAKT")->trigger();
         }},
        {"F2 on the company in use",
         [&] {
             qz::test::ExpectPicker(dialogs);
             qz::test::ExpectPeriod(dialogs);
             window.Command("NavBarZmienFirme")->trigger();
         }},
        {"the company panel's change on the company in use",
         [&] {
             dialogs.ExpectForm("BackstageView", [](QDialog& d) {
                 auto& panel = dynamic_cast<qz::core::TCompanyPanel&>(d);
                 EXPECT_EQ(panel.FocusedSymbol(), "WZOR");
                 panel.findChild<QPushButton*>("ZmienUzytkownika")->click();
                 return 0;
             });
             qz::test::ExpectPeriod(dialogs);
             window.Ribbon()->ApplicationButton()->click();
         }},
    };
    for (const auto& [name, run] : roads) {
        SCOPED_TRACE(name);
        qz::test::LockWatch other(lock);
        run();
        EXPECT_TRUE(messages.Verify());
        EXPECT_TRUE(dialogs.Verify());
        EXPECT_TRUE(other.HeldThroughout());
        ASSERT_FALSE(c.DataEngineFailed);
        EXPECT_EQ(qz::core::ReadFirstLine(lock).value_or("?"), c.TodayIso);
        fs::remove_all(qz::core::ArchiveFolder(c));
    }

    // F2 to another company: the company left is closed and let go.
    AddCompany("DRUGA");
    ExpectPickerOn(dialogs, "DRUGA");
    qz::test::ExpectPeriod(dialogs);
    messages.ExpectContaining(MessageKind::WarningOk, "Program sprawdza istnienie folderów rocznych");
    messages.ExpectContaining(MessageKind::WarningYesNo, "Wybierz systemowy plan kont", true);
    window.Command("NavBarZmienFirme")->trigger();
    EXPECT_TRUE(messages.Verify());
    ASSERT_EQ(c.CurrentCompanySymbol, "DRUGA");
    EXPECT_FALSE(qz::core::LockFileHeld(lock));
    EXPECT_EQ(qz::core::ReadFirstLine(lock).value_or("?"), "CLOSE");
    EXPECT_TRUE(qz::core::LockFileHeld((folder.Path() / "RQ" / "DRUGA" / "WSPOLNY" / "Open.log").string()));
    messages.AnswerNo(MessageKind::InformationYesNo);
    window.close();
}

// A change to a company whose lock file cannot be made (missing, where a file
// stands in the place of its folder WSPOLNY) is refused with the lock's failure,
// nothing of the company in use written into its folder; F2 back opens the
// company left, with its commands, under this program's lock.
TEST_F(ToolsRoad, AfterACompanyWhoseLockCannotBeMadeF2OpensTheOneLeft) {
    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
    qz::test::ExpectFirstStart(messages, dialogs);
    qz::core::TfrmMain window;
    ASSERT_FALSE(window.TerminationRequested());
    const std::map<std::string, bool> opened = EveryCommand(window);
    auto& c = qz::core::Ctx();
    AddCompany("DRUGA");
    const fs::path other = folder.Path() / "RQ" / "DRUGA";
    fs::create_directories(other);
    std::ofstream(other / "WSPOLNY") << "x";
    const auto before = qz::test::FolderSnapshot(other);

    ExpectPickerOn(dialogs, "DRUGA");
    messages.ExpectContaining(MessageKind::WarningOk, "Nie można utworzyć pliku");
    window.Command("NavBarZmienFirme")->trigger();
    EXPECT_TRUE(messages.Verify());
    ASSERT_TRUE(qz::core::YearRefusedForLock());

    ExpectPickerOn(dialogs, "WZOR");
    qz::test::ExpectPeriod(dialogs);
    window.Command("NavBarZmienFirme")->trigger();
    EXPECT_TRUE(messages.Verify());
    EXPECT_TRUE(dialogs.Verify());
    ASSERT_FALSE(c.DataEngineFailed);
    EXPECT_EQ(c.CurrentCompanySymbol, "WZOR");
    EXPECT_EQ(c.CompanyDataPath, Wzor().string());
    EXPECT_TRUE(qz::core::LockFileHeld(WzorLock().string()));
    EXPECT_EQ(EveryCommand(window), opened);
    EXPECT_EQ(qz::test::FolderSnapshot(other), before);
    messages.AnswerNo(MessageKind::InformationYesNo);
    window.close();
    EXPECT_EQ(qz::core::ReadFirstLine(WzorLock().string()).value_or("?"), "CLOSE");
}

}  // namespace
