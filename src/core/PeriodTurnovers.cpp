/*
 * Streams the entries that match the period and account range once and gathers them into one row
 * per account. Two maps lead from an account text to an index shared by the rows and the two sum
 * vectors, so the three grow together. The sums are copied into the rows before the sort, because
 * sorting breaks that shared index.
 */
#include "core/PeriodTurnovers.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "core/ExactSum.h"
#include "platform/db/Query.h"
#include "platform/os/Text.h"

namespace qz::core {

std::vector<AccountTurnover> CollectPeriodTurnovers(const std::string& yearFolder, const std::string& dateFrom,
                                                    const std::string& dateTo) {
    qz::db::Query q(yearFolder);
    // One account in range is enough to select an entry, and both its sides are then added, so an
    // account outside the range can get a row too.
    q.SetSQL(
        "SELECT KONTO1, KONTO2, KWOTA FROM Notyqz WHERE DATA >= :od AND DATA <= :do AND "
        "((KONTO1 >= :k1 AND KONTO1 <= :k2) OR (KONTO2 >= :k1 AND KONTO2 <= :k2)) ORDER BY DOWOD");
    q.SetParam("od", qz::db::Value(dateFrom));
    q.SetParam("do", qz::db::Value(dateTo));
    q.SetParam("k1", qz::db::Value("000-"));
    q.SetParam("k2", qz::db::Value("999-ZZZZZZZZZZ"));

    std::vector<AccountTurnover> out;
    // Rows by the spelling met (fast path) and by the folded symbol (the merge).
    std::unordered_map<std::string, std::size_t> bySpelling;
    std::unordered_map<std::string, std::size_t> byFolded;
    // Each account's two sides summed exactly, beside its row.
    std::vector<ExactSum> wn, ma;
    // Finds or creates the row of an account. If "201-abc" made row 0, "201-ABC" misses
    // bySpelling, folds to the same symbol, gets index 0 and is remembered under its own spelling.
    auto row = [&](std::string_view account) -> std::size_t {
        std::string key(account);
        auto hit = bySpelling.find(key);
        std::size_t index;
        if (hit != bySpelling.end()) {
            index = hit->second;
        } else {
            auto [it, added] = byFolded.emplace(qz::os::FoldCase(account), out.size());
            if (added) {
                out.push_back({key, 0, 0});
                wn.emplace_back();
                ma.emplace_back();
            }
            index = it->second;
            bySpelling.emplace(key, index);
        }
        AccountTurnover& t = out[index];
        // The latest spelling wins; as the rows come ordered by DOWOD, it is that of the last
        // document in this order.
        if (t.account != account) t.account = key;
        return index;
    };
    q.ForEachRow([&](const qz::db::StreamRow& r) {
        const double kwota = r.Real(2);
        const std::string_view k1 = r.Text(0);
        if (!k1.empty()) wn[row(k1)] += kwota;
        ma[row(r.Text(1))] += kwota;
    });
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i].wn = wn[i];
        out[i].ma = ma[i];
    }
    std::sort(out.begin(), out.end(),
              [](const AccountTurnover& a, const AccountTurnover& b) { return a.account < b.account; });
    return out;
}

}  // namespace qz::core
