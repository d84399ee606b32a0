// The month's document list over a year of 100,000 documents: switching the
// settlement month (the register's filter, the list model and the grid rebuilt)
// and the quick search over the whole year (the grid's own row filter).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "core/DataModule.h"
#include "core/DocumentList.h"
#include "core/ListTools.h"
#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "platform/data/DataSetModel.h"
#include "platform/ui/Grid.h"

using namespace qz::core;
using qz::data::ClientDataSet;

namespace {

// With this count, the expression i * 12 in the fill peaks at 1,199,988, which fits an int; a
// count above about 178 million would overflow it.
constexpr int kDocuments = 100000;

struct Year {
    // Members are destroyed in reverse order, so the grid goes before the model it was given and
    // the model before this dataset. Keep the order of the three.
    ClientDataSet reg{"cdsNotyRejT"};
    std::unique_ptr<qz::data::DataSetModel> model;
    std::unique_ptr<qz::ui::GridModel> grid;

    Year() {
        reg.DefineFrom(TableLayout(files::Register));
        InstallRegisterCalcFields(reg);
        reg.CreateDataSet();
        reg.SetLogChanges(false);
        reg.DisableControls();
        static const char* groups[] = {"10", "20", "30", "40", "60", "70"};
        static const char* names[] = {"KOWALSKI", "NOWAK", "ORLEN", "BIURO", "ZIELIŃSKI", "ŻABKA"};
        char dowod[32], date[16], text[64], invoice[32];
        for (int i = 0; i < kDocuments; ++i) {
            // Rows come in month order, about 8,333 to a month: i = 8333 gives 99996 / 100000 = 0,
            // so month 1, and i = 8334 gives month 2. The last row, 99999, falls in month 12.
            const int month = 1 + i * 12 / kDocuments;
            // Days stop at 28, so that every date is valid in February too.
            const int day = 1 + i % 28;
            // The running i keeps each number unique: the first is "10-01-00000", the last
            // "40-12-99999".
            std::snprintf(dowod, sizeof dowod, "%s-%02d-%05d", groups[i % 6], month, i);
            std::snprintf(date, sizeof date, "2019-%02d-%02d", month, day);
            std::snprintf(text, sizeof text, "Dokument nr %d za towary i usługi", i);
            // Invoice numbers repeat, since only i % 5000 goes in: rows 0 and 5000 both get "FV
            // 0/01/2019".
            std::snprintf(invoice, sizeof invoice, "FV %d/%02d/2019", i % 5000, month);
            reg.Append();
            reg.FieldByName("NRLP").SetAsInteger(i + 1);
            reg.FieldByName("DOWOD").SetAsString(dowod);
            reg.FieldByName("DATAD").SetAsString(date);
            reg.FieldByName("DATAR").SetAsString(date);
            reg.FieldByName("NRLPDATA").SetAsInteger(i);
            // Every seventeenth row, starting with the first, gets 0.
            reg.FieldByName("KSIEGN").SetAsInteger(i % 17 ? 1 : 0);
            reg.FieldByName("KSIEG").SetAsString("+");
            reg.FieldByName("SUMAD").SetAsFloat(123.45 + i % 1000);
            reg.FieldByName("TEKST").SetAsString(text);
            reg.FieldByName("DSYMBOLKL").SetAsString(names[i % 6]);
            reg.FieldByName("DFAKTZ").SetAsString(invoice);
            reg.FieldByName("D1NETTO22").SetAsFloat(100.0 + i % 1000);
            reg.FieldByName("D1VAT22").SetAsFloat(23.0);
            reg.FieldByName("DSTRANSPOZ").SetAsString("000");
            reg.Post();
        }
        reg.EnableControls();
        reg.SetIndexFieldNames("NRLPDATA");
        // The model is attached only after the fill and the sort, so it sees none of the 100,000
        // appends.
        model = std::make_unique<qz::data::DataSetModel>(&reg);
        // The order matters: BM_SwitchSettlementMonth asks for a footer by position, and SUMNETTO
        // is column 10 counting from 0.
        model->SetColumns({"NRLPDATA", "KSIEGN", "DOWOD", "DATAD", "MCREJ", "SUMAD", "DSYMBOLKL", "DFAKTZ", "DATAR",
                           "TEKST", "SUMNETTO", "SUMVAT", "SUMBRUTTO"});
        grid = std::make_unique<qz::ui::GridModel>();
        grid->SetSource(model.get());

        auto& c = Ctx();
        c.CurrentYear = 2019;
        c.CurrentYearText = "2019";
        c.DataEventsEnabled = true;
        c.CurrentMonth = 1;
        c.CurrentMonthText = "01";
    }
};

// Built on the first call, which each benchmark makes before its timed loop. All of them share
// this one year, so a filter left on by one is still there for the next.
Year& TheYear() {
    static Year y;
    return y;
}

void BM_SwitchSettlementMonth(benchmark::State& state) {
    Year& y = TheYear();
    y.reg.SetFiltered(false);
    int month = 0;
    for (auto _ : state) {
        SwitchSettlementMonth(Ctx(), month, &y.reg);
        benchmark::DoNotOptimize(y.grid->rowCount());
        benchmark::DoNotOptimize(y.grid->FooterValue(10));  // the NETTO footer of the month
        // Steps of 5 through 0 to 11 (0, 5, 10, 3, 8, ...) reach all twelve values before one
        // repeats, so no switch asks for the month already shown.
        month = (month + 5) % 12;
    }
    state.counters["rows"] = y.grid->rowCount();
}
BENCHMARK(BM_SwitchSettlementMonth)->Unit(benchmark::kMillisecond);

void Search(benchmark::State& state, const char* typed) {
    Year& y = TheYear();
    y.reg.SetFiltered(false);  // the search box shows the whole year
    // The length passed is in bytes, not letters: "ZIELIŃ" counts 7 in UTF-8.
    const std::string text = SearchTextOf(typed, int(std::string(typed).size()));
    for (auto _ : state) {
        // Made inside the loop, so that preparing the search is timed along with the matching.
        DocumentSearch s(y.reg, text);
        y.grid->BeginFilterUpdate();
        // Grid rows count from 0, while Matches is given a number one higher.
        y.grid->SetRowFilter([&](int row) { return s.Matches(y.reg, row + 1); });
        y.grid->EndFilterUpdate();
        benchmark::DoNotOptimize(y.grid->rowCount());
    }
    state.counters["rows"] = y.grid->rowCount();
    // Takes the row filter off the shared grid, so that the next benchmark starts with all rows.
    y.grid->SetRowFilter({});
}

void BM_SearchDigits(benchmark::State& state) { Search(state, "12 03"); }
void BM_SearchWord(benchmark::State& state) { Search(state, "ZIELIŃ"); }
// No text in the fill contains this.
void BM_SearchNoMatch(benchmark::State& state) { Search(state, "QQQQ"); }
BENCHMARK(BM_SearchDigits)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchWord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchNoMatch)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
