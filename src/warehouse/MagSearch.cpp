#include "warehouse/MagSearch.h"

#include <functional>

#include "core/WorkingContext.h"
#include "platform/os/Text.h"
#include "warehouse/MagTyp.h"

namespace qz::warehouse {

namespace {

// Hands the warehouse's search state to the shared procedures for one call and
// takes it back, leaving the bookkeeping context as it was.
void OnMagSearchState(const std::function<void()>& run) {
    qz::core::WorkingContext& b = qz::core::Ctx();
    WarehouseContext& m = Mag();
    const qz::core::WorkingContext saved = b;
    b.SearchWord = m.SearchWord;
    b.SearchRest = m.SearchRest;
    b.SearchMatch = m.SearchMatch;
    b.SearchPrefix = m.SearchPrefix;
    b.SearchPending = m.SearchPending;
    b.SearchWordStart = m.SearchWordStart;
    b.SearchCaret = m.SearchCaret;
    b.SearchBlankPos = m.SearchBlankPos;
    run();
    m.SearchWord = b.SearchWord;
    m.SearchRest = b.SearchRest;
    m.SearchMatch = b.SearchMatch;
    m.SearchPrefix = b.SearchPrefix;
    m.SearchPending = b.SearchPending;
    m.SearchWordStart = b.SearchWordStart;
    m.SearchCaret = b.SearchCaret;
    m.SearchBlankPos = b.SearchBlankPos;
    b.SearchWord = saved.SearchWord;
    b.SearchRest = saved.SearchRest;
    b.SearchMatch = saved.SearchMatch;
    b.SearchPrefix = saved.SearchPrefix;
    b.SearchPending = saved.SearchPending;
    b.SearchWordStart = saved.SearchWordStart;
    b.SearchCaret = saved.SearchCaret;
    b.SearchBlankPos = saved.SearchBlankPos;
}

}  // namespace

void MagSearchEditKeyPress(const qz::core::SearchEdit& edit, char32_t key) {
    OnMagSearchState([&] { qz::core::SearchEditKeyPress(edit, key); });
}

void MagSearchEditAccept(qz::core::SearchEdit& edit, std::string_view phrase) {
    OnMagSearchState([&] { qz::core::SearchEditAccept(edit, phrase); });
}

void MagSearchEditFinish(qz::core::SearchEdit& edit) {
    OnMagSearchState([&] { qz::core::SearchEditFinish(edit); });
}

std::vector<std::string> DescriptionPhraseWords(std::string_view description) {
    std::vector<std::string> words;
    WarehouseContext& m = Mag();
    m.SearchRest = qz::core::BlankOutCharSet(description) + " ]";
    // Each round cuts one word off; the text bounds the rounds.
    for (std::size_t round = 0; round <= description.size() + 2; ++round) {
        OnMagSearchState([] { qz::core::TakeSearchWord(); });
        if (qz::os::CharCount(m.SearchWord) > 5) words.push_back(m.SearchWord);
        if (m.SearchRest == "]" || m.SearchBlankPos == 0) break;
    }
    return words;
}

}  // namespace qz::warehouse
