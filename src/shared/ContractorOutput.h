#pragma once
// What the contractor register turns its data into: the contractor list
// printout (report 211), the posted documents of one contractor over a period
// (report 212, read from the register tables of every year folder of the period),
// the entries view of the contractor in the open year, the pivot of the register's
// saved copy and the transfer order's payee. Plain functions the register window
// calls and the tests call directly.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data/ClientDataSet.h"
#include "platform/db/Value.h"
#include "platform/export/GridExport.h"
#include "platform/report/DataSource.h"
#include "platform/report/Document.h"
#include "platform/report/Template.h"

namespace qz::shared {

// KOD MIASTO ULICA NRDOM, and "/" NRLOK when there is a flat number.
std::string ContractorAddressLine(const std::string& kod, const std::string& miasto, const std::string& ulica,
                                  const std::string& nrdom, const std::string& nrlok);
std::string ContractorAddressLine(const qz::data::ClientDataSet& contractors);

// The values the two reports ask for.
struct ContractorReportValues {
    int reportCode = 0;
    std::string programTitle, companyCity, printDate, companyName1, companyName2, companyAddress, companyNip;
    std::string contractorName, contractorAddress;  // report 212
    std::string dateFrom, dateTo;                   // report 212
};
// The value of a report variable by name (letter case ignored); false for another name.
bool ContractorReportValue(const ContractorReportValues& v, std::string_view name, qz::db::Value& value);

// Report 211 over the data source "Kontrahenci" (SYMBOLKL, NAZWASKR, NIP, KOD,
// MIASTO, ULICA, NRDOM, NRLOK) and report 212 over "Zapisy" (DATA, DOWOD, TEKST1
// to TEKST4, LICZBA1).
qz::report::ReportTemplate ContractorListTemplate();
qz::report::ReportTemplate ContractorEntriesTemplate();
// The rows of the contractor list as report 211 reads them, in the dataset's order.
qz::report::TableDataSource ContractorListRows(qz::data::ClientDataSet& contractors);

// One posted document of the contractor (the work table of report 212).
struct ContractorEntry {
    std::string data, dowod, tekst1, tekst2, tekst3, tekst4;
    double liczba1 = 0;
};
// The posted documents of `symbol` dated dateFrom..dateTo from the register table
// `registerFile` of each year folder companyFolder/<year><suffix> of the period
// (a year without its register table is skipped), in date order.
std::vector<ContractorEntry> CollectContractorEntries(const std::string& companyFolder, const std::string& yearSuffix,
                                                      const std::string& registerFile, const std::string& symbol,
                                                      const std::string& dateFrom, const std::string& dateTo);
qz::report::TableDataSource ContractorEntryRows(const std::vector<ContractorEntry>& entries);

// "Wykaz dowodów zaksięgowanych w okresie od <from>  do <to>".
std::string ContractorEntriesDescription(const std::string& dateFrom, const std::string& dateTo);

// --- The backstage entries view -------------------------------------------------------

// symbol + " - Zaksięgowane zapisy w okresie od : " ... with the hint how to go back.
std::string ContractorEntriesCaption(const std::string& symbol, const std::string& dateFrom,
                                     const std::string& dateTo);
// The entries view: the contractor's posted documents of the open year's register
// (the working copy, every row whatever its filter) dated dateFrom..dateTo, by
// date; columns "Lp", "Dowód", "Data księgi", "Tekst nagłówka", "Suma dowodu",
// "Brutto", "Netto", "VAT", "Data rej.VAT", "Faktura".
qz::xport::GridTable ContractorEntriesView(const qz::data::ClientDataSet& documents, const std::string& symbol,
                                           const std::string& dateFrom, const std::string& dateTo);

// --- The pivot ------------------------------------------------------------------------

// Sums of SUMAD and SUMBRUTTO per contractor, document group and document, by
// month of registration.
struct ContractorPivotCell {
    double sumad = 0, brutto = 0;
};
enum class PivotRowKind { Document, GroupTotal, ContractorTotal, GrandTotal };
struct ContractorPivotRow {
    PivotRowKind kind = PivotRowKind::Document;
    std::string contractor, group, dowod;  // as far as the kind has them
    std::map<std::string, ContractorPivotCell> byMonth;
    ContractorPivotCell total;
};
struct ContractorPivot {
    std::vector<std::string> months;
    // Per contractor: per group its documents and the group's total; the
    // contractor's total after its groups; "Razem" last.
    std::vector<ContractorPivotRow> rows;
};
// From the visible rows of the loaded register copy (DSYMBOLKL, DOWOD, SUMAD,
// SUMBRUTTO, MCREJ, GrDow); rows without contractor are left out.
ContractorPivot BuildContractorPivot(qz::data::ClientDataSet& registerCopy);
// "Kontrahent", "Grupa dow.", "Dowód", then "<mm> Suma dowodu" and "<mm> Suma Brutto"
// per month, "Razem Suma dowodu", "Razem Suma Brutto". A group's total reads
// "<group> Razem" under its contractor, a contractor's "<contractor> Razem".
qz::xport::GridTable ContractorPivotTable(const ContractorPivot& pivot);
// Folding: which rows show when the total rows listed in folded are folded. A
// folded total keeps its own row and hides the rows it sums (a folded
// contractor hides its groups' totals too).
std::vector<bool> PivotRowsShown(const ContractorPivot& pivot, const std::vector<bool>& folded);

// The pivot's notice when its tab is chosen.
inline constexpr const char* PivotNotice =
    "Analiza pokazuje stan po ostatnim zamknięciu programu\ri nie obejmuje świeżo wprowadzonych zmian.\r\r"
    "Zignoruj komunikat - jeżeli nie było zmian.\rAby odświeżyć zapisy, zamknij program i uruchom ponownie.";

}  // namespace qz::shared
