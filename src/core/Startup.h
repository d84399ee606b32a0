#pragma once
// Start-up and shutdown of the bookkeeping program: the system's short-date
// layout, the one-line text files, the company lock Open.log, the start file
// Start_firmyQZ.XML, the two errors that end the program at start-up, the
// services of the companies subsystem that the start-up calls, and the
// start-up and shutdown roads themselves (the main window calls them from its
// creation and close handlers).
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

class QDate;

namespace qz::core {

class MainWindowPort;

// --- Short date ------------------------------------------------------------------
// The layout read from today's date as the system writes it (S): when the 5th
// character is a digit the date begins with the day and the separator is the 3rd
// character, else it begins with the year and the separator is the 5th.
struct ShortDateLayout {
    bool yearFirst = true;
    std::string separator;   // the separator found
    bool supported = true;   // "-" or "."
};
ShortDateLayout DetectShortDate(const std::string& systemDate);
// Today's date as the system writes its short dates (Qt's default locale; tests
// set it with QLocale::setDefault).
std::string SystemShortDate(const QDate& day);
// The warning text shown for a layout whose separator is neither "-" nor ".".
std::string DateFormatWarningText(const std::string& systemDate);
inline constexpr const char* kDateFormatWarningCaption = "Uwaga błędny format daty !";
// Sets TodayIso, CurrentYear, CurrentYearText, CurrentMonth, DocumentDate,
// DateOrderIsYmd, DateSeparator, PrintDate and PrintDateValue from today's date
// and the system's short date S; shows the warning for an unusable separator.
void TakeToday(const QDate& today, const std::string& systemDate);

// --- Text files ---------------------------------------------------------------------
// Creates or truncates the file and writes the line and a line break (in the
// system's 8-bit code page). The file is rewritten in place, so an operating-
// system lock held on it stays valid. Throws std::runtime_error on failure.
void WriteTextFileLine(const std::string& path, const std::string& line);
// The first line of a text file (without the line break); nothing when the file
// cannot be read.
std::optional<std::string> ReadFirstLine(const std::string& path);

// --- Company lock ---------------------------------------------------------------------
// Open.log in the company's WSPOLNY folder: "CLOSE", or the day the company was
// opened. While a program has the year open it also holds an operating-system
// lock on the file, so a second copy is refused on any day; a date written by a
// run that no longer holds the lock (a crash) counts as stale.
// The warehouse program keeps its lock in the same folder as "Openmag.log".
std::string LockFilePath(const std::string& companyDataPath, const std::string& lockFileName = "Open.log");

enum class LockStatus {
    Missing,  // no lock file: free
    Closed,   // "CLOSE": free
    Stale,    // a date or text from a run that no longer holds the file: free
    Held,     // a running program holds the file: locked
};
struct LockCheck {
    LockStatus status = LockStatus::Missing;
    std::string firstLine;
    bool Locked() const { return status == LockStatus::Held; }
};
// The warning shown for a company open in another program (at start-up it also
// says that the starter company is loaded instead).
std::string CompanyLockedCaption(const std::string& symbol);
std::string CompanyLockedText(const std::string& symbol, bool atStart);
// Reads the lock file; nothing is written.
LockCheck CheckCompanyLock(const std::string& lockPath);
// True while some open file description (any process) holds the lock on the file.
bool LockFileHeld(const std::string& lockPath);
// The check of a company chosen in a change of company: true when another running
// program holds its lock file. The file is written with "CLOSE" where it is
// missing; one that cannot be made (a folder or medium this program may not
// write) is held by no one, and the taking of the lock then refuses the company
// and says why. This program's own lock never counts against it.
bool LockHeldElsewhere(const std::string& lockPath);

// The lock of the company year this program has open (one per process).
// Acquire takes the operating-system lock and writes today's date; Release
// writes "CLOSE" and lets go. Acquire fails (false, nothing written) when another
// running program holds the file.
class CompanyLock {
public:
    static bool Acquire(const std::string& lockPath, const std::string& todayIso);
    // Writes the line into the held file (or, when nothing is held, an ordinary
    // rewrite of the file).
    static void Write(const std::string& lockPath, const std::string& line);
    static void Release(const std::string& lockPath);
    static bool Holding();
    static std::string HeldPath();
    // True while this program holds the lock of that very file (the same file on
    // disk, whatever the spelling of its path).
    static bool Holds(const std::string& lockPath);
};
// True when this program holds the company's lock; otherwise the lock's warning
// for `symbol` is shown and false returned. Whatever rewrites a company's tables
// asks this first: a company another program works in (or one whose lock this
// program could not take) is left as it is.
bool CompanyLockHeldHere(const std::string& lockPath, const std::string& symbol);
// What a save of the year does with the company's lock: let it go (the end of
// the work), or keep it for a tool that works on the saved tables (a rebuild, an
// archive copy) and lets it go, or reopens the year, after.
enum class LockAfterSave { Release, Keep };
// Writes "CLOSE" into the held lock (a failure is said) and lets it go.
void ReleaseCompanyLock(const std::string& lockPath);

// --- Start file -------------------------------------------------------------------------
inline constexpr const char* kStartFileName = "Start_firmyQZ.XML";
struct StartRecord {
    int rok = 0;             // ROK
    int nrmc = 0;            // NRMC
    std::string sciezkaBaz;  // SCIEZKABAZ
    std::string symbolu;     // SYMBOLU
};
// Reads the first record; nothing when the file is missing or cannot be read.
std::optional<StartRecord> ReadStartFile(const std::string& path);
// Writes the one-record XML data packet (UTF-8). Throws on failure.
void WriteStartFile(const std::string& path, const StartRecord& record);

// --- Errors that end the start-up -------------------------------------------------------
// The database engine's probe failed.
class EKoniec : public std::runtime_error {
public:
    EKoniec() : std::runtime_error("Zakończ program") {}
};
// The operator cancelled the login, the company list or the period dialog.
class EZakoncz : public std::runtime_error {
public:
    EZakoncz() : std::runtime_error("Zakończ program") {}
};

// The program-wide handler of uncaught errors: the standard error box first,
// then, for the two start-up errors, the program's own box. Returns true when
// the program must end. `startupHint` are lines a program adds to the engine
// failure's box before its closing advice (each line, then an empty line).
bool HandleApplicationException(const std::exception& error, const std::vector<std::string>& startupHint = {});

// --- Services of the companies subsystem -----------------------------------------------
// The start-up, the shutdown and the change of company call the companies
// subsystem's forms through this interface; the program's main() installs the
// implementation. Each call reads and writes the working context as the form does.
class StartupServices {
public:
    virtual ~StartupServices() = default;
    // Installs the shipped data into the data root's system folder when missing.
    virtual void InstallSystemData() {}
    // The login dialog TOPaswH (sets OperatorCode, DialogConfirmed).
    virtual void Login() = 0;
    // TOUzytkH created once without being shown (brings an old company list to the
    // current layout).
    virtual void PrepareCompanyList() = 0;
    // TOUzytkH shown modally (CurrentCompanySymbol, CompanyDataPath, CompanyCaption,
    // DialogConfirmed).
    virtual void PickCompany() = 0;
    // The period dialog TORokH (CurrentYear, CurrentMonth ..., DialogConfirmed).
    virtual void PickPeriod() = 0;
    // The year-folder preparation TORokTransH.
    virtual void PrepareYear() = 0;
    // The archive copy TOidxArchH.
    virtual void ArchiveYear() = 0;
};
void SetStartupServices(StartupServices* services);
StartupServices& Services();  // throws std::logic_error when none is installed

// --- The roads ----------------------------------------------------------------------------
// The start-up of the main window's creation, after the window has installed the
// error handler and put on its skin: today's date and the short date, folders,
// the engine probe, the start file, the login, the company (with its lock), the
// period, the year preparation and the opening of the year. Throws EKoniec or
// EZakoncz to end the program.
void ProgramStartup(MainWindowPort& window, const QDate& today, const std::string& systemDate);
// The window caption of the open company year.
std::string MainWindowCaption();
// The exit question; true when the operator answers Yes (DataEventsEnabled is then cleared).
bool ConfirmExit();
// The shutdown of the main window's close: the start file, the saving of the
// year and the archive offer, the company's lock held from the save to the end
// of the archive copy. A company whose lock this program does not hold is not
// offered for the archive.
void ProgramShutdown(MainWindowPort& window);

}  // namespace qz::core
