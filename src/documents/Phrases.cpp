#include "documents/Phrases.h"

#include <cmath>

#include "core/SharedProcedures.h"
#include "core/Tables.h"
#include "platform/db/Table.h"
#include "platform/os/Text.h"

namespace qz::documents {

using qz::core::FormatAmountGrouped;

std::string WithoutBlanks(std::string_view text) {
    std::string s;
    for (char c : text)
        if (c != ' ') s += c;
    return s;
}

PhraseList::PhraseList() {
    ds_.AddField("DOPISZ", qz::data::DataType::String, 40);
    ds_.OnFilterRecord = [this](qz::data::ClientDataSet& d) {
        return qz::os::FoldCase(d.FieldByName("DOPISZ").AsString()).find(folded_) != std::string::npos;
    };
}

void PhraseList::Open(const std::string& yearFolder) {
    ds_.Close();
    ds_.CreateDataSet();
    if (qz::db::Table::Exists(yearFolder, qz::core::files::Phrases)) {
        qz::db::Table t;
        t.Open(yearFolder, qz::core::files::Phrases);
        ds_.SetLogChanges(false);
        t.ForEachRow([&](const std::vector<qz::db::Value>& row) { ds_.AppendRecord({row.at(0)}); });
        ds_.SetLogChanges(true);
    }
    ds_.SetIndexFieldNames("DOPISZ");
    ds_.First();
}

bool PhraseList::Add(std::string_view text) {
    if (text.empty()) return false;
    std::string phrase(text);
    if (qz::os::CharCount(phrase) > 40) phrase = qz::os::LeftChars(phrase, 40);
    if (!phrase.empty() && phrase.back() == ' ') phrase.pop_back();
    if (phrase.empty() || phrase.back() == ' ') return false;
    const std::string folded = qz::os::FoldCase(phrase);
    auto all = ds_.CloneCursor();
    all->SetFiltered(false);
    for (all->First(); !all->Eof(); all->Next())
        if (qz::os::FoldCase(all->Fields(0).AsString()) == folded) return false;
    ds_.AppendRecord({qz::db::Value(phrase)});
    pending_.push_back(phrase);
    return true;
}

std::vector<std::string> PhraseList::WordsToLearn(std::string_view headerText) {
    std::vector<std::string> words;
    const std::string text = qz::core::BlankOutCharSet(headerText) + " ]";
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        std::size_t j = i;
        while (j < text.size() && text[j] != ' ') ++j;
        const std::string word = text.substr(i, j - i);
        if (qz::os::CharCount(word) >= 6) words.push_back(word);
        i = j;
    }
    return words;
}

bool PhraseList::Save(const std::string& yearFolder, std::string& error) {
    if (pending_.empty()) return true;
    try {
        qz::db::Table t;
        t.Open(yearFolder, qz::core::files::Phrases);
        t.StartTransaction();
        try {
            for (const auto& p : pending_) {
                if (t.FindKey({qz::db::Value(p)})) continue;
                t.Append();
                t.SetField(0, qz::db::Value(p));
                t.Post();
            }
            t.Commit();
        } catch (...) {
            t.Rollback();
            throw;
        }
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    pending_.clear();
    return true;
}

PhraseList::Outcome PhraseList::Filter(std::string_view typed) {
    Outcome o;
    const std::string text = WithoutBlanks(typed);
    if (!text.empty()) {
        folded_ = qz::os::FoldCase(text);
        ds_.SetFiltered(true);
        ds_.RefreshView();
        o.filtered = true;
    }
    o.rows = ds_.RecordCount();
    if (qz::os::CharCount(text) > 2) {
        if (o.rows == 0) o.hide = true;
        else o.show = true;
    }
    return o;
}

std::vector<std::string> PhraseList::Visible() const {
    std::vector<std::string> out;
    auto c = ds_.CloneCursor();
    c->SetIndexFieldNames("DOPISZ");
    c->OnFilterRecord = ds_.OnFilterRecord;
    c->SetFiltered(ds_.Filtered());
    for (c->First(); !c->Eof(); c->Next()) out.push_back(c->FieldByName("DOPISZ").AsString());
    return out;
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
    if (std::fabs(s.debitTotal) < 0.005) s.debitTotal = 0;
    if (std::fabs(s.creditTotal) < 0.005) s.creditTotal = 0;
    s.panelWN = FormatAmountGrouped(s.debitTotal) + " ";
    s.panelMA = FormatAmountGrouped(s.creditTotal) + " ";
    s.debitRed = s.debitTotal < 0;
    s.creditRed = s.creditTotal < 0;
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

bool EntryDeletable(const qz::db::Value& nrtrans) { return nrtrans.IsNull() || nrtrans.AsInt() == -1; }

}  // namespace qz::documents
