/*
 * Defines which amount fields each e-report income statement has and moves their values between
 * the one-record table and a name-to-amount map. The field lists come from short texts of
 * current-year names, from which the previous-year names are derived. The same lists give the
 * table layout, the set of values read and the check on names before a write, so a change to a
 * list reaches all three.
 */
#include "statements/AnnexIncomeRecords.h"

#include <algorithm>
#include <sstream>

#include "platform/db/Errors.h"
#include "platform/db/Table.h"

namespace qz::statements {

using qz::db::Table;
using qz::db::TableDef;
using qz::db::Value;

namespace {

// Splits on any whitespace, so a list broken over several string literals needs a blank at the end
// of each piece; without it two names would join into one.
std::vector<std::string> Split(const char* text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// The current-year names followed by their previous-year twins in the same order.
std::vector<std::string> WithTwins(const char* current) {
    // The count is fixed before the loop because the loop appends to the same vector. Only the
    // first letter changes: "AA_J" gives "BA_J".
    std::vector<std::string> out = Split(current);
    const std::size_t n = out.size();
    for (std::size_t i = 0; i < n; ++i) out.push_back("B" + out[i].substr(1));
    return out;
}

}  // namespace

const std::vector<std::string>& AnnexIncomeFields(IncomeStatement statement) {
    static const std::vector<std::string> kNone;
    static const std::vector<std::string> kOtherCalc = WithTwins(
        "AA AA_J AA_I AA_II AB AB_J AB_I AB_II AC AD AE AF AG AG_I AG_II AG_III AG_IV AH AH_I AH_II AH_III AI AJ "
        "AJ_I AJ_I_A AJ_I_A_1 AJ_I_B AJ_I_B_1 AJ_II AJ_II_J AJ_III AJ_III_J AJ_IV AJ_V AK AK_I AK_I_J AK_II AK_II_J "
        "AK_III AK_IV AL AM AN AO");
    static const std::vector<std::string> kOtherComp = [] {
        std::vector<std::string> v = WithTwins(
            "AA AA_J AA_I AA_II AA_III AA_IV AB AB_I AB_II AB_III AB_IV AB_IV_1 AB_V AB_VI AB_VI_1 AB_VII AB_VIII AC "
            "AD AD_I AD_II AD_III AD_IV AE AE_I AE_II AE_III AF AG AG_I AG_I_A AG_I_B AG_II AG_II_J AG_III AG_III_J "
            "AG_IV AG_V AH AH_I AH_I_J AH_II AH_II_J AH_III AH_IV AI AJ AK AL");
        // The previous-year field of G II "of which" was declared between B II and B III.
        auto at = [&](const char* name) { return std::find(v.begin(), v.end(), name); };
        // The order matters because AnnexIncomeLayout declares the columns from this list. Each
        // position is looked up afresh, since erasing invalidates earlier iterators. Both names
        // must be in the list, otherwise the search returns end(), which erase may not take.
        v.erase(at("BG_II_J"));
        v.insert(at("BB_III"), "BG_II_J");
        return v;
    }();
    static const std::vector<std::string> kMicro =
        WithTwins("AA AA_1 AB AB_I AB_II AB_III AB_IV AC AC_1 AD AD_1 AE AF AG AG_I AG_II");
    static const std::vector<std::string> kSmallCalc = WithTwins(
        "AA AB AC AD AE AF AF_1 AG AG_1 AH AH_I AH_I_1 AH_II AH_II_1 AH_III AH_III_1 AH_IV AI AI_I AI_I_1 AI_II "
        "AI_II_1 AI_III AJ AK AL");
    static const std::vector<std::string> kSmallComp = WithTwins(
        "AA AA_I AA_II AA_III AB AB_I AB_II AB_III AB_IV AB_V AB_V_1 AB_VI AB_VI_1 AC AD AD_I AD_I1 AE AE_I AE_I1 "
        "AF AF_I AF_I1 AF_II AF_II1 AF_III AF_III1 AF_IV AG AG_I AG_I1 AG_II AG_II1 AG_III AH AI AJ");
    static const std::vector<std::string> kNonProfit =
        WithTwins("AA AA_I AA_II AA_III AB AB_I AB_II AB_III AC AD AE AF AG AH AI AJ AK AL AM AN AO");
    switch (statement) {
        case IncomeStatement::OtherCalculation: return kOtherCalc;
        case IncomeStatement::OtherComparative: return kOtherComp;
        case IncomeStatement::MicroReport: return kMicro;
        case IncomeStatement::SmallCalculation: return kSmallCalc;
        case IncomeStatement::SmallComparative: return kSmallComp;
        case IncomeStatement::NonProfitReport: return kNonProfit;
        // A standalone statement has no amount fields here, so the loops over the list do nothing.
        default: return kNone;
    }
}

TableDef AnnexIncomeLayout(IncomeStatement statement) {
    TableDef d;
    d.fileName = Tables(statement).recordTable;
    d.primaryKey = {"ID"};
    // ID is the key and fills itself; it stays out of AnnexIncomeFields, so it never appears among
    // the amounts.
    d.fields = {qz::db::AutoInc("ID")};
    for (const std::string& f : AnnexIncomeFields(statement)) d.fields.push_back(qz::db::N(f));
    return d;
}

TableReady EnsureAnnexIncomeRecord(IncomeStatement statement, const std::string& yearFolder) {
    // Nothing is created for a statement that is not an e-report, and the caller sees the same
    // result as for a table already there.
    if (!IsEReport(statement)) return TableReady::Existed;
    // The callback puts in the single record that the read and write functions below work on. Only
    // AA is set; the amounts left empty read back as 0.
    return EnsureTable(yearFolder, AnnexIncomeLayout(statement), [](Table& t) {
        t.Append();
        t.SetField("AA", Value(0.0));
        t.Post();
    });
}

IncomeAmounts ReadAnnexIncomeRecord(const std::string& yearFolder, IncomeStatement statement) {
    const auto record = ReadFirstRecord(yearFolder, Tables(statement).recordTable);
    IncomeAmounts a;
    // Goes by the field list rather than by the record, so the map has an entry for every amount
    // even when the record or a column is absent.
    for (const std::string& f : AnnexIncomeFields(statement)) {
        auto it = record.find(f);
        a[f] = it == record.end() || it->second.IsNull() ? 0.0 : it->second.AsDouble();
    }
    return a;
}

void WriteAnnexIncomeAmounts(const std::string& yearFolder, IncomeStatement statement, const IncomeAmounts& amounts) {
    const auto& fields = AnnexIncomeFields(statement);
    FieldValues v;
    for (const auto& [name, value] : amounts) {
        // Names are checked while the values are collected, before WriteFirstRecord is called, so
        // an unknown name throws with nothing written.
        if (std::find(fields.begin(), fields.end(), name) == fields.end())
            throw qz::db::DbError("Field '" + name + "' not found in " + Tables(statement).recordTable);
        v.emplace_back(name, Value(value));
    }
    WriteFirstRecord(yearFolder, Tables(statement).recordTable, v);
}

}  // namespace qz::statements
