#pragma once
// The year preparation of the warehouse program (TOFRokZbM): makes sure the
// folder of the warehouse year about to be opened holds every table the program
// works with. A missing table is built apart and moved in whole: master data
// (rates, postcodes, contractors, goods, journals, description words,
// communities) are carried from the previous year where it has them and seeded
// with defaults where it does not; old layouts are converted; the year's
// counters are read into the working context. Documents of the year are never
// changed. A failed step is reported and the others run; PreparedYear is set
// only when every step succeeded.
#include <string>
#include <vector>

#include "core/YearPrepFrame.h"
#include "warehouse/MagTyp.h"

namespace qz::warehouse {

// The folders of one preparation.
struct MagYearFolders {
    int year = 0;
    std::string yearText;
    std::string yearFolder;    // Y: company + "/" + year + ".MRQ"
    std::string previousYear;  // P: company + "/" + (year - 1) + ".MRQ"
    std::string system;        // S: MagRootFolder + "SYSTEM"
    std::string common;        // W: company + "/WSPOLNY"
    static MagYearFolders FromContext(const WarehouseContext& c);
};

class MagPrepRun : public qz::core::PrepReporter {
public:
    MagPrepRun(WarehouseContext& ctx, MagYearFolders folders)
        : PrepReporter(folders.previousYear), ctx(ctx), f(std::move(folders)) {}
    WarehouseContext& ctx;
    MagYearFolders f;
};

// The rows of a new Param.db row by year (no previous year).
struct YearRates {
    double stvat22, stvat07, stvat05, stvat03;
};
YearRates DefaultRates(int year);

// The steps, in their order; each may be run on its own (tests do).
void PrepareParams(MagPrepRun& run);          // Param.db
void PreparePostcodes(MagPrepRun& run);       // Miastau.db
void PrepareWarehouseList(MagPrepRun& run);   // Maguzytk.db in SYSTEM
void PrepareHeaders(MagPrepRun& run);         // Magnag.db and the counters
void PrepareLines(MagPrepRun& run);           // Notym.db and LastEntryId
void PrepareContractors(MagPrepRun& run);     // Klienci.db
void PrepareGoods(MagPrepRun& run);           // Kontab.db (asks which goods to carry)
void PrepareJournals(MagPrepRun& run);        // Dziennik.db
void PreparePhrases(MagPrepRun& run);         // Dopisz.db
void PrepareLastNumbers(MagPrepRun& run);     // Numer.db
void PrepareMonthCounters(MagPrepRun& run);   // NrRejMc.db
void PrepareInvoiceLinks(MagPrepRun& run);    // Fakt_kontrahn.db, rebuilt on every run; old Fakt_kontrah.db removed
void PrepareCommunities(MagPrepRun& run);     // Wspoln.db
void PrepareMonthHistory(MagPrepRun& run);    // Zbhist.db

struct MagPrepStep {
    const char* table;
    void (*run)(MagPrepRun&);
};
const std::vector<MagPrepStep>& MagPrepSteps();

// The whole preparation for the warehouse and year of the working context:
// creates Y and W when missing; stops there when PreparedYear names the year.
qz::core::YearPrepReport PrepareWarehouseYear(WarehouseContext& ctx);
// Runs the given steps with failure reporting (tests run a part).
void RunMagSteps(MagPrepRun& run, const std::vector<MagPrepStep>& steps);

// The form: all of its work runs while it is created; the caller releases it at once.
class TOFRokZbM {
public:
    TOFRokZbM();
    const qz::core::YearPrepReport& Report() const { return report_; }

private:
    qz::core::YearPrepReport report_;
};

}  // namespace qz::warehouse
