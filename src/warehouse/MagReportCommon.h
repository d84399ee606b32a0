#pragma once
// The values every warehouse printout's value handler answers (program, town,
// print date, the warehouse's name, address and NIP), the contractor's address
// line the contractor reports and the material settlement print, and the
// rebuilding of a work table of the company folder.
#include <string>
#include <string_view>

#include "platform/db/TableDef.h"
#include "platform/db/Value.h"

namespace qz::data {
class ClientDataSet;
}

namespace qz::warehouse {

// "SystemPar", "MiastoWDR", "DataWydr", "NazwaUPar1", "AdresUPar", "NIPUPar"
// (letter case ignored) from the working context; false for another name.
bool MagCommonReportValue(std::string_view name, qz::db::Value& value);

// The values of a goods report over a symbol range while ReportCode is `code`:
// the common ones, "NrWDR", "OPISWDR" (`title` + " od : " DateFrom "  do : "
// DateTo), "OdKonto", "DoKonto" and "NettoBrutto"; false otherwise.
bool MagGoodsRangeReportValue(std::string_view name, qz::db::Value& value, int code, const std::string& title);

// KOD MIASTO ULICA NRDOM and, with a flat number, "/" NRLOK ("34-500 ZAKOPANE Długa 5 /2").
std::string MagContractorAddress(qz::data::ClientDataSet& contractors);

// Removes and creates a work table anew in `folder`. A failure shows the
// engine's text + "\r\rProblem podczas próby utworzenia zbioru : " + the file
// (caption "Uwaga !") and returns false.
bool RecreateWorkTable(const std::string& folder, const qz::db::TableDef& def);

// PROCKOSZT of the year's Param.db (row ROK = yearText); `found` false (and 0)
// when the table or its row is missing.
double ReadCostPercent(const std::string& yearFolder, const std::string& yearText, bool* found = nullptr);

// The warehouse date-range dialog TDataQueryDlgM with a caption: sets
// DialogConfirmed, DateFrom and DateTo of the working context; true when confirmed.
bool AskMagPeriod(const std::string& caption);

// The period checks of the stock and analytics windows, each finding shown as a
// warning ("Uwaga !"): a start other than the 1st and an end other than
// LastDayOfMonth are explained; a start before the open year becomes January 1
// and an end after it December 31 (DateFrom / DateTo corrected).
void CheckMagReportPeriod();

}  // namespace qz::warehouse
