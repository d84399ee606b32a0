/*
 * Turns an e-report income statement's group and line rows into the named amounts of the annex's
 * record. HandOverIncomeStatement reads the rows, HandOverAmounts maps them and the result goes to
 * the record writer. The mapping lives in the compact strings of HandOverList, which Group parses
 * on the first call and later calls share, so a new position is a change of string and not of
 * code. A group hands over its own two amounts, and its lines are consulted when the string names
 * some.
 */
#include "statements/IncomeHandOver.h"

#include <cctype>
#include <map>

namespace qz::statements {

namespace {

// "A:AJ0>A_J,A10>A_I" - a group, its lines and the positions each fills
// ("J1A>J_I_A+J_I_A_1" for a line with two positions).
HandOverGroup Group(const std::string& text) {
    HandOverGroup g;
    const auto colon = text.find(':');
    g.symbol = text.substr(0, colon);
    // A text without a colon, such as "C", is a group with amounts but no lines. It must leave
    // here: npos + 1 wraps to 0, and the loop below would read the symbol itself as a line.
    if (colon == std::string::npos) return g;
    std::size_t pos = colon + 1;
    while (pos < text.size()) {
        std::size_t end = text.find(',', pos);
        if (end == std::string::npos) end = text.size();
        const std::string item = text.substr(pos, end - pos);
        const auto arrow = item.find('>');
        HandOverLine line;
        line.symbol = item.substr(0, arrow);
        std::size_t p = arrow + 1;
        // For "J20>J_II+J_II_J" the first pass takes "J_II"; on the second no plus is found, q
        // becomes the item's size and p one past it, which ends the loop after "J_II_J".
        while (p <= item.size()) {
            std::size_t q = item.find('+', p);
            if (q == std::string::npos) q = item.size();
            line.positions.push_back(item.substr(p, q - p));
            p = q + 1;
        }
        g.lines.push_back(std::move(line));
        pos = end + 1;
    }
    return g;
}

std::vector<HandOverGroup> Groups(std::initializer_list<const char*> texts) {
    std::vector<HandOverGroup> v;
    for (const char* t : texts) v.push_back(Group(t));
    return v;
}

// Compares byte by byte without regard to letter case, so a line stored with group "a" still
// belongs to group "A".
bool SameLetters(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

const std::vector<HandOverGroup>& HandOverList(IncomeStatement statement) {
    using S = IncomeStatement;
    // Built on the first call and kept, so the references handed out stay valid. The five
    // standalone statements have no entry and receive the empty list below.
    static const std::map<S, std::vector<HandOverGroup>> k = {
        {S::OtherComparative,
         Groups({"A:AJ0>A_J,A10>A_I,A20>A_II,A30>A_III,A40>A_IV",
                 "B:B10>B_I,B20>B_II,B30>B_III,B40>B_IV,B41>B_IV_1,B50>B_V,B60>B_VI,B61>B_VI_1,B70>B_VII,B80>B_VIII",
                 "C", "D:D10>D_I,D20>D_II,D30>D_III,D40>D_IV", "E:E10>E_I,E20>E_II,E30>E_III", "F",
                 "G:G10>G_I,G1A>G_I_A,G1B>G_I_B,G20>G_II,G2J>G_II_J,G30>G_III,G3J>G_III_J,G40>G_IV,G50>G_V",
                 "H:H10>H_I,H1J>H_I_J,H20>H_II,H2J>H_II_J,H30>H_III,H40>H_IV", "I", "J", "K", "L"})},
        {S::OtherCalculation,
         Groups({"A:AJ0>A_J,A10>A_I,A20>A_II", "B:BJ0>B_J,B10>B_I,B20>B_II", "C", "D", "E", "F",
                 "G:G10>G_I,G20>G_II,G30>G_III,G40>G_IV", "H:H10>H_I,H20>H_II,H30>H_III", "I",
                 "J:J1A>J_I_A+J_I_A_1,J1B>J_I_B+J_I_B_1,J20>J_II+J_II_J,J30>J_III+J_III_J,J40>J_IV,J50>J_V",
                 "K:K10>K_I+K_I_J,K20>K_II+K_II_J,K30>K_III,K40>K_IV", "L", "M", "N", "O"})},
        // Annex 4's net profit and net loss come from the lines the calculation
        // fills with the split net result (G10 profit, G20 loss).
        {S::MicroReport, Groups({"A:A01>A_1", "B:B01>B_I,B02>B_II,B03>B_III,B04>B_IV", "C:C01>C_1", "D:D01>D_1", "E",
                                 "F", "G:G10>G_I,G20>G_II"})},
        {S::SmallComparative,
         Groups({"A:A10>A_I,A20>A_II,A30>A_III",
                 "B:B10>B_I,B20>B_II,B30>B_III,B40>B_IV,B50>B_V,B51>B_V_1,B60>B_VI,B61>B_VI_1", "C",
                 "D:D10>D_I,D11>D_I1", "E:E10>E_I,E11>E_I1",
                 "F:F10>F_I,F11>F_I1,F20>F_II,F21>F_II1,F30>F_III,F31>F_III1,F40>F_IV",
                 "G:G10>G_I,G11>G_I1,G20>G_II,G21>G_II1,G30>G_III", "H", "I", "J"})},
        {S::SmallCalculation,
         Groups({"A", "B", "C", "D", "E", "F:F11>F_1", "G:G11>G_1",
                 "H:H10>H_I,H11>H_I_1,H20>H_II,H21>H_II_1,H30>H_III,H31>H_III_1,H40>H_IV",
                 "I:I10>I_I,I11>I_I_1,I20>I_II,I21>I_II_1,I30>I_III", "J", "K", "L"})},
        {S::NonProfitReport, Groups({"A:A10>A_I,A20>A_II,A30>A_III", "B:B10>B_I,B20>B_II,B30>B_III", "C", "D", "E", "F",
                                     "G", "H", "I", "J", "K", "L", "M", "N", "O"})},
    };
    static const std::vector<HandOverGroup> none;
    const auto it = k.find(statement);
    return it == k.end() ? none : it->second;
}

// Every amount goes out twice, "A" for the current year and "B" for the previous one. In
// OtherCalculation a line J20 with 100 and 80 gives AJ_II and AJ_II_J 100, BJ_II and BJ_II_J 80.
IncomeAmounts HandOverAmounts(IncomeStatement statement, const std::vector<GroupAmounts>& groups,
                              const std::vector<IncomeLine>& lines) {
    IncomeAmounts out;
    const auto& list = HandOverList(statement);
    for (const auto& g : groups) {
        const HandOverGroup* entry = nullptr;
        for (const auto& e : list)
            if (e.symbol == g.symbol) entry = &e;
        if (!entry) continue;
        out["A" + g.symbol] = g.current;
        out["B" + g.symbol] = g.previous;
        if (entry->lines.empty()) continue;
        // J_I of annex 1's calculation variant: the sum of its two parts.
        double partA[2] = {0, 0}, partB[2] = {0, 0};
        for (const auto& l : lines) {
            if (!SameLetters(l.group, g.symbol)) continue;
            for (const auto& hl : entry->lines) {
                // Line symbols must match exactly, unlike the group letters above. A line the list
                // does not name adds nothing.
                if (hl.symbol != l.symbol) continue;
                for (const auto& p : hl.positions) {
                    out["A" + p] = l.current;
                    out["B" + p] = l.previous;
                }
                // The sum is rewritten after each part, so the parts may come in either order and
                // one alone still counts. J1A with 300 and 200, then J1B with 50 and 20, leaves
                // AJ_I first at 300 and finally at 350, and BJ_I at 220.
                if (statement == IncomeStatement::OtherCalculation && (l.symbol == "J1A" || l.symbol == "J1B")) {
                    double* part = l.symbol == "J1A" ? partA : partB;
                    part[0] = l.current;
                    part[1] = l.previous;
                    out["AJ_I"] = partA[0] + partB[0];
                    out["BJ_I"] = partA[1] + partB[1];
                }
            }
        }
    }
    return out;
}

IncomeAmounts HandOverIncomeStatement(IncomeStatement statement, const std::string& yearFolder) {
    // All reading and mapping is done before the record is touched, so an error up to that point
    // leaves it unwritten.
    const TableRows rows = ReadAllRows(yearFolder, Tables(statement).groupTable);
    std::vector<GroupAmounts> groups;
    for (std::size_t i = 0; i < rows.size(); ++i)
        groups.push_back({rows[i].Text("GSYMB"), rows[i].Number("GKWOTA"), rows[i].Number("GKWOTABO"), true});
    IncomeAmounts amounts = HandOverAmounts(statement, groups, ReadIncomeLines(statement, yearFolder));
    WriteAnnexIncomeAmounts(yearFolder, statement, amounts);
    return amounts;
}

}  // namespace qz::statements
