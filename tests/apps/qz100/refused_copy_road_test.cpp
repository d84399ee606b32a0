// A copy of the program refused its company's lock on the real main window: the
// commands that would read the year or write the hand-off file for an add-in or
// a form either lie out of the operator's reach or say the lock's warning, and
// nothing else.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>

#include "core/AddIns.h"
#include "core/CompanyYear.h"
#include "core/DocumentListPanel.h"
#include "core/MainWindow.h"
#include "core/Startup.h"
#include "platform/os/Launch.h"
#include "platform/ui/Grid.h"
#include "FirstStart.h"
#include "MainWindowRoad.h"
#include "support/FolderSnapshot.h"
#include "support/ScriptedUi.h"

namespace fs = std::filesystem;
using qz::ui::MessageKind;

namespace {

class RefusedCopyRoad : public qz::test::MainWindowRoad {};

// An operator reaches the command: it is shown and enabled, and so is every menu
// that holds it (a menu under a disabled button is disabled with it).
bool InReach(const QAction* a) {
    if (!a->isEnabled() || !a->isVisible()) return false;
    for (const QObject* p = a->parent(); p; p = p->parent())
        if (auto* m = qobject_cast<const QMenu*>(p); m && !m->isEnabled()) return false;
    return true;
}

// A key of the document list, as the operator presses it there.
void ListKey(qz::core::TfrmMain& window, int key) {
    auto* list = window.findChild<qz::core::DocumentListPanel*>();
    ASSERT_NE(list, nullptr);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(list->GridMaster()->View(), &press);
}

// The first start on the empty folder, closed without the archive; the add-ins
// the commands start lie in the program folder, and another copy has left its
// hand-off file and now works in WZOR, the start company. Then the start refused
// WZOR's lock: each command of the table, by the road the operator takes to it,
// says the lock's warning and nothing else, asks nothing, starts nothing and
// writes nothing; the printouts and the forms that read the year (the chosen
// journal 127, the CIT-2 202 and the CIT-8 208 among them) are out of reach.
TEST_F(RefusedCopyRoad, EveryCommandThatWouldReadTheYearSaysTheLockOrIsOutOfReach) {
    qz::test::FirstStartThenClose();
    for (const char* role : {qz::core::addin::InterestCalculator, qz::core::addin::Depreciation,
                             qz::core::addin::Equipment, qz::core::addin::VatSalesRegister,
                             qz::core::addin::VatPurchaseRegister})
        std::ofstream(folder / (std::string(role) + ".dll")) << "add-in";
    const fs::path handOff = folder.Path() / "RQ" / "-PARAM-" / "Par_dll.XML";
    std::ofstream(handOff) << "the other copy's hand-off";
    const fs::path wzor = folder.Path() / "RQ" / "WZOR";
    const int other = qz::test::HoldLockElsewhere((wzor / "WSPOLNY" / "Open.log").string());
    ASSERT_GE(other, 0);
    const auto company = qz::test::FolderSnapshot(wzor);
    const auto param = qz::test::FolderSnapshot(handOff.parent_path());
    std::vector<std::string> started;
    const auto previousHook = qz::os::SetStartHook(
        [&started](const std::string& program, const std::vector<std::string>&, const std::string&) {
            started.push_back(program);
            return true;
        });

    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;  // no dialog: not a period, not a form
    qz::test::ExpectRefusedStart(messages, dialogs);
    qz::core::TfrmMain window;
    ASSERT_FALSE(window.TerminationRequested());
    ASSERT_TRUE(qz::core::YearRefusedForLock());
    EXPECT_TRUE(messages.Verify());

    auto trigger = [&window](const char* name) { return [&window, name] { window.Command(name)->trigger(); }; };
    auto key = [&window](int k) { return [&window, k] { ListKey(window, k); }; };
    const struct {
        const char* command;
        std::function<void()> road;
    } sayTheLock[] = {
        {"RibBtnOdsetki", trigger("RibBtnOdsetki")},
        {"RibBtnAmortyzacja", key(Qt::Key_F6)},
        {"RibBtnWyposazenie", key(Qt::Key_F7)},
        {"BtnSubMenuSprz170", trigger("BtnSubMenuSprz170")},
        {"BtnSubMenuZakup160", trigger("BtnSubMenuZakup160")},
        {"BtnSubMenuSrTrw165", trigger("BtnSubMenuSrTrw165")},
        {"DeklVat7", trigger("DeklVat7")},
        {"DeklVatUE", trigger("DeklVatUE")},
        {"DeklVat27", trigger("DeklVat27")},
        {"RibBtnUstawienia", trigger("RibBtnUstawienia")},
        {"RibBtnUstawienia", key(Qt::Key_F8)},
        {"BtnSubMenuRozrachunkiAktualizODB", trigger("BtnSubMenuRozrachunkiAktualizODB")},
        {"BtnSubMenuRozrachunkiAktualizDOST", trigger("BtnSubMenuRozrachunkiAktualizDOST")},
        {"BtnSubMenuImpCSV1", trigger("BtnSubMenuImpCSV1")},
        {"BtnSubMenuImpCSV2", trigger("BtnSubMenuImpCSV2")},
    };
    for (const auto& k : sayTheLock) {
        SCOPED_TRACE(k.command);
        EXPECT_TRUE(InReach(window.Command(k.command)));
        messages.Expect(MessageKind::WarningOk, "Uwaga - Baza WZOR jest już otwarta.",
                        qz::core::CompanyLockedText("WZOR", false));
        k.road();
        EXPECT_TRUE(messages.Verify());
        EXPECT_TRUE(dialogs.Verify());
    }

    for (const char* name :
         {"Wydr125", "Wydr126", "Wydr127", "Wydr210", "Wydr150", "Wydr152", "Wydr154", "Wydr156", "Wydr157",
          "Wydr158", "Wydr252", "Wydr253", "Wydr200", "Wydr201", "Wydr209", "Wydr212", "Wydr213", "Wydr203",
          "Wydr204", "Wydr206", "Wydr211", "Wydr217", "Wydr214", "Wydr202", "Wydr208", "BudzDochMenu", "BudzWydMenu",
          "BtnSubMenuESprawZal1", "BtnSubMenuESprawZal4", "BtnSubMenuESprawZal5", "BtnSubMenuESprawZal6",
          "dxBarLargeButtonOpcjeJPK_KR", "dxBarLargeButtonOpcjeJPK_SprzZak", "SzablSprz", "SzablZak",
          "Kontrahenci1", "Plankont1", "RibBtnRozrachunki", "dxBarLargeButtonOpcjeZamknijRok", "Imp2FAKT"})
        EXPECT_FALSE(InReach(window.Command(name))) << name;

    EXPECT_TRUE(started.empty());
    EXPECT_FALSE(fs::exists(folder / qz::core::AddInFlagFileName));
    EXPECT_EQ(qz::test::FolderSnapshot(wzor), company);
    EXPECT_EQ(qz::test::FolderSnapshot(handOff.parent_path()), param);
    qz::os::SetStartHook(previousHook);
    window.close();
    ::close(other);
}

}  // namespace
