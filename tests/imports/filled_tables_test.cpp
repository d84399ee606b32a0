// The column presets of the VAT invoice CSV and of the bank import, seeded at their
// first use, after a kill, an I/O error or a full disk at any write of the seeding:
// every preset as shipped, or no table and the failure said, and the next use
// seeds them whole.
#include <gtest/gtest.h>

#include <functional>

#include "imports/BankImportTables.h"
#include "imports/VatInvoiceCsv.h"
#include "platform/db/Table.h"
#include "platform/db/TableInstall.h"
#include "support/FaultWalk.h"

using namespace qz::imports;
using qz::db::Table;
using qz::test::FaultedRun;

namespace {

struct Presets {
    const char* name;
    std::string file;
    int count;
    std::function<void(const std::string&)> ensure;
    std::function<bool(const std::string&)> asShipped;  // every preset reads as shipped
};

TEST(SeededPresets, EveryPresetAsShippedOrNoTable) {
    const Presets all[] = {
        {"VAT CSV", VatSchemesFile(10), kVatSchemeCount, [](const std::string& f) { EnsureVatSchemes(f, 10); },
         [](const std::string& f) {
             for (int s = 0; s < kVatSchemeCount; ++s)
                 if (LoadVatScheme(f, 10, s) != PresetVatColumns(10, s)) return false;
             return true;
         }},
        {"bank", kBankTemplatesFile, kBankTemplateCount, [](const std::string& f) { EnsureBankTemplates(f); },
         [](const std::string& f) {
             for (int s = 0; s < kBankTemplateCount; ++s)
                 if (!(LoadBankTemplate(f, s) == PresetBankColumns(s))) return false;
             return true;
         }},
    };
    for (const auto& p : all) {
        SCOPED_TRACE(p.name);
        qz::test::WalkWritePoints([](const std::string&) {}, p.ensure, [&](const std::string& root, const FaultedRun& run) {
            const bool there = Table::Exists(root, p.file);
            if (there) {
                EXPECT_EQ(qz::db::CountTableRows(Table::FilePath(root, p.file)), p.count) << "a table in place is whole";
            }
            qz::test::ExpectFailureSaid(run, root, there, "");
            EXPECT_TRUE(p.asShipped(root));  // the next use seeds them
            EXPECT_EQ(qz::db::CountTableRows(Table::FilePath(root, p.file)), p.count);
        });
    }
}

}  // namespace
