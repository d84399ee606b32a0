/*
 * Keeps the phrases in memory, narrows them to the typed text and writes new ones back to the
 * year's table. Open fills the dataset and empties added_; Add puts a phrase in both; Save writes
 * only added_. Filter and Visible share the dataset's filter, which reads folded_.
 */
#include "shared/Phrases.h"

#include "platform/db/Table.h"
#include "platform/db/TableDef.h"
#include "platform/os/Text.h"

namespace qz::shared {

std::string WithoutBlanks(std::string_view text) {
    std::string s;
    for (char c : text)
        if (c != ' ') s += c;
    return s;
}

std::optional<std::string> PhraseForList(std::string_view text) {
    std::string s = qz::os::LeftChars(text, 40);
    if (!s.empty() && s.back() == ' ') s.pop_back();
    // Only one blank was dropped, so "abc " gives "abc" but a text ending in two blanks gives
    // nothing.
    if (s.empty() || s.back() == ' ') return std::nullopt;
    return s;
}

PhraseList::PhraseList() {
    ds_.AddField("DOPISZ", qz::data::DataType::String, 40);
    // The filter holds `this` and reads folded_ on each call, so a change of folded_ shows only
    // after the view is refreshed.
    ds_.OnFilterRecord = [this](qz::data::ClientDataSet& d) {
        return qz::os::FoldCase(d.FieldByName("DOPISZ").AsString()).find(folded_) != std::string::npos;
    };
}

void PhraseList::Open(const std::string& yearFolder) {
    ds_.Close();
    ds_.CreateDataSet();
    added_.clear();
    if (qz::db::Table::Exists(yearFolder, PhraseListFile)) {
        qz::db::Table t;
        t.Open(yearFolder, PhraseListFile);
        // Logging is off during the load so that rows from the table are not recorded as changes.
        ds_.SetLogChanges(false);
        t.ForEachRow([&](const std::vector<qz::db::Value>& row) { ds_.AppendRecord({row.at(0)}); });
        ds_.SetLogChanges(true);
    }
    ds_.SetIndexFieldNames("DOPISZ");
    ds_.First();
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
    // Counted without blanks: "a b" has 2 characters, so neither show nor hide is set.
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

bool PhraseList::Add(std::string_view text) {
    const auto phrase = PhraseForList(text);
    if (!phrase || !ds_.Active()) return false;
    // A cursor of its own leaves the position of ds_ where the operator has it.
    auto c = ds_.CloneCursor();
    for (c->First(); !c->Eof(); c->Next())
        if (qz::os::EqualNoCase(c->FieldByName("DOPISZ").AsString(), *phrase)) return false;
    ds_.AppendRecord({qz::db::Value(*phrase)});
    added_.push_back(*phrase);
    return true;
}

void PhraseList::Save(const std::string& yearFolder) {
    if (added_.empty()) return;
    if (!qz::db::Table::Exists(yearFolder, PhraseListFile)) {
        qz::db::TableDef def;
        def.fileName = PhraseListFile;
        def.fields = {qz::db::A("DOPISZ", 40)};
        def.primaryKey = {"DOPISZ"};
        qz::db::Table::Create(yearFolder, def);
    }
    qz::db::Table t;
    t.Open(yearFolder, PhraseListFile);
    t.StartTransaction();
    try {
        for (const auto& p : added_) {
            // Another writer may have stored the phrase since Open, so the key is looked up again
            // here.
            if (t.FindKey({qz::db::Value(p)})) continue;
            t.Append();
            t.SetField("DOPISZ", qz::db::Value(p));
            t.Post();
        }
        t.Commit();
    } catch (...) {
        t.Rollback();
        throw;
    }
    // Reached only after the commit, so a failed Save keeps the phrases for another try.
    added_.clear();
}

}  // namespace qz::shared
