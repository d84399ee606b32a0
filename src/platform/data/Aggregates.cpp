// Aggregates of a dataset: SUM, COUNT, MIN, MAX and AVG over the records of the
// current group.
#include <algorithm>

#include "platform/data/Internal.h"
#include "platform/os/Text.h"

namespace qz::data {

// The expression is checked before the aggregate list is touched, so a malformed one throws and
// leaves an earlier aggregate of that name in place. " sum([NETTO]) " is stored as function SUM on
// field NETTO.
void ClientDataSet::AddAggregate(const std::string& name, const std::string& expression, int groupingLevel) {
    std::string e = Trim(expression);
    auto open = e.find('('), close = e.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open)
        throw DataSetError("Aggregate expression incorrectly formatted: " + expression);
    Aggregate a;
    a.name = name;
    a.func = qz::os::UpperCase(Trim(e.substr(0, open)));
    std::string arg = Trim(e.substr(open + 1, close - open - 1));
    if (a.func != "SUM" && a.func != "COUNT" && a.func != "MIN" && a.func != "MAX" && a.func != "AVG")
        throw DataSetError("Aggregate expression incorrectly formatted: " + expression);
    if (arg != "*") {
        if (arg.size() > 1 && arg.front() == '[' && arg.back() == ']') arg = arg.substr(1, arg.size() - 2);
        a.field = FieldByName(arg).Index();
    }
    a.level = groupingLevel;
    // Names are matched without regard to case, so adding a name again replaces its aggregate.
    RemoveAggregate(name);
    cur_->aggs.push_back(std::move(a));
}

void ClientDataSet::RemoveAggregate(const std::string& name) {
    auto& v = cur_->aggs;
    v.erase(std::remove_if(v.begin(), v.end(), [&](const Aggregate& a) { return qz::os::EqualNoCase(a.name, name); }),
            v.end());
}

// Gives null when the dataset is closed, aggregates are off or there is no current record; an
// unknown name throws only past the first two checks.
Value ClientDataSet::AggregateValue(const std::string& name) const {
    if (!Active() || !aggregatesActive_) return Value();
    const Aggregate* a = nullptr;
    for (auto& x : cur_->aggs)
        if (qz::os::EqualNoCase(x.name, name)) a = &x;
    if (!a) throw DataSetError("Aggregate '" + name + "' not found");
    EnsureView();
    const auto& c = *cur_;
    if (c.view.empty() || c.pos < 0) return Value();
    // A level deeper than the sort key is lowered to the key's length; level 0 takes the whole
    // view.
    int level = std::min<int>(a->level, int(c.parts.size()));
    std::size_t lo = 0, hi = c.view.size();
    if (level > 0) {
        std::vector<KeyPart> parts(c.parts.begin(), c.parts.begin() + level);
        std::uint32_t cur = c.view[c.pos];
        // Widens from the current record while neighbours share the leading key parts, which needs
        // the view sorted by them. With matches at 3 to 5, lo is 3 and hi is 6, one past the end.
        lo = hi = std::size_t(c.pos);
        while (lo > 0 && CompareRows(c.view[lo - 1], cur, parts) == 0) --lo;
        while (hi < c.view.size() && CompareRows(c.view[hi], cur, parts) == 0) ++hi;
    }
    std::int64_t count = 0;
    double sum = 0;
    Value best;
    bool allInt = true;
    std::int64_t isum = 0;
    Value v;
    for (std::size_t i = lo; i < hi; ++i) {
        if (a->field < 0) { ++count; continue; }
        store_->GetInto(c.view[i], std::size_t(a->field), v);
        // Nulls don't count: AVG of 10, null, 20 is 30 / 2 = 15.
        if (v.IsNull()) continue;
        ++count;
        // Integers are also summed as 64-bit, since a double loses exactness above 2^53.
        if (v.IsInt()) isum += std::get<std::int64_t>(v.Raw()); else allInt = false;
        sum += v.AsDouble();
        if (best.IsNull() || (a->func == "MIN" ? CompareValues(v, best, false) < 0 : CompareValues(v, best, false) > 0))
            best = v;
    }
    // Comes before the empty test, so COUNT gives 0 where the others give null.
    if (a->func == "COUNT") return Value(count);
    if (count == 0) return Value();
    if (a->func == "SUM") return allInt ? Value(isum) : Value(sum);
    if (a->func == "AVG") return Value(sum / double(count));
    return best;
}

}  // namespace qz::data
