#include "warehouse/MagYearTools.h"

#include "core/SharedProcedures.h"
#include "core/Startup.h"
#include "core/WorkingContext.h"
#include "platform/os/Paths.h"
#include "platform/ui/Application.h"
#include "warehouse/MagTyp.h"
#include "warehouse/WarehouseTables.h"
#include "warehouse/WarehouseYear.h"

namespace qz::warehouse {

using qz::db::Value;
using qz::shared::RebuildPlan;
using qz::shared::RebuildStep;
using qz::shared::RebuildTableStep;
using qz::shared::WhenMissing;

namespace {

RebuildTableStep Step(const char* file, const char* copy) {
    RebuildTableStep s;
    s.def = WarehouseLayout(file);
    s.copyName = copy;
    return s;
}

RebuildTableStep HeadersStep() {
    RebuildTableStep s = Step(files::Headers, "cdsKPRnagT");
    s.requiredText = "DOWOD";
    s.dateField = "DATAD";
    s.dateOwnerField = "DOWOD";
    return s;
}

RebuildTableStep LinesStep() {
    RebuildTableStep s = Step(files::Lines, "cdsNotyM");
    s.nonNegativeNumber = "IDNOTY";
    return s;
}

RebuildStep TableStep(RebuildTableStep s) {
    RebuildStep r;
    r.table = std::move(s);
    return r;
}

}  // namespace

RebuildPlan WarehouseReindexPlan() {
    RebuildPlan p;
    p.failureEndsProgram = true;
    p.steps.push_back(TableStep(HeadersStep()));
    p.steps.push_back(TableStep(LinesStep()));

    qz::shared::OrphanCheckStep o;
    o.headerFile = files::Headers;
    o.headerIndex = "LSTDOWX";
    o.lineFile = files::Lines;
    o.lineIndex = "DOWODX";
    o.dateFields = {"DATAD", "DATAR"};
    for (const char* f : {"TEKST", "DFAKTZ", "DSYMBOLKL"}) o.fixedValues.emplace_back(f, Value(std::string()));
    for (const char* f : {"SUMAD", "BRUTTO", "SUMAP", "SUMAR", "D1NETTO22", "D1NETTO07", "D1NETTO03", "D1NETTO00",
                          "D1NETTOZW", "D1VAT22", "D1VAT07", "D1VAT03", "DSPOZOSN", "DSPOZOSV"})
        o.fixedValues.emplace_back(f, Value(0.0));
    o.fixedValues.emplace_back("DSTRANSPOZ", Value("000"));
    o.fixedValues.emplace_back("NRPZWZ", Value(0));
    o.fixedValues.emplace_back("KSIEGN", Value(0));
    o.fixedValues.emplace_back("TRANSR", Value(0));
    RebuildStep orphans;
    orphans.orphans = std::move(o);
    p.steps.push_back(std::move(orphans));

    p.steps.push_back(TableStep(Step(files::Goods, "cdsKontaM")));
    RebuildTableStep contractors = Step(files::Contractors, "cdsKlienciT");
    contractors.restartNote = false;
    contractors.firstOfKey = true;
    contractors.keyAsEmpty = "NIP";
    p.steps.push_back(TableStep(std::move(contractors)));
    p.doneCaption = "Informacja";
    p.doneText = "Indeksacja zbiorów zakończona.\rWczytaj ponownie dane roczne dla wybranej firmy.";
    return p;
}

RebuildPlan WarehouseArchivePlan(const std::string& archiveFolder, const std::string& yearFolder) {
    RebuildPlan p;
    p.failureEndsProgram = false;
    p.steps.push_back(TableStep(HeadersStep()));
    p.steps.push_back(TableStep(LinesStep()));
    p.steps.push_back(TableStep(Step(files::Goods, "cdsKontaM")));
    p.steps.push_back(TableStep(Step(files::Contractors, "cdsKlienciT")));
    p.steps.push_back(TableStep(Step(files::InvoiceLinks, "cdsFakt_kontrahT")));
    RebuildTableStep counters = Step(files::MonthCounters, "NrRejMcT");
    counters.whenMissing = WhenMissing::SkipSilently;
    counters.basicTable = false;
    counters.restartNote = false;
    p.steps.push_back(TableStep(std::move(counters)));
    p.doneCaption = "Informacja";
    p.doneText = "Archiwizacja zbiorów zakończona.\r\rZbiory zapisano w folderze :\r" + archiveFolder +
                 "\r\rW sytuacji awaryjnej należy zakończyć pracę programu a następnie \r"
                 "skopiować wszystkie pliki z tej lokalizacji do folderu rocznego :\r\r" +
                 yearFolder;
    return p;
}

std::string WarehouseArchiveFolder() {
    const WarehouseContext& c = Mag();
    return qz::os::JoinPath(c.CompanyDataPath, "ARCHIWUM/" + c.CurrentYearText + "/" + c.TodayIso);
}

std::function<void(const std::string&, int)>& TOFaktidxM::TestRowHook() {
    static std::function<void(const std::string&, int)> hook;
    return hook;
}

void TOFaktidxM::FormCreate() {
    WarehouseContext& c = Mag();
    qz::shared::RebuildRun run;
    run.sourceFolder = run.targetFolder = YearFolder();
    run.operatorCode = c.OperatorCode;
    run.beforeRow = TestRowHook();
    try {
        qz::shared::RunRebuild(WarehouseReindexPlan(), run);
    } catch (const std::exception& e) {
        qz::ui::ReportUncaughtError(e);
    }
    if (run.engineFailed) c.DataEngineFailed = true;
    if (run.headerAdded) {
        c.NextDocumentLp = run.nextDocumentLp;
        c.DocumentCount = run.documentCount;
    }
}

void TOidxArchM::FormCreate() {
    const WarehouseContext& c = Mag();
    const std::string archive = WarehouseArchiveFolder();
    if (!qz::os::MakeFolders(archive)) {
        qz::ui::ReportUncaughtError("Nie można utworzyć folderu " + archive);
        return;
    }
    if (c.CatalogueOpenMode != 0) return;
    qz::shared::RebuildRun run;
    run.sourceFolder = YearFolder();
    run.targetFolder = archive;
    run.operatorCode = c.OperatorCode;
    try {
        qz::shared::RunRebuild(WarehouseArchivePlan(archive, run.sourceFolder), run);
    } catch (const std::exception& e) {
        qz::ui::ReportUncaughtError(e);
    }
}

// --- Commands ------------------------------------------------------------------------

void ReopenWarehouseYear(qz::core::MainWindowPort& window) {
    WarehouseContext& c = Mag();
    c.DataEventsEnabled = false;
    if (OpenWarehouseYearData(window))
        for (const char* n : kWarehouseYearCommands) window.SetCommandEnabled(n, true);
    window.SelectMonth(c.CurrentMonth);
    c.DataEventsEnabled = true;
}

void AwaryjneindeksClick(qz::core::MainWindowPort& window) {
    WarehouseContext& c = Mag();
    qz::core::ShowWarning("Uwaga !",
                          "Przed wykonaniem procedury, zaleca się wykonanie\rkopii wszystkich zbiorów z katalogu "
                          "rocznego firmy.\rO ile to możliwe,(w zależności od rodzaju awarii)\rprocedura próbuje "
                          "odtworzyć zbiory indeksowe.\rJeśli próba się nie powiedzie - \rpo utworzeniu kopii "
                          "skontaktuj się z autorem programu.");
    const bool yes = qz::core::AskInformation(
        "Informacja ",
        "Indeksowanie zbiorów.\rWykonano kopię zbiorów w rocznym katalogu firmy. \r\rCzy chcesz wykonać "
        "indeksowanie zbiorów ?");
    // The reindex reads the tables: whatever is pending is saved into them first.
    SaveWarehouseYearData();
    if (yes) {
        // A year whose tables failed to open is reindexed all the same (that is
        // what the command is for) and judged by this run alone.
        c.DataEngineFailed = false;
        TOFaktidxM reindex;
        if (c.DataEngineFailed) {
            qz::core::ShowWarning(
                "Uwaga !",
                "W sytuacji wystąpienia błędu krytycznego,\rpo zakończeniu awaryjnego indeksowania\rprogram zostanie "
                "zamknięty.\r\rUruchom program ponownie.\rSprawdź poprawność danych.\r\rW razie wystąpienia braku "
                "danych, skopiuj wszystkie pliki\rz wykonanego wcześniej archiwum z dnia.");
            throw qz::core::EZakoncz();
        }
    }
    ReopenWarehouseYear(window);
}

bool AskArchiveYear() {
    return qz::core::AskInformation("Uwaga !", "Wykonanie kopii głównych baz programu\r\rw folderze firmy : \r" +
                                                   WarehouseArchiveFolder() +
                                                   "\r\rCzy chcesz wykonać archiwizowanie głównych baz danych ?");
}

void LargeBtnNarzArchiwumClick(qz::core::MainWindowPort& window) {
    WarehouseContext& c = Mag();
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
    c.CatalogueOpenMode = 0;
    // The archive copies the tables: pending changes are saved into them first.
    SaveWarehouseYearData();
    TOidxArchM archive;
    ReopenWarehouseYear(window);
}

}  // namespace qz::warehouse
