// Add-ins and suite programs: the launch protocol's states with its flag file
// and the library moved to its program name only while it starts, the
// declaration version table, Startprg.log for the suite programs, and the
// program names taken from the settings.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/AddIns.h"
#include "core/WorkingContext.h"
#include "platform/os/Launch.h"
#include "platform/os/Registry.h"
#include "support/ScriptedUi.h"
#include "support/TempFolder.h"

using namespace qz::core;
using qz::ui::MessageKind;
namespace fs = std::filesystem;

namespace {

// Binary mode keeps the carriage return and line feed of the flag files as written, so tests can
// compare them exactly. A file that cannot be opened reads as an empty string.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The temporary stream closes at the end of the statement, so the file is complete on disk before
// the code under test looks at it. An existing file is overwritten.
void Touch(const fs::path& path) { std::ofstream(path) << "x"; }

// Runs the launch code against an empty temporary program folder with no real process started. The
// start hook stands in for the operating system: it records each program and whether its library
// was present at that moment. Message boxes are answered from the script. The aliases below only
// group the tests under separate names.
class AddInFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ResetContext();
        // The settings live in a file of the temporary folder, so a program name written by one
        // test cannot reach another test or the machine's own settings.
        qz::os::Registry::SetFile((root / "registry.ini").string());
        WorkingContext& c = Ctx();
        c.ProgramFolder = root.Str() + "/";
        c.ParamFolderPath = c.ProgramFolder + "RQ/-PARAM-";
        // The hook captures this fixture, so the previous one is kept and put back in TearDown,
        // before the fixture is destroyed. Returning true reports a successful start.
        previous_ = qz::os::SetStartHook([this](const std::string& program, const std::vector<std::string>&,
                                                const std::string&) {
            started.push_back(program);
            // While the add-in starts it lies under its program name only.
            libraryDuringStart.push_back(fs::exists(fs::path(program).replace_extension(".dll")));
            return true;
        });
    }
    void TearDown() override { qz::os::SetStartHook(previous_); }

    fs::path P(const std::string& name) const { return root / name; }

    qz::test::TempFolder root;
    qz::test::ScriptedMessages messages;
    std::vector<std::string> started;
    std::vector<bool> libraryDuringStart;
    qz::os::StartHook previous_;
};

using AddInProtocol = AddInFixture;

// The library is renamed to the program name, started and renamed back, so Odsetki.exe exists only
// during the start. Afterwards the flag file stays behind, holding the parameter folder's path.
TEST_F(AddInProtocol, StartsTheProgramNameAndPutsTheLibraryBackLeavingTheFlag) {
    Touch(P("Odsetki.dll"));
    EXPECT_EQ(RunAddInProtocol(ConfiguredAddIn(addin::InterestCalculator), true), LaunchOutcome::Started);
    // Stops the test if nothing started, since the first elements of both records are read next.
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(fs::path(started[0]).filename(), "Odsetki.exe");
    EXPECT_FALSE(libraryDuringStart[0]);
    EXPECT_TRUE(fs::exists(P("Odsetki.dll")));
    EXPECT_FALSE(fs::exists(P("Odsetki.exe")));
    EXPECT_EQ(ReadFile(P("Wywolaj.log")), Ctx().ParamFolderPath + "\r\n");

    // A second click while the flag is there only removes it.
    EXPECT_EQ(RunAddInProtocol(ConfiguredAddIn(addin::InterestCalculator), true), LaunchOutcome::FlagRemoved);
    EXPECT_EQ(started.size(), 1u);
    EXPECT_FALSE(fs::exists(P("Wywolaj.log")));
    // The third starts again.
    EXPECT_EQ(RunAddInProtocol(ConfiguredAddIn(addin::InterestCalculator), true), LaunchOutcome::Started);
    EXPECT_EQ(started.size(), 2u);
}

TEST_F(AddInProtocol, ProgramLeftUnderItsProgramNameIsMovedBackAndNothingStarts) {
    // Only the program name exists, the state left when an earlier start ended before the rename
    // back.
    Touch(P("Dekl6.exe"));
    messages.Expect(MessageKind::WarningOk, "Uwaga !",
                    "Błąd przy zakończeniu poprzedniej instancji dodatku Dekl6.dll\rUruchom Dekl6.dll ponownie.\r\r"
                    "W razie niepowodzenia-skontaktuj się z autorem programu.");
    EXPECT_EQ(LaunchAddIn(6, "Dekl6.dll", "Dekl6.exe"), LaunchOutcome::PreviousRecovered);
    EXPECT_TRUE(started.empty());
    EXPECT_TRUE(fs::exists(P("Dekl6.dll")));
    EXPECT_FALSE(fs::exists(P("Dekl6.exe")));
    EXPECT_FALSE(fs::exists(P("Wywolaj.log")));
    // Recovery wrote no flag, so this call starts the add-in straight away. A flag left by the
    // first call would have made it end as FlagRemoved instead.
    EXPECT_EQ(LaunchAddIn(6, "Dekl6.dll", "Dekl6.exe"), LaunchOutcome::Started);
    EXPECT_EQ(started.size(), 1u);
}

TEST_F(AddInProtocol, BothNamesPresentRemovesTheProgramAndWarnsWithAFullStopForCommands) {
    // With both names present the library cannot simply take the program name. The copy under the
    // program name is deleted and the library kept, so the next attempt begins from the normal
    // state.
    Touch(P("Amortyzacja.dll"));
    Touch(P("Amortyzacja.exe"));
    messages.Expect(MessageKind::WarningOk, "Uwaga !",
                    "Błąd przy uruchomieniu dodatku Amortyzacja.dll.\rUruchom Amortyzacja.dll ponownie.\r\r"
                    "W razie niepowodzenia-skontaktuj się z autorem programu.");
    EXPECT_EQ(RunAddInProtocol(ConfiguredAddIn(addin::Depreciation), true), LaunchOutcome::StartFailed);
    EXPECT_TRUE(started.empty());
    EXPECT_TRUE(fs::exists(P("Amortyzacja.dll")));
    EXPECT_FALSE(fs::exists(P("Amortyzacja.exe")));
    EXPECT_FALSE(fs::exists(P("Wywolaj.log")));
}

TEST_F(AddInProtocol, MissingAddInIsNamedAndLeavesNoFlag) {
    // The message is matched only in part, enough to show that it names the missing library.
    messages.ExpectContaining(MessageKind::WarningOk, "Brak dodatku Wyposazenie.dll w folderze programu");
    EXPECT_EQ(RunAddInProtocol(ConfiguredAddIn(addin::Equipment), true), LaunchOutcome::Missing);
    EXPECT_TRUE(started.empty());
    EXPECT_FALSE(fs::exists(P("Wywolaj.log")));
}

TEST_F(AddInProtocol, FileNamesComeFromTheSettings) {
    // The setting holds a bare name without extension. Both file names are derived from it, the
    // library with .dll and the program with .exe.
    qz::os::Registry::WriteString(ProgramsRegistryKey, "Dekl35", "vat7k-2019");
    const AddInFiles f = DeclarationAddIn(35);
    EXPECT_EQ(f.library, "vat7k-2019.dll");
    EXPECT_EQ(f.program, "vat7k-2019.exe");
    // No setting is written for this one, so the default name built from the number applies.
    EXPECT_EQ(BalanceSheetAddIn(211).library, "Bilans211.dll");
}

// --- Version table ---------------------------------------------------------------

TEST(AddInVersions, DeclarationVersionByYearAndMonth) {
    // The code and notCovered are separate answers. VAT-27 for 2016 gives 0 and false, so nothing
    // is said; for 2021 it gives 0 and true, so a message is due. CIT-8 for 2019 gives 125 and
    // true, so a version exists but comes with a warning. The month matters within 2018: VAT-7 is
    // version 4 in June and 5 in July.
    struct Case {
        Declaration d;
        int year, month, code;
        bool notCovered;
    } cases[] = {
        {Declaration::Vat7, 2018, 6, 4, false},  {Declaration::Vat7, 2018, 7, 5, false},
        {Declaration::Vat7, 2019, 1, 6, false},  {Declaration::Vat7, 2017, 12, 4, false},
        {Declaration::Vat7, 2016, 1, 3, false},  {Declaration::Vat7, 2015, 1, 2, false},
        {Declaration::Vat7, 2010, 1, 1, false},  {Declaration::Vat7, 2020, 1, 0, true},
        {Declaration::Vat7, 2022, 1, 0, true},   {Declaration::Vat7K, 2018, 6, 33, false},
        {Declaration::Vat7K, 2018, 7, 34, false}, {Declaration::Vat7K, 2019, 3, 35, false},
        {Declaration::Vat7K, 2014, 3, 30, false}, {Declaration::Vat7K, 2021, 3, 0, true},
        {Declaration::VatUE, 2017, 1, 60, false}, {Declaration::VatUE, 2018, 1, 61, false},
        {Declaration::VatUE, 2020, 1, 61, false}, {Declaration::VatUE, 2021, 1, 0, true},
        {Declaration::Vat27, 2016, 1, 0, false},  {Declaration::Vat27, 2017, 1, 90, false},
        {Declaration::Vat27, 2020, 1, 90, false}, {Declaration::Vat27, 2021, 1, 0, true},
        {Declaration::Cit8, 2019, 1, 125, true},  {Declaration::Cit8, 2018, 1, 125, false},
        {Declaration::Cit8, 2017, 1, 124, false}, {Declaration::Cit8, 2014, 1, 121, false},
        {Declaration::Cit8, 2013, 1, 120, false}, {Declaration::Cit8, 2020, 1, 0, true},
        {Declaration::Cit8, 2021, 1, 0, true},
    };
    for (const Case& k : cases) {
        const VersionChoice v = ChooseDeclarationVersion(k.d, k.year, k.month);
        // The declaration and period are printed with each failure, because all rows of the table
        // share these two checks.
        EXPECT_EQ(v.code, k.code) << static_cast<int>(k.d) << " " << k.year << "-" << k.month;
        EXPECT_EQ(v.notCovered, k.notCovered) << static_cast<int>(k.d) << " " << k.year << "-" << k.month;
    }
}

using AddInDeclarations = AddInFixture;

TEST_F(AddInDeclarations, YearNotCoveredShowsTheMessageAndStartsNothing) {
    Ctx().CurrentYear = 2020;
    Ctx().CurrentYearText = "2020";
    Ctx().CurrentMonth = 1;
    // The add-in of an existing version is present, so nothing starting is due to the year and not
    // to a missing file.
    Touch(P("Dekl6.dll"));
    messages.Expect(MessageKind::InformationOk, "Uwaga !",
                    "Aktualna wersja programu obsługuje deklarację VAT-7 \rza rok : 2019  i lata wcześniejsze.\r\r"
                    "Nowa deklaracja za rok : 2020\rbędzie dostępna po aktualizacji programu w terminie póżniejszym.");
    // Zero means that no version was started, and the flag file must not appear either.
    EXPECT_EQ(LaunchDeclaration(Declaration::Vat7), 0);
    EXPECT_TRUE(started.empty());
    EXPECT_FALSE(fs::exists(P("Wywolaj.log")));
}

TEST_F(AddInDeclarations, Cit8In2019WarnsThenStartsVersion125) {
    Ctx().CurrentYear = 2019;
    Ctx().CurrentYearText = "2019";
    // The version code picks the file: 125 leads to Dekl125.dll, started as Dekl125.exe.
    Touch(P("Dekl125.dll"));
    messages.Expect(MessageKind::InformationOk, "Uwaga !",
                    "Aktualna wersja programu obsługuje deklarację CIT-8 \rza rok : 2018  i lata wcześniejsze.\r\r"
                    "Nowa deklaracja za rok : 2019\rbędzie dostępna po aktualizacji programu w terminie późniejszym."
                    "\r\rProgram umożliwia wczytanie danych za rok : 2019\rtylko w celu roboczego sprawdzenia danych "
                    "i wydruku deklaracji. ");
    // Unlike VAT-7 for 2020, the year has a version to fall back on, so the message is shown first
    // and the start still follows.
    EXPECT_EQ(LaunchDeclaration(Declaration::Cit8), 125);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(fs::path(started[0]).filename(), "Dekl125.exe");
}

TEST_F(AddInDeclarations, Vat27Before2017DoesNothingSilently) {
    Ctx().CurrentYear = 2016;
    Ctx().CurrentYearText = "2016";
    // The same zero as for a year not covered, but no message is scripted here, because the year
    // lies before the first version and not after the last.
    EXPECT_EQ(LaunchDeclaration(Declaration::Vat27), 0);
    EXPECT_TRUE(started.empty());
    EXPECT_FALSE(fs::exists(P("Wywolaj.log")));
}

// --- Suite programs -----------------------------------------------------------------

using SuitePrograms = AddInFixture;

TEST_F(SuitePrograms, WarehouseGetsStartprgLogNamingThisProgram) {
    // The name comes from the program's own table, so the test follows a change of file name
    // there.
    Touch(P(SuiteProgramFile(SuiteProgram::Warehouse)));
    messages.Expect(MessageKind::QuestionYesNo, "Uwaga !", "Czy uruchomić program VAROROR ?", true);
    EXPECT_EQ(StartSuiteProgram(SuiteProgram::Warehouse), SuiteOutcome::Started);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(fs::path(started[0]).filename(), SuiteProgramFile(SuiteProgram::Warehouse));
    // The started program finds the caller's file name in this file, on one line ended by a
    // carriage return and line feed.
    EXPECT_EQ(ReadFile(P("Startprg.log")), "QZ100.exe\r\n");
}

TEST_F(SuitePrograms, LeftoverStartprgLogIsDeletedReportedAndNothingStarts) {
    Touch(P(SuiteProgramFile(SuiteProgram::Warehouse)));
    Touch(P("Startprg.log"));
    // The question comes before the check for a leftover file, so it needs an answer even though
    // nothing will start.
    messages.AnswerYes();
    messages.Expect(MessageKind::WarningOk, "Uwaga !",
                    "Błąd.\r\rProgram usunął zapis w pliku,\rktóry uniemożliwiał uruchomienie Varoror.\r\rBłędny zapis "
                    "mógł powstać po nieprawidłowym zakończeniu \rpoprzednich uruchomień innych modułów. \r\rPonownie "
                    "uruchom dodatek Varoror.");
    EXPECT_EQ(StartSuiteProgram(SuiteProgram::Warehouse), SuiteOutcome::FlagRemoved);
    EXPECT_TRUE(started.empty());
    // Deleting the leftover is what lets the next attempt start. If it stayed, every later attempt
    // would end the same way.
    EXPECT_FALSE(fs::exists(P("Startprg.log")));
}

TEST_F(SuitePrograms, MissingProgramDeclinedQuestionAndNonAdministrator) {
    // No program file is created in this test. That is noticed only after the question is answered
    // with yes, and no flag is left for a program that never ran.
    messages.AnswerYes();
    messages.Expect(MessageKind::WarningOk, "Uwaga !",
                    "Błąd.\rBrak programu VAROROR.exe\r\rSkontaktuj się z autorem programu.");
    EXPECT_EQ(StartSuiteProgram(SuiteProgram::Warehouse), SuiteOutcome::Missing);
    EXPECT_FALSE(fs::exists(P("Startprg.log")));

    // The invoicing program is missing too, yet no message about it is scripted: a declined
    // question ends the call before the file is looked for.
    messages.AnswerNo();
    EXPECT_EQ(StartSuiteProgram(SuiteProgram::Invoicing), SuiteOutcome::Declined);

    // No answer to the question is scripted from here on, because an operator who is not the
    // administrator is refused before being asked.
    Ctx().OperatorCode = "01";
    messages.ExpectContaining(MessageKind::WarningOk, "Opcja dostępna tylko dla Administratora.");
    EXPECT_EQ(StartSuiteProgram(SuiteProgram::RevenueBook), SuiteOutcome::NotAdministrator);
    EXPECT_TRUE(started.empty());
}

TEST_F(SuitePrograms, CashProgramGetsNoFlagAndCalculatorStartsByName) {
    Touch(P(SuiteProgramFile(SuiteProgram::Cash)));
    // The question uses the name KP/KW, not the name of the file.
    messages.Expect(MessageKind::QuestionYesNo, "Uwaga !", "Czy uruchomić program KP/KW ?", true);
    EXPECT_EQ(StartSuiteProgram(SuiteProgram::Cash), SuiteOutcome::Started);
    // The cash program is started without the flag file that the warehouse program receives.
    EXPECT_FALSE(fs::exists(P("Startprg.log")));
    qz::os::Registry::WriteString(ProgramsRegistryKey, "Kalkulator", "kcalc");
    StartCalculator();
    ASSERT_EQ(started.size(), 2u);
    // The calculator's name reaches the start call exactly as set, with no folder or extension
    // added, and without a question first.
    EXPECT_EQ(started[1], "kcalc");
}

}  // namespace
