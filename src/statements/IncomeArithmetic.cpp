/*
 * Computes the group totals of each income statement from its lines and stores them in the year's
 * tables. The arithmetic is held as data: GroupRules gives each statement an ordered list of short
 * rules, and CalculateGroups works through it in memory, keeping every result for the rules that
 * follow. CalculateIncomeStatement reads both tables, runs that calculation and writes the results
 * back. The two functions at the end change a single line and do not recalculate, so the totals
 * stay as they were until the calculation is run again.
 */
#include "statements/IncomeArithmetic.h"

#include <cmath>
#include <map>

#include <QString>

#include "core/ExactSum.h"

#include "platform/db/Table.h"

namespace qz::statements {

using qz::db::Table;
using qz::db::Value;

namespace {

// One rule from its short form: "A" sums the lines, "C=A-B" adds and
// subtracts earlier groups, "EI>E" takes E when above 0.01, "EII<E" when at or
// below it.
GroupRule Rule(const std::string& text) {
    GroupRule r;
    std::size_t op = text.find_first_of("=><");
    // Without an operator the rule keeps the default kind, the one that sums the group's lines,
    // and has no terms.
    if (op == std::string::npos) {
        r.symbol = text;
        return r;
    }
    r.symbol = text.substr(0, op);
    const char kind = text[op];
    r.kind = kind == '=' ? GroupRule::Kind::Sum : kind == '>' ? GroupRule::Kind::AboveCent : GroupRule::Kind::UpToCent;
    // The first name has no sign in front of it, so it is added: "C=A-B" gives the symbol C with
    // the terms +A and -B.
    int sign = 1;
    std::string name;
    // A name is complete only when the next sign or the end of the text is reached, so the loop
    // flushes at each sign and once more after its end; without that last call the final term
    // would be lost.
    auto flush = [&] {
        if (!name.empty()) r.terms.emplace_back(sign, name);
        name.clear();
    };
    for (std::size_t i = op + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+' || c == '-') {
            flush();
            sign = c == '+' ? 1 : -1;
        } else {
            name += c;
        }
    }
    flush();
    return r;
}

std::vector<GroupRule> Rules(std::initializer_list<const char*> texts) {
    std::vector<GroupRule> v;
    for (const char* t : texts) v.push_back(Rule(t));
    return v;
}

bool IsAnnex4(IncomeStatement s) { return s == IncomeStatement::MicroReport; }

}  // namespace

// The order within a list matters: a rule can use only groups listed before it, and a name not yet
// computed adds nothing and raises no error. The table is built once, on the first call, and a
// statement missing from it makes `at` throw.
const std::vector<GroupRule>& GroupRules(IncomeStatement statement) {
    using S = IncomeStatement;
    static const std::map<S, std::vector<GroupRule>> k = {
        {S::Calculation, Rules({"A", "B", "C=A-B", "D", "E", "F=C-D-E", "G", "H", "I=F+G-H", "J", "K", "L=I+J-K", "M",
                                "N=L+M", "O", "P", "R=N-O-P"})},
        {S::Comparative, Rules({"A", "B", "C=A-B", "D", "E", "F=C+D-E", "G", "H", "I=F+G-H", "J", "K=I+J", "L", "M",
                                "N=K-L-M"})},
        {S::Simplified, Rules({"A", "B", "C=A-B", "D", "E", "F", "G", "H", "I=C-D+E-F+G-H", "J", "K=I+J", "L"})},
        {S::MicroBusiness, Rules({"AI", "AII", "A=AI+AII", "BI1", "BI2", "BI=BI1+BI2", "BII", "B=BI1+BI2+BII", "C",
                                  "D", "E", "F=A-B+C-D-E"})},
        {S::NonProfit, Rules({"AI", "A=AI", "BI1", "BI2", "BI=BI1+BI2", "B=BI", "C", "D", "E=A-B+C-D", "EI>E",
                              "EII<E"})},
        {S::OtherComparative, Rules({"A", "B", "C=A-B", "D", "E", "F=C+D-E", "G", "H", "I=F+G-H", "J", "K",
                                     "L=I-J-K"})},
        {S::OtherCalculation, Rules({"A", "B", "C=A-B", "D", "E", "F=C-D-E", "G", "H", "I=F+G-H", "J", "K",
                                     "L=I+J-K", "M", "N", "O=L-M-N"})},
        {S::MicroReport, Rules({"A", "B", "C", "D", "E", "F=A-B+C-D-E", "G=A-B+C-D-E"})},
        {S::SmallComparative, Rules({"A", "B", "C=A-B", "D", "E", "F", "G", "H=C+D-E+F-G", "I", "J=H-I"})},
        {S::SmallCalculation, Rules({"A", "B", "C", "D", "E=A-B-C-D", "F", "G", "H", "I", "J=E+F-G+H-I", "K",
                                     "L=J-K"})},
        {S::NonProfitReport, Rules({"A", "B", "C=A-B", "D", "E", "F=D-E", "G", "H=C+F-G", "I", "J", "K", "L",
                                    "M=H+I-J+K-L", "N", "O=M-N"})},
    };
    return k.at(statement);
}

// The pointer leads into `groups`, so it holds only while that vector is unchanged; null means the
// statement has no rule for the symbol.
const GroupAmounts* IncomeCalculation::Find(const std::string& symbol) const {
    for (const auto& g : groups)
        if (g.symbol == symbol) return &g;
    return nullptr;
}

// In the e-report statements only lines with '0' as the third character count, so that detail
// lines are not added on top of their parent: "A10" counts, "A11" does not. AJ0 and BJ0 would pass
// that test and are therefore excluded by name. In the other statements every line of the group
// counts.
bool LineCounts(IncomeStatement statement, const std::string& group, const IncomeLine& line) {
    if (line.group != group) return false;
    if (!IsEReport(statement)) return true;
    if (line.symbol == "AJ0" || line.symbol == "BJ0") return false;
    return line.symbol.size() >= 3 && line.symbol[2] == '0';
}

IncomeCalculation CalculateGroups(IncomeStatement statement, const std::vector<std::string>& groupSymbols,
                                  const std::vector<IncomeLine>& lines) {
    IncomeCalculation out;
    std::map<std::string, std::pair<double, double>> kept;
    for (const GroupRule& rule : GroupRules(statement)) {
        // `found` only records whether the group table has this symbol. The amounts are computed
        // either way, because later rules may need them.
        GroupAmounts g;
        g.symbol = rule.symbol;
        for (const auto& s : groupSymbols)
            if (s == rule.symbol) g.found = true;
        qz::core::ExactSum current, previous;
        switch (rule.kind) {
            case GroupRule::Kind::Lines:
                for (const auto& l : lines)
                    if (LineCounts(statement, rule.symbol, l)) {
                        current += l.current;
                        previous += l.previous;
                    }
                g.current = current;
                g.previous = previous;
                break;
            case GroupRule::Kind::Sum:
                for (const auto& [sign, name] : rule.terms) {
                    const auto it = kept.find(name);
                    if (it == kept.end()) continue;
                    // The two columns are summed side by side with the same signs: with A at 100
                    // and B at 30, "C=A-B" gives 70.
                    current += sign * it->second.first;
                    previous += sign * it->second.second;
                }
                g.current = current;
                g.previous = previous;
                break;
            case GroupRule::Kind::AboveCent:
            case GroupRule::Kind::UpToCent: {
                const auto it = kept.find(rule.terms.at(0).second);
                const double cur = it == kept.end() ? 0 : it->second.first;
                const double prev = it == kept.end() ? 0 : it->second.second;
                const bool above = rule.kind == GroupRule::Kind::AboveCent;
                // The result goes to one of the two groups, separately for each column: E of 250
                // gives EI 250 and EII 0, E of -40 gives EI 0 and EII -40. Exactly 0.01 falls to
                // EII, as the test is strictly greater.
                g.current = (cur > 0.01) == above ? cur : 0;
                g.previous = (prev > 0.01) == above ? prev : 0;
                break;
            }
        }
        // Stored after the rule is done, which makes the group available to the rules below it.
        kept[g.symbol] = {g.current, g.previous};
        out.groups.push_back(g);
    }
    if (IsAnnex4(statement)) {
        // The net result split into profit (G10) and loss (G20), column by
        // column; a result within 0.001 of zero leaves neither line a value.
        const auto& g = kept["G"];
        // The loss keeps its minus sign: a result of -120 gives G10 0 and G20 -120. G itself comes
        // from groups A to E, so the amounts G10 and G20 held before never feed back into it.
        auto split = [](double v, double& profit, double& loss) {
            if (std::fabs(v) <= 0.001) {
                profit = 0;
                loss = 0;
            } else if (v > 0) {
                profit = v;
                loss = 0;
            } else {
                profit = 0;
                loss = v;
            }
        };
        IncomeLine profit{"G10", "G"}, loss{"G20", "G"};
        split(g.first, profit.current, loss.current);
        split(g.second, profit.previous, loss.previous);
        // A split line is handed back only if the table has it, so nothing is prepared for a line
        // that could not be stored.
        for (const auto& l : lines) {
            if (l.symbol == "G10") out.lines.push_back(profit);
            if (l.symbol == "G20") out.lines.push_back(loss);
        }
    }
    return out;
}

std::vector<IncomeLine> ReadIncomeLines(IncomeStatement statement, const std::string& yearFolder) {
    const TableRows rows = ReadAllRows(yearFolder, Tables(statement).subgroupTable);
    std::vector<IncomeLine> out;
    out.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        out.push_back({rows[i].Text("PSYMBP"), rows[i].Text("PSYMBG"), rows[i].Number("PKWOTA"),
                       rows[i].Number("PKWOTABO")});
    return out;
}

namespace {

template <typename F>
void InTransaction(Table& t, F&& work) {
    // Stands outside the try, so a transaction that fails to start is not rolled back.
    t.StartTransaction();
    try {
        work();
        t.Commit();
    } catch (...) {
        // An exception thrown between Edit and Post leaves the record open, and it is cancelled
        // before the rollback. The exception then goes on to the caller.
        if (t.GetState() != Table::State::Browse) t.Cancel();
        t.Rollback();
        throw;
    }
}

}  // namespace

// All reading and arithmetic is finished before the first write, so an error up to that point
// changes nothing. The groups and the split lines are then stored in a transaction each, the
// groups first.
IncomeCalculation CalculateIncomeStatement(IncomeStatement statement, const std::string& yearFolder) {
    const auto& names = Tables(statement);
    const TableRows groupRows = ReadAllRows(yearFolder, names.groupTable);
    std::vector<std::string> symbols;
    for (std::size_t i = 0; i < groupRows.size(); ++i) symbols.push_back(groupRows[i].Text("GSYMB"));
    const IncomeCalculation calc = CalculateGroups(statement, symbols, ReadIncomeLines(statement, yearFolder));

    Table groups;
    groups.Open(yearFolder, names.groupTable);
    InTransaction(groups, [&] {
        for (const auto& g : calc.groups) {
            // Groups without a row in the table are skipped, and no row is added for them; their
            // amounts are still in the returned calculation.
            if (!g.found || !groups.FindKey({Value(g.symbol)})) continue;
            groups.Edit();
            groups.SetField("GKWOTA", Value(g.current));
            groups.SetField("GKWOTABO", Value(g.previous));
            groups.Post();
        }
    });
    // Only the MicroReport statement fills `lines`, so for the others the subgroup table is not
    // opened for writing.
    if (!calc.lines.empty()) {
        Table lines;
        lines.Open(yearFolder, names.subgroupTable);
        InTransaction(lines, [&] {
            for (const auto& l : calc.lines) {
                if (!lines.FindKey({Value(l.symbol)})) continue;
                lines.Edit();
                lines.SetField("PKWOTA", Value(l.current));
                lines.SetField("PKWOTABO", Value(l.previous));
                lines.Post();
            }
        });
    }
    return calc;
}

namespace {

bool EditLine(IncomeStatement statement, const std::string& yearFolder, const std::string& symbol,
              const FieldValues& values) {
    Table t;
    t.Open(yearFolder, Tables(statement).subgroupTable);
    // Tested before the transaction starts, so an unknown symbol returns false with nothing to
    // undo. The cursor stays on the found record for the edit that follows.
    if (!t.FindKey({Value(symbol)})) return false;
    InTransaction(t, [&] {
        t.Edit();
        for (const auto& [name, value] : values) t.SetField(name, value);
        t.Post();
    });
    return true;
}

}  // namespace

// The previous amount comes before the current one in the parameters, and both are plain doubles,
// so swapped arguments would compile unnoticed.
bool UpdateIncomeLine(IncomeStatement statement, const std::string& yearFolder, const std::string& symbol,
                      double previous, double current, const std::string& formula) {
    // The conversion goes through QString because its upper-casing covers letters outside ASCII,
    // which in UTF-8 take more than one byte.
    const std::string upper = QString::fromStdString(formula).toUpper().toStdString();
    return EditLine(statement, yearFolder, symbol,
                    {{"PKWOTABO", Value(previous)}, {"PKWOTA", Value(current)}, {"PFORMULA", Value(upper)}});
}

// Only the name is set; the amounts and the formula of the line keep their values.
bool RenameIncomeLine(IncomeStatement statement, const std::string& yearFolder, const std::string& symbol,
                      const std::string& name) {
    return EditLine(statement, yearFolder, symbol, {{"PNAZWA", Value(name)}});
}

}  // namespace qz::statements
