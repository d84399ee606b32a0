#pragma once
// Several table files written as one unit: after a failure or a kill at any moment
// each table holds either all of the unit's writes or none of them, and so do all
// the others.
//
// Each table stays its own SQLite file in WAL mode, with its own connection, and
// each commits on its own. What makes the unit is an undo journal: while the unit
// runs, the writer records every row it is about to change or delete as it is
// (RecordRow) and every new row by its row id (RecordNewRow); before the first
// table commits, these
// images are written to the unit's journal file beside the tables and flushed to
// the disk. Then the tables commit one after another, and the journal is removed:
// that removal is the moment the unit counts as written. A journal still lying
// there means the unit never finished; Recover puts every table it names back as
// the images say (rows of the unit removed, rows as they were before written back
// under their row ids), which is the same whether that table had committed or not,
// and then removes the journal.
//
//   WriteUnit unit(yearFolder);
//   unit.Add(register);
//   unit.Add(entries);
//   unit.Begin();            // a transaction on every table
//   ... writes through the tables, each one recorded ...
//   unit.Commit();           // all or nothing; DbError when nothing was written
//
// Files that belong with the unit's writes (the XML copies written beside the old
// ones) are put in place with it (PutInPlace): the journal names them, and the
// moment the unit counts as written is then the journal taking the name of its
// done mark (Zapis.ok) instead of its removal. A journal found later puts the
// tables back and removes those files; a done mark found later puts them in place.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/Errors.h"
#include "platform/db/Value.h"

namespace qz::db {

class Table;

class WriteUnit {
public:
    // The journal lies in `journalFolder` (the tables' folder).
    explicit WriteUnit(std::string journalFolder);
    ~WriteUnit();  // a unit begun and not committed is rolled back
    WriteUnit(const WriteUnit&) = delete;
    WriteUnit& operator=(const WriteUnit&) = delete;

    // An open table whose writes belong to the unit (before Begin; a table added
    // twice counts once).
    void Add(Table& table);
    // Puts back an unfinished unit of the folder first (Recover), then starts a
    // transaction on every table. Throws DbError (a table held by another program,
    // a failed recovery) with no transaction left open.
    void Begin();
    // Makes the unit's writes durable, all together. Throws DbError with the
    // engine's or the system's text when that failed: no table then keeps any of
    // the unit's writes (where a table could not be put back at once, the journal
    // stays and the next Begin or Recover finishes the job).
    void Commit();
    // Every write of the unit is recorded before it is made (after it, for a new
    // row): the row as the table holds it (its id and its fields in the table's
    // order) before it is changed or deleted, and the id of each row added. Writes
    // to a table outside the unit are not recorded.
    void RecordRow(Table& table, std::int64_t rowId, const std::vector<Value>& row);
    void RecordNewRow(Table& table, std::int64_t rowId);
    // The rows of `table` the unit has written so far, each once: its row id and
    // the row as it was before the unit (its fields in the table's order), or null
    // for a row the unit added.
    void ForEachWritten(const Table& table,
                        const std::function<void(std::int64_t rowId, const std::vector<Value>* before)>& row) const;
    // The file `from` (written and flushed beforehand) takes the place of `to` when
    // the unit is written, and is removed when it is not (before Commit; paths in
    // the journal's folder or full paths).
    void PutInPlace(const std::string& from, const std::string& to);
    // Drops every write of the unit.
    void Rollback();
    bool Active() const;
    // The table whose transaction or commit failed last (null when none did).
    Table* FailedTable() const { return failed_; }

    // The journal's file name, and its name once the unit is written while files
    // named by it are not all in place yet.
    static const char* JournalFile();
    static const char* DoneFile();
    // True when the folder holds the journal of an unfinished unit.
    static bool Pending(const std::string& journalFolder);
    // Puts back the tables of an unfinished unit of the folder and removes its
    // journal (and the files it would have put in place); nothing to do when there
    // is none. Files of a written unit not yet in place are put in place. Throws
    // DbError when a table or a file could not be written (the journal then stays
    // for the next try).
    static void Recover(const std::string& journalFolder);

    // The generation of a table file. A file written anew whole to take another's
    // place (renamed over it, as a list read anew) is given a new one first
    // (NewGeneration); a unit's journal keeps the generation of each table it
    // wrote, and Recover puts nothing back into a file of another generation: its
    // rows are not the ones the unit changed. Throws DbError when the file cannot
    // be read or written.
    static std::uint32_t Generation(const std::string& tablePath);
    // Gives `newFile` a generation other than that of `replaced` (when it exists).
    static void NewGeneration(const std::string& newFile, const std::string& replaced);

    // For tests: called with the number of tables committed so far, before each
    // commit and once after the last, while the journal is in place; for a unit
    // with files to put in place, once more (with one more) after the moment the
    // unit counts as written and before the files are put in place.
    static void SetCommitProbe(void (*probe)(int committed));

    struct Recorder;

private:
    // Recover for the first `firstTables` tables of the journal (the others are
    // known to be as they were), then removes the journal.
    static void Restore(const std::string& folder, std::uint32_t firstTables);
    Recorder* Find(Table& table);
    void Finish();
    std::string folder_;
    std::vector<Table*> tables_;
    std::vector<std::pair<std::string, std::string>> places_;
    std::vector<std::unique_ptr<Recorder>> recorders_;
    bool active_ = false;
    bool written_ = false;  // the files' unit passed its commit
    Table* failed_ = nullptr;
};

}  // namespace qz::db
