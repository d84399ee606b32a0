#pragma once
// A save of a year stopped half-way, as a kill or a power cut stops it between
// the commits of its unit's tables (platform/db/WriteUnit.h), for the tests of
// what the next opening or the next year makes of it; and the rows of the
// contractor import those tests stop.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/DataModule.h"
#include "platform/db/WriteUnit.h"
#include "shared/ContractorImport.h"

namespace qz::test {

// Runs `save` in a child process, which the kill ends once `committed` tables of
// the unit took it (with `committed` equal to the unit's tables: all took it and
// the journal still names them). The parent goes on over what it left.
inline void StopSaveAt(int committed, const std::function<void()>& save) {
    static int stopAt;
    stopAt = committed;
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        qz::db::WriteUnit::SetCommitProbe([](int n) {
            if (n == stopAt) ::kill(::getpid(), SIGKILL);
        });
        save();
        std::_Exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the save was not stopped";
}

// `count` contractors of a CSV file, K1001, K1002..., each with a postal code
// of its own (10-101, 10-102...) and its town.
inline std::vector<qz::shared::CsvContractorRow> NewCsvContractors(int count) {
    std::vector<qz::shared::CsvContractorRow> rows;
    for (int i = 1; i <= count; ++i) {
        qz::shared::CsvContractorRow r;
        r.symbol = "K" + std::to_string(1000 + i);
        r.nazwa1 = "FIRMA " + r.symbol;
        r.kodP = "10-" + std::to_string(100 + i);
        r.miasto = "MIASTO " + std::to_string(i);
        rows.push_back(r);
    }
    return rows;
}

// The import of forty such contractors into the open year's contractors `ds`
// (their table `table` of the year folder `year`), stopped after the contractors
// took them, before the postal codes.
inline void StopContractorImport(qz::data::ClientDataSet& ds, const std::string& year, const std::string& table) {
    StopSaveAt(1, [&] {
        qz::shared::WriteCsvContractors(NewCsvContractors(40), ds, year, [&table](qz::data::ClientDataSet& d) {
            return qz::core::ApplyAndReport(d, table);
        });
    });
}

// Every contractor (symbol -> postal code) has its postal code in the year's
// list of codes once, or the default code.
inline void ExpectEachHasItsPostcode(const std::map<std::string, std::string>& contractors,
                                     const std::vector<std::string>& postcodes) {
    for (const auto& [symbol, kod] : contractors) {
        EXPECT_TRUE(kod == qz::shared::DefaultPostcode || std::count(postcodes.begin(), postcodes.end(), kod) == 1)
            << symbol << " without its postal code " << kod;
    }
}

}  // namespace qz::test
