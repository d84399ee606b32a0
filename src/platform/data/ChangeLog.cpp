// The change log of a dataset: the rows inserted, modified and deleted since they
// were loaded, undone, merged, or applied to the table.
#include <algorithm>

#include "platform/data/Provider.h"
#include "platform/data/SaveUnit.h"

namespace qz::data {

namespace {
// Looks at the row number alone, so a binary search finds a row's entry whatever print was stored
// with it.
bool RowBefore(const std::pair<std::uint32_t, std::uint64_t>& w, std::uint32_t row) { return w.first < row; }
}  // namespace

// Mixes the status, the alive flag and each cell into one number that depends on their order. Used
// to tell whether a row is still as it was when marked. std::hash is only sure to repeat within
// one run of the program, so a print must not be saved.
std::uint64_t ClientDataSet::Store::RowPrint(std::uint32_t r) const {
    std::uint64_t h = 1469598103934665603ULL;
    auto mix = [&h](std::uint64_t v) {
        h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        h *= 1099511628211ULL;
    };
    mix(status[r]);
    mix(alive[r]);
    for (std::size_t f = 0; f < nf; ++f) {
        const CellKind k = Kind(r, f);
        // The kind goes in ahead of the content, so a null, which adds nothing more, stays
        // distinct from a stored 0.
        mix(std::uint64_t(k));
        if (k == CellKind::Text) mix(std::hash<std::string_view>()(Text(r, f)));
        else if (k != CellKind::Null) mix(cells[At(r, f)]);
    }
    return h;
}

// Takes a print of each changed row in the log. The result must stay sorted by row, with one entry
// per row, because RowWaits and KeepWaiting search it by halves. A log of 7, 3, 7 gives entries
// for 3 and 7; both prints of 7 are equal, so either may be dropped.
void ClientDataSet::Store::MarkRowsWaiting() {
    waitingRows.clear();
    for (std::uint32_t r : log)
        if (r < Rows() && status[r] != std::uint8_t(UpdateStatus::Unmodified)) waitingRows.emplace_back(r, RowPrint(r));
    std::sort(waitingRows.begin(), waitingRows.end());
    waitingRows.erase(
        std::unique(waitingRows.begin(), waitingRows.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
        waitingRows.end());
}

// True only while the row is exactly as MarkRowsWaiting or KeepWaiting last saw it: any later edit
// gives another print and ends the wait for that row.
bool ClientDataSet::Store::RowWaits(std::uint32_t r) const {
    if (waitingRows.empty() || r >= Rows() || status[r] == std::uint8_t(UpdateStatus::Unmodified)) return false;
    const auto it = std::lower_bound(waitingRows.begin(), waitingRows.end(), r, RowBefore);
    return it != waitingRows.end() && it->first == r && it->second == RowPrint(r);
}

// Renews the print of a row already listed, so that its present content counts as waiting. A row
// not listed is not added.
void ClientDataSet::Store::KeepWaiting(std::uint32_t r) {
    const auto it = std::lower_bound(waitingRows.begin(), waitingRows.end(), r, RowBefore);
    if (it != waitingRows.end() && it->first == r) it->second = RowPrint(r);
}

int ClientDataSet::ChangeCount() const { return Active() ? store_->changeCount : 0; }

UpdateStatus ClientDataSet::GetUpdateStatus() const {
    // The new record is still in the edit buffer and has no status of its own in the store, so
    // this comes before the bookmark.
    if (state_ == DataSetState::Insert) return UpdateStatus::Inserted;
    Bookmark b = GetBookmark();
    return b.Valid() ? UpdateStatus(store_->status[b.row]) : UpdateStatus::Unmodified;
}

Value ClientDataSet::OldValue(std::string_view field) const {
    // Looked up first, so an unknown field throws even when there is no current record.
    int i = FieldByName(field).Index();
    Bookmark b = GetBookmark();
    if (!b.Valid()) return Value();
    auto st = UpdateStatus(store_->status[b.row]);
    if (st == UpdateStatus::Inserted) return Value();
    if (st == UpdateStatus::Modified && !store_->original[b.row].empty()) return store_->original[b.row][i];
    return store_->Get(b.row, std::size_t(i));
}

void ClientDataSet::MergeChangeLog() {
    CheckActive();
    // A pending edit has to reach the log first, or it would be left out of the merge.
    PostIfEditing();
    auto& s = *store_;
    const bool had = s.changeCount > 0;
    for (std::uint32_t r : s.log) {
        // The alive flag is not touched, so a deleted row stays deleted.
        s.status[r] = std::uint8_t(UpdateStatus::Unmodified);
        s.original[r].clear();
        s.original[r].shrink_to_fit();
    }
    s.log.clear();
    s.changeCount = 0;
    s.waiting.reset();
    s.waitingRows.clear();
    // Taken as the original, the changes are never written.
    if (had) SaveUnit::ChangesUnwritten(*this, SaveUnit::Unwritten::All);
}

void ClientDataSet::CancelUpdates() {
    CheckActive();
    Cancel();
    auto& s = *store_;
    const bool had = s.changeCount > 0;
    for (std::uint32_t r : s.log) {
        switch (UpdateStatus(s.status[r])) {
        // The slot is only marked dead, not removed, so the row numbers held in the log and in
        // bookmarks keep their meaning.
        case UpdateStatus::Inserted: s.alive[r] = 0; break;
        case UpdateStatus::Modified:
            for (std::size_t i = 0; i < s.original[r].size() && i < s.nf; ++i) s.Set(r, i, s.original[r][i]);
            break;
        case UpdateStatus::Deleted:
            for (std::size_t i = 0; i < s.original[r].size() && i < s.nf; ++i) s.Set(r, i, s.original[r][i]);
            s.alive[r] = 1;
            break;
        default: break;
        }
        // A row logged twice is undone once: the second visit finds it Unmodified and falls to the
        // default case.
        s.status[r] = std::uint8_t(UpdateStatus::Unmodified);
        s.original[r].clear();
    }
    s.log.clear();
    s.changeCount = 0;
    s.waiting.reset();
    s.waitingRows.clear();
    ++s.version;
    // Calculated cells must follow the restored values before listeners are told.
    if (OnCalcFields) RecalcAll();
    First();
    Notify(DataEvent::DataSetChanged);
    if (had) SaveUnit::ChangesUnwritten(*this, SaveUnit::Unwritten::All);
}

void ClientDataSet::EmptyDataSet() {
    CheckActive();
    Cancel();
    // Read before Clear, which drops the change log along with the rows.
    const bool had = store_->changeCount > 0;
    store_->Clear();
    First();
    Notify(DataEvent::DataSetChanged);
    if (had) SaveUnit::ChangesUnwritten(*this, SaveUnit::Unwritten::All);
}

void ClientDataSet::ForgetRowIds() {
    if (!store_) return;
    // Zero means no known table row; Refresh also treats it so.
    for (auto& id : store_->rowIds) id = 0;
}

namespace {

// The rows the table took leave the change log (once their transaction is committed).
void AcceptChangeLog(ClientDataSet::Store& s, const WrittenChanges& w) {
    // Accepted rows leave the change log; refused ones stay in it.
    for (auto& d : w.done) {
        // Read before the status is reset below: only an inserted row still needs the row id the
        // table gave it.
        auto st = UpdateStatus(s.status[d.row]);
        if (st == UpdateStatus::Inserted) s.rowIds[d.row] = d.rowId;
        for (auto& [i, v] : d.readBack) s.Set(d.row, std::size_t(i), v);
        s.status[d.row] = std::uint8_t(UpdateStatus::Unmodified);
        s.original[d.row].clear();
        --s.changeCount;
    }
    // With 4, 9 and 12 logged and 9 refused, the count falls from 3 to 1 and the log keeps just 9,
    // in its old order. The waiting marks then stay, since they go only at zero.
    std::vector<std::uint32_t> keep;
    for (std::uint32_t r : s.log)
        if (s.status[r] != std::uint8_t(UpdateStatus::Unmodified)) keep.push_back(r);
    s.log = std::move(keep);
    if (s.changeCount == 0) {  // nothing of this log waits any more
        s.waiting.reset();
        s.waitingRows.clear();
    }
}

}  // namespace

// Returns a reference, so a caller can set or clear the session of its own thread; other threads
// do not see it. Null means no unit is running.
UnitSession*& ActiveUnitSession() {
    thread_local UnitSession* session = nullptr;
    return session;
}

// Takes one of three ways: within the running unit if that unit lists this table, together with
// waiting partners, or in a transaction of its own. maxErrors counts only in the last.
ApplyResult ClientDataSet::ApplyUpdates(int maxErrors) {
    CheckActive();
    if (!table_) throw DataSetError("Missing data provider or data packet");
    // Must precede the count below, or an edit that is the only change would be missed.
    PostIfEditing();
    auto& s = *store_;
    auto& t = *table_;
    if (s.changeCount == 0) {
        lastErrors_.clear();
        return {};
    }
    if (UnitSession* u = ActiveUnitSession();
        u && std::find(u->tables.begin(), u->tables.end(), &t) != u->tables.end()) {
        // Part of a unit: the change log waits for the unit's commit.
        WrittenChanges w = WriteChangeLog(s, t, u->unit, u);
        lastErrors_ = w.result.errors;
        // Copied out because w is moved into the commit callback.
        ApplyResult result = w.result;
        if (result.Ok()) {
            // The callback holds the store itself, so the log that was written is the one
            // accepted, even if the dataset has been closed or reopened by then. In that case its
            // errors and listeners are left alone.
            u->onCommit.push_back([this, store = store_, w = std::move(w)] {
                AcceptChangeLog(*store, w);
                if (store_ == store) {
                    lastErrors_.clear();
                    Notify(DataEvent::DataSetChanged);
                }
            });
        }
        return result;
    }
    // Changes that wait together with other change logs since a unit failed are
    // never written in part: the others are written with them, as one unit. So are
    // changes taken back from a kept XML copy: the copy is replaced in that unit.
    if ((s.waiting && !WaitingPartners(*this).empty()) || !s.keptCopy.empty() || SaveUnit::CompanionHolds(*this)) {
        ApplyWithWaitingPartners(*this);
        // No result is read from the call above: returning from it counts as success, with no
        // refused rows.
        lastErrors_.clear();
        return {};
    }
    WrittenChanges w = WriteChangeLogInTransaction(s, t, maxErrors);
    lastErrors_ = w.result.errors;
    // After a rollback nothing was written, so the log must stay whole; the errors are already
    // kept for LastApplyErrors.
    if (w.result.rolledBack) return w.result;
    AcceptChangeLog(s, w);
    Notify(DataEvent::DataSetChanged);
    return w.result;
}

}  // namespace qz::data
