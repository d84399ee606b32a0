// The writing of contractors from a CSV file stopped at each sync and rename of its
// writes (by a kill, and by an I/O error once): the year then holds every new
// contractor with its new postal code, or none of them and none of the codes; the
// same rows written again give each contractor and each code once.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ContractorYear.h"
#include "core/DataModule.h"
#include "core/Tables.h"
#include "platform/db/Table.h"
#include "platform/db/WriteUnit.h"
#include "shared/ContractorImport.h"
#include "support/FailingWrites.h"
#include "support/WriteFaultWalk.h"

namespace fs = std::filesystem;
using qz::db::Table;
using qz::db::Value;
using qz::shared::CsvContractorRow;
using qz::test::ContractorYear;

namespace {

constexpr int kRows = 40;

// Forty new contractors, each with a postal code the year lacks, and a contractor
// the year has, whose code is new too.
std::vector<CsvContractorRow> Rows() {
    std::vector<CsvContractorRow> rows;
    for (int i = 0; i <= kRows; ++i) {
        CsvContractorRow r;
        r.symbol = i == 0 ? "STARY" : "K" + std::to_string(1000 + i);
        r.nazwa1 = "FIRMA " + r.symbol;
        r.kodP = "10-" + std::to_string(100 + i);
        r.miasto = "MIASTO " + std::to_string(i);
        rows.push_back(r);
    }
    return rows;
}

struct Stored {
    std::map<std::string, std::string> contractors;  // SYMBOLKL -> KOD
    std::multiset<std::string> symbols, codes;
};

Stored Read(const std::string& year) {
    Stored s;
    Table k;
    k.Open(year, qz::core::files::Contractors);
    k.ForEachRow([&](const std::vector<Value>& row) {
        const std::string symbol = row[std::size_t(k.FieldIndex("SYMBOLKL"))].AsString();
        s.contractors[symbol] = row[std::size_t(k.FieldIndex("KOD"))].AsString();
        s.symbols.insert(symbol);
    });
    if (Table::Exists(year, "Miastau.db")) {
        Table p;
        p.Open(year, "Miastau.db");
        p.ForEachRow([&](const std::vector<Value>& row) { s.codes.insert(row[std::size_t(p.FieldIndex("KOD"))].AsString()); });
    }
    return s;
}

// Every new contractor and every new code there once, or none of them; gives
// whether they are there.
bool ExpectAllOrNone(const std::string& year) {
    const Stored s = Read(year);
    int contractors = 0, codes = 0;
    for (const CsvContractorRow& r : Rows()) {
        SCOPED_TRACE(r.symbol);
        if (r.symbol != "STARY") {
            EXPECT_LE(s.symbols.count(r.symbol), 1u);
            if (s.contractors.count(r.symbol)) {
                ++contractors;
                EXPECT_EQ(s.contractors.at(r.symbol), r.kodP);
            }
        }
        EXPECT_LE(s.codes.count(r.kodP), 1u);
        codes += int(s.codes.count(r.kodP));
    }
    EXPECT_TRUE(contractors == 0 || contractors == kRows) << contractors << " of " << kRows << " contractors stored";
    EXPECT_EQ(codes, contractors == 0 ? 0 : kRows + 1) << "the new postal codes go with the new contractors";
    return contractors == kRows;
}

qz::shared::CsvWriteResult Write(const std::string& year) {
    auto& ds = qz::core::AppDataModule().cdsKlienciT;
    return qz::shared::WriteCsvContractors(Rows(), ds, year, [](qz::data::ClientDataSet& d) {
        return qz::core::ApplyAndReport(d, qz::core::files::Contractors);
    });
}

TEST(ContractorCsvKilled, NewContractorsAndTheirCodesAreWrittenWholeOrNotAtAll) {
    using qz::test::CountedCalls;
    using qz::test::FailingWrites;
    using qz::test::WriteFault;
    const std::vector<qz::test::Row> old = {{{"SYMBOLKL", Value("STARY")}, {"NIP", Value("STARY")}}};
    int calls = 0;
    {
        ContractorYear y(old);
        qz::test::HeardMessages heard;
        FailingWrites count(y.year, 0, WriteFault::Kill, CountedCalls::SyncsAndRenames);
        const auto r = Write(y.year);
        calls = count.Calls();
        EXPECT_EQ(r.added, kRows);
        EXPECT_EQ(r.applies, 1) << "one apply for all the new contractors";
        EXPECT_TRUE(r.postcodeError.empty()) << r.postcodeError;
        EXPECT_TRUE(ExpectAllOrNone(y.year));
    }
    ASSERT_GT(calls, 2);
    int lost = 0, kept = 0;
    for (const WriteFault fault : {WriteFault::Kill, WriteFault::IoErrorOnce})
        for (int at = 1; at <= calls; ++at) {
            const bool kill = fault == WriteFault::Kill;
            SCOPED_TRACE(std::string(kill ? "killed" : "an I/O error") + " at sync or rename " + std::to_string(at) +
                         " of " + std::to_string(calls));
            ContractorYear y(old);
            qz::test::HeardMessages heard;
            if (kill) {
                std::fflush(nullptr);
                const pid_t pid = ::fork();
                ASSERT_GE(pid, 0);
                if (pid == 0) {
                    FailingWrites stop(y.year, at, fault, CountedCalls::SyncsAndRenames);
                    Write(y.year);
                    std::_Exit(0);
                }
                int status = 0;
                ASSERT_EQ(::waitpid(pid, &status, 0), pid);
                ASSERT_TRUE(WIFSIGNALED(status)) << "the writing was not stopped";
            } else {
                FailingWrites fail(y.year, at, fault, CountedCalls::SyncsAndRenames);
                const auto r = Write(y.year);
                if (r.applyFailed) {
                    EXPECT_TRUE(heard.Heard("Nie zapisano")) << "the failed apply is said";
                }
            }
            // The next start puts an unfinished unit back.
            qz::core::ResetAppDataModule();
            qz::db::WriteUnit::Recover(y.year);
            (ExpectAllOrNone(y.year) ? kept : lost)++;
            qz::core::AppDataModule().OpenYearDataSets(y.year);
            Write(y.year);
            EXPECT_TRUE(ExpectAllOrNone(y.year)) << "written again";
            if (testing::Test::HasFailure()) return;
        }
    EXPECT_GT(lost, 0);
    EXPECT_GT(kept, 0);
}

}  // namespace
