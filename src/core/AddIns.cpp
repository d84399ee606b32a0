/*
 * Starts other programs from the program folder and decides beforehand whether they may start. An
 * add-in command writes its data with WriteAddInParameters and then runs RunAddInProtocol;
 * declarations also pass through ChooseDeclarationVersion, which maps the year and month to an
 * add-in code. Suite programs take a separate path in StartSuiteProgram. Add-ins and suite
 * programs other than cash leave a flag file before they start, and a flag found on entry is
 * removed and ends that attempt, so the operator has to ask again. File names come from the
 * registry with built-in defaults, and the folder, year and operator from the working context.
 */
#include "core/AddIns.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "core/CompanyYear.h"
#include "core/HandOff.h"
#include "core/RangeDialogs.h"
#include "core/WorkingContext.h"
#include "platform/os/Launch.h"
#include "platform/os/Paths.h"
#include "platform/os/Registry.h"
#include "platform/os/TextFile.h"

namespace qz::core {

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

// A program's own file name on this platform.
std::string ExecutableName(const std::string& base) { return kWindows ? base + ".exe" : base; }

std::string ProgramPath(const std::string& name) { return qz::os::JoinPath(Ctx().ProgramFolder, name); }

// The error_code overload keeps a bad path from throwing. A missing or unreadable path counts as
// no file, and so does a directory.
bool FileExists(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

void RemoveFile(const std::string& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

bool MoveFile(const std::string& from, const std::string& to) {
    std::error_code ec;
    if (FileExists(to)) return false;  // a move never overwrites another file
    // A missing source or a failed rename also ends in false rather than an exception, so callers
    // have a single result to test.
    fs::rename(from, to, ec);
    return !ec;
}

const char* kContactAuthor = "W razie niepowodzenia-skontaktuj się z autorem programu.";

}  // namespace

// --- Add-in files ---------------------------------------------------------------

AddInFiles ConfiguredAddIn(const std::string& role) {
    const std::string base = qz::os::Registry::ReadString(ProgramsRegistryKey, role, role);
    return {base + ".dll", base + ".exe"};
}

AddInFiles DeclarationAddIn(int code) { return ConfiguredAddIn("Dekl" + std::to_string(code)); }

AddInFiles BalanceSheetAddIn(int reportCode) { return ConfiguredAddIn("Bilans" + std::to_string(reportCode)); }

// --- Launch protocol ------------------------------------------------------------

bool AddInPresent(const AddInFiles& files) {
    // The program name alone counts as present too, because RunAddInProtocol can restore the
    // library from it.
    if (FileExists(ProgramPath(files.library)) || FileExists(ProgramPath(files.program))) return true;
    ShowWarning("Uwaga !", MissingAddInText(files));
    return false;
}

std::string MissingAddInText(const AddInFiles& files) {
    return "Brak dodatku " + files.library + " w folderze programu:\r" + Ctx().ProgramFolder +
           "\r\rDodatek jest osobnym programem spoza systemu;\r"
           "uruchamia się go tylko wtedy, gdy leży w folderze programu.";
}

LaunchOutcome RunAddInProtocol(const AddInFiles& files, bool fullStop) {
    const WorkingContext& c = Ctx();
    // An add-in that is not installed is told by name, and no flag is written
    // that would block its first start once it is installed.
    if (!AddInPresent(files)) return LaunchOutcome::Missing;
    const std::string flag = ProgramPath(AddInFlagFileName);
    // A flag left by the previous start (or by one still running) blocks this
    // start once and is removed.
    if (FileExists(flag)) {
        RemoveFile(flag);
        return LaunchOutcome::FlagRemoved;
    }
    // Written before the library is moved, so the flag with the parameter folder's path is already
    // on disk when the add-in starts. A failed write throws while both add-in files are still
    // untouched.
    if (!qz::os::WriteLines(flag, {c.ParamFolderPath}, qz::os::Encoding::Cp1250))
        throw std::runtime_error("Nie można zapisać pliku " + flag);

    const std::string library = ProgramPath(files.library);
    const std::string program = ProgramPath(files.program);
    const std::string name = files.library + (fullStop ? "." : "");
    const std::string again = "\rUruchom " + files.library + " ponownie.\r\r" + kContactAuthor;

    if (FileExists(library)) {
        // MoveFile refuses an existing target, so a leftover program file beside the library also
        // ends in the failure branch below.
        if (MoveFile(library, program)) {
            qz::os::StartDetached(program, {}, c.ProgramFolder);
            // The add-in is not waited for. If the move back fails, the file keeps its program
            // name, and a later run that gets past the flag recovers it in the branch for a lone
            // program file.
            if (!MoveFile(program, library)) throw std::runtime_error("Błąd przy zakończeniu dodatku " + files.library);
            return LaunchOutcome::Started;
        }
        // Clears a leftover program file so that the next try can move the library. The flag goes
        // as well, or it would use up that next try.
        if (FileExists(program)) RemoveFile(program);
        RemoveFile(flag);
        ShowWarning("Uwaga !", "Błąd przy uruchomieniu dodatku " + name + again);
        return LaunchOutcome::StartFailed;
    }
    if (FileExists(program)) {
        ShowWarning("Uwaga !", "Błąd przy zakończeniu poprzedniej instancji dodatku " + name + again);
        // Removed before the move, so that a failed move, which throws, leaves no flag behind to
        // block the next start.
        RemoveFile(flag);
        if (!MoveFile(program, library))
            throw std::runtime_error("Błędne zakończenie poprzedniej instancji dodatku " + files.library + again);
        return LaunchOutcome::PreviousRecovered;
    }
    return LaunchOutcome::Missing;  // both files went away while it was starting
}

LaunchOutcome LaunchAddIn(int code, const std::string& library, const std::string& program) {
    (void)code;  // the files already name the version
    return RunAddInProtocol({library, program}, false);
}

// --- Declaration versions ---------------------------------------------------------

VersionChoice ChooseDeclarationVersion(Declaration d, int year, int month) {
    switch (d) {
        case Declaration::Vat7:
        case Declaration::Vat7K: {
            // The VAT-7K codes lie 29 above those of VAT-7: code 1 becomes 30, and code 6 for 2019
            // becomes 35.
            const int base = d == Declaration::Vat7 ? 0 : 29;
            if (year >= 2020) return {0, true};
            int code = 1;
            // The order of these tests matters. June 2018 fails the month test and falls through
            // to the test for 2017 and later, giving 4, while July 2018 gives 5. Years before 2015
            // keep code 1.
            if (year == 2019) code = 6;
            else if (year == 2018 && month >= 7) code = 5;
            else if (year >= 2017) code = 4;
            else if (year == 2016) code = 3;
            else if (year == 2015) code = 2;
            return {code + base, false};
        }
        case Declaration::VatUE:
            if (year > 2020) return {0, true};
            return {year >= 2018 ? 61 : 60, false};
        case Declaration::Vat27:
            if (year > 2020) return {0, true};
            // Before 2017 the result is code 0 without the message, so LaunchDeclaration returns
            // silently and starts nothing.
            return {year >= 2017 ? 90 : 0, false};
        case Declaration::Cit8:
            if (year >= 2020) return {0, true};
            // The one case that both shows the message and starts an add-in: 2019 uses the 2018
            // code, 125. It must be tested before the formula below, which would give 126.
            if (year == 2019) return {125, true};
            if (year == 2018) return {125, false};
            if (year < 2014) return {120, false};
            // The years 2014 to 2017 count up from 121 to 124; 2016, for example, gives 120 + 3 =
            // 123.
            return {120 + (year - 2013), false};
    }
    return {};
}

std::string NotCoveredText(Declaration d, int year, const std::string& yearText) {
    const char* form = "";
    switch (d) {
        case Declaration::Vat7: form = "VAT-7 "; break;
        case Declaration::Vat7K: form = "VAT-7K "; break;
        case Declaration::VatUE: form = "VAT-UE "; break;
        case Declaration::Vat27: form = "VAT-27 "; break;
        case Declaration::Cit8: form = "CIT-8 "; break;
    }
    std::string text = std::string("Aktualna wersja programu obsługuje deklarację ") + form + "\rza rok : " +
                       std::to_string(year - 1) + "  i lata wcześniejsze.\r\rNowa deklaracja za rok : " + yearText +
                       "\r";
    if (d == Declaration::Cit8 && year == 2019)
        text += "będzie dostępna po aktualizacji programu w terminie późniejszym.\r\r"
                "Program umożliwia wczytanie danych za rok : " + yearText +
                "\rtylko w celu roboczego sprawdzenia danych i wydruku deklaracji. ";
    else
        text += "będzie dostępna po aktualizacji programu w terminie póżniejszym.";
    return text;
}

int LaunchDeclaration(Declaration d) {
    const WorkingContext& c = Ctx();
    const VersionChoice v = ChooseDeclarationVersion(d, c.CurrentYear, c.CurrentMonth);
    if (v.notCovered) ShowInformation("Uwaga !", NotCoveredText(d, c.CurrentYear, c.CurrentYearText));
    if (v.code == 0) return 0;
    const AddInFiles files = DeclarationAddIn(v.code);
    // Only a missing add-in turns into 0. After a removed flag, a failed start or a recovery the
    // version code is returned as well.
    return LaunchAddIn(v.code, files.library, files.program) == LaunchOutcome::Missing ? 0 : v.code;
}

// --- Suite programs --------------------------------------------------------------

namespace {

// The members point at string literals, so the struct can be copied and returned by value without
// owning anything.
struct SuiteInfo {
    const char* setting;  // value name under ProgramsRegistryKey
    const char* base;     // default file name without ".exe"
    const char* title;    // in the question and the missing-program warning
    const char* name;     // in the flag warning
};

SuiteInfo Info(SuiteProgram p) {
    switch (p) {
        case SuiteProgram::Warehouse: return {"Varoror", "varoror", "VAROROR", "Varoror"};
        case SuiteProgram::Invoicing: return {"Faktury", "faktury", "FAKTURY", "Faktury"};
        case SuiteProgram::RevenueBook: return {"Kpir", "kpir", "KPiR", "KPiR"};
        case SuiteProgram::LumpSum: return {"Ryczalt", "ryczalt", "RYCZAŁT", "Ryczałt"};
        case SuiteProgram::Cash: return {"Kasa", "kasa", "KP/KW", "KP/KW"};
    }
    return {"", "", "", ""};
}

}  // namespace

std::string SuiteProgramFile(SuiteProgram p) {
    const SuiteInfo i = Info(p);
    // Only the default passes through ExecutableName. A configured value is used as it stands, so
    // it must carry its own extension.
    return qz::os::Registry::ReadString(ProgramsRegistryKey, i.setting, ExecutableName(i.base));
}

std::string SuiteProgramTitle(SuiteProgram p) { return Info(p).title; }

SuiteOutcome StartSuiteProgram(SuiteProgram p) {
    const WorkingContext& c = Ctx();
    const SuiteInfo i = Info(p);
    const std::string title = i.title;
    // Checked before the question, so an operator other than 00 is not asked about a program that
    // would then be refused.
    if ((p == SuiteProgram::RevenueBook || p == SuiteProgram::LumpSum) && c.OperatorCode != "00") {
        ShowWarning("Uwaga !",
                    "Opcja dostępna tylko dla Administratora.\r\rZakończ program i ponownie uruchom\r"
                    "logując się jako Administrator systemu - kod 00.\r\rNastępnie uruchom program " + title + ".");
        return SuiteOutcome::NotAdministrator;
    }
    if (!AskQuestion("Uwaga !", "Czy uruchomić program " + title + " ?")) return SuiteOutcome::Declined;

    // The search runs here, but outside the cash branch its result is tested after the flag: with
    // both a leftover flag and a missing program, the flag is removed and reported first.
    const std::string found = qz::os::FindFileNoCase(c.ProgramFolder, SuiteProgramFile(p));
    // The cash program uses no flag file, so it is dealt with before the flag is looked at, and a
    // flag left by another program stays in place.
    if (p == SuiteProgram::Cash) {
        if (found.empty()) {
            ShowWarning("Uwaga !", "Błąd.\rBrak programu " + title + ".\r\rSkontaktuj się z autorem programu.");
            return SuiteOutcome::Missing;
        }
        qz::os::StartDetached(found, {}, c.ProgramFolder);
        return SuiteOutcome::Started;
    }

    const std::string flag = ProgramPath(SuiteFlagFileName);
    if (FileExists(flag)) {
        RemoveFile(flag);
        ShowWarning("Uwaga !", std::string("Błąd.\r\rProgram usunął zapis w pliku,\rktóry uniemożliwiał uruchomienie ") +
                                   i.name + ".\r\rBłędny zapis mógł powstać po nieprawidłowym zakończeniu \r"
                                   "poprzednich uruchomień innych modułów. \r\rPonownie uruchom dodatek " + i.name + ".");
        return SuiteOutcome::FlagRemoved;
    }
    if (found.empty()) {
        // No flag is left for a program that is not there: it would only block
        // the first start after the program has been installed.
        ShowWarning("Uwaga !", "Błąd.\rBrak programu " + title + ".exe\r\rSkontaktuj się z autorem programu.");
        return SuiteOutcome::Missing;
    }
    // The flag has to be on disk before the process starts. If it cannot be written, the exception
    // keeps the program from starting without it.
    if (!qz::os::WriteLines(flag, {SuiteCallerName}, qz::os::Encoding::Cp1250))
        throw std::runtime_error("Nie można zapisać pliku " + flag);
    qz::os::StartDetached(found, {}, c.ProgramFolder);
    return SuiteOutcome::Started;
}

std::string CalculatorProgram() {
    return qz::os::Registry::ReadString(ProgramsRegistryKey, "Kalkulator",
                                        kWindows ? "calc.exe" : "gnome-calculator");
}

void StartCalculator() { qz::os::StartDetached(CalculatorProgram()); }

// --- Add-in commands ---------------------------------------------------------------

bool RunSimpleAddIn(const char* role) {
    // Asked before anything is written, so a missing add-in ends the command with the hand-off
    // data untouched. RunAddInProtocol asks again because the declaration launch reaches it
    // without this check.
    if (!AddInPresent(ConfiguredAddIn(role))) return false;
    if (!WriteAddInParameters()) return false;
    RunAddInProtocol(ConfiguredAddIn(role), true);
    return true;
}

bool RunVatRegisterAddIn(int group) {
    WorkingContext& c = Ctx();
    // The period is asked only for a register that can be started.
    if (!AddInPresent(ConfiguredAddIn(group == 10 ? addin::VatSalesRegister : addin::VatPurchaseRegister)))
        return false;
    // Nor for a company whose lock this program does not hold: the hand-off file
    // would be refused after the period.
    if (!LoadedCompanyLockHeld(true)) return false;
    if (group == 10) {
        ShowDateRangeDialog("Rejestr sprzedaży za okres Od ... Do", 0, false);
        if (!c.DialogConfirmed) return false;
        c.AddInRegisterGroup = 10;
    } else {
        // Purchases store the group before the dialog opens, so it stays in the context even when
        // the period is cancelled; sales store it after the confirmation.
        c.AddInRegisterGroup = group;
        ShowDateRangeDialog(group == 25 ? "Rejestr zakupu środków trwałych za okres Od..Do:"
                                        : "Rejestr zakupu za okres Od ... Do",
                            0, false);
        if (!c.DialogConfirmed) return false;
    }
    if (!WriteAddInParameters()) return false;
    RunAddInProtocol(ConfiguredAddIn(group == 10 ? addin::VatSalesRegister : addin::VatPurchaseRegister), true);
    return true;
}

void RunVat7AddIn() {
    WorkingContext& c = Ctx();
    const bool quarterly = c.QuarterlyVat == 1;
    // Set before WriteAddInParameters is called. A QuarterlyVat of 1 gives 208 and later VAT-7K;
    // any other value counts as monthly and gives 207 and VAT-7.
    c.ReportCode = quarterly ? 208 : 207;
    if (!WriteAddInParameters()) return;
    LaunchDeclaration(quarterly ? Declaration::Vat7K : Declaration::Vat7);
}

void RunVatUEAddIn() {
    // A refused write ends the command before a version is chosen, so the message about an
    // uncovered year is not shown either.
    if (!WriteAddInParameters()) return;
    LaunchDeclaration(Declaration::VatUE);
}

void RunVat27AddIn() {
    if (!WriteAddInParameters()) return;
    LaunchDeclaration(Declaration::Vat27);
}

}  // namespace qz::core
