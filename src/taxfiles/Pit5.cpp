/*
 * Works out a partner's monthly income-tax advance from the amounts typed into a month row, on the
 * scale or at the linear rate. The layouts and the calculated field lists give a dataset its
 * columns, and the handler from InstallPit5CalcFields runs ComputePit5 or ComputePit5L on a row's
 * stored values and writes the results back into it. Both computations begin with BusinessPart and
 * end with AdvancePart, so they differ only in the middle, from income to tax. The figures are
 * cumulative: each month starts from year-to-date sums that CarryPit5MonthForward copies from the
 * month before, so months have to be saved in order. Apart from that, EvaluatePit5Formulas gets
 * the company's revenue and costs from account turnovers, and PartnerShareOf cuts out one
 * partner's part.
 */
#include "taxfiles/Pit5.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "core/SharedProcedures.h"
#include "core/WorkingContext.h"
#include "platform/data/ClientDataSet.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/db/TableAside.h"
#include "platform/os/Text.h"

namespace qz::taxfiles {

using qz::core::RoundAmount;
using qz::data::ClientDataSet;
using qz::db::Value;

// The static object lives until the program ends, so callers may keep the reference.
const Pit5Variant& Pit5Scale() {
    static const Pit5Variant v{false, "PIT-5", "Pit5Fv1.db", "Pit5w1W.db", 205};
    return v;
}

const Pit5Variant& Pit5Linear() {
    static const Pit5Variant v{true, "PIT-5L", "Pit5LFv1.db", "Pit5Lw1W.db", 206};
    return v;
}

qz::db::TableDef Pit5FormulaLayout(const Pit5Variant& v) {
    using namespace qz::db;
    TableDef t;
    t.fileName = v.formulaFile;
    t.fields = {A("SYMB", 10), I("WIERSZ"), A("OPIS", 150), A("FORMULA", 255)};
    t.primaryKey = {"SYMB"};
    return t;
}

// An existing table is left alone, so formulas already entered in it survive a later call.
void EnsurePit5FormulaTable(const std::string& folder, const Pit5Variant& v) {
    if (qz::db::Table::Exists(folder, v.formulaFile)) return;
    // Built beside its name, then given it: no table stands without its rows.
    qz::db::BuildTableAside(folder, Pit5FormulaLayout(v), [](qz::db::Table& t) {
        for (int i = 1; i <= 2; ++i) {
            t.Append();
            t.SetField("SYMB", qz::db::Value("C" + std::to_string(i)));
            // EvaluatePit5Formulas tells revenue from costs by these row numbers, 1 and 2, not by
            // SYMB.
            t.SetField("WIERSZ", qz::db::Value(std::int64_t(i)));
            t.SetField("OPIS", qz::db::Value(i == 1 ? "Przychody - pozarolnicza działalność gospodarcza"
                                                    : "Koszty - pozarolnicza działalność gospodarcza"));
            t.SetField("FORMULA", qz::db::Value(""));
            t.Post();
        }
        return std::int64_t(2);
    });
}

// The computations ask for these columns by name, and the handler gives 0 for a name it does not
// find. A column renamed here alone would therefore raise no error but quietly count as 0.
qz::db::TableDef Pit5MonthLayout(const Pit5Variant& v) {
    using namespace qz::db;
    TableDef t;
    t.fileName = v.monthFile;
    // Every box is an amount typed by the operator, but the shares and percentages.
    auto& f = t.fields;
    f = {A("FOLDNIPMC", 25),      I("NRMC"),           NAmount("D31DOCHZW"),
         NAmount("D32STRUB"),    NAmount("E34UBSPMC"), NAmount("E34UBSPROK")};
    // The linear variant has no columns for these deductions, and ComputePit5L does not read them.
    if (!v.linear) {
        f.insert(f.end(), {NAmount("E35ODLICZ"), A("E36WYDMIE1", 40), A("E36WYDMIE2", 40), NAmount("E37WYDMIE"),
                           A("E38INNE1", 40), A("E38INNE2", 40), NAmount("E39INNE"), NAmount("F40DODOBN"),
                           NAmount("G41DOCHZW")});
    }
    f.insert(f.end(), {NAmount("I43KWZWPOD"), NAmount("J46PODST"), NAmount("J46ZDRMC"), NAmount("J46ZDRROK")});
    if (!v.linear) {
        f.insert(f.end(), {NAmount("J47ULGIINW"), NAmount("J48ULGUCZN"), A("J49INNEOD1", 40), A("J49INNEOD2", 40),
                           NAmount("J50INNEOD")});
    }
    f.insert(f.end(), {NAmount("J52ODPOCZR"), NAmount("J54ZALPOCZ"), A("J55NRDECYZ", 40), A("J56DATYDEC", 40),
                       NAmount("J57KWDEC"), NAmount("J58KWZREAL"), NAmount("J59KWDOZR"), NAmount("J61REMLIKW"),
                       NAmount("J63ODSETK")});
    for (int k = 1; k <= 4; ++k) {
        const std::string p = "K" + std::to_string(k);
        f.insert(f.end(), {A(p + "NIP", 13), A(p + "REGON", 14), A(p + "NAZWA", 50), A(p + "MIEJSCE", 32),
                           N(p + "UDZIAL"), NAmount(p + "PRZYCH"), NAmount(p + "KOSZTY")});
    }
    if (!v.linear) {
        for (int m = 1; m <= 2; ++m) {
            const std::string p = "M" + std::to_string(m);
            f.insert(f.end(), {A(p + "ZRODLO", 40), A(p + "MIEJSC", 32), N(p + "PROC"), NAmount(p + "PRZYCH"),
                               NAmount(p + "KOSZT")});
        }
    }
    t.primaryKey = {"FOLDNIPMC"};
    return t;
}

// The handler writes every computed value into the field of the same name, so a value added to
// ComputePit5 or ComputePit5L needs its name in the matching list too.
const std::vector<std::string>& Pit5CalcFields(const Pit5Variant& v) {
    static const std::vector<std::string> scale = {
        "C19PRZYCH", "C20KOSZTY",  "C21DOCHOD",  "C22STRATA",  "C23PRZYCH",  "C24KOSZTY",  "C25DOCHOD",
        "C26STRATA", "C27RAZPRZ",  "C28RAZKOSZ", "C29RAZDOCH", "C30RAZSTR",  "D33DOCHODL", "H42DOCH",
        "I44PODST",  "J45PODAT",   "J51PODPOCZ", "J53ZALMC",   "J60ZALPOOG", "J62DOZAPL",  "K1DOCHOD",
        "K2DOCHOD",  "K3DOCHOD",   "K4DOCHOD",   "K1STRATA",   "K2STRATA",   "K3STRATA",   "K4STRATA",
        "M1DOCH",    "M1STRATA",   "M2DOCH",     "M2STRATA",   "CALCE34ROK", "CALCZDRROK", "CALCZALROK"};
    static const std::vector<std::string> linear = {
        "C19PRZYCH", "C20KOSZTY", "C21DOCHOD", "C22STRATA", "D33DOCHODL", "I44PODST",   "J45PODAT",
        "J51PODPOCZ", "J53ZALMC", "J60ZALPOOG", "J62DOZAPL", "K1DOCHOD",  "K2DOCHOD",   "K3DOCHOD",
        "K4DOCHOD",  "K1STRATA",  "K2STRATA",  "K3STRATA",  "K4STRATA",   "CALCE34ROK", "CALCZDRROK",
        "CALCZALROK"};
    return v.linear ? linear : scale;
}

// When the result is false, `scale` keeps the values it came with.
bool ReadTaxScale(const std::string& paramFolder, const std::string& yearText, TaxScale& scale) {
    if (!qz::db::Table::Exists(paramFolder, "Skalapodqz.db")) return false;
    qz::db::Table t;
    t.Open(paramFolder, "Skalapodqz.db");
    if (!t.FindKey({Value(yearText)})) return false;
    scale.prog1 = t.FieldByName("PROG1").AsDouble();
    scale.prog2 = t.FieldByName("PROG2").AsDouble();
    scale.proc1 = t.FieldByName("PROC1").AsDouble();
    scale.proc2 = t.FieldByName("PROC2").AsDouble();
    scale.proc3 = t.FieldByName("PROC3").AsDouble();
    scale.reducing = t.FieldByName("ULGAPOD12X").AsDouble();
    return true;
}

namespace {

// The business part shared by both variants: K1..K4 income and loss, C19..C22.
void BusinessPart(const StoredValue& g, Pit5Values& o) {
    // Income above 0 stays, else it becomes 0 and its negation is the loss.
    auto lossRule = [&](const std::string& income, const std::string& loss, double value) {
        o[income] = value > 0 ? value : 0;
        o[loss] = value > 0 ? 0 : -value;
    };
    double przych = 0, koszty = 0;
    for (int k = 1; k <= 4; ++k) {
        const std::string p = "K" + std::to_string(k);
        const double pr = g(p + "PRZYCH"), ko = g(p + "KOSZTY");
        lossRule(p + "DOCHOD", p + "STRATA", pr - ko);
        przych += pr;
        koszty += ko;
    }
    o["C19PRZYCH"] = przych;
    o["C20KOSZTY"] = koszty;
    // The total is taken from the summed revenue and costs, not from the four incomes, so a loss
    // in one business lowers the income of another: income 500 in K1 and loss 200 in K2 give
    // C21DOCHOD 300 and C22STRATA 0.
    lossRule("C21DOCHOD", "C22STRATA", przych - koszty);
}

// The whole-zloty base, 0 below 0.001.
double RoundedBase(double base) {
    base = RoundAmount(0, base);
    return base < 0.001 ? 0 : base;
}

// Steps shared from the tax on: health contributions, advances, amount to pay.
void AdvancePart(const StoredValue& g, Pit5Values& o, double deductions) {
    o["CALCZDRROK"] = g("J46ZDRROK") + g("J46ZDRMC");
    double j51 = o["J45PODAT"] - (deductions + o["CALCZDRROK"]);
    o["J51PODPOCZ"] = j51 < 0 ? 0 : j51;
    double j53 = o["J51PODPOCZ"] - g("J52ODPOCZR");
    // Tax lower than the advances of earlier months gives an advance of 0, not a refund, and
    // CALCZALROK then stays at the earlier sum.
    o["J53ZALMC"] = RoundAmount(0, j53 < 0 ? 0 : j53);
    o["CALCZALROK"] = g("J52ODPOCZR") + o["J53ZALMC"];
    o["J60ZALPOOG"] = o["J53ZALMC"] - g("J59KWDOZR");
    o["J62DOZAPL"] = o["J60ZALPOOG"] + g("J61REMLIKW");
}

}  // namespace

Pit5Values ComputePit5(const StoredValue& g, const TaxScale& s) {
    Pit5Values o;
    BusinessPart(g, o);
    auto lossRule = [&](const char* income, const char* loss, double value) {
        o[income] = value > 0 ? value : 0;
        o[loss] = value > 0 ? 0 : -value;
    };
    lossRule("M1DOCH", "M1STRATA", g("M1PRZYCH") - g("M1KOSZT"));
    lossRule("M2DOCH", "M2STRATA", g("M2PRZYCH") - g("M2KOSZT"));
    o["C23PRZYCH"] = g("M1PRZYCH") + g("M2PRZYCH");
    o["C24KOSZTY"] = g("M1KOSZT") + g("M2KOSZT");
    lossRule("C25DOCHOD", "C26STRATA", o["C23PRZYCH"] - o["C24KOSZTY"]);
    o["C27RAZPRZ"] = o["C19PRZYCH"] + o["C23PRZYCH"];
    o["C28RAZKOSZ"] = o["C20KOSZTY"] + o["C24KOSZTY"];
    // Incomes and losses of the two sources are added apart, so a loss in one does not reduce the
    // other: business income 500 and an M loss of 200 give C29RAZDOCH 500 and C30RAZSTR 200. M1
    // and M2 do offset each other, as C25DOCHOD comes from their sums.
    o["C29RAZDOCH"] = o["C21DOCHOD"] + o["C25DOCHOD"];
    o["C30RAZSTR"] = o["C22STRATA"] + o["C26STRATA"];
    o["D33DOCHODL"] = o["C29RAZDOCH"] - (g("D31DOCHZW") + g("D32STRUB"));
    o["CALCE34ROK"] = g("E34UBSPROK") + g("E34UBSPMC");
    o["H42DOCH"] = o["D33DOCHODL"] - (g("E35ODLICZ") + o["CALCE34ROK"] + g("E37WYDMIE") + g("E39INNE") +
                                      g("F40DODOBN") + g("G41DOCHZW"));
    double base;
    if (o["C21DOCHOD"] > 0) base = g("G41DOCHZW") + o["H42DOCH"];
    else if (o["C21DOCHOD"] == 0 && g("G41DOCHZW") > o["C22STRATA"])
        base = g("I43KWZWPOD") + o["H42DOCH"] - o["C22STRATA"];
    else
        base = o["H42DOCH"];
    // Rounding comes before the bands, so the thresholds are compared with the rounded base.
    const double b = o["I44PODST"] = RoundedBase(base);
    // The bands in order; a later band that applies replaces the earlier result.
    double tax = 0;
    if (b <= s.prog1) tax = s.proc1 * b / 100 - s.reducing;
    if (b > s.prog1 && b <= s.prog2) tax = s.proc1 * s.prog1 / 100 + (b - s.prog1) * s.proc2 / 100 - s.reducing;
    // With thresholds 1000 and 2000, rates 10, 20 and 30 and a reduction of 50, a base of 2500
    // gives 100 + 200 + 150 - 50 = 400.
    if (b > s.prog2)
        tax = s.proc1 * s.prog1 / 100 + (s.prog2 - s.prog1) * s.proc2 / 100 + (b - s.prog2) * s.proc3 / 100 -
              s.reducing;
    // The reduction can exceed the tax on a small base; the tax is then 0.
    o["J45PODAT"] = tax < 0 ? 0 : tax;
    AdvancePart(g, o, g("J47ULGIINW") + g("J48ULGUCZN") + g("J50INNEOD"));
    return o;
}

Pit5Values ComputePit5L(const StoredValue& g, double rate) {
    Pit5Values o;
    BusinessPart(g, o);
    o["CALCE34ROK"] = g("E34UBSPROK") + g("E34UBSPMC");
    o["D33DOCHODL"] = o["C21DOCHOD"] - (o["CALCE34ROK"] + g("D32STRUB"));
    double base;
    if (o["C21DOCHOD"] > 0) base = o["D33DOCHODL"] + g("I43KWZWPOD");
    else if (o["C21DOCHOD"] == 0 && g("I43KWZWPOD") >= o["C22STRATA"]) base = g("I43KWZWPOD") - o["C22STRATA"];
    else base = 0;
    const double b = o["I44PODST"] = RoundedBase(base);
    const double tax = b * rate / 100;
    o["J45PODAT"] = tax < 0 ? 0 : tax;
    AdvancePart(g, o, 0);
    return o;
}

double HealthContribution(double base) { return RoundAmount(-2, base * 7.75 / 100); }

std::string Pit5MonthText(int month) {
    char mm[8];
    std::snprintf(mm, sizeof mm, "%02d", month);
    return mm;
}

// The two-digit month keeps a partner's rows in month order when sorted as text, and
// CarryPit5MonthForward builds the next key by replacing those last two characters.
std::string Pit5RowKey(const std::string& folderNip, int month) { return folderNip + "_" + Pit5MonthText(month); }

// The handler keeps the pointers, not the values: what they point to must outlive the dataset's
// use of the handler, and a changed scale or rate shows at the next recalculation. Fields already
// present are not added twice.
void InstallPit5CalcFields(ClientDataSet& ds, const Pit5Variant& v, const TaxScale* scale, const double* rate) {
    for (const auto& name : Pit5CalcFields(v))
        if (!ds.FindField(name)) ds.AddCalcField(name, qz::data::DataType::Float);
    const bool linear = v.linear;
    ds.OnCalcFields = [linear, scale, rate](ClientDataSet& d) {
        StoredValue g = [&d](std::string_view f) {
            const qz::data::Field* fld = d.FindField(f);
            return fld ? fld->AsFloat() : 0.0;
        };
        const Pit5Values out = linear ? ComputePit5L(g, rate ? *rate : 0) : ComputePit5(g, scale ? *scale : TaxScale{});
        for (const auto& [name, value] : out) d.FieldByName(name).SetValue(Value(value));
    };
}

bool CarryPit5MonthForward(ClientDataSet& months, Pit5RunState& st) {
    if (!st.monthLoaded) return false;
    st.amountToPay = 0;
    // A row loaded for another month is not saved under this one. The warning is left out once the
    // declaration has been printed.
    if (st.currentMonth != st.entryMonth) {
        if (!st.declarationPrinted)
            qz::core::ShowWarning("Uwaga !", std::string("Zmiana miesiąca.\rNie zapisano zmian za miesiąc : ") +
                                                 qz::core::MonthNames[st.entryMonth]);
        return false;
    }
    months.DisableControls();
    double strub = 0, e34 = 0, zdr = 0, zal = 0;
    // Pending edits are posted first, before Locate moves to another row.
    if (months.State() != qz::data::DataSetState::Browse) months.Post();
    if (months.Locate("FOLDNIPMC", {Value(st.currentRowKey)})) {
        months.Edit();
        strub = months.FieldByName("D32STRUB").AsFloat();
        e34 = months.FieldByName("CALCE34ROK").AsFloat();
        zdr = months.FieldByName("CALCZDRROK").AsFloat();
        zal = months.FieldByName("CALCZALROK").AsFloat();
        months.FieldByName("NRMC").SetValue(Value(std::int64_t(st.currentMonth)));
        months.FieldByName("K1NIP").SetValue(Value(st.partnerNip));
        months.FieldByName("K1REGON").SetValue(Value(st.partnerRegon));
        months.Post();
        st.amountToPay = months.FieldByName("J62DOZAPL").AsFloat();
    }
    if (st.currentMonth < 12) {
        // The same key with the next month's two digits.
        const std::string next = st.currentRowKey.substr(0, st.currentRowKey.size() - std::min<std::size_t>(2, st.currentRowKey.size())) +
                                 Pit5MonthText(st.currentMonth + 1);
        if (months.Locate("FOLDNIPMC", {Value(next)})) {
            months.Edit();
        } else {
            months.Append();
            months.FieldByName("FOLDNIPMC").SetValue(Value(next));
            months.FieldByName("NRMC").SetValue(Value(std::int64_t(st.currentMonth + 1)));
        }
        // Closing sums become the next month's opening ones: E34UBSPROK 1000 and E34UBSPMC 200
        // make CALCE34ROK 1200, stored as the next row's E34UBSPROK. Only one row ahead is
        // written, so a correction to an early month reaches later ones as each following month is
        // saved in turn.
        months.FieldByName("K1UDZIAL").SetValue(Value(st.handOffShare));
        months.FieldByName("D32STRUB").SetValue(Value(strub));
        months.FieldByName("E34UBSPROK").SetValue(Value(e34));
        months.FieldByName("J46ZDRROK").SetValue(Value(zdr));
        months.FieldByName("J52ODPOCZR").SetValue(Value(zal));
        months.FieldByName("K1NIP").SetValue(Value(st.partnerNip));
        months.FieldByName("K1REGON").SetValue(Value(st.partnerRegon));
        months.Post();
    }
    months.Locate("FOLDNIPMC", {Value(st.currentRowKey)});
    months.EnableControls();
    // The warning does not change the result; the month still counts as saved.
    if (st.amountToPay <= 0)
        qz::core::ShowWarning("Uwaga !", "Podatek zerowy-DO ZAPŁATY.\r-Sprawdź ustawienia progów podatkowych.");
    return true;
}

Pit5CompanyTotals EvaluatePit5Formulas(const std::vector<Pit5FormulaRow>& rows,
                                       const std::vector<qz::core::AccountTurnover>& turnovers) {
    auto& c = qz::core::Ctx();
    Pit5CompanyTotals t;
    const qz::core::TurnoverLookup lookup = qz::core::SumByPrefix(turnovers);
    // The flag is shared through the context, so one left over from elsewhere would stop the loop
    // after its first formula. It is cleared again at the end, and callers learn of the error from
    // bracketError.
    c.FormulaError = false;
    for (const auto& r : rows) {
        if (r.formula.empty()) continue;
        const double v = qz::core::EvaluatePositionFormula(std::to_string(r.wiersz), r.formula, lookup);
        // The value is stored before the flag is tested, so after an error the totals can hold the
        // failing row's result; look at bracketError first.
        if (r.wiersz == 1) t.revenue = v;
        else if (r.wiersz == 2) t.costs = v;
        if (c.FormulaError) {
            t.bracketError = true;
            break;
        }
    }
    c.FormulaError = false;
    return t;
}

// Each share is rounded by itself, so shares need not add up to the whole: 33.333 percent of 1000
// is 333.33, and three such shares make 999.99.
double PartnerShareOf(double amount, double sharePercent) { return RoundAmount(-2, amount * sharePercent / 100); }

}  // namespace qz::taxfiles
