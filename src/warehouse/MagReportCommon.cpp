/*
 * Supplies the warehouse reports with their printed values, their period and some table access.
 * The period travels through the shared context Mag(): AskMagPeriod stores the chosen dates and
 * LastDayOfMonth there, CheckMagReportPeriod warns about them and corrects the year, and
 * MagGoodsRangeReportValue prints what is left. The order therefore matters: dialog, check, then
 * report. The address, work table and cost percent helpers take what they need as arguments and
 * leave that context alone.
 */
#include "warehouse/MagReportCommon.h"

#include <cstdlib>

#include "core/WorkingContext.h"
#include "platform/data/ClientDataSet.h"
#include "platform/db/Table.h"
#include "platform/os/Text.h"
#include "shared/DateRangeDialog.h"
#include "warehouse/MagTyp.h"
#include "warehouse/WarehouseTables.h"

namespace qz::warehouse {

// An unknown name leaves `value` untouched, so a report's handler can try this one first and go on
// to its own names after false.
bool MagCommonReportValue(std::string_view name, qz::db::Value& value) {
    const WarehouseContext& c = Mag();
    auto is = [&](const char* n) { return qz::os::EqualNoCase(name, n); };
    if (is("SystemPar")) value = qz::db::Value(c.ProgramTitle);
    else if (is("MiastoWDR")) value = qz::db::Value(c.CompanyCity);
    else if (is("DataWydr")) value = qz::db::Value(c.PrintDate);
    else if (is("NazwaUPar1")) value = qz::db::Value(c.CompanyName1 + " " + c.CompanyName2);
    else if (is("AdresUPar")) value = qz::db::Value(c.CompanyAddress);
    else if (is("NIPUPar")) value = qz::db::Value(c.CompanyNip);
    else return false;
    return true;
}

bool MagGoodsRangeReportValue(std::string_view name, qz::db::Value& value, int code, const std::string& title) {
    const WarehouseContext& c = Mag();
    // The common names come before the code check, so they are answered whichever report is
    // current.
    if (MagCommonReportValue(name, value)) return true;
    if (c.ReportCode != code) return false;
    auto is = [&](const char* n) { return qz::os::EqualNoCase(name, n); };
    if (is("NrWDR")) value = qz::db::Value(std::to_string(code));
    else if (is("OPISWDR")) value = qz::db::Value(title + " od : " + c.DateFrom + "  do : " + c.DateTo);
    else if (is("OdKonto")) value = qz::db::Value(c.AccountFrom);
    else if (is("DoKonto")) value = qz::db::Value(c.AccountTo);
    else if (is("NettoBrutto")) value = qz::db::Value(std::string(c.PricesGross ? "BRUTTO" : "NETTO"));
    else return false;
    return true;
}

// A field the data set lacks reads as empty text, but its separating space stays in the line.
std::string MagContractorAddress(qz::data::ClientDataSet& k) {
    auto f = [&](const char* n) {
        const auto* x = k.FindField(n);
        return x ? x->AsString() : std::string();
    };
    // The closing space gives "5 /2" with a flat number; without one the line ends in that space.
    std::string s = f("KOD") + " " + f("MIASTO") + " " + f("ULICA") + " " + f("NRDOM") + " ";
    if (!f("NRLOK").empty()) s += "/" + f("NRLOK");
    return s;
}

// The old table's rows are lost, and if Create fails after Delete no table remains, so a caller
// must stop on false.
bool RecreateWorkTable(const std::string& folder, const qz::db::TableDef& def) {
    try {
        if (qz::db::Table::Exists(folder, def.fileName)) qz::db::Table::Delete(folder, def.fileName);
        qz::db::Table::Create(folder, def);
        return true;
    } catch (const std::exception& e) {
        qz::core::ShowWarning("Uwaga !", std::string(e.what()) + "\r\r" + "Problem podczas próby utworzenia zbioru : " +
                                             def.fileName);
        return false;
    }
}

double ReadCostPercent(const std::string& yearFolder, const std::string& yearText, bool* found) {
    // Cleared first, so each early return reports "not found"; this is how a caller tells a stored
    // 0 from a missing row.
    if (found) *found = false;
    if (!qz::db::Table::Exists(yearFolder, files::YearParams)) return 0;
    qz::db::Table t;
    t.Open(yearFolder, files::YearParams);
    if (!t.FindKey({qz::db::Value(yearText)})) return 0;
    if (found) *found = true;
    return t.FieldByName("PROCKOSZT").AsDouble();
}

bool AskMagPeriod(const std::string& caption) {
    WarehouseContext& c = Mag();
    c.DialogText = caption;
    qz::shared::DateRangeRequest q;
    q.caption = caption;
    q.format.yearFirst = c.DateOrderIsYmd;
    q.format.separator = c.DateSeparator.empty() ? std::string("-") : c.DateSeparator;
    q.currentYearText = c.CurrentYearText;
    q.currentMonthText = c.CurrentMonthText;
    q.todayIso = c.TodayIso;
    q.dateFrom = c.DateFrom;
    // Taken from the current month and year, not from the dates picked in the dialog;
    // CheckMagReportPeriod later compares the end day with it.
    c.LastDayOfMonth =
        qz::shared::LastDayOfMonthText(std::atoi(c.CurrentMonthText.c_str()), std::atoi(c.CurrentYearText.c_str()));
    qz::shared::TDataQueryDlgM dialog(q);
    const qz::shared::DateRangeAnswer a = qz::shared::RunDateQuery(dialog);
    c.DialogConfirmed = a.confirmed;
    // The dates are copied back whether or not the dialog was confirmed, so callers go by the
    // returned flag.
    c.DateFrom = a.dateFrom;
    c.DateTo = a.dateTo;
    return a.confirmed;
}

// Dates are handled as yyyy-mm-dd text: in "2024-03-15" the characters from position 8 are the day
// "15". The length tests keep substr from throwing on a short or empty date.
void CheckMagReportPeriod() {
    WarehouseContext& c = Mag();
    const std::string line3 =
        "\"Obroty MIESIĄC\" dotyczą zapisów z okresu Od..Do, który może obejmować kilka miesięcy.";
    const std::string line4 = "Zapisy dowodów o dacie \"większej\" niż data DO są pomijane.";
    const std::string yearOnly = "Dane mogą obejmować tylko wybrany rok rozrachunkowy\rProgram domyślnie zmieni datę na :";
    if (c.DateFrom.size() >= 10 && c.DateFrom.substr(8, 2) != "01")
        qz::core::ShowWarning("Uwaga !", "Jeżeli data OD jest różna od 1-go dnia miesiąca przyjmuje się, że :\r"
                                         "\"Stan początkowy m-ca\" obejmuje zapisy do tego dnia.\r" +
                                             line3 + "\r" + line4);
    // Four-digit years compare correctly as text. An empty start sorts before any year and so
    // becomes January 1. The day check above has already seen the date as entered: with 2024 open,
    // "2023-12-15" gives both warnings and ends as "2024-01-01".
    if (c.DateFrom.substr(0, 4) < c.CurrentYearText) {
        c.DateFrom = c.CurrentYearText + "-01-01";
        qz::core::ShowWarning("Uwaga !", yearOnly + c.DateFrom);
    }
    if (c.DateTo.size() >= 10 && c.DateTo.substr(8, 2) != c.LastDayOfMonth)
        qz::core::ShowWarning("Uwaga !", "Jeżeli data DO jest różna od ostatniego dnia miesiąca przyjmuje się, że:\r"
                                         "\"Obroty ROK\" obejmuje zapisy do tego dnia.\r" +
                                             line3 + "\r" + line4);
    // An empty end date is not greater than the year, so it stays empty here.
    if (c.DateTo.substr(0, 4) > c.CurrentYearText) {
        c.DateTo = c.CurrentYearText + "-12-31";
        qz::core::ShowWarning("Uwaga !", yearOnly + c.DateTo);
    }
}

}  // namespace qz::warehouse
