#pragma once
// The one install step of every table the programs build apart and then give its
// name (a new year's tables, a layout rebuild, a shipped list, a reindexed or
// archived copy, a list filled at the first start): a crash, an I/O error or a full
// disk at any moment leaves either the old table whole or the new one whole under
// the name, never a table short of rows.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/db/Table.h"
#include "platform/db/TableDef.h"
#include "platform/os/DurableFile.h"

namespace qz::db {

// Puts a table built aside in place. `built` is a closed table file (any name, in
// any folder of the same file system) holding the table of `fileName`. Its log is
// folded into it and found empty, its rows are counted against `expectedRows`
// (unless negative), it is synced and renamed to `fileName` in `folder` (the file
// of that name found regardless of letter case), and the folder is synced. With
// Placing::Replace it goes over the table of that name, whose own log is folded
// first so that dropping it loses nothing; with Placing::OnlyIfFree it takes the
// name only while no file holds it. Throws DbError naming the table and the
// system's reason when any step fails: the table of that name is then as it was,
// and `built` is removed. A failed sync of the folder after the rename throws too
// (the new table is then in place).
void InstallBuiltTable(const std::string& built, const std::string& folder, const std::string& fileName,
                       std::int64_t expectedRows, os::Placing how = os::Placing::Replace);

// The rows of the one table a table file holds (its log included).
std::int64_t CountTableRows(const std::string& path);

// What held a table's name when a table to take that name began to be built: no
// file, or one file (its device and inode).
struct TableFileAtName {
    bool exists = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    static TableFileAtName Of(const std::string& folder, const std::string& fileName);
};

// InstallBuiltTable for a table built while `builtOver` held the name: built where no
// file was, it takes the name only while the name is still free; built over a file, it
// goes only over that same file (any other file there now, or none, and it is refused:
// the table in place is left as it is and `built` is removed).
void InstallBuiltTable(const std::string& built, const std::string& folder, const std::string& fileName,
                       std::int64_t expectedRows, const TableFileAtName& builtOver);

// A table built aside and put in place whole: it is created in a hidden folder of its
// own inside the folder of its name, filled in one transaction through Rows(), and
// Install() puts it in place with InstallBuiltTable, the rows the transaction wrote
// counted, over the file that held the name when the building began (or only into
// the name while it is free). Destroyed without a successful Install(), it leaves
// nothing behind; a failed Install() throws DbError and leaves the table in place
// as it was.
class TableBuiltAside {
public:
    TableBuiltAside(const std::string& folder, const TableDef& def);
    TableBuiltAside(const std::string& folder, const TableDef& def, const TableFileAtName& builtOver);
    ~TableBuiltAside();
    TableBuiltAside(const TableBuiltAside&) = delete;
    TableBuiltAside& operator=(const TableBuiltAside&) = delete;

    Table& Rows() { return table_; }
    // `beforePlacing`, when given, is called with the built file once its rows are
    // committed and the table closed, for a last change of the file that keeps its rows.
    void Install(const std::function<void(const std::string& builtFile)>& beforePlacing = {});

private:
    std::string folder_;
    std::string fileName_;
    std::string stage_;
    TableFileAtName over_;
    Table table_;
};

}  // namespace qz::db
