/*
 * Turns the chart of accounts and its journal into in-memory views, then into export tables, and
 * copies missing accounts in from another chart. Each view has a loader or builder that reads a
 * dataset or query, and a separate table function that turns the result into captions and cells;
 * ExportChartView writes such a table to a file picked by the operator. The functions share no
 * state of their own, so a view must be built before its table is made, and LoadPivotData must
 * have succeeded before the dataset form of BuildEntryPivot has rows to read. The import writes
 * straight to the chart table inside one transaction.
 */
#include "documents/ChartBackstage.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <unordered_map>

#include "core/DataModule.h"
#include "core/SharedProcedures.h"
#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/os/Launch.h"
#include "platform/os/Paths.h"
#include "platform/os/Text.h"
#include "platform/ui/DialogPort.h"

namespace qz::documents {

using qz::db::Value;
using qz::xport::GridCell;
using qz::xport::GridTable;

namespace {

// The three helpers keep the cell flags consistent: text carries neither flag and a zero value, an
// amount sets the first flag, and an integer sets both. Numeric cells hold the printed text and
// the raw value side by side, so both must come from the same variable.
GridCell TextCell(std::string s) { return {std::move(s), false, false, 0}; }
GridCell NumberCell(double v) { return {Value(v).AsString(), true, false, v}; }
GridCell IntCell(long long v) { return {std::to_string(v), true, true, double(v)}; }

// Symbols as the chart keeps them: upper case, Polish letters folded, only "-", digits and A-Z.
std::string CleanSymbol(const std::string& s) {
    // Folding runs before the filter, so a small or Polish letter is converted rather than
    // dropped: "201-b 7" becomes "201-B7", losing just the blank. A symbol made up of other
    // characters comes back empty, which the import treats as a row to skip.
    std::string out;
    for (char ch : qz::core::UpperAsciiFold(s))
        if (ch == '-' || (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z')) out += ch;
    return out;
}

}  // namespace

std::string AccountEntriesCaption(const std::string& symbol, const std::string& name) {
    return "Zapisy dla konta : " + symbol + "  " + qz::os::LeftChars(name, 48) +
           "                     <Esc> lub kliknij w zakładkę / Plan kont / aby wrócić do głównego okna";
}

// The account may stand on either side of an entry, so one parameter is compared with both
// columns. Each entry is then seen from this account: its amount goes to the WN or MA side and the
// other column becomes the opposite account. With symbol 100, an entry 100 / 201 for 50 gives
// calcWn 50, calcMa 0 and opposite account 201.
std::vector<AccountEntry> LoadAccountEntries(const std::string& yearFolder, const std::string& symbol) {
    qz::db::Query q(yearFolder);
    q.SetSQL("SELECT * FROM Notyqz where ((Notyqz.Konto1 = :konto) OR (Notyqz.Konto2 = :konto)) "
             "ORDER BY Notyqz.DATA,Notyqz.DOWOD;");
    q.SetParam("konto", Value(symbol));
    q.Open();
    std::vector<AccountEntry> out;
    for (q.First(); !q.Eof(); q.Next()) {
        AccountEntry e;
        e.dowod = q.FieldByName("DOWOD").AsString();
        e.data = q.FieldByName("DATA").AsString();
        e.opis = q.FieldByName("OPIS").AsString();
        e.lp = q.FieldByName("LP").AsInt();
        e.kwota = q.FieldByName("KWOTA").AsDouble();
        const Value k1 = q.FieldByName("KONTO1"), k2 = q.FieldByName("KONTO2");
        e.konto1 = k1.AsString();
        e.konto2 = k2.AsString();
        const bool debit = e.konto1 == symbol, credit = e.konto2 == symbol;
        // An entry with the account on both sides counts once as WN and once as MA, and has no
        // opposite account. This case must be tested first, because the debit branch alone would
        // lose the MA side.
        if (debit && credit) {
            e.calcWn = e.calcMa = e.kwota;
        } else if (debit) {
            e.calcWn = e.kwota;
            // A null on the other side leaves the opposite account empty, as for a one-sided
            // entry.
            if (!k2.IsNull()) e.calcKontoPrz = e.konto2;
        } else if (credit) {
            e.calcMa = e.kwota;
            if (!k1.IsNull()) e.calcKontoPrz = e.konto1;
        }
        out.push_back(std::move(e));
    }
    // The message does not replace the result: the caller still gets an empty vector and can show
    // an empty grid.
    if (out.empty()) qz::core::ShowInformation("Informacja !", "Brak danych w wybranym okresie. \r");
    return out;
}

GridTable AccountListTable(qz::data::ClientDataSet& a) {
    GridTable t;
    t.captions = {"Symbol", "Nazwa", "STANWN", "STANMA", "Różnica  WN-MA", "Ostatnia data", "Ostatni dowód"};
    for (a.First(); !a.Eof(); a.Next()) {
        // Both amounts are read once so that the difference is taken from the same values as the
        // two cells before it. The difference is rounded because subtracting doubles can leave a
        // residue: 0.3 - 0.1 gives 0.19999999999999998. The walk moves the dataset's own cursor
        // and leaves it at the end.
        const double wn = a.FieldByName("STANWN").AsFloat(), ma = a.FieldByName("STANMA").AsFloat();
        t.rows.push_back({TextCell(a.FieldByName("SYMBOL").AsString()), TextCell(a.FieldByName("NAZWA").AsString()),
                          NumberCell(wn), NumberCell(ma), NumberCell(qz::core::RoundAmount(-2, wn - ma)),
                          TextCell(a.FieldByName("OSTDATA").AsString()), TextCell(a.FieldByName("OSTDOW").AsString())});
    }
    return t;
}

GridTable AccountEntriesTable(const std::vector<AccountEntry>& entries) {
    GridTable t;
    t.captions = {"Kwota WN", "Kwota MA", "Konto Przeciwne", "Dowód", "Data Księgi", "Lp (dow)", "Opis poz.ks."};
    for (const auto& e : entries)
        t.rows.push_back({NumberCell(e.calcWn), NumberCell(e.calcMa), TextCell(e.calcKontoPrz), TextCell(e.dowod),
                          TextCell(e.data), IntCell(e.lp), TextCell(e.opis)});
    return t;
}

bool LoadPivotData(qz::data::ClientDataSet& pivot, const std::string& yearFolder) {
    const std::string file = std::string("cdsNotyT") + ".xml";
    try {
        const std::string path = qz::os::FindFileNoCase(yearFolder, file);
        // The throw leads a file that is not found into the same handler as one that cannot be
        // loaded, so both end with a closed dataset, one warning and false.
        if (path.empty()) throw std::runtime_error(file);
        pivot.Close();
        pivot.LoadFromFile(path);
        // An entry with one account filled in passes the filter; just those with both columns
        // blank are hidden. The filter is set after loading and stays on the dataset, so later
        // walks see the reduced rows.
        pivot.SetFilter("[KONTO1] <> '' OR [KONTO2] <> ''");
        pivot.SetFiltered(true);
        return true;
    } catch (const std::exception&) {
        pivot.Close();
        qz::core::ShowWarning("Uwaga !", "Brak zbioru : " + file + "\r" +
                                             "Zamknij program i uruchom ponownie aby utworzyć szukany plik.");
        return false;
    }
}

// Copies the dataset rows into plain structures and leaves the nesting to the other overload. The
// order of the rows does not matter here, since that overload sorts them. An account for which
// ParentAccountOf gives nothing gets an empty parentId and ends at the top.
AccountTree BuildAccountTree(qz::data::ClientDataSet& a) {
    std::vector<AccountTreeRow> in;
    for (a.First(); !a.Eof(); a.Next()) {
        AccountTreeRow r;
        r.symbol = a.FieldByName("SYMBOL").AsString();
        r.parentId = qz::core::ParentAccountOf(r.symbol).value_or("");
        r.nazwa = a.FieldByName("NAZWA").AsString();
        r.ostData = a.FieldByName("OSTDATA").AsString();
        r.ostDow = a.FieldByName("OSTDOW").AsString();
        r.stanWn = a.FieldByName("STANWN").AsFloat();
        r.stanMa = a.FieldByName("STANMA").AsFloat();
        r.roznica = qz::core::RoundAmount(-2, r.stanWn - r.stanMa);
        in.push_back(std::move(r));
    }
    return BuildAccountTree(std::move(in));
}

// Works in three stages: link each row to its parent by symbol, place the rows depth first, then
// round and total. Links are made before any row is placed because the final row indexes differ
// from the input indexes.
AccountTree BuildAccountTree(std::vector<AccountTreeRow> in) {
    // Sorting first also puts each list of children in symbol order, since the lists are filled in
    // index order. The stable sort keeps rows with equal symbols in their incoming order.
    std::stable_sort(in.begin(), in.end(), [](const auto& x, const auto& y) { return x.symbol < y.symbol; });
    std::unordered_map<std::string, int> bySymbol;
    // emplace keeps the first index for a repeated symbol, so children are attached to the first
    // such row; the later ones still appear in the tree.
    for (int i = 0; i < int(in.size()); ++i) bySymbol.emplace(in[i].symbol, i);
    // Parent of each input row; a parent that is the row itself is no parent.
    std::vector<int> parentOf(in.size(), -1);
    std::vector<std::vector<int>> kids(in.size());
    for (int i = 0; i < int(in.size()); ++i) {
        const auto it = in[i].parentId.empty() ? bySymbol.end() : bySymbol.find(in[i].parentId);
        if (it != bySymbol.end() && it->second != i) {
            parentOf[i] = it->second;
            kids[it->second].push_back(i);
        }
    }
    AccountTree tree;
    std::vector<bool> placed(in.size(), false);
    // Appends one row, then its children, and returns the row's index in the tree. By the time a
    // child returns, its group sums are complete, so adding its own amount and its group sum
    // covers all descendants. If 201 has child 201-1 with 100, which has child 201-1-1 with 30,
    // then 201-1 gets groupWn 30 and 201 gets 130. A row's own amount is not part of its own group
    // sum.
    std::function<int(int, int, int)> place = [&](int i, int level, int parentRow) {
        placed[i] = true;
        const int row = int(tree.rows.size());
        tree.rows.push_back(in[i]);
        tree.rows[row].level = level;
        tree.rows[row].parent = parentRow;
        tree.rows[row].children.clear();
        for (int k : kids[i]) {
            // Stops endless recursion when parents form a loop. If A and B name each other, A is
            // placed at the top, B below it, and A is skipped when B lists it as a child.
            if (placed[k]) continue;
            const int child = place(k, level + 1, row);
            // The references are taken after the recursive call and not before, because placing
            // the child pushes to tree.rows and may move the whole vector.
            auto& r = tree.rows[row];
            const auto& c = tree.rows[child];
            r.children.push_back(child);
            r.groupWn += c.stanWn + c.groupWn;
            r.groupMa += c.stanMa + c.groupMa;
            r.groupRoznica += c.roznica + c.groupRoznica;
        }
        return row;
    };
    // Rows without a parent start the tree; every row linked to them is reached through the
    // recursion.
    for (int i = 0; i < int(in.size()); ++i)
        if (parentOf[i] < 0) place(i, 0, -1);
    // Rows caught in a loop of parents reach no top: they stand at the top themselves.
    for (int i = 0; i < int(in.size()); ++i)
        if (!placed[i]) place(i, 0, -1);
    // Group sums are rounded after the whole tree is built, so a parent adds up unrounded sums
    // from below. The grand totals use each row's own amounts and leave the group sums out;
    // otherwise an account would be counted again for each level above it.
    for (auto& r : tree.rows) {
        r.groupWn = qz::core::RoundAmount(-2, r.groupWn);
        r.groupMa = qz::core::RoundAmount(-2, r.groupMa);
        r.groupRoznica = qz::core::RoundAmount(-2, r.groupRoznica);
        tree.totalWn += r.stanWn;
        tree.totalMa += r.stanMa;
        tree.totalRoznica += r.roznica;
    }
    tree.totalWn = qz::core::RoundAmount(-2, tree.totalWn);
    tree.totalMa = qz::core::RoundAmount(-2, tree.totalMa);
    tree.totalRoznica = qz::core::RoundAmount(-2, tree.totalRoznica);
    return tree;
}

// Flattens the tree into lines by recursion, which puts nested sum rows in the right place: the
// inner group's sum comes before the outer one. The symbol is indented by two blanks per level, so
// an account at level 2 starts after four.
GridTable AccountTreeTable(const AccountTree& tree) {
    GridTable t;
    t.captions = {"Symbol", "Nazwa", "STANWN", "STANMA", "Różnica  WN-MA", "Ostatnia data", "Ost.Dowód"};
    auto sumRow = [](std::string caption, double wn, double ma, double diff) {
        return std::vector<GridCell>{TextCell(""), TextCell(std::move(caption)), NumberCell(wn), NumberCell(ma),
                                     NumberCell(diff), TextCell(""), TextCell("")};
    };
    // A group's sum row follows its last descendant.
    std::function<void(int)> emitRow = [&](int i) {
        const auto& r = tree.rows[i];
        t.rows.push_back({TextCell(std::string(std::size_t(r.level) * 2, ' ') + r.symbol), TextCell(r.nazwa),
                          NumberCell(r.stanWn), NumberCell(r.stanMa), NumberCell(r.roznica), TextCell(r.ostData),
                          TextCell(r.ostDow)});
        for (int c : r.children) emitRow(c);
        // An account without children gets no sum row, which would only show zeros.
        if (!r.children.empty()) t.rows.push_back(sumRow("Suma grupy " + r.symbol, r.groupWn, r.groupMa, r.groupRoznica));
    };
    // Starting from the top rows alone prints each account once, because the others are emitted by
    // their parents.
    for (int i = 0; i < int(tree.rows.size()); ++i)
        if (tree.rows[i].parent < 0) emitRow(i);
    t.rows.push_back(sumRow("Razem", tree.totalWn, tree.totalMa, tree.totalRoznica));
    return t;
}

// Collects sums in a map by account and fills the closing "Razem" row in the same pass. The map
// yields the accounts in symbol order, so no sort is needed afterwards.
EntryPivot BuildEntryPivot(const std::vector<PivotEntry>& entries) {
    std::map<std::string, PivotRow> rows;
    std::set<std::string> months;
    EntryPivot p;
    p.total.account = "Razem";
    auto add = [&](const std::string& account, const std::string& month, double wn, double ma) {
        auto& row = rows[account];
        row.account = account;
        // One amount goes to four cells: the account's month, the account's total, and the same
        // two in the "Razem" row. Holding their addresses is sound because inserting into a
        // std::map does not move its existing elements.
        for (PivotCell* c : {&row.byMonth[month], &row.total, &p.total.byMonth[month], &p.total.total}) {
            c->wn += wn;
            c->ma += ma;
        }
    };
    for (const auto& e : entries) {
        const std::string month = qz::os::LeftChars(qz::core::RegisterMonthText(e.dowod), 2);
        // Skipped before the month is noted, so an entry without accounts cannot create an empty
        // month column.
        if (e.konto1.empty() && e.konto2.empty()) continue;
        months.insert(month);
        // A full entry feeds two rows: 100 / 201 for 50 adds WN 50 to account 100 and MA 50 to
        // account 201, and "Razem" receives both. An entry with one account adds to one side, so
        // the two totals of "Razem" need not be equal.
        if (!e.konto1.empty()) add(e.konto1, month, e.kwota, 0);
        if (!e.konto2.empty()) add(e.konto2, month, 0, e.kwota);
    }
    auto roundCell = [](PivotCell& c) {
        c.wn = qz::core::RoundAmount(-2, c.wn);
        c.ma = qz::core::RoundAmount(-2, c.ma);
    };
    auto round = [&](PivotRow& r) {
        roundCell(r.total);
        for (auto& [m, c] : r.byMonth) roundCell(c);
    };
    p.months.assign(months.begin(), months.end());
    // Cells are rounded once, after all entries are summed, so the rounding of single entries does
    // not add up. The rows are moved out, leaving the map with emptied values that are not read
    // again.
    for (auto& [account, row] : rows) {
        round(row);
        p.rows.push_back(std::move(row));
    }
    round(p.total);
    return p;
}

// Walks the dataset through its current filter, so rows hidden there do not reach the sums.
EntryPivot BuildEntryPivot(qz::data::ClientDataSet& d) {
    std::vector<PivotEntry> entries;
    for (d.First(); !d.Eof(); d.Next())
        entries.push_back({d.FieldByName("DOWOD").AsString(), d.FieldByName("KONTO1").AsString(),
                           d.FieldByName("KONTO2").AsString(), d.FieldByName("KWOTA").AsFloat()});
    return BuildEntryPivot(entries);
}

GridTable EntryPivotTable(const EntryPivot& p) {
    GridTable t;
    t.captions.push_back("Konto");
    for (const auto& m : p.months) {
        t.captions.push_back(m + " WN");
        t.captions.push_back(m + " MA");
    }
    t.captions.push_back("Razem WN");
    t.captions.push_back("Razem MA");
    auto row = [&](const PivotRow& r) {
        std::vector<GridCell> cells{TextCell(r.account)};
        for (const auto& m : p.months) {
            const auto it = r.byMonth.find(m);
            // An account without entries in a month gets a zero cell there. Each row must have the
            // same width as the captions: one for the account, two per month and two for the
            // total, so three months make nine columns.
            const PivotCell c = it == r.byMonth.end() ? PivotCell{} : it->second;
            cells.push_back(NumberCell(c.wn));
            cells.push_back(NumberCell(c.ma));
        }
        cells.push_back(NumberCell(r.total.wn));
        cells.push_back(NumberCell(r.total.ma));
        return cells;
    };
    for (const auto& r : p.rows) t.rows.push_back(row(r));
    t.rows.push_back(row(p.total));
    return t;
}

// Asks for the target and hands the table to the export. A cancelled dialog and an unwritten file
// both give an empty result; a failed export also shows a warning.
std::optional<std::string> ExportChartView(const GridTable& table, bool xls, bool synthetic) {
    const auto& c = qz::core::Ctx();
    qz::ui::FileDialogRequest req;
    req.initialFolder = qz::os::JoinPath(c.RqRootFolder, "Dokumenty");
    req.fileName = std::string(synthetic ? "KontaSynt" : "Konta") + (xls ? ".xls" : ".xlsx");
    req.filter = xls ? "Nazwa pliku|*.xls" : "Nazwa pliku|*.xlsx";
    req.defaultExtension = xls ? "XLS" : "xlsx";
    const auto chosen = qz::ui::Dialogs().SaveFile(req);
    if (!chosen) return std::nullopt;
    qz::xport::ExportOptions options;
    options.sheetName = "Konta";
    std::string path, error;
    // Only a file written completely is opened for the operator.
    const auto outcome =
        qz::xport::ExportToChosenFile(table, *chosen, qz::xport::ExportCase::WholeName,
                                      xls ? qz::xport::GridFormat::Xls : qz::xport::GridFormat::Xlsx, options, &path, &error);
    if (outcome == qz::xport::ExportOutcome::Failed)
        qz::core::ShowWarning("Uwaga !", "Wystąpił błąd przy tworzeniu zbioru : " + path);
    if (outcome != qz::xport::ExportOutcome::Written) return std::nullopt;
    // Returns the path reported by the export rather than the operator's choice, as the written
    // name can differ from it.
    return path;
}

// A cancelled dialog gives -1, which differs from 0, an import that added no accounts.
int ImportAccounts(const std::string& chartFolder) {
    const auto& c = qz::core::Ctx();
    qz::ui::FileDialogRequest req;
    req.initialFolder = c.RqRootFolder;
    req.fileName = qz::core::files::Accounts;
    req.filter = "Nazwa pliku|Kontaqz.db";
    req.mustExist = true;
    const auto chosen = qz::ui::Dialogs().OpenFile(req);
    if (!chosen) return -1;
    return ImportAccountsFrom(chartFolder, *chosen);
}

int ImportAccountsFrom(const std::string& chartFolder, const std::string& chosenFile) {
    namespace fs = std::filesystem;
    // Makes folders comparable: "dir/x/../x" and "dir/x" resolve to the same path, and upper case
    // removes differences in letter case. A plain text comparison would miss such spellings and
    // let the chart be imported into itself.
    auto folderKey = [](const fs::path& p) { return qz::os::UpperCase(fs::weakly_canonical(p).string()); };
    const fs::path chosen(chosenFile);
    if (folderKey(chosen.parent_path()) == folderKey(chartFolder)) {
        qz::core::ShowWarning("Uwaga !", "Import z bieżącej tabeli niedozwolony.\rZmień folder");
        return -1;
    }
    qz::db::Table chart, source;
    int added = 0;
    bool failed = false;
    // Both tables are opened before the transaction starts, so a failure here has nothing to undo
    // and returns -1.
    try {
        chart.Open(chartFolder, qz::core::files::Accounts);
        source.Open(chosen.parent_path().string(), chosen.filename().string());
    } catch (const std::exception& e) {
        qz::core::ShowWarning("Uwaga !", std::string(e.what()));
        return -1;
    }
    // The whole import is one unit: a failure leaves the chart as it was.
    chart.StartTransaction();
    for (source.First(); !source.Eof(); source.Next()) {
        const std::string symbol = CleanSymbol(source.FieldByName("SYMBOL").AsString());
        // The lookup uses the cleaned symbol, the same text that would be stored, so "201-a" in
        // the source is matched against "201-A" in the chart. Accounts already in the chart are
        // left untouched, including their names.
        if (symbol.empty() || chart.FindKey({Value(symbol)})) continue;
        try {
            chart.Append();
            chart.SetField("SYMBOL", Value(symbol));
            chart.SetField("NAZWA", source.FieldByName("NAZWA"));
            // A source table without a GRP column is accepted; the new account then gets a null
            // there. Just the symbol, name and GRP come from the source, while amounts and last
            // document start empty in this chart.
            chart.SetField("GRP", source.FieldIndex("GRP") >= 0 ? source.FieldByName("GRP") : Value());
            chart.SetField("STANWN", Value(0.0));
            chart.SetField("STANMA", Value(0.0));
            chart.SetField("OSTDATA", Value(std::string()));
            chart.SetField("OSTDOW", Value(std::string()));
            chart.SetField("Nrmaski", Value(std::int64_t(0)));
            chart.Post();
            ++added;
        } catch (const std::exception& e) {
            // Drops the half-filled record before leaving the loop, so that the rollback below
            // does not meet a record still being edited.
            chart.Cancel();
            qz::core::ShowWarning("Uwaga !", std::string(e.what()) + "\r\r" + "Problem podczas próby zapisu do zbioru : " +
                                                 chart.TableName() + "\r\r" +
                                                 "Można importować tylko z plików utworzonych w programach DUD,QZtek." +
                                                 "\r" + "Sprawdź poprawność wczytywanego zbioru : " + source.TableName());
            failed = true;
            break;
        }
    }
    // Ends the transaction either way. A commit that throws counts as a failed import too: the
    // count returns to 0 and the closing message is not shown. After this point a failure
    // therefore returns 0, not -1.
    try {
        if (failed) {
            chart.Rollback();
            added = 0;
        } else {
            chart.Commit();
        }
    } catch (const std::exception& e) {
        qz::core::ShowWarning("Uwaga !", std::string(e.what()) + "\r\r" + "Problem podczas próby zapisu do zbioru : " +
                                             chart.TableName());
        failed = true;
        added = 0;
    }
    chart.Close();
    source.Close();
    // The end is reported as done only when every row went in.
    if (!failed) qz::core::ShowInformation("Informacja", "Import kont zakończony.");
    return added;
}

}  // namespace qz::documents
