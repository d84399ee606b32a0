// Journals, description words and partners of a new year: converted from the
// old layouts, carried over from the previous year or seeded.
#include "companies/YearPrep.h"
#include "companies/YearPrepSupport.h"
#include "core/Tables.h"

namespace qz::companies {

namespace cf = qz::core::files;
using qz::db::Table;

namespace {

// Builds a missing table: converts `oldName` of the year folder (deleting it),
// else carries over the current or old table of the previous year, else seeds.
void BuildList(PrepRun& run, const std::string& fileName, const std::string& oldName,
               const std::vector<std::string>& fields, const FieldValues& seed) {
    const auto& f = run.f;
    if (Table::Exists(f.yearFolder, fileName)) return;
    StagedTable t(f.yearFolder, Layout(fileName));
    auto copy = [&](const MemTable& src) {
        for (std::size_t r = 0; r < src.Size(); ++r) {
            FieldValues v;
            for (const auto& n : fields) v.emplace_back(n, src.Get(r, n));
            t.Append(v);
        }
    };
    if (Table::Exists(f.yearFolder, oldName)) {
        copy(MemTable::Read(f.yearFolder, oldName));
        t.Install(run, oldName);
        DeleteOldTable(run, f.yearFolder, oldName);
        return;
    }
    const std::string& previous = run.PreviousYear();
    for (const std::string& source : {fileName, oldName}) {
        if (!Table::Exists(previous, source)) continue;
        copy(MemTable::Read(previous, source));
        t.Install(run, source);
        return;
    }
    t.Append(seed);
    t.Install(run);
}

}  // namespace

// Step 10: journals; journal 0 is the default one.
void PrepareJournals(PrepRun& run) {
    BuildList(run, cf::Journals, "Dziennik.db", {"Numer", "Nazwadz"}, {{"Numer", 0}, {"Nazwadz", "Dziennik domyślny"}});
}

// Step 11: description words.
void PreparePhrases(PrepRun& run) {
    BuildList(run, cf::Phrases, "Dopisek.db", {"DOPISZ"}, {{"DOPISZ", "DOMYSLNY OPIS"}});
}

// Step 18: partners, carried over with new automatic ids; no seed.
void PreparePartners(PrepRun& run) {
    const auto& f = run.f;
    if (Table::Exists(f.yearFolder, cf::Partners)) return;
    const auto& def = Layout(cf::Partners);
    StagedTable t(f.yearFolder, def);
    const std::string& previous = run.PreviousYear();
    const bool carry = Table::Exists(previous, cf::Partners);
    if (carry) {
        MemTable src = MemTable::Read(previous, cf::Partners);
        for (std::size_t r = 0; r < src.Size(); ++r) {
            FieldValues v;
            for (const auto& field : def.fields)
                if (field.type != qz::db::FieldType::AutoInc) v.emplace_back(field.name, src.Get(r, field.name));
            t.Append(v);
        }
    }
    t.Install(run, carry ? cf::Partners : "");
}

}  // namespace qz::companies
