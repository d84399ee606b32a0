#pragma once
// The bookkeeping program's data module: the table components of the system
// folder, the company folder and the open company year, the client datasets that
// mirror the year's main tables with their calculated fields, the validation of
// the entry accounts, the display text of the settlement number, the report
// value handler of the main window's printouts and the stored skin.
//
// The rules themselves are plain functions below, so that the analysis views
// and the tests use the same code as the datasets.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/WorkingContext.h"
#include "platform/data/ClientDataSet.h"
#include "platform/db/Table.h"
#include "platform/db/Value.h"

namespace qz::core {

// --- Rules ---------------------------------------------------------------------

// The month part of a document number: characters 4-5 (blanks where the number is
// shorter) followed by ten blanks.
std::string RegisterMonthText(std::string_view dowod);
// The register group of a document number: its first two characters (filled up
// with "0" on the right) as a number; 0 when they are not digits.
int RegisterGroupOf(std::string_view dowod);

// Net, VAT and gross sums of a register row.
struct RegisterAmounts {
    std::string dowod;
    std::string salesType;  // DSTRANSPOZ
    double netto22 = 0, netto07 = 0, netto05 = 0, netto03 = 0, netto00 = 0, nettoZw = 0;
    double vat22 = 0, vat07 = 0, vat05 = 0, vat03 = 0;
    double outsideNet = 0, outsideVat = 0;  // DSPOZOSN, DSPOZOSV
};
struct RegisterSums {
    double net = 0, vat = 0, gross = 0;
};
// Sums of the rate columns; a sale of groups 10-15 whose kind of transaction is
// not "000" shows its amounts outside the rates instead.
RegisterSums ComputeRegisterSums(const RegisterAmounts& a);

// An account under the receivables or the payables prefix (an empty prefix
// matches nothing).
bool IsSettlementAccount(std::string_view account, std::string_view receivablesPrefix,
                         std::string_view payablesPrefix);
inline constexpr const char* OneSettlementAccountMessage = "Ten wiersz może mieć tylko jedno konto rozrachunkowe.";
// Throws qz::data::ValidationError when both accounts of an entry are settlement accounts.
void CheckEntryAccounts(std::string_view konto1, std::string_view konto2, std::string_view receivablesPrefix,
                        std::string_view payablesPrefix);

// The parent of an analytic account: its first four characters when the fourth is
// "-" (100-01 -> "100-"), else nothing.
std::optional<std::string> ParentAccountOf(std::string_view symbol);
// The settlement number as shown: nothing for an empty field, else right-aligned in 15.
std::string SettlementNumberText(const qz::db::Value& nrtrans);
// Budget execution in percent: nothing when the plan is 0.01 or less.
std::optional<double> BudgetExecutionPercent(double plan, double real);
// The percentage of a budget print row: present when the plan exceeds 0.005 either way.
std::optional<double> BudgetPrintPercent(double plan, double real);
// The mask text of a mask number (0, 1, 2); "" for any other.
std::string AccountMaskText(std::int64_t maskNumber);

// The report variables of the main window's printouts by name (letter case
// ignored) for the ReportCode in force; false for a name the handler does not set.
bool ReportVariable(const WorkingContext& c, std::string_view name, qz::db::Value& value);

// --- Dataset handlers ------------------------------------------------------------
// Each adds the calculated fields to a closed dataset (after its stored fields)
// and installs the handler.
// Register rows: MCREJ, SUMNETTO, SUMVAT, SUMBRUTTO (and GrDow for the analysis copy).
void InstallRegisterCalcFields(qz::data::ClientDataSet& ds, bool analysis = false);
// Entries: CWN, CMA, CalcKwota (and CalcRoznicaWNMA, McRej, GrDow for the analysis copy).
void InstallEntryCalcFields(qz::data::ClientDataSet& ds, bool analysis = false);
// Accounts: ROZNICA and ParentID.
void InstallAccountCalcFields(qz::data::ClientDataSet& ds);
// Budget lines: PROCWYK, calculated by BudgetExecutionPercent (the plan windows'
// grids) or, with `printRule`, by BudgetPrintPercent (the print rows).
void InstallBudgetPercent(qz::data::ClientDataSet& ds, bool printRule = false);
// Entries: the settlement-account rule on KONTO1 and KONTO2 (prefixes read from
// the working context when the value changes) and the NRTRANS display text.
void InstallEntryRules(qz::data::ClientDataSet& ds);

// --- The data module ---------------------------------------------------------------

class TDM {
public:
    TDM();
    ~TDM();
    TDM(const TDM&) = delete;
    TDM& operator=(const TDM&) = delete;

    // Year tables with client datasets.
    qz::db::Table NotyRejT, NotyT, KontaT, KlienciT, Fakt_kontrahT, Dok_wewnT, KlonNotyRejT, KlonNotyT, TransRozT,
        RozliczT;
    qz::data::ClientDataSet cdsNotyRejT{"cdsNotyRejT"}, cdsNotyT{"cdsNotyT"}, cdsKontaT{"cdsKontaT"},
        cdsKlienciT{"cdsKlienciT"}, cdsFakt_kontrahT{"cdsFakt_kontrahT"}, cdsDok_wewnT{"cdsDok_wewnT"},
        cdsKlonNotyRejT{"cdsKlonNotyRejT"}, cdsKlonNotyT{"cdsKlonNotyT"}, cdsTransRozT{"cdsTransRozT"},
        cdsRozliczT{"cdsRozliczT"};
    // Plain tables.
    qz::db::Table ParamT, KontSynT, MiastauT, KprWlasT, NrRejMcT, UzytkowT, LataksT, DopisekT, DziennikT,
        KontaMaskiGrT, TypKont, KontaMaskiT, NotyRejMasterT, NotyDetailT;
    // The budget printout's memory table: ID, SYMBOL, KWOTAPLAN, KWOTAREAL, PROCWYK (calculated), NAZWA.
    qz::data::ClientDataSet MemBudzetDetailT{"MemBudzetDetailT"};

    // Opens the year's tables in the year folder and their client datasets in the
    // order the year is opened: register (index fields NRLPDATA), clone register
    // (DOWOD), entries as the detail of the register on DOWOD, clone entries as the
    // detail of the clone register, accounts, contractors, invoice links and
    // internal documents. Throws (qz::db::DbError or qz::data::DataSetError) naming
    // the table when a main table cannot be opened; the clone datasets are optional
    // and their failure is returned as the table's file name (empty when none).
    std::string OpenYearDataSets(const std::string& yearFolder);
    // Closes the year's client datasets and tables (apply and save first).
    void CloseYearDataSets();
    // The settlements datasets: transactions, and their clearings as the detail on NRTRANS.
    void OpenSettlementDataSets(const std::string& yearFolder);

    // The report value handler of frxReport125, 125c, 126a, 126b and Budz220.
    bool frxReport125GetValue(std::string_view varName, qz::db::Value& value) const;

    // The stored skin name: "MoneyTwins" when none is stored; unchanged when the
    // store cannot be opened.
    static void ZapisanaSkorka(std::string& name);
    // Puts the given skin (or the stored one when empty) on the program.
    static void UstawSkorke(const std::string& name);

private:
    void DeclareYearDataSets();
};

// The one data module of the process (created on first use).
// Opens a working dataset on its table in `folder` (on the named index, "" = primary),
// taking the rows `ahead` read when they fit (see ClientDataSet::OpenTaking).
void OpenDataSetOnTable(qz::db::Table& table, qz::data::ClientDataSet& ds, const std::string& folder,
                        const char* file, const std::string& index, qz::data::TableReadAhead* ahead = nullptr);

// Opens the clone register's entries (cdsKlonNotyT on the entries table): the rows
// of the year's entries (cdsNotyT, opened before) that belong to the clone
// register's documents (TakeCloneEntries); read from the table when the year's
// entries are not open.
void OpenCloneEntries(TDM& dm, const std::string& yearFolder);
// Takes the clone entries again from the year's entries as they stand now, pending
// changes included: every entry of every document in the clone register, a clone
// added since the opening and a cloned document edited since included. The detail
// keeps its link to the clone register. Nothing when the year's entries are not open.
void TakeCloneEntries(TDM& dm);

// Applies a working dataset's change log to its table in one transaction. Rows the
// table refuses stay in the change log and are reported in one warning with the
// engine's texts, followed by `note` when given; an apply that fails as a whole is
// reported with the engine's text and keeps every change. False when anything
// was not written.
bool ApplyAndReport(qz::data::ClientDataSet& ds, const std::string& tableName, const std::string& note = "");
// Tells the operator, through the message port, when a write stored the changes
// that waited after a failed save together with its own (SaveUnit.h); both data
// modules install it.
void InstallWaitingChangesNotice();
// The text of that warning: the table, the number of refused rows and the first
// engine texts.
std::string RefusedRowsText(const qz::data::ApplyResult& r, const std::string& tableName);

// Lets go of the year tables' files while a tool writes them anew, and takes
// them up again when it ends: the working datasets keep their rows and change
// logs, and find their rows again by key when they are applied, so nothing is
// written through a handle on a replaced file.
class YearTablesReleased {
public:
    explicit YearTablesReleased(TDM& dm);
    ~YearTablesReleased();
    YearTablesReleased(const YearTablesReleased&) = delete;
    YearTablesReleased& operator=(const YearTablesReleased&) = delete;

private:
    struct Held {
        qz::db::Table* table;
        qz::data::ClientDataSet* ds;
        std::string folder, file, index;
    };
    std::vector<Held> held_;
};

TDM& AppDataModule();
// Frees the program's data module; the next AppDataModule() makes a fresh one
// (tests use it so that no dataset state carries over from one test to the next).
void ResetAppDataModule();

}  // namespace qz::core
