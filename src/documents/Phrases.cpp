/*
 * Turns a header description into words to learn, adds up a document's entries for the sums panel,
 * and decides what keys, new rows and deletions may do in the entry grid. For the sums,
 * SumEntriesOf copies the dataset rows into plain entries and ComputeDocumentSums filters and
 * totals them. The functions share no state: each result depends on the arguments alone, and
 * acting on it is left to the caller.
 */
#include "documents/Phrases.h"

#include <cmath>

#include "core/SharedProcedures.h"
#include "core/Tables.h"
#include "platform/db/Table.h"
#include "platform/os/Text.h"

namespace qz::documents {

using qz::core::FormatAmountGrouped;

std::vector<std::string> WordsToLearn(std::string_view headerText) {
    std::vector<std::string> words;
    // The added "]" ends the text with a non-blank, so skipping blanks always stops at a word;
    // being one character long, it is never learned itself.
    const std::string text = qz::core::BlankOutCharSet(headerText) + " ]";
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        std::size_t j = i;
        while (j < text.size() && text[j] != ' ') ++j;
        const std::string word = text.substr(i, j - i);
        // "Zakup paliwa" gives only "paliwa": six characters are enough, five are not.
        if (qz::os::CharCount(word) >= 6) words.push_back(word);
        i = j;
    }
    return words;
}

DocumentSums ComputeDocumentSums(const std::vector<SumEntry>& entries, const std::string& documentNumber,
                                 double sumBrutto) {
    DocumentSums s;
    for (const auto& e : entries) {
        if (e.dowod != documentNumber) continue;
        if (!e.konto1.empty()) s.debitTotal += e.kwota;
        if (!e.konto2.empty()) s.creditTotal += e.kwota;
        ++s.entryCount;
    }
    // Adding doubles can leave a tiny residue; cleared here, it cannot colour a zero total red.
    if (std::fabs(s.debitTotal) < 0.005) s.debitTotal = 0;
    if (std::fabs(s.creditTotal) < 0.005) s.creditTotal = 0;
    s.panelWN = FormatAmountGrouped(s.debitTotal) + " ";
    s.panelMA = FormatAmountGrouped(s.creditTotal) + " ";
    s.debitRed = s.debitTotal < 0;
    s.creditRed = s.creditTotal < 0;
    // Compares the formatted texts, so a difference too small to show does not unbalance the
    // document.
    s.balanced = s.panelWN == s.panelMA;
    if (!s.balanced) {
        s.panelSUM = FormatAmountGrouped(s.debitTotal - s.creditTotal) + " ";
        s.caption = "Różnica Wn-Ma";
        s.documentSum = 0;
    } else {
        s.documentSum = s.debitTotal;
        s.panelSUM = FormatAmountGrouped(s.documentSum) + " ";
        s.caption = "Suma DOWODU";
    }
    // An unbalanced document has a sum of 0 here, so a gross above 0.005 turns the sum red.
    s.sumRed = std::fabs(sumBrutto - s.documentSum) > 0.005;
    return s;
}

std::vector<SumEntry> SumEntriesOf(const qz::data::ClientDataSet& entries) {
    std::vector<SumEntry> out;
    auto c = entries.CloneCursor();
    for (c->First(); !c->Eof(); c->Next())
        out.push_back({c->FieldByName("DOWOD").AsString(), c->FieldByName("KONTO1").AsString(),
                       c->FieldByName("KONTO2").AsString(), c->FieldByName("KWOTA").AsFloat()});
    return out;
}

GridAction EntryGridKey(GridKey key, KeyMods mods, bool editMode, bool editingGroupEnabled) {
    if (key == GridKey::F1) return GridAction::Help;
    if (editMode) {
        switch (key) {
            case GridKey::Enter: return editingGroupEnabled ? GridAction::FocusDebitAccount : GridAction::Save;
            case GridKey::Insert:
            case GridKey::KeypadPlus: return mods.None() ? GridAction::NewEntry : GridAction::None;
            case GridKey::Delete:
                return mods.ctrl && !mods.shift && !mods.alt ? GridAction::DeleteAndMoveDown : GridAction::None;
            default: return GridAction::None;
        }
    }
    switch (key) {
        case GridKey::Enter: return GridAction::Save;
        case GridKey::Insert:
        case GridKey::Delete: {
            const bool altAlone = mods.alt && !mods.ctrl && !mods.shift;
            return altAlone ? GridAction::None : GridAction::AsTab;
        }
        default: return GridAction::None;
    }
}

bool NewEntryNeeded(bool anyEntry, const std::string& lastKonto1, const std::string& lastKonto2) {
    return !anyEntry || !lastKonto1.empty() || !lastKonto2.empty();
}

// Null is tested first, so AsInt only sees a real value; 0 counts as handed over.
bool EntryDeletable(const qz::db::Value& nrtrans) { return nrtrans.IsNull() || nrtrans.AsInt() == -1; }

}  // namespace qz::documents
