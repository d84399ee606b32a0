// Client datasets on a year of 100,000 register rows and 400,000 entries: loading
// from the tables (against a bare sqlite3 step loop over the same files), applying
// 10,000 edits, saving both as XML packets (against a single write of the same
// bytes; and again unchanged, when the copies stay as they are), loading them back,
// and sorting by a two-field index. Appending rows to a dataset grows linearly.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include <malloc.h>
#include <unistd.h>

#include "platform/data/ClientDataSet.h"
#include "platform/db/Table.h"

namespace db = qz::db;
using qz::data::ClientDataSet;

namespace {

constexpr int kRegister = 100000;
constexpr int kEntries = 400000;

db::TableDef RegisterDef() {
    db::TableDef d;
    d.fileName = "Rejestrqz.db";
    d.fields = {db::I("NRLP"), db::A("DOWOD", 15), db::A("KSIEG", 1), db::N("SUMAD"), db::A("DATAD", 10),
                db::A("TEKST", 60), db::A("DATAR", 10), db::A("DATAZ", 10), db::A("DATAU", 10), db::A("DFAKTZ", 25),
                db::A("DYSP", 2), db::A("DSYMBOLKL", 14)};
    for (const char* n : {"D1NETTO22", "D1NETTO07", "D1NETTO05", "D1NETTO03", "D1NETTO00", "D1NETTOZW", "D1VAT22",
                          "D1VAT07", "D1VAT05", "D1VAT03"})
        d.fields.push_back(db::N(n));
    d.fields.push_back(db::A("DSTRANSPOZ", 4));
    for (const char* n : {"DSPOZOSN", "DSPOZOSV", "DZZAKZWOL", "DZWYLZW", "DZWYLOPN", "DZWYLOPV", "DZOPZWN", "DZOPZWV",
                          "DZPODNALWS", "DZPODNALSK", "DZPODNALKO", "DZPROPORCW", "DZPROPORCS"})
        d.fields.push_back(db::N(n));
    d.fields.push_back(db::A("DZTYP", 1));
    d.fields.push_back(db::S("KSIEGN"));
    d.fields.push_back(db::I("NRLPDATA"));
    d.fields.push_back(db::I("TRANSR"));
    d.primaryKey = {"NRLP"};
    d.indexes = {{"LSTDOWX", {"DOWOD"}, true, false, false}};
    return d;
}

db::TableDef EntriesDef() {
    db::TableDef d;
    d.fileName = "Notyqz.db";
    d.fields = {db::I("IDNOTY"), db::A("DOWOD", 15), db::I("LP"), db::A("DATA", 10), db::A("KONTO1", 20),
                db::A("KONTO2", 20), db::N("KWOTA"), db::A("OPIS", 80), db::A("ROZRACH", 1), db::I("NRTRANS")};
    d.primaryKey = {"IDNOTY"};
    d.indexes = {{"DOWODX", {"DOWOD"}, false, true, false}};
    return d;
}

std::string Dowod(int i) {
    char b[32];
    std::snprintf(b, sizeof b, "%02d%02d%05d", 10 + i % 20, 1 + i % 12, i);
    return b;
}
std::string Date(int i) {
    char b[16];
    std::snprintf(b, sizeof b, "2019-%02d-%02d", 1 + i % 12, 1 + (i / 12) % 28);
    return b;
}

struct Year {
    std::string folder;
    Year() {
        folder = (std::filesystem::temp_directory_path() / "qzbench-data").string();
        // Made once and kept for later runs.
        if (std::filesystem::exists(folder + "/bench-ready")) return;
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        auto rd = RegisterDef();
        db::Table::Create(folder, rd);
        db::Table::Create(folder, EntriesDef());
        db::Table t;
        t.Open(folder, "Rejestrqz.db");
        t.StartTransaction();
        for (int i = 0; i < kRegister; ++i) {
            t.Append();
            t.SetField(0, i + 1);
            t.SetField(1, Dowod(i));
            t.SetField(2, "+");
            t.SetField(3, 100.0 + i * 0.01);
            t.SetField(4, Date(i));
            t.SetField(5, "Faktura zakupu materiałów biurowych nr " + std::to_string(i));
            t.SetField(6, Date(i));
            t.SetField(9, "FV/" + std::to_string(i) + "/2019");
            t.SetField(10, "AD");
            t.SetField(11, "KL" + std::to_string(i % 500));
            for (int k = 12; k < 22; ++k) t.SetField(k, (k % 3) ? 0.0 : 81.3);
            t.SetField(22, "000");
            t.SetField(37, 1);
            t.SetField(38, i + 1);
            t.SetField(39, 1);
            t.Post();
        }
        t.Commit();
        t.Close();
        t.Open(folder, "Notyqz.db");
        t.StartTransaction();
        for (int i = 0; i < kEntries; ++i) {
            t.Append();
            t.SetField(0, i + 1);
            t.SetField(1, Dowod(i / 4));
            t.SetField(2, i % 4 + 1);
            t.SetField(3, Date(i / 4));
            t.SetField(4, (i % 2) ? "" : "401-01");
            t.SetField(5, (i % 2) ? "201-" + std::to_string(i % 300) : "");
            t.SetField(6, 25.0 + (i % 100));
            t.SetField(7, "Opis księgowania " + std::to_string(i));
            t.SetField(9, i % 7);
            t.Post();
        }
        t.Commit();
        std::FILE* f = std::fopen((folder + "/bench-ready").c_str(), "w");
        if (f) std::fclose(f);
    }
};

Year& TheYear() {
    static Year y;
    return y;
}

// Every column of every row of both tables with sqlite3 alone: the floor for a load.
void BM_BareSqliteStep(benchmark::State& st) {
    auto& y = TheYear();
    for (auto _ : st) {
        long long sum = 0;
        for (const char* name : {"Rejestrqz", "Notyqz"}) {
            sqlite3* db = nullptr;
            sqlite3_open_v2((y.folder + "/" + name + ".db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
            sqlite3_stmt* s = nullptr;
            sqlite3_prepare_v2(db, (std::string("SELECT * FROM ") + name).c_str(), -1, &s, nullptr);
            const int n = sqlite3_column_count(s);
            while (sqlite3_step(s) == SQLITE_ROW) {
                for (int i = 0; i < n; ++i) {
                    switch (sqlite3_column_type(s, i)) {
                    case SQLITE_INTEGER: sum += sqlite3_column_int64(s, i); break;
                    case SQLITE_FLOAT: sum += static_cast<long long>(sqlite3_column_double(s, i)); break;
                    case SQLITE_TEXT: sum += sqlite3_column_bytes(s, i) + *sqlite3_column_text(s, i); break;
                    default: break;
                    }
                }
            }
            sqlite3_finalize(s);
            sqlite3_close(db);
        }
        benchmark::DoNotOptimize(sum);
    }
}

// Range 1: the texts judged against the store rule as they are read, as the
// year's opening reads these two tables.
void BM_LoadBothFromTables(benchmark::State& st) {
    auto& y = TheYear();
    for (auto _ : st) {
        db::Table r, n;
        r.Open(y.folder, "Rejestrqz.db");
        n.Open(y.folder, "Notyqz.db");
        ClientDataSet a, b;
        a.SetTable(&r);
        b.SetTable(&n);
        a.SetBlankTextsAsRead(st.range(0) == 1);
        b.SetBlankTextsAsRead(st.range(0) == 1);
        a.Open();
        b.Open();
        benchmark::DoNotOptimize(a.RecordCount() + b.RecordCount());
    }
}

void BM_Apply10000Edits(benchmark::State& st) {
    auto& y = TheYear();
    int round = 0;
    for (auto _ : st) {
        st.PauseTiming();
        db::Table r;
        r.Open(y.folder, "Rejestrqz.db");
        ClientDataSet a;
        a.SetTable(&r);
        a.Open();
        st.ResumeTiming();
        ++round;
        a.First();
        for (int i = 0; i < 10000; ++i) {
            a.Edit();
            a.FieldByName("TEKST").SetValue("Zmiana " + std::to_string(round) + "/" + std::to_string(i));
            a.FieldByName("SUMAD").SetValue(1.0 * i + round);
            a.Post();
            a.MoveBy(9);
        }
        auto res = a.ApplyUpdates(-1);
        if (!res.Ok()) st.SkipWithError(res.errors[0].message.c_str());
    }
}

struct Loaded {
    db::Table r, n;
    ClientDataSet a, b;
    Loaded() {
        auto& y = TheYear();
        r.Open(y.folder, "Rejestrqz.db");
        n.Open(y.folder, "Notyqz.db");
        a.SetTable(&r);
        b.SetTable(&n);
        a.Open();
        b.Open();
    }
};

Loaded& TheLoaded() {
    static Loaded l;
    return l;
}

// One row of each changed before every save (untimed), so that both copies are
// written whole.
void BM_SaveBothAsXml(benchmark::State& st) {
    auto& l = TheLoaded();
    auto& y = TheYear();
    std::size_t bytes = 0;
    static int edits = 0;
    for (auto _ : st) {
        st.PauseTiming();
        ++edits;
        for (ClientDataSet* ds : {&l.a, &l.b}) {
            ds->First();
            ds->Edit();
            ds->FieldByName("DOWOD").SetAsString("Z" + std::to_string(edits));
            ds->Post();
            ds->MergeChangeLog();
        }
        st.ResumeTiming();
        l.a.SaveToFile(y.folder + "/cdsNotyRejT.xml");
        l.b.SaveToFile(y.folder + "/cdsNotyT.xml");
        bytes = std::filesystem::file_size(y.folder + "/cdsNotyRejT.xml") + std::filesystem::file_size(y.folder + "/cdsNotyT.xml");
    }
    st.counters["MB"] = double(bytes) / 1e6;
}

// Saved again with nothing changed: the copies already hold these rows and stay.
void BM_SaveBothAsXmlUnchanged(benchmark::State& st) {
    auto& l = TheLoaded();
    auto& y = TheYear();
    l.a.SaveToFile(y.folder + "/cdsNotyRejT.xml");
    l.b.SaveToFile(y.folder + "/cdsNotyT.xml");
    for (auto _ : st) {
        l.a.SaveToFile(y.folder + "/cdsNotyRejT.xml");
        l.b.SaveToFile(y.folder + "/cdsNotyT.xml");
    }
}

// The packets formatted in memory, no file.
void BM_FormatBothAsXml(benchmark::State& st) {
    auto& l = TheLoaded();
    for (auto _ : st) benchmark::DoNotOptimize(l.a.SaveToString().size() + l.b.SaveToString().size());
}

// The same bytes in a single write each: the floor for saving.
void BM_SingleWriteSameBytes(benchmark::State& st) {
    auto& l = TheLoaded();
    auto& y = TheYear();
    std::string x1 = l.a.SaveToString(), x2 = l.b.SaveToString();
    for (auto _ : st) {
        for (auto* p : {&x1, &x2}) {
            std::FILE* f = std::fopen((y.folder + "/plain.xml").c_str(), "wb");
            std::fwrite(p->data(), 1, p->size(), f);
            std::fclose(f);
        }
    }
}

// The same bytes in a single write each, synced to the disk and renamed into place
// as the save does with its copies: the floor for a save that survives a power cut.
void BM_SingleDurableWriteSameBytes(benchmark::State& st) {
    auto& l = TheLoaded();
    auto& y = TheYear();
    std::string x1 = l.a.SaveToString(), x2 = l.b.SaveToString();
    for (auto _ : st) {
        for (auto* p : {&x1, &x2}) {
            const std::string tmp = y.folder + "/plain.xml.tmp";
            std::FILE* f = std::fopen(tmp.c_str(), "wb");
            std::fwrite(p->data(), 1, p->size(), f);
            std::fflush(f);
            ::fsync(::fileno(f));
            std::fclose(f);
            std::rename(tmp.c_str(), (y.folder + "/plain.xml").c_str());
        }
    }
}

void BM_LoadBothFromXml(benchmark::State& st) {
    auto& y = TheYear();
    TheLoaded().a.SaveToFile(y.folder + "/cdsNotyRejT.xml");
    TheLoaded().b.SaveToFile(y.folder + "/cdsNotyT.xml");
    for (auto _ : st) {
        ClientDataSet a, b;
        a.LoadFromFile(y.folder + "/cdsNotyRejT.xml");
        b.LoadFromFile(y.folder + "/cdsNotyT.xml");
        benchmark::DoNotOptimize(a.RecordCount() + b.RecordCount());
    }
}

void BM_SortByTwoFieldIndex(benchmark::State& st) {
    auto& l = TheLoaded();
    for (auto _ : st) {
        l.a.SetIndexFieldNames("Datad;Dowod");
        l.b.SetIndexFieldNames("KONTO2;KWOTA");
        benchmark::DoNotOptimize(l.a.RecordCount() + l.b.RecordCount());
        st.PauseTiming();
        l.a.SetIndexFieldNames("");
        l.b.SetIndexFieldNames("");
        st.ResumeTiming();
    }
}

// Rows appended one by one to a fresh dataset shaped like a check grid (an
// auto-increment, integers, texts and amounts); `index` orders it by the number
// each row gets, so that every row sorts last. Returns the processor seconds (the
// machine may be busy with other work) that the first `window` rows took and that
// the last `window` rows took.
std::pair<double, double> AppendRows(int rows, int window, bool index) {
    using qz::data::DataType;
    ClientDataSet ds;
    ds.AddField("ID", DataType::AutoInc);
    ds.AddField("Grupa", DataType::Integer);
    ds.AddField("Lp", DataType::Integer);
    ds.AddField("KodKonta", DataType::String, 20);
    ds.AddField("OpisKonta", DataType::String, 80);
    ds.AddField("Wn", DataType::Float);
    ds.AddField("Ma", DataType::Float);
    ds.CreateDataSet();
    if (index) ds.SetIndexFieldNames("Lp");
    auto& grupa = ds.FieldByName("Grupa");
    auto& lp = ds.FieldByName("Lp");
    auto& konto = ds.FieldByName("KodKonta");
    auto& opis = ds.FieldByName("OpisKonta");
    auto& wn = ds.FieldByName("Wn");
    auto& ma = ds.FieldByName("Ma");
    double first = 0, last = 0;
    std::clock_t t0 = std::clock();
    for (int i = 0; i < rows; ++i) {
        if (i == rows - window) t0 = std::clock();
        ds.Append();
        grupa.SetAsInteger(i % 3);
        lp.SetAsInteger(i);
        konto.SetAsString("201-" + std::to_string(i % 2000));
        opis.SetAsString("Konto rozrachunkowe");
        wn.SetAsFloat(i * 0.01);
        ma.SetAsFloat(0.0);
        ds.Post();
        if (i == window - 1) first = double(std::clock() - t0) / CLOCKS_PER_SEC;
    }
    last = double(std::clock() - t0) / CLOCKS_PER_SEC;
    if (ds.RecordCount() != rows) std::fprintf(stderr, "append lost rows\n");
    return {first, last};
}

// The time a row takes to append when the dataset holds 25,000 rows (the first
// 25,000 of a fill) and when it holds 400,000 (the last 25,000 of a fill of
// 400,000), the best of three fills; their ratio beside its limit: appending is
// linear when the ratio stays within 1.5.
void BM_AppendRowsLinear(benchmark::State& st) {
    const bool index = st.range(0) != 0;
    constexpr int kWindow = 25000;
    double small = 1e9, large = 1e9;
    for (auto _ : st) {
        for (int i = 0; i < 3; ++i) {
            // The memory of earlier fills goes back to the system, so that the first
            // rows meet fresh pages as the last ones do.
            ::malloc_trim(0);
            const auto [first, last] = AppendRows(400000, kWindow, index);
            small = std::min(small, first / kWindow);
            large = std::min(large, last / kWindow);
        }
    }
    st.counters["us_row_at_25k"] = small * 1e6;
    st.counters["us_row_at_400k"] = large * 1e6;
    st.counters["ratio"] = large / small;
    st.counters["limit"] = 1.5;
    if (large / small > 1.5) {
        std::fprintf(stderr, "append: %.2f us a row at 25,000, %.2f at 400,000\n", small * 1e6, large * 1e6);
        st.SkipWithError("appending grows faster than linearly");
    }
}

}  // namespace

BENCHMARK(BM_BareSqliteStep)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadBothFromTables)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Apply10000Edits)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_SaveBothAsXml)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SaveBothAsXmlUnchanged)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FormatBothAsXml)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SingleWriteSameBytes)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SingleDurableWriteSameBytes)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadBothFromXml)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SortByTwoFieldIndex)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AppendRowsLinear)->ArgName("index")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
