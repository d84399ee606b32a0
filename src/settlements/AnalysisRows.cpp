/*
 * Turns a collected period into the rows of the analysis table, stores and rereads those rows, and
 * keeps the chart of accounts that names them. BuildAnalysisRows flattens the collection into
 * items, and a Walker passes over them once, writing the rows of an account, synthetic account or
 * group when the next one begins. The items must therefore arrive in print-key order. During the
 * walk the account book supplies names and may ask the operator to add a missing account.
 * ChartBook holds such additions in the open chart until ApplyChanges stores them, or writes them
 * straight to the accounts table when no chart is open.
 */
#include "settlements/AnalysisRows.h"

#include <algorithm>
#include <cmath>

#include "core/SharedProcedures.h"
#include "core/Tables.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SaveUnit.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/os/Text.h"

namespace qz::settlements {

using qz::db::Value;
using qz::ui::MessageKind;

namespace {

// The result is the operator's answer where the message kind asks a question; the texts travel
// through the shared context.
bool Box(MessageKind kind, const std::string& caption, const std::string& text) {
    auto& c = qz::core::Ctx();
    c.MessageCaption = caption;
    c.MessageText = text;
    return qz::core::ShowBufferedMessage(kind);
}

// The absolute values are added, so a debit of 5 and a credit of -5 count as 10 and do not cancel.
// The limit lies below half a grosz: 0.003 with 0.001 or less is treated as nothing.
bool Over(double wn, double ma) { return std::fabs(wn) + std::fabs(ma) > 0.004; }

// Pads short symbols with spaces, so that "20" gives "20 " and the key has three bytes or more
// precisely that many for any account, even an empty one.
std::string Synthetic(const std::string& account) {
    std::string s = account.substr(0, std::min<std::size_t>(3, account.size()));
    s.resize(3, ' ');
    return s;
}
// A hyphen at index 6 means a further level follows: "200-01-05" belongs to group "200-01", while
// "200-01" itself opens no group.
bool InGroup6(const std::string& a) { return a.size() > 6 && a[6] == '-'; }
// The same one level deeper: "200-01-05-02" belongs to group "200-01-05" as well as to "200-01".
bool InGroup9(const std::string& a) { return a.size() > 9 && a[6] == '-' && a[9] == '-'; }

// The class sums of an account, a synthetic account or a group, kept exactly.
struct Sums {
    // Indexed by class: 0 opening balance, 1 before the period, 2 within it.
    qz::core::ExactSum wn[3];
    qz::core::ExactSum ma[3];
    void Add(int cls, double d, double c) {
        wn[cls] += d;
        ma[cls] += c;
    }
    // Tests each side of each class by itself. An account with equal debits and credits is not
    // zero and still gets its rows.
    bool Zero() const {
        for (int i = 0; i < 3; ++i)
            if (wn[i] != 0 || ma[i] != 0) return false;
        return true;
    }
    void Clear() { *this = Sums(); }
};

// One step of the walk: an amount of one class on one account, and in mode 150
// the entry side it comes from.
struct Item {
    // The pointers borrow from the Collection, which must outlive the walk and stay unchanged
    // during it.
    const std::string* account;
    int cls;
    double wn, ma;
    // Null outside mode 150, where the items are class sums and have no single entry behind them.
    const EntrySide* side;
    const std::string* lastDocument;
};

// Serves one run: the sums are members that carry over from item to item, and the rows are
// appended to the caller's vector.
class Walker {
public:
    Walker(int mode, AccountBook& book, std::vector<RejaRow>& out) : mode_(mode), book_(book), out_(out) {}

    void Run(const std::vector<Item>& items) {
        switch (mode_) {
            case SyntheticStatement: return RunSynthetic(items);
            case MonthlyTurnovers:
            case CumulativeTurnovers: return RunTurnovers(items);
            // The trial balance shares this path with the analytical ledger; the mode checks
            // inside add the entry rows and the "Saldo B.Z." row for the ledger.
            default: return RunLedger(items);
        }
    }

private:
    void Row(const std::string& konto, const std::string& tekst1, const char* kind, double wn, double ma) {
        RejaRow r;
        r.konto = konto;
        r.tekst1 = tekst1;
        r.tekst3 = kind;
        r.liczba1 = wn;
        r.liczba2 = ma;
        // The third and fourth amounts are derived from the first two as a balance, so callers
        // pass plain turnovers.
        const auto b = qz::core::SplitBalance(-2, wn, ma);
        r.liczba3 = b.wn;
        r.liczba4 = b.ma;
        out_.push_back(std::move(r));
    }

    // The summary rows of one owner; `analytic` writes "B.Z." always, the others
    // "SYNT.B.Z." only with a closing turnover.
    void Summary(const std::string& konto, const std::string& tekst1, const Sums& s, bool analytic) {
        // Example: opening 100 debit, earlier turnovers 50 debit, period 20 debit and 30 credit.
        // The rows are B.O. 100/0, Pocz.m-ca 50/0, MIESIĄC 20/30, ROK 70/30 and B.Z. 170/30, a
        // debit balance of 140.
        if (Over(s.wn[0], s.ma[0])) Row(konto, tekst1, "B.O.", s.wn[0], s.ma[0]);
        if (Over(s.wn[2], s.ma[2])) {
            // Without turnovers in the period this row would show the same amounts as ROK below,
            // so it depends on the period's row.
            if (Over(s.wn[1], s.ma[1])) Row(konto, tekst1, "Pocz.m-ca", s.wn[1], s.ma[1]);
            Row(konto, tekst1, "MIESIĄC", s.wn[2], s.ma[2]);
        }
        const double yw = s.wn[1] + s.wn[2], ym = s.ma[1] + s.ma[2];
        if (Over(yw, ym)) Row(konto, tekst1, "ROK", yw, ym);
        const double cw = s.wn[0] + yw, cm = s.ma[0] + ym;
        const auto b = qz::core::SplitBalance(-2, cw, cm);
        // A synthetic account or group whose turnovers cancel out has no closing row.
        if (!analytic && !Over(b.wn, b.ma)) return;
        Row(konto, tekst1, analytic ? "B.Z." : "SYNT.B.Z.", cw, cm);
        // The ledger repeats the closing balance as a row of its own, in the first pair of
        // amounts. The second pair is set to zero rather than left empty, so it is stored as 0 and
        // not as null.
        if (mode_ == AnalyticalLedger) {
            RejaRow r;
            r.konto = konto;
            r.tekst3 = "Saldo B.Z.";
            r.liczba1 = b.wn;
            r.liczba2 = b.ma;
            r.liczba3 = 0.0;
            r.liczba4 = 0.0;
            out_.push_back(std::move(r));
        }
    }

    void WriteAnalyticRows(const std::string& account, const std::string& lastDoc) {
        // Leaving before the name lookup keeps the operator from being asked to add an account
        // that has no amounts.
        if (account_.Zero()) return;
        const std::string name = book_.AddMissingAccount(account, lastDoc);
        Summary(account, name, account_, true);
        account_.Clear();
    }
    // Synthetic names come from their own list; a missing one gets a fallback caption and is not
    // offered for adding.
    void WriteSyntheticRows(const std::string& synthetic) {
        if (synthetic_.Zero()) return;
        std::string name = book_.SyntheticName(synthetic);
        if (name.empty()) name = SyntheticFallbackName;
        Summary(synthetic, name, synthetic_, false);
        synthetic_.Clear();
    }
    void WriteGroupSubtotals(const std::string& group, Sums& sums) {
        if (sums.Zero()) return;
        Summary(group, GroupCaption + group, sums, false);
        sums.Clear();
    }

    // A control break over sorted items. Changing account closes the previous account, then its
    // synthetic account if the first three characters differ, and after that the groups. The walk
    // needs the print-key order, in which "200-01-05" precedes "200-01", so the shorter account
    // still finds its group open.
    void RunLedger(const std::vector<Item>& items) {
        const std::string* current = nullptr;
        const std::string* currentDoc = nullptr;
        std::string group6, group9;
        int written = 0;
        for (const Item& it : items) {
            const std::string& a = *it.account;
            // Compared by value, because in mode 150 each entry side holds its own copy of the
            // account symbol.
            if (!current || a != *current) {
                if (current) {
                    // The document still belongs to the account being closed; it moves on to the
                    // new item's document below.
                    WriteAnalyticRows(*current, currentDoc ? *currentDoc : std::string());
                    // Accounts added to the chart are stored in batches, after every 31 accounts
                    // closed, counting those that wrote no rows.
                    if (++written % 31 == 0) book_.ApplyChanges();
                    account_.Clear();
                    if (current->compare(0, 3, a, 0, 3) != 0) {
                        WriteSyntheticRows(Synthetic(*current));
                        synthetic_.Clear();
                    }
                }
                current = &a;
            }
            currentDoc = it.lastDocument;
            // A group stays open across accounts without a deeper level and is closed by the next
            // different group or by the end of the walk. The prefix test further down keeps
            // foreign accounts out of its sums meanwhile.
            if (InGroup6(a) && a.compare(0, 6, group6) != 0) {
                if (!group6.empty()) WriteGroupSubtotals(group6, group6Sums_);
                group6Sums_.Clear();
                group6 = a.substr(0, 6);
            }
            if (InGroup9(a) && a.compare(0, 9, group9) != 0) {
                if (!group9.empty()) WriteGroupSubtotals(group9, group9Sums_);
                group9Sums_.Clear();
                group9 = a.substr(0, 9);
            }
            account_.Add(it.cls, it.wn, it.ma);
            // Opening and earlier entries count in the sums alone; entries within the period also
            // get their own row, ahead of the account's summary rows.
            if (mode_ == AnalyticalLedger && it.cls == 2 && it.side) {
                const EntrySide& e = *it.side;
                RejaRow r;
                r.konto = a;
                r.tekst1 = book_.AddMissingAccount(a, e.document);
                r.dowod = e.document;
                r.ktoprzec = e.counterAccount;
                r.lpdow = e.lp;
                r.tekst2 = e.description;
                // The column that names the kind of a summary row holds the document date in an
                // entry row. The balance amounts stay unset here.
                r.tekst3 = e.documentDate;
                r.liczba1 = e.debit;
                r.liczba2 = e.credit;
                out_.push_back(std::move(r));
            }
            synthetic_.Add(it.cls, it.wn, it.ma);
            // Tested by prefix and not by InGroup6, so postings on "200-01" itself count in group
            // "200-01" along with those on "200-01-05".
            if (!group6.empty() && a.compare(0, 6, group6) == 0 && a.size() >= 6) group6Sums_.Add(it.cls, it.wn, it.ma);
            if (!group9.empty() && a.compare(0, 9, group9) == 0 && a.size() >= 9) group9Sums_.Add(it.cls, it.wn, it.ma);
        }
        // No next item closes the last owners, so they are written here. The chart is stored after
        // the last analytic rows, since these can still add an account.
        if (current) {
            WriteAnalyticRows(*current, currentDoc ? *currentDoc : std::string());
            book_.ApplyChanges();
            WriteSyntheticRows(Synthetic(*current));
        }
        if (!group6.empty()) WriteGroupSubtotals(group6, group6Sums_);
        if (!group9.empty()) WriteGroupSubtotals(group9, group9Sums_);
    }

    // Needs no analytic names, so this mode never asks about missing accounts.
    void RunSynthetic(const std::vector<Item>& items) {
        std::string current;
        for (const Item& it : items) {
            const std::string s = Synthetic(*it.account);
            // The empty start value cannot match a real key, because Synthetic pads to three
            // characters.
            if (s != current) {
                if (!current.empty()) WriteSyntheticRows(current);
                synthetic_.Clear();
                current = s;
            }
            synthetic_.Add(it.cls, it.wn, it.ma);
        }
        if (!current.empty()) WriteSyntheticRows(current);
    }

    // Modes 252 (the period's turnovers) and 253 (the year's turnovers without
    // the opening balance): one row per account above the threshold.
    void RunTurnovers(const std::vector<Item>& items) {
        const bool year = mode_ == CumulativeTurnovers;
        const std::string* current = nullptr;
        const std::string* currentDoc = nullptr;
        qz::core::ExactSum wn, ma;
        // The name is looked up before the threshold test, so a missing account is offered for
        // adding even when its turnovers are too small for a row.
        auto flush = [&] {
            const std::string name = book_.AddMissingAccount(*current, currentDoc ? *currentDoc : std::string());
            if (Over(wn, ma)) Row(*current, name, year ? "ROK" : "MIESIĄC", wn, ma);
            wn = ma = 0;
        };
        for (const Item& it : items) {
            if (!current || *it.account != *current) {
                if (current) flush();
                current = it.account;
            }
            currentDoc = it.lastDocument;
            // With 200 before the period and 50 within it, mode 252 shows 50 and mode 253 shows
            // 250. Class 0 is left out of both.
            if (it.cls == 2 || (year && it.cls == 1)) {
                wn += it.wn;
                ma += it.ma;
            }
        }
        if (current) flush();
    }

    int mode_;
    AccountBook& book_;
    std::vector<RejaRow>& out_;
    Sums account_, synthetic_, group6Sums_, group9Sums_;
};

}  // namespace

// WriteAnalysisRows and ReadAnalysisRows address these fields by position, with ID at 0, KONTO at
// 1 and KTOPRZEC at 12. Inserting or moving a column means renumbering both.
const qz::db::TableDef& AnalysisRowsLayout() {
    using namespace qz::db;
    static const TableDef def{AnalysisRowsFile,
                              {AutoInc("ID"), A("KONTO", 20), A("DOWOD", 15), A("DATA", 10), A("TEKST1", 80),
                               A("TEKST2", 95), N("LICZBA1"), N("LICZBA2"), N("LICZBA3"), N("LICZBA4"),
                               A("TEKST3", 25), I("LPDOW"), A("KTOPRZEC", 20)},
                              {"ID"},
                              {IndexDef{"RKTOX", {"KONTO"}, false, true, false}}};
    return def;
}

// The rows follow the order of the collection, which must already be sorted by SortSides or
// SortTotals. Names are resolved during the call, so message boxes may appear.
std::vector<RejaRow> BuildAnalysisRows(int mode, const Collection& col, AccountBook& book) {
    std::vector<Item> items;
    if (mode == AnalyticalLedger) {
        items.reserve(col.sides.size());
        for (const EntrySide& e : col.sides)
            items.push_back({&e.account, e.cls - '0', e.debit, e.credit, &e, &e.document});
    } else {
        // Each account yields three items, one per class, including classes without amounts; the
        // walk drops those through its zero and threshold tests.
        items.reserve(col.totals.size() * 3);
        for (const AccountTotals& t : col.totals)
            for (int k = 0; k < 3; ++k)
                items.push_back({&t.account, k, t.debit[k], t.credit[k], nullptr, &t.lastDocument});
    }
    std::vector<RejaRow> rows;
    Walker(mode, book, rows).Run(items);
    return rows;
}

void WriteAnalysisRows(const std::string& companyFolder, const std::vector<RejaRow>& rows) {
    qz::db::Table::Create(companyFolder, AnalysisRowsLayout());
    qz::db::Table t;
    t.Open(companyFolder, AnalysisRowsFile);
    // The rows are stored together or not at all: a failure on one of them rolls back the others
    // and is passed on to the caller.
    t.StartTransaction();
    try {
        for (const RejaRow& r : rows) {
            t.Append();
            t.SetField(1, Value(r.konto));
            if (!r.dowod.empty()) t.SetField(2, Value(r.dowod));
            t.SetField(4, Value(r.tekst1));
            if (!r.tekst2.empty()) t.SetField(5, Value(r.tekst2));
            t.SetField(6, Value(r.liczba1));
            t.SetField(7, Value(r.liczba2));
            // An unset balance stays null, so that reading back can tell an entry row from a row
            // whose balance is zero.
            if (r.liczba3) t.SetField(8, Value(*r.liczba3));
            if (r.liczba4) t.SetField(9, Value(*r.liczba4));
            t.SetField(10, Value(r.tekst3));
            if (r.lpdow) t.SetField(11, Value(*r.lpdow));
            if (!r.ktoprzec.empty()) t.SetField(12, Value(r.ktoprzec));
            t.Post();
        }
        t.Commit();
    } catch (...) {
        t.Rollback();
        throw;
    }
}

// Reverses WriteAnalysisRows: null texts become empty, null turnovers become 0, and the optional
// amounts and LPDOW stay unset.
std::vector<RejaRow> ReadAnalysisRows(const std::string& companyFolder, bool byAccount) {
    qz::db::Table t;
    t.Open(companyFolder, AnalysisRowsFile);
    if (byAccount) t.SetIndexName("RKTOX");
    std::vector<RejaRow> rows;
    auto text = [](const Value& v) { return v.IsNull() ? std::string() : v.AsString(); };
    t.ForEachRow([&](const std::vector<Value>& v) {
        RejaRow r;
        r.konto = text(v[1]);
        r.dowod = text(v[2]);
        r.tekst1 = text(v[4]);
        r.tekst2 = text(v[5]);
        r.liczba1 = v[6].IsNull() ? 0 : v[6].AsDouble();
        r.liczba2 = v[7].IsNull() ? 0 : v[7].AsDouble();
        if (!v[8].IsNull()) r.liczba3 = v[8].AsDouble();
        if (!v[9].IsNull()) r.liczba4 = v[9].AsDouble();
        r.tekst3 = text(v[10]);
        if (!v[11].IsNull()) r.lpdow = static_cast<int>(v[11].AsInt());
        r.ktoprzec = text(v[12]);
        rows.push_back(std::move(r));
    });
    return rows;
}

std::vector<RejaRow> RowsByAccount(const std::vector<RejaRow>& rows) {
    std::vector<RejaRow> out(rows);
    // Stability matters: the rows of one account keep their written order, with entries before
    // B.O. and the closing rows last. Symbols are compared without regard to case.
    std::stable_sort(out.begin(), out.end(), [](const RejaRow& a, const RejaRow& b) {
        return qz::os::UpperCase(a.konto) < qz::os::UpperCase(b.konto);
    });
    return out;
}

// --- The chart -----------------------------------------------------------------------

ChartBook::ChartBook(qz::data::ClientDataSet* chart, const std::string& yearFolder, qz::core::WorkingContext& c)
    : chart_(chart && chart->Active() ? chart : nullptr), yearFolder_(yearFolder), c_(c) {
    // An open chart is preferred to the stored table, as it can hold changes not yet stored.
    if (chart_) {
        const auto& sym = chart_->FieldByName("SYMBOL");
        const auto& name = chart_->FieldByName("NAZWA");
        (void)sym;
        (void)name;
        // The first name wins if a symbol occurs twice. The loop moves the dataset's cursor, which
        // is then set to the first record, not to its earlier place.
        for (chart_->First(); !chart_->Eof(); chart_->Next())
            names_.emplace(chart_->FieldByName("SYMBOL").AsString(), chart_->FieldByName("NAZWA").AsString());
        chart_->First();
    } else {
        try {
            qz::db::Table t;
            t.Open(yearFolder, qz::core::files::Accounts);
            const int s = t.FieldIndex("SYMBOL"), n = t.FieldIndex("NAZWA");
            t.ForEachRow([&](const std::vector<Value>& v) { names_.emplace(v[s].AsString(), v[n].AsString()); });
        } catch (const std::exception&) {
            // No chart table: every account counts as missing.
        }
    }
    // Read separately from the chart, so that a failure on either table leaves the names of the
    // other usable.
    try {
        qz::db::Table t;
        t.Open(yearFolder, qz::core::files::SyntheticAccounts);
        const int s = t.FieldIndex("SSYMBOL"), n = t.FieldIndex("SNAZWA");
        t.ForEachRow([&](const std::vector<Value>& v) { synthetic_.emplace(v[s].AsString(), v[n].AsString()); });
    } catch (const std::exception&) {
        // No synthetic accounts: their rows carry the fallback caption.
    }
}

// Leaves `name` untouched when the account is not found.
bool ChartBook::Find(const std::string& account, std::string& name) const {
    auto it = names_.find(account);
    if (it == names_.end()) return false;
    name = it->second;
    return true;
}

// Returns the chart's name, "(2)" for an account just added, or an empty text when there is no
// name. An empty result does not suppress the account's rows. The answers are remembered, so
// calling this for each entry asks once per account.
std::string ChartBook::AddMissingAccount(const std::string& account, const std::string& lastDocument) {
    std::string name;
    const bool found = Find(account, name);
    if (qz::os::CharCount(account) <= 3) {
        // Symbols of three characters are the synthetic accounts': an entry posted
        // to one is named, once per account and run, also when the chart holds the
        // symbol (the simplified charts make some of them postable). Its rows keep
        // the chart's name when there is one.
        if (refused_.insert(account).second)
            Box(MessageKind::Error, "Uwaga BŁĄD !",
                "Błędny symbol konta : " + account + "\r" +
                    "Długość symbolu konta nie może być mniejsza niż 4 znaki np.\"XXX-\"." + "\r" +
                    "Symbole trzyznakowe zarezerwowane są dla kont syntetycznych." + "\r" +
                    "Sprawdź zapisy z dowodu : " + lastDocument);
        return found ? name : std::string();
    }
    if (found) return name;
    // The operator has already declined this account in this run.
    if (refused_.count(account)) return {};
    {
        if (!Box(MessageKind::StopYesNo, "Uwaga BŁĄD !",
                 "Dopisanie brakującego symbolu konta : \r" + account + "\r" +
                     "Uzupełnij nazwę konta w kartotece kont.")) {
            c_.DialogConfirmed = false;
            refused_.insert(account);
            return {};
        }
        Append(account);
        c_.DialogConfirmed = true;
        // Makes the next lookup find the account, so neither the question nor the addition is
        // repeated.
        names_[account] = "(2)";
        return "(2)";
    }
}

void ChartBook::Append(const std::string& account) {
    // The running totals of the new account: all of the year's entries on it,
    // each amount rounded to grosze. The chart is stored in a unit that takes in
    // the changes waiting with it: the entries are those that unit leaves.
    qz::core::ExactSum wn, ma;
    ReadUnitEntries();
    try {
        qz::db::Query q(yearFolder_);
        q.SetSQL(
            "SELECT KONTO1, KONTO2, KWOTA, rowid FROM Notyqz WHERE (Notyqz.Konto1 = :a) OR (Notyqz.Konto2 = :a)");
        q.SetParam("a", account);
        q.Open();
        for (const auto& r : q.Rows()) {
            // Stored rows that the unit changes are skipped here and counted from unitEntries_
            // below; otherwise their amounts would be counted twice or in an outdated state.
            if (unit_ && unit_->Changes(r[3].AsInt())) continue;
            // Rounding comes before adding: two amounts of 0.004 give 0.00, whereas rounding their
            // sum of 0.008 would give 0.01.
            const double k = qz::core::RoundAmount(-2, r[2].IsNull() ? 0 : r[2].AsDouble());
            // Two separate tests, because an entry with the same account on both sides adds to
            // both totals.
            if (r[0].AsString() == account) wn += k;
            if (r[1].AsString() == account) ma += k;
        }
    } catch (const std::exception&) {
        // No entries table: the totals stay zero.
    }
    if (const auto it = unitEntries_.find(account); it != unitEntries_.end())
        for (const auto& [debit, k] : it->second) (debit ? wn : ma) += k;
    wn = qz::core::RoundAmount(-2, wn);
    ma = qz::core::RoundAmount(-2, ma);
    // With an open chart the new record waits in the dataset until ApplyChanges; without one it is
    // written to the table at once.
    if (chart_) {
        chart_->Append();
        chart_->FieldByName("SYMBOL").SetAsString(account);
        chart_->FieldByName("NAZWA").SetAsString("(2)");
        chart_->FieldByName("STANWN").SetAsFloat(wn);
        chart_->FieldByName("STANMA").SetAsFloat(ma);
        chart_->FieldByName("OSTDATA").SetAsString("");
        chart_->FieldByName("GRP").SetAsString("0");
        chart_->Post();
        return;
    }
    try {
        qz::db::Table t;
        t.Open(yearFolder_, qz::core::files::Accounts);
        t.Append();
        t.SetField("SYMBOL", Value(account));
        t.SetField("NAZWA", Value("(2)"));
        t.SetField("STANWN", Value(wn));
        t.SetField("STANMA", Value(ma));
        t.SetField("OSTDATA", Value(""));
        t.SetField("GRP", Value("0"));
        t.Post();
    } catch (const std::exception& e) {
        // A failed write is reported and the walk continues.
        Box(MessageKind::WarningOk, "Uwaga !", e.what());
    }
}

std::string ChartBook::SyntheticName(const std::string& synthetic) {
    auto it = synthetic_.find(synthetic);
    return it == synthetic_.end() ? std::string() : it->second;
}

void ChartBook::ApplyChanges() {
    // Without a chart there is nothing to store, since Append has then written to the table
    // directly.
    if (!chart_ || chart_->ChangeCount() == 0) return;
    // The entries the unit writes are stored ones afterwards.
    unit_.reset();
    // Dropped together with the unit, so the next Append reads the state afresh and does not add
    // entries that the query now returns.
    unitEntries_.clear();
    const auto r = chart_->ApplyUpdates(-1);
    for (const auto& e : r.errors) Box(MessageKind::WarningOk, "Uwaga !", e.message);
}

// Runs once per unit: a set unit_ marks the entries as read until ApplyChanges clears it. Without
// a chart no changes can wait with it.
void ChartBook::ReadUnitEntries() {
    if (unit_ || !chart_) return;
    auto unit = std::make_shared<qz::data::UnitRows>(std::vector<qz::data::ClientDataSet*>{chart_}, yearFolder_,
                                                     qz::core::files::Entries);
    const int k1 = unit->Field("KONTO1"), k2 = unit->Field("KONTO2"), kw = unit->Field("KWOTA");
    if (k1 >= 0 && k2 >= 0 && kw >= 0)
        unit->ForEachOther([&](const std::vector<Value>& r) {
            const Value& kwota = r[std::size_t(kw)];
            const double k = qz::core::RoundAmount(-2, kwota.IsNull() ? 0 : kwota.AsDouble());
            // Each entry is filed under both of its accounts, true marking the debit side. An
            // entry of 12.50 from "200-01" to "401-02" gives a debit under the first and a credit
            // under the second.
            unitEntries_[r[std::size_t(k1)].AsString()].emplace_back(true, k);
            unitEntries_[r[std::size_t(k2)].AsString()].emplace_back(false, k);
        });
    unit_ = std::move(unit);
}

}  // namespace qz::settlements
