// The whole road of the warehouse program through an empty program folder,
// driven offscreen: first start, shutdown, the next start through the start
// file, the picker and the period, F2 to another warehouse, a warehouse that
// another running program holds or whose lock cannot be made, and the lock kept
// while the warehouse in use is opened again.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QPushButton>
#include <QTableWidget>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "MagFixture.h"
#include "ToolsSupport.h"
#include "core/Startup.h"
#include "shared/TORokH.h"
#include "support/ArchiveDayWalk.h"
#include "support/FolderSnapshot.h"
#include "support/HeldLock.h"
#include "support/LockWatch.h"
#include "support/ScriptedUi.h"
#include "support/TempFolder.h"
#include "support/WriteFaultWalk.h"
#include "warehouse/MagBackstage.h"
#include "warehouse/MagMainCommands.h"
#include "warehouse/MagMainWindow.h"
#include "warehouse/MagServiceCommands.h"
#include "warehouse/MagStartup.h"
#include "warehouse/MagYearTools.h"
#include "warehouse/TOUzytkM.h"
#include "warehouse/WarehouseTables.h"
#include "warehouse/WarehouseYear.h"

namespace fs = std::filesystem;
using namespace qz::warehouse;
using qz::db::Table;
using qz::db::Value;
using qz::ui::MessageKind;

namespace {

void ExpectPeriod(qz::test::ScriptedDialogs& d) {
    d.ExpectForm("qz::shared::TORokM", [](QDialog& dlg) {
        auto& r = dynamic_cast<qz::shared::TORokM&>(dlg);
        r.OKBtn->click();
        return r.result();
    });
}
// The picker takes the named warehouse (or the row it stands on).
void ExpectPicker(qz::test::ScriptedDialogs& d, std::string folder = {}) {
    d.ExpectForm("qz::warehouse::TOUzytkM", [folder](QDialog& dlg) {
        auto& f = dynamic_cast<TOUzytkM&>(dlg);
        f.show();
        if (!folder.empty()) f.FocusCompany(folder);
        f.cxButton1->click();
        return f.result();
    });
}

void AddWarehouse(const fs::path& system, const char* folder, const char* name) {
    Table t;
    t.Open(system.string(), "Maguzytk.db");
    t.Append();
    t.SetField("FOLDER", Value(folder));
    t.SetField("NAZWASKR", Value(name));
    t.Post();
}


// The first start on the empty folder, `inWindow` in its window, then closed (no
// archive is offered).
void FirstStartClosed(const std::function<void(TfrmMain&)>& inWindow = {}) {
    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
    ExpectPeriod(dialogs);
    messages.Expect(MessageKind::WarningOk, "Pierwsze uruchomienie.");
    TfrmMain window;
    ASSERT_FALSE(window.TerminationRequested());
    if (inWindow) inWindow(window);
    window.close();
}

// The enabled state of the year's commands in the window.
std::map<std::string, bool> YearCommands(const TfrmMain& window) {
    std::map<std::string, bool> out;
    for (const char* n : kWarehouseYearCommands) out[n] = window.Command(n)->isEnabled();
    return out;
}

// The enabled state of every command of the window, by its name.
std::map<std::string, bool> EveryCommand(const TfrmMain& window) {
    std::map<std::string, bool> out;
    for (const QAction* a : window.findChildren<QAction*>())
        if (!a->objectName().isEmpty()) out[a->objectName().toStdString()] = a->isEnabled();
    return out;
}

// The grid exports of the document list and of the analysis levels.
const char* const kGridExports[] = {"PopEksportujdoExcela", "PopEksportujdoExcelaCSV", "PopExcel",
                                    "PopExcelOld",          "PopNotyExcel",            "PopNotyExcelOld"};

class MagRoad : public qz::test::MagFixture {
protected:
    // The first start on the empty folder, then another copy working in WZOR (its
    // start warehouse and the starter one): gives that copy's hold of WZOR's lock
    // file (-1 when it was not taken) and, when asked, the year's commands as the
    // first start enabled them.
    int FirstStartThenHeldElsewhere(std::map<std::string, bool>* opened = nullptr);
    // The next start, refused WZOR's lock: the picker answered, the two lock warnings expected.
    void ExpectRefusedStart(qz::test::ScriptedMessages& messages, qz::test::ScriptedDialogs& dialogs) {
        qz::warehouse::ResetMag();
        qz::warehouse::ResetAppDataModule();
        qz::warehouse::UseWarehouseMessageBuffer();
        ExpectPicker(dialogs);
        messages.Expect(MessageKind::WarningOk, "Uwaga - Baza WZOR jest już otwarta.",
                        qz::core::CompanyLockedText("WZOR", true));
        messages.Expect(MessageKind::WarningOk, "Uwaga - Baza WZOR jest już otwarta.",
                        qz::core::CompanyLockedText("WZOR", false));
    }
    fs::path WzorLock() { return Mag() / "WZOR" / "WSPOLNY" / "Openmag.log"; }
    // The first start on the empty folder: the period taken as offered, the notice said.
    static void ExpectFirstStart(qz::test::ScriptedMessages& messages, qz::test::ScriptedDialogs& dialogs) {
        ExpectPeriod(dialogs);
        messages.Expect(MessageKind::WarningOk, "Pierwsze uruchomienie.");
    }
};

}  // namespace

TEST_F(MagRoad, FirstStartShutdownNextStartAndChangeOfWarehouse) {
    const int year = qz::core::BuildYear;
    const fs::path wzor = Mag() / "WZOR";
    const fs::path wzorYear = wzor / (std::to_string(year) + ".MRQ");
    std::ofstream(folder.Path() / "Startprg.log") << "QZ100.exe\r\n";
    {
        qz::test::ScriptedMessages messages;
        qz::test::ScriptedDialogs dialogs;
        ExpectPeriod(dialogs);
        messages.Expect(MessageKind::WarningOk, "Pierwsze uruchomienie.",
                        "Program wczyta domyślny varoror \"WZOR\r- Kliknij w zakładkę <Varoror> \r- <OBSŁUGA FIRMY> "
                        "aby wybrać nową firmę\r- <Esc> lub kliknij w dowolną zakładkę aby przejść do głównego okna.");
        TfrmMain window;
        ASSERT_FALSE(window.TerminationRequested());
        const auto& c = qz::warehouse::Mag();
        EXPECT_FALSE(fs::exists(folder.Path() / "Startprg.log"));
        EXPECT_TRUE(fs::is_directory(Mag() / "Dokumenty"));
        EXPECT_FALSE(fs::exists(Mag() / "-PARAM-" / "InitB.db"));
        EXPECT_EQ(c.CurrentCompanySymbol, "WZOR");
        EXPECT_EQ(c.CurrentYear, year);
        EXPECT_EQ(c.OperatorCode, "00");
        EXPECT_FALSE(c.DataEngineFailed);
        EXPECT_TRUE(c.DataEventsEnabled);
        EXPECT_EQ(window.windowTitle().toStdString(), WarehouseWindowCaption());
        EXPECT_NE(c.ProgramTitle.find("  zept  Varoror 19.11"), std::string::npos);
        for (const auto& t : WarehouseTables()) {
            if (t.folder == TableFolder::Year) {
                EXPECT_TRUE(Table::Exists(wzorYear.string(), t.def.fileName)) << t.def.fileName;
            }
        }
        EXPECT_TRUE(AppDataModule().cdsKPRnagT.Active());
        EXPECT_EQ(qz::core::ReadFirstLine((wzor / "WSPOLNY" / "Openmag.log").string()).value_or("?"), c.TodayIso);
        EXPECT_TRUE(qz::core::LockFileHeld((wzor / "WSPOLNY" / "Openmag.log").string()));
        // Commands whose forms come later are disabled; the change of warehouse and the exit work.
        EXPECT_FALSE(window.Command("RibBtnNowy")->isEnabled());
        EXPECT_TRUE(window.Command("RibBtnZmienFirme")->isEnabled());
        // The goods and settings forms exist: their commands are enabled.
        EXPECT_TRUE(window.Command("BtnTowary")->isEnabled());
        EXPECT_TRUE(window.Command("Paramprogr")->isEnabled());
        EXPECT_FALSE(window.Command("RibBtnPopraw")->isEnabled()) << "the document form does not exist yet";

        qz::warehouse::Mag().DocumentCount = 2;
        qz::warehouse::Mag().LastDocumentNumber = "20-01-00002-ZKP";
        qz::warehouse::Mag().LastDocumentDate = std::to_string(year) + "-01-20";
        window.close();  // no archive offered while the archive copy does not exist
    }
    for (const char* m : {"cdsKPRnagT.xml", "cdsNotyM.XML", "cdsKontaM.xml", "cdsKlienciT.xml", "cdsFakt_kontrahT.xml"})
        EXPECT_TRUE(fs::exists(wzorYear / m)) << m;
    EXPECT_EQ(qz::core::ReadFirstLine((wzor / "WSPOLNY" / "Openmag.log").string()).value_or("?"), "CLOSE");
    {
        Table years;
        years.Open((wzor / "WSPOLNY").string(), "Lataks_m.db");
        ASSERT_TRUE(years.FindKey({Value(year)}));
        EXPECT_EQ(years.FieldByName("Iloscdow").AsInt(), 2);
        EXPECT_EQ(years.FieldByName("Ostdow").AsString(), "20-01-00002-ZKP");
    }
    const auto start = qz::core::ReadStartFile((Mag() / "-PARAM-" / "Start_varoror.XML").string());
    ASSERT_TRUE(start);
    EXPECT_EQ(start->symbolu, "WZOR");
    EXPECT_EQ(start->rok, year);

    // The next start: start file, picker, period; then F2 to another warehouse and a held one.
    qz::warehouse::ResetMag();
    qz::warehouse::ResetAppDataModule();
    qz::warehouse::UseWarehouseMessageBuffer();
    AddWarehouse(Mag() / "SYSTEM", "ALFA", "ALFA MAGAZYN");
    AddWarehouse(Mag() / "SYSTEM", "BETA", "BETA MAGAZYN");
    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
    ExpectPicker(dialogs);
    ExpectPeriod(dialogs);
    TfrmMain window;
    ASSERT_FALSE(window.TerminationRequested());
    auto& c = qz::warehouse::Mag();
    EXPECT_EQ(c.CurrentCompanySymbol, "WZOR");
    EXPECT_EQ(c.CompanyTableFieldCount, 25) << "the picker measured the list once";
    EXPECT_EQ(c.CurrentYear, year);
    EXPECT_FALSE(c.DataEngineFailed);
    ASSERT_EQ(c.CompanyDataPath, wzor.string());

    // "Wybór / Zmiana firmy" at once: the warehouse in use opens again for the period chosen.
    EXPECT_EQ(c.OpenedCompanySymbol, "WZOR");
    ExpectPeriod(dialogs);
    window.Command("WybrZmianauytkownika1")->trigger();
    EXPECT_TRUE(messages.Verify());
    EXPECT_EQ(c.CurrentCompanySymbol, "WZOR");
    EXPECT_FALSE(c.DataEngineFailed);
    EXPECT_TRUE(AppDataModule().cdsKPRnagT.Active());
    EXPECT_TRUE(qz::core::LockFileHeld((wzor / "WSPOLNY" / "Openmag.log").string()));

    // F2 to ALFA: WZOR saved and released, ALFA's year opened and locked.
    ExpectPicker(dialogs, "ALFA");
    ExpectPeriod(dialogs);
    messages.ExpectContaining(MessageKind::WarningOk, "Program sprawdza istnienie folderów rocznych");
    window.Command("RibBtnZmienFirme")->trigger();
    EXPECT_EQ(c.CurrentCompanySymbol, "ALFA");
    EXPECT_EQ(c.CompanyShortName, "ALFA MAGAZYN");
    EXPECT_FALSE(c.DataEngineFailed);
    EXPECT_EQ(qz::core::ReadFirstLine((wzor / "WSPOLNY" / "Openmag.log").string()).value_or("?"), "CLOSE");
    EXPECT_FALSE(qz::core::LockFileHeld((wzor / "WSPOLNY" / "Openmag.log").string()));
    const fs::path alfaLock = Mag() / "ALFA" / "WSPOLNY" / "Openmag.log";
    EXPECT_TRUE(qz::core::LockFileHeld(alfaLock.string()));
    EXPECT_TRUE(Table::Exists((Mag() / "ALFA" / (std::to_string(year) + ".MRQ")).string(), "Magnag.db"));
    EXPECT_NE(window.windowTitle().toStdString().find("ALFA - ALFA MAGAZYN"), std::string::npos);

    // BETA is held by another running program: refused, ALFA stays open.
    const fs::path betaLock = Mag() / "BETA" / "WSPOLNY" / "Openmag.log";
    fs::create_directories(betaLock.parent_path());
    std::ofstream(betaLock) << "2000-01-01\r\n";
    const int fd = ::open(betaLock.c_str(), O_RDWR);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    ExpectPicker(dialogs, "BETA");
    messages.Expect(MessageKind::WarningOk, "Uwaga - Baza BETA jest już otwarta.");
    window.Command("RibBtnZmienFirme")->trigger();
    ::close(fd);
    EXPECT_EQ(c.CurrentCompanySymbol, "ALFA");
    EXPECT_EQ(c.CompanyDataPath, (Mag() / "ALFA").string());
    EXPECT_TRUE(AppDataModule().cdsKPRnagT.Active());
    EXPECT_TRUE(qz::core::LockFileHeld(alfaLock.string()));

    window.close();
    EXPECT_EQ(qz::core::ReadStartFile((Mag() / "-PARAM-" / "Start_varoror.XML").string())->symbolu, "ALFA");
    EXPECT_EQ(qz::core::ReadFirstLine(alfaLock.string()).value_or("?"), "CLOSE");
}

TEST_F(MagRoad, CancelledPeriodAtFirstStartEndsTheProgram) {
    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
    dialogs.ExpectForm("qz::shared::TORokM", [](QDialog& dlg) {
        dlg.reject();
        return 0;
    });
    messages.Expect(MessageKind::Error);
    messages.Expect(MessageKind::WarningOk, "Uwaga !", "Program zostanie ZATRZYMANY.");
    TfrmMain window;
    EXPECT_TRUE(window.TerminationRequested());
}

TEST_F(MagRoad, BackstageChangeRefusesAHeldWarehouseAndTheEngineFailureEndsTheProgram) {
    struct Panel : qz::core::CompanyPanelPort {
        int closeUps = 0, popups = 0;
        bool BackstageViewCloseUp() override { return ++closeUps, true; }
        void BackstageViewPopup() override { ++popups; }
    } panel;
    qz::core::MainWindowPort window;
    UseWarehouse("WZOR", 2019);
    auto& c = qz::warehouse::Mag();
    c.PreviousCompanySymbol = "WZOR";
    const fs::path lock = Mag() / "GAMMA" / "WSPOLNY" / "Openmag.log";
    fs::create_directories(lock.parent_path());
    std::ofstream(lock) << "CLOSE\r\n";
    const int fd = ::open(lock.c_str(), O_RDWR);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    {
        qz::test::ScriptedMessages messages;
        messages.Expect(MessageKind::WarningOk, "Uwaga - Baza GAMMA jest już otwarta.");
        EXPECT_FALSE(ZmienUzytkownikaExecute("GAMMA", "GAMMA SP", window, panel));
    }
    ::close(fd);
    EXPECT_EQ(panel.closeUps, 0) << "nothing of the panel is taken over for a refused change";
    EXPECT_EQ(panel.popups, 1);
    EXPECT_EQ(c.CurrentCompanySymbol, "WZOR");

    // The engine-failure box of the warehouse program carries its start-up hint.
    qz::test::ScriptedMessages messages;
    messages.Expect(MessageKind::Error);
    messages.ExpectContaining(MessageKind::WarningOk, "np.z programu DUD, spróbuj uruchomić go bezpośrednio");
    EXPECT_TRUE(HandleWarehouseException(qz::core::EKoniec()));
    EXPECT_NE(c.MessageText.find("tworząc skrót na pulpicie do tego programu.\r\rJeśli próba się nie powiedzie - "),
              std::string::npos);
}

// A second copy started on a new installation before the first one has closed (the
// first holds the starter warehouse's lock and has written no start file yet) is told
// the starter warehouse is open elsewhere before any period dialog, and may pick
// another warehouse or end; nothing of the first copy's warehouse is written.
TEST_F(MagRoad, ASecondCopyOnANewInstallationIsRefusedTheStarterWarehouseBeforeItsPeriod) {
    ASSERT_NO_FATAL_FAILURE(FirstStartClosed());
    fs::remove(Mag() / "-PARAM-" / "Start_varoror.XML");
    const fs::path lock = Mag() / "WZOR" / "WSPOLNY" / "Openmag.log";
    const int fd = ::open(lock.c_str(), O_RDWR);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    const auto before = qz::test::FolderSnapshot(Mag() / "WZOR");

    qz::warehouse::ResetMag();
    qz::warehouse::ResetAppDataModule();
    qz::warehouse::UseWarehouseMessageBuffer();
    {
        qz::test::ScriptedMessages messages;
        qz::test::ScriptedDialogs dialogs;
        messages.Expect(MessageKind::WarningOk, "Uwaga - Baza WZOR jest już otwarta.",
                        qz::core::CompanyLockedText("WZOR", false));
        dialogs.ExpectForm("qz::warehouse::TOUzytkM", [](QDialog& dlg) {
            dlg.reject();
            return 0;
        });
        messages.Expect(MessageKind::Error);
        messages.Expect(MessageKind::WarningOk, "Uwaga !", "Program zostanie ZATRZYMANY.");
        TfrmMain window;
        EXPECT_TRUE(window.TerminationRequested());
    }
    EXPECT_EQ(qz::test::FolderSnapshot(Mag() / "WZOR"), before);
    ::close(fd);
}

// A copy started while another one works in its start warehouse and in the
// starter warehouse WZOR keeps WZOR loaded, refused. Its reindex is disabled with
// the year's commands, and neither the reindex nor the reopening of the warehouse
// ("Wybór / Zmiana firmy", the year preparation first) writes anything of it.
// Once the other copy has ended, the reopening opens it under this copy's lock
// and the reindex is back.
int MagRoad::FirstStartThenHeldElsewhere(std::map<std::string, bool>* opened) {
    FirstStartClosed([opened](TfrmMain& window) {
        if (!opened) return;
        InstallWarehouseTools(window);
        ProvideServiceCommands(window);
        *opened = EveryCommand(window);
    });
    const int other = ::open(WzorLock().c_str(), O_RDWR);
    if (other < 0 || ::flock(other, LOCK_EX | LOCK_NB) != 0) {
        ADD_FAILURE() << "the other copy did not take WZOR's lock";
        if (other >= 0) ::close(other);
        return -1;
    }
    return other;
}

TEST_F(MagRoad, ACopyRefusedItsWarehouseRebuildsNothingOfItUntilItHoldsItsLock) {
    const fs::path lock = WzorLock();
    const int other = FirstStartThenHeldElsewhere();
    ASSERT_GE(other, 0);
    const auto before = qz::test::FolderSnapshot(Mag() / "WZOR");

    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
    ExpectRefusedStart(messages, dialogs);
    TfrmMain window;
    ASSERT_FALSE(window.TerminationRequested());
    InstallWarehouseTools(window);
    ASSERT_TRUE(YearRefusedForLock());
    EXPECT_FALSE(window.Command("Awaryjneindeks")->isEnabled());
    EXPECT_FALSE(window.Command("RibBtnUsun")->isEnabled());

    // The reindex as the command runs it, and the reopening of the warehouse in use.
    messages.Expect(MessageKind::WarningOk, "Uwaga - Baza WZOR jest już otwarta.",
                    qz::core::CompanyLockedText("WZOR", false));
    AwaryjneindeksClick(window);
    messages.Expect(MessageKind::WarningOk, "Uwaga - Baza WZOR jest już otwarta.",
                    qz::core::CompanyLockedText("WZOR", false));
    window.Command("WybrZmianauytkownika1")->trigger();
    EXPECT_TRUE(messages.Verify());
    EXPECT_TRUE(YearRefusedForLock());
    EXPECT_FALSE(window.Command("Awaryjneindeks")->isEnabled());
    EXPECT_EQ(qz::test::FolderSnapshot(Mag() / "WZOR"), before);

    ::close(other);
    ExpectPeriod(dialogs);
    window.Command("WybrZmianauytkownika1")->trigger();
    EXPECT_TRUE(messages.Verify());
    EXPECT_FALSE(qz::warehouse::Mag().DataEngineFailed);
    EXPECT_TRUE(qz::core::LockFileHeld(lock.string()));
    EXPECT_TRUE(window.Command("Awaryjneindeks")->isEnabled());
    window.close();
}

// A copy refused its start warehouse and the starter warehouse WZOR (another copy
// works in both) shows WZOR and changes nothing of it: its year's commands stay
// disabled, the settings (F8) and the backstage's edit are refused with the
// lock's warning. Once the other copy has ended, the change of warehouse opens
// WZOR under this copy's lock and every command the refusal disabled is back, as
// in a year opened at the start, and works.
TEST_F(MagRoad, ARefusedWarehouseIsShownUnchangedAndItsCommandsComeBackUnderTheLock) {
    std::map<std::string, bool> opened;
    const fs::path lock = WzorLock();
    const int other = FirstStartThenHeldElsewhere(&opened);
    ASSERT_GE(other, 0);
    const auto before = qz::test::FolderSnapshot(Mag() / "WZOR");

    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
    ExpectRefusedStart(messages, dialogs);
    const std::string caption = "Uwaga - Baza WZOR jest już otwarta.";
    const std::string warning = qz::core::CompanyLockedText("WZOR", false);
    TfrmMain window;
    ASSERT_FALSE(window.TerminationRequested());
    InstallWarehouseTools(window);
    ProvideServiceCommands(window);
    ASSERT_TRUE(YearRefusedForLock());
    for (const auto& [name, on] : YearCommands(window)) EXPECT_FALSE(on) << name;

    // The settings write the year's parameters as they open.
    messages.Expect(MessageKind::WarningOk, caption, warning);
    window.Command("Paramprogr")->trigger();
    EXPECT_TRUE(messages.Verify());
    // The backstage: the edit is refused, by the button and by the list.
    dialogs.ExpectForm("BackstageView", [&](QDialog& view) {
        messages.Expect(MessageKind::WarningOk, caption, warning);
        view.findChild<QPushButton*>("LayGlownyAdrUzCaption")->click();
        auto* list = view.findChild<QTableWidget*>("gvUzytkow");
        messages.Expect(MessageKind::WarningOk, caption, warning);
        emit list->cellDoubleClicked(list->currentRow(), 0);
        EXPECT_TRUE(messages.Verify());
        return 0;
    });
    window.findChild<QAction*>("BackstageView")->trigger();
    EXPECT_TRUE(dialogs.Verify());
    EXPECT_TRUE(messages.Verify());
    for (const auto& [name, on] : YearCommands(window)) EXPECT_FALSE(on) << name << " after the backstage";
    EXPECT_EQ(qz::test::FolderSnapshot(Mag() / "WZOR"), before);

    // The other copy ends: WZOR opens under this copy's lock.
    ::close(other);
    ExpectPeriod(dialogs);
    window.Command("WybrZmianauytkownika1")->trigger();
    EXPECT_TRUE(messages.Verify());
    ASSERT_FALSE(qz::warehouse::Mag().DataEngineFailed);
    EXPECT_TRUE(qz::core::LockFileHeld(lock.string()));
    EXPECT_EQ(EveryCommand(window), opened);
    EXPECT_TRUE(opened.at("LargeBtnNarzArchiwum"));
    // A command given back works: the archive asks its question.
    messages.Expect(MessageKind::InformationYesNo, "Uwaga !", {}, false);
    window.Command("LargeBtnNarzArchiwum")->trigger();
    EXPECT_TRUE(messages.Verify());
    window.close();
}

// The archive copy at the program's close copies the tables under the lock the
// year was saved under, released only after it.
TEST_F(MagRoad, TheCloseKeepsTheLockThroughTheArchiveCopy) {
    Hooks().archiveYear = [] { TOidxArchM archive; };
    const fs::path lock = Mag() / "WZOR" / "WSPOLNY" / "Openmag.log";
    {
        qz::test::ArchiveWatch messages(lock.string());
        qz::test::ScriptedDialogs dialogs;
        ExpectPeriod(dialogs);
        messages.Expect(MessageKind::WarningOk, "Pierwsze uruchomienie.");
        TfrmMain window;
        ASSERT_FALSE(window.TerminationRequested());
        messages.Expect(MessageKind::InformationYesNo, "Uwaga !", {}, true);
        messages.ExpectContaining(MessageKind::InformationOk, "Archiwizacja zbiorów zakończona.");
        window.close();
        ASSERT_TRUE(messages.heldAtDone.has_value());
        EXPECT_TRUE(*messages.heldAtDone) << "the archive copied the tables without the warehouse's lock";
    }
    EXPECT_FALSE(qz::core::LockFileHeld(lock.string()));
    EXPECT_EQ(qz::core::ReadFirstLine(lock.string()).value_or("?"), "CLOSE");
}

// Every command a normal start enables is enabled once a year opens under this
// program's lock, whatever kept the year closed before: a start refused the lock
// (F2 once the other copy has ended), or a start on a damaged main table (the
// reindex); the grid exports of the document list and the analysis among them.
TEST_F(MagRoad, EveryCommandOfANormalStartComesBackWithTheYearOpenedUnderTheLock) {
    std::map<std::string, bool> opened;
    const int other = FirstStartThenHeldElsewhere(&opened);
    ASSERT_GE(other, 0);
    for (const char* n : kGridExports) ASSERT_TRUE(opened.at(n)) << n;
    {
        SCOPED_TRACE("a start refused the lock, then F2");
        qz::test::ScriptedMessages messages;
        qz::test::ScriptedDialogs dialogs;
        ExpectRefusedStart(messages, dialogs);
        TfrmMain window;
        ASSERT_FALSE(window.TerminationRequested());
        InstallWarehouseTools(window);
        ProvideServiceCommands(window);
        ASSERT_TRUE(YearRefusedForLock());
        for (const char* n : kGridExports) EXPECT_FALSE(window.Command(n)->isEnabled()) << n;

        ::close(other);
        ExpectPicker(dialogs, "WZOR");
        ExpectPeriod(dialogs);
        window.Command("RibBtnZmienFirme")->trigger();
        EXPECT_TRUE(messages.Verify());
        EXPECT_TRUE(dialogs.Verify());
        ASSERT_FALSE(qz::warehouse::Mag().DataEngineFailed);
        EXPECT_EQ(EveryCommand(window), opened);
        for (const char* n : kGridExports) EXPECT_TRUE(window.Command(n)->isEnabled()) << n;
        window.close();
    }
    {
        SCOPED_TRACE("a start on a damaged header table, then the reindex");
        const fs::path year = Mag() / "WZOR" / (std::to_string(qz::warehouse::Mag().CurrentYear) + ".MRQ");
        Table::Delete(year.string(), files::Headers);
        std::ofstream(year / files::Headers, std::ios::trunc) << "this is not a table";
        qz::warehouse::ResetMag();
        qz::warehouse::ResetAppDataModule();
        qz::warehouse::UseWarehouseMessageBuffer();
        qz::test::RecordingMessages messages;  // the table's failure and the reindex's reports, Yes to each question
        qz::test::ScriptedDialogs dialogs;
        ExpectPicker(dialogs);
        ExpectPeriod(dialogs);
        TfrmMain window;
        ASSERT_FALSE(window.TerminationRequested());
        InstallWarehouseTools(window);
        ProvideServiceCommands(window);
        ASSERT_TRUE(qz::warehouse::Mag().DataEngineFailed) << messages.All();
        for (const char* n : kGridExports) EXPECT_FALSE(window.Command(n)->isEnabled()) << n;
        // Nothing reaches the failed year: its commands are off (the new documents of
        // the "Nowy" menu among them) and the settings (F8) open no form on it.
        for (const auto& [name, on] : YearCommands(window)) EXPECT_FALSE(on) << name;
        window.Command("Paramprogr")->trigger();
        EXPECT_TRUE(dialogs.Verify());

        window.Command("Awaryjneindeks")->trigger();
        EXPECT_EQ(messages.Count("Indeksacja zbiorów zakończona."), 1) << messages.All();
        ASSERT_FALSE(qz::warehouse::Mag().DataEngineFailed);
        EXPECT_EQ(EveryCommand(window), opened);
        for (const char* n : kGridExports) EXPECT_TRUE(window.Command(n)->isEnabled()) << n;
        window.close();
    }
}

// The warehouse in use opened again (F2 or "Wybór / Zmiana firmy" on it, or the
// backstage's change on its row) keeps its lock from the year's save to the
// opening: another workstation retrying the lock all the while is refused every
// time, and the lock file never says "CLOSE".
TEST_F(MagRoad, TheWarehouseOpenedAgainKeepsItsLockFromTheSaveToTheOpening) {
    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
    ExpectFirstStart(messages, dialogs);
    TfrmMain window;
    ASSERT_FALSE(window.TerminationRequested());
    ProvideServiceCommands(window);
    const std::string lock = WzorLock().string();
    const std::pair<const char*, std::function<void()>> roads[] = {
        {"F2",
         [&] {
             ExpectPicker(dialogs, "WZOR");
             ExpectPeriod(dialogs);
             window.Command("RibBtnZmienFirme")->trigger();
         }},
        {"Wybór / Zmiana firmy",
         [&] {
             ExpectPeriod(dialogs);
             window.Command("WybrZmianauytkownika1")->trigger();
         }},
        {"the backstage's change",
         [&] {
             dialogs.ExpectForm("BackstageView", [](QDialog& view) {
                 EXPECT_EQ(dynamic_cast<TMagBackstage&>(view).FocusedSymbol(), "WZOR");
                 view.findChild<QPushButton*>("ZmienUzytkownika")->click();
                 return 0;
             });
             ExpectPeriod(dialogs);
             window.findChild<QAction*>("BackstageView")->trigger();
         }},
    };
    for (const auto& [name, run] : roads) {
        SCOPED_TRACE(name);
        qz::test::LockWatch other(lock);
        run();
        EXPECT_TRUE(messages.Verify());
        EXPECT_TRUE(dialogs.Verify());
        EXPECT_TRUE(other.HeldThroughout());
        ASSERT_FALSE(qz::warehouse::Mag().DataEngineFailed);
        EXPECT_EQ(qz::core::ReadFirstLine(lock).value_or("?"), qz::warehouse::Mag().TodayIso);
    }
    window.close();
}

// A change to a warehouse whose lock file cannot be made (one that cannot be
// opened for writing, or one missing where the folder cannot take it) is refused
// with the lock's failure, nothing of the warehouse in use written into its
// folder, and the change back (F2) opens the warehouse just left with its
// commands: no refusal strands the program.
TEST_F(MagRoad, AfterAWarehouseWhoseLockCannotBeMadeF2OpensTheOneLeft) {
    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
    ExpectFirstStart(messages, dialogs);
    TfrmMain window;
    ASSERT_FALSE(window.TerminationRequested());
    InstallWarehouseTools(window);
    ProvideServiceCommands(window);
    const std::map<std::string, bool> opened = EveryCommand(window);
    const auto& c = qz::warehouse::Mag();
    const std::pair<const char*, std::function<void(const fs::path&)>> cases[] = {
        // A folder stands in the place of the lock file.
        {"BETA", [](const fs::path& w) { fs::create_directories(w / "WSPOLNY" / "Openmag.log"); }},
        // A file stands in the place of the folder WSPOLNY, where the lock file is missing.
        {"GAMMA",
         [](const fs::path& w) {
             fs::create_directories(w);
             std::ofstream(w / "WSPOLNY") << "x";
         }},
    };
    for (const auto& [symbol, unwritable] : cases) {
        SCOPED_TRACE(symbol);
        const fs::path other = Mag() / symbol;
        AddWarehouse(Mag() / "SYSTEM", symbol, symbol);
        unwritable(other);
        const auto before = qz::test::FolderSnapshot(other);

        ExpectPicker(dialogs, symbol);
        messages.ExpectContaining(MessageKind::WarningOk, "Nie można utworzyć pliku");
        window.Command("RibBtnZmienFirme")->trigger();
        EXPECT_TRUE(messages.Verify());
        EXPECT_TRUE(dialogs.Verify());
        ASSERT_TRUE(c.DataEngineFailed);
        EXPECT_FALSE(window.Command("RibBtnUsun")->isEnabled());

        ExpectPicker(dialogs, "WZOR");
        ExpectPeriod(dialogs);
        window.Command("RibBtnZmienFirme")->trigger();
        EXPECT_TRUE(messages.Verify());
        EXPECT_TRUE(dialogs.Verify());
        ASSERT_FALSE(c.DataEngineFailed);
        EXPECT_EQ(c.CurrentCompanySymbol, "WZOR");
        EXPECT_EQ(c.CompanyDataPath, (Mag() / "WZOR").string());
        EXPECT_TRUE(AppDataModule().cdsKPRnagT.Active());
        EXPECT_TRUE(qz::core::LockFileHeld(WzorLock().string()));
        EXPECT_EQ(EveryCommand(window), opened);
        EXPECT_EQ(qz::test::FolderSnapshot(other), before);
    }
    window.close();
    EXPECT_EQ(qz::core::ReadStartFile((Mag() / "-PARAM-" / "Start_varoror.XML").string())->symbolu, "WZOR");
    EXPECT_EQ(qz::core::ReadFirstLine(WzorLock().string()).value_or("?"), "CLOSE");
}

namespace {

// The day's archive copy stopped at its syncs and renames, by the close's question
// and by the tools command, on a year of receipts A and B with (or without) an
// archive of the day holding them, then receipt C (see ArchiveDayWalk). The
// program folder lies in memory: the faults are made by the walk, not by the disk.
class MagArchiveDayRoad : private qz::test::TempInMemory, public MagRoad {
protected:
    using Road = std::function<void(TfrmMain&)>;

    fs::path Year() { return Mag() / "WZOR" / (std::to_string(qz::core::BuildYear) + ".MRQ"); }

    void AddReceipt(int lp, const std::string& dowod) {
        qz::test::AddDocument(Year().string(), files::Headers, files::Lines, lp, dowod);
    }

    // The next start of the program, `road` in its window (which it closes) with
    // every question answered `yes`; the boxes said.
    static std::vector<std::string> RunProgram(bool yes, const Road& road) {
        qz::warehouse::ResetMag();
        qz::warehouse::ResetAppDataModule();
        qz::warehouse::UseWarehouseMessageBuffer();
        qz::test::HeardMessages heard(yes);
        qz::test::ScriptedDialogs dialogs;
        ExpectPicker(dialogs);
        ExpectPeriod(dialogs);
        TfrmMain window;
        EXPECT_FALSE(window.TerminationRequested());
        InstallWarehouseTools(window);
        road(window);
        return heard.texts;
    }
    static void CloseWithoutArchive(TfrmMain& window) {
        qz::test::HeardMessages no(false);
        window.close();
    }

    void Walk(const Road& road) {
        ASSERT_NO_FATAL_FAILURE(FirstStartClosed());
        Hooks().archiveYear = [] { TOidxArchM archive; };
        qz::test::ArchiveDayWalk walk;
        walk.day = WarehouseArchiveFolder();
        walk.days = (Mag() / "WZOR" / "ARCHIWUM" / std::to_string(qz::core::BuildYear)).string();
        ASSERT_EQ(fs::path(walk.day).parent_path(), fs::path(walk.days));
        walk.headers = files::Headers;
        walk.lines = files::Lines;
        AddReceipt(1, "20-01-00001-ZKP");
        AddReceipt(2, "20-01-00002-ZKP");
        RunProgram(true, [](TfrmMain& w) { w.close(); });
        walk.older = qz::test::DocumentsOf(Year().string(), walk.headers);
        ASSERT_TRUE(walk.older.count("20-01-00002-ZKP"));
        ASSERT_TRUE(fs::exists(walk.day));
        AddReceipt(3, "20-01-00003-ZKP");
        walk.now = qz::test::DocumentsOf(Year().string(), walk.headers);
        fs::copy(Mag(), kept.Path() / "MAG", fs::copy_options::recursive);
        walk.restore = [this] {
            fs::remove_all(Mag());
            fs::copy(kept.Path() / "MAG", Mag(), fs::copy_options::recursive);
        };
        walk.road = [road] { return RunProgram(true, road); };
        walk.nextStart = [] { RunProgram(false, CloseWithoutArchive); };
        walk.tables = 6;
        walk.Run();
    }

    qz::test::TempFolder kept;
};

TEST_F(MagArchiveDayRoad, TheClosesArchiveStoppedLeavesTheDaysOlderCopyOrTheNewOneWhole) {
    Walk([](TfrmMain& w) { w.close(); });
}

TEST_F(MagArchiveDayRoad, TheToolsArchiveStoppedLeavesTheDaysOlderCopyOrTheNewOneWhole) {
    Walk([](TfrmMain& w) {
        w.Command("LargeBtnNarzArchiwum")->trigger();
        CloseWithoutArchive(w);
    });
}

}  // namespace
