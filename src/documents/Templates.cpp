/*
 * Prepares, edits and applies posting templates, which are headers with their entry lines, kept in
 * tables of a year folder. An opening first rebuilds the component table, then makes sure the
 * header and line tables exist, copying them from old-layout tables or the previous year when they
 * are missing. TemplateBook then opens both tables as linked datasets, so moving in the headers
 * decides which lines are seen. Its editing methods change the datasets and write them out through
 * Apply. CurrentLines hands the computed amounts on in the form that ApplyTemplateLines writes
 * into a document's entries.
 */
#include "documents/Templates.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "core/SharedProcedures.h"
#include "platform/db/Errors.h"
#include "platform/db/TableAside.h"

namespace qz::documents {

using qz::data::ClientDataSet;
using qz::data::DataType;
using qz::db::Table;
using qz::db::TableDef;
using qz::db::Value;

namespace {

constexpr const char* kCaution = "Uwaga !";

void ReportCreateFailure(const std::string& error, const std::string& table) {
    qz::core::ShowWarning(kCaution, error + "\r\r" + "Problem podczas próby utworzenia zbioru : " + table);
}

void ReportDeleteFailure(const std::string& error, const std::string& table) {
    qz::core::ShowWarning(kCaution, error + "\r\r" + "Wystąpił błąd podczas usuwania pliku " + table);
}

// Turns a failed deletion into a warning and false. The callers here ignore the result: a header
// or line table left behind is looked at again by FinishConversion at the next opening.
bool DeleteTable(const std::string& folder, const std::string& file) {
    try {
        Table::Delete(folder, file);
        return true;
    } catch (const std::exception& e) {
        ReportDeleteFailure(e.what(), file);
        return false;
    }
}

// A header row or a line row as copied between the tables.
struct HeaderRow {
    Value number, name;
    bool operator==(const HeaderRow&) const = default;
};
struct LineRow {
    // ReadLines and PrepareLines fill this struct by position, so the order of the members must
    // match their braces.
    Value id, number, debit, credit, bnvi;
    bool operator==(const LineRow&) const = default;
};

// A column the table does not have reads as null instead of failing, which lets one reader serve
// both the old and the new layouts.
Value Field(const Table& t, const char* name) {
    return t.FieldIndex(name) >= 0 ? t.FieldByName(name) : Value();
}

std::vector<HeaderRow> ReadHeaders(const std::string& folder, const std::string& file) {
    Table t;
    t.Open(folder, file);
    std::vector<HeaderRow> rows;
    for (t.First(); !t.Eof(); t.Next()) rows.push_back({Field(t, "NSZABLNR"), Field(t, "NSZOPIS")});
    return rows;
}

// With convert set, the component is renamed while reading, so the copy and the later comparison
// see the same new names. A component that is not text, such as null, is passed through as it is.
std::vector<LineRow> ReadLines(const std::string& folder, const std::string& file, bool convert) {
    Table t;
    t.Open(folder, file);
    std::vector<LineRow> rows;
    for (t.First(); !t.Eof(); t.Next()) {
        LineRow r{Field(t, "ID"), Field(t, "SZABLNR"), Field(t, "SZWN"), Field(t, "SZMA"), Field(t, "BNVI")};
        if (convert && r.bnvi.IsText()) r.bnvi = Value(ConvertOldComponent(r.bnvi.AsString()));
        rows.push_back(std::move(r));
    }
    return rows;
}

void WriteHeaders(const std::string& folder, const std::string& file, const std::vector<HeaderRow>& rows) {
    Table t;
    t.Open(folder, file);
    // All rows go in under one transaction. A failure on any row rolls back the whole batch and is
    // thrown on, so that CreateFilled learns of it and does not install the table.
    t.StartTransaction();
    try {
        for (const auto& r : rows) {
            t.Append();
            t.SetField("NSZABLNR", r.number);
            t.SetField("NSZOPIS", r.name);
            t.Post();
        }
        t.Commit();
    } catch (...) {
        t.Rollback();
        throw;
    }
}

void WriteLines(const std::string& folder, const std::string& file, const std::vector<LineRow>& rows) {
    Table t;
    t.Open(folder, file);
    t.StartTransaction();
    try {
        for (const auto& r : rows) {
            t.Append();
            // A row without an id leaves the field unset, and the autoincrement column numbers it.
            if (!r.id.IsNull()) t.SetField("ID", r.id);
            t.SetField("SZABLNR", r.number);
            t.SetField("SZWN", r.debit);
            t.SetField("SZMA", r.credit);
            t.SetField("BNVI", r.bnvi);
            t.Post();
        }
        t.Commit();
    } catch (...) {
        t.Rollback();
        throw;
    }
}

// Rows compared without regard to their order; line ids are compared only where
// the source had one (a missing id is given by the new table).
template <class Row>
bool SameRows(std::vector<Row> expected, std::vector<Row> written) {
    // Besides being a quick answer, the equal size is what allows the loop below to index both
    // vectors with the same i.
    if (expected.size() != written.size()) return false;
    if constexpr (std::is_same_v<Row, LineRow>) {
        for (std::size_t i = 0; i < expected.size(); ++i)
            if (expected[i].id.IsNull()) written[i].id = Value();
    }
    return expected == written;
}

// Creates one table from its sources: built whole beside its name (`write` writes
// the rows, `readBack` reads them back from the folder it is given and they must
// be as they were), then given the name, so that an interrupted opening leaves the
// table whole or not there and the next opening copies again. Only then does
// `afterVerified` remove the converted source.
template <class Row>
void CreateFilled(const std::string& folder, const TableDef& def, const std::vector<Row>& rows,
                  const std::function<void(const std::string&, const std::string&, const std::vector<Row>&)>& write,
                  const std::function<std::vector<Row>(const std::string&)>& readBack,
                  const std::function<void()>& afterVerified) {
    // Stays false when the build throws, and afterVerified runs only on true, so a source table
    // cannot be removed on the strength of a failed copy.
    bool installed = false;
    try {
        installed = qz::db::BuildTableAsideIn(folder, def, [&](const std::string& side) {
            write(side, def.fileName, rows);
            // The check runs on the table still standing aside. Throwing here leaves the callback
            // before the table is given its final name, and the catch below reports it.
            if (!SameRows(rows, readBack(side)))
                throw qz::db::DbError("Przeniesione pozycje szablonów różnią się od źródłowych.");
            return std::int64_t(rows.size());
        });
    } catch (const std::exception& e) {
        // Nothing takes the table's name; the source table stays untouched.
        ReportCreateFailure(e.what(), def.fileName);
        return;
    }
    // afterVerified is empty for rows taken from the previous year or from the default template,
    // so only a converted table of the same year is deleted.
    if (installed && afterVerified) afterVerified();
}

// A table in place beside the old-layout table it was converted from: an opening
// interrupted after the install. The old table goes once the new one holds its rows.
template <class Row>
void FinishConversion(const std::string& year, const std::string& file, const std::string& oldFile,
                      const std::function<std::vector<Row>(const std::string&, const std::string&)>& read,
                      const std::function<std::vector<Row>(const std::string&, const std::string&)>& readOld) {
    // The usual case at an opening: no old table is left and there is nothing to finish.
    if (!Table::Exists(year, oldFile)) return;
    try {
        // Differing rows mean that the new table was edited since, or that the old one holds
        // something else. Both tables are then kept.
        if (!SameRows(readOld(year, oldFile), read(year, file))) return;
    } catch (const std::exception&) {
        return;  // either table unreadable: both stay as they are
    }
    DeleteTable(year, oldFile);
}

// Finds the source of the headers in a fixed order: the year's old table, the previous year's new
// table, the previous year's old table, and last a single default header. An existing new table
// ends the search at once, so edited templates are not overwritten.
void PrepareHeaders(const std::string& year, const std::string& previous, const TemplateTableNames& n) {
    if (Table::Exists(year, n.header)) {
        FinishConversion<HeaderRow>(year, n.header, n.oldHeader, ReadHeaders, ReadHeaders);
        return;
    }
    const TableDef def = TemplateHeaderLayout(n.header);
    auto write = [](const std::string& f, const std::string& file, const std::vector<HeaderRow>& rows) {
        WriteHeaders(f, file, rows);
    };
    auto readBack = [&](const std::string& f) { return ReadHeaders(f, n.header); };
    std::vector<HeaderRow> rows;
    std::function<void()> after;
    try {
        if (Table::Exists(year, n.oldHeader)) {
            rows = ReadHeaders(year, n.oldHeader);
            // The lambda holds year and n by reference. That works because CreateFilled calls it
            // before this function returns; it must not be stored for later.
            after = [&] { DeleteTable(year, n.oldHeader); };
        } else if (!previous.empty() && Table::Exists(previous, n.header)) {
            rows = ReadHeaders(previous, n.header);
        } else if (!previous.empty() && Table::Exists(previous, n.oldHeader)) {
            rows = ReadHeaders(previous, n.oldHeader);
        } else {
            // Number 0 marks the default template, which CanRename, Rename and AddLine refuse to
            // change.
            rows.push_back({Value(std::int64_t(0)), Value(std::string(ManualPostingName))});
        }
    } catch (const std::exception& e) {
        // When the source can't be read, no table is created. An empty one would count as existing
        // at the next opening and the copy would not be tried again.
        ReportCreateFailure(e.what(), n.header);
        return;
    }
    CreateFilled<HeaderRow>(year, def, rows, write, readBack, after);
}

// Follows the same order of sources as PrepareHeaders but decides on its own, so headers and lines
// can come from different places when only one of the tables is missing.
void PrepareLines(const std::string& year, const std::string& previous, const TemplateTableNames& n) {
    if (Table::Exists(year, n.lines)) {
        // The new table is read unconverted and the old one converted, which puts both in the new
        // naming before they are compared.
        FinishConversion<LineRow>(
            year, n.lines, n.oldLines, [](const std::string& f, const std::string& file) { return ReadLines(f, file, false); },
            [](const std::string& f, const std::string& file) { return ReadLines(f, file, true); });
        return;
    }
    const TableDef def = TemplateLineLayout(n.lines);
    auto write = [](const std::string& f, const std::string& file, const std::vector<LineRow>& rows) {
        WriteLines(f, file, rows);
    };
    auto readBack = [&](const std::string& f) { return ReadLines(f, n.lines, false); };
    std::vector<LineRow> rows;
    std::function<void()> after;
    try {
        if (Table::Exists(year, n.oldLines)) {
            rows = ReadLines(year, n.oldLines, true);
            after = [&] { DeleteTable(year, n.oldLines); };
        } else if (!previous.empty() && Table::Exists(previous, n.lines)) {
            // New-layout rows must not be converted again: as texts, "02_VAT" and "03_INNE" both
            // lie between "02" and "09" and would turn into "01_NETTO".
            rows = ReadLines(previous, n.lines, false);
        } else if (!previous.empty() && Table::Exists(previous, n.oldLines)) {
            rows = ReadLines(previous, n.oldLines, true);
        } else {
            // The default template gets one line for number 0 with no accounts and no component.
            // Its null id is left to the table to assign.
            rows.push_back({Value(), Value(std::int64_t(0)), Value(), Value(), Value()});
        }
    } catch (const std::exception& e) {
        ReportCreateFailure(e.what(), n.lines);
        return;
    }
    CreateFilled<LineRow>(year, def, rows, write, readBack, after);
}

// Stores the list of TemplateComponents as a table. The descriptions shown in the lines come from
// that list in memory, so a failure here is reported and the opening can go on.
void BuildComponents(const std::string& year) {
    try {
        Table::Create(year, TemplateComponentLayout());
        Table t;
        t.Open(year, TemplateComponentsFile);
        t.StartTransaction();
        for (const auto& c : TemplateComponents()) {
            t.Append();
            t.SetField("PARAM", Value(std::string(c.param)));
            t.SetField("OPIS", Value(std::string(c.opis)));
            t.Post();
        }
        t.Commit();
    } catch (const std::exception& e) {
        ReportCreateFailure(e.what(), TemplateComponentsFile);
    }
    // Runs whether or not the new table was built, since no rows are taken over from the old one.
    if (Table::Exists(year, OldComponentsFile)) DeleteTable(year, OldComponentsFile);
}

}  // namespace

// The names are static, so the returned reference stays valid and PrepareHeaders and PrepareLines
// can keep it in their lambdas.
const TemplateTableNames& TemplateTables(bool sales) {
    static const TemplateTableNames s{"Szabl_10_Nagl.db", "Szabl_10.db", "Szabls.db", "Szablons.db"};
    static const TemplateTableNames p{"Szabl_20_Nagl.db", "Szabl_20.db", "Szablz.db", "Szablonz.db"};
    return sales ? s : p;
}

TableDef TemplateHeaderLayout(const std::string& fileName) {
    TableDef d;
    d.fileName = fileName;
    d.fields = {qz::db::I("NSZABLNR"), qz::db::A("NSZOPIS", 50)};
    // The number is the key, so two templates can't share one. NewTemplate therefore counts on
    // from the highest.
    d.primaryKey = {"NSZABLNR"};
    return d;
}

TableDef TemplateLineLayout(const std::string& fileName) {
    TableDef d;
    d.fileName = fileName;
    // The id is the key because a template has many lines with the same SZABLNR. SZABLNR gets its
    // own index below for finding the lines of one template.
    d.fields = {qz::db::AutoInc("ID"), qz::db::I("SZABLNR"), qz::db::A("SZWN", 20), qz::db::A("SZMA", 20),
                qz::db::A("BNVI", 12)};
    d.primaryKey = {"ID"};
    qz::db::IndexDef ix;
    ix.name = "SZABLNRX";
    ix.fields = {"SZABLNR"};
    ix.caseInsensitive = true;
    d.indexes.push_back(ix);
    return d;
}

TableDef TemplateComponentLayout() {
    TableDef d;
    d.fileName = TemplateComponentsFile;
    d.fields = {qz::db::A("PARAM", 12), qz::db::A("OPIS", 20)};
    d.primaryKey = {"PARAM"};
    return d;
}

// Each entry is the stored code, the stored description and the description shown, in that order.
// A new code also needs a branch in ComponentAmount, or its amount stays 0.
const std::vector<TemplateComponent>& TemplateComponents() {
    static const std::vector<TemplateComponent> list{
        {"00_BRUTTO", "Brutto RAZEM", "Razem BRUTTO"}, {"01_NETTO", "Netto RAZEM", "Razem NETTO"},
        {"02_VAT", "Vat RAZEM", "Razem VAT"},          {"03_INNE", "Inne-bez kwoty", "Inne-bez kwot"},
        {"04_NKUP", "NKUP - 0%", "NKUP - 0%"},         {"05_ZW", "ZW", "ZW"},
    };
    return list;
}

std::string ComponentDescription(std::string_view bnvi) {
    for (const auto& c : TemplateComponents())
        if (bnvi == c.param) return c.shown;
    return {};
}

std::string ConvertOldComponent(std::string_view oldBnvi) {
    // Texts are compared character by character: "05" gives "01_NETTO", "10" gives "02_VAT" and
    // "14" gives "03_INNE". The bounds are exclusive, so exactly "02", "09" and "13" come back
    // unchanged, as does an empty text.
    if (oldBnvi > "02" && oldBnvi < "09") return "01_NETTO";
    if (oldBnvi > "09" && oldBnvi < "13") return "02_VAT";
    if (oldBnvi > "13") return "03_INNE";
    return std::string(oldBnvi);
}

TemplateSums SumsOfRegisterRecord(ClientDataSet& r) {
    auto num = [&](const char* f) {
        const auto* field = r.FindField(f);
        // A missing field, a closed dataset and an empty one all count as 0, so the sums can be
        // asked for before any register record exists.
        return field && r.Active() && !r.IsEmpty() ? field->AsFloat() : 0.0;
    };
    return {num("SUMBRUTTO"), num("SUMNETTO"), num("SUMVAT"), num("D1NETTO00"), num("D1NETTOZW")};
}

double ComponentAmount(std::string_view bnvi, const TemplateSums& s, int group, std::string_view vatPayer,
                       bool editMode) {
    if (!editMode) return 0;
    double v = 0;
    // Example for group 22 with net 100, gross 123 and zero-rate net 20: "01_NETTO" gives 80 for
    // vatPayer "0" and 103 for any other value. "03_INNE" has no branch and keeps 0.
    if (bnvi == "00_BRUTTO") v = s.gross;
    else if (bnvi == "01_NETTO") v = group == 22 ? (vatPayer == "0" ? s.net : s.gross) - s.netto00 : s.net;
    else if (bnvi == "02_VAT") v = s.vat;
    else if (bnvi == "04_NKUP") v = s.netto00;
    else if (bnvi == "05_ZW") v = s.nettoZw;
    return qz::core::RoundAmount(-2, v);
}

void PrepareTemplateTables(const std::string& yearFolder, const std::string& previousYearFolder, bool sales) {
    const auto& n = TemplateTables(sales);
    BuildComponents(yearFolder);
    PrepareHeaders(yearFolder, previousYearFolder, n);
    PrepareLines(yearFolder, previousYearFolder, n);
}

std::string SubstituteSettlementAccount(const std::string& account, std::string_view prefix,
                                        std::string_view contractorAccount) {
    // Without a contractor account there is nothing to substitute, and an empty account stays
    // empty instead of being filled in.
    if (contractorAccount.empty() || account.empty()) return account;
    // With the prefix "201", the account "201-7" is replaced whole by the contractor's account and
    // "202-7" is kept. An account shorter than three characters is compared in full length.
    if (account.substr(0, std::min<std::size_t>(3, account.size())) == prefix) return std::string(contractorAccount);
    return account;
}

// Example with three lines, EntryLineCounter 1 and LastEntryId 40: the current entry takes line
// one with LP 1 and keeps its IDNOTY, the other two are appended with IDNOTY 41 and 42 and LP 2
// and 3, and the counter ends at 3. With any other counter value all lines are appended and LP
// starts at 1. An empty list leaves the entries alone and sets the counter to 0.
void ApplyTemplateLines(ClientDataSet& entries, const std::vector<TemplateLine>& lines, qz::core::WorkingContext& c) {
    auto fill = [&](const TemplateLine& l, int lp) {
        entries.FieldByName("LP").SetValue(Value(std::int64_t(lp)));
        entries.FieldByName("DOWOD").SetValue(Value(c.CurrentDocumentNumber));
        entries.FieldByName("DATA").SetValue(Value(c.DocumentDate));
        entries.FieldByName("OPIS").SetValue(Value(c.DocumentText));
        entries.FieldByName("KWOTA").SetValue(Value(l.amount));
        entries.FieldByName("KONTO1")
            .SetValue(Value(SubstituteSettlementAccount(l.debit, c.SettlementPrefix, c.ContractorSettlementAccount)));
        entries.FieldByName("KONTO2")
            .SetValue(Value(SubstituteSettlementAccount(l.credit, c.SettlementPrefix, c.ContractorSettlementAccount)));
    };
    int written = 0;
    std::size_t i = 0;
    if (c.EntryLineCounter == 1 && !lines.empty() && !entries.IsEmpty()) {
        entries.Edit();
        fill(lines[0], 1);
        entries.Post();
        written = 1;
        i = 1;
    }
    for (; i < lines.size(); ++i) {
        // Raised before use, so LastEntryId holds the id given out last, also after the loop.
        ++c.LastEntryId;
        entries.Append();
        entries.FieldByName("IDNOTY").SetValue(Value(std::int64_t(c.LastEntryId)));
        fill(lines[i], written + 1);
        entries.Post();
        ++written;
    }
    c.EntryLineCounter = written;
}

// --- TemplateBook ------------------------------------------------------------------------

TemplateBook::TemplateBook() = default;
// Close does not write pending changes. The editing methods call Apply themselves; changes made
// directly through Headers() or Lines() need a call of Apply first.
TemplateBook::~TemplateBook() { Close(); }

void TemplateBook::Open(const std::string& yearFolder, const std::string& previousYearFolder, bool sales) {
    // Lets the same book be opened again for the other side or another year without leftovers of
    // the earlier opening.
    Close();
    sales_ = sales;
    PrepareTemplateTables(yearFolder, previousYearFolder, sales);
    const auto& n = TemplateTables(sales);
    headerTable_.Open(yearFolder, n.header);
    headers_.SetTable(&headerTable_);
    headers_.Open();
    headers_.SetIndexFieldNames("NSZABLNR");
    headers_.First();

    lineTable_.Open(yearFolder, n.lines);
    // The field list is rebuilt before the dataset opens: dropping the old fields keeps a second
    // opening from adding the two calculated fields again, and the stored fields must be there
    // beside them.
    lines_.ClearFields();
    lines_.DefineFrom(lineTable_.Definition());
    InstallLineFields();
    lines_.SetTable(&lineTable_);
    lines_.Open();
    // Sorting by ID within a template keeps its lines in the order they were added, which is also
    // the order CurrentLines returns them in.
    lines_.SetIndexFieldNames("SZABLNR;ID");
    // From here on the lines follow the current header. Code that needs the lines of all templates
    // has to lift this link, as NextLineId does on its clone.
    lines_.SetMasterSource(&headers_, "NSZABLNR", "SZABLNR");
}

void TemplateBook::Close() {
    // The link is cut first, so the lines no longer follow the headers while these are being
    // closed. The datasets then close before the tables they read from.
    lines_.SetMasterSource(nullptr, "");
    lines_.Close();
    headers_.Close();
    lineTable_.Close();
    headerTable_.Close();
}

void TemplateBook::InstallLineFields() {
    lines_.AddCalcField("OPISBNV", DataType::String, 15);
    lines_.AddCalcField("SZKWOTA", DataType::Float);
    // The handler captures this and reads the amount settings at each calculation, so the book
    // must stay at its address while the lines are open. Neither field is part of the table
    // layout.
    lines_.OnCalcFields = [this](ClientDataSet& d) {
        const std::string bnvi = d.FieldByName("BNVI").AsString();
        d.FieldByName("OPISBNV").SetValue(Value(ComponentDescription(bnvi)));
        d.FieldByName("SZKWOTA").SetValue(Value(ComponentAmount(bnvi, sums_, group_, vatPayer_, editMode_)));
    };
}

void TemplateBook::SetAmountSource(TemplateSums sums, int group, std::string vatPayer, bool editMode) {
    sums_ = sums;
    group_ = group;
    vatPayer_ = std::move(vatPayer);
    editMode_ = editMode;
    // The amounts are calculated fields, so lines already open have to be recalculated to show the
    // new sums. Called before Open, the settings are simply kept for later.
    if (lines_.Active()) lines_.RecalcAll();
}

int TemplateBook::StandOn(int number) {
    if (!headers_.Locate("NSZABLNR", {Value(std::int64_t(number))})) headers_.First();
    return CurrentNumber();
}

int TemplateBook::CurrentNumber() const {
    // 0 stands both for the default template and for no header at all. The editing methods refuse
    // both with the same test.
    return headers_.Active() && !headers_.IsEmpty() ? int(headers_.FieldByName("NSZABLNR").AsInteger()) : 0;
}

// Lines get their ID from the book (the highest of all lines + 1), so that the
// lines of a template keep the order they were added in before the table is read again.
static std::int64_t NextLineId(const ClientDataSet& lines) {
    // A clone is moved instead of the book's own cursor, so the current line stays put. Without
    // the master link and the filter it sees the lines of every template, as ids must be unique
    // across all of them.
    auto all = lines.CloneCursor();
    all->SetMasterSource(nullptr, "");
    all->SetFiltered(false);
    std::int64_t top = 0;
    for (all->First(); !all->Eof(); all->Next()) top = std::max(top, all->FieldByName("ID").AsInteger());
    return top + 1;
}

int TemplateBook::NewTemplate(const std::string& name) {
    // The headers are sorted by number, so the last one holds the highest: after 4 comes 5. An
    // empty table starts with 0.
    headers_.Last();
    const int number = headers_.IsEmpty() ? 0 : int(headers_.FieldByName("NSZABLNR").AsInteger()) + 1;
    headers_.Append();
    headers_.FieldByName("NSZABLNR").SetValue(Value(std::int64_t(number)));
    headers_.FieldByName("NSZOPIS").SetValue(Value(name));
    headers_.Post();
    // The new header must be current before the line is added, since the lines are tied to the
    // header the book stands on.
    StandOn(number);
    // Taken before Append, while no half-filled line is open in the dataset.
    const std::int64_t id = NextLineId(lines_);
    lines_.Append();
    lines_.FieldByName("ID").SetValue(Value(id));
    lines_.FieldByName("SZABLNR").SetValue(Value(std::int64_t(number)));
    lines_.FieldByName("BNVI").SetValue(Value(std::string("00_BRUTTO")));
    lines_.Post();
    Apply();
    return number;
}

// Shows the warning itself, so a caller can ask here before prompting for a name. Rename repeats
// the test without a message.
bool TemplateBook::CanRename() const {
    if (CurrentNumber() > 0) return true;
    qz::core::ShowWarning(kCaution, "Nie można zmieniać domyślnych zapisów.");
    return false;
}

void TemplateBook::Rename(const std::string& name) {
    if (CurrentNumber() <= 0) return;
    headers_.Edit();
    headers_.FieldByName("NSZOPIS").SetValue(Value(name));
    headers_.Post();
    Apply();
}

bool TemplateBook::AddLine() {
    const int number = CurrentNumber();
    if (number <= 0) return false;
    // A current line without a component counts as unused: it is filled in and keeps its id
    // instead of leaving a blank line behind.
    const bool reuse = !lines_.IsEmpty() && lines_.FieldByName("BNVI").AsString().empty();
    if (reuse) {
        lines_.Edit();
    } else {
        const std::int64_t id = NextLineId(lines_);
        lines_.Append();
        lines_.FieldByName("ID").SetValue(Value(id));
    }
    lines_.FieldByName("SZABLNR").SetValue(Value(std::int64_t(number)));
    lines_.FieldByName("BNVI").SetValue(Value(std::string("00_BRUTTO")));
    // Both accounts are blanked because a reused line may still hold some.
    lines_.FieldByName("SZWN").SetValue(Value(std::string()));
    lines_.FieldByName("SZMA").SetValue(Value(std::string()));
    lines_.Post();
    Apply();
    return true;
}

bool TemplateBook::DeleteLine() {
    if (lines_.IsEmpty()) return false;
    // Tested before the question, so the user isn't asked to confirm a deletion that will be
    // refused.
    if (lines_.RecordCount() <= 1) {
        qz::core::ShowWarning(kCaution, "Nie można skasować jedynej pozycji szablonu.");
        return false;
    }
    if (!qz::core::AskWarning(kCaution, "Kasowanie pozycji szablonu.\rCzy kasować rekord ?")) return false;
    lines_.Delete();
    Apply();
    return true;
}

std::vector<TemplateLine> TemplateBook::CurrentLines() {
    std::vector<TemplateLine> out;
    // The loop moves the cursor that the Lines() dataset shares with its users, so the place is
    // remembered and restored at the end.
    const auto mark = lines_.GetBookmark();
    // The amounts come from the calculated field, so they are 0 unless SetAmountSource was called
    // with editMode on.
    for (lines_.First(); !lines_.Eof(); lines_.Next())
        out.push_back({lines_.FieldByName("SZWN").AsString(), lines_.FieldByName("SZMA").AsString(),
                       lines_.FieldByName("SZKWOTA").AsFloat()});
    if (mark.Valid() && lines_.BookmarkValid(mark)) lines_.GotoBookmark(mark);
    return out;
}

void TemplateBook::Apply() {
    // Headers are written before lines, so a new template's header is in its table before the
    // lines that refer to it.
    for (ClientDataSet* ds : {&headers_, &lines_}) {
        if (ds->Active() && ds->ChangeCount() > 0) {
            const auto r = ds->ApplyUpdates(-1);
            if (!r.Ok()) {
                // Each failed row is reported on its own, under the name of the table of the side
                // that is open.
                for (const auto& e : r.errors)
                    ReportCreateFailure(e.message, ds == &headers_ ? TemplateTables(sales_).header
                                                                   : TemplateTables(sales_).lines);
            }
        }
    }
}

}  // namespace qz::documents
