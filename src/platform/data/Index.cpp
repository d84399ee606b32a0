// Which records a dataset shows and in what order: indexes and key search,
// ranges, filters, the master link, and locating records.
#include <algorithm>

#include "platform/data/Internal.h"
#include "platform/os/Text.h"

namespace qz::data {

// ---------------------------------------------------------------------------------
// Indexes

void ClientDataSet::SetIndexFieldNames(const std::string& fields) {
    // A pending edit is posted while the old order still stands. The parts are then gathered in a
    // local list, so an unknown field throws with the current index unchanged.
    PostIfEditing();
    std::vector<KeyPart> parts;
    for (const auto& n : SplitNames(fields)) {
        Field* f = FindField(n);
        if (!f) throw DataSetError("Field '" + n + "' not found");
        parts.push_back({f->Index(), false, false});
    }
    indexFieldNames_ = fields;
    // A field list and a named index exclude each other, so setting one clears the other.
    indexName_.clear();
    cur_->parts = std::move(parts);
    // The range limits were key values for the former parts and mean nothing under new ones.
    cur_->ranged = false;
    cur_->orderSeen = cur_->linkSeen = 0;
    cur_->dirty = true;
    // The view is built when next read, so that an index and a filter set one
    // after the other sort and filter the rows once.
    if (Active()) Notify(DataEvent::DataSetChanged);
}

// Only registers the index; SetIndexName makes it current. The spec is stored last, so a failed
// check leaves the list as it was.
void ClientDataSet::AddIndex(const std::string& name, const std::string& fields, IndexOptions options,
                             const std::string& descFields, const std::string& caseInsFields) {
    if (HasIndex(name)) throw DataSetError("Index '" + name + "' already exists");
    IndexSpec spec;
    spec.name = name;
    spec.fieldsText = fields;
    spec.options = options;
    auto desc = SplitNames(descFields);
    auto nocase = SplitNames(caseInsFields);
    auto in = [](const std::vector<std::string>& v, const std::string& n) {
        for (auto& x : v)
            if (qz::os::EqualNoCase(x, n)) return true;
        return false;
    };
    for (const auto& n : SplitNames(fields)) {
        Field* f = FindField(n);
        if (!f) throw DataSetError("Field '" + n + "' not found");
        // A direction or case rule given in options covers every part; otherwise the two lists
        // decide part by part. For fields A and B with B in descFields, A rises and B falls.
        spec.parts.push_back({f->Index(), options.descending || in(desc, n), options.caseInsensitive || in(nocase, n)});
    }
    if (spec.parts.empty()) throw DataSetError("Index '" + name + "' has no fields");
    cur_->indexes.push_back(std::move(spec));
}

void ClientDataSet::DeleteIndex(const std::string& name) {
    auto& ix = cur_->indexes;
    auto it = std::find_if(ix.begin(), ix.end(), [&](const IndexSpec& s) { return qz::os::EqualNoCase(s.name, name); });
    if (it == ix.end()) throw DataSetError("Index '" + name + "' not found");
    bool current = qz::os::EqualNoCase(indexName_, name);
    ix.erase(it);
    // The dataset does not keep sorting by a deleted index: it falls back to no index fields.
    if (current) SetIndexFieldNames("");
}

bool ClientDataSet::HasIndex(const std::string& name) const {
    for (auto& s : cur_->indexes)
        if (qz::os::EqualNoCase(s.name, name)) return true;
    return false;
}

std::vector<std::string> ClientDataSet::IndexNames() const {
    std::vector<std::string> out;
    for (auto& s : cur_->indexes) out.push_back(s.name);
    return out;
}

void ClientDataSet::SetIndexName(const std::string& name) {
    PostIfEditing();
    if (name.empty()) {
        SetIndexFieldNames("");
        return;
    }
    for (auto& s : cur_->indexes) {
        if (qz::os::EqualNoCase(s.name, name)) {
            indexFieldNames_.clear();
            // Takes the name as it was declared, whatever case the caller used. The parts are
            // copied, so the current order does not depend on the list of indexes afterwards.
            indexName_ = s.name;
            cur_->parts = s.parts;
            cur_->ranged = false;
            cur_->orderSeen = cur_->linkSeen = 0;
            cur_->dirty = true;
            if (Active()) Notify(DataEvent::DataSetChanged);
            return;
        }
    }
    throw DataSetError("Index '" + name + "' not found");
}

// Binary search for the first view place whose key is not below the wanted one, or the view's size
// when all are below. With keys 10, 20 and 30, seeking 20 gives 1, 25 gives 2 and 40 gives 3. It
// needs a current index and an up-to-date view, since the search relies on sorted rows.
std::size_t ClientDataSet::Cursor::SeekKey(ClientDataSet& ds, const std::vector<Value>& key) {
    ds.CheckActive();
    ds.PostIfEditing();
    ds.EnsureView();
    const auto& c = *ds.cur_;
    if (c.parts.empty()) throw DataSetError("No index currently active");
    // The searched value 0 is a dummy: the comparison uses the captured key and ignores its second
    // argument.
    auto it = std::lower_bound(c.view.begin(), c.view.end(), 0, [&](std::uint32_t r, int) {
        return ds.CompareRowKey(r, key, c.parts, false) < 0;
    });
    return std::size_t(it - c.view.begin());
}

bool ClientDataSet::FindKey(const std::vector<Value>& key) {
    const std::size_t at = Cursor::SeekKey(*this, key);
    const auto& v = cur_->view;
    // The place found may hold a greater key, so equality is tested separately. On a miss the
    // cursor is not moved to it.
    if (at == v.size() || CompareRowKey(v[at], key, cur_->parts, false) != 0) return false;
    bof_ = eof_ = false;
    SetPos(int(at));
    return true;
}

void ClientDataSet::FindNearest(const std::vector<Value>& key) {
    std::size_t at = Cursor::SeekKey(*this, key);
    const auto& v = cur_->view;
    if (v.empty()) return;
    bof_ = eof_ = false;
    // A key above all others lands on the last record with eof_ set: place 3 of three records
    // becomes 2. The empty view has already returned, so the decrement cannot go below zero.
    if (at == v.size()) {
        eof_ = true;
        --at;
    }
    SetPos(int(at));
}

void ClientDataSet::SetRange(const std::vector<Value>& start, const std::vector<Value>& end) {
    CheckActive();
    PostIfEditing();
    // The limits are compared with the index parts, so an index must be set first, and changing it
    // drops the range.
    if (cur_->parts.empty()) throw DataSetError("No index currently active");
    cur_->ranged = true;
    cur_->rangeStart = start;
    cur_->rangeEnd = end;
    cur_->dirty = true;
    First();
    Notify(DataEvent::DataSetChanged);
}

void ClientDataSet::CancelRange() {
    // Without a range nothing happens, not even the posting of a pending edit.
    if (!cur_->ranged) return;
    PostIfEditing();
    cur_->ranged = false;
    cur_->dirty = true;
    if (Active()) {
        EnsureView();
        Notify(DataEvent::DataSetChanged);
    }
}

// ---------------------------------------------------------------------------------
// Filters

void ClientDataSet::SetFilter(const std::string& expression) {
    // Parsing comes first, so a malformed expression throws before the edit is posted or the old
    // filter replaced. The -1 for an unknown name makes ParseFilter throw.
    std::unique_ptr<Expr> tree = ParseFilter(expression, [this](const std::string& name) {
        const Field* f = FindField(name);
        return f ? f->Index() : -1;
    });
    PostIfEditing();
    filterText_ = expression;
    cur_->filter = std::move(tree);
    // The filter is stored even while filtering is off; SetFiltered then puts it to use without
    // parsing again.
    if (filtered_ && Active()) RefreshView();
}

void ClientDataSet::SetFilterOptions(FilterOptions o) {
    filterOptions_ = o;
    // EvalFilter reads the options on each comparison, so the parsed tree stays as it is and only
    // the view is rebuilt.
    if (filtered_ && Active()) RefreshView();
}

void ClientDataSet::SetFiltered(bool on) {
    if (filtered_ == on) return;
    PostIfEditing();
    filtered_ = on;
    if (Active()) {
        RefreshView();
        // Switching the filter either way leaves the cursor at the first record, as the former one
        // may be hidden now.
        First();
    }
}

// ---------------------------------------------------------------------------------
// Master / detail

void ClientDataSet::SetMasterSource(ClientDataSet* master, const std::string& masterFields,
                                    const std::string& detailFields) {
    if (master == this) throw DataSetError("Circular datalinks are not allowed");
    PostIfEditing();
    // The old link is removed from both sides first, so the former master no longer lists this
    // dataset. A null master or empty masterFields stops there and simply unlinks.
    if (master_) {
        auto& d = master_->details_;
        d.erase(std::remove(d.begin(), d.end(), this), d.end());
    }
    master_ = nullptr;
    masterFieldsText_.clear();
    cur_->masterIdx.clear();
    cur_->detailIdx.clear();
    cur_->masterKey.clear();
    cur_->linkSeen = 0;
    if (master && !masterFields.empty()) {
        auto mf = SplitNames(masterFields);
        // Fields pair up by position, so the two lists must be of equal length; without detail
        // names the master's names serve for both.
        auto df = detailFields.empty() ? mf : SplitNames(detailFields);
        if (mf.size() != df.size()) throw DataSetError("Master and detail fields differ in number");
        for (auto& n : mf) cur_->masterIdx.push_back(master->FieldByName(n).Index());
        for (auto& n : df) cur_->detailIdx.push_back(FieldByName(n).Index());
        // Both directions of the link are set only after the lookups that can throw, so neither
        // dataset refers to the other alone.
        master_ = master;
        masterFieldsText_ = masterFields;
        master->details_.push_back(this);
    }
    cur_->dirty = true;
    if (Active()) MasterMoved();
}

// ---------------------------------------------------------------------------------
// Locate

static bool MatchLocate(const Value& have, const Value& want, const LocateOptions& o) {
    // Null matches only null, so looking for an empty text does not find a null field.
    if (want.IsNull() || have.IsNull()) return want.IsNull() && have.IsNull();
    if (have.IsText() || want.IsText()) {
        std::string h = have.AsString(), w = want.AsString();
        // The stored text must begin with the wanted one: Ko finds Kowal, but Kowal does not find
        // Ko.
        if (o.partialKey) return o.caseInsensitive ? qz::os::StartsWithNoCase(h, w) : h.compare(0, w.size(), w) == 0;
        return o.caseInsensitive ? qz::os::EqualNoCase(h, w) : h == w;
    }
    return CompareValues(have, want, false) == 0;
}

bool ClientDataSet::Locate(const std::string& fields, const std::vector<Value>& values, LocateOptions options) {
    CheckActive();
    PostIfEditing();
    auto idx = ResolveFields(fields);
    if (idx.size() != values.size()) throw DataSetError("Locate: the number of values differs from the fields");
    std::vector<Value> want;
    for (std::size_t k = 0; k < idx.size(); ++k) {
        // A value of the field's type, so that "12" finds 12 in a number field.
        try {
            want.push_back(values[k].IsText() && !IsTextType(fields_[idx[k]]->Type())
                               ? ConvertTo(values[k], fields_[idx[k]]->def_)
                               : values[k]);
        } catch (const DataSetError&) {
            // A value that cannot take the field's type, such as abc for a number field, cannot be
            // in any record: the answer is not found rather than an error.
            return false;
        }
    }
    EnsureView();
    auto& c = *cur_;
    // One text field searched again and again (a catalogue looked up for every
    // goods of a run) is found through the rows of each of its texts, not by a
    // walk of the view each time.
    if (idx.size() == 1 && !options.partialKey && want[0].IsText()) {
        std::uint32_t at = 0;
        const int found = RememberedPlace(idx[0], options.caseInsensitive, std::get<std::string>(want[0].Raw()), at);
        // A negative answer means the quick search does not apply and the walk below decides; 0 is
        // a definite miss, and 1 comes with the place in at.
        if (found >= 0) {
            if (found == 0) return false;
            bof_ = eof_ = false;
            SetPos(int(at));
            return true;
        }
    }
    Value have;
    // The first match in view order wins, so the index in use decides which of several equal
    // records is found. A miss leaves the cursor where it was.
    for (std::size_t i = 0; i < c.view.size(); ++i) {
        bool ok = true;
        for (std::size_t k = 0; k < idx.size() && ok; ++k) {
            store_->GetInto(c.view[i], std::size_t(idx[k]), have);
            ok = MatchLocate(have, want[k], options);
        }
        if (ok) {
            bof_ = eof_ = false;
            SetPos(int(i));
            return true;
        }
    }
    return false;
}

// Answers -1 when the caller has to walk the view, 0 when no visible record has the text, and 1
// with the view place in at. It does not move the cursor.
int ClientDataSet::RememberedPlace(int field, bool noCase, const std::string& text, std::uint32_t& at) {
    // Short views are walked: the rows of each text cost more than they save.
    constexpr std::size_t kShortView = 32;
    auto& c = *cur_;
    auto& s = *store_;
    const FieldDefinition& def = fields_[std::size_t(field)]->def_;
    if (c.view.size() < kShortView || !IsStored(def) || !IsTextType(def.type)) return -1;
    // The first search of a field walks the view; from the second on, the rows
    // of each text (kept up to date as records are written) give the candidates,
    // and the first of them in this view is the record found.
    Store::TextRows* t = s.TextRowsOf(std::size_t(field), noCase);
    if (t && t->mixed) return -1;
    // Each field has two counters, one per case rule: field 3 uses slot 6 for exact and 7 for
    // caseless searches. The first search raises the counter to 1 and walks; the second reaches 2
    // and goes on. Once the rows of texts exist, nothing is counted.
    if (!t && ++s.locateSearches[std::size_t(field) * 2 + (noCase ? 1 : 0)] < 2) return -1;
    bool mixed = false;
    const std::vector<std::uint32_t> rows = RowsOfTextIn(s, std::size_t(field), text, noCase, mixed);
    if (mixed) return -1;  // a value a text search compares as text: the view is walked
    // A candidate outside a filtered, ranged or linked view is looked for by a walk
    // of it; past a few such candidates one walk of the view costs less.
    if (rows.size() > 8 && c.view.size() < s.Rows()) return -1;
    std::size_t best = c.view.size();
    // The rows are store rows, so each is turned into its view place and the smallest is kept, the
    // same record a walk would meet first. If best is still the view's size, no candidate is
    // visible.
    for (std::uint32_t r : rows) best = std::min(best, ViewPlace(r));
    if (best == c.view.size()) return 0;
    at = std::uint32_t(best);
    return 1;
}

// Reads a field of the first matching record without moving the cursor or posting a pending edit.
// Null comes back both when nothing matches and when the found field is null, so callers cannot
// tell these apart.
Value ClientDataSet::Lookup(const std::string& keyFields, const std::vector<Value>& values, const std::string& resultField) {
    CheckActive();
    auto idx = ResolveFields(keyFields);
    int res = FieldByName(resultField).Index();
    EnsureView();
    Value have;
    for (std::uint32_t r : cur_->view) {
        // A count of values that differs from the fields matches no record and gives null, where
        // Locate throws.
        bool ok = idx.size() == values.size();
        for (std::size_t k = 0; k < idx.size() && ok; ++k) {
            store_->GetInto(r, std::size_t(idx[k]), have);
            ok = MatchLocate(have, values[k], {});
        }
        if (ok) return store_->Get(r, std::size_t(res));
    }
    return Value();
}

}  // namespace qz::data
