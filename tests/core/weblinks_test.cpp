// Help topics, web links and settlements commands.
#include <gtest/gtest.h>

#include "YearFolder.h"
#include "core/DataModule.h"
#include "core/Launcher.h"
#include "core/Tables.h"
#include "core/WebLinks.h"
#include "platform/os/Launch.h"
#include "platform/os/Registry.h"
#include "support/HeldLock.h"
#include "support/ScriptedUi.h"
#include "support/TempFolder.h"

using namespace qz::core;

namespace {
// Records the addresses the program asks to open, in order, instead of letting them reach a
// browser. The hook captures this object and is shared by the whole process, so the object must
// stay in place while it is set, and the destructor puts the former hook back.
struct Opened {
    std::vector<std::string> urls;
    qz::os::OpenHook previous;
    Opened() {
        previous = qz::os::SetOpenHook([this](const std::string& u) {
            urls.push_back(u);
            return false;  // a page that does not open is not reported
        });
    }
    ~Opened() { qz::os::SetOpenHook(previous); }
};
}  // namespace

TEST(WebLinksOpen, PagesAndHelpThroughTheHookAndSettings) {
    qz::test::TempFolder tmp;
    const std::string previousFile = qz::os::Registry::File();
    qz::os::Registry::SetFile((tmp / "registry.ini").string());
    Opened opened;
    // The result is true although the hook returns false: it tells that the handler has a page,
    // not that the page opened.
    for (const WebLink& l : WebLinks()) EXPECT_TRUE(OpenWebLink(l.handler)) << l.handler;
    EXPECT_FALSE(OpenWebLink("Link3Blog_JPKClick"));  // no action
    // Asserted before the loop, which indexes both lists by the same i; equal sizes also show that
    // the handler without an action opened nothing.
    ASSERT_EQ(opened.urls.size(), WebLinks().size());
    for (std::size_t i = 0; i < opened.urls.size(); ++i) EXPECT_EQ(opened.urls[i], WebLinks()[i].url);

    // A stored value under the handler's own name replaces that link's built-in address, while
    // "Pomoc" replaces the base to which a help topic's page name, such as wstep.html, is joined.
    qz::os::Registry::WriteString(WebLinksKey, "LinkGofinClick", "https://example.test/gofin");
    qz::os::Registry::WriteString(WebLinksKey, "Pomoc", "https://help.example.test/");
    opened.urls.clear();
    OpenWebLink("LinkGofinClick");
    OpenHelpTopic(HelpStartTopic);
    OpenHelpTopic(HelpCompanyTopic);
    EXPECT_EQ(opened.urls, (std::vector<std::string>{"https://example.test/gofin", "https://help.example.test/wstep.html",
                                                     "https://help.example.test/Firma.html"}));
    qz::os::Registry::SetFile(previousFile);
}

namespace {
// Notes the account and side found in the context at the moment of the call, so the tests see what
// a command set before it opened the window.
struct SettlementsLauncher : Launcher {
    std::vector<std::string> opened;
    bool OpenSettlements() override {
        opened.push_back("TORozrach " + Ctx().SelectedAccountSymbol);
        return true;
    }
    bool OpenSettlementUpdate() override {
        opened.push_back("TRozrachAktualO " + Ctx().SelectedAccountSymbol + " " +
                         std::to_string(Ctx().SettlementUpdateSide));
        return true;
    }
};
}  // namespace

TEST(WebLinksSettlements, OpenOnTheYearsAccounts) {
    ResetContext();
    qz::test::TempFolder company;
    Ctx().CompanyDataPath = company.Str();
    qz::test::HeldCompanyLock held(LockFilePath(company.Str()));
    SettlementsLauncher l;
    SetLauncher(&l);
    // Two different accounts show which one was chosen: true gives 202 with side 1, false gives
    // 203 with side 0, and the settlements window gets 202 with a dash after it.
    Ctx().ReceivablesAccount = "202";
    Ctx().PayablesAccount = "203";
    EXPECT_TRUE(Rozrachunki1Click(Ctx()));
    EXPECT_TRUE(SettlementUpdateClick(Ctx(), true));
    EXPECT_TRUE(SettlementUpdateClick(Ctx(), false));
    // From here both commands return false without reaching the launcher, so the list below keeps
    // just three entries.
    Ctx().DataEngineFailed = true;
    EXPECT_FALSE(Rozrachunki1Click(Ctx()));
    EXPECT_FALSE(SettlementUpdateClick(Ctx(), true));
    // The launcher is a local object, so the program's pointer to it is cleared before it goes out
    // of scope.
    SetLauncher(nullptr);
    EXPECT_EQ(l.opened, (std::vector<std::string>{"TORozrach 202-", "TRozrachAktualO 202 1", "TRozrachAktualO 203 0"}));
}

TEST(WebLinksSettlements, EntriesTheTableRefusesAreReportedAndKept) {
    ResetContext();
    ResetAppDataModule();
    qz::test::PreparedYear y;
    y.SetContext();
    SettlementsLauncher l;
    SetLauncher(&l);
    TDM& dm = AppDataModule();
    qz::db::Table table;
    OpenDataSetOnTable(table, dm.cdsNotyT, y.year, files::Entries, "");
    dm.cdsNotyT.AppendRecord({1, "20-01-00001"});
    dm.cdsNotyT.AppendRecord({1, "20-01-00002"});  // the same IDNOTY: refused
    qz::test::ScriptedMessages messages;
    messages.ExpectContaining(qz::ui::MessageKind::WarningOk, "Nie zapisano w zbiorze Notyqz.db zmian w 1 wierszach");
    // The waiting entries are written before the window opens; a refused row is reported but does
    // not stop the opening.
    EXPECT_TRUE(Rozrachunki1Click(Ctx()));
    // Two rows were waiting: the first was stored and left the change count, the second still
    // counts as 1, and both remain in the data set.
    EXPECT_EQ(dm.cdsNotyT.ChangeCount(), 1) << "the refused entry stays to be mended";
    EXPECT_EQ(dm.cdsNotyT.RecordCount(), 2);
    // The data module outlives this test but the table is local, so the data set is closed while
    // its table still exists.
    dm.cdsNotyT.Close();
    SetLauncher(nullptr);
}
