/*
 * Defines, creates, reads and writes the balance-sheet tables of an annex in the year folder.
 * PrepareBalanceTables creates them from the two layout functions and may then copy last year's
 * closing amounts into this year's opening record. The list from StoredFields drives the record
 * layout, the reading, the writing and the carry alike, so a position added there reaches all
 * four. Subtotals are computed after each read of a balance record.
 */
#include "statements/BalanceTables.h"

#include <algorithm>

#include "core/WorkingContext.h"
#include "platform/db/Table.h"
#include "platform/ui/MessagePort.h"
#include "statements/IntroductionRecords.h"

namespace qz::statements {

using qz::db::A;
using qz::db::AutoInc;
using qz::db::I;
using qz::db::IndexDef;
using qz::db::N;
using qz::db::Table;
using qz::db::TableDef;
using qz::db::Value;

// Annex 5 has an automatic ID as its key. In the other annexes SYMB is the key, so two of their
// rows cannot share a symbol.
TableDef FormulaTableLayout(Annex annex) {
    TableDef d;
    d.fileName = Names(annex).formulaTable;
    const int symb = annex == Annex::Other ? 20 : 10;
    const int opis = annex == Annex::Other ? 200 : 120;
    if (annex == Annex::Small) {
        d.fields = {AutoInc("ID"), A("SYMB", symb), I("WIERSZ"), A("OPIS", opis), A("FORMULA", 255)};
        d.primaryKey = {"ID"};
    } else {
        d.fields = {A("SYMB", symb), I("WIERSZ"), A("OPIS", opis), A("FORMULA", 255)};
        d.primaryKey = {"SYMB"};
    }
    // ReadFormulaRows selects this index by name, so the two names must agree.
    d.indexes = {IndexDef{"WIERSZX", {"WIERSZ"}, false, true, false}};
    return d;
}

std::string BalanceTableName(Annex annex, BalanceRecord which) {
    return which == BalanceRecord::YearEnd ? Names(annex).yearEndTable : Names(annex).yearStartTable;
}

TableDef BalanceRecordLayout(Annex annex, BalanceRecord which) {
    TableDef d;
    d.fileName = BalanceTableName(annex, which);
    d.primaryKey = {"ID"};
    d.fields = {AutoInc("ID")};
    std::vector<std::string> fields = StoredFields(annex);
    if (annex == Annex::Small && which == BalanceRecord::YearEnd) {
        // This table was laid out with the special funds last.
        auto c = std::find(fields.begin(), fields.end(), "Pasywa_B_III_C");
        auto iv = std::find(fields.begin(), fields.end(), "Pasywa_B_IV");
        // Both names must be present, since std::find gives end() for a missing one and that must
        // not be dereferenced. Reading and writing go by field name, so the swapped column order
        // does not affect them.
        if (c != fields.end() && iv != fields.end()) std::iter_swap(c, iv);
    }
    for (const auto& f : fields) d.fields.push_back(N(f));
    return d;
}

// Walks the stored fields and not the record, so the result holds each of them even when the
// column is missing or its value is null; both count as 0. The subtotals come last because they
// build on these amounts.
BalanceAmounts ReadBalanceRecord(const std::string& yearFolder, Annex annex, BalanceRecord which) {
    const auto record = ReadFirstRecord(yearFolder, BalanceTableName(annex, which));
    BalanceAmounts a;
    for (const std::string& f : StoredFields(annex)) {
        auto it = record.find(f);
        a[f] = it == record.end() || it->second.IsNull() ? 0.0 : it->second.AsDouble();
    }
    ComputeSubtotals(annex, a);
    return a;
}

// Goes by the stored field list, so entries of amounts outside that list are not written.
void WriteBalanceRecord(const std::string& yearFolder, Annex annex, BalanceRecord which, const BalanceAmounts& amounts) {
    FieldValues v;
    for (const std::string& f : StoredFields(annex)) v.emplace_back(f, Value(Amount(amounts, f)));
    WriteFirstRecord(yearFolder, BalanceTableName(annex, which), v);
}

std::vector<BalanceFormulaRow> ReadFormulaRows(const std::string& yearFolder, Annex annex) {
    Table t;
    t.Open(yearFolder, Names(annex).formulaTable);
    t.SetIndexName("WIERSZX");
    const int symb = t.FieldIndex("SYMB"), wiersz = t.FieldIndex("WIERSZ"), opis = t.FieldIndex("OPIS"),
              formula = t.FieldIndex("FORMULA");
    std::vector<BalanceFormulaRow> out;
    // A negative index stands for a column the table lacks; that and a null value both give an
    // empty text.
    auto text = [](const std::vector<Value>& r, int i) {
        return i < 0 || r[static_cast<std::size_t>(i)].IsNull() ? std::string() : r[static_cast<std::size_t>(i)].AsString();
    };
    t.ForEachRow([&](const std::vector<Value>& r) {
        BalanceFormulaRow row;
        row.symbol = text(r, symb);
        row.row = wiersz < 0 || r[static_cast<std::size_t>(wiersz)].IsNull()
                      ? 0
                      : static_cast<int>(r[static_cast<std::size_t>(wiersz)].AsInt());
        row.caption = text(r, opis);
        row.formula = text(r, formula);
        out.push_back(std::move(row));
    });
    // The index gives WIERSZ order; keep it stable for rows of one number.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.row < b.row; });
    return out;
}

// The formula of each row stays empty; the other three values come from the position descriptor.
std::vector<BalanceFormulaRow> TemplateFormulaRows(Annex annex) {
    std::vector<BalanceFormulaRow> out;
    for (const auto& p : Positions(annex))
        if (p.row > 0) out.push_back({FormulaSymbol(annex, p), p.row, p.caption, {}});
    return out;
}

// The warning about overwriting matches CarryYearEndIntoYearStart, which writes all stored fields
// and puts 0 where last year has no amount.
std::string YearStartCarryText(const std::string& lastYearText, const std::string& yearText) {
    return "Program przenosi dane z bilansu końca roku : " + lastYearText + "\r" +
           "i zapisuje jako dane bilansu początku roku : " + yearText + "\r\r" +
           "Jeśli dane były wprowadzane ręcznie, procedura nadpisze te dane " + "\r" +
           "lub wyzeruje jeśli jest to pierwszy rok użytkowania programu." + "\r\r" +
           "Czy chcesz wczytać dane z końca poprzedniego roku ?" + "\r" +
           "  TAK - wczytaj dane z końca poprzedniego roku" + "\r" + "  NIE - pozostaw dane wprowadzone ręcznie.";
}

void CarryYearEndIntoYearStart(Annex annex, const StatementFolders& folders) {
    const auto old = ReadFirstRecord(folders.lastYear, BalanceTableName(annex, BalanceRecord::YearEnd));
    FieldValues v;
    for (const std::string& f : StoredFields(annex)) {
        auto it = old.find(f);
        double x = 0.0;
        if (it != old.end() && !it->second.IsNull()) {
            // A value that cannot be read as a number counts as 0 and does not stop the carry. The
            // record is written once, after the loop, so nothing is stored until all fields are
            // collected.
            try {
                x = it->second.AsDouble();
            } catch (const std::exception&) {
                x = 0.0;
            }
        }
        v.emplace_back(f, Value(x));
    }
    WriteFirstRecord(folders.year, BalanceTableName(annex, BalanceRecord::YearStart), v);
}

// The year-start table has to be in place before the carry can write to it. Each step leaves its
// own TableReady value, and the later steps are tried whatever the earlier ones returned.
BalanceTablesState PrepareBalanceTables(Annex annex, const StatementFolders& folders) {
    BalanceTablesState s;
    // Annex 5 keys its rows by ID, which the new table numbers afresh.
    s.formulas = EnsureSeededTable(folders, FormulaTableLayout(annex), [](const RowValues& r) {
        return FieldValues{{"SYMB", r.Get("SYMB")}, {"WIERSZ", r.Get("WIERSZ")}, {"OPIS", r.Get("OPIS")},
                           {"FORMULA", r.Get("FORMULA")}};
    });
    s.yearStart = EnsureTable(folders.year, BalanceRecordLayout(annex, BalanceRecord::YearStart));
    s.yearEnd = EnsureTable(folders.year, BalanceRecordLayout(annex, BalanceRecord::YearEnd));
    // The tests run from left to right, so the question appears only when the year-start table is
    // usable and last year has a year-end table to copy from.
    if (Usable(s.yearStart) && Table::Exists(folders.lastYear, BalanceTableName(annex, BalanceRecord::YearEnd)) &&
        qz::core::AskWarning(YearStartCarryCaption, YearStartCarryText(folders.lastYearText, folders.yearText))) {
        // A failed carry is shown to the user and leaves carried at false; the introduction table
        // is still prepared afterwards.
        try {
            CarryYearEndIntoYearStart(annex, folders);
            s.carried = true;
        } catch (const std::exception& e) {
            qz::ui::Messages().Show(qz::ui::MessageKind::Error, "", e.what());
        }
    }
    s.introduction = PrepareIntroductionTable(annex, folders);
    return s;
}

}  // namespace qz::statements
