/*
 * Keeps the column choices of each bank template in a table and gives the layouts of the bank
 * import's tables. The first load or save seeds the template table from the presets, so neither
 * needs a set-up call before it. From then on the stored row counts, not the preset: a preset
 * changed in the code does not reach a folder that already has the table.
 */
#include "imports/BankImportTables.h"

#include "platform/db/Table.h"
#include "platform/db/TableAside.h"

namespace qz::imports {

using namespace qz::db;

const std::vector<std::string>& BankTemplateNames() {
    static const std::vector<std::string> names = {
        "Brak wyboru",     "ALIOR",    "PKO BP",
        "SKOK Stefczyka",  "Millenium", "PEKAO SA",
        "BZ WBK",          "PayPal - płatności", "Allegro - płatności",
        "Tpay - płatności", "Inne banki"};
    return names;
}

bool IsPaymentService(int t) { return t == kPayPal || t == kAllegro || t == kTpay; }

// The numbers follow the field order of BankColumns: kMillenium takes the date from column 2, the
// debited amount from 8, the credited one from 9 and the account from 5. A template without a
// case, such as kBzWbk, starts with no columns.
BankColumns PresetBankColumns(int t) {
    switch (t) {
        case kAlior: return {5, 1, 10, 20, 9, 0, 14};
        case kPkoBp: return {1, 4, 0, 0, 5, 0, 3};
        case kSkokStefczyka: return {2, 10, 0, 0, 6, 0, 9};
        case kMillenium: return {2, 6, 7, 10, 8, 9, 5};
        case kPekaoSa: return {1, 8, 9, 10, 4, 0, 7};
        case kPayPal: return {1, 16, 0, 0, 6, 0, 0};
        case kAllegro: return {1, 6, 7, 0, 9, 0, 0};
        case kTpay: return {11, 10, 17, 15, 5, 0, 0};
        default: return {};
    }
}

TableDef BankTemplatesLayout() {
    return {kBankTemplatesFile,
            {I("ID"), I("Combo2"), I("Combo3"), I("Combo4"), I("Combo5"), I("Combo6"), I("Combo7"), I("Combo8")},
            {"ID"},
            {}};
}

TableDef BankTransactionsLayout(bool converted) {
    return {converted ? kBankConvertedFile : kBankStagingFile,
            {I("ID"), I("Wyb"), A("RachBnk", 32), A("DataTr", 10), A("Opis1", 100), A("Opis2", 60), A("Opis3", 60),
             N("Kwota"), A("Opis4", converted ? 40 : 50), A("WNPrzychod", 20), A("MARozchod", 20)},
            {"ID"},
            {}};
}

namespace {

// Only fills the fields: the caller calls Append or Edit before it and Post after it.
void PutColumns(Table& t, const BankColumns& c) {
    t.SetField("Combo2", c.date);
    t.SetField("Combo3", c.opis1);
    t.SetField("Combo4", c.opis2);
    t.SetField("Combo5", c.opis3);
    t.SetField("Combo6", c.amount);
    t.SetField("Combo7", c.credited);
    t.SetField("Combo8", c.account);
}

// A stored number outside 0..25 reads as 0, no column, since the split rows have 25 columns: 25
// stays, 26 and -1 give 0.
int Column(const Table& t, const char* name) {
    const auto v = static_cast<int>(t.FieldByName(name).AsInt());
    return v < 0 || v > 25 ? 0 : v;
}

}  // namespace

void EnsureBankTemplates(const std::string& folder) {
    if (Table::Exists(folder, kBankTemplatesFile)) return;
    // Seeded whole beside its name, so that no table of presets short of its rows
    // ever stands: a failure leaves none, and the next attempt seeds it again.
    qz::db::BuildTableAside(folder, BankTemplatesLayout(), [&](Table& t) {
        for (int id = 0; id < kBankTemplateCount; ++id) {
            t.Append();
            t.SetField("ID", id);
            PutColumns(t, PresetBankColumns(id));
            t.Post();
        }
        return std::int64_t(kBankTemplateCount);
    });
}

BankColumns LoadBankTemplate(const std::string& folder, int id) {
    EnsureBankTemplates(folder);
    Table t;
    t.Open(folder, kBankTemplatesFile);
    // The row is added with zeros so that a later SaveBankTemplate, which only edits existing
    // rows, finds it.
    if (!t.FindKey({Value(id)})) {
        t.Append();
        t.SetField("ID", id);
        PutColumns(t, {});
        t.Post();
        return {};
    }
    return {Column(t, "Combo2"), Column(t, "Combo3"), Column(t, "Combo4"), Column(t, "Combo5"),
            Column(t, "Combo6"), Column(t, "Combo7"), Column(t, "Combo8")};
}

void SaveBankTemplate(const std::string& folder, int id, const BankColumns& columns) {
    EnsureBankTemplates(folder);
    Table t;
    t.Open(folder, kBankTemplatesFile);
    if (!t.FindKey({Value(id)})) return;
    t.Edit();
    PutColumns(t, columns);
    t.Post();
}

}  // namespace qz::imports
