/*
 * Defines, for each annex, the columns, starting values and carry-over list of the introduction
 * table, and creates that table with its record when the year folder has none.
 * PrepareIntroductionTable ties these together: it starts from the defaults, may replace them with
 * last year's values, and hands layout and record to EnsureTable. Layout, defaults and carry lists
 * are linked only by field-name strings, so a renamed column must be changed in each of them.
 * IncomeStatementVariant later reads one of these fields back from the stored record.
 */
#include "statements/IntroductionRecords.h"

#include "core/WorkingContext.h"
#include "platform/db/Table.h"

namespace qz::statements {

using qz::db::A;
using qz::db::AutoInc;
using qz::db::FieldDef;
using qz::db::I;
using qz::db::M;
using qz::db::N;
using qz::db::Table;
using qz::db::TableDef;
using qz::db::Value;

// The list is built on the first call and lives until the program ends, so callers may keep the
// returned reference.
const std::vector<std::string>& IncomeTaxFields() {
    static const std::vector<std::string> k = {"P_ID_1A", "P_ID_1B", "P_ID_2", "P_ID_3",   "P_ID_4",   "P_ID_5",   "P_ID_6",
                                               "P_ID_7",  "P_ID_8",  "P_ID_9", "P_ID_10A", "P_ID_10B", "P_ID_11A", "P_ID_11B"};
    return k;
}

// A new annex needs its own case here. Without one the layout would hold just the income-tax
// columns, while the primary key still names an ID column that is not there.
TableDef IntroductionLayout(Annex annex) {
    TableDef d;
    d.fileName = Names(annex).introTable;
    d.primaryKey = {"ID"};
    // These columns are common to the four layouts but stand at different positions, so they are
    // defined once and placed by each case.
    const FieldDef krs = A("KRS", 12), czas = I("CzasOgranicz"), od = A("DataOdOgr", 10), doo = A("DataDoOgr", 10);
    switch (annex) {
        case Annex::Other:
            d.fields = {AutoInc("ID"),         krs,          A("PKD", 6),          czas,
                        od,                    doo,          I("KontDzial"),       I("ZagrKontDzial"),
                        M("OpisZagrKontDzial"), M("POolitRach"), M("MetodaWycen"),  M("SposSporzSpraw"),
                        I("P6_po_polacz"),     M("MetRozlPolacz"), M("UstWynFinans"), I("RZiS_v"),
                        I("Dane_laczne"),      M("DodInfo")};
            break;
        case Annex::Micro:
            d.fields = {AutoInc("ID"),     krs,           czas,           od,
                        doo,               M("ZasadyRach"), I("KontDzial"), I("ZagrKontDzial"),
                        M("OpisZagrKontDzial"), M("POolitRach"), M("MetodaWycen"), M("SposSporzSpraw"),
                        M("UstWynFinans"), I("RZiS_v"),    M("DodInfo")};
            break;
        case Annex::Small:
            d.fields = {AutoInc("ID"),          krs,             czas,           od,
                        doo,                    I("KontDzial"),  I("ZagrKontDzial"), M("OpisZagrKontDzial"),
                        M("POolitRach"),        M("MetodaWycen"), M("SposSporzSpraw"), M("UstWynFinans"),
                        I("RZiS_v"),            I("Dane_laczne"), M("DodInfo"),     M("ZasadyUproszczen")};
            break;
        case Annex::NonProfit:
            d.fields = {AutoInc("ID"),           krs,            czas,            od,
                        doo,                     I("KontDzial"), I("ZagrKontDzial"), M("OpisZagrKontDzial"),
                        M("ZasadyRachunk"),      M("POolitRach"), M("MetodaWycen"),  M("SposSporzSpraw"),
                        M("UstWynFinans"),       I("RZiS_v"),    M("DodInfo")};
            break;
    }
    // Appended after the switch, so the reconciliation columns close the layout whatever the
    // annex. For Annex::Other, 18 own columns plus these 14 give 32.
    for (const std::string& f : IncomeTaxFields()) d.fields.push_back(N(f));
    return d;
}

FieldValues IntroductionDefaults(Annex annex) {
    const Value zero(std::int64_t(0));
    FieldValues v;
    // PKD is a column of this annex's layout alone; the record may name only columns its table
    // has.
    if (annex == Annex::Other) v.emplace_back("PKD", Value("00000"));
    v.emplace_back("KRS", Value("0000000000"));
    v.emplace_back("CzasOgranicz", zero);
    v.emplace_back("KontDzial", zero);
    v.emplace_back("ZagrKontDzial", zero);
    if (annex == Annex::Other) {
        v.emplace_back("Dane_laczne", zero);
        v.emplace_back("P6_po_polacz", Value(std::int64_t(1)));
    }
    // NonProfit has the RZiS_v column but gets no starting value and does not carry it either, so
    // a new record leaves it empty and IncomeStatementVariant reports 0.
    if (annex != Annex::NonProfit) v.emplace_back("RZiS_v", zero);
    return v;
}

// The limited-existence dates, the income-tax fields and ID are in none of these lists, so a
// carried record starts without them and last year's key is not copied.
const std::vector<std::string>& IntroductionCarriedFields(Annex annex) {
    static const std::vector<std::string> k1 = {"PKD",           "KRS",          "CzasOgranicz", "Dane_laczne",
                                                "KontDzial",     "ZagrKontDzial", "OpisZagrKontDzial", "P6_po_polacz",
                                                "MetRozlPolacz", "POolitRach",    "MetodaWycen",  "UstWynFinans",
                                                "SposSporzSpraw", "RZiS_v",       "DodInfo"};
    static const std::vector<std::string> k4 = {"KRS",        "CzasOgranicz", "ZasadyRach",   "KontDzial",
                                                "ZagrKontDzial", "OpisZagrKontDzial", "POolitRach", "MetodaWycen",
                                                "UstWynFinans", "SposSporzSpraw", "RZiS_v",      "DodInfo"};
    static const std::vector<std::string> k5 = {"KRS",          "CzasOgranicz", "KontDzial",    "ZagrKontDzial",
                                                "OpisZagrKontDzial", "POolitRach", "MetodaWycen", "UstWynFinans",
                                                "RZiS_v",       "SposSporzSpraw", "DodInfo",    "ZasadyUproszczen"};
    static const std::vector<std::string> k6 = {"KRS",          "CzasOgranicz", "KontDzial",     "ZagrKontDzial",
                                                "OpisZagrKontDzial", "POolitRach", "MetodaWycen",  "UstWynFinans",
                                                "ZasadyRachunk", "SposSporzSpraw", "DodInfo"};
    switch (annex) {
        case Annex::Other: return k1;
        case Annex::Micro: return k4;
        case Annex::Small: return k5;
        case Annex::NonProfit: break;
    }
    return k6;
}

std::string IntroductionCarryText(const std::string& lastYearText) {
    return qz::core::MessageLines({"Program przenosi dane z poprzedniego roku : " + lastYearText,
                                   "np. Pola opisowe do eSprawozdania.", "",
                                   "Czy chcesz wczytać dane z poprzedniego roku ?",
                                   "    TAK - wczytaj dane z poprzedniego roku", "    NIE - zapisz domyślne dane "});
}

TableReady PrepareIntroductionTable(Annex annex, const StatementFolders& folders) {
    const TableDef def = IntroductionLayout(annex);
    if (Table::Exists(folders.year, def.fileName)) return TableReady::Existed;
    FieldValues record = IntroductionDefaults(annex);
    // The existence test comes first, so the operator is asked only when there is something to
    // carry.
    if (Table::Exists(folders.lastYear, def.fileName) &&
        qz::core::AskWarning(IntroductionCarryCaption, IntroductionCarryText(folders.lastYearText))) {
        // The defaults are dropped as a whole, not merged: a carried field that last year's table
        // lacks stays unset instead of taking its default.
        record.clear();
        std::map<std::string, Value> old;
        try {
            old = ReadFirstRecord(folders.lastYear, def.fileName);
        } catch (const std::exception& e) {
            // Leaving here, before EnsureTable, means no table is created from a failed read, so a
            // later call finds it still missing and can ask again.
            qz::core::ShowWarning(CreateFailureCaption, CreateFailureText(e.what(), def.fileName));
            return TableReady::Failed;
        }
        for (const std::string& f : IntroductionCarriedFields(annex)) {
            // A lookup with find skips columns absent from last year's table, where indexing the
            // map would insert empty values.
            auto it = old.find(f);
            if (it != old.end()) record.emplace_back(f, it->second);
        }
    }
    // The callback holds the record by reference, so it must run before this function returns. It
    // opens a new row, fills it, then posts it; ID is not set here because the layout declares it
    // as auto-increment.
    return EnsureTable(folders.year, def, [&](Table& t) {
        t.Append();
        for (const auto& [name, value] : record) t.SetField(name, value);
        t.Post();
    });
}

// A result of 0 is ambiguous: it is the stored default as well as the answer for an empty field or
// a failed read, which is not reported to the operator.
int IncomeStatementVariant(Annex annex, const std::string& yearFolder) {
    try {
        const auto r = ReadFirstRecord(yearFolder, Names(annex).introTable);
        auto it = r.find("RZiS_v");
        if (it == r.end() || it->second.IsNull()) return 0;
        return static_cast<int>(it->second.AsInt());
    } catch (const std::exception&) {
        return 0;
    }
}

}  // namespace qz::statements
