#pragma once
// The main window's data tools around the document list, apart from the
// widgets: the company change (F2), the emergency reindex, the archive copy,
// the import from the suite's programs and the VAT invoice CSV import. The
// forms of the reindex, the archive and the imports belong to other parts of
// the program and are opened through the launcher; what the main window does
// before and after them (messages, the register's state, saving and reopening
// the company year) is here.
#include <string>

#include "platform/data/ClientDataSet.h"

namespace qz::core {

class MainWindowPort;
struct WorkingContext;

// The folder the archive copy writes: CompanyDataPath/ARCHIWUM/<year>/<today>.
std::string ArchiveFolder(const WorkingContext& c);

// After the reindex, the archive copy and the suite import: the year's data
// saved and opened again with DataEventsEnabled off in between, then the
// bookkeeping tab in front.
void ReopenYearAfterTool(MainWindowPort& window);

enum class CompanyChange {
    Refused,    // DataEngineFailed: only a beep
    Cancelled,  // the company list was left without a choice
    Locked,     // the chosen company is open in another running program: the current one stays
    Reopened,   // the chosen company's year was opened (or the current one reopened)
};
// NavBarZmienFirmeClick: the company list, the lock of the chosen company, then
// the reopening of the company year and the company labels of the window.
CompanyChange ChangeCompanyCommand(MainWindowPort& window);

enum class ReindexOutcome {
    NotAvailable,  // the program has no reindex form: nothing done
    Refused,       // this program does not hold the company's lock: the lock's
                   // warning, nothing asked, written or reopened
    Declined,      // the operator said No: the year is reopened all the same
    Reindexed,     // the form ran and the year was reopened
    CopyFailed,    // the year's current copies could not be written first: reported,
                   // nothing rebuilt, the year reopened
    EndProgram,    // a critical failure remains: the program must end
};
// AwaryjneindeksClick; only on a company whose lock this program holds (a year
// that failed to open included). Before the rebuild the open year's XML copies of the
// four main tables are written from what the program holds, so that a damaged
// table falls back on rows no older than those.
ReindexOutcome EmergencyReindex(MainWindowPort& window);

enum class ToolOutcome { NotAvailable, Refused, Declined, Done };
// LargeBtnNarzArchiwumClick: refused while DataEngineFailed, else asked, copied
// and the year reopened.
ToolOutcome ArchiveCopy(MainWindowPort& window);
// Imp2FAKTClick: refused while DataEngineFailed; otherwise the register is shown
// to the import over the whole year in document-number order, then filtered to
// the month again and the year reopened.
ToolOutcome SuiteImport(qz::data::ClientDataSet& reg, MainWindowPort& window);
// BtnSubMenuImpCSV1Click (group 10) and BtnSubMenuImpCSV2Click (group 20); refused
// with the lock's warning on a company whose lock this program does not hold.
ToolOutcome VatCsvImport(int group);

}  // namespace qz::core
