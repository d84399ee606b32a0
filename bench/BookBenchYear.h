#pragma once
// The bookkeeping year the opening benchmarks work in: a company BENCH, year 2019,
// of 100,000 documents and 400,000 entries with every field filled, made once in
// the temporary folder and kept for later runs; and the filling of a table row
// that the warehouse's full year uses too.
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/CompanyYear.h"
#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "platform/db/Table.h"
#include "platform/os/Paths.h"

namespace bench {

using qz::db::FieldType;
using qz::db::Value;

inline constexpr int kDocuments = 100000;
inline constexpr int kEntriesPerDocument = 4;

inline std::string Dowod(int d) {
    char b[16];
    std::snprintf(b, sizeof b, "20-%02d-%05d", d % 12 + 1, d);
    return b;
}
inline std::string Date(int d) {
    char b[16];
    std::snprintf(b, sizeof b, "2019-%02d-%02d", d % 12 + 1, d % 28 + 1);
    return b;
}

// A value for every field a test does not set itself: texts filled to their width
// (with a Polish letter), numbers, dates and logicals.
inline Value Filler(const qz::db::FieldDef& f, int n) {
    switch (f.type) {
    case FieldType::Alpha: {
        std::string s = f.name + " ł " + std::to_string(n);
        if (f.size > 0) {
            while (int(s.size()) < f.size) s += char('a' + n % 26);
            // Cut on a character boundary.
            std::size_t cut = std::size_t(f.size);
            while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
            s.resize(std::min(s.size(), cut));
        }
        return Value(s);
    }
    case FieldType::Integer:
    case FieldType::AutoInc: return Value(n % 100000);
    case FieldType::Short: return Value(n % 1000);
    case FieldType::Number: return Value(double(n % 10000) + 0.25);
    case FieldType::Logical: return Value(n % 2 == 0);
    case FieldType::Memo: return Value("Notatka " + std::to_string(n));
    case FieldType::Date: return Value(Date(n));
    }
    return Value();
}

inline void Fill(qz::db::Table& t, int n, const std::vector<std::pair<const char*, Value>>& fixed) {
    t.Append();
    const auto& fields = t.Fields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        bool set = false;
        for (const auto& [name, v] : fixed)
            if (fields[i].name == name) {
                t.SetField(int(i), v);
                set = true;
            }
        if (!set && fields[i].type != FieldType::AutoInc) t.SetField(int(i), Filler(fields[i], n + int(i)));
    }
    t.Post();
}

// Points the working context at the year (making it when missing); returns its folder.
inline const std::string& BookBenchYear() {
    static std::string year = [] {
        const std::string root = (std::filesystem::temp_directory_path() / "qz_bench_openyear_full").string();
        qz::core::WorkingContext& c = qz::core::Ctx();
        c.RqRootFolder = root + "/RQ/";
        c.SystemFolderName = "SYSTEM";
        c.CurrentCompanySymbol = "BENCH";
        c.CompanyDataPath = c.RqRootFolder + "BENCH";
        c.CurrentYear = 2019;
        c.CurrentYearText = "2019";
        c.CurrentMonthText = "03";
        c.TodayIso = "2019-11-15";
        const std::string y = qz::core::YearFolder();
        const std::string done = y + "/bench-ready";
        if (std::filesystem::exists(done)) return y;
        std::filesystem::remove_all(root);
        qz::os::MakeFolders(y);
        qz::os::MakeFolders(c.CompanyDataPath + "/WSPOLNY");
        for (const qz::core::TableDecl* t : qz::core::TablesOfFolder(qz::core::TableFolder::Year))
            qz::db::Table::Create(y, t->def);
        qz::db::Table reg, noty, clones;
        reg.Open(y, qz::core::files::Register);
        noty.Open(y, qz::core::files::Entries);
        clones.Open(y, qz::core::files::CloneRegister);
        reg.StartTransaction();
        noty.StartTransaction();
        clones.StartTransaction();
        for (int d = 1; d <= kDocuments; ++d) {
            const std::string dowod = Dowod(d);
            std::vector<std::pair<const char*, Value>> head = {
                {"DOWOD", Value(dowod)}, {"DATAD", Value(Date(d))}, {"NRLPDATA", Value(d)}, {"NRLP", Value(d)}};
            Fill(reg, d, head);
            if (d % 5000 == 0) Fill(clones, d, head);  // twenty clones
            for (int e = 0; e < kEntriesPerDocument; ++e) {
                const int id = (d - 1) * kEntriesPerDocument + e + 1;
                Fill(noty, id,
                     {{"IDNOTY", Value(id)},
                      {"DOWOD", Value(dowod)},
                      {"LP", Value(e + 1)},
                      {"DATA", Value(Date(d))},
                      {"KONTO1", Value(e % 2 ? "" : "402-01")},
                      {"KONTO2", Value(e % 2 ? "201-05" : "")},
                      {"KWOTA", Value(100.0 + e)}});
            }
        }
        reg.Commit();
        noty.Commit();
        clones.Commit();
        std::FILE* f = std::fopen(done.c_str(), "w");
        if (f) std::fclose(f);
        return y;
    }();
    return year;
}

}  // namespace bench
