// Storing one issue document and booking it, in a warehouse year of 100,000
// documents and 400,000 lines (2,000 goods at five prices; every third document
// an issue): the save from the form's document in hand, and the booked flag
// turned off and on from the list.
#include <benchmark/benchmark.h>

#include "MagBenchYear.h"

#include "core/Startup.h"
#include "platform/db/Table.h"
#include "platform/os/Paths.h"
#include "platform/ui/MessagePort.h"
#include "warehouse/MagDataModule.h"
#include "warehouse/MagDocumentStock.h"
#include "warehouse/MagDocuments.h"
#include "warehouse/MagTyp.h"
#include "warehouse/WarehouseTables.h"
#include "warehouse/WarehouseYear.h"

namespace {

using namespace qz::warehouse;
using qz::db::Value;

struct Quiet : qz::ui::MessagePort {
    bool Show(qz::ui::MessageKind, const std::string&, const std::string&) override { return true; }
};

constexpr const char* kIssue = "10-04-00003";

void PrepareYear() {
    static bool done = [] {
        const std::string y = MagBenchYear("qz_bench_mag_store");
        WarehouseContext& c = Mag();
        c.CurrentMonth = 4;
        c.CurrentMonthText = "04";
        c.TodayIso = "2019-11-15";
        qz::os::MakeFolders(CommonFolder());
        for (const auto& t : WarehouseTables())
            if (t.folder == TableFolder::Year) qz::db::Table::Create(y, t.def);
        qz::db::Table head, lines, goods;
        head.Open(y, files::Headers);
        lines.Open(y, files::Lines);
        goods.Open(y, files::Goods);
        head.StartTransaction();
        lines.StartTransaction();
        for (int d = 1; d <= 100000; ++d) {
            head.Append();
            head.SetField("NRLP", Value(d));
            head.SetField("DOWOD", Value(MagBenchDocument(d)));
            head.SetField("DATAD", Value("2019-04-15"));
            head.SetField("NRLPDATA", Value(d));
            head.SetField("KSIEGN", Value(1));
            head.SetField("WYB", Value("+"));
            head.Post();
            AppendMagBenchLines(lines, d, "2019-04-15");
        }
        head.Commit();
        lines.Commit();
        goods.StartTransaction();
        for (int g = 0; g < 2000; ++g) {
            char symbol[16];
            std::snprintf(symbol, sizeof symbol, "TOWAR%04d", g);
            goods.Append();
            goods.SetField("SYMBOL", Value(symbol));
            goods.SetField("GRTOWUSL", Value("1"));
            goods.SetField("VAT", Value("23"));
            goods.SetField("STANP", Value(1000.0));
            goods.SetField("STANR", Value(0.0));
            goods.Post();
        }
        goods.Commit();
        return true;
    }();
    (void)done;
}

struct OpenedYear {
    Quiet quiet;
    qz::ui::MessagePortScope scope{quiet};
    qz::core::MainWindowPort window;
    OpenedYear() {
        PrepareYear();
        WarehouseContext& c = Mag();
        c.DataYearText = "2019";
        c.DateOrderIsYmd = false;
        c.DateSeparator = "-";
        c.OperatorCode = "00";
        OpenWarehouseYearData(window);
    }
    ~OpenedYear() { AppDataModule().CloseYearData(); }
    void InHand() {
        WarehouseContext& c = Mag();
        AppDataModule().cdsKPRnagT.SetFiltered(false);
        AppDataModule().cdsKPRnagT.Locate("DOWOD", {Value(kIssue)});
        c.CurrentDocumentNumber = kIssue;
        c.DocumentGroupCode = 10;
        c.DocumentDate = "2019-04-15";
        c.DocumentVatDate = "2019-04-15";
        c.EditMode = true;
        c.NewDocument = false;
    }
};

void BM_IssueSave(benchmark::State& state) {
    OpenedYear y;
    for (auto _ : state) {
        y.InHand();
        TakeBackStock();
        DocumentEntry e{"15", "15-04-2019", "KL1", "F1", "", true, {}};
        if (!SaveDocument(e)) state.SkipWithError("the issue was not saved");
    }
}

void BM_Booking(benchmark::State& state) {
    OpenedYear y;
    for (auto _ : state) {
        y.InHand();
        if (ToggleBooked() != BookOutcome::Unbooked) state.SkipWithError("not unbooked");
        y.InHand();
        if (ToggleBooked() != BookOutcome::Booked) state.SkipWithError("not booked");
    }
}

}  // namespace

BENCHMARK(BM_IssueSave)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Booking)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_MAIN();
