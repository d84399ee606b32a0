// The report dispatcher: the end every path shares, the CIT items, the
// partners' tax-advance loop with a scripted partner list and tax form (passes,
// a cancelled pass, the PIT-5 / PIT-5L choice, the transfer form when KWOTA is
// above 0) and the hand-off record each pass writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include <QAction>

#include "YearFolder.h"
#include "core/AddIns.h"
#include "core/HandOff.h"
#include "core/Launcher.h"
#include "core/MainWindow.h"
#include "core/ReportDispatcher.h"
#include "core/WorkingContext.h"
#include "platform/data/ClientDataSet.h"
#include "platform/db/Table.h"
#include "platform/os/Launch.h"
#include "platform/os/Registry.h"
#include "support/HeldLock.h"
#include "support/QtApp.h"
#include "support/ScriptedUi.h"
#include "support/TempFolder.h"

using namespace qz::core;
using qz::db::Table;
using qz::ui::MessageKind;
namespace fs = std::filesystem;

namespace {

struct RecordingHost : ReportHost {
    std::vector<std::string> calls;
    void ClearDocumentGridFilter() override { calls.push_back("clear"); }
    void FilterDocumentsToMonth() override { calls.push_back("month"); }
    void FocusDocumentGrid() override { calls.push_back("focus"); }
};

// The partner list and the partner's tax form as scripted by the test.
struct ScriptedLauncher : Launcher {
    struct Pass {
        bool chosen;
        std::string name, pit5l;
        double kwota;  // what the tax form writes back
    };
    std::vector<Pass> passes;
    std::size_t next = 0;
    std::vector<std::string> log;
    std::vector<std::string> handedNames;
    std::string postOffice = "WARSZAWA";  // POCZTAU the tax form expects

    bool OpenPartnerList() override {
        const Pass& p = passes.at(next);
        log.push_back("list");
        if (!p.chosen) return false;
        WorkingContext& c = Ctx();
        c.PartnerFullName = p.name;
        c.PartnerPit5L = p.pit5l;
        c.PartnerPostcode = "00-950";
        c.DialogConfirmed = true;
        return true;
    }
    bool OpenPartnerTaxForm(bool linear, const std::string& paramFolder) override {
        const Pass& p = passes.at(next);
        log.push_back(std::string(linear ? "PIT-5L " : "PIT-5 ") + std::to_string(Ctx().ReportCode));
        qz::data::ClientDataSet ds;
        EXPECT_TRUE(ReadHandOffFile(ds, paramFolder));
        handedNames.push_back(ds.FieldByName("NAZWWSP").AsString());
        EXPECT_EQ(ds.FieldByName("POCZTAU").AsString(), postOffice);
        EXPECT_EQ(ds.FieldByName("ROK").AsInteger(), 2019);
        ds.Edit();
        ds.FieldByName("KWOTA").SetAsFloat(p.kwota);
        ds.Post();
        ds.SaveToFile(HandOffPath(paramFolder));
        return true;
    }
    bool OpenTaxTransferForm() override {
        log.push_back("transfer");
        return true;
    }
    // The analysis window closed at once, nothing printed.
    bool OpenAccountAnalysis() override {
        log.push_back("analysis");
        return true;
    }
};

class Dispatcher : public ::testing::Test {
protected:
    void SetUp() override {
        ResetContext();
        y.SetContext();
        WorkingContext& c = Ctx();
        c.CurrentMonth = 3;
        c.CurrentMonthText = "03";
        c.CompanyName1 = "SPÓŁKA";
        c.CompanyName2 = "CYWILNA";
        c.CompanyNip = "526-10-40-828";
        c.CitTaxOffice = "PIERWSZY URZĄD SKARBOWY";
        SetReportHost(&host);
        SetLauncher(&launcher);
        qz::os::Registry::SetFile(y.program + "registry.ini");
        Table postcodes;
        postcodes.Open(y.year, "Miastau.db");
        postcodes.Append();
        postcodes.SetField("KOD", "00-950");
        postcodes.SetField("POCZTA", "WARSZAWA");
        postcodes.Post();
        // Programs are never started for real: their file names are recorded.
        previousHook = qz::os::SetStartHook([this](const std::string& p, const std::vector<std::string>&,
                                                   const std::string&) {
            started.push_back(fs::path(p).filename().string());
            return true;
        });
    }
    void TearDown() override {
        qz::os::SetStartHook(previousHook);
        SetReportHost(nullptr);
        SetLauncher(nullptr);
    }
    // The company settles CIT and is in the company list.
    void MakeCitCompany() {
        Ctx().CitPitFlag = "0";
        Table company;
        company.Open(y.system, "Uzytk_QZ.db");
        company.Append();
        company.SetField("FOLDER", "FIRMA");
        company.Post();
    }
    void AddPartners(int n) {
        Table t;
        t.Open(y.year, "Kprwlas.db");
        for (int i = 0; i < n; ++i) {
            t.Append();
            t.SetField("FOLDNIP", "P" + std::to_string(i));
            t.Post();
        }
    }
    double StoredKwota() {
        qz::data::ClientDataSet ds;
        EXPECT_TRUE(ReadHandOffFile(ds, y.param));
        return ds.FieldByName("KWOTA").AsFloat();
    }

    qz::test::PreparedYear y;
    // The program works in the company under its lock, as from the year's opening.
    std::optional<qz::test::HeldCompanyLock> held{std::in_place, LockFilePath(y.company)};
    qz::test::ScriptedMessages messages;
    RecordingHost host;
    ScriptedLauncher launcher;
    std::vector<std::string> started;
    qz::os::StartHook previousHook;
};

const char* kNextPartner =
    "Wczytanie danych następnego wspólnika .\rWczytanie następnej osoby do PIT lub zakończenie procedury. \r\rCzy "
    "wczytać dane ?";

TEST_F(Dispatcher, EveryPathEndsWithTheMonthsListAndTheFocus) {
    Ctx().ReportCode = 999;
    RunReport();
    EXPECT_EQ(host.calls, (std::vector<std::string>{"clear", "month", "focus"}));
    EXPECT_EQ(Ctx().CurrentMonthName, "MARZEC");
}

// The close-year flag lives only as long as its command: a cancelled period or
// an analysis window closed without printing leaves it cleared, so that no later
// analysis rewrites the closing balances.
TEST_F(Dispatcher, CloseYearFlagEndsWithItsCommand) {
    qz::test::EnsureApplication();
    for (bool confirmed : {false, true}) {
        SCOPED_TRACE(confirmed ? "window closed without printing" : "period cancelled");
        launcher.log.clear();
        qz::test::ScriptedDialogs dialogs;
        dialogs.ExpectForm("TDataQueryDlgH", [confirmed](QDialog&) { return confirmed ? 1 : 0; });
        CloseYearCommand();
        EXPECT_EQ(launcher.log.size(), confirmed ? 1u : 0u);
        EXPECT_EQ(Ctx().ReportCode, 154);
        EXPECT_FALSE(Ctx().YearClosingMode);
    }
}

TEST_F(Dispatcher, OnePartnerOnePassNoQuestionAndTransferWhenTaxIsDue) {
    AddPartners(1);
    Ctx().CitPitFlag = "1";
    launcher.passes = {{true, "KOWALSKI JAN", "0", 250.0}};
    RunReportItem(208);  // the CIT-8 / PIT-5 item with PIT chosen
    EXPECT_EQ(launcher.log, (std::vector<std::string>{"list", "PIT-5 205", "transfer"}));
    EXPECT_EQ(launcher.handedNames, (std::vector<std::string>{"KOWALSKI JAN"}));
    EXPECT_DOUBLE_EQ(Ctx().TaxSlipAmount, 250.0);
    // The transfer data completed the record in the file.
    qz::data::ClientDataSet ds;
    ASSERT_TRUE(ReadHandOffFile(ds, y.param));
    EXPECT_EQ(ds.FieldByName("URZSKCIT").AsString(), "PIERWSZY URZĄD SKARBOWY");
    EXPECT_EQ(ds.FieldByName("NAZWAU").AsString(), "SPÓŁKA CYWILNA");
    EXPECT_DOUBLE_EQ(StoredKwota(), 250.0);
}

TEST_F(Dispatcher, PartnerRecordWithoutAPostcodeTableHasAnEmptyPlace) {
    AddPartners(1);
    Table::Delete(y.year, "Miastau.db");
    Ctx().CitPitFlag = "1";
    Ctx().PartnerRegon = "012345678";
    Ctx().PartnerShare = 33.33;
    Ctx().PartnerKodDE = "PL";
    launcher.postOffice = "";
    launcher.passes = {{true, "NOWAK ANNA", "1", 0.0}};
    RunReportItem(208);
    EXPECT_EQ(launcher.log, (std::vector<std::string>{"list", "PIT-5L 206"}));
    qz::data::ClientDataSet ds;
    ASSERT_TRUE(ReadHandOffFile(ds, y.param));
    EXPECT_EQ(ds.FieldByName("NAZWWSP").AsString(), "NOWAK ANNA");
    EXPECT_EQ(ds.FieldByName("RegonWsp").AsString(), "012345678");
    EXPECT_DOUBLE_EQ(ds.FieldByName("UDZIAL").AsFloat(), 33.33);
    EXPECT_EQ(ds.FieldByName("KodKraju").AsString(), "PL");
    EXPECT_EQ(ds.FieldByName("KODP").AsString(), "00-950");
    for (const char* f : {"POCZTAU", "WOJEWU", "POWIATU"}) EXPECT_EQ(ds.FieldByName(f).AsString(), "") << f;
}

TEST_F(Dispatcher, ThreePartnersWithACancelledPassAndNoTaxDue) {
    AddPartners(3);
    launcher.passes = {{true, "A", "0", 0.0}, {false, "", "", 0}, {true, "C", "1", -5.0}};
    messages.Expect(MessageKind::WarningYesNo, "Uwaga !", kNextPartner, true);
    messages.Expect(MessageKind::WarningYesNo, "Uwaga !", kNextPartner, true);
    messages.Expect(MessageKind::WarningYesNo, "Uwaga !", kNextPartner, false);
    auto& l = launcher;
    // The script moves to its next pass each time the list opens again.
    struct Stepper : Launcher {
        ScriptedLauncher& inner;
        explicit Stepper(ScriptedLauncher& i) : inner(i) {}
        bool OpenPartnerList() override {
            if (opened++ > 0) ++inner.next;
            return inner.OpenPartnerList();
        }
        bool OpenPartnerTaxForm(bool linear, const std::string& folder) override {
            return inner.OpenPartnerTaxForm(linear, folder);
        }
        bool OpenTaxTransferForm() override { return inner.OpenTaxTransferForm(); }
        int opened = 0;
    } stepper(l);
    SetLauncher(&stepper);
    Ctx().ReportCode = 205;
    RunReport();
    EXPECT_EQ(l.log, (std::vector<std::string>{"list", "PIT-5 205", "list", "list", "PIT-5L 206"}));
    EXPECT_EQ(l.handedNames, (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(Ctx().PartnerCount, 3);
    EXPECT_EQ(Ctx().ListCaller, 1);
}

// The partners' loop writes the hand-off file itself: without the company's lock
// it says the lock's warning, reads no partner and leaves the file as it was.
TEST_F(Dispatcher, PartnersLoopWithoutTheCompanysLockReadsAndWritesNothing) {
    AddPartners(1);
    Ctx().CitPitFlag = "1";
    launcher.passes = {{true, "KOWALSKI JAN", "0", 250.0}};
    std::ofstream(fs::path(y.param) / "Par_dll.XML") << "another copy's";
    held.reset();
    messages.Expect(MessageKind::WarningOk, CompanyLockedCaption("FIRMA"), CompanyLockedText("FIRMA", false));
    RunReportItem(208);
    EXPECT_TRUE(launcher.log.empty());
    std::ifstream file(fs::path(y.param) / "Par_dll.XML");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "another copy's");
}

TEST_F(Dispatcher, NoPartnersIsReported) {
    messages.Expect(MessageKind::InformationOk, "Uwaga !",
                    "Brak danych wspólników.\rW zakładce Firma  wybierz \"Wspólnicy\" i uzupełnij dane wspólników.");
    Ctx().ReportCode = 205;
    RunReport();
    EXPECT_TRUE(launcher.log.empty());
    EXPECT_FALSE(fs::exists(fs::path(y.param) / "Par_dll.XML"));
}

TEST_F(Dispatcher, CitItemsFollowTheCompanysTaxSetting) {
    // CIT-2 only for a CIT company.
    Ctx().CitPitFlag = "1";
    messages.Expect(MessageKind::WarningOk, "Uwaga !",
                    "Sprawdź ustawienia firmy.\rProcedura dostępna dla wybrania CIT jako rozliczenia");
    RunReportItem(202);

    // CIT-8 for a CIT company: the add-in of the year gets NrWDR 202.
    MakeCitCompany();
    std::ofstream(fs::path(y.program) / "Dekl125.dll") << "x";
    messages.ExpectContaining(MessageKind::InformationOk, "deklarację CIT-8 ");
    RunReportItem(208);
    EXPECT_EQ(Ctx().ReportCode, 202);
    EXPECT_EQ(started, (std::vector<std::string>{"Dekl125.exe"}));
    qz::data::ClientDataSet ds;
    ASSERT_TRUE(ReadHandOffFile(ds, y.param));
    EXPECT_EQ(ds.FieldByName("NrWDR").AsInteger(), 202);
    EXPECT_TRUE(launcher.log.empty());
}

// Every command that starts an add-in names the add-in's file when neither its
// library nor its program lies in the program folder, before it asks for a
// period, and leaves no flag file and starts nothing.
TEST_F(Dispatcher, AnAddInMissingFromTheProgramFolderIsNamedBeforeAnythingIsAsked) {
    qz::test::ScriptedDialogs dialogs;  // no period dialog is expected
    MakeCitCompany();
    const struct {
        const char* command;
        std::function<void()> run;
        const char* file;
    } cases[] = {
        {"Kalkulator odsetkowy", [] { RunSimpleAddIn(addin::InterestCalculator); }, "Odsetki.dll"},
        {"Amortyzacja", [] { RunSimpleAddIn(addin::Depreciation); }, "Amortyzacja.dll"},
        {"Wyposażenie", [] { RunSimpleAddIn(addin::Equipment); }, "Wyposazenie.dll"},
        {"170", [] { RunVatRegisterAddIn(10); }, "RejSprzedazy.dll"},
        {"160", [] { RunVatRegisterAddIn(20); }, "RejZakupu.dll"},
        {"165", [] { RunVatRegisterAddIn(25); }, "RejZakupu.dll"},
        {"VAT-7", [] { RunVat7AddIn(); }, "Dekl6.dll"},
        {"VAT-UE", [] { RunVatUEAddIn(); }, "Dekl61.dll"},
        {"VAT-27", [] { RunVat27AddIn(); }, "Dekl90.dll"},
        {"CIT-2", [] { RunReportItem(202); }, "Cit2.dll"},
        {"CIT-8", [] { RunReportItem(208); }, "Dekl125.dll"},
        {"BILANS", [] { RunReportItem(203); }, "Bilans203.dll"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.command);
        if (std::string(k.command) == "CIT-8") messages.ExpectContaining(MessageKind::InformationOk, "CIT-8 ");
        messages.Expect(MessageKind::WarningOk, "Uwaga !",
                        std::string("Brak dodatku ") + k.file + " w folderze programu:\r" + y.program +
                            "\r\rDodatek jest osobnym programem spoza systemu;\r"
                            "uruchamia się go tylko wtedy, gdy leży w folderze programu.");
        k.run();
        EXPECT_TRUE(messages.Verify());
        EXPECT_FALSE(fs::exists(fs::path(y.program) / AddInFlagFileName));
    }
    EXPECT_TRUE(started.empty());
}

}  // namespace

// --- The main window's commands ------------------------------------------------------

namespace {

TEST(DispatcherCommands, FrameCarriesThePrintMenuAndTheAddInTab) {
    qz::test::EnsureApplication();
    ResetContext();
    qz::test::TempFolder root;
    qz::os::Registry::SetFile((root / "registry.ini").string());
    Ctx().ProgramFolder = root.Str() + "/";
    TfrmMain frame(false);
    auto action = [&](const char* name) { return frame.findChild<QAction*>(name); };
    ASSERT_NE(action("Wydr125"), nullptr);
    EXPECT_TRUE(action("Wydr125")->isEnabled());
    // Forms of subsystems not in the program yet (the balance sheets' programs too).
    EXPECT_FALSE(action("Wydr203")->isEnabled());
    EXPECT_FALSE(action("Wydr127")->isEnabled());
    EXPECT_FALSE(action("Wydr154")->isEnabled());
    EXPECT_FALSE(action("SzablSprz")->isEnabled());
    {
        // With the journal choice and the posting templates in the program.
        struct Forms : Launcher {
            bool HasJournalChoice() const override { return true; }
            bool HasPostingTemplates() const override { return true; }
        } forms;
        SetLauncher(&forms);
        TfrmMain withForms(false);
        auto in = [&](const char* name) { return withForms.findChild<QAction*>(name); };
        EXPECT_TRUE(in("Wydr127")->isEnabled());
        EXPECT_TRUE(in("SzablSprz")->isEnabled());
        EXPECT_TRUE(in("SzablZak")->isEnabled());
        EXPECT_FALSE(in("Wydr203")->isEnabled());
        SetLauncher(nullptr);
    }

    std::vector<std::string> started;
    auto previous = qz::os::SetStartHook([&](const std::string& p, const std::vector<std::string>&,
                                             const std::string&) {
        started.push_back(p);
        return true;
    });
    qz::os::Registry::WriteString(ProgramsRegistryKey, "Kalkulator", "kcalc");
    frame.Command("RibBtnKalkulator")->trigger();
    qz::os::SetStartHook(previous);
    EXPECT_EQ(started, (std::vector<std::string>{"kcalc"}));
}

}  // namespace
