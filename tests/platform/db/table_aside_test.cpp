// A table built beside its name: the name taken only while free, and the folders an
// interrupted build left behind cleared once they are stale.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "platform/db/Table.h"
#include "platform/db/TableAside.h"
#include "platform/db/TableInstall.h"
#include "support/TempFolder.h"

using namespace qz::db;
namespace fs = std::filesystem;

namespace {

TableDef Codes() {
    TableDef d;
    d.fileName = "Kody.db";
    d.fields = {A("KOD", 6)};
    d.primaryKey = {"KOD"};
    return d;
}

std::int64_t Fill(Table& t, int rows) {
    for (int i = 0; i < rows; ++i) {
        t.Append();
        t.SetField("KOD", Value("00-00" + std::to_string(i)));
        t.Post();
    }
    return rows;
}

TEST(TableAside, TakesAFreeNameOnlyAndClearsWhatACrashedBuildLeft) {
    qz::test::TempFolder dir;
    const std::string folder = dir.Str();
    // Two builds a crash interrupted: one an hour old, one just begun by another copy.
    const fs::path stale = dir / ".Kody.db.aaaaaaaa.qzside", fresh = dir / ".Kody.db.bbbbbbbb.qzside";
    fs::create_directories(stale);
    fs::create_directories(fresh);
    fs::last_write_time(stale, fs::file_time_type::clock::now() - std::chrono::hours(2));

    EXPECT_TRUE(BuildTableAside(folder, Codes(), [](Table& t) { return Fill(t, 3); }));
    EXPECT_EQ(CountTableRows(Table::FilePath(folder, "Kody.db")), 3);
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(fresh));

    // The name is held now: a second build leaves the table found there.
    EXPECT_FALSE(BuildTableAside(folder, Codes(), [](Table& t) { return Fill(t, 5); }));
    EXPECT_EQ(CountTableRows(Table::FilePath(folder, "Kody.db")), 3);

    // A fill short of its rows is refused and leaves nothing beside the name.
    fs::remove(Table::FilePath(folder, "Kody.db"));
    EXPECT_THROW(BuildTableAside(folder, Codes(), [](Table& t) { return Fill(t, 2) + 1; }), DbError);
    EXPECT_FALSE(Table::Exists(folder, "Kody.db"));
    std::size_t entries = 0;
    for (const auto& e : fs::directory_iterator(folder)) entries += e.path() != fresh;
    EXPECT_EQ(entries, 0u);
}

}  // namespace
