// Tables the document form and the posting templates create and fill, after a
// kill, an I/O error or a full disk at any write of the fill: whole or not there,
// and the next opening makes them whole; an old-layout table goes only once the
// new one is whole.
#include <gtest/gtest.h>

#include <filesystem>

#include "documents/DocumentPosting.h"
#include "documents/DocumentRules.h"
#include "documents/Templates.h"
#include "platform/db/Table.h"
#include "platform/db/TableInstall.h"
#include "support/FaultWalk.h"

using namespace qz::documents;
using qz::db::Table;
using qz::db::Value;
using qz::test::FaultedRun;
namespace fs = std::filesystem;

namespace {

std::int64_t Rows(const std::string& folder, const std::string& file) {
    return qz::db::CountTableRows(Table::FilePath(folder, file));
}

TEST(FilledOnOpening, TypeTablesHoldEveryTypeOrAreBuiltAgain) {
    // A sales list and the purchase list (the other two sales lists are made alike).
    const std::pair<const char*, std::size_t> tables[] = {
        {"Typ_sprzedaz17a.db", SalesTypeRows17a().size()},
        {"Typ_Zakupy17.db", PurchaseCodeRows17().size()},
    };
    for (const auto& [file, count] : tables) {
        SCOPED_TRACE(file);
        const std::string name = file;
        const auto expected = std::int64_t(count);
        auto step = [&](const std::string& root) { EnsureTypeTable(root, name); };
        qz::test::WalkWritePoints([](const std::string&) {}, step, [&](const std::string& root, const FaultedRun& run) {
            const bool there = Table::Exists(root, name);
            if (there) {
                EXPECT_EQ(Rows(root, name), expected) << "a table in place is whole";
            }
            qz::test::ExpectFailureSaid(run, root, there, "Problem podczas próby utworzenia zbioru : " + name);
            EXPECT_TRUE(EnsureTypeTable(root, name));
            EXPECT_EQ(Rows(root, name), expected);
        });
    }
}

// A header table and a line table of templates in `folder`.
void WriteTemplates(const std::string& folder, const std::string& headers, const std::string& lines) {
    Table::Create(folder, TemplateHeaderLayout(headers));
    Table::Create(folder, TemplateLineLayout(lines));
    Table h;
    h.Open(folder, headers);
    Table l;
    l.Open(folder, lines);
    int id = 0;
    for (int nr = 0; nr < 3; ++nr) {
        h.Append();
        h.SetField("NSZABLNR", Value(std::int64_t(nr)));
        h.SetField("NSZOPIS", Value("Szablon " + std::to_string(nr)));
        h.Post();
        for (int k = 0; k < 2; ++k) {
            l.Append();
            l.SetField("ID", Value(std::int64_t(++id)));
            l.SetField("SZABLNR", Value(std::int64_t(nr)));
            l.SetField("SZWN", Value("40" + std::to_string(k)));
            l.SetField("SZMA", Value(std::string("201")));
            l.SetField("BNVI", Value(std::string(k == 1 ? "11" : "05")));
            l.Post();
        }
    }
}

// The year's purchase templates at the first opening of "Szablony", taken from the
// previous year or converted from the year's old-layout tables.
void WalkTemplateOpening(bool oldLayout) {
    {
        auto lay = [&](const std::string& root) {
            fs::create_directories(root + "/2019");
            fs::create_directories(root + "/2018");
            if (oldLayout) WriteTemplates(root + "/2019", "Szablz.db", "Szablonz.db");
            else WriteTemplates(root + "/2018", "Szabl_20_Nagl.db", "Szabl_20.db");
        };
        auto step = [](const std::string& root) { PrepareTemplateTables(root + "/2019", root + "/2018", false); };
        qz::test::WalkWritePoints(lay, step, [&](const std::string& root, const FaultedRun& run) {
            const std::string year = root + "/2019";
            for (const auto& [file, old, count] : {std::tuple{"Szabl_20_Nagl.db", "Szablz.db", 3},
                                                   std::tuple{"Szabl_20.db", "Szablonz.db", 6}}) {
                SCOPED_TRACE(file);
                const bool there = Table::Exists(year, file);
                if (there) {
                    EXPECT_EQ(Rows(year, file), count) << "a table in place is whole";
                }
                if (oldLayout && !there) {
                    EXPECT_EQ(Rows(year, old), count) << "the old table stays until then";
                }
                qz::test::ExpectFailureSaid(run, root, there, std::string("Problem podczas próby utworzenia zbioru : ") + file);
            }
            step(root);  // the next opening of the templates
            EXPECT_EQ(Rows(year, "Szabl_20_Nagl.db"), 3);
            EXPECT_EQ(Rows(year, "Szabl_20.db"), 6);
            // The conversion is finished: the old-layout tables are gone.
            EXPECT_FALSE(Table::Exists(year, "Szablz.db"));
            EXPECT_FALSE(Table::Exists(year, "Szablonz.db"));
        });
    }
}

TEST(FilledOnOpening, TemplatesHoldEveryTemplateAndLineOfThePreviousYearOrAreCopiedAgain) {
    WalkTemplateOpening(false);
}

TEST(FilledOnOpening, TemplatesHoldEveryConvertedTemplateAndLineAndTheOldTablesGoOnlyThen) {
    WalkTemplateOpening(true);
}

}  // namespace
