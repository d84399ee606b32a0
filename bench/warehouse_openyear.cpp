// Opening and saving a warehouse year of 100,000 documents and 400,000 lines
// (the headers filtered to a month, the lines as their detail, the mirrors written).
#include <benchmark/benchmark.h>

#include "MagBenchYear.h"

#include <filesystem>

#include "core/Startup.h"
#include "platform/db/Table.h"
#include "platform/os/Paths.h"
#include "platform/ui/MessagePort.h"
#include "warehouse/MagDataModule.h"
#include "warehouse/MagTyp.h"
#include "warehouse/WarehouseTables.h"
#include "warehouse/WarehouseYear.h"

namespace {

using namespace qz::warehouse;
using qz::db::Value;

struct Quiet : qz::ui::MessagePort {
    bool Show(qz::ui::MessageKind, const std::string&, const std::string&) override { return true; }
};

std::string Month(int d) { return (d % 12 + 1 < 10 ? "0" : "") + std::to_string(d % 12 + 1); }

const std::string& Year() {
    static std::string year = [] {
        const std::string y = MagBenchYear("qz_bench_mag_openyear");
        WarehouseContext& c = Mag();
        c.CurrentMonth = 3;
        c.CurrentMonthText = "03";
        c.TodayIso = "2019-11-15";
        qz::os::MakeFolders(CommonFolder());
        for (const auto& t : WarehouseTables())
            if (t.folder == TableFolder::Year) qz::db::Table::Create(y, t.def);
        qz::db::Table head, lines;
        head.Open(y, files::Headers);
        lines.Open(y, files::Lines);
        head.StartTransaction();
        lines.StartTransaction();
        for (int d = 1; d <= 100000; ++d) {
            char dowod[16];
            std::snprintf(dowod, sizeof dowod, "20-%s-%05d", Month(d).c_str(), d);
            head.Append();
            head.SetField("NRLP", Value(d));
            head.SetField("DOWOD", Value(dowod));
            head.SetField("DATAD", Value("2019-" + Month(d) + "-15"));
            head.SetField("NRLPDATA", Value(d));
            head.SetField("D1NETTO22", Value(400.0));
            head.Post();
            for (int e = 0; e < 4; ++e) {
                lines.Append();
                lines.SetField("IDNOTY", Value((d - 1) * 4 + e + 1));
                lines.SetField("DOWOD", Value(dowod));
                lines.SetField("LP", Value(e + 1));
                lines.SetField("SYMBTOW", Value("TOWAR" + std::to_string(e)));
                lines.SetField("ILOSC", Value(2.0));
                lines.SetField("CENA", Value(50.0));
                lines.SetField("STVAT", Value(23.0));
                lines.Post();
            }
        }
        head.Commit();
        lines.Commit();
        return y;
    }();
    return year;
}

void BM_OpenAndSaveWarehouseYear(benchmark::State& state) {
    Year();
    Quiet quiet;
    qz::ui::MessagePortScope scope(quiet);
    qz::core::MainWindowPort window;
    for (auto _ : state) {
        OpenWarehouseYearData(window);
        TdmMain& dm = AppDataModule();
        dm.cdsKPRnagT.First();
        dm.cdsKPRnagT.Edit();
        dm.cdsKPRnagT.FieldByName("TEKST").SetAsString("zmiana");
        dm.cdsKPRnagT.Post();
        SaveWarehouseYearData();
    }
}

}  // namespace

BENCHMARK(BM_OpenAndSaveWarehouseYear)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
