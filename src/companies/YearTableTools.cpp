#include "companies/YearTableTools.h"

#include "core/MainTools.h"
#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "platform/os/Paths.h"
#include "platform/ui/Application.h"

namespace qz::companies {

using qz::db::Value;
using qz::shared::RebuildPlan;
using qz::shared::RebuildStep;
using qz::shared::RebuildTableStep;
using qz::shared::WhenMissing;
namespace files = qz::core::files;

namespace {

RebuildTableStep Step(const char* file, const char* copy, const char* backup = "") {
    RebuildTableStep s;
    s.def = qz::core::TableLayout(file);
    s.copyName = copy;
    s.backupName = backup;
    return s;
}

RebuildTableStep RegisterStep() {
    RebuildTableStep s = Step(files::Register, "cdsNotyRejT");
    s.requiredText = "DOWOD";
    s.dateField = "DATAD";
    s.dateOwnerField = "DOWOD";
    return s;
}

RebuildTableStep EntriesStep() {
    RebuildTableStep s = Step(files::Entries, "cdsNotyT");
    s.nonNegativeNumber = "IDNOTY";
    return s;
}

RebuildStep TableStep(RebuildTableStep s) {
    RebuildStep r;
    r.table = std::move(s);
    return r;
}

std::string YearFolderOf(const qz::core::WorkingContext& c) { return qz::os::JoinPath(c.CompanyDataPath, c.CurrentYearText); }

}  // namespace

RebuildPlan BookkeepingReindexPlan() {
    RebuildPlan p;
    p.failureEndsProgram = true;
    p.steps.push_back(TableStep(RegisterStep()));
    p.steps.push_back(TableStep(EntriesStep()));

    qz::shared::OrphanCheckStep o;
    o.headerFile = files::Register;
    o.headerIndex = "LSTDOWX";
    o.lineFile = files::Entries;
    o.lineIndex = "DOWODX";
    o.settlementField = "NRTRANS";
    o.dateFields = {"DATAD", "DATAR", "DATAZ", "DATAU"};
    for (const char* f : {"TEKST", "DFAKTZ", "DSYMBOLKL"}) o.fixedValues.emplace_back(f, Value(std::string()));
    for (const char* f : {"SUMAD", "D1NETTO22", "D1NETTO07", "D1NETTO05", "D1NETTO03", "D1NETTO00", "D1NETTOZW",
                          "D1VAT22", "D1VAT07", "D1VAT05", "D1VAT03", "DSPOZOSN", "DSPOZOSV", "DZZAKZWOL", "DZWYLZW",
                          "DZWYLOPN", "DZWYLOPV", "DZOPZWN", "DZOPZWV", "DZPODNALWS", "DZPODNALSK", "DZPODNALKO",
                          "DZPROPORCW", "DZPROPORCS"})
        o.fixedValues.emplace_back(f, Value(0.0));
    o.fixedValues.emplace_back("KSIEGN", Value(0));
    o.fixedValues.emplace_back("KSIEG", Value("-"));
    o.fixedValues.emplace_back("TRANSR", Value(0));
    RebuildStep orphans;
    orphans.orphans = std::move(o);
    p.steps.push_back(std::move(orphans));

    p.steps.push_back(TableStep(Step(files::Accounts, "cdsKontaT")));
    RebuildTableStep contractors = Step(files::Contractors, "cdsKlienciT");
    contractors.restartNote = false;
    contractors.firstOfKey = true;
    contractors.keyAsEmpty = "NIP";
    p.steps.push_back(TableStep(std::move(contractors)));
    p.doneCaption = "Informacja";
    p.doneText = "Indeksacja zbiorów zakończona.\rWczytaj ponownie dane roczne dla wybranej firmy.";
    return p;
}

RebuildPlan BookkeepingArchivePlan(const std::string& archiveFolder, const std::string& yearFolder) {
    RebuildPlan p;
    p.failureEndsProgram = false;
    auto add = [&](RebuildTableStep s) {
        s.restartNote = false;
        p.steps.push_back(TableStep(std::move(s)));
    };
    add(RegisterStep());
    add(EntriesStep());
    add(Step(files::Accounts, "cdsKontaT"));
    add(Step(files::Contractors, "cdsKlienciT"));
    add(Step(files::InvoiceLinks, "cdsFakt_kontrahT"));
    // The settlements: the settlements editor's copies, then the archive's own backups.
    RebuildTableStep transactions = Step(files::Transactions, "cdsTransRozT", "TransRozT");
    transactions.whenMissing = WhenMissing::SkipWithMessage;
    transactions.missingText = "Nie przeniesiono transakcji rozrachunków do archiwum.";
    add(std::move(transactions));
    RebuildTableStep clearings = Step(files::Clearings, "cdsRozliczT", "RozliczT");
    clearings.whenMissing = WhenMissing::SkipWithMessage;
    clearings.missingText = "Nie przeniesiono rozliczeń transakcji rozrachunków do archiwum.";
    add(std::move(clearings));
    RebuildTableStep counters = Step(files::MonthCounters, "NrRejMcT");
    counters.whenMissing = WhenMissing::SkipSilently;
    counters.basicTable = false;
    add(std::move(counters));
    add(Step(files::InternalDocs, "cdsDok_wewnT"));
    p.doneCaption = "Informacja";
    p.doneText = "Archiwizacja zbiorów zakończona.\r\rZbiory zapisano w folderze :\r" + archiveFolder +
                 "\r\rW sytuacji awaryjnej należy zakończyć pracę programu a następnie \r"
                 "skopiować wszystkie pliki z tej lokalizacji do folderu rocznego :\r\r" +
                 yearFolder;
    return p;
}

std::function<void(const std::string&, int)>& TOBrqidxH::TestRowHook() {
    static std::function<void(const std::string&, int)> hook;
    return hook;
}

void TOBrqidxH::FormCreate() {
    auto& c = qz::core::Ctx();
    if (c.ListCaller != 0) return;
    qz::shared::RebuildRun run;
    run.sourceFolder = run.targetFolder = YearFolderOf(c);
    run.operatorCode = c.OperatorCode;
    run.beforeRow = TestRowHook();
    try {
        qz::shared::RunRebuild(BookkeepingReindexPlan(), run);
    } catch (const std::exception& e) {
        qz::ui::ReportUncaughtError(e);
    }
    if (run.engineFailed) c.DataEngineFailed = true;
    if (run.headerAdded) {
        c.NextDocumentLp = run.nextDocumentLp;
        c.DocumentCount = run.documentCount;
    }
}

void TOidxArchH::FormCreate() {
    auto& c = qz::core::Ctx();
    const std::string archive = qz::core::ArchiveFolder(c);
    if (!qz::os::MakeFolders(archive)) {
        qz::ui::ReportUncaughtError("Nie można utworzyć folderu " + archive);
        return;
    }
    if (c.ListCaller != 0) return;
    qz::shared::RebuildRun run;
    run.sourceFolder = YearFolderOf(c);
    run.targetFolder = archive;
    run.operatorCode = c.OperatorCode;
    try {
        qz::shared::RunRebuild(BookkeepingArchivePlan(archive, run.sourceFolder), run);
    } catch (const std::exception& e) {
        qz::ui::ReportUncaughtError(e);
    }
}

}  // namespace qz::companies
