/*
 * Creates, upgrades and reads the company list of a system folder, steered by a profile that holds
 * one program's layout, starter values and field lists. EnsureCompanyList builds a list that is
 * not there yet, and CheckCompanyListLayout rebuilds one with too few fields. Both first read the
 * source rows into memory as text, then write them through AppendRow into a table standing aside,
 * which takes the list's name only when whole. FOLDER is the key, so a repeated value is skipped
 * and the first row met stays. A failed build ends in a message and a report with created false,
 * not in an exception for the caller.
 */
#include "shared/CompanyList.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "platform/data/ClientDataSet.h"
#include "platform/db/Table.h"
#include "platform/db/TableAside.h"
#include "platform/db/TableInstall.h"
#include "platform/os/Paths.h"
#include "platform/ui/MessagePort.h"

namespace qz::shared {

using qz::db::Table;
using qz::db::Value;
using qz::ui::MessageKind;

namespace {

void Warn(const std::string& text) { qz::ui::Messages().Show(MessageKind::WarningOk, "Uwaga !", text); }

// All rows of a table as texts by field name (fields missing in the table are absent).
std::vector<CompanyRow> ReadAll(Table& t) {
    std::vector<CompanyRow> rows;
    const auto& fields = t.Fields();
    t.ForEachRow([&](const std::vector<Value>& v) {
        CompanyRow r;
        for (std::size_t i = 0; i < fields.size(); ++i) r[fields[i].name] = v[i].AsString();
        rows.push_back(std::move(r));
    });
    return rows;
}

// Finds a field whatever its letter case, since an old list may spell its names differently from
// the profile. A missing field gives the same empty text as an empty one. The sizes are compared
// first because std::equal reads as many characters of `field` as `k` has.
std::string Get(const CompanyRow& r, const std::string& field) {
    for (const auto& [k, v] : r)
        if (k.size() == field.size() && std::equal(k.begin(), k.end(), field.begin(), [](char a, char b) {
                return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
            }))
            return v;
    return {};
}

// Appends one row: the copied fields from `source`, then the fixed values; an
// office code among them brings its office's name from `offices`.
void AppendRow(Table& t, const CompanyRow& source, const std::vector<std::string>& copied, const FieldValues& fixed,
               const TaxOfficeNames& offices = {}) {
    CompanyRow row;
    for (const auto& f : copied) row[f] = Get(source, f);
    // Fixed values go in after the copied ones and so win over them when a field stands in both
    // lists.
    for (const auto& [f, v] : fixed) row[f] = v;
    // This must follow both loops: a code may come from the fixed values and a name from the
    // source row, and only a name still empty is filled.
    NameTaxOffices(row, offices);
    t.Append();
    for (const auto& [f, v] : row) t.SetField(f, Value(v));
    try {
        t.Post();
    } catch (...) {
        // The half-made row is given up before the error goes on, so the table is not left in the
        // middle of an append.
        t.Cancel();
        throw;
    }
}

void ReportDuplicates(const std::string& table, const std::vector<std::string>& keys) {
    if (keys.empty()) return;
    std::string list;
    for (const auto& k : keys) list += "\r - " + k;
    Warn("Pominięto powtórzone zapisy zbioru " + table + " (FOLDER) :" + list);
}

}  // namespace

CompanyListProfile BookkeepingCompanyList(const qz::db::TableDef& layout) {
    CompanyListProfile p;
    p.program = Program::Bookkeeping;
    p.layout = layout;
    p.starter = {{"FOLDER", "WZOR"},   {"NAZWASKR", "FIRMA STARTOWA"}, {"NIP", "0000000000"}, {"KOD", "34-500"},
                 {"MIASTO", "ZAKOPANE"}, {"GMINA", "ZAKOPANE"},        {"VATOWIEC", "0"},     {"RODZPLAT", "0"},
                 {"NAZWPLATN", ""},     {"IMIEPLATN", ""},              {"DATAUR", ""},        {"EmailU", ""},
                 {"KodusVAT", "1227"},  {"KodusCIT", "1227"}};
    p.starterAlways = true;
    p.oldLists = {"RqUz7.db", "Uzytk_QZtek.db"};
    p.importFields = {"FOLDER",   "NAZWASKR", "NIP",        "REGON",      "MIASTO",   "KOD",      "GMINA",
                      "ULICA",    "NRDOM",    "NRLOK",      "NAZWA1",     "NAZWA2",   "URZSKARVAT", "URZSKARCIT",
                      "IMIE",     "NAZWISKO", "VATOWIEC",   "RACHBANK1",  "RACHBANK2", "RACHBANK3"};
    p.importFixed = {{"RODZPLAT", "0"}, {"NAZWPLATN", ""},   {"IMIEPLATN", ""},   {"DATAUR", ""},
                     {"EmailU", ""},    {"KodusVAT", "1227"}, {"KodusCIT", "1227"}};
    // The numbers fit together: the 20 import fields and the six added below make 26 copied
    // fields, and EmailU from the fixed values is the 27th, one above this limit. A field added to
    // the layout later needs this limit and the rebuild lists looked at together.
    p.rebuildAtOrBelow = 26;
    p.rebuildFields = p.importFields;
    for (const char* f : {"RODZPLAT", "NAZWPLATN", "IMIEPLATN", "DATAUR", "KodusVAT", "KodusCIT"})
        p.rebuildFields.push_back(f);
    p.rebuildFixed = {{"EmailU", ""}};
    return p;
}

CompanyListProfile WarehouseCompanyList(const qz::db::TableDef& layout) {
    CompanyListProfile p;
    p.program = Program::Warehouse;
    p.layout = layout;
    p.starter = {{"FOLDER", "WZOR"},   {"NAZWASKR", "VAROROR STARTOWY"}, {"NIP", "0000000000"}, {"KOD", "34-500"},
                 {"MIASTO", "ZAKOPANE"}, {"GMINA", "ZAKOPANE"},          {"URZSKARVAT", ""},    {"VATOWIEC", "0"},
                 {"RODZPLAT", "0"},     {"NAZWPLATN", ""},               {"IMIEPLATN", ""},     {"DATAUR", ""},
                 {"KodusVAT", "1227"},  {"EmailU", ""}};
    // The starter is written only when no old list is found; otherwise the old companies alone
    // fill the new list, and a WZOR row among them is imported like the others.
    p.starterAlways = false;
    p.oldLists = {"Maguz.db"};
    p.importFields = {"FOLDER", "NAZWASKR", "NIP",    "REGON",    "MIASTO",   "KOD",     "GMINA",     "ULICA",    "NRDOM",
                      "NRLOK",  "NAZWA1",   "NAZWA2", "IMIE",     "NAZWISKO", "VATOWIEC", "FAKTDOM", "RACHBANK3", "POKAZMEMO"};
    // URZSKARVAT is set empty on purpose for the lookup: AppendRow then fills it with the name
    // listed for code 1227, if there is one.
    p.importFixed = {{"URZSKARVAT", ""}, {"EmailU", ""}, {"KodusVAT", "1227"}};
    p.rebuildAtOrBelow = 24;
    p.rebuildFields = {"FOLDER", "NAZWASKR", "NIP",        "REGON", "MIASTO",   "KOD",      "GMINA",
                       "ULICA",  "NRDOM",    "NRLOK",      "NAZWA1", "NAZWA2",  "URZSKARVAT", "IMIE",
                       "NAZWISKO", "VATOWIEC", "RACHBANK3", "FAKTDOM", "POKAZMEMO", "KodusVAT"};
    // With the 20 copied fields above, these five make 25, one above the limit of 24. They are set
    // to these values even where the old table already had such fields.
    p.rebuildFixed = {{"RODZPLAT", "0"}, {"NAZWPLATN", ""}, {"IMIEPLATN", ""}, {"DATAUR", ""}, {"EmailU", ""}};
    return p;
}

ConversionReport EnsureCompanyList(const CompanyListProfile& profile, const std::string& systemFolder) {
    ConversionReport rep;
    const std::string& file = profile.layout.fileName;
    // An existing list ends the work here, so an old list lying beside it is not imported a second
    // time.
    if (Table::Exists(systemFolder, file)) return rep;
    std::string old;
    for (const auto& o : profile.oldLists)
        if (Table::Exists(systemFolder, o)) {
            old = o;
            break;
        }
    // The list is built whole beside its name and only then takes it, so that an
    // interrupted start leaves no list short of the old companies: the next start
    // builds it again, and the old list goes only once the new one is in place.
    bool installed = false;
    try {
        std::vector<CompanyRow> rows;
        // The old table is read in a scope of its own, so its Table object is gone before the new
        // list is built and long before the old file is deleted.
        if (!old.empty()) {
            Table src;
            src.Open(systemFolder, old);
            rows = ReadAll(src);
        }
        const TaxOfficeNames offices = ReadTaxOfficeNames(systemFolder);
        installed = qz::db::BuildTableAside(systemFolder, profile.layout, [&](Table& t) {
            // The counts are gathered in a local report and handed to `rep` only after the last
            // row, so an error part-way leaves no half-filled result.
            ConversionReport built;
            if (profile.starterAlways || old.empty()) {
                AppendRow(t, {}, {}, profile.starter, offices);
                ++built.rowsWritten;
            }
            if (!old.empty()) {
                built.importedFrom = old;
                for (const auto& r : rows) {
                    const std::string folder = Get(r, "FOLDER");
                    if (profile.starterAlways && folder == "WZOR") continue;  // the starter takes its place
                    // The folder name is checked before the key search, so a bad name met twice is
                    // listed twice as invalid and not as a duplicate.
                    if (!IsValidCompanyFolder(folder)) {
                        built.invalidFolders.push_back(folder);
                        continue;
                    }
                    // The search runs over the rows already appended, the starter included. For A,
                    // B, A the second A is skipped and its values are dropped.
                    if (t.FindKey({Value(folder)})) {
                        built.duplicates.push_back(folder);
                        continue;
                    }
                    AppendRow(t, r, profile.importFields, profile.importFixed, offices);
                    ++built.rowsWritten;
                }
            }
            rep = built;
            return std::int64_t(built.rowsWritten);
        });
    } catch (const std::exception& e) {
        Warn(std::string(e.what()) + "\r\rProblem podczas próby zapisu zbioru : " + file);
        return ConversionReport{};
    }
    // Another copy of the program made the list meanwhile: its list stands.
    if (!installed) return ConversionReport{};
    rep.created = true;
    // Only the run that installed the list gets this far, so two programs starting together do not
    // both report, nor both delete the old list.
    ReportDuplicates(old, rep.duplicates);
    if (!rep.invalidFolders.empty()) {
        // The old list stays, so that those rows can still be mended by hand.
        std::string list;
        for (const auto& f : rep.invalidFolders) list += "\r\"" + f + "\"";
        Warn("Pominięto zapisy zbioru " + old + " o nieprawidłowej nazwie folderu firmy (FOLDER) :" + list +
             "\r\rNazwa folderu może mieć od 1 do 8 znaków: litery A-Z, cyfry 0-9 i znak \"-\".\rZbiór " + old +
             " pozostaje w folderze " + systemFolder + ".");
    }
    // Invalid names hold back the deletion, duplicates do not. If the deletion fails, the leftover
    // file does no harm to the new list, because the check at the top returns before old lists are
    // looked for.
    if (!old.empty() && rep.invalidFolders.empty()) {
        try {
            Table::Delete(systemFolder, old);
        } catch (const std::exception& e) {
            Warn(std::string(e.what()) + "\r\rWystąpił błąd przy próbie usunięcia nieaktualnego pliku : " + old);
        }
    }
    return rep;
}

ConversionReport CheckCompanyListLayout(const CompanyListProfile& profile, const std::string& systemFolder,
                                        int& rememberedFieldCount) {
    ConversionReport rep;
    const std::string& file = profile.layout.fileName;
    // The remembered count saves opening the table again. With a limit of 26, the starting 0 goes
    // on to measure, while a remembered 27 returns here at once.
    if (rememberedFieldCount > profile.rebuildAtOrBelow) return rep;
    if (!Table::Exists(systemFolder, file)) return rep;
    std::vector<CompanyRow> rows;
    int count = 0;
    // The file's identity is taken before the table is opened. Taken after the read, it could
    // describe a list that another program had put there meanwhile, and Install would replace rows
    // that were never read.
    const qz::db::TableFileAtName listRead = qz::db::TableFileAtName::Of(systemFolder, file);
    try {
        Table t;
        t.Open(systemFolder, file);
        count = t.FieldCount();
        if (count <= profile.rebuildAtOrBelow) rows = ReadAll(t);
    } catch (const std::exception& e) {
        Warn(std::string(e.what()) + "\r\rProblem podczas próby otwarcia zbioru : " + file);
        return rep;
    }
    if (count <= profile.rebuildAtOrBelow) {
        // The new table is built beside the old one and put over it only when whole,
        // and only over the list it was read from, so a failure leaves the old list as
        // it was and the next start rebuilds it.
        try {
            qz::db::TableBuiltAside built(systemFolder, profile.layout, listRead);
            Table& t = built.Rows();
            for (const auto& r : rows) {
                // Here FOLDER is checked for repeats only. A name that is no valid folder is kept
                // in the list and refused later, when the company is chosen.
                if (t.FindKey({Value(Get(r, "FOLDER"))})) {
                    rep.duplicates.push_back(Get(r, "FOLDER"));
                    continue;
                }
                // No office names are passed, so the rebuild keeps the names as they were and
                // fills in none.
                AppendRow(t, r, profile.rebuildFields, profile.rebuildFixed);
                ++rep.rowsWritten;
            }
            built.Install();
            rep.created = true;
        } catch (const std::exception& e) {
            // The rows counted so far went into a table that never took the list's name, so the
            // report must not show them, and no duplicates are announced below.
            rep.rowsWritten = 0;
            rep.duplicates.clear();
            Warn(std::string(e.what()) + "\r\rProblem podczas próby utworzenia zbioru : " + file);
        }
        ReportDuplicates(file, rep.duplicates);
    }
    // The count is measured again from the file instead of assumed. After a failed rebuild it is
    // still at or below the limit, so the next call tries again; if even this opening fails, the
    // old remembered value stays with the same effect.
    try {
        Table t;
        t.Open(systemFolder, file);
        rememberedFieldCount = t.FieldCount();
    } catch (const std::exception&) {
    }
    return rep;
}

// An empty result can mean an empty list or one that could not be opened or read. Only DbError is
// turned into that; other exceptions reach the caller.
std::vector<CompanyRow> ReadCompanyList(const CompanyListProfile& profile, const std::string& systemFolder) {
    try {
        Table t;
        t.Open(systemFolder, profile.layout.fileName);
        return ReadAll(t);
    } catch (const qz::db::DbError&) {
        return {};
    }
}

TaxOfficeNames ReadTaxOfficeNames(const std::string& systemFolder) {
    TaxOfficeNames names;
    const std::string file = qz::os::FindFileNoCase(systemFolder, "cdsKodyUST.xml");
    if (file.empty()) return names;
    try {
        qz::data::ClientDataSet list("cdsKodyUST");
        list.LoadFromFile(file);
        // A code listed twice keeps the name of its last record.
        for (list.First(); !list.Eof(); list.Next())
            names[list.FieldByName("Kodus").AsString()] = list.FieldByName("Nazwaurzskarb").AsString();
    } catch (const std::exception&) {
        names.clear();  // an unreadable list names no office
    }
    return names;
}

void NameTaxOffices(CompanyRow& row, const TaxOfficeNames& offices) {
    for (const auto& [codeField, nameField] : kTaxOfficeFields) {
        const auto code = row.find(codeField);
        // A name already present is never replaced. The code field must be in the row itself:
        // warehouse rows carry no KodusCIT, so URZSKARCIT is not added to them.
        if (code == row.end() || !Get(row, nameField).empty()) continue;
        if (const auto office = offices.find(code->second); office != offices.end()) row[nameField] = office->second;
    }
}

bool IsValidCompanyFolder(const std::string& folder) {
    if (folder.empty() || folder.size() > 8) return false;
    // The data root's own folders are no company's.
    if (folder == "SYSTEM" || folder == "-PARAM-") return false;
    // Dots, slashes and colons are refused along with lower-case letters, so "..", "A/B" and
    // "firma" fail while "WZOR" and "A-1" pass.
    for (char ch : folder)
        if (!((ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '-')) return false;
    return true;
}

// This only shows the message; the caller has to refuse the company itself.
void ReportInvalidCompanyFolder(const std::string& folder) {
    Warn("Nieprawidłowa nazwa folderu firmy : \"" + folder +
         "\"\rNazwa folderu może mieć od 1 do 8 znaków: litery A-Z, cyfry 0-9 i znak \"-\".\r"
         "Firma nie zostanie otwarta.");
}

}  // namespace qz::shared
