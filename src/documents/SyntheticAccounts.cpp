/*
 * Checks a typed symbol, then adds or deletes rows in the synthetic account table the caller
 * passes in. The adding function does not repeat the three-digit check, so the symbol has to pass
 * that check first. Adding and deleting both act at the table's own cursor, which the caller
 * shares.
 */
#include "documents/SyntheticAccounts.h"

#include "core/WorkingContext.h"

namespace qz::documents {

using qz::db::Value;

std::optional<std::string> SyntheticSymbolFromInput(bool confirmed, const std::string& typed) {
    if (!confirmed || typed.size() != 3) return std::nullopt;
    // Compared by character, so "040" passes and "04a" stops here, while "40" has already failed
    // on its length.
    for (char ch : typed)
        if (ch < '0' || ch > '9') return std::nullopt;
    return typed;
}

std::string SyntheticDuplicateText(const std::string& symbol) {
    return " Pozycja o symbolu » " + symbol + "« już istnieje.";
}

SyntheticAddOutcome AddSyntheticAccount(qz::db::Table& synthetic, const std::string& symbol) {
    synthetic.SetIndexName("");
    if (synthetic.FindKey({Value(symbol)})) {
        qz::core::ShowWarning("UWAGA !", SyntheticDuplicateText(symbol));
        return SyntheticAddOutcome::Duplicate;
    }
    synthetic.Append();
    synthetic.SetField("SSYMBOL", Value(symbol));
    synthetic.SetField("SNAZWA", Value(std::string(NewSyntheticName)));
    synthetic.SetField("GRP", Value(std::string(NewSyntheticType)));
    synthetic.Post();
    return SyntheticAddOutcome::Added;
}

bool DeleteCurrentSynthetic(qz::db::Table& synthetic) {
    // With no current row there is no field to read, so this guard comes before the symbol is
    // fetched.
    if (!synthetic.Active() || synthetic.IsEmpty()) return false;
    const std::string symbol = synthetic.FieldByName("SSYMBOL").AsString();
    if (symbol.empty()) return false;
    if (!qz::core::AskWarning("Uwaga ! - Kasowanie pozycji w zbiorze.",
                              "Symbol: " + symbol + "\rNazwa: " + synthetic.FieldByName("SNAZWA").AsString() +
                                  "\r\r Czy chcesz skasować wybraną pozycję ?"))
        return false;
    synthetic.Delete();
    return true;
}

}  // namespace qz::documents
