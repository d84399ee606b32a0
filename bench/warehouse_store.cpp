// Storing one issue document and booking it, in warehouse years of two sizes:
// 5,000 documents and 20,000 lines, and 50,000 documents and 200,000 lines
// (2,000 goods at five prices; every third document an issue): the save from
// the form's document in hand, and the booked flag turned off and on from the
// list. Beside each, the store of its own unit alone (the same changes, with
// the layer rule of the stored tables), the measure the steps around it are
// held to: a save or a booking should cost a small multiple of it, whatever
// the size of the year.
//
// The store of 50 changed receipt lines at 20,000, 200,000 and 400,000 lines,
// of the last December documents and of the first receipts in the lines' key
// order: a store finds each changed row directly, so it costs what it changes
// (and the touched goods' own lines the layer rule reads), not the size of the
// year. The rounds turn the quantities up and down in turn: a round that raises
// the layers leaves the goods' other lines unread, one that lowers them reads
// them (from the lines' index that holds every field of a layer). And, at 100,000 lines, the goods' store that takes in 0 to 20,000 line
// changes left waiting by a failed save, as the goods analysis stores its
// figures after one.
#include <benchmark/benchmark.h>

#include "MagBenchYear.h"

#include <set>

#include "core/Startup.h"
#include "platform/db/Table.h"
#include "platform/os/Paths.h"
#include "platform/ui/MessagePort.h"
#include "warehouse/LayerStoreRule.h"
#include "warehouse/MagDataModule.h"
#include "warehouse/MagDocumentStock.h"
#include "warehouse/MagDocuments.h"
#include "warehouse/MagTyp.h"
#include "warehouse/WarehouseTables.h"
#include "warehouse/WarehouseYear.h"

namespace {

using namespace qz::warehouse;
using qz::data::ClientDataSet;
using qz::db::Value;

struct Quiet : qz::ui::MessagePort {
    bool Show(qz::ui::MessageKind, const std::string&, const std::string&) override { return true; }
};

constexpr const char* kIssue = "10-04-00003";

// The year of `documents` documents, made once per size and run in a folder of its own.
void PrepareYear(int documents) {
    static std::set<int> made;
    const std::string root = "qz_bench_mag_store_" + std::to_string(documents);
    const bool fresh = made.insert(documents).second;
    const std::string y = MagBenchYear(root.c_str(), !fresh);
    WarehouseContext& c = Mag();
    c.CurrentMonth = 4;
    c.CurrentMonthText = "04";
    c.TodayIso = "2019-11-15";
    qz::os::MakeFolders(CommonFolder());
    if (!fresh) return;
    for (const auto& t : WarehouseTables())
        if (t.folder == TableFolder::Year) qz::db::Table::Create(y, t.def);
    qz::db::Table head, lines, goods;
    head.Open(y, files::Headers);
    lines.Open(y, files::Lines);
    goods.Open(y, files::Goods);
    head.StartTransaction();
    lines.StartTransaction();
    for (int d = 1; d <= documents; ++d) {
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
        goods.Append();
        goods.SetField("SYMBOL", Value(MagBenchGoods(g)));
        goods.SetField("GRTOWUSL", Value("1"));
        goods.SetField("VAT", Value("23"));
        goods.SetField("STANP", Value(1000.0));
        goods.SetField("STANR", Value(0.0));
        goods.Post();
    }
    goods.Commit();
}

struct OpenedYear {
    Quiet quiet;
    qz::ui::MessagePortScope scope{quiet};
    qz::core::MainWindowPort window;
    explicit OpenedYear(int documents) {
        PrepareYear(documents);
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

// The issue opened for editing with its first line's quantity changed (1 and
// 2 in turn), so that each save stores a change its layers are judged on.
void OpenChanged(OpenedYear& y, int round) {
    y.InHand();
    TakeBackStock();
    auto lines = AppDataModule().cdsNotyM.CloneCursor();
    if (lines->Locate("DOWOD", {Value(kIssue)})) {
        lines->Edit();
        lines->FieldByName("ILOSC").SetAsFloat(round % 2 ? 2.0 : 1.0);
        lines->Post();
    }
}

void SaveIssue(benchmark::State& state) {
    DocumentEntry e{"15", "15-04-2019", "KL1", "F1", "", true, {}};
    if (!SaveDocument(e)) state.SkipWithError("the issue was not saved");
}

// The first save of an opened year also makes the rows of each document number
// (once per opening); one untimed save does it before the rounds.
void BM_IssueSave(benchmark::State& state) {
    OpenedYear y(static_cast<int>(state.range(0)));
    int round = 0;
    OpenChanged(y, round++);
    SaveIssue(state);
    for (auto _ : state) {
        state.PauseTiming();
        OpenChanged(y, round++);
        state.ResumeTiming();
        SaveIssue(state);
    }
}

// The first save after the year opens, which also makes the rows of each
// document number and header number it looks up (once per opening).
void BM_FirstIssueSave(benchmark::State& state) {
    OpenedYear y(static_cast<int>(state.range(0)));
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        AppDataModule().CloseYearData();
        OpenWarehouseYearData(y.window);
        OpenChanged(y, round++);
        state.ResumeTiming();
        SaveIssue(state);
    }
}

// The save's own unit: the document opened and changed, its stock booked and
// its header changed as the save changes them, then only the store is timed.
void BM_IssueSaveUnit(benchmark::State& state) {
    OpenedYear y(static_cast<int>(state.range(0)));
    TdmMain& dm = AppDataModule();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        OpenChanged(y, round++);
        BookDocumentStock();
        ClientDataSet& h = dm.cdsKPRnagT;
        h.Locate("DOWOD", {Value(kIssue)});
        h.Edit();
        h.FieldByName("DYSP").SetAsString(h.FieldByName("DYSP").AsString() == "00" ? "01" : "00");
        h.Post();
        state.ResumeTiming();
        if (StoreUnit({&dm.cdsKPRnagT, &dm.cdsNotyM, &dm.cdsKontaM, &dm.cdsKlienciT, &dm.cdsFakt_kontrahT}) !=
            StoreOutcome::Stored)
            state.SkipWithError("the unit was not stored");
    }
}

void BM_Booking(benchmark::State& state) {
    OpenedYear y(static_cast<int>(state.range(0)));
    // One untimed round first, as for the save.
    for (int i = 0; i < 2; ++i) {
        y.InHand();
        ToggleBooked();
    }
    for (auto _ : state) {
        y.InHand();
        if (ToggleBooked() != BookOutcome::Unbooked) state.SkipWithError("not unbooked");
        y.InHand();
        if (ToggleBooked() != BookOutcome::Booked) state.SkipWithError("not booked");
    }
}

// The booking's own units: the flag turned off and on, only the stores timed.
void BM_BookingUnit(benchmark::State& state) {
    OpenedYear y(static_cast<int>(state.range(0)));
    ClientDataSet& h = AppDataModule().cdsKPRnagT;
    for (auto _ : state) {
        for (int flag : {0, 1}) {
            state.PauseTiming();
            y.InHand();
            h.Edit();
            h.FieldByName("KSIEGN").SetAsInteger(flag);
            h.Post();
            state.ResumeTiming();
            if (StoreUnit({&h}) != StoreOutcome::Stored) state.SkipWithError("the flag was not stored");
        }
    }
}

// Receipt quantities turned between 3 and 4 on `count` lines from the current
// line of the lines' dataset on, forward or backward in its order.
int ChangeReceiptLines(ClientDataSet& l, int count, bool forward) {
    int changed = 0;
    while (changed < count && !(forward ? l.Eof() : l.Bof())) {
        if (l.FieldByName("DOWOD").AsString().rfind("20-", 0) == 0) {
            l.Edit();
            l.FieldByName("ILOSC").SetAsFloat(l.FieldByName("ILOSC").AsFloat() == 3.0 ? 4.0 : 3.0);
            l.Post();
            ++changed;
        }
        if (forward) l.Next();
        else l.Prior();
    }
    return changed;
}

// The store of 50 changed receipt lines: range(0) lines in the year, range(1) 1
// for the last December documents, 0 for the first receipts in key order.
void BM_ChangedLinesUnit(benchmark::State& state) {
    OpenedYear y(static_cast<int>(state.range(0) / 4));
    const bool late = state.range(1) != 0;
    ClientDataSet& l = AppDataModule().cdsNotyM;
    l.SetMasterSource(nullptr, "");
    for (auto _ : state) {
        state.PauseTiming();
        if (late) l.Last();
        else l.Locate("DOWOD", {Value(MagBenchDocument(1))});
        if (ChangeReceiptLines(l, 50, !late) != 50) {
            state.SkipWithError("fewer than 50 receipt lines");
            break;
        }
        state.ResumeTiming();
        if (StoreUnit({&l}) != StoreOutcome::Stored) {
            state.SkipWithError("the lines were not stored");
            break;
        }
    }
}

// The goods' store after a failed save of lines and goods left range(0)
// changed receipt lines waiting (at 100,000 lines): the unit takes them in with
// the goods' change.
void BM_StoreWithWaitingChanges(benchmark::State& state) {
    // The lines held by another program make the first store fail soon.
    qz::db::Table::SetBusyTimeout(50);
    OpenedYear y(25000);
    TdmMain& dm = AppDataModule();
    ClientDataSet& l = dm.cdsNotyM;
    ClientDataSet& g = dm.cdsKontaM;
    l.SetMasterSource(nullptr, "");
    const int waiting = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        l.First();
        if (ChangeReceiptLines(l, waiting, true) != waiting) {
            state.SkipWithError("too few receipt lines");
            break;
        }
        // A goods' figure changed as the save books it, and again as the analysis writes it.
        auto changeGoods = [&g] {
            g.SetFiltered(false);
            g.First();
            g.Edit();
            g.FieldByName("Mincena").SetAsFloat(g.FieldByName("Mincena").AsFloat() == 1.0 ? 2.0 : 1.0);
            g.Post();
        };
        if (waiting > 0) {
            changeGoods();
            qz::db::Table other;
            other.Open(YearFolder(), files::Lines);
            other.StartTransaction();
            const StoreOutcome held = StoreUnit({&l, &g});
            other.Rollback();
            if (held != StoreOutcome::Failed) {
                state.SkipWithError("the held lines were stored");
                break;
            }
        }
        changeGoods();
        state.ResumeTiming();
        if (StoreUnit({&g}) != StoreOutcome::Stored || l.ChangeCount() != 0) {
            state.SkipWithError("the waiting changes were not stored");
            break;
        }
    }
    qz::db::Table::SetBusyTimeout(10000);
}

}  // namespace

BENCHMARK(BM_ChangedLinesUnit)
    ->ArgNames({"lines", "late"})
    ->ArgsProduct({{20000, 200000, 400000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(16);
BENCHMARK(BM_StoreWithWaitingChanges)
    ->ArgName("waiting")
    ->Arg(0)
    ->Arg(500)
    ->Arg(2000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK(BM_IssueSave)->ArgName("documents")->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_FirstIssueSave)->ArgName("documents")->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_IssueSaveUnit)->ArgName("documents")->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Booking)->ArgName("documents")->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_BookingUnit)->ArgName("documents")->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_MAIN();
