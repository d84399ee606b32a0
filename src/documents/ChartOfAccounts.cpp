/*
 * Maintains the chart of accounts held in a client dataset: it narrows the list by typed text,
 * checks and adds accounts, decides whether one may be deleted, and recomputes balances from the
 * journal. Deletion and recomputation both work on the plain list from YearEntries, so they follow
 * the same rules whether the journal is open in memory or read from its table. Adding an account
 * and recomputing change the dataset and do not store it; deletion applies the updates itself
 * unless an open document holds the chart.
 */
#include "documents/ChartOfAccounts.h"

#include <cmath>
#include <map>

#include "core/SharedProcedures.h"
#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "documents/AccountMasks.h"
#include "documents/DocumentPosting.h"
#include "documents/Entries.h"
#include "documents/OpenDocument.h"
#include "platform/db/Table.h"
#include "platform/os/Text.h"

namespace qz::documents {

using qz::data::ClientDataSet;
using qz::db::Value;

namespace {

std::string Text(ClientDataSet& ds, const char* field) { return ds.FieldByName(field).AsString(); }

}  // namespace

// --- Search -------------------------------------------------------------------------------

bool ApplyAccountSearch(ClientDataSet& accounts, const std::string& textBeforeCaret) {
    // The typed text is normalised first, and if nothing is left the whole list returns. The
    // result says whether a search is in force.
    const std::string text = AccountListFilterText(textBeforeCaret);
    if (text.empty()) {
        ClearAccountSearch(accounts);
        return false;
    }
    // The text filter is cleared so that the callback alone decides which accounts show. The
    // callback holds its own copy of the text, because it runs long after this function has
    // returned.
    accounts.SetFilter("");
    accounts.OnFilterRecord = [text](ClientDataSet& d) {
        return AccountMatchesText(d.FieldByName("SYMBOL").AsString(), d.FieldByName("NAZWA").AsString(), text);
    };
    // With filtering already on, setting the flag again would change nothing, so the view is
    // refreshed to test the rows against the new text.
    if (accounts.Filtered()) accounts.RefreshView();
    else accounts.SetFiltered(true);
    return true;
}

void ClearAccountSearch(ClientDataSet& accounts) {
    accounts.OnFilterRecord = nullptr;
    accounts.SetFilter("");
    accounts.SetFiltered(false);
}

// --- New account ----------------------------------------------------------------------------

std::optional<std::string> CheckNewAccountSymbol(const std::string& typed) {
    // Counts characters rather than bytes, as a Polish letter takes more than one byte in UTF-8. A
    // shorter text is turned down without a message.
    if (qz::os::CharCount(typed) < 3) return std::nullopt;
    const std::string cleaned = CleanAccountSymbol(typed);
    // Capitals and Polish letters folded to plain ones are a silent correction;
    // a dropped character is asked about.
    if (cleaned != qz::core::UpperAsciiFold(typed)) {
        if (!qz::core::AskQuestion("Pytanie ?",
                                   "Program zmienił wpisany symbol pomijając polskie litery [Ą,Ę..Ź].\r"
                                   "Dodanie nowej pozycji o symbolu <" +
                                       cleaned + ">.\rCzy chcesz wprowadzić NOWY rekord ?"))
            return std::nullopt;
    }
    const std::string symbol = cleaned;
    // Tested on the cleaned symbol, the one that will be stored: dropping characters can change
    // which three come first.
    if (!StartsWithThreeDigits(symbol)) {
        qz::core::ShowWarning("Uwaga !", "Trzy pierwsze znaki konta muszą być cyfrowe [ 0..9 ] ");
        return std::nullopt;
    }
    return symbol;
}

NewAccountOutcome AddAnalyticAccount(ClientDataSet& accounts, const std::string& symbol, const std::string& name) {
    // The search, range and index are reset before the lookup so that it covers the whole chart.
    // With a filter or range still on, an existing account could be hidden and would be added a
    // second time. The list stays unfiltered afterwards.
    ClearAccountSearch(accounts);
    accounts.CancelRange();
    accounts.SetIndexFieldNames("SYMBOL");
    if (accounts.Locate("SYMBOL", {Value(symbol)}, {true, false})) return NewAccountOutcome::Existing;
    accounts.Append();
    accounts.FieldByName("SYMBOL").SetAsString(symbol);
    accounts.FieldByName("NAZWA").SetAsString(name);
    accounts.FieldByName("STANWN").SetAsFloat(0);
    accounts.FieldByName("STANMA").SetAsFloat(0);
    accounts.FieldByName("OSTDATA").SetAsString("");
    accounts.FieldByName("OSTDOW").SetAsString("");
    accounts.FieldByName("GRP").SetAsString("00");
    accounts.FieldByName("Nrmaski").SetAsInteger(0);
    accounts.Post();
    return NewAccountOutcome::Added;
}

// --- Entries of the year ---------------------------------------------------------------------

std::vector<YearEntry> YearEntries(ClientDataSet* entries, const std::string& yearFolder) {
    std::vector<YearEntry> out;
    // An active dataset is preferred to the file, as it may hold entries that are not stored yet.
    // Reading through a clone leaves the position of the visible list alone.
    if (entries && entries->Active()) {
        auto all = entries->CloneCursor();  // no master link: every row of the year
        for (all->First(); !all->Eof(); all->Next())
            out.push_back({Text(*all, "DOWOD"), Text(*all, "DATA"), Text(*all, "KONTO1"), Text(*all, "KONTO2"),
                           all->FieldByName("KWOTA").AsFloat()});
        return out;
    }
    qz::db::Table t;
    t.Open(yearFolder, qz::core::files::Entries);
    // Column positions are looked up once, before the loop, instead of by name for each row. A
    // null amount counts as 0.
    const int dowod = t.FieldIndex("DOWOD"), data = t.FieldIndex("DATA"), k1 = t.FieldIndex("KONTO1"),
              k2 = t.FieldIndex("KONTO2"), kwota = t.FieldIndex("KWOTA");
    t.ForEachRow([&](const std::vector<Value>& row) {
        out.push_back({row[dowod].AsString(), row[data].AsString(), row[k1].AsString(), row[k2].AsString(),
                       row[kwota].IsNull() ? 0.0 : row[kwota].AsDouble()});
    });
    return out;
}

// --- Deleting -------------------------------------------------------------------------------

DeleteCheck CheckAccountDeletion(const std::string& symbol, double stanwn, double stanma, const std::string& ostdow,
                                 const std::string& ostdata, const std::vector<YearEntry>& entries) {
    DeleteCheck out;
    // The account's stored last document is the starting value and is replaced when an entry is
    // found. It remains for an account that has an amount but no entries, so the refusal text
    // still has something to show.
    out.lastDowod = ostdow;
    out.lastData = ostdata;
    const YearEntry* latest = nullptr;
    for (const auto& e : entries) {
        if (e.konto1 != symbol && e.konto2 != symbol) continue;
        // Dates are compared as text, and "or equal" lets the later entry in the list win among
        // those of one day.
        if (!latest || e.data >= latest->data) latest = &e;
    }
    if (latest) {
        out.usedByEntry = true;
        out.lastDowod = latest->dowod;
        out.lastData = latest->data;
    }
    // Absolute values are added so that the two sides cannot cancel out: WN 100 and MA 100 give
    // 200 and block the deletion, although the balance is zero. The small limit tolerates
    // floating-point residue. A single entry blocks it whatever the amounts.
    out.allowed = !out.usedByEntry && std::fabs(stanwn) + std::fabs(stanma) < 0.001;
    return out;
}

std::string DeletionRefusedText(const DeleteCheck& check) {
    return "Kasowanie anulowane.\rProgram pozwala usunąć tylko pozycję o stanie zerowym.\r"
           "Istnieją zapisy w rejestrach na wybranym koncie.\r\rOstatni zapis - dowód : " +
           check.lastDowod + "    z dnia : " + check.lastData + "   ";
}

// The order is check, question, delete: the operator is not asked about an account that cannot go.
// A true result means that the row has left the dataset; errors from storing are shown as
// messages.
bool DeleteCurrentAccount(ClientDataSet& accounts, ClientDataSet* entries, const std::string& yearFolder) {
    if (!accounts.Active() || accounts.IsEmpty()) return false;
    const std::string symbol = Text(accounts, "SYMBOL");
    if (symbol.empty()) return false;
    const DeleteCheck check =
        CheckAccountDeletion(symbol, accounts.FieldByName("STANWN").AsFloat(), accounts.FieldByName("STANMA").AsFloat(),
                             Text(accounts, "OSTDOW"), Text(accounts, "OSTDATA"), YearEntries(entries, yearFolder));
    if (!check.allowed) {
        qz::core::ShowInformation("Informacja !", DeletionRefusedText(check));
        return false;
    }
    if (!qz::core::AskWarning("Uwaga ! - Kasowanie pozycji w zbiorze.",
                              "Nazwa : " + Text(accounts, "NAZWA") + "\rSymbol: " + symbol +
                                  "\r\r Czy chcesz skasować wybraną pozycję ?"))
        return false;
    accounts.Delete();
    if (ChartHeldByOpenDocument()) return true;  // stored with the open document at its close
    // The -1 sets no limit on errors, so all pending changes are tried and each error is reported
    // on its own.
    const auto r = accounts.ApplyUpdates(-1);
    if (!r.Ok()) {
        for (const auto& e : r.errors) ShowMessages({{qz::ui::MessageKind::Error, "Uwaga !", e.message}});
    }
    return true;
}

// --- Balances -------------------------------------------------------------------------------

int RecomputeAccountBalances(ClientDataSet& accounts, const std::vector<YearEntry>& entries) {
    struct Totals {
        double wn = 0, ma = 0;
        // Points into the caller's entries, which must stay in place until the walk below is
        // finished.
        const YearEntry* last = nullptr;
    };
    std::map<std::string, Totals> totals;
    for (const auto& e : entries) {
        const double amount = Grosze(e.kwota);
        auto note = [&](const std::string& symbol, bool debit) {
            if (symbol.empty()) return;
            Totals& t = totals[symbol];
            (debit ? t.wn : t.ma) = Grosze((debit ? t.wn : t.ma) + amount);
            // The same tie rule as in CheckAccountDeletion, so both name the same last document
            // for an account.
            if (!t.last || e.data >= t.last->data) t.last = &e;
        };
        note(e.konto1, true);
        note(e.konto2, false);
    }
    auto cursor = accounts.CloneCursor();  // every account, whatever the list shows
    int changed = 0;
    for (cursor->First(); !cursor->Eof(); cursor->Next()) {
        const auto it = totals.find(Text(*cursor, "SYMBOL"));
        const Totals t = it == totals.end() ? Totals{} : it->second;
        // An account without entries gets zero amounts but keeps its stored last document and
        // date.
        const std::string dowod = t.last ? t.last->dowod : Text(*cursor, "OSTDOW");
        const std::string data = t.last ? t.last->data : Text(*cursor, "OSTDATA");
        const bool same = cursor->FieldByName("STANWN").AsFloat() == t.wn &&
                          cursor->FieldByName("STANMA").AsFloat() == t.ma && Text(*cursor, "OSTDOW") == dowod &&
                          Text(*cursor, "OSTDATA") == data;
        // Unchanged accounts are not edited, so they add no pending updates to the dataset.
        if (same) continue;
        cursor->Edit();
        cursor->FieldByName("STANWN").SetAsFloat(t.wn);
        cursor->FieldByName("STANMA").SetAsFloat(t.ma);
        cursor->FieldByName("OSTDOW").SetAsString(dowod);
        cursor->FieldByName("OSTDATA").SetAsString(data);
        cursor->Post();
        ++changed;
    }
    return changed;
}

}  // namespace qz::documents
