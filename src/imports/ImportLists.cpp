/*
 * Holds the profiles of the bank, exchange-difference and cash lists and moves their rows between
 * memory and the tables in the company folder. A caller gets a profile by register group and hands
 * it to the layout, reading and replacing functions, which take the table and the document column
 * from it. The bank profile branches off to the bank table's own layout and reader, while the
 * other two share the code here. Replacing a list checks its rows first, builds a new table in a
 * side folder and renames it into place. The date and description helpers at the end shape a row
 * for posting.
 */
#include "imports/ImportLists.h"

#include <filesystem>
#include <system_error>

#include "imports/BankImportTables.h"
#include "imports/ImportedValues.h"
#include "platform/db/Errors.h"
#include "platform/db/Table.h"
#include "platform/db/WriteUnit.h"
#include "platform/os/Grosze.h"
#include "platform/os/Text.h"

namespace qz::imports {

using namespace qz::db;

// The profiles are static locals, so the pointer stays valid until the program ends and callers
// don't own it.
const ImportListProfile* ImportListOf(int group) {
    static const ImportListProfile bank{
        30, "Import BANK", kBankConvertedFile, "", "&Czytaj Bank", "Zaznacz   &Wszystko",
        {"ID", "", "Data", "Opis1", "Opis2", "WN-Przychód", "MA-Rozchód", "Kwota", " Rachunek kontrahenta", "Opis3"}};
    static const ImportListProfile exchange{
        40, "Import NBP - różnice kursowe", kExchangeImportFile, "Dokument", "&Czytaj NBP", "Zaznacz   &Wszystko ",
        {"ID", "", " NBP", "Data", "Opis1", "WN-Przychód", "MA-Rozchód", "Kwota", "Opis2"}};
    static const ImportListProfile cash{
        60, "Import KASA", kCashImportFile, "DokumentKPW", "&Czytaj KP/KW", "Zaznacz   &Wszystko ",
        {"ID", "", "KP / KW", "Data", "Opis1", "WN-Przychód", "MA-Rozchód", "Kwota", "Opis2"}};
    switch (group) {
        case 30: return &bank;
        case 40: return &exchange;
        case 60: return &cash;
        default: return nullptr;
    }
}

// The field names here must match those ReadImportLines and PutRow use. The document column takes
// its name from the profile: "Dokument" for group 40, "DokumentKPW" for group 60.
TableDef ImportListLayout(const ImportListProfile& p) {
    if (p.bank()) return BankTransactionsLayout(true);
    return {p.tableFile,
            {I("ID"), I("Wyb"), A(p.documentField, 20), A("DataTr", 10), A("Opis1", 60), N("Kwota"), A("Opis2", 20),
             A("WNPrzychod", 20), A("MARozchod", 20)},
            {"ID"},
            {}};
}

std::vector<StagedBankLine> ReadImportLines(const std::string& folder, const ImportListProfile& p) {
    if (p.bank()) return ReadBankLines(folder, true);
    std::vector<StagedBankLine> rows;
    if (!Table::Exists(folder, p.tableFile)) return rows;
    Table t;
    t.Open(folder, p.tableFile);
    for (t.First(); !t.Eof(); t.Next()) {
        StagedBankLine r;
        r.id = static_cast<int>(t.FieldByName("ID").AsInt());
        r.wyb = static_cast<int>(t.FieldByName("Wyb").AsInt());
        r.document = t.FieldByName(p.documentField).AsString();
        r.dataTr = t.FieldByName("DataTr").AsString();
        r.opis1 = t.FieldByName("Opis1").AsString();
        r.opis2 = t.FieldByName("Opis2").AsString();
        r.kwota = t.FieldByName("Kwota").AsDouble();
        r.wn = t.FieldByName("WNPrzychod").AsString();
        r.ma = t.FieldByName("MARozchod").AsString();
        rows.push_back(std::move(r));
    }
    return rows;
}

namespace {

// Numbers the row by the id passed in and ignores r.id. The tick is written as it stands in the
// row, so it survives a replacement. The caller holds the transaction.
void PutRow(Table& t, const ImportListProfile& p, const StagedBankLine& r, int id) {
    t.Append();
    t.SetField("ID", id);
    t.SetField("Wyb", r.wyb);
    t.SetField("DataTr", r.dataTr);
    t.SetField("Opis1", r.opis1);
    t.SetField("Opis2", r.opis2);
    t.SetField("Kwota", r.kwota);
    t.SetField("WNPrzychod", r.wn);
    t.SetField("MARozchod", r.ma);
    if (p.bank()) {
        t.SetField("RachBnk", r.rachBnk);
        t.SetField("Opis3", r.opis3);
        t.SetField("Opis4", r.opis4);
    } else {
        t.SetField(p.documentField, r.document);
    }
    t.Post();
}

}  // namespace

// Stops at the first bad row and tests the amount before the date, so a row with both faults is
// reported for its amount. A date is refused only when it starts with a digit and can't be read:
// "15 stycznia" fails, an empty date passes.
void CheckImportLines(const std::vector<StagedBankLine>& rows, int group) {
    int place = 0;
    for (const auto& r : rows) {
        ++place;
        std::string fault;
        if (group != 40 && !qz::os::WithinGrosze(r.kwota))
            fault = FileFractionOfGroszText(qz::os::FormatAmountAllDecimals(r.kwota));
        else if (DigitDateNamesNoDay(r.dataTr))
            fault = FileDateRefusedText(r.dataTr);
        if (!fault.empty()) throw DbError("Wiersz nr " + std::to_string(place) + " : " + fault + ".");
    }
}

void ReplaceImportLines(const std::string& folder, const ImportListProfile& p, const std::vector<StagedBankLine>& rows) {
    // Checked before the disk is touched, so refused rows leave the folder as it was.
    CheckImportLines(rows, p.group);
    namespace fs = std::filesystem;
    // For the cash list this is ".KasaImp60.db.new". It lies inside the company folder so that the
    // final rename moves a file within one folder tree.
    const fs::path side = fs::path(folder) / (std::string(".") + p.tableFile + ".new");
    std::error_code ec;
    // Clears what an interrupted replacement may have left. With ec given, a missing folder or a
    // failed removal doesn't throw.
    fs::remove_all(side, ec);
    try {
        fs::create_directories(side);
        Table::Create(side.string(), ImportListLayout(p));
        {
            // The block ends this table's life before its log is folded and its file renamed.
            Table t;
            t.Open(side.string(), p.tableFile);
            t.StartTransaction();
            try {
                int id = 0;
                for (const auto& r : rows) PutRow(t, p, r, ++id);
                t.Commit();
            } catch (...) {
                t.Rollback();
                throw;
            }
        }
        std::string target = Table::FilePath(folder, p.tableFile);
        // With no path found for an existing table, the file goes under the profile's own name.
        if (target.empty()) target = (fs::path(folder) / p.tableFile).string();
        // A list of its own: a save of some year that a stop left unfinished puts
        // none of the old list's rows back into it.
        qz::db::WriteUnit::NewGeneration((side / p.tableFile).string(), target);
        // Every row in the new file itself before it takes the list's place: the
        // side folder, its log included, goes afterwards.
        Table::FoldLog(side.string(), p.tableFile);
        fs::rename(side / p.tableFile, target);
    } catch (const fs::filesystem_error& e) {
        // File system errors become DbError, the type callers are told to expect; the handler
        // below passes other exceptions on unchanged.
        fs::remove_all(side, ec);
        throw DbError(e.what());
    } catch (...) {
        fs::remove_all(side, ec);
        throw;
    }
    fs::remove_all(side, ec);
}

// Text that names no real day can still be turned round: "31.02.2019" has a digit at index 4 and
// becomes "2019-02-31", while "2019-02-31" has a dash there and stays as it is.
std::string CashLineDate(const std::string& t) {
    if (const auto date = ReadFileDate(t)) return date->day;
    if (t.size() < 5 || t[4] < '0' || t[4] > '9') return t;
    // substr throws when it starts past the end, so a missing part of a short text becomes ""
    // instead.
    auto part = [&](std::size_t pos, std::size_t n) { return pos < t.size() ? t.substr(pos, n) : std::string(); };
    return part(6, 4) + "-" + part(3, 2) + "-" + part(0, 2);
}

std::string ImportLineDescription(const ImportListProfile& p, const StagedBankLine& r) {
    if (p.bank()) return r.opis1 + " " + r.opis2 + " " + r.opis3;
    return r.document + " / " + r.opis1;
}

}  // namespace qz::imports
