/*
 * Produces the parameter row of a year and the income-tax scale row that goes with it. Both tables
 * are filled from the nearest source available, an older layout or, for the parameters, the
 * previous year, and from built-in defaults when there is none. Parameter rows start from
 * CommonParams, and each branch adds the fields whose treatment depends on the source. Rates and
 * scale amounts pass a range check on the way, and a refused value is replaced and reported
 * through the run. New tables are collected in a StagedTable and appear in the folder only with
 * Install, so an old source may be deleted only after that call.
 */
#include "companies/YearParams.h"

#include "companies/YearPrepTables.h"
#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "shared/SettingsLimits.h"

namespace qz::companies {

namespace cf = qz::core::files;
using qz::db::Table;

namespace {

const char* const kPrefixes[] = {"KTOZAK", "KTOSRTRW", "KTOODBIOR", "KTODOST", "PKASA",
                                 "PBANK",  "PZVAT",    "PSVAT",     "PKTO490"};
// These fields go through the range check of Carried; the account prefixes above are copied as
// they are.
const char* const kRates[] = {"STVAT22", "STVAT07", "STVAT05", "STVAT03", "STCIT", "ROZLNALICZ"};

// A value of a source row as the settings may hold it: one out of its field's
// range is named to the operator and not carried, the field taking `instead`.
Value Carried(PrepRun& run, const std::string& table, const std::string& field, const Value& value,
              const Value& instead) {
    // An empty result means the value may be kept; otherwise it holds the message for the
    // operator.
    const auto refused = qz::shared::ValueNotCarried(table, field, value, instead);
    if (!refused) return value;
    run.Notice(*refused);
    return instead;
}

// The fields every conversion, carry-over and widening copies: the four rates,
// STCIT, ROZLNALICZ and the nine account prefixes; the zero and exempt columns 0.
// A rate out of range keeps the year's default instead.
FieldValues CommonParams(PrepRun& run, const MemTable& src, std::size_t r) {
    const std::string& yearText = run.f.yearText;
    const FieldValues defaults = DefaultYearParams(run.f.year, yearText);
    // Looks a field up by name in the default row. For 2019 a refused STVAT22 becomes 23.0. Every
    // name in kRates must therefore also stand in DefaultYearParams, or the replacement would be
    // an empty value.
    auto fallback = [&](const std::string& field) {
        for (const auto& [name, value] : defaults)
            if (name == field) return Value(value);
        return Value();
    };
    // ROK is the year being prepared, not the one in the source row, so a row carried from 2018
    // into 2019 is keyed "2019".
    FieldValues v{{"ROK", yearText}};
    for (const char* f : kRates) v.emplace_back(f, Carried(run, src.FileName(), f, src.Get(r, f), fallback(f)));
    for (const char* f : kPrefixes) v.emplace_back(f, src.Get(r, f));
    v.emplace_back("STVAT00", 0.0);
    v.emplace_back("STVATZW", 0.0);
    return v;
}

// Widens a parameter table of the layout without NrRejMc (22 fields or fewer).
void WidenParams(PrepRun& run) {
    // Reading, converting and installing share one handler, so a failure in any of them is
    // reported as a failed widening of this table.
    try {
        // The old rows are taken into memory first, because the widened table is installed under
        // the same name in the same folder.
        MemTable old = MemTable::Read(run.f.yearFolder, cf::YearParams);
        StagedTable t(run.f.yearFolder, Layout(cf::YearParams));
        for (std::size_t r = 0; r < old.Size(); ++r) {
            FieldValues v = CommonParams(run, old, r);
            for (const char* f : {"VATKWART", "MaskaKont", "CITPIT"}) v.emplace_back(f, old.Get(r, f));
            // Keeps the month and day but puts them in the folder's year: in 2019, "2018-07-01"
            // becomes "2019-07-01".
            v.emplace_back("DataBO", run.f.yearText + MonthDayPart(Text(old.Get(r, "DataBO"))));
            // Rows widened from this layout get "1", while those converted from Param7a.db get
            // "0".
            v.emplace_back("NrRejMc", "1");
            t.Append(v);
        }
        t.Install(run, cf::YearParams);
    } catch (const std::exception& e) {
        throw StepFailed("Uwaga !", WideningMessage(e.what(), cf::YearParams));
    }
}

}  // namespace

std::string MonthDayPart(const std::string& dataBO) {
    std::string part = Chars(dataBO, 5, 10);
    // The shape is tested by the length and the places of the two dashes: in "-07-01" they stand
    // at 0 and 3. An empty date fails on its length.
    if (part.size() != 6 || part[0] != '-' || part[3] != '-') return "-01-01";
    return part;
}

FieldValues DefaultYearParams(int year, const std::string& yearText) {
    // The column names stay fixed while their contents change: STVAT22 holds 22 for 2010 and 23
    // for 2011, STVAT05 holds 6 and then 7. Code reading a rate must take the value, not the
    // number in the name.
    const bool old = year <= 2010;
    return {{"ROK", yearText},
            {"STVAT22", old ? 22.0 : 23.0},
            {"STVAT07", old ? 7.0 : 8.0},
            {"STVAT05", old ? 6.0 : 7.0},
            {"STVAT03", old ? 3.0 : 5.0},
            {"STVAT00", 0.0},
            {"STVATZW", 0.0},
            {"STCIT", 19.0},
            {"ROZLNALICZ", 100.0},
            {"KTOZAK", "300"},
            {"KTOSRTRW", "010"},
            {"KTOODBIOR", "200"},
            {"KTODOST", "201"},
            {"PKASA", "100"},
            {"PBANK", "130"},
            {"PZVAT", "223"},
            {"PSVAT", "224"},
            {"PKTO490", "490"},
            {"VATKWART", 0},
            {"CITPIT", "0"},
            {"DataBO", yearText + "-01-01"},
            {"MaskaKont", 0},
            {"NrRejMc", "1"}};
}

TaxScaleRow TaxScaleFor(int year) {
    TaxScaleRow s;
    // The rates and the amounts below are chosen separately. For 2006 this gives 19/30/40 and
    // leaves the three optional amounts empty; for 2009 it gives 18/32/32 together with amounts.
    if (year <= 2008) {
        s.proc1 = 19, s.proc2 = 30, s.proc3 = 40;
    } else {
        s.proc1 = 18, s.proc2 = 32, s.proc3 = 32;
    }
    if (year == 2007) {
        s.prog1 = 43405, s.prog2 = 85528, s.reducingAmount = 572.54;
    } else if (year >= 2008 && year <= qz::core::BuildYear) {
        s.prog1 = 85528, s.prog2 = 999999, s.reducingAmount = 556.02;
    }
    return s;
}

// Step 1: Paramqz.db.
void PrepareYearParams(PrepRun& run) {
    const auto& f = run.f;
    if (Table::Exists(f.yearFolder, cf::YearParams)) {
        Table t;
        t.Open(f.yearFolder, cf::YearParams);
        // Both conditions must hold: a table without NrRejMc but with more than 22 fields is left
        // as it is.
        const bool old = t.FieldIndex("NrRejMc") < 0 && t.FieldCount() <= 22;
        // Closed before widening, which replaces this very file.
        t.Close();
        if (old) WidenParams(run);
        return;
    }

    StagedTable t(f.yearFolder, Layout(cf::YearParams));
    // VATKWART and CITPIT are taken from a source row only for years after 2006; for earlier years
    // the new row does not set them.
    const bool after2006 = f.year > 2006;
    // An old table in the year's own folder comes before the previous year, since it already holds
    // this year's settings.
    if (Table::Exists(f.yearFolder, "Param7a.db")) {
        MemTable old = MemTable::Read(f.yearFolder, "Param7a.db");
        for (std::size_t r = 0; r < old.Size(); ++r) {
            FieldValues v = CommonParams(run, old, r);
            if (after2006) {
                v.emplace_back("VATKWART", old.Get(r, "VATKWART"));
                v.emplace_back("CITPIT", old.Get(r, "CITPIT"));
            }
            v.emplace_back("DataBO", f.yearText + "-01-01");
            v.emplace_back("MaskaKont", 0);
            v.emplace_back("NrRejMc", "0");
            t.Append(v);
        }
        t.Install(run, "Param7a.db");
        // Deleted only once the new table is installed. If Install throws, Param7a.db is still
        // there for the next preparation to convert.
        DeleteOldTable(run, f.yearFolder, "Param7a.db");
        return;
    }

    const std::string& previous = run.PreviousYear();
    const bool fromCurrent = Table::Exists(previous, cf::YearParams);
    if (fromCurrent || Table::Exists(previous, "Param7a.db")) {
        // When the previous year has both tables, the one in the current layout wins, as it also
        // knows MaskaKont, the opening date and the numbering. The source stays in its folder, for
        // it still belongs to that year.
        const std::string source = fromCurrent ? cf::YearParams : "Param7a.db";
        MemTable src = MemTable::Read(previous, source);
        for (std::size_t r = 0; r < src.Size(); ++r) {
            FieldValues v = CommonParams(run, src, r);
            if (after2006) {
                v.emplace_back("VATKWART", src.Get(r, "VATKWART"));
                v.emplace_back("CITPIT", src.Get(r, "CITPIT"));
            }
            if (fromCurrent) {
                // A fiscal year starting in July goes on starting in July: "2018-07-01" carried
                // into 2019 gives "2019-07-01".
                v.emplace_back("DataBO", f.yearText + MonthDayPart(Text(src.Get(r, "DataBO"))));
                v.emplace_back("MaskaKont", src.Get(r, "MaskaKont"));
                // Numbering per month carries over from 2019 on; before, a year numbers through.
                v.emplace_back("NrRejMc", f.year >= 2019 ? src.Get(r, "NrRejMc") : Value("0"));
            } else {
                v.emplace_back("DataBO", f.yearText + "-01-01");
                v.emplace_back("MaskaKont", 0);
                // The old layout knows no numbering per month: the year numbers through.
                v.emplace_back("NrRejMc", "0");
            }
            t.Append(v);
        }
        t.Install(run, source);
        return;
    }

    // Reached when neither this folder nor the previous year's has a table to start from.
    t.Append(DefaultYearParams(f.year, f.yearText));
    t.Install(run);
}

namespace {

const char* const kScaleNumbers[] = {"PROC1", "PROC2", "PROC3", "PROG1", "PROG2", "ULGAPOD12X"};

// What a scale row of `yearText` holds in place of a value it may not hold: the
// scale the preparation gives that year, or nothing where it gives none.
Value ScaleDefault(const std::string& yearText, const std::string& field) {
    // Reads the year digit by digit: "2019" runs through 2, 20, 201 and 2019. Text with any other
    // character has no scale, so its refused values are emptied.
    int year = 0;
    for (char ch : yearText) {
        if (ch < '0' || ch > '9') return Value();
        year = year * 10 + (ch - '0');
    }
    const TaxScaleRow s = TaxScaleFor(year);
    if (field == "PROC1") return s.proc1;
    if (field == "PROC2") return s.proc2;
    if (field == "PROC3") return s.proc3;
    // The rates were answered above, which leaves the optional amounts; the last case stands for
    // ULGAPOD12X. For "2006" they are unset and the field is emptied.
    const std::optional<double>& amount = field == "PROG1" ? s.prog1 : field == "PROG2" ? s.prog2 : s.reducingAmount;
    return amount ? Value(*amount) : Value();
}

}  // namespace

std::vector<std::string> EnsureTaxScaleKinds(const std::string& paramFolder) {
    std::vector<std::string> notices;
    try {
        // A file written before the settings kept their limits may hold a value
        // none of its roads takes now (one beyond what an amount field holds, say):
        // each is named and replaced before the kinds are given.
        Table t;
        t.Open(paramFolder, files::TaxScale);
        for (t.First(); !t.Eof(); t.Next()) {
            const std::string yearText = t.FieldByName("ROK").AsString();
            for (const char* n : kScaleNumbers) {
                const Value instead = ScaleDefault(yearText, n);
                // Each row is judged with the scale of its own ROK, so a refused rate of a 2008
                // row is not replaced by one of a later year.
                const auto refused = qz::shared::ValueNotCarried(files::TaxScale, n, t.FieldByName(n), instead);
                if (!refused) continue;
                notices.push_back(*refused);
                t.Edit();
                t.SetField(n, instead);
                t.Post();
            }
        }
        t.Close();
        // Runs after the loop, when values outside the limits have been replaced, and after Close,
        // so that the table is not open here while its field kinds are changed.
        Table::EnsureFieldKinds(paramFolder, files::TaxScale, Layout(files::TaxScale));
    } catch (const std::exception&) {
    }
    // An exception above does not stop the preparation: the messages gathered until then are
    // returned and the caller goes on.
    return notices;
}

// Step 12: Skalapodqz.db, shared by every company of the data root.
void PrepareTaxScale(PrepRun& run) {
    // Works in two parts: first the shared file is checked or built, then the row of the prepared
    // year is added if it is missing. The second part runs in either case, as even a converted
    // file may lack this year.
    const auto& f = run.f;
    if (Table::Exists(f.param, files::TaxScale)) {
        for (const std::string& notice : EnsureTaxScaleKinds(f.param)) run.Notice(notice);
    } else {
        StagedTable t(f.param, Layout(files::TaxScale));
        const bool convert = Table::Exists(f.param, "Skalapod.db");
        if (convert) {
            MemTable old = MemTable::Read(f.param, "Skalapod.db");
            for (std::size_t r = 0; r < old.Size(); ++r) {
                const Value yearText = old.Get(r, "ROK");
                FieldValues v{{"ROK", yearText}};
                for (const char* n : kScaleNumbers)
                    v.emplace_back(n, Carried(run, "Skalapod.db", n, old.Get(r, n), ScaleDefault(Text(yearText), n)));
                t.Append(v);
            }
        }
        // The source name is left empty when nothing was converted; the table is then installed
        // without rows and gets its first one below.
        t.Install(run, convert ? "Skalapod.db" : "");
        if (convert) DeleteOldTable(run, f.param, "Skalapod.db");
    }
    try {
        Table t;
        t.Open(f.param, files::TaxScale);
        // An existing row is left untouched, so a scale the operators have changed survives later
        // preparations.
        if (!t.FindKey({Value(f.yearText)})) {
            TaxScaleRow s = TaxScaleFor(f.year);
            t.Append();
            t.SetField("ROK", f.yearText);
            t.SetField("PROC1", s.proc1);
            t.SetField("PROC2", s.proc2);
            t.SetField("PROC3", s.proc3);
            // An unset amount is not written. For 2006 the new row holds just ROK and the three
            // rates.
            if (s.prog1) t.SetField("PROG1", *s.prog1);
            if (s.prog2) t.SetField("PROG2", *s.prog2);
            if (s.reducingAmount) t.SetField("ULGAPOD12X", *s.reducingAmount);
            t.Post();
        }
        t.Close();
    } catch (const std::exception& e) {
        throw StepFailed("Uwaga !", WritingMessage(e.what(), files::TaxScale));
    }
}

}  // namespace qz::companies
