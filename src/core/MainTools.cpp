#include "core/MainTools.h"

#include "core/ChangeCompany.h"
#include "core/CompanyYear.h"
#include "core/DataModule.h"
#include "core/DocumentList.h"
#include "core/Launcher.h"
#include "core/SharedProcedures.h"
#include "core/Startup.h"
#include "core/WorkingContext.h"
#include "platform/os/Paths.h"
#include "shared/CompanyList.h"

namespace qz::core {

namespace {

// The second line names what cannot be done.
std::string CriticalFailureText(const std::string& what) {
    return MessageLines({"Program wykrył błąd krytyczny jednej z baz.", what + " ", "",
                         "Uruchom Awaryjną reindeksację danych lub", "Zamknij program i ponownie uruchom.",
                         "Jeśli próba się nie powiedzie - ",
                         "po utworzeniu kopii skontaktuj się z autorem programu."});
}

// The XML copies the reindex falls back on, written from the open year's working
// copies: a table damaged since the year was last saved then comes back with
// every row saved since. The rows go out as the tables were last given them;
// changes not applied yet stay in the working copies, and the save that follows
// the reindex applies them. False, once the operator is told, when a copy
// cannot be written.
bool WriteCurrentYearCopies() {
    TDM& dm = AppDataModule();
    const std::string year = YearFolder();
    for (qz::data::ClientDataSet* ds : {&dm.cdsNotyRejT, &dm.cdsNotyT, &dm.cdsKontaT, &dm.cdsKlienciT}) {
        if (!ds->Active()) continue;
        const std::string name = ds->Name() + ".xml";
        try {
            qz::data::ClientDataSet stored(ds->Name());
            stored.LoadFromString(ds->SaveToString());
            stored.CancelUpdates();
            stored.SaveToFile(qz::os::JoinPath(year, name));
        } catch (const std::exception& e) {
            ShowWarning("Uwaga !", "Nie można zapisać bieżącej kopii zbioru " + name + " :\r" + e.what() +
                                       "\r\rIndeksowanie zbiorów nie zostało wykonane.");
            return false;
        }
    }
    return true;
}

}  // namespace

std::string ArchiveFolder(const WorkingContext& c) {
    return qz::os::JoinPath(qz::os::JoinPath(qz::os::JoinPath(c.CompanyDataPath, "ARCHIWUM"), c.CurrentYearText),
                            c.TodayIso);
}

void ReopenYearAfterTool(MainWindowPort& window) {
    WorkingContext& c = Ctx();
    c.MainTablesFailed = false;
    // The same company opens again at once: its lock is kept from the save to the
    // opening, so that no other workstation takes the company in between.
    SaveCompanyYearData(LockAfterSave::Keep);
    c.DataEventsEnabled = false;
    OpenCompanyYearData(window);
    c.DataEventsEnabled = true;
    window.ActivateBookkeepingTab();
}

CompanyChange ChangeCompanyCommand(MainWindowPort& window) {
    WorkingContext& c = Ctx();
    // After an opening refused for the lock, another company can still be chosen.
    if (c.DataEngineFailed && !YearRefusedForLock()) {
        ErrorBeep();
        return CompanyChange::Refused;
    }
    // The company list overwrites these for the row it returns.
    const std::string caption = c.CompanyCaption, path = c.CompanyDataPath;
    c.CompanyPickAtStart = false;
    Services().PickCompany();
    if (!c.DialogConfirmed) {
        c.CompanyCaption = caption;
        c.CompanyDataPath = path;
        return CompanyChange::Cancelled;
    }
    if (!qz::shared::IsValidCompanyFolder(c.CurrentCompanySymbol)) {
        qz::shared::ReportInvalidCompanyFolder(c.CurrentCompanySymbol);
        c.CurrentCompanySymbol = c.PreviousCompanySymbol;
        c.CompanyCaption = caption;
        c.CompanyDataPath = path;
        return CompanyChange::Cancelled;
    }
    c.OpenedCompanySymbol = c.CurrentCompanySymbol;
    bool locked = false;
    if (c.OpenedCompanySymbol != c.PreviousCompanySymbol) {
        const std::string company = c.RqRootFolder + c.OpenedCompanySymbol;
        qz::os::MakeFolders(qz::os::JoinPath(company, "WSPOLNY"));
        // Only a running program holding the file locks the company; a date left
        // by a run that ended without closing is stale (see CheckCompanyLock).
        locked = LockHeldElsewhere(LockFilePath(company));
    }
    c.CompanyLocked = locked;
    if (locked) {
        // Forcing would open the same year in two programs at once, so a held
        // company is refused and the current one stays.
        ShowWarning(CompanyLockedCaption(c.OpenedCompanySymbol), CompanyLockedText(c.OpenedCompanySymbol, false));
        c.CurrentCompanySymbol = c.PreviousCompanySymbol;
        c.OpenedCompanySymbol = c.PreviousCompanySymbol;
        c.CompanyCaption = caption;
        c.CompanyDataPath = path;
        return CompanyChange::Locked;
    }
    ReopenCompanyYear(window);
    window.ShowCompanyLabels();
    return CompanyChange::Reopened;
}

ReindexOutcome EmergencyReindex(MainWindowPort& window) {
    if (!Launch().HasEmergencyReindex()) return ReindexOutcome::NotAvailable;
    WorkingContext& c = Ctx();
    // The rebuild replaces the year's table files: a company whose lock this
    // program does not hold is worked in elsewhere, and its year is not closed
    // here either (nothing of it is open).
    if (!CompanyLockHeldHere(LockFilePath(c.CompanyDataPath), c.CurrentCompanySymbol))
        return ReindexOutcome::Refused;
    ShowWarning("Uwaga !", MessageLines({"Przed wykonaniem procedury, zaleca się wykonanie",
                                         "kopii wszystkich zbiorów z katalogu rocznego firmy.",
                                         "O ile to możliwe,(w zależności od rodzaju awarii)",
                                         "procedura próbuje odtworzyć zbiory indeksowe.",
                                         "Jeśli próba się nie powiedzie - ",
                                         "po utworzeniu kopii skontaktuj się z autorem programu."}));
    const bool yes = AskInformation("Informacja ", MessageLines({"Indeksowanie zbiorów.",
                                                                 "Wykonano kopię zbiorów w rocznym katalogu firmy. ",
                                                                 "", "Czy chcesz wykonać indeksowanie zbiorów ?"}));
    if (yes && !WriteCurrentYearCopies()) {
        ReopenYearAfterTool(window);
        return ReindexOutcome::CopyFailed;
    }
    if (yes) {
        c.ListCaller = 0;
        Launch().RunEmergencyReindex();
        if (c.DataEngineFailed) {
            ShowWarning("Uwaga !", MessageLines({"W sytuacji wystąpienia błędu krytycznego,",
                                                 "po zakończeniu awaryjnego indeksowania",
                                                 "program zostanie zamknięty.", "", "Uruchom program ponownie.",
                                                 "Sprawdź poprawność danych.", "",
                                                 "W razie wystąpienia braku danych, skopiuj wszystkie pliki",
                                                 "z wykonanego wcześniej archiwum z dnia."}));
            return ReindexOutcome::EndProgram;
        }
    }
    ReopenYearAfterTool(window);
    return yes ? ReindexOutcome::Reindexed : ReindexOutcome::Declined;
}

ToolOutcome ArchiveCopy(MainWindowPort& window) {
    if (!Launch().HasArchiveCopy()) return ToolOutcome::NotAvailable;
    WorkingContext& c = Ctx();
    ToolOutcome outcome = ToolOutcome::Declined;
    if (c.DataEngineFailed) {
        ErrorBeep();
        ShowWarning("Uwaga !", CriticalFailureText("Wykonanie kopii głównych baz danych niemożliwe."));
        outcome = ToolOutcome::Refused;
    } else if (AskInformation("Uwaga !", "Wykonanie kopii głównych baz programu\r\rw folderze firmy : \r" +
                                             ArchiveFolder(c) + "\r\r" +
                                             "Czy chcesz wykonać archiwizowanie głównych baz danych ?")) {
        c.ListCaller = 0;
        Launch().RunArchiveCopy();
        ReopenYearAfterTool(window);
        outcome = ToolOutcome::Done;
    }
    window.ActivateBookkeepingTab();
    return outcome;
}

ToolOutcome SuiteImport(qz::data::ClientDataSet& reg, MainWindowPort& window) {
    if (!Launch().HasSuiteImport()) return ToolOutcome::NotAvailable;
    WorkingContext& c = Ctx();
    if (c.DataEngineFailed) {
        ErrorBeep();
        ShowWarning("Uwaga !", CriticalFailureText("Wykonanie importu niemożliwe."));
        return ToolOutcome::Refused;
    }
    // The import checks its numbers against the whole year.
    const bool active = reg.Active();
    if (active) {
        reg.DisableControls();
        reg.SetIndexFieldNames("DOWOD");
        reg.SetFiltered(false);
    }
    auto restore = [&] {
        if (!active) return;
        reg.SetIndexFieldNames("Nrlpdata");
        reg.EnableControls();
    };
    try {
        Launch().OpenSuiteImport();
    } catch (...) {
        restore();
        throw;
    }
    restore();
    if (reg.Active()) FilterDocumentsToMonth(reg, c);
    ReopenYearAfterTool(window);
    return ToolOutcome::Done;
}

ToolOutcome VatCsvImport(int group) {
    if (!Launch().HasVatCsvImport()) return ToolOutcome::NotAvailable;
    // The list of invoices to import is the company's own table, written as the
    // file is read and as lines are ticked: only under this program's lock.
    if (!LoadedCompanyLockHeld(true)) return ToolOutcome::Refused;
    Ctx().DocumentGroupCode = group;
    Launch().OpenVatCsvImport();
    return ToolOutcome::Done;
}

}  // namespace qz::core
