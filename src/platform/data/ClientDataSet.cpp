#include "platform/data/ClientDataSet.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "platform/data/Internal.h"
#include "platform/os/Text.h"

namespace qz::data {

// ---------------------------------------------------------------------------------
// Value helpers

namespace {

bool IsNumber(const Value& v) { return v.IsInt() || v.IsDouble() || v.IsBool(); }

std::string Trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return std::string(s.substr(b, e - b));
}

bool IsTextType(DataType t) {
    return t == DataType::String || t == DataType::Memo || t == DataType::Date || t == DataType::DateTime;
}

}  // namespace

int CompareValues(const Value& a, const Value& b, bool noCase) {
    bool an = a.IsNull(), bn = b.IsNull();
    if (an || bn) return an == bn ? 0 : (an ? -1 : 1);
    if (a.IsText() && b.IsText()) {
        const auto& x = std::get<std::string>(a.Raw());
        const auto& y = std::get<std::string>(b.Raw());
        if (noCase) return qz::os::CompareNoCase(x, y);
        int c = x.compare(y);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    if (a.IsInt() && b.IsInt()) {
        auto x = std::get<std::int64_t>(a.Raw()), y = std::get<std::int64_t>(b.Raw());
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (IsNumber(a) && IsNumber(b)) {
        double x = a.AsDouble(), y = b.AsDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // A text against a number: compare as numbers when the text is one, else as texts.
    std::string x = a.AsString(), y = b.AsString();
    int c = noCase ? qz::os::CompareNoCase(x, y) : x.compare(y);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool IsStored(const FieldDefinition& d) { return !d.calculated; }

std::vector<std::string> SplitNames(const std::string& list) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t p = list.find(';', start);
        if (p == std::string::npos) p = list.size();
        std::string part = Trim(std::string_view(list).substr(start, p - start));
        if (!part.empty()) out.push_back(std::move(part));
        start = p + 1;
    }
    return out;
}

static std::int64_t ParseInt(const std::string& s, const FieldDefinition& def) {
    std::string t = Trim(s);
    std::int64_t v = 0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    if (r.ec != std::errc() || r.ptr != t.data() + t.size()) {
        // "12.0" and the like are accepted when they are whole numbers.
        double d = 0;
        auto r2 = std::from_chars(t.data(), t.data() + t.size(), d);
        if (r2.ec != std::errc() || r2.ptr != t.data() + t.size() || d != std::floor(d))
            throw DataSetError("'" + s + "' is not a valid integer value for field '" + def.name + "'");
        v = static_cast<std::int64_t>(d);
    }
    return v;
}

Value ConvertTo(const Value& v, const FieldDefinition& def) {
    if (v.IsNull()) return v;
    switch (def.type) {
    case DataType::String:
    case DataType::Memo:
    case DataType::Date:
    case DataType::DateTime: {
        std::string s = v.IsText() ? std::get<std::string>(v.Raw()) : v.AsString();
        if ((def.type == DataType::Date || def.type == DataType::DateTime) && s.empty()) return Value();
        if (def.type == DataType::String && def.size > 0 && s.size() > std::size_t(def.size) &&
            qz::os::CharCount(s) > std::size_t(def.size))
            s = qz::os::LeftChars(s, def.size);
        return Value(std::move(s));
    }
    case DataType::Short:
    case DataType::Integer:
    case DataType::AutoInc: {
        std::int64_t x;
        if (v.IsText()) {
            const auto& s = std::get<std::string>(v.Raw());
            if (Trim(s).empty()) return Value();
            x = ParseInt(s, def);
        } else {
            x = v.AsInt();
        }
        bool bad = def.type == DataType::Short ? (x < -32768 || x > 32767)
                                               : (x < INT32_MIN || x > INT32_MAX);
        if (bad) throw DataSetError(std::to_string(x) + " is not a valid value for field '" + def.name + "'");
        return Value(x);
    }
    case DataType::Float: {
        if (v.IsText()) {
            std::string s = Trim(std::get<std::string>(v.Raw()));
            if (s.empty()) return Value();
            std::replace(s.begin(), s.end(), ',', '.');
            double d = 0;
            auto r = std::from_chars(s.data(), s.data() + s.size(), d);
            if (r.ec != std::errc() || r.ptr != s.data() + s.size())
                throw DataSetError("'" + s + "' is not a valid floating point value for field '" + def.name + "'");
            return Value(d);
        }
        return Value(v.AsDouble());
    }
    case DataType::Boolean: {
        if (v.IsText()) {
            std::string s = qz::os::UpperCase(Trim(std::get<std::string>(v.Raw())));
            if (s.empty()) return Value();
            if (s == "TRUE" || s == "T" || s == "1" || s == "Y" || s == "TAK") return Value(true);
            if (s == "FALSE" || s == "F" || s == "0" || s == "N" || s == "NIE") return Value(false);
            throw DataSetError("'" + s + "' is not a valid boolean value for field '" + def.name + "'");
        }
        return Value(v.AsBool());
    }
    }
    return v;
}

FieldDefinition FromTableField(const qz::db::FieldDef& f) {
    FieldDefinition d;
    d.name = f.name;
    switch (f.type) {
    case qz::db::FieldType::Alpha: d.type = DataType::String; d.size = f.size; break;
    case qz::db::FieldType::Integer: d.type = DataType::Integer; break;
    case qz::db::FieldType::Short: d.type = DataType::Short; break;
    case qz::db::FieldType::Number: d.type = DataType::Float; break;
    case qz::db::FieldType::AutoInc: d.type = DataType::AutoInc; break;
    case qz::db::FieldType::Logical: d.type = DataType::Boolean; break;
    case qz::db::FieldType::Memo: d.type = DataType::Memo; break;
    case qz::db::FieldType::Date: d.type = DataType::Date; break;
    }
    return d;
}

std::string FindFileNoCase(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path p(path);
    if (fs::exists(p, ec)) return path;
    fs::path parent = p.parent_path();
    std::string dir = parent.empty() ? std::string(".") : FindFileNoCase(parent.string());
    std::string name = p.filename().string();
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string n = it->path().filename().string();
        if (qz::os::EqualNoCase(n, name)) return (parent.empty() ? fs::path(n) : fs::path(dir) / n).string();
    }
    return (parent.empty() ? fs::path(name) : fs::path(dir) / name).string();
}

// ---------------------------------------------------------------------------------
// Internal structures

struct ClientDataSet::IndexSpec {
    std::string name;
    std::string fieldsText;
    std::vector<KeyPart> parts;
    IndexOptions options;
};

// Filter expression tree.
struct ClientDataSet::Expr {
    enum Kind { And, Or, Not, Cmp, Const } kind = Const;
    enum Op { Eq, Ne, Lt, Le, Gt, Ge } op = Eq;
    std::unique_ptr<Expr> a, b;
    // operands of a comparison: a field index or a literal
    int lf = -1, rf = -1;
    Value lv, rv;
    bool constant = true;
};

namespace {
struct Aggregate {
    std::string name;
    std::string func;  // SUM COUNT MIN MAX AVG
    int field = -1;
    int level = 0;
};
}  // namespace

struct ClientDataSet::Cursor {
    std::vector<std::uint32_t> view;
    int pos = -1;
    std::uint64_t seen = 0;
    bool dirty = true;

    std::vector<KeyPart> parts;  // current order
    std::vector<IndexSpec> indexes;

    // cached full order (alive rows sorted by parts) and the link order (sorted by
    // detail fields, then parts)
    std::vector<std::uint32_t> order;
    std::uint64_t orderSeen = 0;
    std::vector<std::uint32_t> linkOrder;
    std::uint64_t linkSeen = 0;

    bool ranged = false;
    std::vector<Value> rangeStart, rangeEnd;

    std::unique_ptr<Expr> filter;

    std::vector<int> masterIdx, detailIdx;
    std::vector<Value> masterKey;

    std::vector<Aggregate> aggs;
};

// ---------------------------------------------------------------------------------
// Filter expression parser

namespace {

struct Token {
    enum Kind { End, Name, Str, Num, LParen, RParen, Op, And, Or, Not, Null, True, False } kind = End;
    std::string text;
};

class Lexer {
public:
    explicit Lexer(const std::string& s) : s_(s) { Advance(); }
    const Token& Peek() const { return tok_; }
    Token Take() { Token t = tok_; Advance(); return t; }

private:
    [[noreturn]] void Fail(const std::string& why) {
        throw DataSetError("Filter expression incorrectly formatted: " + why + " in \"" + s_ + "\"");
    }
    void Advance() {
        while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_]))) ++i_;
        tok_ = Token();
        if (i_ >= s_.size()) return;
        char c = s_[i_];
        if (c == '(') { tok_.kind = Token::LParen; ++i_; return; }
        if (c == ')') { tok_.kind = Token::RParen; ++i_; return; }
        if (c == '[') {
            std::size_t e = s_.find(']', i_);
            if (e == std::string::npos) Fail("missing ]");
            tok_.kind = Token::Name;
            tok_.text = s_.substr(i_ + 1, e - i_ - 1);
            i_ = e + 1;
            return;
        }
        if (c == '\'' || c == '"') {
            std::string v;
            ++i_;
            for (;;) {
                if (i_ >= s_.size()) Fail("unterminated text");
                if (s_[i_] == c) {
                    if (i_ + 1 < s_.size() && s_[i_ + 1] == c) { v += c; i_ += 2; continue; }
                    ++i_;
                    break;
                }
                v += s_[i_++];
            }
            tok_.kind = Token::Str;
            tok_.text = std::move(v);
            return;
        }
        if (c == '=' || c == '<' || c == '>' || c == '!') {
            std::string op(1, c);
            ++i_;
            if (i_ < s_.size() && (s_[i_] == '=' || (c == '<' && s_[i_] == '>'))) op += s_[i_++];
            if (op == "!") Fail("unknown operator");
            if (op == "!=") op = "<>";
            if (op == "==") op = "=";
            tok_.kind = Token::Op;
            tok_.text = op;
            return;
        }
        if (std::isdigit(static_cast<unsigned char>(c)) || ((c == '-' || c == '.') && i_ + 1 < s_.size() &&
                                                            std::isdigit(static_cast<unsigned char>(s_[i_ + 1])))) {
            std::size_t b = i_++;
            while (i_ < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[i_])) || s_[i_] == '.' ||
                                      s_[i_] == 'e' || s_[i_] == 'E'))
                ++i_;
            tok_.kind = Token::Num;
            tok_.text = s_.substr(b, i_ - b);
            return;
        }
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_' || static_cast<unsigned char>(c) >= 0x80) {
            std::size_t b = i_;
            while (i_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[i_])) || s_[i_] == '_' ||
                                      static_cast<unsigned char>(s_[i_]) >= 0x80))
                ++i_;
            tok_.text = s_.substr(b, i_ - b);
            std::string up = qz::os::UpperCase(tok_.text);
            tok_.kind = up == "AND" ? Token::And : up == "OR" ? Token::Or : up == "NOT" ? Token::Not
                      : up == "NULL" ? Token::Null : up == "TRUE" ? Token::True : up == "FALSE" ? Token::False
                      : Token::Name;
            return;
        }
        Fail(std::string("unexpected character '") + c + "'");
    }

    const std::string& s_;
    std::size_t i_ = 0;
    Token tok_;
};

}  // namespace

// ---------------------------------------------------------------------------------
// Field

const qz::db::Value& Field::Value() const { return ds_->ActiveValue(index_, cache_); }
std::string Field::AsString() const { return Value().AsString(); }
std::int64_t Field::AsInteger() const { return Value().AsInt(); }
double Field::AsFloat() const { return Value().AsDouble(); }
bool Field::AsBoolean() const { return Value().AsBool(); }
void Field::SetValue(const qz::db::Value& v) { ds_->SetFieldValue(*this, v); }
std::string Field::DisplayText() const { return OnGetText ? OnGetText(*this) : AsString(); }

// ---------------------------------------------------------------------------------
// Construction

ClientDataSet::ClientDataSet() { Init(); }
ClientDataSet::ClientDataSet(std::string name) : name_(std::move(name)) { Init(); }

void ClientDataSet::Init() {
    cur_ = std::make_unique<Cursor>();
    store_ = std::make_shared<Store>();
}

ClientDataSet::~ClientDataSet() {
    if (master_) SetMasterSource(nullptr, "");
    for (auto* d : details_) {
        d->master_ = nullptr;
        d->cur_->dirty = true;
    }
}

void ClientDataSet::CheckActive() const {
    if (state_ == DataSetState::Inactive) throw DataSetError("Cannot perform this operation on a closed dataset");
}

Field& ClientDataSet::AddField(const std::string& name, DataType type, int size) {
    if (Active()) throw DataSetError("Cannot add fields to an open dataset");
    if (FindField(name)) throw DataSetError("Duplicate field name '" + name + "'");
    FieldDefinition d{name, type, size, false, false, {}};
    fields_.push_back(std::unique_ptr<Field>(new Field(this, d, static_cast<int>(fields_.size()))));
    return *fields_.back();
}

Field& ClientDataSet::AddCalcField(const std::string& name, DataType type, int size) {
    Field& f = AddField(name, type, size);
    f.def_.calculated = true;
    return f;
}

void ClientDataSet::DefineFrom(const qz::db::TableDef& def) {
    if (Active()) throw DataSetError("Cannot change fields of an open dataset");
    // Keep calculated fields declared in code after the table's fields.
    std::vector<std::unique_ptr<Field>> calc;
    for (auto& f : fields_)
        if (f->Calculated()) calc.push_back(std::move(f));
    std::vector<std::unique_ptr<Field>> old = std::move(fields_);
    fields_.clear();
    for (const auto& fd : def.fields) {
        FieldDefinition d = FromTableField(fd);
        std::unique_ptr<Field> f;
        for (auto& o : old)
            if (o && qz::os::EqualNoCase(o->FieldName(), fd.name)) { f = std::move(o); break; }
        if (f) {
            d.displayLabel = f->def_.displayLabel;
            d.readOnly = f->def_.readOnly;
            f->def_ = d;
        } else {
            f.reset(new Field(this, d, 0));
        }
        fields_.push_back(std::move(f));
    }
    for (auto& c : calc) fields_.push_back(std::move(c));
    for (std::size_t i = 0; i < fields_.size(); ++i) fields_[i]->index_ = static_cast<int>(i);
}

void ClientDataSet::ClearFields() {
    if (Active()) throw DataSetError("Cannot change fields of an open dataset");
    fields_.clear();
}

Field& ClientDataSet::Fields(int i) { return *fields_.at(i); }
const Field& ClientDataSet::Fields(int i) const { return *fields_.at(i); }

Field* ClientDataSet::FindField(std::string_view name) {
    // Names are mostly written as declared: an exact match first, then regardless of case.
    for (auto& f : fields_)
        if (f->FieldName() == name) return f.get();
    for (auto& f : fields_)
        if (f->FieldName().size() == name.size() && qz::os::EqualNoCase(f->FieldName(), name)) return f.get();
    return nullptr;
}

Field& ClientDataSet::FieldByName(std::string_view name) {
    if (Field* f = FindField(name)) return *f;
    throw DataSetError(std::string(name_.empty() ? "" : name_ + ": ") + "Field '" + std::string(name) + "' not found");
}

const Field& ClientDataSet::FieldByName(std::string_view name) const {
    return const_cast<ClientDataSet*>(this)->FieldByName(name);
}

std::vector<int> ClientDataSet::ResolveFields(const std::string& list) const {
    std::vector<int> out;
    for (const auto& n : SplitNames(list)) out.push_back(FieldByName(n).Index());
    return out;
}

// ---------------------------------------------------------------------------------
// Open / close

void ClientDataSet::InstallStore(std::shared_ptr<Store> s) {
    store_ = std::move(s);
    cur_->dirty = true;
    cur_->orderSeen = cur_->linkSeen = 0;
    cur_->pos = -1;
}

void ClientDataSet::CreateDataSet() {
    if (Active()) Close();
    if (fields_.empty()) throw DataSetError("Missing data provider or data packet");
    auto s = std::make_shared<Store>();
    std::vector<FieldDefinition> defs;
    for (auto& f : fields_) defs.push_back(f->def_);
    s->Reset(std::move(defs));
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

// ---------------------------------------------------------------------------------
// View

std::vector<ClientDataSet::KeyPart> ClientDataSet::CurrentKeyParts() const { return cur_->parts; }

int ClientDataSet::CompareRows(std::uint32_t a, std::uint32_t b, const std::vector<KeyPart>& parts) const {
    for (const auto& p : parts) {
        int c = CompareCells(*store_, a, std::size_t(p.field), *store_, b, std::size_t(p.field), p.noCase);
        if (c) return p.desc ? -c : c;
    }
    return 0;
}

int ClientDataSet::CompareRowKey(std::uint32_t row, const std::vector<Value>& key, const std::vector<KeyPart>& parts,
                                 bool partialText) const {
    const auto& st = *store_;
    std::size_t n = std::min(key.size(), parts.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto& p = parts[i];
        const std::size_t f = std::size_t(p.field);
        Value k = key[i].IsNull() ? key[i] : ConvertTo(key[i], st.defs[f]);
        int c;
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

bool ClientDataSet::PassesView(std::uint32_t row) const {
    const auto& c = *cur_;
    if (!store_->alive[row]) return false;
    if (c.ranged) {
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
            const Value* saved = self->peek_;
            const std::uint32_t savedRow = self->peekRow_;
            self->peek_ = nullptr;
            self->peekRow_ = row;
            bool ok = false;
            try {
                ok = self->OnFilterRecord(*self);
            } catch (...) {
                self->peek_ = saved;
                self->peekRow_ = savedRow;
                throw;
            }
            self->peek_ = saved;
            self->peekRow_ = savedRow;
            if (!ok) return false;
        }
    }
    return true;
}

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
        if (c.linkSeen != s.version) {
            std::vector<KeyPart> lp;
            for (int f : c.detailIdx) lp.push_back({f, false, false});
            lp.insert(lp.end(), c.parts.begin(), c.parts.end());
            sortRows(c.linkOrder, lp);
            c.linkSeen = s.version;
        }
        base = &c.linkOrder;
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
    if (plain) {
        c.view.assign(base->begin() + from, base->begin() + to);
    } else {
        for (std::size_t i = from; i < to; ++i)
            if (PassesView((*base)[i])) c.view.push_back((*base)[i]);
    }
    c.seen = s.version;
    c.dirty = false;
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
    if (cur_->dirty || cur_->seen != store_->version) BuildView();
}

void ClientDataSet::RefreshView() {
    CheckActive();
    PostIfEditing();
    cur_->dirty = true;
    EnsureView();
    Notify(DataEvent::DataSetChanged);
    for (auto* d : details_) d->MasterMoved();
}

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
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) Post();
}

void ClientDataSet::SetPos(int pos) {
    cur_->pos = pos;
    Scrolled();
}

void ClientDataSet::Scrolled() {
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

int ClientDataSet::MoveBy(int n) {
    int moved = 0;
    while (n > 0 && !Eof()) { int p = cur_->pos; Next(); if (cur_->pos != p) ++moved; --n; }
    while (n < 0 && !Bof()) { int p = cur_->pos; Prior(); if (cur_->pos != p) --moved; ++n; }
    return moved;
}

bool ClientDataSet::Eof() const {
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
    if (state_ == DataSetState::Insert) return 0;
    EnsureView();
    return cur_->pos + 1;
}

void ClientDataSet::SetRecNo(int recNo) {
    CheckActive();
    PostIfEditing();
    EnsureView();
    if (recNo < 1 || recNo > int(cur_->view.size())) throw DataSetError("Record number out of range");
    bof_ = eof_ = false;
    SetPos(recNo - 1);
}

Bookmark ClientDataSet::GetBookmark() const {
    if (!Active()) return {};
    EnsureView();
    if (cur_->pos < 0 || cur_->pos >= int(cur_->view.size())) return {};
    return {cur_->view[cur_->pos]};
}

bool ClientDataSet::BookmarkValid(const Bookmark& b) const {
    if (!Active() || !b.Valid() || b.row >= store_->Rows() || !store_->alive[b.row]) return false;
    EnsureView();
    return std::find(cur_->view.begin(), cur_->view.end(), b.row) != cur_->view.end();
}

void ClientDataSet::GotoBookmark(const Bookmark& b) {
    CheckActive();
    PostIfEditing();
    EnsureView();
    auto it = std::find(cur_->view.begin(), cur_->view.end(), b.row);
    if (!b.Valid() || it == cur_->view.end()) throw DataSetError("Record not found");
    bof_ = eof_ = false;
    SetPos(int(it - cur_->view.begin()));
}

// ---------------------------------------------------------------------------------
// Calculated fields

void ClientDataSet::Calc(Value* values, std::uint32_t row) {
    if (!OnCalcFields) return;
    bool any = false;
    for (auto& f : fields_)
        if (f->Calculated()) {
            if (values) values[f->Index()] = Value();
            else store_->SetNull(row, std::size_t(f->Index()));
            any = true;
        }
    if (!any) return;
    DataSetState saved = state_;
    Value* savedTarget = calcTarget_;
    const std::uint32_t savedRow = calcRow_;
    const Value* savedPeek = peek_;
    const std::uint32_t savedPeekRow = peekRow_;
    auto restore = [&] {
        state_ = saved;
        calcTarget_ = savedTarget;
        calcRow_ = savedRow;
        peek_ = savedPeek;
        peekRow_ = savedPeekRow;
    };
    state_ = DataSetState::CalcFields;
    calcTarget_ = values;
    calcRow_ = values ? UINT32_MAX : row;
    peek_ = nullptr;
    peekRow_ = UINT32_MAX;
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
    Value nv = ConvertTo(v, f.def_);
    Value old = std::move(buf_[i]);
    buf_[i] = std::move(nv);
    if (f.OnValidate) {
        try {
            f.OnValidate(f);
        } catch (...) {
            buf_[i] = std::move(old);
            throw;
        }
    }
    if (f.OnChange) f.OnChange(f);
    CalcCurrent();
    Notify(DataEvent::RecordChanged);
}

namespace {
// The place of row `r` in a list of rows sorted by `before`, or the list's size when
// it is not there. A list not in the order of the present values (a key on a
// calculated field) is searched from the start.
template <class Before>
std::size_t PlaceOfRow(const std::vector<std::uint32_t>& v, std::uint32_t r, Before before) {
    auto it = std::lower_bound(v.begin(), v.end(), r, before);
    if (it == v.end() || *it != r) it = std::find(v.begin(), v.end(), r);
    return std::size_t(it - v.begin());
}
}  // namespace

void ClientDataSet::Edit() {
    CheckActive();
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) return;
    EnsureView();
    if (cur_->view.empty() || cur_->pos < 0) {
        Insert();
        return;
    }
    std::uint32_t r = cur_->view[cur_->pos];
    store_->RowInto(r, buf_);
    editRow_ = r;
    state_ = DataSetState::Edit;
    Notify(DataEvent::StateChanged);
}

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

void ClientDataSet::Append() { Insert(); }

void ClientDataSet::Cancel() {
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert) return;
    buf_.clear();
    state_ = DataSetState::Browse;
    editRow_ = UINT32_MAX;
    Notify(DataEvent::StateChanged);
    Notify(DataEvent::RecordChanged);
}

void ClientDataSet::Post() {
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert) return;
    if (BeforePost) BeforePost(*this);
    auto& s = *store_;
    auto& c = *cur_;
    EnsureView();
    const std::uint64_t v0 = s.version;
    const bool insert = state_ == DataSetState::Insert;
    std::uint32_t row;
    bool keyChanged = insert;
    // The lists this cursor keeps (full order, link order, view) are each in key
    // order with equal keys by row id, so a row's place is found by a binary search.
    std::vector<KeyPart> lp;
    for (int f : c.detailIdx) lp.push_back({f, false, false});
    lp.insert(lp.end(), c.parts.begin(), c.parts.end());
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
        for (std::size_t i = 0; i < s.nf; ++i)
            if (IsStored(s.defs[i]) && !s.Same(row, i, buf_[i])) { changed = true; break; }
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
        if (filtered_ || c.ranged) keyChanged |= changed;
        // The record's places under its old values, found before they change.
        if (kept && keyChanged) {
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
    ++s.version;
    // Keep this cursor's order and view without a full rebuild: the record leaves its
    // old place and goes where a search under its new values puts it; a new record
    // (the highest row id) that sorts after the last one is appended without a search.
    if (kept) {
        if (keyChanged) {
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
            if (c.orderSeen == v0) { reposition(c.order, c.parts, true, oldInOrder); c.orderSeen = s.version; }
            if (c.linkSeen == v0) { reposition(c.linkOrder, lp, true, oldInLink); c.linkSeen = s.version; }
            const std::size_t at = reposition(c.view, viewParts, PassesView(row), oldInView);
            if (at != SIZE_MAX) c.pos = int(at);
            else c.pos = std::min<int>(c.pos, int(c.view.size()) - 1);
        } else {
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
    if (OnCalcFields) Calc(nullptr, row);
    Notify(DataEvent::StateChanged);
    Notify(keyChanged ? DataEvent::DataSetChanged : DataEvent::RecordChanged);
    if (AfterPost) AfterPost(*this);
    for (auto* d : details_) d->MasterMoved();
}

void ClientDataSet::Delete() {
    CheckActive();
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
    EnsureView();
    std::uint32_t row = c.view[c.pos];
    const std::uint64_t v0 = s.version;
    auto st = UpdateStatus(s.status[row]);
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
    s.alive[row] = 0;
    ++s.version;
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
        if (c.linkSeen == v0) {
            std::vector<KeyPart> lp;
            for (int f : c.detailIdx) lp.push_back({f, false, false});
            lp.insert(lp.end(), c.parts.begin(), c.parts.end());
            drop(c.linkOrder, lp);
            c.linkSeen = s.version;
        }
        c.view.erase(c.view.begin() + c.pos);
        c.seen = s.version;
    } else {
        c.dirty = true;
        EnsureView();
    }
    if (c.pos >= int(c.view.size())) c.pos = int(c.view.size()) - 1;
    eof_ = wasLast || c.view.empty();
    bof_ = c.view.empty();
    Notify(DataEvent::DataSetChanged);
    if (AfterDelete) AfterDelete(*this);
    Scrolled();
}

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

std::vector<Value> ClientDataSet::CurrentValues() const {
    std::vector<Value> out;
    out.reserve(fields_.size());
    Value cache;
    for (std::size_t i = 0; i < fields_.size(); ++i) out.push_back(ActiveValue(int(i), cache));
    return out;
}

// ---------------------------------------------------------------------------------
// Change log

int ClientDataSet::ChangeCount() const { return Active() ? store_->changeCount : 0; }

UpdateStatus ClientDataSet::GetUpdateStatus() const {
    if (state_ == DataSetState::Insert) return UpdateStatus::Inserted;
    Bookmark b = GetBookmark();
    return b.Valid() ? UpdateStatus(store_->status[b.row]) : UpdateStatus::Unmodified;
}

Value ClientDataSet::OldValue(std::string_view field) const {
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
    PostIfEditing();
    auto& s = *store_;
    for (std::uint32_t r : s.log) {
        s.status[r] = std::uint8_t(UpdateStatus::Unmodified);
        s.original[r].clear();
        s.original[r].shrink_to_fit();
    }
    s.log.clear();
    s.changeCount = 0;
}

void ClientDataSet::CancelUpdates() {
    CheckActive();
    Cancel();
    auto& s = *store_;
    for (std::uint32_t r : s.log) {
        switch (UpdateStatus(s.status[r])) {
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
        s.status[r] = std::uint8_t(UpdateStatus::Unmodified);
        s.original[r].clear();
    }
    s.log.clear();
    s.changeCount = 0;
    ++s.version;
    if (OnCalcFields) RecalcAll();
    First();
    Notify(DataEvent::DataSetChanged);
}

void ClientDataSet::EmptyDataSet() {
    CheckActive();
    Cancel();
    store_->Clear();
    First();
    Notify(DataEvent::DataSetChanged);
}

// ---------------------------------------------------------------------------------
// Indexes

void ClientDataSet::SetIndexFieldNames(const std::string& fields) {
    PostIfEditing();
    std::vector<KeyPart> parts;
    for (const auto& n : SplitNames(fields)) {
        Field* f = FindField(n);
        if (!f) throw DataSetError("Field '" + n + "' not found");
        parts.push_back({f->Index(), false, false});
    }
    indexFieldNames_ = fields;
    indexName_.clear();
    cur_->parts = std::move(parts);
    cur_->ranged = false;
    cur_->orderSeen = cur_->linkSeen = 0;
    cur_->dirty = true;
    // The view is built when next read, so that an index and a filter set one
    // after the other sort and filter the rows once.
    if (Active()) Notify(DataEvent::DataSetChanged);
}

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

bool ClientDataSet::FindKey(const std::vector<Value>& key) {
    CheckActive();
    PostIfEditing();
    EnsureView();
    auto& c = *cur_;
    if (c.parts.empty()) throw DataSetError("No index currently active");
    auto it = std::lower_bound(c.view.begin(), c.view.end(), 0, [&](std::uint32_t r, int) {
        return CompareRowKey(r, key, c.parts, false) < 0;
    });
    if (it == c.view.end() || CompareRowKey(*it, key, c.parts, false) != 0) return false;
    bof_ = eof_ = false;
    SetPos(int(it - c.view.begin()));
    return true;
}

void ClientDataSet::FindNearest(const std::vector<Value>& key) {
    CheckActive();
    PostIfEditing();
    EnsureView();
    auto& c = *cur_;
    if (c.parts.empty()) throw DataSetError("No index currently active");
    auto it = std::lower_bound(c.view.begin(), c.view.end(), 0, [&](std::uint32_t r, int) {
        return CompareRowKey(r, key, c.parts, false) < 0;
    });
    if (c.view.empty()) return;
    bof_ = eof_ = false;
    if (it == c.view.end()) {
        eof_ = true;
        --it;
    }
    SetPos(int(it - c.view.begin()));
}

void ClientDataSet::SetRange(const std::vector<Value>& start, const std::vector<Value>& end) {
    CheckActive();
    PostIfEditing();
    if (cur_->parts.empty()) throw DataSetError("No index currently active");
    cur_->ranged = true;
    cur_->rangeStart = start;
    cur_->rangeEnd = end;
    cur_->dirty = true;
    First();
    Notify(DataEvent::DataSetChanged);
}

void ClientDataSet::CancelRange() {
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
// Locate

static bool MatchLocate(const Value& have, const Value& want, const LocateOptions& o) {
    if (want.IsNull() || have.IsNull()) return want.IsNull() && have.IsNull();
    if (have.IsText() || want.IsText()) {
        std::string h = have.AsString(), w = want.AsString();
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
            return false;
        }
    }
    EnsureView();
    auto& c = *cur_;
    Value have;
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

Value ClientDataSet::Lookup(const std::string& keyFields, const std::vector<Value>& values, const std::string& resultField) {
    CheckActive();
    auto idx = ResolveFields(keyFields);
    int res = FieldByName(resultField).Index();
    EnsureView();
    Value have;
    for (std::uint32_t r : cur_->view) {
        bool ok = idx.size() == values.size();
        for (std::size_t k = 0; k < idx.size() && ok; ++k) {
            store_->GetInto(r, std::size_t(idx[k]), have);
            ok = MatchLocate(have, values[k], {});
        }
        if (ok) return store_->Get(r, std::size_t(res));
    }
    return Value();
}

// ---------------------------------------------------------------------------------
// Filters

namespace {

std::unique_ptr<ClientDataSet::Expr> MakeExpr() { return std::make_unique<ClientDataSet::Expr>(); }

}  // namespace

void ClientDataSet::SetFilter(const std::string& expression) {
    std::unique_ptr<Expr> tree;
    if (!Trim(expression).empty()) {
        Lexer lx(expression);
        auto fail = [&](const std::string& why) -> void {
            throw DataSetError("Filter expression incorrectly formatted: " + why + " in \"" + expression + "\"");
        };
        std::function<std::unique_ptr<Expr>()> parseOr;
        auto operand = [&](int& field, Value& lit) {
            Token t = lx.Take();
            switch (t.kind) {
            case Token::Name: {
                Field* f = FindField(t.text);
                if (!f) throw DataSetError("Field '" + t.text + "' not found");
                field = f->Index();
                break;
            }
            case Token::Str: lit = Value(t.text); break;
            case Token::Num: {
                if (t.text.find_first_of(".eE") != std::string::npos) lit = Value(std::strtod(t.text.c_str(), nullptr));
                else lit = Value(static_cast<std::int64_t>(std::strtoll(t.text.c_str(), nullptr, 10)));
                break;
            }
            case Token::Null: lit = Value(); break;
            case Token::True: lit = Value(true); break;
            case Token::False: lit = Value(false); break;
            default: fail("operand expected");
            }
        };
        std::function<std::unique_ptr<Expr>()> parseUnary = [&]() -> std::unique_ptr<Expr> {
            if (lx.Peek().kind == Token::Not) {
                lx.Take();
                auto e = MakeExpr();
                e->kind = Expr::Not;
                e->a = parseUnary();
                return e;
            }
            if (lx.Peek().kind == Token::LParen) {
                lx.Take();
                auto e = parseOr();
                if (lx.Take().kind != Token::RParen) fail("missing )");
                return e;
            }
            auto e = MakeExpr();
            e->kind = Expr::Cmp;
            operand(e->lf, e->lv);
            Token op = lx.Take();
            if (op.kind != Token::Op) fail("comparison expected");
            e->op = op.text == "=" ? Expr::Eq : op.text == "<>" ? Expr::Ne : op.text == "<" ? Expr::Lt
                  : op.text == "<=" ? Expr::Le : op.text == ">" ? Expr::Gt : Expr::Ge;
            operand(e->rf, e->rv);
            return e;
        };
        auto parseAnd = [&]() {
            auto e = parseUnary();
            while (lx.Peek().kind == Token::And) {
                lx.Take();
                auto n = MakeExpr();
                n->kind = Expr::And;
                n->a = std::move(e);
                n->b = parseUnary();
                e = std::move(n);
            }
            return e;
        };
        parseOr = [&]() {
            auto e = parseAnd();
            while (lx.Peek().kind == Token::Or) {
                lx.Take();
                auto n = MakeExpr();
                n->kind = Expr::Or;
                n->a = std::move(e);
                n->b = parseAnd();
                e = std::move(n);
            }
            return e;
        };
        tree = parseOr();
        if (lx.Peek().kind != Token::End) fail("unexpected text after the expression");
    }
    PostIfEditing();
    filterText_ = expression;
    cur_->filter = std::move(tree);
    if (filtered_ && Active()) RefreshView();
}

void ClientDataSet::SetFilterOptions(FilterOptions o) {
    filterOptions_ = o;
    if (filtered_ && Active()) RefreshView();
}

void ClientDataSet::SetFiltered(bool on) {
    if (filtered_ == on) return;
    PostIfEditing();
    filtered_ = on;
    if (Active()) {
        RefreshView();
        First();
    }
}

bool ClientDataSet::EvalFilter(const Expr& e, std::uint32_t row) const {
    switch (e.kind) {
    case Expr::And: return EvalFilter(*e.a, row) && EvalFilter(*e.b, row);
    case Expr::Or: return EvalFilter(*e.a, row) || EvalFilter(*e.b, row);
    case Expr::Not: return !EvalFilter(*e.a, row);
    case Expr::Const: return true;
    case Expr::Cmp: break;
    }
    Value lc, rc;
    if (e.lf >= 0) store_->GetInto(row, std::size_t(e.lf), lc);
    if (e.rf >= 0) store_->GetInto(row, std::size_t(e.rf), rc);
    const Value& l = e.lf >= 0 ? lc : e.lv;
    const Value& r = e.rf >= 0 ? rc : e.rv;
    const bool noCase = filterOptions_.caseInsensitive;
    // "X = NULL" / "X <> NULL"
    if ((e.lf < 0 && e.lv.IsNull()) || (e.rf < 0 && e.rv.IsNull())) {
        bool bothNull = l.IsNull() && r.IsNull();
        if (e.op == Expr::Eq) return bothNull;
        if (e.op == Expr::Ne) return !bothNull;
        return false;
    }
    int c;
    // Texts: a null text field compares as "", and a literal ending in '*' matches a prefix.
    bool textual = (e.lf >= 0 ? IsTextType(store_->defs[e.lf].type) : l.IsText()) ||
                   (e.rf >= 0 ? IsTextType(store_->defs[e.rf].type) : r.IsText());
    if (textual) {
        std::string ls = l.AsString(), rs = r.AsString();
        if (!filterOptions_.noPartialCompare && (e.op == Expr::Eq || e.op == Expr::Ne)) {
            const std::string* pat = nullptr;
            const std::string* val = nullptr;
            if (e.rf < 0 && !rs.empty() && rs.back() == '*') { pat = &rs; val = &ls; }
            else if (e.lf < 0 && !ls.empty() && ls.back() == '*') { pat = &ls; val = &rs; }
            if (pat) {
                std::string_view prefix(pat->data(), pat->size() - 1);
                bool m = noCase ? qz::os::StartsWithNoCase(*val, prefix) : val->compare(0, prefix.size(), prefix) == 0;
                return e.op == Expr::Eq ? m : !m;
            }
        }
        if (IsNumber(l) || IsNumber(r)) {
            c = CompareValues(l.IsNull() ? Value(ls) : l, r.IsNull() ? Value(rs) : r, noCase);
        } else {
            int x = noCase ? qz::os::CompareNoCase(ls, rs) : ls.compare(rs);
            c = x < 0 ? -1 : (x > 0 ? 1 : 0);
        }
    } else {
        if (l.IsNull() || r.IsNull()) return e.op == Expr::Ne ? !(l.IsNull() && r.IsNull()) : false;
        c = CompareValues(l, r, noCase);
    }
    switch (e.op) {
    case Expr::Eq: return c == 0;
    case Expr::Ne: return c != 0;
    case Expr::Lt: return c < 0;
    case Expr::Le: return c <= 0;
    case Expr::Gt: return c > 0;
    case Expr::Ge: return c >= 0;
    }
    return false;
}

// ---------------------------------------------------------------------------------
// Master / detail

void ClientDataSet::SetMasterSource(ClientDataSet* master, const std::string& masterFields,
                                    const std::string& detailFields) {
    if (master == this) throw DataSetError("Circular datalinks are not allowed");
    PostIfEditing();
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
        auto df = detailFields.empty() ? mf : SplitNames(detailFields);
        if (mf.size() != df.size()) throw DataSetError("Master and detail fields differ in number");
        for (auto& n : mf) cur_->masterIdx.push_back(master->FieldByName(n).Index());
        for (auto& n : df) cur_->detailIdx.push_back(FieldByName(n).Index());
        master_ = master;
        masterFieldsText_ = masterFields;
        master->details_.push_back(this);
    }
    cur_->dirty = true;
    if (Active()) MasterMoved();
}

void ClientDataSet::MasterMoved() {
    if (!Active()) return;
    auto& c = *cur_;
    if (master_) {
        std::vector<Value> key;
        const bool m = master_->Active();
        Value cache;
        for (int i : c.masterIdx) key.push_back(m ? master_->ActiveValue(i, cache) : Value());
        // A master without records shows no details: compare against a key no row has.
        if (!m || (master_->state_ == DataSetState::Browse && master_->RecordCount() == 0)) {
            key.assign(c.masterIdx.size(), Value());
        }
        if (!c.dirty && key == c.masterKey) return;
        if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) Post();
        c.masterKey = std::move(key);
    }
    c.dirty = true;
    EnsureView();
    bof_ = true;
    eof_ = c.view.empty();
    c.pos = c.view.empty() ? -1 : 0;
    Notify(DataEvent::DataSetChanged);
    Scrolled();
}

// ---------------------------------------------------------------------------------
// Aggregates

void ClientDataSet::AddAggregate(const std::string& name, const std::string& expression, int groupingLevel) {
    std::string e = Trim(expression);
    auto open = e.find('('), close = e.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open)
        throw DataSetError("Aggregate expression incorrectly formatted: " + expression);
    Aggregate a;
    a.name = name;
    a.func = qz::os::UpperCase(Trim(e.substr(0, open)));
    std::string arg = Trim(e.substr(open + 1, close - open - 1));
    if (a.func != "SUM" && a.func != "COUNT" && a.func != "MIN" && a.func != "MAX" && a.func != "AVG")
        throw DataSetError("Aggregate expression incorrectly formatted: " + expression);
    if (arg != "*") {
        if (arg.size() > 1 && arg.front() == '[' && arg.back() == ']') arg = arg.substr(1, arg.size() - 2);
        a.field = FieldByName(arg).Index();
    }
    a.level = groupingLevel;
    RemoveAggregate(name);
    cur_->aggs.push_back(std::move(a));
}

void ClientDataSet::RemoveAggregate(const std::string& name) {
    auto& v = cur_->aggs;
    v.erase(std::remove_if(v.begin(), v.end(), [&](const Aggregate& a) { return qz::os::EqualNoCase(a.name, name); }),
            v.end());
}

Value ClientDataSet::AggregateValue(const std::string& name) const {
    if (!Active() || !aggregatesActive_) return Value();
    const Aggregate* a = nullptr;
    for (auto& x : cur_->aggs)
        if (qz::os::EqualNoCase(x.name, name)) a = &x;
    if (!a) throw DataSetError("Aggregate '" + name + "' not found");
    EnsureView();
    const auto& c = *cur_;
    if (c.view.empty() || c.pos < 0) return Value();
    int level = std::min<int>(a->level, int(c.parts.size()));
    std::size_t lo = 0, hi = c.view.size();
    if (level > 0) {
        std::vector<KeyPart> parts(c.parts.begin(), c.parts.begin() + level);
        std::uint32_t cur = c.view[c.pos];
        lo = hi = std::size_t(c.pos);
        while (lo > 0 && CompareRows(c.view[lo - 1], cur, parts) == 0) --lo;
        while (hi < c.view.size() && CompareRows(c.view[hi], cur, parts) == 0) ++hi;
    }
    std::int64_t count = 0;
    double sum = 0;
    Value best;
    bool allInt = true;
    std::int64_t isum = 0;
    Value v;
    for (std::size_t i = lo; i < hi; ++i) {
        if (a->field < 0) { ++count; continue; }
        store_->GetInto(c.view[i], std::size_t(a->field), v);
        if (v.IsNull()) continue;
        ++count;
        if (v.IsInt()) isum += std::get<std::int64_t>(v.Raw()); else allInt = false;
        sum += v.AsDouble();
        if (best.IsNull() || (a->func == "MIN" ? CompareValues(v, best, false) < 0 : CompareValues(v, best, false) > 0))
            best = v;
    }
    if (a->func == "COUNT") return Value(count);
    if (count == 0) return Value();
    if (a->func == "SUM") return allInt ? Value(isum) : Value(sum);
    if (a->func == "AVG") return Value(sum / double(count));
    return best;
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
    std::vector<FieldDefinition> defs;
    for (auto& f : fields_) defs.push_back(f->def_);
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
    const Value* savedPeek = source.peek_;
    const std::uint32_t savedRow = source.peekRow_;
    source.peek_ = nullptr;
    try {
        for (std::uint32_t r = 0; r < from.Rows(); ++r) {
            if (!from.alive[r]) continue;
            source.peekRow_ = r;
            if (!keep(source)) continue;
            const std::uint32_t t = s->AddNullRow(from.rowIds[r]);
            for (const auto& [to, fr] : map) s->CopyCell(t, to, from, r, fr);
        }
    } catch (...) {
        source.peek_ = savedPeek;
        source.peekRow_ = savedRow;
        throw;
    }
    source.peek_ = savedPeek;
    source.peekRow_ = savedRow;
    s->original.resize(s->Rows());
    InstallStore(std::move(s));
    state_ = DataSetState::Browse;
    if (OnCalcFields)
        for (std::uint32_t r = 0; r < store_->Rows(); ++r) Calc(nullptr, r);
    First();
    Notify(DataEvent::DataSetChanged);
    for (auto* d : details_) d->MasterMoved();
}

// ---------------------------------------------------------------------------------
// Notifications

int ClientDataSet::AddListener(std::function<void(DataEvent)> listener) {
    listeners_.emplace_back(nextListener_, std::move(listener));
    return nextListener_++;
}

void ClientDataSet::RemoveListener(int id) {
    listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(), [&](auto& p) { return p.first == id; }),
                     listeners_.end());
}

void ClientDataSet::DisableControls() { ++disableCount_; }

void ClientDataSet::EnableControls() {
    if (disableCount_ == 0) return;
    if (--disableCount_ == 0 && pendingChange_) {
        pendingChange_ = false;
        Notify(DataEvent::DataSetChanged);
    }
}

void ClientDataSet::Notify(DataEvent e) {
    if (peek_ || peekRow_ != UINT32_MAX) return;
    if (disableCount_ > 0) {
        pendingChange_ = true;
        return;
    }
    auto copy = listeners_;
    for (auto& l : copy) l.second(e);
}

// ---------------------------------------------------------------------------------
// Views

void ClientDataSet::WithRecord(int recNo, const std::function<void()>& fn) {
    CheckActive();
    EnsureView();
    if (recNo < 1 || recNo > int(cur_->view.size())) throw DataSetError("Record number out of range");
    const Value* saved = peek_;
    const std::uint32_t savedRow = peekRow_;
    // The record being edited shows its edit buffer.
    std::uint32_t row = cur_->view[recNo - 1];
    const bool editing = state_ == DataSetState::Edit && row == editRow_;
    peek_ = editing ? buf_.data() : nullptr;
    peekRow_ = editing ? UINT32_MAX : row;
    try {
        fn();
    } catch (...) {
        peek_ = saved;
        peekRow_ = savedRow;
        throw;
    }
    peek_ = saved;
    peekRow_ = savedRow;
}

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
