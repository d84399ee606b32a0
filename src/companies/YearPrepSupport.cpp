#include "companies/YearPrepSupport.h"

#include <filesystem>
#include <random>

#include "companies/YearPrepTables.h"
#include "core/SharedProcedures.h"
#include "core/Tables.h"
#include "platform/os/Paths.h"
#include "platform/os/Text.h"

namespace qz::companies {

namespace fs = std::filesystem;
using qz::db::DbError;
using qz::db::TableDef;

// ---- MemTable ----------------------------------------------------------------

MemTable MemTable::Read(const std::string& folder, const std::string& fileName) {
    MemTable m;
    qz::db::Table t;
    t.Open(folder, fileName);
    m.fileName_ = fileName;
    for (const auto& f : t.Fields()) m.names_.push_back(f.name);
    t.ForEachRow([&](const std::vector<Value>& row) { m.rows_.push_back(row); });
    t.Close();
    return m;
}

int MemTable::Index(const std::string& name) const {
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (qz::os::EqualNoCase(names_[i], name)) return static_cast<int>(i);
    return -1;
}

const Value& MemTable::Get(std::size_t r, const std::string& name) const {
    int i = Index(name);
    if (i < 0) throw DbError("Field '" + name + "' not found in table " + fileName_);
    return rows_.at(r)[static_cast<std::size_t>(i)];
}

// ---- StagedTable -------------------------------------------------------------

StagedTable::StagedTable(const std::string& folder, const TableDef& def) : folder_(folder), def_(def) {
    std::mt19937_64 rng(std::random_device{}());
    stage_ = (fs::path(folder) / (".qzprep" + std::to_string(rng() % 100000000))).string();
    std::error_code ec;
    fs::create_directories(stage_, ec);
    if (ec) throw DbError(ec.message() + ": " + stage_);
    try {
        qz::db::Table::Create(stage_, def_);
        table_.Open(stage_, def_.fileName);
        table_.StartTransaction();
    } catch (...) {
        table_.Close();
        fs::remove_all(stage_, ec);
        throw;
    }
}

StagedTable::~StagedTable() {
    if (installed_) return;
    table_.Close();
    std::error_code ec;
    fs::remove_all(stage_, ec);
}

bool StagedTable::HasKey(const std::vector<Value>& key) { return table_.FindKey(key); }

bool StagedTable::Append(const FieldValues& values, bool reportDuplicate) {
    // The primary key of the new row, when every key field is given.
    std::vector<Value> key;
    for (const auto& k : def_.primaryKey) {
        const Value* v = nullptr;
        for (const auto& [name, value] : values)
            if (qz::os::EqualNoCase(name, k)) v = &value;
        if (!v) {
            key.clear();
            break;
        }
        // The key as the table stores it (A fields cut to their width).
        const auto* fd = def_.FindField(k);
        if (fd && fd->type == qz::db::FieldType::Alpha && v->IsText())
            key.emplace_back(qz::os::LeftChars(v->AsString(), static_cast<std::size_t>(fd->size)));
        else
            key.push_back(*v);
    }
    if (!key.empty() && table_.FindKey(key)) {
        if (reportDuplicate) {
            std::string k;
            for (const auto& v : key) k += (k.empty() ? "" : ", ") + Text(v);
            skipped_.push_back(k);
        }
        return false;
    }
    table_.Append();
    for (const auto& [name, value] : values) table_.SetField(name, value);
    try {
        table_.Post();
    } catch (const DbError& e) {
        // A unique secondary index refused the row: skipped like a repeated key.
        if ((e.Code() & 0xff) != 19 /* SQLITE_CONSTRAINT */) throw;
        table_.Cancel();
        if (reportDuplicate) {
            std::string k;
            for (const auto& [name, value] : values) k += (k.empty() ? "" : ", ") + name + "=" + Text(value);
            skipped_.push_back(k.substr(0, 120));
        }
        return false;
    }
    ++appended_;
    return true;
}

void StagedTable::Install(PrepRun& run, const std::string& sourceName) {
    InstallQuiet();
    if (!skipped_.empty()) {
        std::string list;
        for (const auto& k : skipped_) list += "\r" + k;
        run.Notice("Pominięto powtórzone pozycje przy przenoszeniu danych do zbioru : " + def_.fileName +
                   (sourceName.empty() ? std::string() : "\rz pliku : " + sourceName) +
                   "\r\rPominięte klucze :" + list);
    }
}

std::vector<std::string> StagedTable::InstallQuiet() {
    table_.Commit();
    table_.Close();
    std::string target = qz::db::Table::FilePath(folder_, def_.fileName);
    if (target.empty()) target = (fs::path(folder_) / def_.fileName).string();
    std::string staged = qz::db::Table::FilePath(stage_, def_.fileName);
    std::error_code ec;
    for (const char* side : {"-wal", "-shm", "-journal"}) fs::remove(target + side, ec);
    fs::rename(staged, target, ec);
    if (ec) throw DbError(ec.message() + ": " + target);
    installed_ = true;
    fs::remove_all(stage_, ec);
    return skipped_;
}

// ---- Helpers -----------------------------------------------------------------

void DeleteOldTable(PrepRun& run, const std::string& folder, const std::string& fileName) {
    try {
        qz::db::Table::Delete(folder, fileName);
    } catch (const std::exception& e) {
        run.Notice(DeletionMessage(e.what(), fileName));
    }
}

const TableDef& Layout(const std::string& fileName) {
    if (const auto* d = qz::core::FindTableDecl(fileName)) return d->def;
    if (const auto* d = FindYearPrepTable(fileName)) return d->def;
    throw DbError("No table declared as " + fileName);
}

TableDef LayoutAs(const std::string& fileName, const std::string& asFileName) {
    TableDef d = Layout(fileName);
    d.fileName = asFileName;
    return d;
}

std::string CleanSymbol(const std::string& symbol) {
    std::string up = qz::core::UpperAsciiFold(symbol);
    std::string out;
    for (char c : up)
        if (c == '-' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) out += c;
    return out;
}

std::string CleanContractorSymbol(const std::string& symbol) {
    return qz::core::PadRightWithChar(CleanSymbol(symbol), 5, "-");
}

std::string Chars(const std::string& s, std::size_t from, std::size_t to) {
    std::size_t n = qz::os::CharCount(s);
    if (from < 1 || from > n || to < from) return {};
    std::string head = qz::os::LeftChars(s, std::min(to, n));
    std::string skip = qz::os::LeftChars(s, from - 1);
    return head.substr(skip.size());
}

}  // namespace qz::companies
