#pragma once
// Opening and saving a company year: the data module's client datasets are
// opened on the year folder, the company's header data and the year's
// parameters are read into the working context, the tax-office list is
// loaded and the company's lock is taken; saving applies every working
// dataset to its table (one transaction per dataset), writes its XML copy,
// records the year's counters in the year list and releases the lock.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/Startup.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SaveUnit.h"
#include "platform/db/Table.h"

namespace qz::core {

struct TableDecl;

// What the year's opening and the start-up change on the main window. The
// main window implements it; the default does nothing, so logic and tests can
// run without a window.
class MainWindowPort {
public:
    virtual ~MainWindowPort() = default;
    // A command (ribbon button, menu item) by its name.
    virtual void SetCommandEnabled(const std::string& name, bool enabled) { (void)name, (void)enabled; }
    virtual void SetCommandVisible(const std::string& name, bool visible) { (void)name, (void)visible; }
    virtual void SetCommandCaption(const std::string& name, const std::string& caption) { (void)name, (void)caption; }
    // A column of the document grid by its field name.
    virtual void SetColumnCaption(const std::string& field, const std::string& caption) { (void)field, (void)caption; }
    virtual void SetColumnVisible(const std::string& field, bool visible) { (void)field, (void)visible; }
    // The month combo (1..12), the window caption, the first ribbon tab.
    virtual void SelectMonth(int month) { (void)month; }
    virtual void SetWindowCaption(const std::string& caption) { (void)caption; }
    virtual void ActivateBookkeepingTab() {}
    // The register dataset is bound to the document grid (after it opened).
    virtual void BindRegister(qz::data::ClientDataSet& ds) { (void)ds; }
    // The labels of the company in the ribbon (group caption, folder label).
    virtual void ShowCompanyLabels() {}
};

// The year folder of the working context: CompanyDataPath + "/" + CurrentYearText.
std::string YearFolder();

// The tax-office list loaded when a year opens (cdsKodyUST).
qz::data::ClientDataSet& KodyUST();

// The document grid's VAT columns captioned from the rates of the year's
// parameters (" Netto 23 %", " VAT 23 %"); nothing when the year has no row.
void ShowVatColumnCaptions(MainWindowPort& window, const std::string& yearFolder);

// Opens the company year of the working context (CompanyDataPath,
// CurrentYearText ...). Failures are reported in warning boxes; a main table
// that fails sets DataEngineFailed and MainTablesFailed and disables the
// document commands.
void OpenCompanyYearData(MainWindowPort& window);
// Takes the lock of the working context's company before anything of it is read
// or written. When another running program holds it, the operator is told, the
// year stays closed (DataEngineFailed, MainTablesFailed and CompanyLocked set, the
// document commands and the reindex disabled) and false is returned; the company
// change stays available. A lock taken enables the reindex, and the year opened
// under it (OpenCompanyYearData) gives back the commands the refusal disabled.
bool TakeCompanyLock(MainWindowPort& window);
// True while this program holds the lock of the company loaded in the window
// (PreviousCompanySymbol while the company panel is open, the current company
// otherwise); otherwise, when `warn`, the lock's warning. Nothing of a company
// whose lock another program holds (or this one could not take) is written.
bool LoadedCompanyLockHeld(bool warn);
// True when the year stands closed because its company's lock was refused: the
// company change is then the way on.
bool YearRefusedForLock();
// Applies and saves the open year and releases the lock (or keeps it, for a tool
// that works on the saved tables and lets it go after: ReleaseCompanyLock, and
// for a reopening of the same company, whose opening takes it on); only beeps
// when DataEngineFailed is set.
void SaveCompanyYearData(LockAfterSave lock = LockAfterSave::Release);

// --- Pieces of the opening and the saving, shared with the warehouse program ---------

// Opens a working dataset on its table in the year folder (on the named index,
// "" = primary). Changes that a save could not apply, kept in the dataset's XML
// mirror and not yet applied by ApplyKeptCopies, are applied first (when
// ApplyKeptCopies failed, the dataset opens from its mirror and keeps them); rows the table still refuses are reported and stay
// in the change log (and so in the next mirror). Throws when the table cannot be opened.
// Rows `ahead` read are taken when they fit (see ClientDataSet::OpenTaking). When
// the dataset blanked texts stored before the store rule as it read them
// (ClientDataSet::SetBlankTextsAsRead), the table is brought under the rule too.
void OpenWorkingDataSet(qz::db::Table& table, qz::data::ClientDataSet& ds, const std::string& yearFolder,
                        const char* file, const std::string& index, qz::data::TableReadAhead* ahead = nullptr);
// Readies the year folder's tables among `tables` for the rule every stored row
// keeps, at every opening: a file made before number fields had kinds gets them
// (once), and texts stored before the rule are brought under it, since an XML copy
// cannot carry the characters the rule blanks and one such text would stop every
// copy of the year. The `working` datasets read their tables whole as the year
// opens: they are told to judge the texts as they read them (OpenWorkingDataSet
// then brings the table under the rule) and their tables are passed over here.
// A file that cannot take either (read-only, held elsewhere) is read as it is.
void ReadyYearTablesForRule(const std::string& yearFolder, const std::vector<TableDecl>& tables,
                            const std::vector<std::pair<qz::data::ClientDataSet*, const char*>>& working);
// One working dataset of a year's save: its table, the table's file, its XML
// mirror ("" for the dataset's name + ".xml") and what to do when the mirror
// cannot be written.
struct WorkingSave {
    qz::data::ClientDataSet* ds;
    qz::db::Table* table;
    const char* tableFile;
    std::function<void(const std::string&)> onCopyFailure;
    std::string mirrorFile = "";
};
// Saves the year's working datasets together: their change logs go to their tables
// as one unit (every table takes all of its changes or none does), then each one's
// XML mirror is written and the dataset and its table are closed. A unit that
// failed changes no table; its changes stay in the mirrors, which the next opening
// applies (ApplyKeptCopies), but only as a whole: when one of those mirrors cannot
// be written, none keeps its changes. Those mirrors are written beside the old ones
// and take their places as one step (a unit with a journal and a done mark): a stop
// at any moment leaves the next opening all of them or none. The operator is told
// once, with the engine's text and the mirrors that keep (or lost) the changes.
// What other parts tie to the kept entries (core/EntryTies.h) is written beside the
// mirrors and put in place with them.
void SaveWorkingDataSets(const std::vector<WorkingSave>& sets, const std::string& yearFolder);
// Applies the change logs of several working datasets as one unit: every table
// takes all of its changes or none does. A unit that failed (a refused row, a
// table held elsewhere, a full disk) leaves every table as it was and every change
// in the change logs; it is reported in one warning with the engine's text, saying
// that nothing was written, followed by `note` when given. False when nothing was
// written. The unit's journal lies in the folder of the first table written. A
// unit a store rule refuses is reported with the rule's own message alone.
bool ApplyUnitAndReport(const std::vector<qz::data::ClientDataSet*>& sets, const std::string& note = "");
// Tells the operator that a store rule refused a unit (its own message). When the
// unit held changes that wait since a failed save and the rules refuse them (the
// unit's own work alone passes), names the documents refused and asks whether to
// drop every one of those changes (never a part of them); when the operator
// agrees they are dropped and the documents that went back are named. When the
// own work is refused without them too, names its documents and offers nothing:
// the waiting changes stay to be stored.
void ReportRuleRefusal(const std::vector<qz::data::ClientDataSet*>& sets, const qz::data::SaveUnit::Outcome& o);
// The first lines of such a warning: what failed, with the engine's text.
std::string UnitFailureText(const std::string& table, const qz::data::ApplyResult& refused, const std::string& error);
// A working dataset and its table, whose XML copy a failed save may have left
// holding changes.
struct KeptCopy {
    const qz::data::ClientDataSet* ds;
    const char* tableFile;
    // The number each row takes from the year's counter (the entries' IDNOTY), when
    // the table has one: new rows kept in the copy that carry a number the table or
    // an earlier kept row already holds are given new ones before anything is
    // written (the stored rows keep theirs), and the operator is told the documents.
    const char* idField = nullptr;
};
// Before the year's datasets open: the changes kept in their XML copies are
// applied to the tables as one unit, and the copies written again without them.
// When that fails (reported once), no table takes any of them and each dataset
// opens from its copy with the changes still in its change log, to be saved with
// the year. False then. What other parts tied to the kept entries is taken up
// before (core/EntryTies.h): its writes go in the same unit.
bool ApplyKeptCopies(const std::vector<KeptCopy>& sets, const std::string& yearFolder);
// True when the last ApplyKeptCopies met copies holding changes (written or left
// waiting): the year's counters are then read from the opened datasets, which hold
// those changes, rather than from the tables alone.
bool KeptChangesMet();
// Puts back the tables of a save that a stop interrupted (platform/db/WriteUnit.h)
// before the year's tables are read, and says so. False, with the engine's text
// reported and `refusal` after it, when that could not be done: the year must not
// be worked on then (nor a new year prepared from it).
inline constexpr const char* kYearNotOpened = "Rok nie zostanie otwarty, aby nie zapisywać danych niepełnych.";
bool RecoverInterruptedSave(const std::string& yearFolder, const std::string& refusal = kYearNotOpened);

// The year's row of the company's year list gets the document count and last
// document; its last document, number with date, is replaced only by a later
// one (RaiseLastDocument). A missing list is reported with the advice to
// refresh it.
void WriteYearListCounters(const std::string& commonFolder, const char* listFile, int year, int documentCount,
                           const std::string& lastNumber, const std::string& lastDate);

// The commands disabled while the year's main tables have failed.
extern const char* const kYearDataCommands[14];
// The emergency reindex: enabled exactly while this program holds the company's
// lock (TakeCompanyLock sets it), whatever state the year's tables are in.
extern const char* const kReindexCommand;

}  // namespace qz::core
