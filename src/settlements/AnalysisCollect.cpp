/*
 * Turns the register and entry rows of a company's year folders into debit and credit sides, and
 * adds these up per account, per period class and for the summary columns. CollectEntries runs one
 * Pass over the previous year's folder when the fiscal year reaches back into it, then over the
 * current one, and sorts the result once at the end. CollectOpeningBalance takes a shorter path
 * through a single query. CheckDayBook needs a finished Collection, since it compares the
 * collected totals and reads the folder and dates of the latest pass again. CollectEntries
 * overwrites DateFrom and DateTo in the context, so the caller has to keep the chosen period in
 * savedFrom and savedTo.
 */
#include "settlements/AnalysisCollect.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "core/SharedProcedures.h"
#include "core/Tables.h"
#include "platform/data/SaveUnit.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/os/Paths.h"

namespace qz::settlements {

using qz::core::WorkingContext;
using qz::ui::MessageKind;

namespace {

// The message travels through the caption and text fields of the shared context, so each call
// overwrites the previous message. The result matters only for questions; the plain notices ignore
// it.
bool Box(MessageKind kind, const std::string& caption, const std::string& text) {
    auto& c = qz::core::Ctx();
    c.MessageCaption = caption;
    c.MessageText = text;
    return qz::core::ShowBufferedMessage(kind);
}

// std::string::substr throws when the position lies beyond the end. Here a date that is too short
// gives an empty part, which then simply fails the comparisons in ApplyPeriodRules.
std::string Part(const std::string& s, std::size_t pos, std::size_t n) {
    return pos < s.size() ? s.substr(pos, n) : std::string();
}

// Both ends must equal the constants exactly. A range that happens to cover every account but is
// spelt otherwise does not count as full, and the LP 1 check in Pass::Run is then left out.
bool IsFullRange(const CollectRequest& r) { return r.accountFrom == FullRangeFrom && r.accountTo == FullRangeTo; }

// The document date as the collection reads it: DATAD's first ten characters,
// completed from "0000-00-00".
std::string DocumentDate(const std::string& datad) {
    // The filler makes the text at least ten characters long, so an empty date gives "0000-00-00"
    // and a longer one, such as a date with a time, is cut to its date.
    std::string d = (datad + "0000-00-00").substr(0, 10);
    return d;
}

// Used by CheckDayBook, which reads the columns by position and reports the documents in the order
// of their number.
const char* kHeaderSql =
    "SELECT DOWOD, DATAD, Ksiegn, SUMAD, DFAKTZ FROM Rejestrqz where (Rejestrqz.Datad >= :od) AND "
    "(Rejestrqz.Datad <= :do) ORDER BY Rejestrqz.Dowod;";
// The unordered queries end with the row id: a unit of the run may replace the row
// (qz::data::UnitRows).
const char* kHeaderSqlUnordered =
    "SELECT DOWOD, DATAD, Ksiegn, SUMAD, DFAKTZ, rowid FROM Rejestrqz where (Rejestrqz.Datad >= :od) AND "
    "(Rejestrqz.Datad <= :do)";
// An entry is fetched whole as soon as either of its accounts is in the range, so AddSide still
// has to test each side by itself. The column positions are fixed in Pass::Run, with rowid at 7.
const char* kEntrySqlUnordered =
    "SELECT LP, DOWOD, DATA, KWOTA, KONTO1, KONTO2, OPIS, rowid FROM Notyqz where (Notyqz.Data >= :od) AND "
    "(Notyqz.Data <= :do) AND (((Notyqz.Konto1 >= :kod) AND (Notyqz.Konto1 <= :kdo)) OR ((Notyqz.Konto2 >= :kod) "
    "AND (Notyqz.Konto2 <= :kdo)))";
// The order by LP matters to CheckDayBook: the last date it meets for a document is that of the
// highest LP.
const char* kEntrySql =
    "SELECT LP, DOWOD, DATA, KWOTA, KONTO1, KONTO2, OPIS FROM Notyqz where (Notyqz.Data >= :od) AND "
    "(Notyqz.Data <= :do) AND (((Notyqz.Konto1 >= :kod) AND (Notyqz.Konto1 <= :kdo)) OR ((Notyqz.Konto2 >= :kod) "
    "AND (Notyqz.Konto2 <= :kdo))) ORDER BY Notyqz.DOWOD,Notyqz.Lp;";

// A text of a row a unit leaves, compared as the queries above compare it: a null
// is never within a range.
bool Within(const qz::db::Value& v, const std::string& from, const std::string& to) {
    if (v.IsNull()) return false;
    // Both ends are included. Comparing as text is enough for dates because "yyyy-mm-dd" sorts in
    // calendar order.
    const std::string text = v.AsString();
    return text >= from && text <= to;
}

// A field of a row a unit leaves (null when its dataset has no such field).
qz::db::Value Field(const qz::data::UnitRows& unit, const std::vector<qz::db::Value>& row, const char* name) {
    const int i = unit.Field(name);
    return i >= 0 ? row[static_cast<std::size_t>(i)] : qz::db::Value();
}

// What a pass keeps of a register row, looked up by document number. Only the value 1 in posted
// lets the document's entries into the collection.
struct Header {
    std::string date;
    int posted = 0;
    double sum = 0;
    std::string invoice;
};

// Texts met while reading, numbered in the order of their first appearance.
class Names {
public:
    std::uint32_t Id(std::string_view text) {
        // The lookup needs a std::string key; filling the same scratch_ each time spares an
        // allocation for texts that are already known.
        scratch_.assign(text);
        auto it = ids_.find(scratch_);
        if (it != ids_.end()) return it->second;
        // The number is the position the text is about to take in texts_, so it must be read
        // before the push_back.
        const auto id = static_cast<std::uint32_t>(texts_.size());
        texts_.push_back(scratch_);
        ids_.emplace(scratch_, id);
        return id;
    }
    // The reference points into texts_ and may dangle once Id adds another text. Run takes such
    // references only after all rows have been read.
    const std::string& Text(std::uint32_t id) const { return texts_[id]; }
    std::size_t Size() const { return texts_.size(); }

private:
    // Both containers grow together: ids_ gives for a text the index at which texts_ holds it.
    std::unordered_map<std::string, std::uint32_t> ids_;
    std::vector<std::string> texts_;
    std::string scratch_;
};

// An entry as read: documents and accounts by number, the date kept as it is.
struct EntryRow {
    std::uint32_t document, account1, account2;
    // A full ten-character date leaves no room for a closing NUL, so the text must be rebuilt with
    // dateLength and not read as a C string.
    char date[10];              // DATA, "yyyy-mm-dd" (shorter texts padded with NUL)
    std::uint8_t dateLength;
    // In the other modes this is 0 and is never looked up, because no description texts are
    // numbered then.
    std::uint32_t description;  // mode 150 only
    int lp;
    double amount;
};

// One pass over a year folder. The rows are read as the engine finds them and
// put in the order of document and LP here (numbering the documents and
// accounts as they come makes this a counting sort): a whole year is collected
// several times faster than through the engine's own sort.
class Pass {
public:
    // The request and the collection are held by reference and must outlive the pass. The same
    // object serves both year folders, so the account numbers and the places of their totals carry
    // over from one to the next.
    Pass(const CollectRequest& r, Collection& col, int mode) : r_(r), col_(col), mode_(mode), full_(IsFullRange(r)) {}

    // Works in four stages: headers into a map, entries into a flat vector, an index order by
    // document and LP, then one walk in that order which tests each document at its first entry
    // and hands the sides to AddSide.
    void Run(const std::string& folder, const std::string& from, const std::string& to) {
        // Set before the early return below, so that even a pass without headers leaves
        // CheckDayBook its place and dates. After two passes these describe the second one.
        col_.lastFolder = folder;
        col_.lastFrom = from;
        col_.lastTo = to;
        std::unordered_map<std::string, Header> headers;
        qz::data::UnitRows headersUnit(r_.storedWith, folder, qz::core::files::Register);
        auto unitHeader = [&](const std::vector<qz::db::Value>& row) {
            auto at = [&](const char* field) { return Field(headersUnit, row, field); };
            // Rows of the unit have not gone through the query's WHERE clause, and a changed date
            // may have moved the row out of the period, so the same condition is applied here.
            if (!Within(at("DATAD"), from, to)) return;
            Header h;
            h.date = DocumentDate(at("DATAD").AsString());
            h.posted = static_cast<int>(at("KSIEGN").AsInt());
            h.sum = at("SUMAD").AsDouble();
            h.invoice = at("DFAKTZ").AsString();
            headers.emplace(at("DOWOD").AsString(), std::move(h));
        };
        qz::db::Query hq(folder);
        hq.SetSQL(kHeaderSqlUnordered);
        hq.SetParam("od", from);
        hq.SetParam("do", to);
        hq.ForEachRow([&](const qz::db::StreamRow& row) {
            const std::vector<qz::db::Value>* after = nullptr;
            // A stored row that the unit replaces must not be counted as well. Where the unit
            // gives a row in its place, that one is taken; where it gives none, the document drops
            // out.
            if (headersUnit.Replaces(row.Int(5), after)) {
                if (after) unitHeader(*after);
                return;
            }
            Header h;
            h.date = DocumentDate(std::string(row.Text(1)));
            h.posted = static_cast<int>(row.Int(2));
            h.sum = row.Real(3);
            h.invoice = std::string(row.Text(4));
            // emplace keeps the first header when a document number occurs twice; later ones are
            // ignored.
            headers.emplace(std::string(row.Text(0)), std::move(h));
        });
        // The unit's remaining rows pass through the same date filter. Coming after the stored
        // rows, they cannot displace a header already in the map.
        headersUnit.ForEachOther(unitHeader);
        // Without headers no entry could be accepted, so the entries are not even read. Sums from
        // an earlier pass stay in the collection.
        if (headers.empty()) {
            Box(MessageKind::WarningOk, "Uwaga !", "Brak danych Rejestrqz.db");
            return;
        }

        Names documents, texts;
        // The key is the entry's index in entries, so this map stays valid only while that vector
        // keeps its order; the sorting below moves indexes in order and never the rows.
        std::unordered_map<std::uint32_t, std::string> longDates;  // DATA texts longer than a date
        std::vector<EntryRow> entries;
        entries.reserve(headers.size() * 4);  // a usual document has a few entries
        qz::db::Query eq(folder);
        eq.SetSQL(kEntrySqlUnordered);
        eq.SetParam("od", from);
        eq.SetParam("do", to);
        eq.SetParam("kod", r_.accountFrom);
        eq.SetParam("kdo", r_.accountTo);
        // Only the ledger prints descriptions, so the other modes save the memory and time of
        // numbering them.
        const bool details = mode_ == AnalyticalLedger;
        auto add = [&](int lp, std::string_view document, std::string_view date, double amount,
                       std::string_view account1, std::string_view account2, std::string_view description) {
            // The struct has no default values, so every field must be set before the push_back
            // below.
            EntryRow e;
            e.lp = lp;
            e.document = documents.Id(document);
            if (date.size() <= sizeof e.date) {
                std::memset(e.date, 0, sizeof e.date);
                std::memcpy(e.date, date.data(), date.size());
                e.dateLength = static_cast<std::uint8_t>(date.size());
            } else {
                // A longer text never equals a document date: keep a marker that cannot either.
                std::memcpy(e.date, "??????????", sizeof e.date);
                e.dateLength = sizeof e.date;
                // entries.size() is the index this entry will get, which holds only because the
                // push_back comes later.
                longDates.emplace(static_cast<std::uint32_t>(entries.size()), std::string(date));
            }
            e.amount = amount;
            e.account1 = accounts_.Id(account1);
            e.account2 = accounts_.Id(account2);
            e.description = details ? texts.Id(description) : 0;
            entries.push_back(e);
        };
        qz::data::UnitRows entriesUnit(r_.storedWith, folder, qz::core::files::Entries);
        auto unitEntry = [&](const std::vector<qz::db::Value>& row) {
            auto at = [&](const char* field) { return Field(entriesUnit, row, field); };
            // Repeats the condition of kEntrySqlUnordered for rows that did not come through the
            // query: date in the period, and at least one account in the range.
            if (!Within(at("DATA"), from, to) || !(Within(at("KONTO1"), r_.accountFrom, r_.accountTo) ||
                                                   Within(at("KONTO2"), r_.accountFrom, r_.accountTo)))
                return;
            add(static_cast<int>(at("LP").AsInt()), at("DOWOD").AsString(), at("DATA").AsString(),
                at("KWOTA").AsDouble(), at("KONTO1").AsString(), at("KONTO2").AsString(), at("OPIS").AsString());
        };
        eq.ForEachRow([&](const qz::db::StreamRow& row) {
            const std::vector<qz::db::Value>* after = nullptr;
            if (entriesUnit.Replaces(row.Int(7), after)) {
                if (after) unitEntry(*after);
                return;
            }
            add(static_cast<int>(row.Int(0)), row.Text(1), row.Text(2), row.Real(3), row.Text(4), row.Text(5),
                row.Text(6));
        });
        entriesUnit.ForEachOther(unitEntry);
        // Has to follow the reading of all entries, since AddSide indexes info_ by account number
        // without checking that the number is there.
        PrepareAccounts();

        // Documents in ascending order of their number; entries grouped by document, by LP within.
        std::vector<std::uint32_t> byName(documents.Size());
        // byName lists the document numbers in the order of their texts; rank is its inverse and
        // gives for a document number its place in that order.
        for (std::uint32_t i = 0; i < byName.size(); ++i) byName[i] = i;
        std::sort(byName.begin(), byName.end(),
                  [&](std::uint32_t x, std::uint32_t y) { return documents.Text(x) < documents.Text(y); });
        std::vector<std::uint32_t> rank(byName.size());
        for (std::uint32_t i = 0; i < byName.size(); ++i) rank[byName[i]] = i;
        // After the running sum, start[r] is where the group of rank r begins and start[r + 1]
        // where it ends. Example: entries for documents B, A, B get numbers 0, 1, 0 and ranks 1,
        // 0, 1; the counts 0, 1, 2 become 0, 1, 3, and order comes out as 1, 0, 2, that is A, B,
        // B.
        std::vector<std::uint32_t> start(byName.size() + 1, 0);
        for (const EntryRow& e : entries) ++start[rank[e.document] + 1];
        for (std::size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
        std::vector<std::uint32_t> order(entries.size());
        {
            // The write positions are a copy because they advance as groups fill up, while the
            // bounds in start are needed unchanged for the sorting by LP.
            std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
            for (std::uint32_t i = 0; i < entries.size(); ++i) order[fill[rank[entries[i].document]]++] = i;
        }
        // Entries with the same LP keep the order in which they were read. The test d + 1 < size
        // avoids an unsigned wrap-around.
        for (std::size_t d = 0; d + 1 < start.size(); ++d)
            if (start[d + 1] - start[d] > 1)
                std::stable_sort(order.begin() + start[d], order.begin() + start[d + 1],
                                 [&](std::uint32_t x, std::uint32_t y) { return entries[x].lp < entries[y].lp; });

        const int total = static_cast<int>(entries.size());
        int done = 0;
        std::uint32_t remembered = 0;
        // Needed beside remembered because 0 is a valid document number and would otherwise match
        // the first entry before any header was looked up.
        bool haveRemembered = false;
        bool posted = false;
        std::string docDate;
        double docSum = 0;
        const Header* header = nullptr;
        for (std::uint32_t index : order) {
            const EntryRow& entry = entries[index];
            const int lp = entry.lp;
            const std::string& doc = documents.Text(entry.document);
            auto longDate = longDates.find(index);
            const std::string data = longDate != longDates.end() ? longDate->second
                                                                 : std::string(entry.date, entry.dateLength);
            const double amount = entry.amount;
            // The header is looked up, and its messages shown, only when the document changes.
            // This relies on the entries being grouped by document; in mixed order the same
            // message would appear again and again.
            if (!haveRemembered || entry.document != remembered) {
                auto it = headers.find(doc);
                if (it != headers.end()) {
                    header = &it->second;
                    docDate = header->date;
                    remembered = entry.document;
                    haveRemembered = true;
                    posted = header->posted == 1;
                    docSum = header->sum;
                    if (!posted) {
                        Box(MessageKind::WarningOk, "Uwaga !",
                            "Program znalazł niezaksięgowany dowód < " + doc + " >" + "\r\r" +
                                "Zapisy takie są pomijane do zestawień." + "\r" +
                                "Zasadą jest aby wszystkie dowody były zaksięgowane chyba, że" + "\r" +
                                "dotyczy to wydruków roboczych z celowo odksięgowanymi dowodami." + "\r\r" +
                                "-Zaksięguj dowód ");
                    }
                    // Compared at the document's first entry only. On a mismatch posted is
                    // cleared, which leaves out all entries of the document, and the impossible
                    // date also fails the upper bound below.
                    if (data != docDate) {
                        posted = false;
                        docDate = "9999-99-99";
                        Box(MessageKind::Error, "Uwaga BŁĄD !",
                            "Brak poprawnej daty w dowodzie : " + doc + "\r\r" +
                                "-Odksięguj - Wczytaj - Zapisz zmiany w dowodzie." + "\r" +
                                "-Procedura aktualizuje datę i liczbę porządkową" + "\r" +
                                " tylko w dowodzie odksięgowanym." + "\r" +
                                "Sprawdź poprawność zapisów bazy danych: Notyqz.db");
                    }
                    // With a narrower range LP 1 may just lie outside it, so a missing LP 1 means
                    // something only for the full range. The other entries are still collected,
                    // but the document's sum is not, because it is added at LP 1; CheckDayBook can
                    // then find a difference.
                    if (full_ && lp > 1) {
                        Box(MessageKind::Error, "Uwaga BŁĄD !",
                            "Brak poprawnego zapisu w dowodzie : " + doc + "\r\r" +
                                "Program nie widzi poprawnego zapisu kont po WN i MA w LP=1" + "\r" +
                                "Rekordy takie są pomijane i należy wpisać jakieś konto." + "\r\r" +
                                "-Odksięguj - Wczytaj - Zapisz zmiany w dowodzie." + "\r" +
                                "Sprawdź poprawność zapisów bazy danych: Notyqz.db");
                    }
                } else {
                    // No header: reported for every such entry, since it never becomes the remembered document.
                    if (std::fabs(amount) > 0.005) ReportEntryWithoutHeader(doc);
                    // Clears what the previous document left behind, so that its posted state,
                    // date and header are not applied to this entry.
                    header = nullptr;
                    posted = false;
                    docDate = "9999-99-99";
                }
            }
            // Counted before the filter, so skipped entries move the progress too. A last
            // incomplete hundred is not reported.
            if (++done % 100 == 0 && r_.progress) r_.progress(done, total);
            // Both ends are tested because they can differ: in the previous year's pass `to` is 31
            // December of that year, while savedTo is the end of the requested period.
            if (!posted || docDate > to || docDate > r_.savedTo) continue;
            // The register holds one sum per document, so it is added at one entry only and not at
            // each of them.
            if (lp == 1) col_.dayBookTotal += docSum;
            // Class 0 is the opening balance document whatever its date, 1 is before the period
            // and 2 within it. With savedFrom "2019-03-01", a document of 2019-02-28 gets 1 and
            // one of 2019-03-01 gets 2.
            const char cls = doc == OpeningBalanceDocument ? '0' : (docDate < r_.savedFrom ? '1' : '2');
            const std::string& description = details ? texts.Text(entry.description) : empty_;
            // One entry makes up to two sides. An amount of 100 with accounts 201 and 700 adds a
            // debit of 100 to 201 and a credit of 100 to 700; an empty account adds nothing.
            if (!accounts_.Text(entry.account1).empty())
                AddSide(entry.account1, entry.account2, amount, 0, cls, lp, doc, docDate, data,
                        description, header);
            if (!accounts_.Text(entry.account2).empty())
                AddSide(entry.account2, entry.account1, 0, amount, cls, lp, doc, docDate, data,
                        description, header);
        }
    }

private:
    // What each account met so far is: its group of the summary, whether it lies
    // in the range, and its totals.
    void PrepareAccounts() {
        // Starts where the previous pass stopped, so known accounts keep their place in the totals
        // and only new ones are classified.
        for (std::size_t id = info_.size(); id < accounts_.Size(); ++id) {
            const std::string& a = accounts_.Text(static_cast<std::uint32_t>(id));
            AccountInfo info;
            SummarySums probe;
            // Posts a trial debit of 1 and looks at which sum moved, so the account prefixes are
            // defined in AddToGroupSums alone. "401" moves p4Wn and gets group 4; "201" moves none
            // and gets 0.
            AddToGroupSums(probe, a, 1, 0);
            info.group = probe.p4Wn ? 4 : probe.p490Wn ? 490 : probe.p5Wn ? 5 : 0;
            info.inRange = !(a < r_.accountFrom || a > r_.accountTo);
            info_.push_back(info);
        }
    }

    void AddSide(std::uint32_t account, std::uint32_t counter, double debit, double credit, char cls, int lp,
                 const std::string& doc, const std::string& docDate, const std::string& entryDate,
                 const std::string& description, const Header* header) {
        SummarySums& s = col_.sums;
        AccountInfo& info = info_[account];
        // The group sums come before the range test, so they also take the side outside the range.
        // With the range 400 to 409, an entry of 401 against 490 adds its credit to p490Ma, but
        // not to the period sums or the totals.
        switch (info.group) {
            case 4: s.p4Wn += debit, s.p4Ma += credit; break;
            case 490: s.p490Wn += debit, s.p490Ma += credit; break;
            case 5: s.p5Wn += debit, s.p5Ma += credit; break;
            default: break;
        }
        if (!info.inRange) return;
        switch (cls) {
            case '0': s.boWn += debit, s.boMa += credit; break;
            case '1': s.poczWn += debit, s.poczMa += credit; break;
            default: s.mcWn += debit, s.mcMa += credit; break;
        }
        // These two sums are what CheckDayBook compares with dayBookTotal. The latter holds whole
        // documents, so the comparison has a meaning only for the full account range.
        col_.debitTotal += debit;
        col_.creditTotal += credit;
        // The ledger keeps each side as a row of its own and returns here, so in this mode totals
        // stays empty.
        if (mode_ == AnalyticalLedger) {
            EntrySide e;
            e.account = accounts_.Text(account);
            e.counterAccount = accounts_.Text(counter);
            e.document = doc;
            e.documentDate = docDate;
            e.entryDate = entryDate;
            e.description = description;
            e.invoice = header ? header->invoice : std::string();
            e.debit = debit;
            e.credit = credit;
            e.cls = cls;
            e.lp = lp;
            col_.sides.push_back(std::move(e));
            return;
        }
        // The place in totals is kept as an index because the vector may move its elements when it
        // grows. It holds only until SortTotals reorders them, so sorting must wait until the last
        // pass is over.
        if (info.total < 0) {
            info.total = static_cast<std::int64_t>(col_.totals.size());
            col_.totals.push_back(AccountTotals{accounts_.Text(account), {}, {}, {}});
        }
        AccountTotals& t = col_.totals[static_cast<std::size_t>(info.total)];
        if (t.lastDocument != doc) t.lastDocument = doc;
        // The class character doubles as the array index: '0', '1' and '2' give 0, 1 and 2.
        t.debit[cls - '0'] += debit;
        t.credit[cls - '0'] += credit;
    }

    struct AccountInfo {
        // One of 4, 490 and 5, or 0 for an account outside these groups.
        int group = 0;
        bool inRange = false;
        // Index into the collection's totals; -1 until the first side within the range arrives.
        std::int64_t total = -1;
    };

    const CollectRequest& r_;
    Collection& col_;
    int mode_;
    bool full_;
    // Gives the description reference in Run something lasting to point to when descriptions are
    // not read.
    std::string empty_;
    // Kept for the life of the pass object, unlike the document numbers, which start anew in each
    // folder.
    Names accounts_;
    std::vector<AccountInfo> info_;
};

}  // namespace

std::string YearFolderOf(const WorkingContext& c, int year) {
    return qz::os::JoinPath(c.CompanyDataPath, std::to_string(year) + c.YearFolderSuffix);
}

// Corrects DateFrom and DateTo in place. A day that is not the first or last of the month brings
// only a notice; a date outside the year is replaced, and the user is told the new value.
void ApplyPeriodRules(int mode, WorkingContext& c) {
    const std::string& y = c.CurrentYearText;
    if (mode == OpeningBalanceList) {
        // The opening balance is a single day, so both dates become equal and none of the checks
        // below apply.
        const std::string d = c.FiscalYearIsCalendarYear ? y + "-01-01" : c.OpeningBalanceDate;
        c.DateFrom = c.DateTo = d;
        return;
    }
    if (Part(c.DateFrom, 8, 2) != "01") {
        Box(MessageKind::WarningOk, "Uwaga !",
            "Jeżeli data OD jest różna od 1-go dnia miesiąca przyjmuje się, że :\r\"Stan początkowy m-ca\" obejmuje "
            "zapisy do tego dnia.\r\"Obroty MIESIĄC\" dotyczą zapisów z okresu Od..Do, który może obejmować kilka "
            "miesięcy.\rZapisy dowodów o dacie \"większej\" niż data DO są pomijane.");
    }
    // The years are compared as text, which is right for four digits. In a calendar year 2019,
    // "2018-12-01" becomes "2019-01-01". Otherwise a date in the previous calendar year is allowed
    // and is moved only when it precedes FiscalYearStartDate.
    if (Part(c.DateFrom, 0, 4) < y) {
        if (c.FiscalYearIsCalendarYear) {
            c.DateFrom = y + "-01-01";
            Box(MessageKind::WarningOk, "Uwaga !",
                "Dane mogą obejmować tylko wybrany rok rozrachunkowy\rProgram domyślnie zmieni datę na :" + c.DateFrom);
        } else if (c.DateFrom < c.FiscalYearStartDate) {
            c.DateFrom = c.FiscalYearStartDate;
            Box(MessageKind::WarningOk, "Uwaga !",
                "Dane nie mogą obejmować okresu wcześniejszego nż data BO.\rProgram domyślnie zmieni datę na :" +
                    c.DateFrom);
        }
    }
    if (Part(c.DateTo, 8, 2) != c.LastDayOfMonth) {
        Box(MessageKind::WarningOk, "Uwaga !",
            "Jeżeli data DO jest różna od ostatniego dnia miesiąca przyjmuje się, że:\r\"Obroty ROK\" obejmuje zapisy "
            "do tego dnia.\r\"Obroty MIESIĄC\" dotyczą zapisów z okresu Od..Do, który może obejmować kilka "
            "miesięcy.\rZapisy dowodów o dacie \"większej\" niż data DO są pomijane.");
    }
    // With the year 2019, "2020-01-31" becomes "2019-12-31". The day check above has already run
    // on the date as entered.
    if (Part(c.DateTo, 0, 4) > y) {
        c.DateTo = y + "-12-31";
        Box(MessageKind::WarningOk, "Uwaga !",
            "Dane mogą obejmować tylko wybrany rok rozrachunkowy.\rProgram domyślnie zmieni datę na :" + c.DateTo);
    }
}

// Sorting by this key puts the accounts in order and, within each, the opening balance before
// earlier turnover and that before the period's, then by date and LP.
std::string SortKey(const EntrySide& s, int mode) {
    // The opening balance list leaves LP out of the key; equal keys keep the LP order of the query
    // because SortSides is stable.
    if (mode == OpeningBalanceList) return s.account + "_" + s.cls + "_" + s.entryDate;
    char lp[16];
    // Padding to four places makes text order agree with number order: "   2" comes before "  10",
    // while "2" would come after "10".
    std::snprintf(lp, sizeof lp, "%4d", s.lp);
    return s.account + "_" + s.cls + "_" + s.documentDate + "_" + lp;
}

void SortSides(std::vector<EntrySide>& sides, int mode) {
    std::vector<std::pair<std::string, std::size_t>> keys;
    keys.reserve(sides.size());
    // Each key is built once and sorted together with the index of its side, so the comparisons
    // neither rebuild keys nor move the large rows.
    for (std::size_t i = 0; i < sides.size(); ++i) keys.emplace_back(SortKey(sides[i], mode), i);
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<EntrySide> out;
    out.reserve(sides.size());
    // Each index occurs once in keys, so no side is moved from twice.
    for (const auto& k : keys) out.push_back(std::move(sides[k.second]));
    sides = std::move(out);
}

void SortTotals(std::vector<AccountTotals>& totals) {
    // The accounts in the order of the print memory's key: the account followed by "_".
    std::sort(totals.begin(), totals.end(), [](const AccountTotals& a, const AccountTotals& b) {
        const std::string& x = a.account;
        const std::string& y = b.account;
        const std::size_t n = std::min(x.size(), y.size());
        // Compares the common part first; only when one account is the beginning of the other does
        // the "_" decide.
        const int cmp = x.compare(0, n, y, 0, n);
        if (cmp != 0) return cmp < 0;
        // Equal accounts must not count as less than each other, or std::sort would lose its valid
        // ordering.
        if (x.size() == y.size()) return false;
        // One is a prefix of the other: compare the longer one's next character with "_".
        const unsigned char next = static_cast<unsigned char>(x.size() > n ? x[n] : y[n]);
        // Example: "201-1" goes before "201", because "-" is lower than "_". Digits and capital
        // letters are lower too, while small letters are higher and put the longer account last.
        return x.size() > n ? next < '_' : next > '_';
    });
}

// The first group takes accounts beginning with 4 that sort below "470", so "469-1" counts and
// "470" does not. The second takes those beginning with "490", the third those beginning with 5.
// Pass::PrepareAccounts derives its groups from here, so a new group has to be added there and in
// AddSide as well.
void AddToGroupSums(SummarySums& s, const std::string& account, double debit, double credit) {
    if (!account.empty() && account[0] == '4' && account < "470") {
        s.p4Wn += debit;
        s.p4Ma += credit;
    } else if (account.compare(0, 3, "490") == 0 && account.size() >= 3) {
        s.p490Wn += debit;
        s.p490Ma += credit;
    } else if (!account.empty() && account[0] == '5') {
        s.p5Wn += debit;
        s.p5Ma += credit;
    }
}

SummaryColumns ComputeSummaryColumns(const SummarySums& s) {
    SummaryColumns r;
    // Splits a debit and credit total and puts the halves into neighbouring columns: pair(5, ...)
    // fills c[5] and c[6]. The calls below fill 1 to 16, and c[0] is not written.
    auto pair = [&](int i, double wn, double ma) {
        const auto b = qz::core::SplitBalance(-2, wn, ma);
        r.c[i] = b.wn;
        r.c[i + 1] = b.ma;
    };
    pair(1, s.boWn, s.boMa);
    pair(3, s.poczWn, s.poczMa);
    pair(5, s.mcWn, s.mcMa);
    // The year's turnover leaves out the opening balance, while the cumulative sums below include
    // it. Debits of 100 opening, 50 earlier and 30 in the period give rokWn 80 and narWn 180. The
    // raw sums are kept beside the split columns.
    r.rokWn = s.poczWn + s.mcWn;
    r.rokMa = s.poczMa + s.mcMa;
    pair(7, r.rokWn, r.rokMa);
    r.narWn = s.boWn + s.poczWn + s.mcWn;
    r.narMa = s.boMa + s.poczMa + s.mcMa;
    pair(9, r.narWn, r.narMa);
    pair(11, s.p4Wn, s.p4Ma);
    pair(13, s.p490Wn, s.p490Ma);
    pair(15, s.p5Wn, s.p5Ma);
    return r;
}

// Shows two messages in a row, first the document and the tables to look at, then the likely
// cause. It only reports; leaving the entry out is up to the caller.
void ReportEntryWithoutHeader(const std::string& doc) {
    Box(MessageKind::Error, "Uwaga BŁĄD !",
        "W dzienniku brak nagłówka dowodu :" + doc + "\r" + "- Sprawdź poprawność zapisów bazy danych: Notyqz.db" +
            "\r" + "- Sprawdź poprawność zapisów bazy danych: Rejestrqz.db");
    Box(MessageKind::Error, "Uwaga BŁĄD !",
        "Program znalazł zapis w zbiorze Notyqz.db, dla którego brak nagłówka.\rProblem taki może "
        "powstać w sytuacjach awaryjnych lub przy niestabilnej pracy komputera \rpodczas usuwania "
        "niezaksięgowanych dowodów.\rUpewnij się, czy zapis w dowodzie < " +
            doc + " > pochodzi właśnie z usuwanego wcześniej dowodu." + "\r" +
            "Zapisy takie są pomijane do zestawień." + "\r\r" +
            "Prosimy o informowanie nas o zaistniałych tego typu problemach." + "\r" +
            "Informacje takie pomogą nam poprawić program zwiększając pewność jego działania. ");
}

Collection CollectEntries(const CollectRequest& r, WorkingContext& c) {
    Collection col;
    Pass pass(r, col, r.mode);
    // The chosen month belongs to a fiscal year begun in the previous calendar year. With a first
    // month of 7 and a current month of 3, the first pass covers the start date to 31 December and
    // the second goes on from 1 January.
    if (c.CurrentMonth < c.FiscalYearFirstMonth && !c.FiscalYearIsCalendarYear) {
        const int prev = c.CurrentYear - 1;
        const std::string prevText = std::to_string(prev);
        c.DateFrom = c.FiscalYearStartDate;
        c.DateTo = prevText + "-12-31";
        const std::string folder = YearFolderOf(c, prev);
        // A missing register for the previous year does not stop the run: after the message, the
        // current year is collected alone.
        if (qz::db::Table::Exists(folder, qz::core::files::Register)) {
            pass.Run(folder, c.DateFrom, c.DateTo);
        } else {
            Box(MessageKind::WarningOk, "Uwaga !",
                "Brak pliku rejestru za rok : " + prevText + "\r\r" + "Data BO ustawiona jest na dzień : " +
                    c.OpeningBalanceDate + "\r" + "Wybrano analitykę za okres poprzedzający BO." + "\r" +
                    "Program wczytuje dane z poprzedniego okresu od : " + c.FiscalYearStartDate + "\r" +
                    "Jeśli istnieją zapisy z poprzednich lat to należy wczytać " + "\r" +
                    "dane za poprzedni rok aby dokonać ewentualnej transmisji" + "\r" +
                    "oraz ustawić datę BO za poprzedni rok na dzień : " + c.FiscalYearStartDate + "\r" +
                    "i ponownie wczytać dane za rok : " + c.CurrentYearText + "\r\r" +
                    "Jeśli jest to pierwszy obsługiwany rok to zignoruj ten komunikat.");
        }
    }
    // From 1 January when the year is a calendar year or the first part was covered above;
    // otherwise the fiscal year began within this year, and the opening balance date is the start.
    c.DateFrom = (c.FiscalYearIsCalendarYear || c.CurrentMonth < c.FiscalYearFirstMonth)
                     ? c.CurrentYearText + "-01-01"
                     : c.OpeningBalanceDate;
    c.DateTo = r.savedTo;
    pass.Run(YearFolderOf(c, c.CurrentYear), c.DateFrom, c.DateTo);
    // A run fills either sides or totals, depending on the mode, so only that one needs sorting.
    // It happens after both passes because the pass refers to totals by position.
    if (r.mode == AnalyticalLedger) SortSides(col.sides, r.mode);
    else SortTotals(col.totals);
    return col;
}

// Selects by the opening balance document's number alone and does not consult the register, so
// neither the posted state nor the dates are tested. The day-book total, the group sums and
// lastFolder stay as they were created.
Collection CollectOpeningBalance(const CollectRequest& r, WorkingContext& c,
                                 const std::function<bool(const std::string&, std::string&)>& nameOf) {
    Collection col;
    qz::db::Query q(YearFolderOf(c, c.CurrentYear));
    q.SetSQL(
        "SELECT LP, DOWOD, KWOTA, KONTO1, KONTO2, DATA FROM Notyqz where (Notyqz.DOWOD = :dow) AND "
        "(((Notyqz.Konto1 >= :kod) AND (Notyqz.Konto1 <= :kdo)) OR ((Notyqz.Konto2 >= :kod) AND "
        "(Notyqz.Konto2 <= :kdo))) ORDER BY Notyqz.DOWOD,Notyqz.Lp;");
    q.SetParam("dow", std::string(OpeningBalanceDocument));
    q.SetParam("kod", r.accountFrom);
    q.SetParam("kdo", r.accountTo);
    q.Open();
    const auto& rows = q.Rows();
    int done = 0;
    for (const auto& row : rows) {
        const double amount = row[2].IsNull() ? 0 : row[2].AsDouble();
        const std::string k1 = row[3].AsString(), k2 = row[4].AsString();
        auto add = [&](const std::string& account, const std::string& counter, double wn, double ma) {
            EntrySide e;
            e.account = account;
            e.counterAccount = counter;
            e.document = row[1].AsString();
            e.entryDate = row[5].AsString();
            // No header is read here, so the entry's own date stands in for the document date.
            e.documentDate = e.entryDate;
            e.debit = wn;
            e.credit = ma;
            e.cls = '0';
            e.lp = static_cast<int>(row[0].IsNull() ? 0 : row[0].AsInt());
            // The callback fills in the name and tells whether it found the account. Without a
            // callback, or when it fails, the printed row shows the fixed text instead.
            if (!nameOf || !nameOf(account, e.name)) e.name = "BRAK KONTA";
            col.sums.boWn += wn;
            col.sums.boMa += ma;
            col.debitTotal += wn;
            col.creditTotal += ma;
            col.sides.push_back(std::move(e));
        };
        if (!k1.empty()) add(k1, k2, amount, 0);
        if (!k2.empty()) add(k2, k1, 0, amount);
        if (++done % 10 == 0 && r.progress) r.progress(done, static_cast<int>(rows.size()));
    }
    SortSides(col.sides, OpeningBalanceList);
    return col;
}

// Only reports and leaves the collection as it is. First the totals are compared; if they differ
// and the user agrees, the documents of the current month are checked one by one.
void CheckDayBook(const Collection& col, WorkingContext& c) {
    // A difference of 0.009 passes (the small margin absorbs the sums' binary rounding).
    constexpr double tolerance = 0.009 + 1e-9;
    // Both sides must agree with the day book. Sums of 1000.00 and 999.99 differ by 0.01 and are
    // reported.
    if (std::fabs(col.dayBookTotal - col.debitTotal) <= tolerance &&
        std::fabs(col.dayBookTotal - col.creditTotal) <= tolerance)
        return;
    using qz::core::FormatAmountGrouped;
    Box(MessageKind::Error, "Uwaga BŁĄD !",
        "Suma z dziennika nie jest równa zapisom po stronie WN lub MA\rlub niepoprawna data dowodu.\r\r" +
            FormatAmountGrouped(col.dayBookTotal) + "  - Dziennik :" + "\r" + FormatAmountGrouped(col.debitTotal) +
            "  - Strona WN:" + "\r" + FormatAmountGrouped(col.creditTotal) + "  - Strona MA:" + "\r\r" +
            "- Sprawdź czy są niezaksięgowane  dowody" + "\r" +
            "- Sprawdź czy są dowody z niezaksięgowanymi zapisami w poz.LP=1" + "\r" +
            "  W poz.LP=1 muszą być wpisane konta. Nie może być pustych zapisów w poz.LP=1." + "\r" +
            "- Sprawdź  ostatnio  poprawiane  dowody " + "\r" + "- Odksięguj - Wczytaj - Zapisz dowód.");
    if (!Box(MessageKind::StopYesNo, "Uwaga BŁĄD !",
             "W zależności od ilości zapisów sprawdzenie może zająć dłuższą chwilę.\r\rCzy chcesz kontynuować "
             "sprawdzenie poprawności danych ?"))
        return;
    // Without a completed start of a pass there is no folder to read again.
    if (col.lastFolder.empty()) return;
    char month[4];
    std::snprintf(month, sizeof month, "%02d", c.CurrentMonth);
    // The detailed check covers just the current month, with both ends included, even though the
    // totals compared above may span more.
    const std::string first = c.CurrentYearText + "-" + month + "-01";
    const std::string last = c.CurrentYearText + "-" + month + "-" + c.LastDayOfMonth;

    // The pass's rows again: its headers and its entries grouped by document.
    qz::db::Query hq(col.lastFolder);
    hq.SetSQL(kHeaderSql);
    hq.SetParam("od", col.lastFrom);
    hq.SetParam("do", col.lastTo);
    hq.Open();
    qz::db::Query eq(col.lastFolder);
    eq.SetSQL(kEntrySql);
    eq.SetParam("od", col.lastFrom);
    eq.SetParam("do", col.lastTo);
    // The whole account range is read here whatever was requested, because a document's sum can
    // only be matched by all of its entries.
    eq.SetParam("kod", std::string(FullRangeFrom));
    eq.SetParam("kdo", std::string(FullRangeTo));
    eq.Open();
    std::unordered_map<std::string, std::vector<std::size_t>> byDocument;
    const auto& entries = eq.Rows();
    // The indexes go in as the query returns them, so each document's list is in LP order.
    for (std::size_t i = 0; i < entries.size(); ++i) byDocument[entries[i][1].AsString()].push_back(i);

    bool found = false;
    for (const auto& h : hq.Rows()) {
        const std::string doc = h[0].AsString(), datad = h[1].AsString();
        const std::string day = datad.substr(0, std::min<std::size_t>(10, datad.size()));
        if (day < first || day > last) continue;
        qz::core::ExactSum wn, ma;
        bool dateError = false;
        std::string lastDate;
        // dateError remembers a mismatch in any entry, while lastDiffers describes only the latest
        // one read and decides which date the message shows.
        bool lastDiffers = false;
        // A document without entries keeps both sums at zero and is reported if its register sum
        // is not zero.
        auto it = byDocument.find(doc);
        if (it != byDocument.end()) {
            for (std::size_t i : it->second) {
                const auto& e = entries[i];
                const double amount = e[3].IsNull() ? 0 : e[3].AsDouble();
                // An amount counts for a side only when that side has an account, so an entry with
                // a single account makes the two sums differ unless another entry balances it.
                if (!e[4].AsString().empty()) wn += amount;
                if (!e[5].AsString().empty()) ma += amount;
                lastDate = e[2].AsString();
                lastDiffers = lastDate != datad;
                if (lastDiffers) dateError = true;
            }
        }
        const double sumad = h[3].IsNull() ? 0 : h[3].AsDouble();
        // The margin is narrower than for the totals, since the sums of one document gather far
        // less rounding.
        if (std::fabs(sumad - wn) > 0.001 || std::fabs(sumad - ma) > 0.001 || dateError) {
            found = true;
            const std::string shown = lastDiffers ? "BŁĄD DATY : " + lastDate : datad;
            Box(MessageKind::Error, "Uwaga BŁĄD !",
                "Suma z dziennika nie jest równa zapisom po stronie WN lub MA\rlub niepoprawna data "
                "dowodu.\r\rSprawdź dowód : " +
                    doc + "  z dnia : " + shown + "\r\r" + FormatAmountGrouped(sumad) + "  - Dziennik :" + "\r" +
                    FormatAmountGrouped(wn) + "  - Strona WN:" + "\r" + FormatAmountGrouped(ma) +
                    "  - Strona MA:" + "\r\r" + "- Odksięguj - Wczytaj - Zapisz zmiany w dowodzie.");
        }
    }
    // The difference may come from another month, so the user is told what else to look at and to
    // repeat the run with a different month.
    if (!found) {
        Box(MessageKind::WarningOk, "Uwaga !",
            "W wybranym miesiącu nie znaleziono błędu.\r\r- Sprawdź istnienie daty księgowania w wybranych "
            "dowodach.\r- Sprawdź czy są dowody z niezaksięgowanymi zapisami w poz.LP=1\r  W poz.LP=1 muszą być "
            "wpisane konta. Nie może być pustych zapisów w poz.LP=1.\r- Zakończ i przejdź do głównej planszy "
            "programu\r- Wybierz inny miesiąc rozliczeniowy\r- Uruchom ponownie procedurę.");
    }
}

}  // namespace qz::settlements
