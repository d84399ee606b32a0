// The document tables of a new year: the register with its opening-balance
// header, the clone register, the entries with the opening-balance entry, the
// numbering counters, the invoice-number index and the internal documents.
// Nothing of the previous year's documents is carried over.
#include "companies/YearPrep.h"
#include "companies/YearPrepSupport.h"
#include "core/Tables.h"
#include "platform/db/WriteUnit.h"
#include "shared/HighestNumbers.h"

namespace qz::companies {

namespace cf = qz::core::files;
using qz::db::Table;

namespace {

constexpr const char* kOpeningBalance = "00-00-00000-BO";
constexpr const char* kOldOpeningBalance = "40-00-00000-BO";

// The old opening-balance number becomes the current one, in the register and
// in the entries alike, so that the entries keep their header.
Value RenumberOpeningBalance(const Value& dowod) {
    return Text(dowod) == kOldOpeningBalance ? Value(kOpeningBalance) : dowod;
}

// Register fields copied unchanged from the old layout.
const char* const kRegisterCopied[] = {
    "SUMAD",      "DATAD",     "TEKST",     "DATAR",     "DATAZ",     "DATAU",      "DFAKTZ",     "DYSP",
    "DSYMBOLKL",  "D1NETTO22", "D1NETTO07", "D1NETTO05", "D1NETTO03", "D1NETTO00",  "D1NETTOZW",  "D1VAT22",
    "D1VAT07",    "D1VAT05",   "D1VAT03",   "DSTRANSPOZ", "DSPOZOSN", "DSPOZOSV",   "DZZAKZWOL",  "DZWYLZW",
    "DZWYLOPN",   "DZWYLOPV",  "DZOPZWN",   "DZOPZWV",   "DZPODNALWS", "DZPODNALSK", "DZPODNALKO", "DZPROPORCW",
    "DZPROPORCS", "DZTYP"};

const char* const kAmountColumns[] = {
    "D1NETTO22", "D1NETTO07", "D1NETTO05", "D1NETTO03", "D1NETTO00", "D1NETTOZW",  "D1VAT22",    "D1VAT07",
    "D1VAT05",   "D1VAT03",   "DSPOZOSN",  "DSPOZOSV",  "DZZAKZWOL", "DZWYLZW",    "DZWYLOPN",   "DZWYLOPV",
    "DZOPZWN",   "DZOPZWV",   "DZPODNALWS", "DZPODNALSK", "DZPODNALKO", "DZPROPORCW", "DZPROPORCS"};

void BuildRegister(PrepRun& run) {
    const auto& f = run.f;
    StagedTable t(f.yearFolder, Layout(cf::Register));
    if (Table::Exists(f.yearFolder, "Notyreja.db")) {
        MemTable old = MemTable::Read(f.yearFolder, "Notyreja.db");
        for (std::size_t r = 0; r < old.Size(); ++r) {
            FieldValues v{{"NRLP", old.Get(r, "NRLP")}, {"DOWOD", RenumberOpeningBalance(old.Get(r, "DOWOD"))}};
            for (const char* n : kRegisterCopied) v.emplace_back(n, old.Get(r, n));
            v.emplace_back("KSIEGN", 1);
            if (f.year > 2008) v.emplace_back("NRLPDATA", old.Get(r, "NRLPDATA"));
            v.emplace_back("TRANSR", f.year <= 2009 ? Value(0) : old.Get(r, "TRANSR"));
            t.Append(v);
        }
        t.Install(run, "Notyreja.db");
        DeleteOldTable(run, f.yearFolder, "Notyreja.db");
        return;
    }
    const std::string jan1 = f.yearText + "-01-01";
    FieldValues v{{"NRLP", 0},      {"DOWOD", kOpeningBalance}, {"SUMAD", 0.0},     {"DATAD", jan1},
                  {"DATAR", jan1},  {"TEKST", "BILANS OTWARCIA"}, {"KSIEGN", 0},    {"NRLPDATA", 0},
                  {"TRANSR", 0}};
    for (const char* n : kAmountColumns) v.emplace_back(n, 0.0);
    t.Append(v);
    t.Install(run);
}

void BuildEntries(PrepRun& run) {
    const auto& f = run.f;
    StagedTable t(f.yearFolder, Layout(cf::Entries));
    if (Table::Exists(f.yearFolder, "Notya.db")) {
        MemTable old = MemTable::Read(f.yearFolder, "Notya.db");
        for (std::size_t r = 0; r < old.Size(); ++r) {
            const Value& id = old.Get(r, "IDNOTY");
            if (id.IsNull() || Text(id).empty() || id.AsInt() < 0) continue;
            FieldValues v{{"IDNOTY", id}, {"DOWOD", RenumberOpeningBalance(old.Get(r, "DOWOD"))}};
            for (const char* n : {"DATA", "LP", "KONTO1", "KONTO2", "KWOTA", "OPIS", "ROZRACH"})
                v.emplace_back(n, old.Get(r, n));
            t.Append(v);
        }
        t.Install(run, "Notya.db");
        DeleteOldTable(run, f.yearFolder, "Notya.db");
        return;
    }
    t.Append({{"IDNOTY", 0}, {"DOWOD", kOpeningBalance}, {"DATA", f.yearText + "-01-01"}, {"LP", 1}, {"KWOTA", 0.0}});
    t.Install(run);
}

}  // namespace

// Step 4: the register; its counters go to the working context.
void PrepareRegister(PrepRun& run) {
    const auto& f = run.f;
    if (!Table::Exists(f.yearFolder, cf::Register)) BuildRegister(run);
    try {
        Table t;
        t.Open(f.yearFolder, cf::Register);
        const qz::shared::RegisterCountersOfRows counters = qz::shared::RegisterCountersIn(t);
        t.Close();
        auto& c = run.ctx;
        c.NextDocumentLp = counters.HighestRunningNumber();
        c.DocumentCount = counters.HighestJournalNumber();
        c.LastDocumentNumber = counters.LastNumber();
        c.LastDocumentDate = counters.LastDate();
    } catch (const std::exception& e) {
        throw StepFailed("Uwaga !", OpeningMessage(e.what(), cf::Register));
    }
}

// Step 5: the clone register, created empty.
void PrepareCloneRegister(PrepRun& run) {
    if (!Table::Exists(run.f.yearFolder, cf::CloneRegister))
        Table::Create(run.f.yearFolder, Layout(cf::CloneRegister));
}

// Step 6: the entries; the highest entry id goes to the working context.
void PrepareEntries(PrepRun& run) {
    const auto& f = run.f;
    if (!Table::Exists(f.yearFolder, cf::Entries)) BuildEntries(run);
    try {
        Table t;
        t.Open(f.yearFolder, cf::Entries);
        if (t.IsEmpty()) {
            run.ctx.LastEntryId = 0;
        } else {
            t.Last();
            run.ctx.LastEntryId = static_cast<int>(t.FieldByName("IDNOTY").AsInt());
        }
        t.Close();
    } catch (const std::exception& e) {
        throw StepFailed("Uwaga !", OpeningMessage(e.what(), cf::Entries));
    }
}

// Step 13: one counter row per register group.
void PrepareMonthCounters(PrepRun& run) {
    if (Table::Exists(run.f.yearFolder, cf::MonthCounters)) return;
    StagedTable t(run.f.yearFolder, Layout(cf::MonthCounters));
    for (int group : {10, 11, 12, 13, 14, 15, 16, 20, 21, 22, 23, 24, 25, 26, 27, 30, 40, 60, 70, 80}) {
        FieldValues v{{"GrDow", group}};
        for (int m = 1; m <= 12; ++m) v.emplace_back((m < 10 ? "GrDow0" : "GrDow") + std::to_string(m), 0);
        t.Append(v);
    }
    t.Install(run);
}

// Step 14: the invoice-number index, rebuilt from the register on every run.
void PrepareInvoiceLinks(PrepRun& run) {
    const auto& f = run.f;
    // An interrupted save's journal names this table's rows by their row ids; a
    // rebuild now would give them new ones and the opening could no longer put that
    // save back. The table is left as it is and rebuilt at the next preparation.
    if (qz::db::WriteUnit::Pending(f.yearFolder)) return;
    MemTable reg = MemTable::Read(f.yearFolder, cf::Register);
    StagedTable t(f.yearFolder, Layout(cf::InvoiceLinks));
    for (std::size_t r = 0; r < reg.Size(); ++r) {
        std::string symbol = Text(reg.Get(r, "DSYMBOLKL"));
        std::string invoice = Text(reg.Get(r, "DFAKTZ"));
        if (symbol.empty() || invoice.empty()) continue;
        t.Append({{"Dowod", reg.Get(r, "DOWOD")},
                  {"DataD", reg.Get(r, "DATAD")},
                  {"Symbolkl", symbol},
                  {"Faktura", invoice}});
    }
    t.Install(run, cf::Register);
    if (Table::Exists(f.yearFolder, "Fakt_kontrah.db")) DeleteOldTable(run, f.yearFolder, "Fakt_kontrah.db");
}

// Step 15: the internal documents, created empty.
void PrepareInternalDocs(PrepRun& run) {
    if (!Table::Exists(run.f.yearFolder, cf::InternalDocs))
        Table::Create(run.f.yearFolder, Layout(cf::InternalDocs));
}

}  // namespace qz::companies
