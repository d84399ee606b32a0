#include "warehouse/MagSearch.h"

#include <functional>
#include <utility>

#include "core/WorkingContext.h"
#include "platform/os/Text.h"
#include "warehouse/MagTyp.h"

namespace qz::warehouse {

namespace {

// Hands the warehouse's search state to the shared procedures for one call and
// takes it back, leaving the bookkeeping context's own search state as it was
// (the state is swapped in and out, also when the call throws).
void OnMagSearchState(const std::function<void()>& run) {
    qz::core::WorkingContext& b = qz::core::Ctx();
    WarehouseContext& m = Mag();
    auto swap = [&] {
        std::swap(b.SearchWord, m.SearchWord);
        std::swap(b.SearchRest, m.SearchRest);
        std::swap(b.SearchMatch, m.SearchMatch);
        std::swap(b.SearchPrefix, m.SearchPrefix);
        std::swap(b.SearchPending, m.SearchPending);
        std::swap(b.SearchWordStart, m.SearchWordStart);
        std::swap(b.SearchCaret, m.SearchCaret);
        std::swap(b.SearchBlankPos, m.SearchBlankPos);
    };
    struct SwapBack {
        decltype(swap)& back;
        ~SwapBack() { back(); }
    };
    swap();
    const SwapBack guard{swap};
    run();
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
    OnMagSearchState([&] {
        qz::core::WorkingContext& c = qz::core::Ctx();
        c.SearchRest = qz::core::BlankOutCharSet(description) + " ]";
        // Each round cuts one word off; the text bounds the rounds.
        for (std::size_t round = 0; round <= description.size() + 2; ++round) {
            qz::core::TakeSearchWord();
            if (qz::os::CharCount(c.SearchWord) > 5) words.push_back(c.SearchWord);
            if (c.SearchRest == "]" || c.SearchBlankPos == 0) break;
        }
    });
    return words;
}

}  // namespace qz::warehouse
