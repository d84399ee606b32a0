#pragma once
// Opening and saving a company year: the data module's client datasets are
// opened on the year folder, the company's header data and the year's
// parameters are read into the working context, the tax-office list is
// loaded and the company's lock is taken; saving applies every working
// dataset to its table (one transaction per dataset), writes its XML copy,
// records the year's counters in the year list and releases the lock.
#include <functional>
#include <string>

#include "platform/data/ClientDataSet.h"
#include "platform/db/Table.h"

namespace qz::core {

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

// Opens the company year of the working context (CompanyDataPath,
// CurrentYearText ...). Failures are reported in warning boxes; a main table
// that fails sets DataEngineFailed and MainTablesFailed and disables the
// document commands.
void OpenCompanyYearData(MainWindowPort& window);
// Takes the lock of the working context's company before anything of it is read
// or written. When another running program holds it, the operator is told, the
// year stays closed (DataEngineFailed, MainTablesFailed and CompanyLocked set, the
// document commands disabled) and false is returned; the company change stays
// available.
bool TakeCompanyLock(MainWindowPort& window);
// True when the year stands closed because its company's lock was refused: the
// company change is then the way on.
bool YearRefusedForLock();
// Applies and saves the open year and releases the lock; only beeps when
// DataEngineFailed is set.
void SaveCompanyYearData();

// --- Pieces of the opening and the saving, shared with the warehouse program ---------

// Opens a working dataset on its table in the year folder (on the named index,
// "" = primary). Changes that a save could not apply, kept in the dataset's XML
// mirror, are applied first; rows the table still refuses are reported and stay
// in the change log (and so in the next mirror). Throws when the table cannot be opened.
// Rows `ahead` read are taken when they fit (see ClientDataSet::OpenTaking).
void OpenWorkingDataSet(qz::db::Table& table, qz::data::ClientDataSet& ds, const std::string& yearFolder,
                        const char* file, const std::string& index, qz::data::TableReadAhead* ahead = nullptr);
// Posts a pending edit, applies the change log, writes the XML mirror (the
// dataset's name + ".xml" unless `mirrorFile` names it) into the year folder and
// closes the dataset and its table. Changes the table did not take stay in the
// mirror with their row states and are reported; a mirror that cannot be written
// goes to `onCopyFailure` with the engine's text.
void SaveWorkingDataSet(qz::data::ClientDataSet& ds, qz::db::Table* table, const char* tableFile,
                        const std::string& yearFolder, const std::function<void(const std::string&)>& onCopyFailure,
                        const std::string& mirrorFile = "");
// The year's row of the company's year list gets the document count and last
// document; its last date is replaced only by a later one. A missing list is
// reported with the advice to refresh it.
void WriteYearListCounters(const std::string& commonFolder, const char* listFile, int year, int documentCount,
                           const std::string& lastNumber, const std::string& lastDate);

// The commands disabled while the year's main tables have failed.
extern const char* const kYearDataCommands[14];

}  // namespace qz::core
