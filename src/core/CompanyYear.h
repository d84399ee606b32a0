#pragma once
// Opening and saving a company year: the data module's client datasets are
// opened on the year folder, the company's header data and the year's
// parameters are read into the working context, the tax-office list is
// loaded and the company's lock is taken; saving applies every working
// dataset to its table (one transaction per dataset), writes its XML copy,
// records the year's counters in the year list and releases the lock.
#include <string>

#include "platform/data/ClientDataSet.h"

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

// The commands disabled while the year's main tables have failed.
extern const char* const kYearDataCommands[14];

}  // namespace qz::core
