/*
 * Reads a year's plan rows, adds up the period's entries on their accounts, and hands the result
 * to the print dataset or back to the plan table. A profile picked by PlanOfGroup carries what
 * differs between income and expenses, so the functions here serve both. RealiseBudget needs the
 * plan table to exist, which EnsureBudgetTable sees to; its result is then the input of
 * FillBudgetPrintRows and StoreBudgetRealisation. Each line keeps its table row id, so the sorted
 * lines can still be written back to the rows they came from.
 */
#include "settlements/BudgetPlan.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "core/SharedProcedures.h"
#include "core/Tables.h"
#include "platform/data/ClientDataSet.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/db/TableAside.h"

namespace qz::settlements {

using qz::db::Value;

const BudgetProfile& IncomePlan() {
    // Built at the first call and kept until the program ends, so the reference that PlanOfGroup
    // passes on stays valid.
    static const BudgetProfile p{true,
                                 "Bdoch.db",
                                 "TOBudzetDoch",
                                 "Plan roczny  - DOCHODY - realizacja zapisów po stronie MA  od ",
                                 "   do ",
                                 "Brak zapisów po stronie MA",
                                 "Plan roczny - DOCHODY",
                                 220,
                                 "Brak danych do wydruku w okresie od ",
                                 "&Edytuj poz.  ",
                                 "&Kasuj    ",
                                 "&Realizacja   ",
                                 "&Zakończ "};
    return p;
}

const BudgetProfile& ExpensePlan() {
    static const BudgetProfile p{false,
                                 "Bwyd.db",
                                 "TOBudzetWyd",
                                 "Plan roczny - WYDATKI - realizacja zapisów po stronie WN  od ",
                                 "  do ",
                                 "Brak zapisów po stronie WN",
                                 "Plan roczny -  WYDATKI",
                                 221,
                                 "Brak danych do wydruku w okresie  od ",
                                 "&Edytuj poz.",
                                 "&Kasuj   ",
                                 "&Realizacja",
                                 "&Zakończ  "};
    return p;
}

// Only 2 selects the expenses; any other number, 0 and negatives included, gets the income plan.
const BudgetProfile& PlanOfGroup(int group) { return group == 2 ? ExpensePlan() : IncomePlan(); }

std::string BudgetCaption(const BudgetProfile& p, const std::string& dateFrom, const std::string& dateTo,
                          const std::string& companyCaption) {
    // The profile texts bring their own spaces around the dates, so the parts are joined without
    // adding any before the company.
    return p.captionHead + dateFrom + p.captionTo + dateTo + "  dla " + companyCaption;
}

bool EnsureBudgetTable(const std::string& yearFolder, const BudgetProfile& p) {
    // An existing table is left as it is, so a second call returns false and adds no second seed
    // row.
    if (qz::db::Table::Exists(yearFolder, p.file)) return false;
    // Built beside its name with its first row, then given it.
    return qz::db::BuildTableAside(yearFolder, qz::core::TableLayout(p.file), [](qz::db::Table& t) {
        t.Append();
        t.SetField("SYMBOL", Value("100-"));
        t.SetField("KWOTAPLAN", Value(0.0));
        t.SetField("KWOTAREAL", Value(0.0));
        t.Post();
        return std::int64_t(1);
    });
}

BudgetRealisation RealiseBudget(const std::string& yearFolder, const BudgetProfile& p, const std::string& dateFrom,
                                const std::string& dateTo) {
    using qz::core::RoundAmount;
    BudgetRealisation r;
    std::map<std::string, std::size_t> rowOf;
    {
        qz::db::Table t;
        t.Open(yearFolder, p.file);
        t.ForEachRowWithId([&](std::int64_t rowId, const std::vector<Value>& row) {
            BudgetLine line;
            line.rowId = rowId;
            line.symbol = row[t.FieldIndex("SYMBOL")].AsString();
            line.plan = row[t.FieldIndex("KWOTAPLAN")].AsDouble();
            // A row with an empty symbol still counts in the plan total, though it can collect no
            // turnover below.
            r.planTotal += line.plan;
            r.lines.push_back(std::move(line));
        });
    }
    std::stable_sort(r.lines.begin(), r.lines.end(),
                     [](const BudgetLine& a, const BudgetLine& b) { return a.symbol < b.symbol; });
    // emplace keeps the first index given for a symbol. As the sort is stable, that is the row
    // read first, and no entry can be added to two lines planned on the same account.
    for (std::size_t i = 0; i < r.lines.size(); ++i)
        if (!r.lines[i].symbol.empty()) rowOf.emplace(r.lines[i].symbol, i);

    // Each entry of the period once, whichever of its accounts are planned.
    const std::string table = p.income ? "Bdoch" : "Bwyd";
    qz::db::Query q(yearFolder);
    // A table name cannot be bound as a parameter, so one of the two literals is joined into the
    // text; the dates are bound. Both bounds are inclusive.
    q.SetSQL("SELECT KONTO1, KONTO2, KWOTA FROM Notyqz WHERE DATA >= :od AND DATA <= :do AND "
             "(KONTO1 IN (SELECT SYMBOL FROM " + table + ") OR KONTO2 IN (SELECT SYMBOL FROM " + table + "))");
    q.SetParam("od", Value(dateFrom));
    q.SetParam("do", Value(dateTo));
    q.Open();
    for (const auto& row : q.Rows()) {
        const std::string k1 = row[0].AsString(), k2 = row[1].AsString();
        const double kwota = row[2].AsDouble();
        // The two sides are tested independently. An entry of 50 with KONTO1 and KONTO2 both
        // planned adds 50 to the WN of one line and 50 to the MA of the other, but the realised
        // total grows by 50 once, on the side the profile names.
        if (!k2.empty()) {
            if (auto it = rowOf.find(k2); it != rowOf.end()) {
                BudgetLine& l = r.lines[it->second];
                l.ma += kwota;
                if (p.income) {
                    l.real += kwota;
                    r.realTotal += kwota;
                }
            }
        }
        if (!k1.empty()) {
            if (auto it = rowOf.find(k1); it != rowOf.end()) {
                BudgetLine& l = r.lines[it->second];
                l.wn += kwota;
                if (!p.income) {
                    l.real += kwota;
                    r.realTotal += kwota;
                }
            }
        }
    }
    // Rounding waits until every entry is in. The totals are rounded from their own running sums,
    // so the rounding of single lines does not add up in them.
    for (auto& l : r.lines) {
        l.real = RoundAmount(-2, l.real);
        l.wn = RoundAmount(-2, l.wn);
        l.ma = RoundAmount(-2, l.ma);
    }
    r.planTotal = RoundAmount(-2, r.planTotal);
    r.realTotal = RoundAmount(-2, r.realTotal);
    // A plan total within 0.001 of zero leaves the percentage at 0 and avoids the division. A plan
    // of 200 with 50 realised gives 50 * 100 / 200 = 25.
    if (std::abs(r.planTotal) > 0.001) r.percent = RoundAmount(-2, r.realTotal * 100 / r.planTotal);
    return r;
}

void FillBudgetPrintRows(const BudgetRealisation& r, qz::data::ClientDataSet& chart,
                         qz::data::ClientDataSet& printRows) {
    printRows.Close();
    printRows.CreateDataSet();
    for (const auto& l : r.lines) {
        // A chart that is not open is treated like a missing account: the name stays null and the
        // placeholder is printed.
        Value name = chart.Active() ? chart.Lookup("SYMBOL", {Value(l.symbol)}, "NAZWA") : Value();
        printRows.Append();
        printRows.FieldByName("SYMBOL").SetValue(Value(l.symbol));
        printRows.FieldByName("KWOTAPLAN").SetValue(Value(l.plan));
        printRows.FieldByName("KWOTAREAL").SetValue(Value(l.real));
        printRows.FieldByName("NAZWA").SetValue(name.IsNull() ? Value("< BRAK NAZWY >") : name);
        printRows.Post();
    }
    printRows.First();
}

void StoreBudgetRealisation(const std::string& yearFolder, const BudgetProfile& p, const BudgetRealisation& r) {
    qz::db::Table t;
    t.Open(yearFolder, p.file);
    t.StartTransaction();
    try {
        // Line by line into its own row: a symbol planned twice gets the
        // realisation on the row the printout shows it on, and only there.
        for (const auto& l : r.lines) {
            // A row that can no longer be found is passed over without an error, and the other
            // lines are still stored.
            if (l.symbol.empty() || !t.GotoRowId(l.rowId)) continue;
            t.Edit();
            t.SetField("KWOTAREAL", Value(l.real));
            t.SetField("WN", Value(l.wn));
            t.SetField("MA", Value(l.ma));
            t.Post();
        }
        t.Commit();
    } catch (...) {
        // One failing row takes back the rows already posted, and the caller gets the original
        // exception.
        t.Rollback();
        throw;
    }
}

}  // namespace qz::settlements
