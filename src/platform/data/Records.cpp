// The records of a dataset as its cursor walks and edits them: the view (order,
// range, master link and filter applied), cursor moves and bookmarks, calculated
// fields, editing and posting, and the events views are told.
#include <algorithm>

#include "platform/data/Internal.h"
#include "platform/data/SaveUnit.h"
#include "platform/os/Text.h"

namespace qz::data {

// ---------------------------------------------------------------------------------
// Field

const qz::db::Value& Field::Value() const { return ds_->ActiveValue(index_, cache_); }
// These conversions read through Value, so they follow whichever source ActiveValue picks at the
// moment: a peeked row, the edit buffer or the stored record. The reference Value returns may
// point into cache_, which the next read of the same field overwrites.
std::string Field::AsString() const { return Value().AsString(); }
std::int64_t Field::AsInteger() const { return Value().AsInt(); }
double Field::AsFloat() const { return Value().AsDouble(); }
bool Field::AsBoolean() const { return Value().AsBool(); }
void Field::SetValue(const qz::db::Value& v) { ds_->SetFieldValue(*this, v); }
std::string Field::DisplayText() const { return OnGetText ? OnGetText(*this) : AsString(); }

// ---------------------------------------------------------------------------------
// The rows in use

void ClientDataSet::CheckActive() const {
    if (state_ == DataSetState::Inactive) throw DataSetError("Cannot perform this operation on a closed dataset");
}

// Swaps the rows under the cursor. Loss is judged before the move, while use_count still counts
// the old store: a count of 1 means no other dataset shares its change log. The position goes to
// -1 because old row numbers mean nothing in the new store, and BuildView would otherwise try to
// keep one of them.
void ClientDataSet::InstallStore(std::shared_ptr<Store> s) {
    // The last holder of a change log that lets it go loses its changes.
    const bool lost = store_ && store_ != s && store_->changeCount > 0 && store_.use_count() == 1;
    store_ = std::move(s);
    cur_->dirty = true;
    cur_->orderSeen = cur_->linkSeen = 0;
    cur_->pos = -1;
    // Told last, when the dataset already stands on its new store.
    if (lost) SaveUnit::ChangesUnwritten(*this, SaveUnit::Unwritten::All);
}

void ClientDataSet::Cursor::OpenOnStore(ClientDataSet& ds, std::shared_ptr<Store> s, bool calculated) {
    // Post saves a row's old values at original[row], so the list needs a slot for the rows
    // already loaded.
    s->original.resize(s->Rows());
    ds.state_ = DataSetState::Inactive;
    ds.InstallStore(std::move(s));
    ds.state_ = DataSetState::Browse;
    // Calculated values live in the store beside the others. They are filled before First builds
    // the view, since a sort key or filter may read them.
    if (ds.OnCalcFields && !calculated)
        for (std::uint32_t r = 0; r < ds.store_->Rows(); ++r) ds.Calc(nullptr, r);
    ds.First();
    ds.Notify(DataEvent::DataSetChanged);
    for (auto* d : ds.details_) d->MasterMoved();
}

// ---------------------------------------------------------------------------------
// View

std::vector<ClientDataSet::KeyPart> ClientDataSet::CurrentKeyParts() const { return cur_->parts; }

// The first key part that differs decides, and a descending part flips its sign. A result of 0
// leaves the tie to the caller; the binary searches here break it by row number.
int ClientDataSet::CompareRows(std::uint32_t a, std::uint32_t b, const std::vector<KeyPart>& parts) const {
    for (const auto& p : parts) {
        int c = CompareCells(*store_, a, std::size_t(p.field), *store_, b, std::size_t(p.field), p.noCase);
        if (c) return p.desc ? -c : c;
    }
    return 0;
}

// Compares a row with a key that may be shorter than the sort order; the missing parts count as
// equal. With an order of name and date, the key {"Smith"} gives 0 for rows of that name whatever
// their date, which is how a range over leading fields works.
int ClientDataSet::CompareRowKey(std::uint32_t row, const std::vector<Value>& key, const std::vector<KeyPart>& parts,
                                 bool partialText) const {
    const auto& st = *store_;
    std::size_t n = std::min(key.size(), parts.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto& p = parts[i];
        const std::size_t f = std::size_t(p.field);
        Value k = key[i].IsNull() ? key[i] : ConvertTo(key[i], st.defs[f]);
        int c;
        // A prefix match applies just to the last key part given. Text that does not start with
        // the key still gets its ordinary comparison, so the sign stays usable for a search in
        // sorted rows.
        if (partialText && i + 1 == n && k.IsText() && st.Kind(row, f) == CellKind::Text) {
            const std::string_view s = st.Text(row, f);
            const auto& ks = std::get<std::string>(k.Raw());
            bool starts = p.noCase ? qz::os::StartsWithNoCase(s, ks) : s.compare(0, ks.size(), ks) == 0;
            c = starts ? 0 : CompareCellValue(st, row, f, k, p.noCase);
        } else {
            c = CompareCellValue(st, row, f, k, p.noCase);
        }
        if (c) return p.desc ? -c : c;
    }
    return 0;
}

// Tests one row against the conditions of the view, the cheap ones first. BuildView runs it over
// candidates, and Post uses it to decide whether a saved record still belongs in the view.
bool ClientDataSet::PassesView(std::uint32_t row) const {
    const auto& c = *cur_;
    if (!store_->alive[row]) return false;
    if (c.ranged) {
        // Both ends are inclusive and an empty end is open. They are meant in view order: with a
        // descending key, start 10 and end 5, the value 7 compares as +1 to the start and -1 to
        // the end, and so passes.
        if (!c.rangeStart.empty() && CompareRowKey(row, c.rangeStart, c.parts, false) < 0) return false;
        if (!c.rangeEnd.empty() && CompareRowKey(row, c.rangeEnd, c.parts, false) > 0) return false;
    }
    if (master_ && !c.detailIdx.empty()) {
        for (std::size_t i = 0; i < c.detailIdx.size(); ++i)
            if (CompareCellValue(*store_, row, std::size_t(c.detailIdx[i]), c.masterKey[i], false) != 0) return false;
    }
    if (filtered_) {
        if (c.filter && !EvalFilter(*c.filter, row)) return false;
        if (OnFilterRecord) {
            auto self = const_cast<ClientDataSet*>(this);
            // Points field reads at the candidate row while the handler runs. Without it, a read
            // in browse state would reach EnsureView and enter the build that is still under way.
            // It also keeps Notify silent.
            Cursor::PeekGuard candidate(*self, nullptr, row);
            if (!self->OnFilterRecord(*self)) return false;
        }
    }
    return true;
}

// Builds the view in two stages. Sorted lists of the living rows are kept for as long as the
// store's version stands, and the view is then cut out of one of them by master link, range and
// filter. A filter change or a master move thus costs no new sort.
void ClientDataSet::BuildView() const {
    auto& c = *cur_;
    auto& s = *store_;
    std::uint32_t keep = (c.pos >= 0 && c.pos < int(c.view.size())) ? c.view[c.pos] : UINT32_MAX;
    const bool linked = master_ && !c.detailIdx.empty();
    const std::uint32_t n = s.Rows();
    auto sortRows = [&](std::vector<std::uint32_t>& v, const std::vector<KeyPart>& parts) {
        v.clear();
        v.reserve(n);
        for (std::uint32_t r = 0; r < n; ++r)
            if (s.alive[r]) v.push_back(r);
        SortRows(s, v, parts);
    };
    const std::vector<std::uint32_t>* base;
    std::size_t from = 0, to = 0;
    if (linked) {
        // linkOrder depends on the rows and not on the master's key, so a master move reuses it
        // and needs just the two searches below.
        if (c.linkSeen != s.version) {
            sortRows(c.linkOrder, c.LinkParts());
            c.linkSeen = s.version;
        }
        base = &c.linkOrder;
        // The searches compare the link fields alone, ascending and case-sensitive, so linkOrder
        // must be sorted by these fields first. The 0 passed as search value is unused. With link
        // values 1, 2, 2, 2, 3 and master key 2, from becomes 1 and to becomes 4.
        std::vector<KeyPart> lp;
        for (int f : c.detailIdx) lp.push_back({f, false, false});
        auto lo = std::lower_bound(base->begin(), base->end(), 0, [&](std::uint32_t r, int) {
            return CompareRowKey(r, c.masterKey, lp, false) < 0;
        });
        auto hi = std::upper_bound(lo, base->end(), 0, [&](int, std::uint32_t r) {
            return CompareRowKey(r, c.masterKey, lp, false) > 0;
        });
        from = lo - base->begin();
        to = hi - base->begin();
    } else {
        if (c.orderSeen != s.version) {
            sortRows(c.order, c.parts);
            c.orderSeen = s.version;
        }
        base = &c.order;
        from = 0;
        to = base->size();
    }
    c.view.clear();
    const bool plain = !c.ranged && !filtered_;
    // Without range or filter the slice is already the answer: dead rows were left out before
    // sorting and the link bounds did the rest.
    if (plain) {
        c.view.assign(base->begin() + from, base->begin() + to);
    } else {
        for (std::size_t i = from; i < to; ++i)
            if (PassesView((*base)[i])) c.view.push_back((*base)[i]);
    }
    c.seen = s.version;
    c.dirty = false;
    // The cursor follows its record to the new place. If the record has left the view, the cursor
    // keeps its index, cut to the last row: index 4 in a view now 3 rows long becomes 2, and an
    // empty view gives -1.
    int np = c.view.empty() ? -1 : 0;
    if (keep != UINT32_MAX) {
        auto it = std::find(c.view.begin(), c.view.end(), keep);
        if (it != c.view.end()) np = int(it - c.view.begin());
        else if (c.pos >= 0) np = std::min<int>(c.pos, int(c.view.size()) - 1);
    }
    c.pos = np;
}

void ClientDataSet::EnsureView() const {
    if (state_ == DataSetState::Inactive) return;
    // The view is rebuilt lazily, for two reasons: dirty marks a change to this cursor's own
    // settings, while a differing version shows that the rows changed, perhaps through another
    // dataset on the same store.
    if (cur_->dirty || cur_->seen != store_->version) BuildView();
}

void ClientDataSet::RefreshView() {
    CheckActive();
    // Posting comes first so that the rebuilt view is made from the saved values.
    PostIfEditing();
    cur_->dirty = true;
    EnsureView();
    Notify(DataEvent::DataSetChanged);
    for (auto* d : details_) d->MasterMoved();
}

// The order of these tests is the rule for what a field reads: a peeked buffer or row, then the
// target of a running calculation, then the edit buffer, then the current record. Results read
// from the store land in the caller's cache and last until that cache is used again.
const Value& ClientDataSet::ActiveValue(int i, Value& cache) const {
    if (peek_) return peek_[i];
    if (peekRow_ != UINT32_MAX) {
        store_->GetInto(peekRow_, std::size_t(i), cache);
        return cache;
    }
    if (calcTarget_) return calcTarget_[i];
    if (calcRow_ != UINT32_MAX) {
        store_->GetInto(calcRow_, std::size_t(i), cache);
        return cache;
    }
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) return buf_[i];
    // Made before the inactive test because that branch returns from it too. It stands in wherever
    // there is no current record, so a read yields null and no error.
    if (store_->nullRow.size() < fields_.size()) store_->nullRow.assign(fields_.size(), Value());
    if (state_ == DataSetState::Inactive) return store_->nullRow[i];
    EnsureView();
    const auto& c = *cur_;
    if (c.pos < 0 || c.pos >= int(c.view.size())) return store_->nullRow[i];
    store_->GetInto(c.view[c.pos], std::size_t(i), cache);
    return cache;
}

// ---------------------------------------------------------------------------------
// Cursor

void ClientDataSet::PostIfEditing() {
    // The cursor moves call this before EnsureView, since posting can shift the record and the
    // move must start from its new place.
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) Post();
}

// Does no range check. Callers set bof_ and eof_ beforehand, because the handlers run by Scrolled
// may ask for them.
void ClientDataSet::SetPos(int pos) {
    cur_->pos = pos;
    Scrolled();
}

void ClientDataSet::Scrolled() {
    // Calculated fields are refreshed before anyone is told, so listeners, AfterScroll and the
    // details read current values.
    if (OnCalcFields) CalcCurrent();
    Notify(DataEvent::Scrolled);
    if (AfterScroll) AfterScroll(*this);
    for (auto* d : details_) d->MasterMoved();
}

void ClientDataSet::First() {
    CheckActive();
    PostIfEditing();
    EnsureView();
    bof_ = true;
    // An empty view is at both ends at once, with position -1.
    eof_ = cur_->view.empty();
    SetPos(cur_->view.empty() ? -1 : 0);
}

void ClientDataSet::Last() {
    CheckActive();
    PostIfEditing();
    EnsureView();
    eof_ = true;
    bof_ = cur_->view.empty();
    SetPos(int(cur_->view.size()) - 1);
}

void ClientDataSet::Next() {
    CheckActive();
    PostIfEditing();
    EnsureView();
    if (cur_->pos + 1 < int(cur_->view.size())) {
        bof_ = eof_ = false;
        SetPos(cur_->pos + 1);
    } else {
        // Stepping past the last record leaves the position alone and tells no one; just the flag
        // changes. With 3 rows, two calls from the first reach index 2 and the third call sets
        // Eof, which ends a reading loop after the last record was handled.
        eof_ = true;
    }
}

void ClientDataSet::Prior() {
    CheckActive();
    PostIfEditing();
    EnsureView();
    if (cur_->pos > 0) {
        bof_ = eof_ = false;
        SetPos(cur_->pos - 1);
    } else {
        bof_ = true;
    }
}

// Returns the steps really made, negative when going back. MoveBy(5) from the first of 3 rows
// returns 2: the third Next merely sets the end flag, and that stops the loop.
int ClientDataSet::MoveBy(int n) {
    int moved = 0;
    while (n > 0 && !Eof()) { int p = cur_->pos; Next(); if (cur_->pos != p) ++moved; --n; }
    while (n < 0 && !Bof()) { int p = cur_->pos; Prior(); if (cur_->pos != p) --moved; ++n; }
    return moved;
}

bool ClientDataSet::Eof() const {
    // A closed dataset reports both ends, so loops over it end at once instead of failing.
    if (!Active()) return true;
    EnsureView();
    return eof_ || cur_->view.empty();
}

bool ClientDataSet::Bof() const {
    if (!Active()) return true;
    EnsureView();
    return bof_ || cur_->view.empty();
}

int ClientDataSet::RecordCount() const {
    if (!Active()) return 0;
    EnsureView();
    return int(cur_->view.size());
}

int ClientDataSet::RecNo() const {
    if (!Active()) return 0;
    // A record being inserted has no row in the store yet and so no number. Otherwise numbers
    // start at 1, and position -1 comes out as 0.
    if (state_ == DataSetState::Insert) return 0;
    EnsureView();
    return cur_->pos + 1;
}

void ClientDataSet::SetRecNo(int recNo) {
    CheckActive();
    PostIfEditing();
    EnsureView();
    // The number is checked against the view after a pending edit was posted, so it counts in the
    // new order.
    if (recNo < 1 || recNo > int(cur_->view.size())) throw DataSetError("Record number out of range");
    bof_ = eof_ = false;
    SetPos(recNo - 1);
}

Bookmark ClientDataSet::GetBookmark() const {
    if (!Active()) return {};
    EnsureView();
    if (cur_->pos < 0 || cur_->pos >= int(cur_->view.size())) return {};
    // A bookmark holds the row's number in the store and not its place in the view, so it survives
    // sorting, filtering and edits.
    return {cur_->view[cur_->pos]};
}

bool ClientDataSet::BookmarkValid(const Bookmark& b) const {
    // The bounds test must come before alive is indexed. A living row that the filter, range or
    // master link hides is still not valid, as the search below shows.
    if (!Active() || !b.Valid() || b.row >= store_->Rows() || !store_->alive[b.row]) return false;
    EnsureView();
    return std::find(cur_->view.begin(), cur_->view.end(), b.row) != cur_->view.end();
}

namespace {
// The place of row `r` in a list of rows sorted by `before`, or the list's size when
// it is not there. A list not in the order of the present values (a key on a
// calculated field) is searched from the start.
template <class Before>
std::size_t PlaceOfRow(const std::vector<std::uint32_t>& v, std::uint32_t r, Before before) {
    // The binary search is believed just when it lands on the row itself. A row that is absent
    // therefore costs a scan of the whole list.
    auto it = std::lower_bound(v.begin(), v.end(), r, before);
    if (it == v.end() || *it != r) it = std::find(v.begin(), v.end(), r);
    return std::size_t(it - v.begin());
}
}  // namespace

std::size_t ClientDataSet::ViewPlace(std::uint32_t row) const {
    // The view is in the order of its key, equal keys by slot: the record is
    // found by a binary search.
    const auto& c = *cur_;
    // Must be the same order BuildView took the view from, or the binary search misses and falls
    // back to the scan.
    const std::vector<KeyPart> parts = master_ && !c.detailIdx.empty() ? c.LinkParts() : c.parts;
    return PlaceOfRow(c.view, row, [&](std::uint32_t x, std::uint32_t y) {
        const int k = CompareRows(x, y, parts);
        return k ? k < 0 : x < y;
    });
}

void ClientDataSet::GotoBookmark(const Bookmark& b) {
    CheckActive();
    PostIfEditing();
    EnsureView();
    if (!b.Valid() || b.row >= store_->Rows()) throw DataSetError("Record not found");
    // No test for deleted rows is needed, as the view holds living rows alone; a deleted or hidden
    // one comes back as the view's size.
    const std::size_t at = ViewPlace(b.row);
    if (at >= cur_->view.size()) throw DataSetError("Record not found");
    bof_ = eof_ = false;
    SetPos(int(at));
}

// Reads the store directly, without moving the cursor or asking whether the row is in the view. An
// edit in progress does not show, and a bad bookmark or deleted row gives null.
Value ClientDataSet::FieldValueAt(const Bookmark& b, const std::string& field) {
    CheckActive();
    const int f = FieldByName(field).Index();
    if (!b.Valid() || b.row >= store_->Rows() || !store_->alive[b.row]) return Value();
    return store_->Get(b.row, std::size_t(f));
}

// Searches the whole store and not the view, so a bookmark found here may belong to a hidden
// record, for which GotoBookmark throws.
std::vector<Bookmark> ClientDataSet::RowsWithText(const std::string& field, std::string_view text, bool ignoreCase) {
    CheckActive();
    const Field* f = FindField(field);
    if (!f || !IsStored(f->def_) || !IsTextType(f->def_.type))
        throw DataSetError("Field '" + field + "' is no stored text field");
    return RowsOfText(std::size_t(f->Index()), text, ignoreCase);
}

std::vector<Bookmark> ClientDataSet::RowsOfText(std::size_t fi, std::string_view text, bool ignoreCase) {
    bool mixed = false;
    std::vector<Bookmark> out;
    for (std::uint32_t r : RowsOfTextIn(*store_, fi, text, ignoreCase, mixed)) out.push_back({r});
    return out;
}

// Finds rows by exact or case-folded text through an index kept per field and folding. Writes to
// the store are queued in written and merged at the next search, while outdated entries stay and
// are weeded out on reading. mixed reports cells that hold something other than text or null,
// which the index does not cover.
std::vector<std::uint32_t> RowsOfTextIn(ClientDataSet::Store& s, std::size_t fi, std::string_view text, bool folded,
                                        bool& mixed) {
    using Store = ClientDataSet::Store;
    Store::TextRows* t = s.TextRowsOf(fi, folded);
    // Made again when many of its rows were written since (records added since
    // leave no old place behind).
    if (t && t->moved > s.Rows() / 4 + 64) {
        s.textRows.erase(std::find_if(s.textRows.begin(), s.textRows.end(),
                                      [&](const auto& x) { return x.get() == t; }));
        t = nullptr;
    }
    if (!t) {
        // New indexes go to the back of the list, so the one dropped at the limit is the one made
        // longest ago.
        if (s.textRows.size() >= Store::kTextRowFields) s.textRows.erase(s.textRows.begin());
        auto made = std::make_unique<Store::TextRows>();
        made->field = fi;
        made->folded = folded;
        made->madeRows = s.Rows();
        for (std::uint32_t r = 0; r < s.Rows(); ++r) {
            const CellKind k = s.Kind(r, fi);
            if (k == CellKind::Text) {
                const std::string_view v = s.Text(r, fi);
                // Rows are visited in rising order, which leaves these lists sorted as the binary
                // search on merging needs.
                made->rows[folded ? qz::os::FoldCase(v) : std::string(v)].push_back(r);
            } else if (k != CellKind::Null) {
                made->mixed = true;
            }
        }
        t = made.get();
        s.textRows.push_back(std::move(made));
    }
    // The rows written since the last search join the rows of their present
    // text (the place of their old text stays, and is passed over below).
    for (std::uint32_t r : t->written) {
        if (r < t->madeRows) ++t->moved;
        if (r >= s.Rows()) continue;
        const CellKind k = s.Kind(r, fi);
        if (k != CellKind::Text) {
            if (k != CellKind::Null) t->mixed = true;
            continue;
        }
        const std::string_view v = s.Text(r, fi);
        auto& rows = t->rows[folded ? qz::os::FoldCase(v) : std::string(v)];
        // Keeps the list sorted and free of duplicates. A row changed from "a" to "b" and back to
        // "a" is still in the list of "a" and must not enter twice.
        const auto at = std::lower_bound(rows.begin(), rows.end(), r);
        if (at == rows.end() || *at != r) rows.insert(at, r);
    }
    t->written.clear();
    mixed = t->mixed;
    // Kept in a named variable because key is just a view into it.
    const std::string foldedText = folded ? qz::os::FoldCase(text) : std::string();
    const std::string_view key = folded ? std::string_view(foldedText) : text;
    static const std::vector<std::uint32_t> none;
    const auto it = t->rows.find(key);
    const std::vector<std::uint32_t>& made = it == t->rows.end() ? none : it->second;  // ascending
    std::vector<std::uint32_t> out;
    for (std::uint32_t r : made) {
        // A row whose text went from "Red" to "Blue" stands in both lists, so the present text
        // decides. Deleted rows drop out here as well.
        if (r >= s.Rows() || !s.alive[r] || s.Kind(r, fi) != CellKind::Text) continue;
        const std::string_view v = s.Text(r, fi);
        if (folded ? qz::os::FoldCase(v) == key : v == key) out.push_back(r);
    }
    return out;
}

// ---------------------------------------------------------------------------------
// Calculated fields

void ClientDataSet::Calc(Value* values, std::uint32_t row) {
    // Runs the handler for one record, either into a value buffer (values given, row ignored) or
    // straight into a store row (values null). Calculated fields are set to null first, so one the
    // handler skips does not keep its old result. With no calculated field the handler is not run.
    if (!OnCalcFields) return;
    bool any = false;
    for (auto& f : fields_)
        if (f->Calculated()) {
            if (values) values[f->Index()] = Value();
            else store_->SetNull(row, std::size_t(f->Index()));
            any = true;
        }
    if (!any) return;
    // Calculations can start in the middle of an edit or another calculation, so the former state
    // is put back, also when the handler throws.
    DataSetState saved = state_;
    Value* savedTarget = calcTarget_;
    const std::uint32_t savedRow = calcRow_;
    auto restore = [&] {
        state_ = saved;
        calcTarget_ = savedTarget;
        calcRow_ = savedRow;
    };
    // Lifts a peek that may be in force; ActiveValue tests peeks first, and the handler would
    // otherwise read the peeked record instead of the one being calculated.
    Cursor::PeekGuard calculating(*this, nullptr, UINT32_MAX);
    // This state makes SetFieldValue write to the calculation target instead of demanding edit
    // mode. Just one of calcTarget_ and calcRow_ is set at a time.
    state_ = DataSetState::CalcFields;
    calcTarget_ = values;
    calcRow_ = values ? UINT32_MAX : row;
    try {
        OnCalcFields(*this);
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

void ClientDataSet::CalcCurrent() {
    if (!OnCalcFields) return;
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) {
        // During an insert editRow_ names no row, which does no harm: with a buffer given, Calc
        // does not use the row.
        Calc(buf_.data(), editRow_);
        return;
    }
    EnsureView();
    if (cur_->pos >= 0 && cur_->pos < int(cur_->view.size())) Calc(nullptr, cur_->view[cur_->pos]);
}

void ClientDataSet::RecalcAll() {
    CheckActive();
    if (!OnCalcFields) return;
    for (std::uint32_t r = 0; r < store_->Rows(); ++r)
        if (store_->alive[r]) Calc(nullptr, r);
    Notify(DataEvent::DataSetChanged);
}

// ---------------------------------------------------------------------------------
// Editing

void ClientDataSet::SetFieldValue(Field& f, Value v) {
    const int i = f.Index();
    // Writes from a calculation handler go straight to their target, past validation, change
    // events and the edit state test, so they cannot set off another calculation.
    if (state_ == DataSetState::CalcFields && calcTarget_) {
        calcTarget_[i] = ConvertTo(v, f.def_);
        return;
    }
    if (state_ == DataSetState::CalcFields && calcRow_ != UINT32_MAX) {
        store_->Set(calcRow_, std::size_t(i), ConvertTo(v, f.def_));
        return;
    }
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
        throw DataSetError(std::string(name_.empty() ? "" : name_ + ": ") + "Dataset not in edit or insert mode");
    if (f.Calculated()) throw DataSetError("Field '" + f.FieldName() + "' cannot be modified");
    // Converted before the buffer is touched, so a value that cannot be converted leaves the old
    // one in place.
    Value nv = ConvertTo(v, f.def_);
    Value old = std::move(buf_[i]);
    buf_[i] = std::move(nv);
    // The new value is already in the buffer because the handler reads it through the field. If
    // the handler throws, the old value returns and neither OnChange nor the listeners hear of it.
    if (f.OnValidate) {
        try {
            f.OnValidate(f);
        } catch (...) {
            buf_[i] = std::move(old);
            throw;
        }
    }
    if (f.OnChange) f.OnChange(f);
    // Comes after OnChange so that the calculation also sees other fields that handler has set.
    CalcCurrent();
    Notify(DataEvent::RecordChanged);
}

void ClientDataSet::Edit() {
    CheckActive();
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) return;
    EnsureView();
    // With no record to edit, this starts a new one instead.
    if (cur_->view.empty() || cur_->pos < 0) {
        Insert();
        return;
    }
    std::uint32_t r = cur_->view[cur_->pos];
    // Editing works on a copy. The stored row stays as it was until Post, which compares the two
    // to find what changed.
    store_->RowInto(r, buf_);
    editRow_ = r;
    state_ = DataSetState::Edit;
    Notify(DataEvent::StateChanged);
}

// Prepares a new record in the edit buffer alone; the store gets its row in Post. An earlier
// pending edit is posted first, since there is just one buffer.
void ClientDataSet::Insert() {
    CheckActive();
    PostIfEditing();
    buf_.assign(store_->nf, Value());
    editRow_ = UINT32_MAX;
    state_ = DataSetState::Insert;
    // A detail's new record belongs to the master's current record.
    if (master_ && !cur_->detailIdx.empty())
        for (std::size_t k = 0; k < cur_->detailIdx.size(); ++k)
            buf_[cur_->detailIdx[k]] = ConvertTo(cur_->masterKey[k], store_->defs[cur_->detailIdx[k]]);
    // The link fields are filled by now, so the handler can read them or replace them. If it
    // throws, the dataset returns to browsing and nothing was added.
    try {
        if (OnNewRecord) OnNewRecord(*this);
    } catch (...) {
        state_ = DataSetState::Browse;
        buf_.clear();
        throw;
    }
    CalcCurrent();
    Notify(DataEvent::StateChanged);
}

// The same as Insert, because the key order and not the call decides where a posted record lands.
void ClientDataSet::Append() { Insert(); }

void ClientDataSet::Cancel() {
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert) return;
    buf_.clear();
    // The state changes before listeners are told, so they read the stored record again and not
    // the emptied buffer.
    state_ = DataSetState::Browse;
    editRow_ = UINT32_MAX;
    Notify(DataEvent::StateChanged);
    Notify(DataEvent::RecordChanged);
}

// Saves the edit buffer into the store and then patches this cursor's sorted lists instead of
// rebuilding them. The order matters: old places are looked up before the values change, the
// version rises after the write, and the lists are repaired under the new values.
void ClientDataSet::Post() {
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert) return;
    // Runs while the buffer is still open, so the handler can correct fields, or throw and leave
    // the edit in progress.
    if (BeforePost) BeforePost(*this);
    auto& s = *store_;
    auto& c = *cur_;
    // Brings the lists up to date before v0 is taken. A list seen at v0 can be patched; one that
    // is older is left for BuildView to sort when it is needed.
    EnsureView();
    const std::uint64_t v0 = s.version;
    const bool insert = state_ == DataSetState::Insert;
    std::uint32_t row;
    bool keyChanged = insert;
    // The lists this cursor keeps (full order, link order, view) are each in key
    // order with equal keys by row id, so a row's place is found by a binary search.
    const std::vector<KeyPart> lp = c.LinkParts();
    const bool linked = master_ && !c.detailIdx.empty();
    const std::vector<KeyPart>& viewParts = linked ? lp : c.parts;
    auto before = [this](const std::vector<KeyPart>& parts) {
        return [this, key = &parts](std::uint32_t a, std::uint32_t b) {
            const int x = CompareRows(a, b, *key);
            return x ? x < 0 : a < b;
        };
    };
    auto placeOf = [&](const std::vector<std::uint32_t>& v, const std::vector<KeyPart>& parts, std::uint32_t r) {
        return PlaceOfRow(v, r, before(parts));
    };
    const bool kept = !c.dirty && c.seen == v0;
    std::size_t oldInOrder = SIZE_MAX, oldInLink = SIZE_MAX, oldInView = SIZE_MAX;
    if (insert) {
        row = s.AddRow(buf_);
        if (logChanges_) {
            s.status[row] = std::uint8_t(UpdateStatus::Inserted);
            s.log.push_back(row);
            ++s.changeCount;
        }
    } else {
        row = editRow_;
        bool changed = false;
        // Calculated fields are left out: a new result alone does not make a record modified.
        for (std::size_t i = 0; i < s.nf; ++i)
            if (IsStored(s.defs[i]) && !s.Same(row, i, buf_[i])) { changed = true; break; }
        // The first change since the row was unmodified saves its original values, before they are
        // overwritten. Later posts leave that copy and the status alone, so two edits of one row
        // count as one change and an inserted row stays inserted.
        if (changed && logChanges_ && s.status[row] == std::uint8_t(UpdateStatus::Unmodified)) {
            s.RowInto(row, s.original[row]);
            s.status[row] = std::uint8_t(UpdateStatus::Modified);
            s.log.push_back(row);
            ++s.changeCount;
        }
        // Anything that orders or selects rows may move the record.
        auto touches = [&](int f) { return !s.Same(row, std::size_t(f), buf_[f]); };
        for (auto& p : c.parts) keyChanged |= touches(p.field);
        for (int f : c.detailIdx) keyChanged |= touches(f);
        // A filter can look at fields outside the key, so with a filter or range a change to any
        // stored field may move the record in or out of the view.
        if (filtered_ || c.ranged) keyChanged |= changed;
        // The record's places under its old values, found before they change.
        if (kept && keyChanged) {
            // The binary search compares live cells, so it must run while the row still holds the
            // values it was sorted by.
            if (c.orderSeen == v0) oldInOrder = placeOf(c.order, c.parts, row);
            if (c.linkSeen == v0) oldInLink = placeOf(c.linkOrder, lp, row);
            oldInView = c.pos >= 0 && std::size_t(c.pos) < c.view.size() && c.view[std::size_t(c.pos)] == row
                            ? std::size_t(c.pos)
                            : placeOf(c.view, viewParts, row);
        }
        // Unchanged texts keep their place in the arena.
        for (std::size_t i = 0; i < s.nf; ++i)
            if (!s.Same(row, i, buf_[i])) s.Set(row, i, buf_[i]);
    }
    buf_.clear();
    editRow_ = UINT32_MAX;
    state_ = DataSetState::Browse;
    // Other datasets on this store see the new version and rebuild. This cursor raises its own
    // seen marks by hand below, once its lists are repaired.
    ++s.version;
    // Keep this cursor's order and view without a full rebuild: the record leaves its
    // old place and goes where a search under its new values puts it; a new record
    // (the highest row id) that sorts after the last one is appended without a search.
    if (kept) {
        if (keyChanged) {
            // Takes the row out and puts it back in key order. With keys 10, 20, 30, 40 and 20
            // changed to 35, index 1 is erased, the search in 10, 30, 40 gives index 2, and the
            // result is 10, 30, 35, 40. SIZE_MAX means the row is not in the list.
            auto reposition = [&](std::vector<std::uint32_t>& v, const std::vector<KeyPart>& parts, bool add,
                                  std::size_t oldAt) -> std::size_t {
                if (oldAt < v.size()) v.erase(v.begin() + std::ptrdiff_t(oldAt));
                if (!add) return SIZE_MAX;
                auto at = v.empty() || before(parts)(v.back(), row)
                              ? v.end()
                              : std::upper_bound(v.begin(), v.end(), row, before(parts));
                const auto placed = v.insert(at, row);
                return std::size_t(placed - v.begin());
            };
            // The full and link orders hold the living rows whether shown or not, so the row goes
            // back in unconditionally; just the view asks PassesView.
            if (c.orderSeen == v0) { reposition(c.order, c.parts, true, oldInOrder); c.orderSeen = s.version; }
            if (c.linkSeen == v0) { reposition(c.linkOrder, lp, true, oldInLink); c.linkSeen = s.version; }
            const std::size_t at = reposition(c.view, viewParts, PassesView(row), oldInView);
            // The cursor goes with the record. If the record no longer passes, the cursor stays at
            // its index, or moves to the last row when that index is gone.
            if (at != SIZE_MAX) c.pos = int(at);
            else c.pos = std::min<int>(c.pos, int(c.view.size()) - 1);
        } else {
            // Nothing that orders or selects rows changed, so the lists are still right and just
            // their marks move on.
            if (c.orderSeen == v0) c.orderSeen = s.version;
            if (c.linkSeen == v0) c.linkSeen = s.version;
            if (c.pos < 0 || std::size_t(c.pos) >= c.view.size() || c.view[std::size_t(c.pos)] != row) {
                const std::size_t at = placeOf(c.view, viewParts, row);
                if (at < c.view.size()) c.pos = int(at);
                else c.pos = std::min<int>(c.pos, int(c.view.size()) - 1);
            }
        }
        c.seen = s.version;
    } else {
        c.dirty = true;
        EnsureView();
        const std::size_t at = placeOf(c.view, viewParts, row);
        if (at < c.view.size()) c.pos = int(at);
    }
    // Works on the stored row, now that the buffer is gone.
    if (OnCalcFields) Calc(nullptr, row);
    Notify(DataEvent::StateChanged);
    Notify(keyChanged ? DataEvent::DataSetChanged : DataEvent::RecordChanged);
    if (AfterPost) AfterPost(*this);
    for (auto* d : details_) d->MasterMoved();
}

void ClientDataSet::Delete() {
    CheckActive();
    // A new record was not yet in the store, so dropping the buffer is the whole deletion.
    if (state_ == DataSetState::Insert) {
        Cancel();
        return;
    }
    if (state_ == DataSetState::Edit) Cancel();
    EnsureView();
    auto& c = *cur_;
    auto& s = *store_;
    if (c.view.empty() || c.pos < 0) throw DataSetError("Cannot perform this operation on an empty dataset");
    if (BeforeDelete) BeforeDelete(*this);
    // BeforeDelete may have changed rows or view, so the view is brought up to date before the row
    // number is taken.
    EnsureView();
    std::uint32_t row = c.view[c.pos];
    const std::uint64_t v0 = s.version;
    // The status before the deletion, kept for the test at the end, when the stored one may
    // already be changed.
    auto st = UpdateStatus(s.status[row]);
    // An insert followed by a delete cancels out: the status goes back to unmodified and the count
    // drops by one. Its entry in the log remains. A modified row was counted already, so turning
    // it into a deleted one adds nothing.
    if (st == UpdateStatus::Inserted) {
        s.status[row] = std::uint8_t(UpdateStatus::Unmodified);
        --s.changeCount;
    } else if (logChanges_) {
        if (st == UpdateStatus::Unmodified) {
            ++s.changeCount;
            s.log.push_back(row);
        }
        s.status[row] = std::uint8_t(UpdateStatus::Deleted);
    }
    // The row is marked dead and not removed. Row numbers stay stable for bookmarks and other
    // cursors, and its values remain for the searches in drop.
    s.alive[row] = 0;
    ++s.version;
    // Noted before the lists shrink, since the position alone cannot tell it afterwards.
    bool wasLast = c.pos == int(c.view.size()) - 1;
    if (!c.dirty && c.seen == v0) {
        auto drop = [&](std::vector<std::uint32_t>& v, const std::vector<KeyPart>& parts) {
            const std::size_t at = PlaceOfRow(v, row, [&](std::uint32_t a, std::uint32_t b) {
                const int x = CompareRows(a, b, parts);
                return x ? x < 0 : a < b;
            });
            if (at < v.size()) v.erase(v.begin() + std::ptrdiff_t(at));
        };
        if (c.orderSeen == v0) { drop(c.order, c.parts); c.orderSeen = s.version; }
        if (c.linkSeen == v0) { drop(c.linkOrder, c.LinkParts()); c.linkSeen = s.version; }
        c.view.erase(c.view.begin() + c.pos);
        c.seen = s.version;
    } else {
        c.dirty = true;
        EnsureView();
    }
    // The next record slides into the deleted one's index, so the cursor moves just when the last
    // one went.
    if (c.pos >= int(c.view.size())) c.pos = int(c.view.size()) - 1;
    // Deleting the last of 3 records leaves the cursor on index 1 with Eof set, so a loop that
    // deletes forward ends instead of taking that record too.
    eof_ = wasLast || c.view.empty();
    bof_ = c.view.empty();
    Notify(DataEvent::DataSetChanged);
    if (AfterDelete) AfterDelete(*this);
    Scrolled();
    // A new or changed row deleted: its change will never be written.
    if (st == UpdateStatus::Inserted || st == UpdateStatus::Modified)
        SaveUnit::ChangesUnwritten(*this, SaveUnit::Unwritten::Rows);
}

// Values fill the fields in order, passing over calculated ones: with fields A, B (calculated) and
// C, the values {1, 2} set A to 1 and C to 2. Surplus values are ignored and unfilled fields keep
// what Insert gave them. A failure cancels the new record and is passed on.
void ClientDataSet::AppendRecord(const std::vector<Value>& values) {
    Append();
    try {
        std::size_t k = 0;
        for (auto& f : fields_) {
            if (f->Calculated()) continue;
            if (k >= values.size()) break;
            f->SetValue(values[k++]);
        }
        Post();
    } catch (...) {
        Cancel();
        throw;
    }
}

// Copies each value at once, because the shared cache is overwritten by the next read. During an
// edit these are the buffer's values.
std::vector<Value> ClientDataSet::CurrentValues() const {
    std::vector<Value> out;
    out.reserve(fields_.size());
    Value cache;
    for (std::size_t i = 0; i < fields_.size(); ++i) out.push_back(ActiveValue(int(i), cache));
    return out;
}

// ---------------------------------------------------------------------------------
// Master / detail

void ClientDataSet::MasterMoved() {
    if (!Active()) return;
    auto& c = *cur_;
    if (master_) {
        std::vector<Value> key;
        const bool m = master_->Active();
        Value cache;
        // Read through ActiveValue, so values from a master record still being edited count too.
        for (int i : c.masterIdx) key.push_back(m ? master_->ActiveValue(i, cache) : Value());
        // A master without records shows no details: compare against a key no row has.
        if (!m || (master_->state_ == DataSetState::Browse && master_->RecordCount() == 0)) {
            key.assign(c.masterIdx.size(), Value());
        }
        // With an unchanged key the detail keeps its view and position, for example when the
        // master moves between records that share the link value.
        if (!c.dirty && key == c.masterKey) return;
        // The pending detail record belongs to the old master, so it is posted while masterKey
        // still holds the old key.
        if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) Post();
        c.masterKey = std::move(key);
    }
    c.dirty = true;
    EnsureView();
    bof_ = true;
    eof_ = c.view.empty();
    // Set after EnsureView because BuildView may have kept the old record or index; under a new
    // master the detail starts at its first record.
    c.pos = c.view.empty() ? -1 : 0;
    Notify(DataEvent::DataSetChanged);
    Scrolled();
}

// ---------------------------------------------------------------------------------
// Notifications

int ClientDataSet::AddListener(std::function<void(DataEvent)> listener) {
    // Ids count up and are not given out again, so an old id cannot remove a later listener.
    listeners_.emplace_back(nextListener_, std::move(listener));
    return nextListener_++;
}

void ClientDataSet::RemoveListener(int id) {
    listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(), [&](auto& p) { return p.first == id; }),
                     listeners_.end());
}

void ClientDataSet::DisableControls() { ++disableCount_; }

void ClientDataSet::EnableControls() {
    // Surplus calls are ignored, so the count cannot fall below zero. Events held back by nested
    // DisableControls calls come out as one DataSetChanged when the outermost pair ends.
    if (disableCount_ == 0) return;
    if (--disableCount_ == 0 && pendingChange_) {
        pendingChange_ = false;
        Notify(DataEvent::DataSetChanged);
    }
}

void ClientDataSet::Notify(DataEvent e) {
    // During a peek the current record has not really changed, so there is nothing to tell, not
    // even later.
    if (peek_ || peekRow_ != UINT32_MAX) return;
    if (disableCount_ > 0) {
        pendingChange_ = true;
        return;
    }
    // Works on a copy so that a listener may add or remove listeners while being called. One
    // removed during the round still gets this event.
    auto copy = listeners_;
    for (auto& l : copy) l.second(e);
}

// ---------------------------------------------------------------------------------
// Views

void ClientDataSet::WithRecord(int recNo, const std::function<void()>& fn) {
    CheckActive();
    EnsureView();
    if (recNo < 1 || recNo > int(cur_->view.size())) throw DataSetError("Record number out of range");
    // The record being edited shows its edit buffer.
    std::uint32_t row = cur_->view[recNo - 1];
    const bool editing = state_ == DataSetState::Edit && row == editRow_;
    // A buffer and a row are alternatives: while the record is being edited the buffer is passed,
    // otherwise its stored row.
    Cursor::PeekGuard reading(*this, editing ? buf_.data() : nullptr, editing ? UINT32_MAX : row);
    fn();
}

// Reads a cell by record number, taking the edit buffer for the record being edited. Stored values
// are returned from a cache with one slot per field, so the reference lasts until the same field
// is asked for again, in whatever record.
const Value& ClientDataSet::ValueAt(int recNo, int field) const {
    EnsureView();
    if (recNo < 1 || recNo > int(cur_->view.size()) || field < 0 || field >= int(store_->nf))
        throw DataSetError("Record number out of range");
    std::uint32_t row = cur_->view[recNo - 1];
    if (state_ == DataSetState::Edit && row == editRow_) return buf_[field];
    if (valueAtCache_.size() < store_->nf) valueAtCache_.resize(store_->nf);
    store_->GetInto(row, std::size_t(field), valueAtCache_[field]);
    return valueAtCache_[field];
}

}  // namespace qz::data
