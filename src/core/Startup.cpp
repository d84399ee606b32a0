/*
 * Takes the program from launch to an open company year and back to exit, with the helpers for
 * short dates, one-line text files, the company lock, the start file and fatal errors.
 * ProgramStartup fills the working context step by step, and later steps read what earlier ones
 * stored there, so their order matters. The lock is an flock on a file in the company's WSPOLNY
 * folder; one process-wide record keeps its descriptor, so this program holds at most one company
 * at a time. SetStartupServices must run before ProgramStartup, which reaches its dialogs and the
 * year preparation through Services().
 */
#include "core/Startup.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <QDate>
#include <QLocale>
#include <QRegularExpression>

#include "core/CompanyYear.h"
#include "core/RangeDialogs.h"
#include "core/SharedProcedures.h"
#include "core/StartupSteps.h"
#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "platform/data/ClientDataSet.h"
#include "platform/db/Table.h"
#include "platform/os/Paths.h"
#include "shared/CompanyList.h"
#include "platform/os/Text.h"
#include "platform/ui/Application.h"
#include "shared/DateRange.h"

namespace qz::core {

using qz::data::ClientDataSet;
using qz::data::DataType;

// --- Short date ----------------------------------------------------------------------

ShortDateLayout DetectShortDate(const std::string& s) {
    ShortDateLayout l;
    // The fifth character tells the layouts apart: in "17.05.2024" it is the digit "5", in
    // "2024-05-17" the separator "-". A text of fewer than five characters counts as year first
    // and gets an empty separator, so it ends up unsupported.
    const bool dayFirst = s.size() >= 5 && s[4] >= '0' && s[4] <= '9';
    l.yearFirst = !dayFirst;
    const std::size_t pos = dayFirst ? 2 : 4;
    l.separator = s.size() > pos ? s.substr(pos, 1) : std::string();
    // A "/" as in "17/05/2024" is still returned as the separator, but leaves supported false.
    l.supported = l.separator == "-" || l.separator == ".";
    return l;
}

std::string SystemShortDate(const QDate& day) {
    // The layout is read by character positions, so day and month are written
    // with two digits even where the locale's pattern does not pad them ("d.MM.yyyy").
    QString pattern = QLocale().dateFormat(QLocale::ShortFormat);
    // The look-arounds match a lone "d" and leave longer runs such as "dddd" alone, so with the
    // next line "d.M.yyyy" becomes "dd.MM.yyyy". Unpadded, 7 May 2024 would read "7.5.2024", and
    // DetectShortDate would take the "5" at index 2 for the separator.
    pattern.replace(QRegularExpression("(?<!d)d(?!d)"), "dd");
    pattern.replace(QRegularExpression("(?<!M)M(?!M)"), "MM");
    return QLocale().toString(day, pattern).toStdString();
}

std::string DateFormatWarningText(const std::string& s) {
    return MessageLines({"Data systemowa : " + s, "Program obsługuje daty w formatach : ", "rrrr-MM-dd , dd-MM-rrrr lub",
                 "rrrr.MM.dd , dd.MM.rrrr", "Separatorem daty jest znak \"-\" lub \".\"", "",
                 "Zmień ustawienia daty w Panelu sterowania.",
                 "Panel sterowania -> Region -> Ustawienia dodatkowe -> Data"});
}

std::string TwoDigits(int v) {
    char b[8];
    std::snprintf(b, sizeof b, "%02d", v);
    return b;
}

// Days counted from 30 December 1899, so 1 January 1900 gives 2.0 and earlier days than the base
// give negative numbers.
double SystemDateValue(const QDate& day) { return static_cast<double>(QDate(1899, 12, 30).daysTo(day)); }

void TakeToday(const QDate& today, const std::string& systemDate) {
    TakeTodayInto(Ctx(), today, systemDate, &MonthName);
}

// --- Text files -------------------------------------------------------------------------

void WriteTextFileLine(const std::string& path, const std::string& line) {
    // Stored in code page 1250 with CR LF at the end; ReadFirstLine undoes both.
    const std::string bytes = qz::os::ToCp1250(line) + "\r\n";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("Nie można utworzyć pliku " + path + " (" + std::strerror(errno) + ")");
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    // close() may change errno, so the code left by write() is kept before it.
    const int err = errno;
    ::close(fd);
    if (n != static_cast<ssize_t>(bytes.size()))
        throw std::runtime_error("Błąd zapisu pliku " + path + " (" + std::strerror(err) + ")");
}

// A file that cannot be opened gives nullopt, an empty file an empty string. CheckCompanyLock
// needs the difference to tell Missing from Stale.
std::optional<std::string> ReadFirstLine(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    return qz::os::FromCp1250(line);
}

// --- Company lock -----------------------------------------------------------------------

std::string LockFilePath(const std::string& companyDataPath, const std::string& lockFileName) {
    return qz::os::ResolvePath(companyDataPath, "WSPOLNY/" + lockFileName);
}

// Probes with a shared, non-blocking flock, which is refused with EWOULDBLOCK while the exclusive
// lock of CompanyLock::Acquire stands. An flock belongs to the open file and not to the process,
// so this program's own lock counts as held here too. A file that cannot be opened, or another
// flock error, gives false.
bool LockFileHeld(const std::string& lockPath) {
    const int fd = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool held = false;
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
        held = errno == EWOULDBLOCK;
    } else {
        ::flock(fd, LOCK_UN);
    }
    ::close(fd);
    return held;
}

// The flock is asked before the text is judged: a held file is Held even if its line says "CLOSE",
// and a free file with another line, an empty one included, is Stale.
LockCheck CheckCompanyLock(const std::string& lockPath) {
    LockCheck r;
    const auto line = ReadFirstLine(lockPath);
    if (!line) return r;  // Missing
    r.firstLine = *line;
    if (LockFileHeld(lockPath))
        r.status = LockStatus::Held;
    else if (*line == "CLOSE")
        r.status = LockStatus::Closed;
    else
        r.status = LockStatus::Stale;  // whatever date it holds, no running program stands behind it
    return r;
}

// A lock file that cannot be read is first written with "CLOSE", so the check below normally finds
// a file to probe.
bool LockHeldElsewhere(const std::string& lockPath) {
    if (!ReadFirstLine(lockPath)) {
        try {
            WriteTextFileLine(lockPath, "CLOSE");
        } catch (const std::exception&) {
            // Nothing can hold a file that cannot be made.
        }
    }
    // Must come before CheckCompanyLock, whose probe opens the file anew and would report this
    // program's own lock as a foreign one.
    if (CompanyLock::Holds(lockPath)) return false;
    return CheckCompanyLock(lockPath).Locked();
}

namespace {
// The one lock of this process. fd is -1 while nothing is held; path is the text given to Acquire,
// and the two are set and cleared together.
struct HeldLock {
    int fd = -1;
    std::string path;
};
HeldLock& TheLock() {
    static HeldLock lock;
    return lock;
}
// A lock file that cannot be made in a folder that cannot be written (a
// read-only medium, no rights): the program says what that means for the
// opening, then gives the system's text.
std::string FolderNotWritableText(const std::string& lockPath, const std::string& systemText) {
    // The lock lies in the company's folder WSPOLNY.
    const std::string company = std::filesystem::path(lockPath).parent_path().parent_path().string();
    // Taking the parent twice turns ".../WZOR/WSPOLNY/file" into ".../WZOR", the company folder
    // shown here.
    return MessageLines({"Nie można zapisywać w folderze firmy :", company, "",
                         "Roku nie można otworzyć do pracy w tym folderze.", "", systemText});
}
// Writes through the descriptor that carries the lock. The file is emptied first so that a shorter
// line leaves no tail: "CLOSE" with CR LF takes 7 bytes, and over "2024-05-17" it would leave
// "-17" behind. pwrite at offset 0 makes the descriptor's current position irrelevant.
void WriteThrough(int fd, const std::string& path, const std::string& line) {
    const std::string bytes = qz::os::ToCp1250(line) + "\r\n";
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()))
        throw std::runtime_error("Błąd zapisu pliku " + path + " (" + std::strerror(errno) + ")");
}
}  // namespace

// Returns false when the flock is refused and throws when the file or its folder cannot be made or
// written. Asking again for the path already held rewrites the date line. A lock on another path
// is given up before the new one is tried, so after a refusal this program holds no lock at all.
bool CompanyLock::Acquire(const std::string& lockPath, const std::string& todayIso) {
    HeldLock& h = TheLock();
    if (h.fd >= 0 && h.path == lockPath) {
        WriteThrough(h.fd, h.path, todayIso);
        return true;
    }
    if (h.fd >= 0) Release(h.path);
    // Opened without O_TRUNC: until the flock succeeds the file may belong to another running
    // program, whose line must survive the attempt.
    int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0 && errno == ENOENT) {
        // The lock's folder WSPOLNY is made where it is missing; a company folder
        // that cannot be written is said so, as when the file cannot be made.
        const std::string common = std::filesystem::path(lockPath).parent_path().string();
        std::error_code ec;
        // create_directories also returns false for a folder that already exists, so ec decides
        // whether it failed.
        if (!std::filesystem::create_directories(common, ec) && ec) {
            const int err = ec.value();
            const std::string system = "Nie można utworzyć folderu " + common + " (" + std::strerror(err) + ")";
            // These codes stand for a read-only medium or missing rights and get the longer text
            // about the company folder; others, such as a full disk, get the system's text alone.
            if (err == EROFS || err == EACCES || err == EPERM)
                throw std::runtime_error(FolderNotWritableText(lockPath, system));
            throw std::runtime_error(system);
        }
        fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    }
    if (fd < 0) {
        const int err = errno;
        const std::string system = "Nie można utworzyć pliku " + lockPath + " (" + std::strerror(err) + ")";
        if (err == EROFS || err == EACCES || err == EPERM)
            throw std::runtime_error(FolderNotWritableText(lockPath, system));
        throw std::runtime_error(system);
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    // Recorded before the line is written: if WriteThrough throws, the descriptor is not lost and
    // Release can still give the lock up.
    h.fd = fd;
    h.path = lockPath;
    WriteThrough(fd, lockPath, todayIso);
    return true;
}

// A held path is written through the locked descriptor; for another path the file is opened by
// name and replaced.
void CompanyLock::Write(const std::string& lockPath, const std::string& line) {
    HeldLock& h = TheLock();
    if (h.fd >= 0 && h.path == lockPath)
        WriteThrough(h.fd, h.path, line);
    else
        WriteTextFileLine(lockPath, line);
}

// The path is compared as text, so it must be spelled as it was for Acquire; a path that is not
// the held one changes nothing.
void CompanyLock::Release(const std::string& lockPath) {
    HeldLock& h = TheLock();
    if (h.fd < 0 || h.path != lockPath) return;
    ::flock(h.fd, LOCK_UN);
    ::close(h.fd);
    // Acquire passes h.path itself as lockPath, so this reset also empties the argument and has to
    // stay the last step.
    h = HeldLock{};
}

bool CompanyLock::Holding() { return TheLock().fd >= 0; }
std::string CompanyLock::HeldPath() { return TheLock().path; }

// Compares device and inode instead of text, so a link or another spelling of the path still
// matches, while a lock file deleted and made again under the same name does not. A path that
// cannot be examined gives false.
bool CompanyLock::Holds(const std::string& lockPath) {
    const HeldLock& h = TheLock();
    if (h.fd < 0) return false;
    struct stat held {}, named {};
    if (::fstat(h.fd, &held) != 0 || ::stat(lockPath.c_str(), &named) != 0) return false;
    return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

bool CompanyLockHeldHere(const std::string& lockPath, const std::string& symbol) {
    if (CompanyLock::Holds(lockPath)) return true;
    ShowWarning(CompanyLockedCaption(symbol), CompanyLockedText(symbol, false));
    return false;
}

void ReleaseCompanyLock(const std::string& lockPath) {
    try {
        // The line is written before the release, because afterwards another program may already
        // have put its own date there. A failed write is shown as a warning and the lock is given
        // up all the same.
        CompanyLock::Write(lockPath, "CLOSE");
    } catch (const std::exception& e) {
        ShowWarning("Uwaga !", e.what());
    }
    CompanyLock::Release(lockPath);
}

// --- Start file -----------------------------------------------------------------------------

namespace {
// The order is that of the values WriteStartFile appends; a new field has to be added here, there
// and in ReadStartFile.
void DefineStartFields(ClientDataSet& ds) {
    ds.AddField("ROK", DataType::Integer);
    ds.AddField("NRMC", DataType::Integer);
    ds.AddField("SCIEZKABAZ", DataType::String, 250);
    ds.AddField("SYMBOLU", DataType::String, 8);
}
}  // namespace

// nullopt means the file could not be loaded, which ProgramStartup takes as a first run. A file
// without records gives a default StartRecord, and a field absent from the file gives 0 or an
// empty text, so neither of these counts as a first run.
std::optional<StartRecord> ReadStartFile(const std::string& path) {
    try {
        ClientDataSet cdsStart("cdsStart");
        cdsStart.LoadFromFile(path);
        cdsStart.First();
        StartRecord r;
        if (cdsStart.Eof()) return r;
        auto text = [&](const char* f) { auto* x = cdsStart.FindField(f); return x ? x->AsString() : std::string(); };
        auto num = [&](const char* f) { auto* x = cdsStart.FindField(f); return x ? static_cast<int>(x->AsInteger()) : 0; };
        r.rok = num("ROK");
        r.nrmc = num("NRMC");
        r.sciezkaBaz = text("SCIEZKABAZ");
        r.symbolu = text("SYMBOLU");
        return r;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void WriteStartFile(const std::string& path, const StartRecord& r) {
    ClientDataSet cdsStart("cdsStart");
    DefineStartFields(cdsStart);
    cdsStart.CreateDataSet();
    cdsStart.AppendRecord({qz::db::Value(r.rok), qz::db::Value(r.nrmc), qz::db::Value(r.sciezkaBaz),
                           qz::db::Value(r.symbolu)});
    cdsStart.SaveToFile(path);
}

// For callers that go on after a failed save: the error is reported and not passed on.
void WriteStartFileReporting(const std::string& path, const StartRecord& r) {
    try {
        WriteStartFile(path, r);
    } catch (const std::exception& e) {
        qz::ui::ReportUncaughtError(e);
    }
}

// --- Errors ----------------------------------------------------------------------------------

bool HandleApplicationException(const std::exception& error, const std::vector<std::string>& startupHint) {
    // The error is reported whatever its type. EKoniec and EZakoncz then add a text saying that
    // the program stops and give true; other types give false.
    qz::ui::ReportUncaughtError(error);
    if (dynamic_cast<const EKoniec*>(&error)) {
        std::string hint;
        // Each hint line ends in "\r" and one more closes the block, so "A" and "B" give
        // "A\rB\r\r"; an empty list adds nothing to the text.
        for (const std::string& line : startupHint) hint += line + "\r";
        if (!hint.empty()) hint += "\r";
        ShowWarning("Uwaga !",
                    MessageLines({error.what(), "", "Błąd krytyczny.", "Problem podczas próby inicjowania obsługi baz danych.",
                          "", "Istnieje kolizja z innym uruchomionym programem.",
                          "Zamknij inne programy spróbuj uruchomić je w innej kolejności.", "",
                          "Program zostanie ZATRZYMANY.", "", "- zamknij wszystkie programy", "- zamknij komputer ",
                          "- spróbuj ponownie uruchomić program.", "", hint + "Jeśli próba się nie powiedzie - ",
                          "skontaktuj się z autorem programu."}));
        return true;
    }
    if (dynamic_cast<const EZakoncz*>(&error)) {
        ShowWarning("Uwaga !", "Program zostanie ZATRZYMANY.");
        return true;
    }
    return false;
}

// --- Services ----------------------------------------------------------------------------------

namespace {
// Keeps a plain pointer that is not deleted here, so the installed object must outlive its use
// through Services().
StartupServices*& ServicesSlot() {
    static StartupServices* s = nullptr;
    return s;
}
}  // namespace

void SetStartupServices(StartupServices* services) { ServicesSlot() = services; }

StartupServices& Services() {
    // The slot is null until SetStartupServices has run, and again if it is given null; throwing
    // here avoids returning a reference to nothing.
    if (!ServicesSlot()) throw std::logic_error("Brak usług firm: program nie został złożony.");
    return *ServicesSlot();
}

// --- Start-up ------------------------------------------------------------------------------------

namespace {

// The name is simply appended, so RqRootFolder must be set and end with a separator: "/x/RQ/"
// gives "/x/RQ/-PARAM-".
std::string ParamFolder() { return Ctx().RqRootFolder + "-PARAM-"; }

void MakeCompanyFolders() {
    const WorkingContext& c = Ctx();
    qz::os::MakeFolders(qz::os::JoinPath(c.CompanyDataPath, "WSPOLNY"));
}

void UseStarterCompany(bool withSuffix) {
    WorkingContext& c = Ctx();
    UseStarterCompanyIn(c, c.RqRootFolder + "WZOR", withSuffix);
}

// The starter company's row in the company list, added when missing.
void EnsureStarterCompanyRecord() {
    const WorkingContext& c = Ctx();
    EnsureStarterRow(c.RqRootFolder + c.SystemFolderName, TableLayout(files::CompanyList),
                     {{"FOLDER", "WZOR"},
                      {"NAZWASKR", "FIRMA STARTOWA"},
                      {"NIP", "0000000000"},
                      {"KOD", "34-500"},
                      {"MIASTO", "ZAKOPANE"},
                      {"GMINA", "ZAKOPANE"},
                      {"VATOWIEC", "0"},
                      {"RODZPLAT", "0"},
                      {"NAZWPLATN", ""},
                      {"IMIEPLATN", ""},
                      {"DATAUR", ""},
                      {"EmailU", ""},
                      {"KodusVAT", "1227"},
                      {"KodusCIT", "1227"}});
}

std::string LockedCaption(const std::string& symbol) { return "Uwaga - Baza " + symbol + " jest już otwarta."; }

}  // namespace

std::string ProgramFolderWithSeparator() {
    std::string program = qz::os::ProgramFolder();
    if (program.empty() || program.back() != '/') program += '/';
    return program;
}

// Tests the data engine by creating a small table in the folder. The fields must include "ID",
// which is the primary key. A failed creation gives false; a failed deletion afterwards only
// warns, since the creation has already shown that the engine works.
bool ProbeDataEngine(const std::string& folder, std::vector<qz::db::FieldDef> fields) {
    qz::db::TableDef probe;
    probe.fileName = "InitB.db";
    probe.fields = std::move(fields);
    probe.primaryKey = {"ID"};
    try {
        qz::db::Table::Create(folder, probe);
    } catch (const std::exception&) {
        return false;
    }
    try {
        qz::db::Table::Delete(folder, probe.fileName);
    } catch (const std::exception& e) {
        ShowWarning("Uwaga !", std::string(e.what()) + "\r\rWystąpił błąd przy próbie usuwania nieaktualnego pliku : " +
                                   probe.fileName);
    }
    return true;
}

// Can be repeated: folder and table are made where missing, and an existing row with the key
// "WZOR" is left as it is. The key searched for is fixed, so the values must bring the same
// FOLDER, or the next call would not find the row it added.
void EnsureStarterRow(const std::string& systemFolder, const qz::db::TableDef& layout,
                      std::initializer_list<std::pair<const char*, const char*>> values) {
    qz::os::MakeFolders(systemFolder);
    if (!qz::db::Table::Exists(systemFolder, layout.fileName)) qz::db::Table::Create(systemFolder, layout);
    qz::db::Table t;
    t.Open(systemFolder, layout.fileName);
    if (!t.FindKey({qz::db::Value("WZOR")})) {
        qz::shared::CompanyRow row;
        for (const auto& [f, v] : values) row[f] = v;
        // Runs before the append because the loop below writes whatever the row holds, including
        // what is filled in here besides the values passed.
        qz::shared::NameTaxOffices(row, qz::shared::ReadTaxOfficeNames(systemFolder));
        t.Append();
        for (const auto& [f, v] : row) t.SetField(f, qz::db::Value(v));
        t.Post();
    }
    t.Close();
}

bool AskArchiveAtShutdown(const std::string& companyDataPath, const std::string& yearText, const std::string& todayIso) {
    return AskInformation("Uwaga !", "Wykonanie kopii głównych baz programu\r\rw folderze firmy : \r" +
                                         qz::os::JoinPath(companyDataPath, "ARCHIWUM/" + yearText + "/" + todayIso) +
                                         "\r\rCzy chcesz wykonać archiwizowanie głównych baz danych ?");
}

bool AskProgramExit(const std::string& programName) {
    return AskInformation("Informacja !",
                          "Koniec programu " + programName + "\r\rCzy chcesz zakończyć pracę programu ?      ");
}

// ProgramStartup passes atStart as true where it falls back from the chosen company to "WZOR", and
// false where "WZOR" itself is the held one and cannot be offered.
std::string CompanyLockedText(const std::string& symbol, bool atStart) {
    // Only a running program holds the lock: a file left by a crash never blocks,
    // so the text speaks of the other program alone.
    std::string text = MessageLines({"Program blokuje możliwość wielokrotnego otwierania tej samej bazy.",
                                     "Firma " + symbol + " jest obsługiwana przez inny uruchomiony program.", ""});
    if (atStart) text += "\rProgram wczyta domyślną firmę \"WZOR\"\r";
    text += "\r" + MessageLines({"- Zamknij tamten program, aby pracować na firmie " + symbol + ",",
                                  "- lub wciśnij klawisz <F2> <Zmień firmę> i wybierz z listy inną firmę."});
    return text;
}

std::string CompanyLockedCaption(const std::string& symbol) { return LockedCaption(symbol); }

// Returns with the main window ready. It throws EKoniec when the data engine probe fails and
// EZakoncz when a dialog is left unconfirmed; errors of the steps it calls, such as a lock folder
// that cannot be made, pass through as well.
void ProgramStartup(MainWindowPort& window, const QDate& today, const std::string& systemDate) {
    WorkingContext& c = Ctx();
    c.MainTablesFailed = false;
    c.DataEngineFailed = false;
    TakeToday(today, systemDate);

    // Folders. The program folder ends with a separator; the data root lies in it.
    const std::string program = ProgramFolderWithSeparator();
    c.ProgramFolder = program;
    c.CompanyDataPath = program;
    c.RqRootFolder = program + "RQ/";
    c.SystemFolderName = "SYSTEM";
    // ParamFolder() reads RqRootFolder, so the root has to be stored first.
    c.ParamFolderPath = ParamFolder();
    c.OperatorCode = "00";
    qz::os::MakeFolders(c.RqRootFolder + "Dokumenty");
    qz::os::MakeFolders(ParamFolder());
    Services().InstallSystemData();

    if (!ProbeDataEngine(ParamFolder(), {qz::db::I("ID"), qz::db::A("SciezkaInit", 50)})) {
        // ProgramShutdown reads this flag and then skips both the archive question and the release
        // of the lock.
        c.DataEngineFailed = true;
        UseStarterCompany(false);
        throw EKoniec();
    }

    // The start file names the last company.
    c.FirstRun = false;
    bool starterHeld = false;
    std::optional<StartRecord> start = ReadStartFile(qz::os::JoinPath(ParamFolder(), kStartFileName));
    if (!start) c.FirstRun = true;

    // Login.
    if (!c.DataEventsEnabled) {
        // Skipped when DataEventsEnabled is already true, the state a completed start-up leaves
        // behind. Operator "00", preset above, keeps the administrator command at this point;
        // another code has it disabled.
        Services().Login();
        if (!c.DialogConfirmed) throw EZakoncz();
        if (c.OperatorCode != "00") window.SetCommandEnabled("RibBtnAdministrator", false);
    }

    // A missing company list makes this a first run even where the start file was read.
    if (!qz::db::Table::Exists(c.RqRootFolder + c.SystemFolderName, files::CompanyList)) c.FirstRun = true;

    if (c.FirstRun) {
        UseStarterCompany(true);
        MakeCompanyFolders();
        // The starter company's lock is taken before the period dialog, as on every
        // start: a second program started before the first one closed finds it held
        // and prepares nothing of it; the company picker, or the end, remains.
        if (!CompanyLock::Acquire(LockFilePath(c.CompanyDataPath), c.TodayIso)) {
            const std::string symbol = c.CurrentCompanySymbol;
            ShowWarning(LockedCaption(symbol), CompanyLockedText(symbol, false));
            // Sends the flow to the company picker below instead of the first-run preparation,
            // which is why FirstRun is tested a second time.
            c.FirstRun = false;
        }
    }
    if (c.FirstRun) {
        c.DataYearText = c.CurrentYearText;
        c.DataEventsEnabled = false;
        Services().PickPeriod();
        // Cleared again so that it is off whatever the dialog left in it.
        c.DataEventsEnabled = false;
        if (!c.DialogConfirmed) throw EZakoncz();
        Services().PrepareYear();
        ShowWarning("Pierwsze uruchomienie.",
                    MessageLines({"Program wczyta domyślną firmę \"" + c.CurrentCompanySymbol + " \"", "",
                          "- Kliknij w zakładkę <Firma> ", "- <OBSŁUGA FIRMY> aby wybrać nową firmę",
                          "- <Esc> lub kliknij w dowolną zakładkę aby przejść do głównego okna."}));
    } else {
        // start can be empty here when a first run was turned back by the held starter lock; the
        // starter company set above then remains in the context.
        if (start) TakeStartCompany(c, *start, [&](const std::string& symbol) { return c.RqRootFolder + symbol; });
        c.DialogConfirmed = true;
        c.CompanyPickAtStart = true;
        Services().PrepareCompanyList();
        // Set again so that the picker finds it true whatever the list preparation did with it.
        c.CompanyPickAtStart = true;
        Services().PickCompany();
        if (!c.DialogConfirmed) throw EZakoncz();
        // Nothing is created before the choice is confirmed and its name checked.
        if (!qz::shared::IsValidCompanyFolder(c.CurrentCompanySymbol)) {
            qz::shared::ReportInvalidCompanyFolder(c.CurrentCompanySymbol);
            UseStarterCompany(true);
        }
        // Rebuilt from the symbol, so that folder and lock belong to the company finally settled
        // on, be it the picked one or the starter.
        c.CompanyDataPath = c.RqRootFolder + c.CurrentCompanySymbol;
        MakeCompanyFolders();

        // The lock is taken before the period dialog and the year preparation, so
        // that nothing of a company another running program holds is written. A
        // file left by a run that ended without closing is taken over.
        c.CompanyLocked = !CompanyLock::Acquire(LockFilePath(c.CompanyDataPath), c.TodayIso);
        if (c.CompanyLocked) {
            const std::string symbol = c.CurrentCompanySymbol;
            ShowWarning(LockedCaption(symbol), CompanyLockedText(symbol, true));
            UseStarterCompany(true);
            MakeCompanyFolders();
            // The picked company came from the list, but the fallback need not have a row there
            // yet.
            EnsureStarterCompanyRecord();
            // The starter company held as well: its year is not prepared, the
            // opening below refuses it and the company change stays available.
            starterHeld = !CompanyLock::Acquire(LockFilePath(c.CompanyDataPath), c.TodayIso);
            NextYearFromToday(c, true, &MonthName);
        } else {
            NextYearFromToday(c, false, &MonthName);
        }
    }

    c.DataYearText = c.CurrentYearText;
    // A first run has already picked its period and prepared its year, and a starter company held
    // by another program must not be written to.
    if (!c.FirstRun && !starterHeld) {
        // With the context at April 2024 and today 2 May 2024 the period dialog opens; with the
        // context at May 2024 the year is prepared without asking.
        if (today.year() != c.CurrentYear || today.month() != c.CurrentMonth) {
            c.DataEventsEnabled = false;
            Services().PickPeriod();
            c.DataEventsEnabled = false;
            if (!c.DialogConfirmed) throw EZakoncz();
        }
        Services().PrepareYear();
    }

    const bool passwordChange = ApplyOperatorRestrictions(c);
    if (!passwordChange) window.SetCommandEnabled("RibBtnAdministrator", false);
    window.SelectMonth(c.CurrentMonth);
    c.ProgramTitle = "  zept " + c.ProgramTitle;
    c.CompanyPanelOpen = false;
    OpenCompanyYearData(window);
    window.SetWindowCaption(MainWindowCaption());
    // Turned on only once the year's data has been opened and the caption set; ConfirmExit turns
    // it off again.
    c.DataEventsEnabled = true;
    window.ActivateBookkeepingTab();
}

std::string MainWindowCaption() {
    const WorkingContext& c = Ctx();
    return c.ProgramTitle + "     - Zapisy za : " + c.CurrentYearText + " r.      m-c rozliczeniowy : " +
           MonthName(c.CurrentMonth) + "     dla: " + c.CompanyCaption;
}

bool ConfirmExit() {
    if (!AskProgramExit("QZ")) return false;
    // Reached only after a yes, so a refusal leaves the context as it was and work can go on.
    Ctx().DataEventsEnabled = false;
    return true;
}

void ProgramShutdown(MainWindowPort& window) {
    (void)window;
    WorkingContext& c = Ctx();
    // Comes before the tables are saved, so an error in a later step does not cost the start file.
    SaveStartFileOf(c, qz::os::JoinPath(ParamFolder(), kStartFileName));
    // The lock is kept from the save through the archive copy, so that no other
    // program starts writing the tables while they are copied; a company whose
    // lock this program does not hold is neither saved nor copied.
    const bool saved = !c.DataEngineFailed;
    SaveCompanyYearData(LockAfterSave::Keep);
    const std::string lockPath = LockFilePath(c.CompanyDataPath);
    // Tested from left to right, so the question appears only when the data engine worked and the
    // lock is really held. saved tells that DataEngineFailed was not set, not how the save itself
    // went.
    if (saved && CompanyLock::Holds(lockPath) &&
        AskArchiveAtShutdown(c.CompanyDataPath, c.CurrentYearText, c.TodayIso)) {
        c.ListCaller = 0;
        Services().ArchiveYear();
    }
    // Has to follow the archive copy, and runs whether the copy was wanted or not.
    if (saved) ReleaseCompanyLock(lockPath);
}

}  // namespace qz::core
