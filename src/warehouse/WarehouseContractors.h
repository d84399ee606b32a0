#pragma once
// The warehouse program's contractor window TFirmyM: the shared contractor
// register on the data module's cdsKlienciT (Klienci.db) with the warehouse's
// additions: the housing community of each contractor chosen from the year's
// Wspoln.db, the cost flag of the material settlement, and the reports 151
// (booked documents of the contractor), 152a and 152b (materials issued to the
// contractor with the cost surcharge), read from every year folder of the period.
#include <functional>
#include <string>
#include <vector>

#include "platform/db/Value.h"
#include "platform/report/DataSource.h"
#include "platform/report/Template.h"
#include "shared/ContractorRegister.h"

class QWidget;

namespace qz::warehouse {

// --- Communities (Wspoln.db of the year folder) ----------------------------------

inline constexpr const char* kDefaultCommunity = "GRUPA DOMYŚLNA";
// The communities in the order of "WSPOLNIDX".
std::vector<std::string> ReadCommunities(const std::string& yearFolder);
// Appends a non-empty community the list does not hold yet; true when added.
bool AddCommunity(const std::string& yearFolder, const std::string& community);
// Deletes a community from the list (contractors keep their text); true when deleted.
bool DeleteCommunity(const std::string& yearFolder, const std::string& community);
// The community kept when the field is left: the text, or the default when empty.
std::string CommunityOnExit(const std::string& text);
// The cost flag kept when the field is left: at most 1.
double CostFlagOnExit(double value);

// --- The register's profile and hooks -------------------------------------------------

qz::shared::ContractorContext ContractorContextFromMag();
void ContractorContextBackToMag(const qz::shared::ContractorContext& x);
// The warehouse profile with the community and cost controls and the report commands.
const qz::shared::ContractorProfile& WarehouseContractors();
qz::shared::ContractorHooks WarehouseContractorHooks();
// Opens TFirmyM modally: ListCaller 0 from the main window's "&Kontrahenci < F3 >",
// 1 from the document form choosing a contractor (CurrentContractorSymbol comes back).
bool RunWarehouseContractors(QWidget* parent = nullptr, int listCaller = 0);

// --- Reports 151, 152a and 152b ---------------------------------------------------------

// A row of the work record MemtblRozlK.
struct ContractorReportRow {
    std::string data, dowod, tekst1, tekst2, tekst3, tekst4, symbData;
    double liczba1 = 0, liczba2 = 0, liczba3 = 0, liczba4 = 0;
};
// Report 151: the booked headers of `symbol` dated from..to of every year folder
// companyFolder/<year><suffix> from the year of `from` to the year of `to` (a year
// without Magnag.db is skipped), by date.
std::vector<ContractorReportRow> CollectContractorDocuments(const std::string& companyFolder,
                                                            const std::string& suffix, const std::string& symbol,
                                                            const std::string& from, const std::string& to);
// Reports 152a/152b: the issue lines (group "10") dated from..to of the booked
// documents of `symbol`, with value, surcharge (costFlag × the year's percentage)
// and total; lines priced below 0.001 are left out. `percentOf` gives a year
// folder's cost percentage; `missingHeader` is told a document number whose
// header is missing (its lines are left out). By date.
std::vector<ContractorReportRow> CollectContractorMaterials(
    const std::string& companyFolder, const std::string& suffix, const std::string& symbol, const std::string& from,
    const std::string& to, double costFlag, const std::function<double(const std::string& yearFolder)>& percentOf,
    const std::function<void(const std::string& dowod)>& missingHeader = {});

// The contractor values of the reports.
struct ContractorReportHeader {
    int reportCode = 0;  // 151, 152 (152a), 153 (152b), 211
    std::string community, name1, address;
};
// frxReport151GetValue: "NAZWAFPAR", "NAZWAFPAR1", "ADRESFPAR", "NrWDR", "OPISWDR"
// and the common values (letter case ignored); false for another name.
bool ContractorReportValueM(const ContractorReportHeader& h, std::string_view name, qz::db::Value& value);
// The templates over the data source "MemtblRozlK".
qz::report::ReportTemplate ContractorDocumentsTemplate();           // 151
qz::report::ReportTemplate ContractorMaterialsTemplate(bool full);  // 152a (full) / 152b
qz::report::TableDataSource ContractorReportRows(const std::vector<ContractorReportRow>& rows);

// The report command on the contractor the register is on: code 151, 152 or 153.
void RunContractorReport(qz::shared::TFirmyORAH& reg, int code);

}  // namespace qz::warehouse
