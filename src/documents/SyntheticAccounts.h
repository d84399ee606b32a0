#pragma once
// The rules of the synthetic accounts (Kontsyntqz.db of the year folder): the
// three-digit symbol typed for a new account, the refusal of a symbol the table
// already holds, the new row, and the deletion question.
#include <optional>
#include <string>

#include "platform/db/Table.h"

namespace qz::documents {

inline constexpr const char* NewSyntheticName = "<KONTO SYNTETYCZNE>";
inline constexpr const char* NewSyntheticType = "01";

// The symbol of a new synthetic account: the typed text when the dialog was
// confirmed and the text is exactly three digits; anything else adds nothing.
std::optional<std::string> SyntheticSymbolFromInput(bool confirmed, const std::string& typed);

// The refusal text for a symbol the table already holds.
std::string SyntheticDuplicateText(const std::string& symbol);

enum class SyntheticAddOutcome { Added, Duplicate };
// Searches the symbol on the table's primary index: when it is there the refusal
// ("UWAGA !") is shown and the cursor stays on that row; otherwise a row with the
// default name and type is appended, posted, and the cursor stands on it.
SyntheticAddOutcome AddSyntheticAccount(qz::db::Table& synthetic, const std::string& symbol);

// The delete command on the current synthetic row: for a non-empty symbol the
// question; Yes deletes the row (whatever analytic accounts lie under it).
// True when the row was deleted.
bool DeleteCurrentSynthetic(qz::db::Table& synthetic);

}  // namespace qz::documents
