#pragma once
// The warehouse year the benchmarks work in: a fresh company BENCH, year 2019,
// under the temporary folder `rootName`; returns the year folder, made. With
// `keep`, a year made before (marked "bench-ready") stays as it is.
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/db/Table.h"
#include "platform/db/Value.h"
#include "platform/os/Paths.h"
#include "warehouse/MagTyp.h"

inline std::string MagBenchYear(const char* rootName, bool keep = false) {
    const std::string root = (std::filesystem::temp_directory_path() / rootName).string();
    if (!keep) std::filesystem::remove_all(root);
    qz::warehouse::WarehouseContext& c = qz::warehouse::Mag();
    c.MagRootFolder = root + "/MAG/";
    c.SystemFolderName = "SYSTEM";
    c.CurrentCompanySymbol = "BENCH";
    c.CompanyDataPath = c.MagRootFolder + "BENCH";
    c.YearFolderSuffix = ".MRQ";
    c.CurrentYear = 2019;
    c.CurrentYearText = "2019";
    const std::string y = qz::warehouse::YearFolder();
    qz::os::MakeFolders(y);
    return y;
}

// The number of benchmark document d (1-based): every third an issue ("10-"), the
// others receipts ("20-"), spread over the twelve months.
inline std::string MagBenchDocument(int d) {
    char dowod[16];
    std::snprintf(dowod, sizeof dowod, "%s-%02d-%05d", d % 3 == 0 ? "10" : "20", d % 12 + 1, d);
    return dowod;
}

// The symbol of benchmark goods g ("TOWAR0042"; five digits from 10,000 goods).
inline std::string MagBenchGoods(int g, int goodsCount = 2000) {
    char symbol[16];
    std::snprintf(symbol, sizeof symbol, goodsCount > 10000 ? "TOWAR%05d" : "TOWAR%04d", g);
    return symbol;
}

// Appends the four lines of document d dated `date` (a transaction open on
// `lines`): `goodsCount` goods (2,000 unless given) at five prices, 3 received
// or 1 issued of each.
inline void AppendMagBenchLines(qz::db::Table& lines, int d, const std::string& date, int goodsCount = 2000) {
    using qz::db::Value;
    const bool issue = d % 3 == 0;
    const std::string dowod = MagBenchDocument(d);
    for (int e = 0; e < 4; ++e) {
        const std::string symbol = MagBenchGoods((d * 7 + e * 13) % goodsCount, goodsCount);
        lines.Append();
        lines.SetField("IDNOTY", Value((d - 1) * 4 + e + 1));
        lines.SetField("DOWOD", Value(dowod));
        lines.SetField("LP", Value(e + 1));
        lines.SetField("SYMBTOW", Value(symbol));
        lines.SetField("ILOSC", Value(issue ? 1.0 : 3.0));
        lines.SetField("CENA", Value(10.0 + (d % 5) * 0.25));
        lines.SetField("DATA", Value(date));
        lines.Post();
    }
}
