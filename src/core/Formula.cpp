/*
 * Computes a statement position by cutting its formula into bracketed items, asking a lookup for
 * each item's turnovers and summing the signed results. ParseItem serves two loops:
 * EvaluateFormula returns value, items and error in a FormulaResult, while EvaluatePositionFormula
 * works through the shared WorkingContext and shows its messages itself. In the second, each step
 * reads what the one before left in the context, so reading, lookup, balance split, sign and
 * adding must keep their order.
 */
#include "core/Formula.h"

#include "core/ExactSum.h"
#include "core/SharedProcedures.h"
#include "core/WorkingContext.h"

namespace qz::core {

// The returned lookup owns the list, so it may outlive the caller's data; each call scans every
// account. Prefix "20" takes in "200" and "201-1" but not "120".
TurnoverLookup SumByPrefix(std::vector<AccountTurnover> accounts) {
    return [accounts = std::move(accounts)](std::string_view prefix) {
        Turnover t;
        // Every symbol begins with an empty prefix, so without this exit the whole list would be
        // summed.
        if (prefix.empty()) return t;
        ExactSum wn, ma;
        for (const auto& a : accounts) {
            if (std::string_view(a.account).substr(0, prefix.size()) == prefix) {
                wn += a.wn;
                ma += a.ma;
            }
        }
        t.wn = wn;
        t.ma = ma;
        return t;
    };
}

std::string RemoveBlanksCommasSemicolons(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != ' ' && c != ',' && c != ';') out.push_back(c);
    return out;
}

std::string BracketErrorText(std::string_view positionLabel, std::string_view remainingFormula) {
    return "-Sprawdź poprawność wpisania formuły w poz : " + std::string(positionLabel) + "  " +
           std::string(remainingFormula) + "\r" + "-Sprawdź nawiasy klamrowe [ ] dla poszczególnych pozycji." + "\r" +
           "-Znak + jest domyślny i można go pominąć" + "\r" + "-Zakończ procedurę i wczytaj ponownie aby poprawić formułę.";
}

std::string CodeErrorText(std::string_view item) {
    return "BŁĄD w formule :  " + std::string(item) + "\r\r" + "Dostępne kody : " + "\r\r" +
           "   Saldo dowolna strona - SAL" + "\r" + "   Saldo  po stronie WN - SWN" + "\r" +
           "   Saldo  po stronie  MA - SMA" + "\r" + "   Obroty po stronie WN - OWN" + "\r" +
           "   Obroty po stronie  MA - OMA";
}

namespace {

// One item read from `text`, whose "[" stands at the 1-based position itemStart.
struct ParsedItem {
    FormulaErrorKind error = FormulaErrorKind::None;
    int cursor = 0;  // 1-based position of the first "]", 0 when none
    int sign = 1;
    int selector = SelUnreadable;
    std::string prefix;
    std::string written;
};

// Positions are 1-based so that 0 can mean "not found". "[-SWN201]" with itemStart 1 gives cursor
// 9, sign -1, selector SelSWN and prefix "201".
ParsedItem ParseItem(const std::string& text, int itemStart) {
    ParsedItem p;
    const auto close = text.find(']');
    p.cursor = close == std::string::npos ? 0 : static_cast<int>(close) + 1;
    // One test covers both faults: a missing "]" leaves the cursor at 0, and a stray one before
    // the item, as in "SAL]2[", leaves it below itemStart.
    if (p.cursor < itemStart) {
        p.error = FormulaErrorKind::Bracket;
        return p;
    }
    p.written = text.substr(static_cast<std::size_t>(itemStart - 1), static_cast<std::size_t>(p.cursor - itemStart + 1));
    std::string w;
    for (char c : p.written)
        if (c != '[' && c != ']') w.push_back(c);
    if (!w.empty() && w[0] == '-') {
        p.sign = -1;
    } else {
        // The added "+" puts the code at index 1 to 3 whether or not a sign was written: "SAL201"
        // becomes "+SAL201".
        if (w.empty() || w[0] != '+') w.insert(0, "+");
        p.sign = 1;
    }
    // Fewer than three characters after the sign give an empty code, which matches no entry and
    // ends as a Code error. The comparison is case-sensitive, so "sal" fails as well.
    const std::string code = w.size() >= 4 ? w.substr(1, 3) : std::string();
    static const std::pair<const char*, int> codes[] = {
        {"OWN", SelOWN}, {"OMA", SelOMA}, {"SAL", SelSAL}, {"SWN", SelSWN}, {"SMA", SelSMA}};
    for (const auto& [name, sel] : codes) {
        if (code == name) {
            p.selector = sel;
            p.prefix = w.substr(4);
            return p;
        }
    }
    p.error = FormulaErrorKind::Code;
    return p;
}

// The value an item adds, given its summed turnovers.
double ItemValue(int selector, int sign, Turnover t) {
    // Relies on the enum's order: the balance selectors come up to SelSMA, the turnover selectors
    // after it.
    if (selector <= SelSMA) {
        BalanceSides b = SplitBalance(-2, t.wn, t.ma);
        b.wn *= sign;
        b.ma *= sign;
        if (selector == SelSAL) return b.wn + b.ma;
        return selector == SelSWN ? b.wn : b.ma;
    }
    return selector == SelOWN ? t.wn * sign : t.ma * sign;
}

int FirstOpen(const std::string& text) {
    const auto p = text.find('[');
    return p == std::string::npos ? 0 : static_cast<int>(p) + 1;
}

}  // namespace

// "[OWN40],[-OMA70]" is cleaned to "[OWN40][-OMA70]"; with debit 500 on 40 and credit 120 on 70
// the items add 500 and -120, giving 380. An error ends the loop but leaves the value and items
// gathered so far.
FormulaResult EvaluateFormula(std::string_view formula, const TurnoverLookup& turnovers) {
    FormulaResult r;
    if (formula.empty()) return r;
    r.computed = true;
    std::string text = RemoveBlanksCommasSemicolons(formula);
    while (true) {
        const int start = FirstOpen(text);
        if (start == 0) break;
        ParsedItem p = ParseItem(text, start);
        if (p.error == FormulaErrorKind::Bracket) {
            r.error = p.error;
            r.remaining = text;
            break;
        }
        if (p.error == FormulaErrorKind::Code) {
            r.error = p.error;
            r.badItem = p.written;
            break;
        }
        // An item without a prefix, such as "[SAL]", is valid and counts as zero turnovers.
        const Turnover t = p.prefix.empty() ? Turnover{} : turnovers(p.prefix);
        const double v = ItemValue(p.selector, p.sign, t);
        r.value += v;
        r.items.push_back({p.written, p.sign, p.selector, p.prefix, v});
        // The 1-based position of "]" is also the 0-based index of the character after it, so the
        // cut starts right behind the item.
        text = text.substr(static_cast<std::size_t>(p.cursor));
        if (text.empty()) break;
    }
    r.value += 0.0;
    return r;
}

void ReportFormulaError(const FormulaResult& result, std::string_view positionLabel) {
    if (result.error == FormulaErrorKind::Bracket)
        ShowWarning(BracketErrorCaption, BracketErrorText(positionLabel, result.remaining));
    else if (result.error == FormulaErrorKind::Code)
        ShowWarning(CodeErrorCaption, CodeErrorText(result.badItem));
}

// --- Working-context adaptor -------------------------------------------------

void ReadFormulaItem(std::string_view positionLabel) {
    WorkingContext& c = Ctx();
    // FormulaItemCount holds the 1-based position of the item's "[" here, not a count.
    const ParsedItem p = ParseItem(c.FormulaText, c.FormulaItemCount);
    c.FormulaCursor = p.cursor;
    if (p.error == FormulaErrorKind::Bracket) {
        // Set for a bracket error only, and not cleared by EvaluatePositionFormula, so it stays
        // set for the positions that follow until a caller resets it.
        c.FormulaError = true;
        c.FormulaItemCount = 0;
        c.FormulaSelector = SelUnreadable;
        ShowWarning(BracketErrorCaption, BracketErrorText(positionLabel, c.FormulaText));
        return;
    }
    c.FormulaSign = p.sign;
    if (p.error == FormulaErrorKind::Code) {
        // FormulaAccountMask still holds the previous item's prefix after an error, so
        // FormulaSelector must be checked before the mask is used.
        c.FormulaItemCount = 0;
        c.FormulaSelector = SelUnreadable;
        ShowWarning(CodeErrorCaption, CodeErrorText(p.written));
        return;
    }
    c.FormulaSelector = p.selector;
    c.FormulaAccountMask = p.prefix;
}

// Expects the sign to be already applied to the balances or turnovers; SelUnreadable adds nothing.
void AddFormulaItemValue() {
    WorkingContext& c = Ctx();
    switch (c.FormulaSelector) {
        case SelSAL: c.PositionValue1 += c.BalanceWn + c.BalanceMa; break;
        case SelSWN: c.PositionValue1 += c.BalanceWn; break;
        case SelSMA: c.PositionValue1 += c.BalanceMa; break;
        case SelOWN: c.PositionValue1 += c.TurnoverWn; break;
        case SelOMA: c.PositionValue1 += c.TurnoverMa; break;
        default: break;
    }
}

double EvaluatePositionFormula(std::string_view positionLabel, std::string_view formula,
                               const TurnoverLookup& turnovers, const std::function<void(double)>& onRunningValue) {
    WorkingContext& c = Ctx();
    // Leaves before the context is touched, so PositionValue1 still holds the previous position's
    // value; use the returned 0.
    if (formula.empty()) return 0;
    c.PositionValue1 = 0;
    c.FormulaText = RemoveBlanksCommasSemicolons(formula);
    do {
        // The lookup's result is added to these fields below, so without the reset a second item
        // would also count the first one's turnovers.
        c.TurnoverWn = 0;
        c.TurnoverMa = 0;
        c.FormulaSign = 1;
        c.FormulaItemCount = FirstOpen(c.FormulaText);
        if (c.FormulaItemCount == 0) break;
        ReadFormulaItem(positionLabel);
        // The items read before the bad one stay in PositionValue1 and are returned.
        if (c.FormulaSelector == SelUnreadable) break;
        if (!c.FormulaAccountMask.empty()) {
            const Turnover t = turnovers(c.FormulaAccountMask);
            c.TurnoverWn += t.wn;
            c.TurnoverMa += t.ma;
        }
        if (c.FormulaSelector <= SelSMA) {
            // The split gets the unsigned turnovers; the item's sign is put on the resulting sides
            // afterwards.
            SplitBalanceSides(-2, c.TurnoverWn, c.TurnoverMa);
            c.BalanceWn *= c.FormulaSign;
            c.BalanceMa *= c.FormulaSign;
        } else {
            c.TurnoverWn *= c.FormulaSign;
            c.TurnoverMa *= c.FormulaSign;
        }
        AddFormulaItemValue();
        if (onRunningValue) onRunningValue(c.PositionValue1);
        c.FormulaText = c.FormulaText.substr(static_cast<std::size_t>(c.FormulaCursor));
        // Zero ends the loop; otherwise the old position is still there and the next pass looks
        // for another "[".
        if (c.FormulaText.empty()) c.FormulaItemCount = 0;
    } while (c.FormulaItemCount != 0);
    return c.PositionValue1;
}

}  // namespace qz::core
