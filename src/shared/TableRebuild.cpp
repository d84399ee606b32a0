#include "shared/TableRebuild.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <unordered_map>

#include "platform/data/ClientDataSet.h"
#include "platform/db/Engine.h"
#include "platform/db/Errors.h"
#include "platform/db/Table.h"
#include "platform/db/TableInstall.h"
#include "platform/db/WriteUnit.h"
#include "platform/os/Paths.h"
#include "platform/os/Text.h"
#include "platform/ui/MessagePort.h"
#include "shared/HighestNumbers.h"

namespace qz::shared {

namespace fs = std::filesystem;
using qz::data::ClientDataSet;
using qz::db::Table;
using qz::db::Value;
using qz::ui::MessageKind;

namespace {

void Warn(const std::string& caption, const std::string& text) {
    qz::ui::Messages().Show(MessageKind::WarningOk, caption, text);
}

// A file of the folder; an existing one in another letter case is taken (the
// warehouse writes some mirrors as ".XML").
std::string InFolder(const std::string& folder, const std::string& name) {
    const std::string existing = qz::os::FindFileNoCase(folder, name);
    return existing.empty() ? qz::os::JoinPath(folder, name) : existing;
}

// The rows of a table step: the table, else its XML copy, else its backup.
// Nothing when the step skips a missing table; throws when no source can be read.
// The row ids of a table by the text of each row's primary key.
using RowIds = std::unordered_map<std::string, std::int64_t>;
std::string KeyText(const std::vector<Value>& key) {
    std::string k;
    for (const Value& v : key) k += v.AsString() + '\x1f';
    return k;
}

std::unique_ptr<ClientDataSet> ReadRows(const RebuildTableStep& step, const std::string& folder, RowIds& ids) {
    const std::string& file = step.def.fileName;
    if (!Table::Exists(folder, file)) {
        if (step.whenMissing == WhenMissing::SkipSilently) return nullptr;
        if (step.whenMissing == WhenMissing::SkipWithMessage) {
            Warn("Uwaga !", "Brak zbioru " + file + "\r" + step.missingText);
            return nullptr;
        }
    }
    auto ds = std::make_unique<ClientDataSet>("CDS" + step.copyName);
    try {
        Table t;
        t.Open(folder, file);
        t.CheckIntegrity();
        // Texts stored before the rule every stored row keeps may hold characters
        // the rule blanks, which the backup (an XML copy of the rows read) cannot
        // carry: they are read blanked as the rule blanks them, so that the table
        // is rebuilt and backed up with the same texts. Numbers stay as stored.
        ds->SetBlankTextsAsRead(true);
        ds->SetTable(&t);
        ds->Open();
        ds->SetTable(nullptr);
        std::vector<int> key;
        for (const auto& k : t.Definition().primaryKey) key.push_back(t.FieldIndex(k));
        if (!key.empty()) {
            std::vector<Value> kv(key.size());
            t.ForEachRowWithId([&](std::int64_t id, const std::vector<Value>& row) {
                for (std::size_t i = 0; i < key.size(); ++i) kv[i] = row[std::size_t(key[i])];
                ids.emplace(KeyText(kv), id);
            });
        }
        return ds;
    } catch (const std::exception& e) {
        ds->SetTable(nullptr);
        ds->Close();
        Warn("Uwaga !", ReadFailureText(step, e.what()));
    }
    try {
        ds->LoadFromFile(InFolder(folder, step.copyName + ".xml"));
    } catch (const std::exception&) {
        ds->Close();
        ds->LoadFromFile(InFolder(folder, BackupFileName(step.Backup())));  // the run ends when this fails too
    }
    return ds;
}

// Gives the rows of a table just written their old row ids, in one transaction.
void KeepRowIds(const std::string& file, const std::string& table,
                const std::vector<std::pair<std::int64_t, std::int64_t>>& moves) {
    bool same = true;
    for (const auto& [now, old] : moves) same = same && now == old;
    if (same) return;
    namespace engine = qz::db::engine;
    engine::Connection db(file, false);
    const std::string q = engine::Quote(table);
    db.Exec("BEGIN IMMEDIATE");
    try {
        // Out of the way first (below every id), then each row to its old id.
        db.Exec("UPDATE " + q + " SET rowid = -rowid - 1");
        sqlite3_stmt* st = db.Prepare("UPDATE " + q + " SET rowid = ? WHERE rowid = ?");
        for (const auto& [now, old] : moves) {
            sqlite3_reset(st);
            sqlite3_bind_int64(st, 1, old);
            sqlite3_bind_int64(st, 2, -now - 1);
            db.Check(sqlite3_step(st));
        }
        sqlite3_reset(st);
        db.Exec("COMMIT");
    } catch (...) {
        sqlite3_exec(db.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

int FieldOf(const ClientDataSet& ds, const std::string& name) {
    for (int i = 0; i < ds.FieldCount(); ++i)
        if (qz::os::EqualNoCase(ds.Fields(i).FieldName(), name)) return i;
    return -1;
}

bool IsEmptyText(const Value& v) { return v.IsNull() || v.AsString().empty(); }

// Writes the rows into the new table under the step's rule; refused rows are
// collected for one message. Throws on anything else (the table is then dropped).
// Each row read from the table gets its old row id back (`moves`: new id, old id),
// so that whatever names a row by it (a save journal, the working copies) still
// finds it; `moves` is left empty when some row has no old id (read from a copy).
void WriteRows(const RebuildTableStep& step, ClientDataSet& ds, Table& t, RebuildRun& run, const RowIds& ids,
               std::vector<std::pair<std::int64_t, std::int64_t>>& moves) {
    bool allKnown = !ids.empty();
    const auto& fields = t.Fields();
    std::vector<int> from(fields.size(), -1);
    for (std::size_t i = 0; i < fields.size(); ++i) from[i] = FieldOf(ds, fields[i].name);
    const int required = step.requiredText.empty() ? -1 : FieldOf(ds, step.requiredText);
    const int nonNegative = step.nonNegativeNumber.empty() ? -1 : FieldOf(ds, step.nonNegativeNumber);
    const std::vector<std::string>& key = step.def.primaryKey;
    std::vector<int> keyFrom;
    for (const auto& k : key) keyFrom.push_back(FieldOf(ds, k));
    const int keyAsEmpty = step.keyAsEmpty.empty() ? -1 : t.FieldIndex(step.keyAsEmpty);

    std::vector<std::string> refused;
    std::vector<std::pair<std::string, std::string>> badDates;
    const int rows = ds.RecordCount();
    // The rows go back as they were stored, values from before the store rule included.
    const Table::RowsAsStored asStored;
    for (int r = 1; r <= rows; ++r) {
        auto cell = [&](int f) -> Value { return f < 0 ? Value() : ds.ValueAt(r, f); };
        if (!step.requiredText.empty() && IsEmptyText(cell(required))) continue;
        if (!step.nonNegativeNumber.empty()) {
            const Value id = cell(nonNegative);
            if (IsEmptyText(id) || id.AsDouble() < 0) continue;
        }
        std::vector<Value> keyValues;
        for (int f : keyFrom) keyValues.push_back(cell(f));
        if (step.firstOfKey && !key.empty() && t.FindKey(keyValues)) continue;
        if (run.beforeRow) run.beforeRow(step.def.fileName, r - 1);
        t.Append();
        try {
            for (std::size_t i = 0; i < fields.size(); ++i) {
                const Value v = cell(from[i]);
                if (!v.IsNull()) t.SetField(static_cast<int>(i), v);
            }
            if (keyAsEmpty >= 0 && !keyValues.empty() && IsEmptyText(t.Field(keyAsEmpty)))
                t.SetField(keyAsEmpty, keyValues.front());
            t.Post();
            if (allKnown) {
                const auto old = ids.find(KeyText(keyValues));
                if (old == ids.end()) allKnown = false;
                else moves.emplace_back(t.RowId(), old->second);
            }
        } catch (const qz::db::DbError& e) {
            t.Cancel();
            std::string what;
            for (const Value& k : keyValues) what += (what.empty() ? "" : " ") + k.AsString();
            if (!step.dateOwnerField.empty()) {
                const std::string owner = cell(FieldOf(ds, step.dateOwnerField)).AsString();
                if (!owner.empty() && owner != what) what += " " + owner;
            }
            refused.push_back(what + " : " + e.what());
            continue;
        }
        if (!step.dateField.empty()) {
            const std::string date = t.FieldByName(step.dateField).AsString();
            if (!DocumentDateLooksValid(date))
                badDates.emplace_back(step.dateOwnerField.empty() ? "" : t.FieldByName(step.dateOwnerField).AsString(),
                                      date);
        }
    }
    if (!allKnown) moves.clear();
    for (const auto& [owner, date] : badDates) Warn("Uwaga !", "Błędna data dowodu : " + owner + "  z dnia : " + date);
    if (!refused.empty()) {
        std::string text = "Pominięto wiersze zbioru " + step.def.fileName + ", których nie można zapisać (" +
                           std::to_string(refused.size()) + "):";
        for (std::size_t i = 0; i < refused.size() && i < 10; ++i) text += "\r- " + refused[i];
        if (refused.size() > 10) text += "\r...";
        Warn("Uwaga !", text);
    }
}

enum class StepResult { Written, Skipped, NotCreated, NotWritten };

// One table step.
StepResult RebuildTable(const RebuildTableStep& step, const RebuildPlan& plan, RebuildRun& run) {
    const std::string& file = step.def.fileName;
    // The table is put back only over the file it is read from now (in the archive:
    // over the copy found there now, or only into a free name).
    const qz::db::TableFileAtName before = qz::db::TableFileAtName::Of(run.targetFolder, file);
    RowIds ids;
    std::unique_ptr<ClientDataSet> ds = ReadRows(step, run.sourceFolder, ids);
    if (!ds) return StepResult::Skipped;
    std::optional<qz::db::TableBuiltAside> built;
    try {
        built.emplace(run.targetFolder, step.def, before);
    } catch (const std::exception& e) {
        // The table in place (and its backup) stay as they were.
        Warn("Uwaga !", std::string(e.what()) + "\r\rProblem podczas próby utworzenia zbioru : " + file);
        if (plan.failureEndsProgram) run.engineFailed = true;
        run.failed.push_back(file);
        return StepResult::NotCreated;
    }
    std::vector<std::pair<std::int64_t, std::int64_t>> moves;
    Table& t = built->Rows();
    const std::string tableName = t.TableName();
    WriteRows(step, *ds, t, run, ids, moves);  // an exception drops the new table
    try {
        built->Install([&](const std::string& builtFile) { KeepRowIds(builtFile, tableName, moves); });
    } catch (const qz::db::DbError& e) {
        // Not written whole: the table in place and its backup stay as they were.
        Warn("Uwaga !", std::string(e.what()) + "\r\rProblem podczas próby zapisu do zbioru : " + file);
        if (plan.failureEndsProgram) run.engineFailed = true;
        run.failed.push_back(file);
        return StepResult::NotWritten;
    }
    built.reset();
    run.written.push_back(file);
    // Only now, with the table written, does what was read become the backup; rows
    // read from nowhere never take the place of a backup that holds some.
    const std::string backup = BackupFileName(step.Backup());
    const std::string backupPath = InFolder(run.sourceFolder, backup);
    if (ds->RecordCount() == 0 && fs::exists(backupPath)) return StepResult::Written;
    try {
        ds->SaveToFile(backupPath);
    } catch (const std::exception& e) {
        Warn("Uwaga !", std::string(e.what()) + "\r\rWystąpił problem z zapisem do zbioru " + backup);
    }
    return StepResult::Written;
}

std::string OrphanQuestion(const OrphanCheckStep& s, const std::string& dowod) {
    return "Program znalazł zapis w zbiorze " + s.lineFile + ", dla którego brak nagłówka z dziennika.\r" +
           "Problem taki może powstać w sytuacjach awaryjnych lub przy niestabilnej pracy komputera \r" +
           "podczas usuwania niezaksięgowanych dowodów.\r" + "Upewnij się, czy zapis w dowodzie < " + dowod +
           " > pochodzi właśnie z usuwanego wcześniej dowodu.\r\r" + "Czy usunąć nadmiarowy rekord w bazie : " +
           s.lineFile + "\r" + "<Tak>-kasuje rekord w bazie : " + s.lineFile + "\r" +
           "<Nie>-dodaje brakujący rekord nagłówkowy w bazie : " + s.headerFile;
}

std::string SettlementWarning(const OrphanCheckStep& s, const std::string& nrtrans, const std::string& dowod) {
    return "Program znalazł zapis w zbiorze " + s.lineFile + ", dla którego brak nagłówka z dziennika.\r" +
           "W rekordzie istnieje zapis powiązania z rozrachunkami.\r" +
           "Rekord ten może zostać usunięty po zatwierdzeniu \"TAK\" przy następnym komunikacie.\r\r" +
           "Sprawdź rozrachunki dla nr transakcji: " + nrtrans + "  dowód: " + dowod + "\r\r" +
           "Po wykonaniu indeksacji, odłącz i usuń zapis z rozrachunków";
}

void CheckOrphans(const OrphanCheckStep& s, RebuildRun& run) {
    Table headers, lines;
    headers.Open(run.targetFolder, s.headerFile);
    headers.SetIndexName(s.headerIndex);
    lines.Open(run.targetFolder, s.lineFile);
    lines.SetIndexName(s.lineIndex);
    std::string last;  // the last document whose header was found
    lines.First();
    while (!lines.IsEmpty() && !lines.Eof()) {
        const std::string dowod = lines.FieldByName(s.documentField).AsString();
        if (dowod == last || headers.FindKey({Value(dowod)})) {
            last = dowod;
            lines.Next();
            continue;
        }
        if (!s.settlementField.empty()) {
            const Value nrtrans = lines.FieldByName(s.settlementField);
            if (!nrtrans.IsNull() && nrtrans.AsInt() > 0)
                Warn("UWAGA BŁĄD !", SettlementWarning(s, nrtrans.AsString(), dowod));
        }
        if (qz::ui::Messages().Show(MessageKind::WarningYesNo, "Uwaga BŁĄD !", OrphanQuestion(s, dowod))) {
            lines.Delete();  // on to the entry that followed
            continue;
        }
        // A placeholder header after the last one by running number.
        headers.SetIndexName("");
        headers.Last();
        const std::int64_t lastLp = headers.IsEmpty() ? 0 : headers.FieldByName(s.lpField).AsInt();
        run.nextDocumentLp = static_cast<int>(lastLp + 1);
        // The journal number after the highest in use, whatever gaps a delete left below it.
        run.documentCount = HighestNumberIn(headers, s.countField) + 1;
        run.headerAdded = true;
        const std::string date = lines.FieldByName(s.lineDateField).AsString();
        headers.Append();
        headers.SetField(s.lpField, Value(run.nextDocumentLp));
        headers.SetField(s.documentField, Value(dowod));
        for (const auto& f : s.dateFields) headers.SetField(f, Value(date));
        for (const auto& [f, v] : s.fixedValues) headers.SetField(f, v);
        if (!s.operatorField.empty()) headers.SetField(s.operatorField, Value(run.operatorCode));
        if (!s.countField.empty()) headers.SetField(s.countField, Value(run.documentCount));
        headers.Post();
        headers.SetIndexName(s.headerIndex);
        lines.Next();
    }
}

}  // namespace

std::string InterruptedSaveUndoneText() {
    return "Ostatni zapis danych roku został przerwany i wycofany.\r"
           "Dane wprowadzone od poprzedniego zapisu należy wprowadzić ponownie.";
}

std::string InterruptedSaveRefusesReindexText(const std::string& engineText) {
    return engineText + "\r\rNie udało się dokończyć przerwanego zapisu danych roku.\r"
                        "Indeksowanie zbiorów nie zostało wykonane, aby nie utracić danych.\r\r"
                        "Zamknij programy korzystające z danych firmy i spróbuj ponownie.";
}

std::string BackupFileName(const std::string& copyName) { return "kopia" + copyName + ".xml"; }

std::string ReadFailureText(const RebuildTableStep& step, const std::string& engineText) {
    std::string t = engineText + "\r\rWystąpił poważny błąd.\r" +
                    (step.basicTable ? "Brak lub uszkodzony podstawowy zbiór " : "Brak lub uszkodzony zbiór ") +
                    step.def.fileName + "\rProgram spróbuje odtworzyć bazę z kopii zapasowej.\r" +
                    "Jeżeli kopia nie jest aktualna możesz utracić część danych.\r\r";
    if (step.restartNote) t += "Po zakończonej indeksacji - zakończ i uruchom program ponownie.\r";
    return t + "Sprawdź poprawność zwłaszcza ostatnio wprowadzanych danych.";
}

bool DocumentDateLooksValid(const std::string& date) {
    if (date.size() < 10) return false;
    for (std::size_t i = 0; i < 10; ++i)
        if (!((date[i] >= '0' && date[i] <= '9') || date[i] == '-')) return false;
    return true;
}

void RunRebuild(const RebuildPlan& plan, RebuildRun& run) {
    // A save the journal would put back by row ids comes back before any table is
    // written anew, as the year's opening does it.
    if (plan.putBackInterruptedSave) {
        const bool interrupted = qz::db::WriteUnit::Pending(run.targetFolder);
        try {
            qz::db::WriteUnit::Recover(run.targetFolder);
        } catch (const std::exception& e) {
            Warn("Uwaga !", InterruptedSaveRefusesReindexText(e.what()));
            run.refused = true;
            return;
        }
        if (interrupted) Warn("Uwaga !", InterruptedSaveUndoneText());
    }
    // Build folders left by a run that was killed half-way hold nothing of value.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(run.targetFolder, ec))
        if (e.is_directory() && e.path().filename().string().rfind(".qzbuild-", 0) == 0) fs::remove_all(e.path(), ec);
    for (const RebuildStep& step : plan.steps) {
        // A table that could not be written whole ends the run: what follows would
        // work over the old table beside new ones.
        if (step.table) {
            const StepResult r = RebuildTable(*step.table, plan, run);
            if (r == StepResult::NotWritten || (r == StepResult::NotCreated && plan.anyFailureEndsRun)) break;
        }
        if (step.orphans) CheckOrphans(*step.orphans, run);
    }
    // The run is said to be done only when every table it was to write stands written.
    if (!plan.doneText.empty() && run.failed.empty())
        qz::ui::Messages().Show(MessageKind::InformationOk, plan.doneCaption, plan.doneText);
}

}  // namespace qz::shared
