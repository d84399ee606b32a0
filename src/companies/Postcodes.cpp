#include "companies/Postcodes.h"

#include <filesystem>

#include "companies/YearPrep.h"
#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "platform/db/Table.h"
#include "platform/os/Paths.h"
#include "platform/os/Text.h"

namespace qz::companies {

using qz::db::Table;
using qz::db::Value;

namespace {

constexpr const char* kPostcodes = "Miastau.db";
constexpr const char* kOldPostcodes = "Miastauz.db";

struct CodeRow {
    std::string kod, poczta, powiat, wojew;
};

std::vector<CodeRow> ReadCodes(const std::string& folder, const std::string& file) {
    std::vector<CodeRow> rows;
    Table t;
    t.Open(folder, file);
    const int k = t.FieldIndex("KOD"), p = t.FieldIndex("POCZTA"), pw = t.FieldIndex("POWIAT"),
              w = t.FieldIndex("WOJEW");
    t.ForEachRow([&](const std::vector<Value>& v) {
        rows.push_back({k >= 0 ? v[k].AsString() : "", p >= 0 ? v[p].AsString() : "",
                        pw >= 0 ? v[pw].AsString() : "", w >= 0 ? v[w].AsString() : ""});
    });
    return rows;
}

void Append(Table& t, const CodeRow& r) {
    t.Append();
    t.SetField("KOD", Value(r.kod));
    t.SetField("POCZTA", Value(r.poczta));
    t.SetField("POWIAT", Value(r.powiat));
    t.SetField("WOJEW", Value(r.wojew));
    try {
        t.Post();
    } catch (...) {
        t.Cancel();
        throw;
    }
}

// Adds the accepted rows whose code the table does not have yet; returns how many.
int AddMissing(Table& t, const std::vector<CodeRow>& rows, std::vector<std::string>* duplicates) {
    int n = 0;
    for (const auto& r : rows) {
        if (!PostcodeRowAccepted(r.kod, r.poczta)) continue;
        if (t.FindKey({Value(r.kod)})) {
            if (duplicates) duplicates->push_back(r.kod);
            continue;
        }
        Append(t, r);
        ++n;
    }
    return n;
}

}  // namespace

bool PostcodeRowAccepted(const std::string& kod, const std::string& poczta) {
    return !poczta.empty() && qz::os::CharCount(kod) == 6;
}

PostcodeReport EnsurePostcodes(const std::string& yearFolder, const std::string& previousYearFolder,
                               const std::string& systemFolder) {
    PostcodeReport rep;
    if (Table::Exists(yearFolder, kPostcodes)) return rep;
    const std::string temp = qz::os::JoinPath(yearFolder, "~postcodes");
    std::error_code ec;
    std::filesystem::remove_all(temp, ec);
    std::filesystem::create_directories(temp);
    const bool old = Table::Exists(systemFolder, kOldPostcodes);
    try {
        Table::Create(temp, qz::core::TableLayout(kPostcodes));
        Table t;
        t.Open(temp, kPostcodes);
        t.StartTransaction();
        if (old) {
            rep.rowsWritten += AddMissing(t, ReadCodes(systemFolder, kOldPostcodes), &rep.duplicates);
            rep.convertedOld = true;
        }
        if (!previousYearFolder.empty() && Table::Exists(previousYearFolder, kPostcodes)) {
            rep.rowsWritten += AddMissing(t, ReadCodes(previousYearFolder, kPostcodes), nullptr);
            rep.carriedFrom = "previous";
        } else if (Table::Exists(systemFolder, kPostcodes)) {
            rep.rowsWritten += AddMissing(t, ReadCodes(systemFolder, kPostcodes), nullptr);
            rep.carriedFrom = "system";
        } else if (!t.FindKey({Value("34-500")})) {
            Append(t, {"34-500", "ZAKOPANE", "TATRZAŃSKI", "MAŁOPOLSKIE"});
            ++rep.rowsWritten;
            rep.carriedFrom = "default";
        }
        t.Commit();
        t.Close();
        std::filesystem::rename(Table::FilePath(temp, kPostcodes), qz::os::JoinPath(yearFolder, kPostcodes));
    } catch (...) {
        std::filesystem::remove_all(temp, ec);
        throw;
    }
    std::filesystem::remove_all(temp, ec);
    rep.created = true;
    if (!rep.duplicates.empty()) {
        std::string list;
        for (const auto& k : rep.duplicates) list += "\r - " + k;
        qz::core::ShowWarning("Uwaga !", "Pominięto powtórzone kody pocztowe zbioru " + std::string(kOldPostcodes) +
                                             " :" + list);
    }
    if (old) Table::Delete(systemFolder, kOldPostcodes);
    return rep;
}

const qz::shared::CompanyListProfile& CompanyListQz() {
    static const qz::shared::CompanyListProfile p =
        qz::shared::BookkeepingCompanyList(qz::core::TableLayout(qz::core::files::CompanyList));
    return p;
}

void InstallCompanyListSteps() {
    SetCompanyListSteps(
        [](PrepRun& run) {
            try {
                EnsurePostcodes(run.f.yearFolder, run.f.previousYear, run.f.system);
            } catch (const std::exception& e) {
                throw StepFailed("Uwaga !", CreationMessage(e.what(), kPostcodes));
            }
        },
        [](PrepRun& run) {
            qz::shared::EnsureCompanyList(CompanyListQz(), run.f.system);
            // Its own failures are reported as they happen; the year counts as
            // prepared only over a list that is there and opens.
            const std::string file = CompanyListQz().layout.fileName;
            try {
                Table t;
                t.Open(run.f.system, file);
            } catch (const std::exception& e) {
                throw StepFailed("Uwaga !", CreationMessage(e.what(), file));
            }
        });
}

}  // namespace qz::companies
