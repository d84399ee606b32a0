#pragma once
// Starting the other programs of the suite from the bookkeeping program.
//
// - Add-ins lie in the program folder under a library name (".dll"); the launch
//   protocol writes the one-line flag file "Wywolaj.log", moves the library to its
//   program name (".exe"), starts it without waiting and moves it back at once.
//   Declarations come in one add-in per form version, chosen by the fiscal year.
// - The suite's separate programs (warehouse, invoicing, revenue book, lump-sum
//   register) get the one-line "Startprg.log" naming this program; the cash
//   program gets nothing.
// - The calculator is started by name.
//
// Which file each role uses is a setting: the registry stand-in's key
// "\Software\QZtek\Programy\" holds one value per role (the value name is the
// role's default base name, e.g. "Dekl6"), whose text replaces the default
// base name. An add-in's library is base + ".dll" and its program base + ".exe";
// a suite program's value is its whole file name.
#include <optional>
#include <string>

namespace qz::core {

inline constexpr const char* AddInFlagFileName = "Wywolaj.log";
inline constexpr const char* SuiteFlagFileName = "Startprg.log";
// The line Startprg.log carries: this program's file name as the suite knows it.
inline constexpr const char* SuiteCallerName = "QZ100.exe";
// The registry key of the program names.
inline constexpr const char* ProgramsRegistryKey = "\\Software\\QZtek\\Programy\\";

// --- Add-in files ---------------------------------------------------------------

struct AddInFiles {
    std::string library;  // "Dekl6.dll"
    std::string program;  // "Dekl6.exe"
};
// The files of an add-in role by its default base name, as configured.
AddInFiles ConfiguredAddIn(const std::string& role);
// The declaration add-in of a version code (1..6, 30..35, 60, 61, 90, 120..125): role "Dekl" + code.
AddInFiles DeclarationAddIn(int code);

// Roles of the add-ins that are not declarations.
namespace addin {
inline constexpr const char* InterestCalculator = "Odsetki";
inline constexpr const char* Depreciation = "Amortyzacja";
inline constexpr const char* Equipment = "Wyposazenie";
inline constexpr const char* VatSalesRegister = "RejSprzedazy";
inline constexpr const char* VatPurchaseRegister = "RejZakupu";
inline constexpr const char* Cit2 = "Cit2";
}  // namespace addin
// The balance-sheet add-in of a report code (203, 204, 206, 211, 214, 217): "Bilans" + code.
AddInFiles BalanceSheetAddIn(int reportCode);

// --- Launch protocol ------------------------------------------------------------

enum class LaunchOutcome {
    FlagRemoved,        // Wywolaj.log was there: deleted, nothing else
    Started,            // the add-in was started and its library is back
    StartFailed,        // the move to the program name failed (warning shown)
    PreviousRecovered,  // only the program name was there: warned, moved back, nothing started
    Missing,            // neither file: nothing started, the missing file named
};

// True when the add-in's library or its program lies in the program folder;
// otherwise the operator is told which file is missing and false is returned.
// The commands ask it before they ask for a period or write their files.
bool AddInPresent(const AddInFiles& files);
// The warning for an add-in missing from the program folder.
std::string MissingAddInText(const AddInFiles& files);

// Runs the launch protocol for one add-in in the program folder (`ProgramFolder`
// of the working context); an add-in with neither file there is told
// (AddInPresent) and leaves no flag. `fullStop`: the warnings put a full stop after the
// library name (the add-in commands); the declaration launch has none.
// Throws std::runtime_error when a library cannot be moved back to its name
// ("Błąd przy zakończeniu dodatku ...", "Błędne zakończenie poprzedniej instancji
// dodatku ..."): the program's error handler shows it.
LaunchOutcome RunAddInProtocol(const AddInFiles& files, bool fullStop);

// The declaration launch: RunAddInProtocol without the full stop.
LaunchOutcome LaunchAddIn(int code, const std::string& library, const std::string& program);

// --- Declaration versions ---------------------------------------------------------

enum class Declaration { Vat7, Vat7K, VatUE, Vat27, Cit8 };

struct VersionChoice {
    int code = 0;          // add-in code to start; 0 = nothing
    bool notCovered = false;  // the "not covered yet" message is shown first
};
// The version of a declaration for the fiscal year (and settlement month).
VersionChoice ChooseDeclarationVersion(Declaration d, int year, int month);
// The information text for a year the declarations do not cover yet (CIT-8 in
// 2019 gets the variant that lets its data be read for checking).
std::string NotCoveredText(Declaration d, int year, const std::string& yearText);

// Shows the message when needed and launches the chosen version; returns the
// code started (0 when none).
int LaunchDeclaration(Declaration d);

// --- Suite programs --------------------------------------------------------------

enum class SuiteProgram { Warehouse, Invoicing, RevenueBook, LumpSum, Cash };
// The configured file name of a suite program (lookup in the program folder ignores case).
std::string SuiteProgramFile(SuiteProgram p);
// The name the messages give the program ("VAROROR", "KP/KW" ...).
std::string SuiteProgramTitle(SuiteProgram p);

enum class SuiteOutcome { NotAdministrator, Declined, FlagRemoved, Started, Missing };
// Asks, checks the flag file and starts the program (see the file comment).
SuiteOutcome StartSuiteProgram(SuiteProgram p);

// The calculator: started by its configured name; the result is ignored.
std::string CalculatorProgram();
void StartCalculator();

// --- Add-in commands of the main window ---------------------------------------------
// Each writes the hand-off file (and asks for the period where the command does)
// and runs the launch protocol; true when the protocol ran (the caller then
// restores the document list as the command does).
bool RunSimpleAddIn(const char* role);  // interest calculator, depreciation, equipment
bool RunVatRegisterAddIn(int group);    // 10 sales, 20 purchases, 25 fixed-asset purchases
void RunVat7AddIn();
void RunVatUEAddIn();
void RunVat27AddIn();

}  // namespace qz::core
