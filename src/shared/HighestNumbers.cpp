/*
 * Finds the highest number stored in a column and gathers a register's counters in one pass, from
 * a table's current range or from a dataset held in memory. Both dataset versions walk a cloned
 * cursor with the filter and master link removed, so hidden rows count too. The register versions
 * only read the four fields and hand each row to Offer, which holds the rules for what counts.
 */
#include "shared/HighestNumbers.h"

#include <algorithm>
#include <cstdint>

#include "platform/data/ClientDataSet.h"
#include "platform/db/Table.h"

namespace qz::shared {

int HighestNumberIn(const qz::db::Table& table, const std::string& field) {
    const int f = table.FieldIndex(field);
    if (f < 0) return 0;
    // Starting at 0 means a column of negative numbers also gives 0.
    std::int64_t highest = 0;
    table.ForEachRowByRowId([&](const qz::db::Table::RowReader& row) {
        if (!row.IsNull(f)) highest = std::max<std::int64_t>(highest, row.Int(f));
    });
    return static_cast<int>(highest);
}

int HighestNumberIn(const qz::data::ClientDataSet& rows, const std::string& field) {
    auto all = rows.CloneCursor();
    // The link and the filter are dropped on the clone; the dataset passed in is const.
    all->SetMasterSource(nullptr, "");
    all->SetFiltered(false);
    const int f = all->FieldByName(field).Index();
    std::int64_t highest = 0;
    for (all->First(); !all->Eof(); all->Next())
        if (!all->Fields(f).IsNull()) highest = std::max<std::int64_t>(highest, all->Fields(f).AsInteger());
    return static_cast<int>(highest);
}

void RegisterCountersOfRows::Offer(std::optional<std::int64_t> runningNumber,
                                   std::optional<std::int64_t> journalNumber, std::string_view number,
                                   std::string_view date) {
    // Comes before the early return, so a row with a journal number but no running number still
    // counts here.
    if (journalNumber) highestJournal_ = std::max(highestJournal_, *journalNumber);
    if (!runningNumber) return;
    highestRunning_ = std::max(highestRunning_, *runningNumber);
    if (date.empty()) return;
    // Dates compare as text, which follows the calendar only when they are written year first at
    // fixed width. Rows (5, 2024-03-10), (3, 2024-03-10), (9, 2024-02-01) leave 3 as the last
    // document and 9 as the highest running number.
    if (date > lastDate_ || (date == lastDate_ && *runningNumber < lastRunning_)) {
        lastRunning_ = *runningNumber;
        // Copied, because the views need not outlive the row being read.
        lastNumber_.assign(number);
        lastDate_.assign(date);
    }
}

RegisterCountersOfRows RegisterCountersIn(const qz::db::Table& table) {
    const int lp = table.FieldIndex("NRLP"), journal = table.FieldIndex("NRLPDATA"),
              dowod = table.FieldIndex("DOWOD"), datad = table.FieldIndex("DATAD");
    auto number = [](const qz::db::Table::RowReader& row, int f) {
        return row.IsNull(f) ? std::nullopt : std::optional<std::int64_t>(row.Int(f));
    };
    RegisterCountersOfRows counters;
    table.ForEachRowByRowId([&](const qz::db::Table::RowReader& row) {
        counters.Offer(number(row, lp), number(row, journal), row.Text(dowod), row.Text(datad));
    });
    return counters;
}

RegisterCountersOfRows RegisterCountersIn(const qz::data::ClientDataSet& rows) {
    auto all = rows.CloneCursor();
    all->SetMasterSource(nullptr, "");
    all->SetFiltered(false);
    const int lp = all->FieldByName("NRLP").Index(), journal = all->FieldByName("NRLPDATA").Index(),
              dowod = all->FieldByName("DOWOD").Index(), datad = all->FieldByName("DATAD").Index();
    auto number = [&all](int f) {
        return all->Fields(f).IsNull() ? std::nullopt : std::optional<std::int64_t>(all->Fields(f).AsInteger());
    };
    RegisterCountersOfRows counters;
    for (all->First(); !all->Eof(); all->Next())
        counters.Offer(number(lp), number(journal), all->Fields(dowod).AsString(), all->Fields(datad).AsString());
    return counters;
}

}  // namespace qz::shared
