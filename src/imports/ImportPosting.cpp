/*
 * Turns ticked import lines into entries of the open document, and deletes or ticks lines in a
 * list's table. Posting works on rows already in memory and on the entries dataset. It doesn't
 * touch the list's table but returns the posted ids, which DeleteBankLines can then take. Entry
 * numbering runs through two counters in the shared working context, so they must fit the open
 * document before posting starts. Deleting and ticking each run in one transaction that is rolled
 * back on failure.
 */
#include "imports/ImportPosting.h"

#include <algorithm>

#include "core/WorkingContext.h"
#include "imports/ImportLists.h"
#include "imports/ImportedValues.h"
#include "imports/TakenLines.h"
#include "platform/data/ClientDataSet.h"
#include "platform/db/Table.h"
#include "platform/os/Grosze.h"
#include "platform/os/Text.h"

namespace qz::imports {

using qz::db::Value;

// "31.02.2019" names no real day but has ten characters and a digit at index 4, so it becomes
// "2019-02-31"; "2019-02-31" is kept. Text of another length that can't be read gives "", which
// then differs from a filled document date and raises the question in PostBankLines.
std::string BankLineDate(const std::string& t) {
    if (const auto date = ReadFileDate(t)) return date->day;
    if (t.size() != 10) return {};
    if (t[4] >= '0' && t[4] <= '9') return t.substr(6, 4) + "-" + t.substr(3, 2) + "-" + t.substr(0, 2);
    return t;
}

std::vector<int> PostBankLines(const std::vector<StagedBankLine>& lines, qz::data::ClientDataSet& entries,
                               const PostingPorts& ports, int group, std::vector<int>* refused,
                               std::map<int, std::int64_t>* entryOfLine) {
    auto& c = qz::core::Ctx();
    // An unknown group takes the bank profile, so its dates and descriptions follow the bank's
    // rules.
    const ImportListProfile& profile = *(ImportListOf(group) ? ImportListOf(group) : ImportListOf(30));
    const bool bank = profile.bank();
    // With no ask port the answer counts as no.
    auto ask = [&](const std::string& caption, const std::string& text) { return ports.ask && ports.ask(caption, text); };
    std::vector<int> posted;
    std::vector<int> fractions;
    bool checkDates = true;
    bool askedKeepChecking = false;
    for (const auto& r : lines) {
        if (r.wyb != 1) continue;
        // An entry holds whole grosze: a line of a list read before the imports
        // refused fractions stays on the list for the operator. An exchange
        // difference keeps the add-in's own amount.
        if (group != 40 && !qz::os::WithinGrosze(r.kwota)) {
            fractions.push_back(r.id);
            continue;
        }
        std::string d;
        if (!bank) {
            // An empty date stays empty here, so it is asked about like any other differing date;
            // only the bank list puts the document's date in its place.
            d = CashLineDate(r.dataTr);
        } else if (r.dataTr.empty()) {
            d = c.DocumentDate;
            if (ports.warn)
                ports.warn("Uwaga - brak daty !", "Brak daty importowanej transakcji\rProgram zapisze datę księgowania "
                                                  "dowodu :" + c.DocumentDate);
        } else {
            d = BankLineDate(r.dataTr);
        }
        // A plain text comparison, which relies on both dates being written as yyyy-mm-dd.
        if (checkDates && d != c.DocumentDate) {
            const bool add = ask("Uwaga różne daty !", "Data importowanej transakcji : " + d +
                                                           "\rData księgowania dowodu :" + c.DocumentDate +
                                                           "\rCzy chcesz dodać transakcję z innego dnia niż data "
                                                           "księgowania ?");
            // Asked once per posting, after the first differing line. The answer governs only
            // later lines: yes to adding and no to checking posts this line and lets the following
            // ones through without a question.
            if (bank && !askedKeepChecking) {
                askedKeepChecking = true;
                checkDates = ask("Uwaga różne daty !",
                                 "Czy sprawdzać daty importowanych transakcji\rz datą księgowania dowodu : " +
                                     c.DocumentDate +
                                     "\rw następnych wystąpieniach ?\r\r   TAK- sprawdzaj daty\r   NIE- zignoruj "
                                     "różne daty- nie pokazuj tego komunikatu");
            }
            // Comes after the second question, so declining a line still lets the operator switch
            // the checking off.
            if (!add) continue;
        }
        // Looks at the dataset's current entry. Say a new document's blank entry has IDNOTY 7,
        // with LastEntryId 7 and the line counter 1: the first line, if it has accounts, fills
        // entry 7 as LP 1, and the next is appended as entry 8, LP 2.
        const bool fillFirst = !entries.IsEmpty() &&
                               entries.FieldByName("KONTO1").AsString().empty() &&
                               entries.FieldByName("KONTO2").AsString().empty() && c.EntryLineCounter == 1;
        if (fillFirst) {
            // The empty entry keeps its key: the row stored under it is the one
            // the document's save writes. A line posted into it before (one without
            // accounts) is no longer carried by it.
            LetGoOfEntryLines(entries, entries.FieldByName("DOWOD").AsString(), entries.FieldByName("IDNOTY").AsInteger());
            entries.Edit();
        } else {
            entries.Append();
            ++c.EntryLineCounter;
            entries.FieldByName("IDNOTY").SetAsInteger(++c.LastEntryId);
        }
        entries.FieldByName("DOWOD").SetAsString(c.CurrentDocumentNumber);
        // The entry takes the document's date even when the line's differs; d serves only the
        // comparison and the question.
        entries.FieldByName("DATA").SetAsString(c.DocumentDate);
        entries.FieldByName("LP").SetAsInteger(c.EntryLineCounter);
        entries.FieldByName("KONTO1").SetAsString(r.wn);
        entries.FieldByName("KONTO2").SetAsString(r.ma);
        entries.FieldByName("KWOTA").SetAsFloat(r.kwota);
        entries.FieldByName("OPIS").SetAsString(qz::os::LeftChars(ImportLineDescription(profile, r), 80));
        entries.Post();
        posted.push_back(r.id);
        // Read back from the entry, so it holds for a filled entry as well as an appended one.
        if (entryOfLine) (*entryOfLine)[r.id] = entries.FieldByName("IDNOTY").AsInteger();
    }
    if (!fractions.empty() && ports.warn) {
        std::string ids;
        for (const int id : fractions) ids += (ids.empty() ? "" : ", ") + std::to_string(id);
        ports.warn("Uwaga !", std::string(fractions.size() == 1 ? "Pozycja" : "Pozycje") + " nr " + ids +
                                  " : kwota ma więcej niż dwie cyfry po przecinku.\rKsięgi przyjmują kwoty w pełnych "
                                  "groszach: " + (fractions.size() == 1 ? "pozycja nie została dodana" : "pozycje nie zostały dodane") +
                                  " do dowodu i " + (fractions.size() == 1 ? "pozostaje" : "pozostają") + " na liście.");
    }
    // Moved out only after the warning has used the ids. The caller's list is replaced, not added
    // to, and comes back empty when no line was refused.
    if (refused) *refused = std::move(fractions);
    return posted;
}

// The ids go in one transaction: either the whole deletion holds or none of it. An id that isn't
// in the table is skipped, so a repeated id does no harm.
void DeleteBankLines(const std::string& folder, const std::vector<int>& ids, const std::string& file) {
    if (ids.empty() || !qz::db::Table::Exists(folder, file)) return;
    qz::db::Table t;
    t.Open(folder, file);
    t.StartTransaction();
    try {
        for (int id : ids)
            if (t.FindKey({Value(id)})) t.Delete();
        t.Commit();
    } catch (...) {
        t.Rollback();
        throw;
    }
}

// Walks the whole table so that one loop serves both a single line and id 0. Zero can stand for
// the whole list because ReplaceImportLines numbers rows from 1. PostBankLines takes only lines
// whose Wyb is exactly 1.
void TickBankLines(const std::string& folder, int id, int wyb, const std::string& file) {
    if (!qz::db::Table::Exists(folder, file)) return;
    qz::db::Table t;
    t.Open(folder, file);
    t.StartTransaction();
    try {
        for (t.First(); !t.Eof(); t.Next()) {
            if (id != 0 && t.FieldByName("ID").AsInt() != id) continue;
            t.Edit();
            t.SetField("Wyb", wyb);
            t.Post();
        }
        t.Commit();
    } catch (...) {
        t.Rollback();
        throw;
    }
}

}  // namespace qz::imports
