#pragma once
// Rebuilding the main tables of a year from whatever can still be read: the
// emergency reindex writes them anew in the year folder, the archive copy into a
// dated archive folder. Both programs run the same engine over a list of steps
// of their own (tables, names of their XML copies, row rules, the check of
// entries without a header), so the engine knows nothing of either program.
//
// For each table: the rows are read from the table, else from its XML copy
// (<copy>.xml), else from its backup (kopia<copy>.xml); the table is built anew
// under a temporary name with its indexes, the rows are copied field by field
// under the table's rule, and only then does the new file replace the old one.
// Rows are taken as they were stored, numbers from before the store rule
// included; only their texts are blanked as the rule blanks them, since the
// backup, an XML copy, cannot carry the characters it blanks.
// The backup is rewritten from what was read only after that, so a run that
// fails half-way never costs the last good copy.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/db/TableDef.h"
#include "platform/db/Value.h"

namespace qz::shared {

// What a table step does when its file is missing in the source folder.
enum class WhenMissing {
    ReadCopies,        // as an unreadable table: from the XML copy or the backup
    SkipWithMessage,   // "Brak zbioru <file>\r<missingText>", and nothing archived
    SkipSilently,      // nothing said, nothing archived
};

struct RebuildTableStep {
    qz::db::TableDef def;     // layout and indexes the table is created with
    std::string copyName;     // the XML copy <copyName>.xml in the source folder
    std::string backupName;   // the backup kopia<backupName>.xml (copyName when empty)
    WhenMissing whenMissing = WhenMissing::ReadCopies;
    std::string missingText;  // second line of the SkipWithMessage box
    bool basicTable = true;   // "podstawowy" in the read failure box
    bool restartNote = true;  // "Po zakończonej indeksacji - ..." in the read failure box

    // Row rules, applied in this order.
    std::string requiredText;       // rows whose text here is empty are dropped ("DOWOD")
    std::string nonNegativeNumber;  // rows whose number here is empty or negative are dropped ("IDNOTY")
    bool firstOfKey = false;        // a row whose primary key is already written is dropped silently
    std::string keyAsEmpty;         // this field takes the key's value when empty ("NIP")
    std::string dateField;          // the written row's date is tested ("DATAD")...
    std::string dateOwnerField;     // ...and a bad one reported with this field ("DOWOD")

    const std::string& Backup() const { return backupName.empty() ? copyName : backupName; }
};

// The check of entries whose document header is missing, between the entries and
// the rest (reindex only): each such entry is deleted or given a placeholder header.
struct OrphanCheckStep {
    std::string headerFile;        // "Rejestrqz.db"
    std::string headerIndex;       // unique index on the document number, "LSTDOWX"
    std::string lineFile;          // "Notyqz.db"
    std::string lineIndex;         // "DOWODX"
    std::string documentField = "DOWOD";
    std::string lineDateField = "DATA";
    std::string settlementField;   // a line linked to a settlement is warned about first ("NRTRANS")
    std::string lpField = "NRLP";  // the header's running number
    // The placeholder header: fixed values, fields taking the line's date, the
    // operator's field and the field taking the journal number after the highest in use.
    std::vector<std::pair<std::string, qz::db::Value>> fixedValues;
    std::vector<std::string> dateFields;
    std::string operatorField = "DYSP";
    std::string countField = "NRLPDATA";
};

struct RebuildStep {
    std::optional<RebuildTableStep> table;
    std::optional<OrphanCheckStep> orphans;
};

struct RebuildPlan {
    std::vector<RebuildStep> steps;
    bool failureEndsProgram = true;  // a table that cannot be created sets `engineFailed`
    // A table that cannot be created ends the run as one that cannot be written
    // whole does (the archive copy, whose tables are kept all together or not at all).
    bool anyFailureEndsRun = false;
    // An interrupted save of the target folder is put back before anything is read
    // (the reindex: its tables are rebuilt where the save's journal names rows by
    // their ids); when it cannot be, nothing is done and `refused` is set.
    bool putBackInterruptedSave = false;
    std::string doneCaption, doneText;  // the closing box (information icon); nothing when empty
};

struct RebuildRun {
    std::string sourceFolder;  // the year folder: tables, XML copies and backups
    std::string targetFolder;  // where the tables are written (the year folder or the archive)
    std::string operatorCode;
    // Results.
    bool engineFailed = false;  // a table could not be created (reindex)
    bool refused = false;       // an interrupted save could not be put back: nothing was done
    bool headerAdded = false;
    int nextDocumentLp = 0;     // of the last placeholder header added
    int documentCount = 0;
    std::vector<std::string> written;  // file names of the tables written, in order
    std::vector<std::string> failed;   // tables that could not be created or written whole (the run is then not said done)
    // Called before each row is written (file name, 0-based row); tests throw from it.
    std::function<void(const std::string&, int)> beforeRow;
};

// Runs the plan's steps in order. Messages go through the messages port. A table
// that cannot be created is told and the run goes on (unless the plan's
// `anyFailureEndsRun`); one that cannot be written whole is told and ends the run;
// either way the run is not said done. An error the steps do not handle (table,
// copy and backup all unreadable) ends the run with an exception. The tables
// already written stay written, and the table of the failing step and its backup
// stay as they were.
void RunRebuild(const RebuildPlan& plan, RebuildRun& run);

// What the operator is told when the year's last save, interrupted, was put
// back: the work since the save before it is to be entered again.
std::string InterruptedSaveUndoneText();
// The reindex refused because an interrupted save of the folder could not be put
// back first (the engine's or the system's text first).
std::string InterruptedSaveRefusesReindexText(const std::string& engineText);

// The backup file name of a copy: "kopia" + name + ".xml".
std::string BackupFileName(const std::string& copyName);

// The read failure box's text for a table step.
std::string ReadFailureText(const RebuildTableStep& step, const std::string& engineText);

// The date test: the first ten characters are each a digit or "-".
bool DocumentDateLooksValid(const std::string& date);

}  // namespace qz::shared
