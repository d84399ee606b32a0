/*
 * Fills a SYSTEM folder with the data built into the program. Install goes through the table list,
 * then the caller's further tables, then the tax-office file, and skips what is already there.
 * Each missing table is read as CSV text from the resource, turned into typed values and built in
 * a staging folder before it takes its final name. One item's failure is noted in the result and
 * the next item is still tried, so a later start can add what is missing.
 */
#include "companies/SystemData.h"

#include <QFile>

#include <filesystem>

#include "companies/YearPrepSupport.h"
#include "core/Tables.h"
#include "platform/db/Table.h"
#include "platform/os/Paths.h"
#include "platform/os/NumberText.h"

// The resource file is linked from a static library: register it explicitly.
static void InitShippedDataResource() { Q_INIT_RESOURCE(SystemData); }

namespace qz::companies {

namespace fs = std::filesystem;
using qz::db::FieldType;
using qz::db::Table;
using qz::db::TableDef;

namespace {

// A shipped table: its CSV source and the layout it is built with.
struct ShippedTable {
    // The file name and the layout name are kept apart because Kontaqz1.db and Kontaqz2.db are
    // both built with the layout Kontaqz.db.
    const char* csv;
    const char* file;
    const char* layout;
};

const ShippedTable kTables[] = {
    {"Kontaqz1.csv", "Kontaqz1.db", "Kontaqz.db"},       {"Kontaqz2.csv", "Kontaqz2.db", "Kontaqz.db"},
    {"Kontsyntqz.csv", "Kontsyntqz.db", "Kontsyntqz.db"}, {"Konta_typ.csv", "Konta_typ.db", "Konta_typ.db"},
    {"Konta_maski.csv", "Konta_maski.db", "Konta_maski.db"}, {"Miastau.csv", "Miastau.db", "Miastau.db"},
};
constexpr const char* kTaxOffices = "cdsKodyUST.xml";

std::vector<std::string> SplitLine(const std::string& line) {
    // Starts with one empty cell, so the result is never empty: "a;;b" gives "a", "" and "b", and
    // "a;" gives "a" and "". There is no quoting, so a value cannot contain a semicolon.
    std::vector<std::string> out(1);
    for (char c : line) {
        if (c == ';') out.emplace_back();
        else if (c != '\r') out.back() += c;
    }
    return out;
}

Value ToValue(const std::string& text, FieldType type) {
    // An empty cell becomes a null value whatever the field type, so "no value" stays distinct
    // from zero or false.
    if (text.empty()) return {};
    switch (type) {
        case FieldType::Integer:
        case FieldType::Short:
        case FieldType::AutoInc: return Value(static_cast<std::int64_t>(std::stoll(text)));
        case FieldType::Number: {
            const auto v = qz::os::ReadNumber(text);
            if (!v) throw std::invalid_argument("not a number: " + text);
            return Value(*v);
        }
        // Only these two spellings mean true; any other text that is not empty is stored as false.
        case FieldType::Logical: return Value(text == "1" || text == "TRUE");
        default: return Value(text);
    }
}

// Builds a table from CSV text (first line: field names; ";" between values)
// in a staging folder and moves it into place.
void BuildFromCsv(const std::string& folder, const TableDef& def, const std::string& csv) {
    // InstallQuiet is reached only when all rows went in. An exception before it leaves the table
    // uninstalled, and Install then reports the file as failed.
    StagedTable t(folder, def);
    std::vector<std::string> header;
    std::size_t pos = 0;
    while (pos < csv.size()) {
        std::size_t end = csv.find('\n', pos);
        // The last line may lack its line break; it then ends with the text.
        if (end == std::string::npos) end = csv.size();
        std::string line = csv.substr(pos, end - pos);
        pos = end + 1;
        if (line.empty() || line == "\r") continue;
        auto cells = SplitLine(line);
        // The first line that is not blank names the fields. An unknown name stops the build here,
        // which is why the field lookup for the data rows below needs no check of its own.
        if (header.empty()) {
            header = cells;
            for (const auto& h : header)
                if (!def.FindField(h)) throw qz::db::DbError("Field '" + h + "' not in " + def.fileName);
            continue;
        }
        FieldValues v;
        // A row shorter than the header leaves its last fields unset, and cells beyond the header
        // are ignored.
        for (std::size_t i = 0; i < header.size() && i < cells.size(); ++i)
            v.emplace_back(header[i], ToValue(cells[i], def.FindField(header[i])->type));
        t.Append(v, false);
    }
    t.InstallQuiet();
}

SystemDataResult Install(const std::string& root, const std::string& systemName, bool tables,
                         const std::vector<ShippedTableSource>& moreTables = {}) {
    // Needed here although ShippedDataText does it too: when the tables all exist, that function
    // is not called, but the tax-office file is still read straight from the resource.
    InitShippedDataResource();
    SystemDataResult result;
    const std::string system = qz::os::JoinPath(root, systemName);
    // Without the folder nothing can be written, so this one failure ends the run.
    if (!qz::os::MakeFolders(system)) {
        result.failures.push_back(system + ": cannot create the folder");
        return result;
    }
    {
        for (const auto& s : kTables) {
            // The warehouse data root takes only the postal-code master.
            if (!tables && std::string(s.file) != "Miastau.db") continue;
            if (Table::Exists(system, s.file)) continue;
            try {
                auto text = ShippedDataText(s.csv);
                if (!text) throw qz::db::DbError(std::string("no shipped data ") + s.csv);
                BuildFromCsv(system, LayoutAs(s.layout, s.file), *text);
                result.installed.push_back(s.file);
            } catch (const std::exception& e) {
                result.failures.push_back(std::string(s.file) + ": " + e.what());
            }
        }
        for (const auto& [csv, def] : moreTables) {
            if (Table::Exists(system, def.fileName)) continue;
            try {
                auto text = ShippedDataText(csv);
                if (!text) throw qz::db::DbError("no shipped data " + csv);
                BuildFromCsv(system, def, *text);
                result.installed.push_back(def.fileName);
            } catch (const std::exception& e) {
                result.failures.push_back(def.fileName + ": " + e.what());
            }
        }
    }
    if (qz::os::FindFileNoCase(system, kTaxOffices).empty()) {
        QFile in(QString(":/qz/system/") + kTaxOffices);
        const std::string target = qz::os::JoinPath(system, kTaxOffices);
        // Copied under a temporary name first, so a copy that breaks off does not leave a partial
        // file under the real name, which the next start would take for an existing one.
        const std::string tmp = target + ".new";
        std::error_code ec;
        if (!in.open(QIODevice::ReadOnly) || !QFile::copy(in.fileName(), QString::fromStdString(tmp))) {
            result.failures.push_back(std::string(kTaxOffices) + ": cannot be written");
        } else {
            // A file copied out of a Qt resource is read-only; this gives the owner write access.
            QFile::setPermissions(QString::fromStdString(tmp), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                   QFileDevice::ReadGroup | QFileDevice::ReadOther);
            fs::rename(tmp, target, ec);
            if (ec) {
                fs::remove(tmp, ec);
                result.failures.push_back(std::string(kTaxOffices) + ": " + ec.message());
            } else {
                result.installed.push_back(kTaxOffices);
            }
        }
    }
    return result;
}

}  // namespace

std::optional<std::string> ShippedDataText(const std::string& name) {
    InitShippedDataResource();
    QFile f(QString(":/qz/system/") + QString::fromStdString(name));
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    return f.readAll().toStdString();
}

SystemDataResult InstallSystemData(const std::string& rqRootFolder, const std::string& systemFolderName,
                                   const std::vector<ShippedTableSource>& moreTables) {
    return Install(rqRootFolder, systemFolderName, true, moreTables);
}

SystemDataResult InstallWarehouseSystemData(const std::string& magRootFolder, const std::string& systemFolderName) {
    return Install(magRootFolder, systemFolderName, false);
}

}  // namespace qz::companies
