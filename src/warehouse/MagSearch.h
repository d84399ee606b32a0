#pragma once
// The word search of the warehouse's description edits: the shared search-edit
// procedures run on the warehouse context's search state (SearchMatch,
// SearchPending, SearchPrefix, SearchWord, SearchRest and the positions), and
// the words a header description gives the phrase list.
#include <string>
#include <string_view>
#include <vector>

#include "core/SharedProcedures.h"

namespace qz::warehouse {

// Before a description edit takes a typed key.
void MagSearchEditKeyPress(const qz::core::SearchEdit& edit, char32_t key);
// A phrase chosen from the list completes the word being typed.
void MagSearchEditAccept(qz::core::SearchEdit& edit, std::string_view phrase);
// Escape: the caret to the end, the search prefix cleared.
void MagSearchEditFinish(qz::core::SearchEdit& edit);

// The words of a description that join the phrase list: the separators blanked,
// the words taken one by one with the shared word cutter, those longer than 5
// characters kept.
std::vector<std::string> DescriptionPhraseWords(std::string_view description);

}  // namespace qz::warehouse
