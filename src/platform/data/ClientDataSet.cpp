// The life of a dataset: construction, its provider, opening (also on rows read
// ahead) and closing, clones and copies.
#include "platform/data/ClientDataSet.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>

#include "platform/data/Provider.h"
#include "platform/data/SaveUnit.h"

namespace qz::data {

// ---------------------------------------------------------------------------------
// Construction

ClientDataSet::ClientDataSet() { Init(); }
ClientDataSet::ClientDataSet(std::string name) : name_(std::move(name)) { Init(); }

void ClientDataSet::Init() {
    cur_ = std::make_unique<Cursor>();
    store_ = std::make_shared<Store>();
}

ClientDataSet::~ClientDataSet() {
    if (store_ && store_->changeCount > 0 && store_.use_count() == 1)
        SaveUnit::ChangesUnwritten(*this, SaveUnit::Unwritten::DataSetGone);
    ForgetWaitingMember(this);
    if (master_) SetMasterSource(nullptr, "");
    for (auto* d : details_) {
        d->master_ = nullptr;
        d->cur_->dirty = true;
    }
}

// ---------------------------------------------------------------------------------
// Provider: a table or a query

void ClientDataSet::SetTable(qz::db::Table* table) {
    table_ = table;
    query_ = nullptr;
}

void ClientDataSet::SetQuery(qz::db::Query* query) {
    query_ = query;
    table_ = nullptr;
}

// ---------------------------------------------------------------------------------
// Open / close

void ClientDataSet::CreateDataSet() {
    if (Active()) Close();
    if (fields_.empty()) throw DataSetError("Missing data provider or data packet");
    auto s = std::make_shared<Store>();
    s->Reset(Cursor::Definitions(*this));
    InstallStore(std::move(s));
    state_ = DataSetState::Browse;
    First();
    Notify(DataEvent::DataSetChanged);
}

void ClientDataSet::Open() {
    if (Active()) return;
    if (table_ || query_) {
        LoadFromProvider();
        return;
    }
    CreateDataSet();
}

void ClientDataSet::Close() {
    if (!Active()) return;
    buf_.clear();
    state_ = DataSetState::Inactive;
    InstallStore(std::make_shared<Store>());
    Notify(DataEvent::DataSetChanged);
    for (auto* d : details_) d->MasterMoved();
}

void ClientDataSet::Refresh() {
    CheckActive();
    if (!table_ && !query_) throw DataSetError("Missing data provider");
    PostIfEditing();
    if (ChangeCount() > 0) throw DataSetError("Must apply updates before refreshing data");
    Bookmark b = GetBookmark();
    std::int64_t rowId = b.Valid() ? store_->rowIds[b.row] : 0;
    state_ = DataSetState::Inactive;
    LoadFromProvider();
    if (rowId)
        for (std::size_t i = 0; i < cur_->view.size(); ++i)
            if (store_->rowIds[cur_->view[i]] == rowId) { SetPos(int(i)); break; }
}

void ClientDataSet::OpenTaking(TableReadAhead& ahead) {
    if (Active()) return;
    if (table_) {
        LoadFromProvider(&ahead);
        return;
    }
    Open();
}

void ClientDataSet::LoadFromProvider(TableReadAhead* ahead) {
    const std::vector<qz::db::FieldDef> srcFields = SourceFields(table_, query_);
    // Fields declared in code are kept (with their handlers); otherwise the source's.
    bool declared = false;
    for (auto& f : fields_)
        if (!f->Calculated()) declared = true;
    if (!declared) {
        qz::db::TableDef def;
        def.fields = srcFields;
        DefineFrom(def);
    }
    // A key of the table is never cut in the dataset either: the store refuses a
    // longer one, and a search for it finds no row another key would be cut to.
    if (table_)
        for (const std::string& k : qz::db::KeyFields(table_->Definition()))
            if (Field* f = FindField(k); f && !f->Calculated() && f->Type() == DataType::String) f->def_.key = true;
    const std::vector<FieldDefinition> defs = Cursor::Definitions(*this);
    // Source column -> dataset field
    std::vector<int> map(srcFields.size(), -1);
    bool identity = srcFields.size() <= fields_.size();
    for (std::size_t i = 0; i < srcFields.size(); ++i) {
        Field* f = FindField(srcFields[i].name);
        if (f && !f->Calculated()) map[i] = f->Index();
        if (map[i] != int(i)) identity = false;
    }
    // Values the source gives in another type than the field's are converted.
    std::vector<char> convert(srcFields.size(), 0);
    for (std::size_t i = 0; i < srcFields.size(); ++i)
        if (map[i] >= 0 && FromTableField(srcFields[i]).type != defs[map[i]].type) convert[i] = 1;
    const bool plainCopy = identity && std::none_of(convert.begin(), convert.end(), [](char c) { return c; });
    // Rows read ahead, in the table's index order; else the rows read now.
    std::shared_ptr<Store> s;
    bool calculated = false;
    if (ahead && table_ && plainCopy) s = ahead->s_->Take(*table_, defs, this, calculated);
    if (!s) {
        s = std::make_shared<Store>();
        s->Reset(defs);
        ReadSourceRows(table_, query_, *s, map, convert, plainCopy, blankTextsAsRead_);
    }
    Cursor::OpenOnStore(*this, std::move(s), calculated);
}

std::size_t ClientDataSet::TextsBlankedAsRead() const { return Active() ? store_->textsBlanked : 0; }

TableReadAhead::TableReadAhead(const ClientDataSet& like, std::string folder, std::string file, std::string index,
                               bool calculate)
    : s_(std::make_unique<State>()) {
    s_->like = &like;
    s_->blankTexts = like.BlankTextsAsRead();
    if (calculate && like.OnCalcFields)
        s_->calc = [calc = like.OnCalcFields](const std::shared_ptr<ClientDataSet::Store>& s) {
            ClientDataSet::CalcDetached(s, calc);
        };
    s_->folder = std::move(folder);
    s_->file = std::move(file);
    s_->index = std::move(index);
    bool declared = false;
    s_->defs = ClientDataSet::Cursor::Definitions(like);
    for (const auto& d : s_->defs)
        if (IsStored(d)) declared = true;
    if (!declared) return;  // fields come from the table when it opens: read then
    s_->Start();
}

TableReadAhead::~TableReadAhead() { s_->Wait(); }

void ClientDataSet::CalcDetached(const std::shared_ptr<Store>& s, const std::function<void(ClientDataSet&)>& calc) {
    // Rows of a range through a dataset of their own over the store.
    auto range = [&](std::uint32_t from, std::uint32_t to) {
        ClientDataSet d;
        for (std::size_t i = 0; i < s->defs.size(); ++i)
            d.fields_.push_back(std::unique_ptr<Field>(new Field(&d, s->defs[i], int(i))));
        d.OnCalcFields = calc;
        d.InstallStore(s);
        d.state_ = DataSetState::Browse;
        for (std::uint32_t r = from; r < to; ++r) d.Calc(nullptr, r);
        d.state_ = DataSetState::Inactive;
        d.InstallStore(std::make_shared<Store>());
    };
    const std::uint32_t rows = s->Rows();
    // A large table whose calculated fields hold no texts is shared out among a few
    // threads: each row's cells are its own, whereas a text would go to the one
    // text arena of the store.
    bool texts = false;
    for (const auto& def : s->defs)
        if (def.calculated)
            switch (def.type) {
            case DataType::Short:
            case DataType::Integer:
            case DataType::AutoInc:
            case DataType::Float:
            case DataType::Boolean: break;
            default: texts = true;
            }
    const unsigned cores = UsableCores();
    const std::uint32_t parts = texts || rows < 65536 ? 1 : std::min(4u, cores);
    if (parts <= 1) {
        range(0, rows);
        return;
    }
    const std::uint32_t step = (rows + parts - 1) / parts;
    RunParts(parts, [&](std::size_t part) { range(std::uint32_t(part) * step, std::min(rows, std::uint32_t(part + 1) * step)); });
}

// ---------------------------------------------------------------------------------
// Clone

std::unique_ptr<ClientDataSet> ClientDataSet::CloneCursor() const {
    auto c = std::make_unique<ClientDataSet>(name_);
    for (auto& f : fields_) {
        c->fields_.push_back(std::unique_ptr<Field>(new Field(c.get(), f->def_, f->index_)));
    }
    c->table_ = table_;
    c->logChanges_ = logChanges_;
    // The clone shares the rows and their calculated cells: a row it posts is
    // calculated as the dataset's own would be, never left with empty values.
    c->OnCalcFields = OnCalcFields;
    c->cur_->indexes = cur_->indexes;
    if (Active()) {
        c->store_ = store_;
        c->state_ = DataSetState::Browse;
        c->cur_->dirty = true;
        c->First();
    }
    return c;
}

void ClientDataSet::OpenCopyOf(ClientDataSet& source, const std::function<bool(ClientDataSet&)>& keep) {
    Close();
    source.CheckActive();
    const std::vector<FieldDefinition> defs = Cursor::Definitions(*this);
    auto s = std::make_shared<Store>();
    s->Reset(defs);
    const Store& from = *source.store_;
    // Source field of each stored field of this dataset.
    std::vector<std::pair<std::size_t, std::size_t>> map;
    for (std::size_t i = 0; i < defs.size(); ++i) {
        if (!IsStored(defs[i])) continue;
        const Field* f = source.FindField(defs[i].name);
        if (f && !f->Calculated()) map.emplace_back(i, std::size_t(f->Index()));
    }
    {
        Cursor::PeekGuard candidate(source, nullptr, UINT32_MAX);
        for (std::uint32_t r = 0; r < from.Rows(); ++r) {
            if (!from.alive[r]) continue;
            source.peekRow_ = r;
            if (!keep(source)) continue;
            const std::uint32_t t = s->AddNullRow(from.rowIds[r]);
            for (const auto& [to, fr] : map) s->CopyCell(t, to, from, r, fr);
        }
    }
    Cursor::OpenOnStore(*this, std::move(s), false);
}

}  // namespace qz::data
