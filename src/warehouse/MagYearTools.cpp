/*
 * Describes the warehouse year's tables to the year tools shared with the bookkeeping program, and
 * runs the emergency reindex and the archive copy on them. A window command saves the year with
 * the lock kept, creates a procedure object whose constructor does the whole job, then reopens the
 * year. The steps talk through the working context: DataEngineFailed carries the outcome of a
 * reindex, CatalogueOpenMode the extent of the archive, and DataEventsEnabled holds the data
 * events off during the reopening.
 */
#include "warehouse/MagYearTools.h"

#include "core/SharedProcedures.h"
#include "core/Startup.h"
#include "core/WorkingContext.h"
#include "platform/os/Paths.h"
#include "warehouse/MagTyp.h"
#include "warehouse/WarehouseTables.h"
#include "warehouse/WarehouseYear.h"

namespace qz::warehouse {

using qz::db::Value;
using qz::shared::WhenMissing;

// Built once, at the first call, and shared by the reindex and the archive, so both work from the
// same table list.
const qz::shared::YearToolsProfile& WarehouseYearTools() {
    static const qz::shared::YearToolsProfile p = [] {
        qz::shared::YearToolsProfile p;
        p.layout = &WarehouseLayout;
        p.headers = {.file = files::Headers, .copy = "cdsKPRnagT"};
        p.lines = {.file = files::Lines, .copy = "cdsNotyM"};
        p.accounts = {.file = files::Goods, .copy = "cdsKontaM"};
        p.contractors = {.file = files::Contractors, .copy = "cdsKlienciT"};
        p.archiveRestartNote = true;
        p.archiveTables = {{.file = files::InvoiceLinks, .copy = "cdsFakt_kontrahT"},
                           {.file = files::MonthCounters,
                            .copy = "NrRejMcT",
                            .whenMissing = WhenMissing::SkipSilently,
                            .basicTable = false,
                            .restartNote = false}};

        p.placeholderDateFields = {"DATAD", "DATAR"};
        p.placeholderZeros = {"SUMAD",   "BRUTTO",  "SUMAP",     "SUMAR",   "D1NETTO22", "D1NETTO07", "D1NETTO03",
                              "D1NETTO00", "D1NETTOZW", "D1VAT22", "D1VAT07", "D1VAT03",   "DSPOZOSN",  "DSPOZOSV"};
        // KSIEGN 0 marks the made-up header as not booked. ComputeStock counts a document only
        // when KSIEGN is 1, so lines put under such a header stay out of the stock report until
        // the document is booked.
        p.placeholderValues = {
            {"DSTRANSPOZ", Value("000")}, {"NRPZWZ", Value(0)}, {"KSIEGN", Value(0)}, {"TRANSR", Value(0)}};
        return p;
    }();
    return p;
}

qz::shared::RebuildPlan WarehouseReindexPlan() { return qz::shared::YearReindexPlan(WarehouseYearTools()); }

qz::shared::RebuildPlan WarehouseArchivePlan(const std::string& archiveFolder, const std::string& yearFolder) {
    return qz::shared::YearArchivePlan(WarehouseYearTools(), archiveFolder, yearFolder);
}

// The last part of the path is the day, so a second archive made on the same day goes to the same
// folder as the first.
std::string WarehouseArchiveFolder() {
    const WarehouseContext& c = Mag();
    return qz::os::JoinPath(c.CompanyDataPath, "ARCHIWUM/" + c.CurrentYearText + "/" + c.TodayIso);
}

std::function<void(const std::string&, int)>& TOFaktidxM::TestRowHook() {
    static std::function<void(const std::string&, int)> hook;
    return hook;
}

void TOFaktidxM::FormCreate() {
    // The reindex writes the warehouse's tables anew: only under its lock, held here.
    if (!WarehouseLockHeld(true)) return;
    // The context goes in so that the run can leave its outcome there; AwaryjneindeksClick reads
    // DataEngineFailed from it right after the construction.
    qz::shared::ReindexYear(WarehouseYearTools(), Mag(), YearFolder(), TestRowHook());
}

void TOidxArchM::FormCreate() {
    const WarehouseContext& c = Mag();
    qz::shared::ArchiveYear(WarehouseYearTools(), YearFolder(), WarehouseArchiveFolder(), c.OperatorCode,
                            c.CatalogueOpenMode == 0);
}

// --- Commands ------------------------------------------------------------------------

void ReopenWarehouseYear(qz::core::MainWindowPort& window) {
    // The order matters: events go off before the tables open and come back only after the month
    // is selected. When the opening fails the year's commands are not enabled here, but the month
    // is still selected and the events still return.
    WarehouseContext& c = Mag();
    c.DataEventsEnabled = false;
    if (OpenWarehouseYearData(window))
        for (const char* n : kWarehouseYearCommands) window.SetCommandEnabled(n, true);
    window.SelectMonth(c.CurrentMonth);
    c.DataEventsEnabled = true;
}

void AwaryjneindeksClick(qz::core::MainWindowPort& window) {
    WarehouseContext& c = Mag();
    // A warehouse whose lock this program does not hold is worked in elsewhere:
    // nothing is asked, rebuilt or reopened (nothing of it is open here).
    if (!WarehouseLockHeld(true)) return;
    qz::core::ShowWarning("Uwaga !",
                          "Przed wykonaniem procedury, zaleca się wykonanie\rkopii wszystkich zbiorów z katalogu "
                          "rocznego firmy.\rO ile to możliwe,(w zależności od rodzaju awarii)\rprocedura próbuje "
                          "odtworzyć zbiory indeksowe.\rJeśli próba się nie powiedzie - \rpo utworzeniu kopii "
                          "skontaktuj się z autorem programu.");
    // The answer is only kept here. The save below runs on No as well, because the reopening at
    // the end follows either answer.
    const bool yes = qz::core::AskInformation(
        "Informacja ",
        "Indeksowanie zbiorów.\rWykonano kopię zbiorów w rocznym katalogu firmy. \r\rCzy chcesz wykonać "
        "indeksowanie zbiorów ?");
    // The reindex reads the tables: whatever is pending is saved into them first,
    // the lock kept for the rebuild.
    SaveWarehouseYearData(LockAfterSave::Keep);
    if (yes) {
        // A year whose tables failed to open is reindexed all the same (that is
        // what the command is for) and judged by this run alone.
        c.DataEngineFailed = false;
        // Creating the object is the whole reindex, so the flag cleared just above already holds
        // this run's result in the next test.
        TOFaktidxM reindex;
        if (c.DataEngineFailed) {
            qz::core::ShowWarning(
                "Uwaga !",
                "W sytuacji wystąpienia błędu krytycznego,\rpo zakończeniu awaryjnego indeksowania\rprogram zostanie "
                "zamknięty.\r\rUruchom program ponownie.\rSprawdź poprawność danych.\r\rW razie wystąpienia braku "
                "danych, skopiuj wszystkie pliki\rz wykonanego wcześniej archiwum z dnia.");
            // Leaves before ReopenWarehouseYear, so the year is not opened again after a reindex
            // that failed.
            throw qz::core::EZakoncz();
        }
    }
    ReopenWarehouseYear(window);
}

bool AskArchiveYear() {
    // The path in the question comes from the same function that gives TOidxArchM its destination,
    // so a change of the folder rule reaches both.
    return qz::core::AskInformation("Uwaga !", "Wykonanie kopii głównych baz programu\r\rw folderze firmy : \r" +
                                                   WarehouseArchiveFolder() +
                                                   "\r\rCzy chcesz wykonać archiwizowanie głównych baz danych ?");
}

void LargeBtnNarzArchiwumClick(qz::core::MainWindowPort& window) {
    WarehouseContext& c = Mag();
    // Refused before the question and before the save, so after a failed engine the command
    // changes nothing.
    if (c.DataEngineFailed) {
        qz::core::ErrorBeep();
        qz::core::ShowWarning("Uwaga !",
                              "Program wykrył błąd krytyczny jednej z baz.\rWykonanie kopii głównych baz danych "
                              "niemożliwe. \r\rUruchom Awaryjną reindeksację danych lub\rZamknij program i ponownie "
                              "uruchom.\rJeśli próba się nie powiedzie - \rpo utworzeniu kopii skontaktuj się z "
                              "autorem programu.");
        return;
    }
    if (!AskArchiveYear()) return;
    // TOidxArchM passes on whether this is 0 to decide about the day's folder, so it must be set
    // before the object is created.
    c.CatalogueOpenMode = 0;
    // The archive copies the tables: pending changes are saved into them first,
    // the lock kept while they are copied.
    SaveWarehouseYearData(LockAfterSave::Keep);
    TOidxArchM archive;
    ReopenWarehouseYear(window);
}

}  // namespace qz::warehouse
