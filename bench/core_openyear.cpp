// Opening and saving a company year of 100,000 documents and 400,000 entries,
// beside reading the same rows through the bare table cursor.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "core/CompanyYear.h"
#include "core/DataModule.h"
#include "core/Startup.h"
#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "platform/db/Table.h"
#include "platform/os/Paths.h"
#include "platform/ui/MessagePort.h"

namespace {

using namespace qz::core;
using qz::db::Value;

struct Quiet : qz::ui::MessagePort {
    bool Show(qz::ui::MessageKind, const std::string&, const std::string&) override { return true; }
};

const std::string& Year() {
    static std::string year = [] {
        const std::string root = (std::filesystem::temp_directory_path() / "qz_bench_openyear").string();
        std::filesystem::remove_all(root);
        WorkingContext& c = Ctx();
        c.RqRootFolder = root + "/RQ/";
        c.SystemFolderName = "SYSTEM";
        c.CurrentCompanySymbol = "BENCH";
        c.CompanyDataPath = c.RqRootFolder + "BENCH";
        c.CurrentYear = 2019;
        c.CurrentYearText = "2019";
        c.CurrentMonthText = "03";
        c.TodayIso = "2019-11-15";
        const std::string y = YearFolder();
        qz::os::MakeFolders(y);
        qz::os::MakeFolders(c.CompanyDataPath + "/WSPOLNY");
        for (const TableDecl* t : TablesOfFolder(TableFolder::Year)) qz::db::Table::Create(y, t->def);
        qz::db::Table reg, noty;
        reg.Open(y, files::Register);
        noty.Open(y, files::Entries);
        reg.StartTransaction();
        noty.StartTransaction();
        for (int d = 1; d <= 100000; ++d) {
            char dowod[16];
            std::snprintf(dowod, sizeof dowod, "20-%02d-%05d", d % 12 + 1, d);
            reg.Append();
            reg.SetField("DOWOD", Value(dowod));
            reg.SetField("DATAD", Value(std::string("2019-") + (d % 12 + 1 < 10 ? "0" : "") + std::to_string(d % 12 + 1) + "-15"));
            reg.SetField("NRLPDATA", Value(d));
            reg.SetField("NRLP", Value(d));
            reg.Post();
            for (int e = 0; e < 4; ++e) {
                noty.Append();
                noty.SetField("IDNOTY", Value((d - 1) * 4 + e + 1));
                noty.SetField("DOWOD", Value(dowod));
                noty.SetField("KONTO1", Value(e % 2 ? "" : "402-01"));
                noty.SetField("KONTO2", Value(e % 2 ? "201-05" : ""));
                noty.SetField("KWOTA", Value(100.0 + e));
                noty.Post();
            }
        }
        reg.Commit();
        noty.Commit();
        return y;
    }();
    return year;
}

void BM_BareCursor(benchmark::State& state) {
    const std::string y = Year();
    for (auto _ : state) {
        long long n = 0;
        for (const char* f : {files::Register, files::Entries}) {
            qz::db::Table t;
            t.Open(y, f);
            t.ForEachRow([&](const std::vector<Value>& row) { n += static_cast<long long>(row.size()); });
        }
        benchmark::DoNotOptimize(n);
    }
}

void BM_OpenAndSaveYear(benchmark::State& state) {
    Year();
    Quiet quiet;
    qz::ui::MessagePortScope scope(quiet);
    MainWindowPort window;
    for (auto _ : state) {
        OpenCompanyYearData(window);
        TDM& dm = AppDataModule();
        dm.cdsNotyRejT.First();
        dm.cdsNotyRejT.Edit();
        dm.cdsNotyRejT.FieldByName("TEKST").SetAsString("zmiana");
        dm.cdsNotyRejT.Post();
        SaveCompanyYearData();
    }
}

}  // namespace

BENCHMARK(BM_BareCursor)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenAndSaveYear)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
