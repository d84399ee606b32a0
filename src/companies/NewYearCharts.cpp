// Contractors and charts of a new year: the contractors and the analytic and
// synthetic accounts are converted from an old layout or carried over from the
// previous year, symbols cleaned on the way; a company without any chart gets
// one of the two shipped system charts; the mask choice starts on mask 0.
#include "companies/YearPrep.h"
#include "companies/YearPrepSupport.h"
#include "core/Tables.h"
#include "platform/os/Paths.h"

namespace qz::companies {

namespace cf = qz::core::files;
using qz::db::Table;

namespace {

const char* const kContractorCopied[] = {"KODDE",     "IDENTYFIK", "NAZWASKR",  "KOD",       "MIASTO",
                                         "ULICA",     "NRDOM",     "NRLOK",     "NAZWA1",    "OSTDATA",
                                         "KONTOFIRM", "KONTODBIO", "GRUPA",     "TYPTRANS",  "TYPTRANZ",
                                         "PRZELNAZ1", "PRZELNAZ2", "PRZELRACH", "DOPISEK"};

std::string ContractorWriteMessage(const std::string& engineText, const std::string& symbol,
                                   const std::string& source) {
    return engineText + "\r\r" + "Problem podczas próby zapisu do zbioru : " + cf::Contractors + "\r\r" +
           "Próba dopisania pozycji o symbolu : " + symbol + "\r" + "zakończyła się niepowodzeniem." + "\r\r" +
           "Można importować tylko z plików utworzonych w programach QZ." + "\r" +
           "Sprawdź poprawność wczytywanego zbioru : " + source + "\r\r" +
           "Zakończ program i spróbuj ponownie uruchomić.";
}

// Copies the contractors of a source table: symbols cleaned, the first row of a
// symbol wins, a missing NIP replaced by the symbol as it stood. A contractor
// whose cleaned symbol another one already took is not copied; each is named in
// one notice with its symbol before and after cleaning.
void CopyContractors(PrepRun& run, StagedTable& t, const MemTable& src) {
    std::string dropped;
    for (std::size_t r = 0; r < src.Size(); ++r) {
        const std::string raw = Text(src.Get(r, "SYMBOLKL"));
        const std::string symbol = CleanContractorSymbol(raw);
        run.ctx.CurrentContractorSymbol = symbol;
        FieldValues v{{"SYMBOLKL", symbol}};
        const Value& nip = src.Get(r, "NIP");
        v.emplace_back("NIP", Text(nip).empty() ? Value(raw) : nip);
        for (const char* n : kContractorCopied) v.emplace_back(n, src.Get(r, n));
        try {
            if (!t.Append(v, false)) dropped += "\r" + raw + " -> " + symbol;
        } catch (const std::exception& e) {
            throw StepFailed("Uwaga Błąd !", ContractorWriteMessage(e.what(), symbol, src.FileName()));
        }
    }
    if (!dropped.empty())
        run.Notice("Pominięto kontrahentów, których poprawiony symbol powtarza się w zbiorze : " +
                   std::string(cf::Contractors) + "\rz pliku : " + src.FileName() +
                   "\r\rPominięci kontrahenci (symbol -> poprawiony symbol) :" + dropped);
}

// Copies accounts of a source table with cleaned symbols; an empty symbol is
// dropped and the first row of a symbol wins.
void CopyAccounts(StagedTable& t, const MemTable& src, bool keepBalances, bool hasMask) {
    for (std::size_t r = 0; r < src.Size(); ++r) {
        const std::string symbol = CleanSymbol(Text(src.Get(r, "SYMBOL")));
        if (symbol.empty()) continue;
        t.Append({{"SYMBOL", symbol},
                  {"NAZWA", src.Get(r, "NAZWA")},
                  {"STANWN", keepBalances ? src.Get(r, "STANWN") : Value(0.0)},
                  {"STANMA", keepBalances ? src.Get(r, "STANMA") : Value(0.0)},
                  {"OSTDATA", src.Get(r, "OSTDATA")},
                  {"OSTDOW", src.Get(r, "OSTDOW")},
                  {"GRP", src.Get(r, "GRP")},
                  {"Nrmaski", hasMask ? src.Get(r, "Nrmaski") : Value(0)}},
                 false);
    }
}

void CopySynthetic(StagedTable& t, const MemTable& src, bool hasType) {
    for (std::size_t r = 0; r < src.Size(); ++r)
        t.Append({{"SSYMBOL", src.Get(r, "SSYMBOL")},
                  {"SNAZWA", src.Get(r, "SNAZWA")},
                  {"GRP", hasType ? src.Get(r, "GRP") : Value("01")}});
}

}  // namespace

// Step 7: contractors.
void PrepareContractors(PrepRun& run) {
    const auto& f = run.f;
    if (Table::Exists(f.yearFolder, cf::Contractors)) return;
    StagedTable t(f.yearFolder, Layout(cf::Contractors));
    if (Table::Exists(f.yearFolder, "Klienci7.db")) {
        CopyContractors(run, t, MemTable::Read(f.yearFolder, "Klienci7.db"));
        t.Install(run, "Klienci7.db");
        DeleteOldTable(run, f.yearFolder, "Klienci7.db");
        return;
    }
    const std::string& previous = run.PreviousYear();
    for (const char* source : {cf::Contractors, "Klienci7.db"}) {
        if (!Table::Exists(previous, source)) continue;
        CopyContractors(run, t, MemTable::Read(previous, source));
        t.Install(run, source);
        return;
    }
    t.Append({{"SYMBOLKL", "DOMYSLNY"},
              {"NAZWASKR", "NAZWA DOMYŚLNA"},
              {"NIP", "0000000000"},
              {"KOD", "34-500"},
              {"MIASTO", "ZAKOPANE"},
              {"NAZWA1", "NAZWA"},
              {"DOPISEK", "DOMYŚLNY OPIS"},
              {"GRUPA", 0},
              {"TYPTRANS", 0},
              {"TYPTRANZ", 0}});
    t.Install(run);
}

// Step 8: the chart of accounts.
void PrepareAccounts(PrepRun& run) {
    const auto& f = run.f;
    if (Table::Exists(f.yearFolder, cf::Accounts)) return;
    StagedTable t(f.yearFolder, Layout(cf::Accounts));
    if (Table::Exists(f.yearFolder, "Konta.db")) {
        // The year's own chart in the old layout keeps its balances.
        CopyAccounts(t, MemTable::Read(f.yearFolder, "Konta.db"), true, false);
        t.Install(run, "Konta.db");
        DeleteOldTable(run, f.yearFolder, "Konta.db");
        return;
    }
    const std::string& previous = run.PreviousYear();
    for (const char* source : {cf::Accounts, "Konta.db"}) {
        if (!Table::Exists(previous, source)) continue;
        // A new year starts with zero running balances: its entries, the opening
        // balance among them, build them up.
        CopyAccounts(t, MemTable::Read(previous, source), false, std::string(source) == cf::Accounts);
        t.Install(run, source);
        return;
    }

    if (Table::Exists(f.system, "Konta.db")) DeleteOldTable(run, f.system, "Konta.db");
    const bool extended = qz::core::AskWarning(
        "Uwaga !", "Brak zbioru kont. Wybierz systemowy plan kont.\r\rTak - ROZSZERZONY \rNie - UPROSZCZONY");
    const std::string chart = extended ? "Kontaqz1.db" : "Kontaqz2.db";
    if (Table::Exists(f.system, chart)) {
        MemTable src = MemTable::Read(f.system, chart);
        for (std::size_t r = 0; r < src.Size(); ++r)
            t.Append({{"SYMBOL", src.Get(r, "SYMBOL")},
                      {"NAZWA", src.Get(r, "NAZWA")},
                      {"STANWN", 0.0},
                      {"STANMA", 0.0},
                      {"OSTDATA", src.Get(r, "OSTDATA")},
                      {"OSTDOW", src.Get(r, "OSTDOW")},
                      {"GRP", src.Get(r, "GRP")},
                      {"Nrmaski", src.Get(r, "Nrmaski")}});
        t.Install(run, chart);
        return;
    }
    t.Install(run);
    run.Notice("Brak pliku : " + qz::os::JoinPath(f.system, chart) + "\r" +
               "aby dokonać transmisji domyślnych danych kont." + "\r" + "Został utworzony pusty plik kont." + "\r" +
               "Proszę o kontakt z autorem programu w celu uzupełnienia braku.");
}

// Step 9: the synthetic accounts.
void PrepareSyntheticAccounts(PrepRun& run) {
    const auto& f = run.f;
    if (Table::Exists(f.yearFolder, cf::SyntheticAccounts)) return;
    StagedTable t(f.yearFolder, Layout(cf::SyntheticAccounts));
    if (Table::Exists(f.yearFolder, "Kontsyn7.db")) {
        CopySynthetic(t, MemTable::Read(f.yearFolder, "Kontsyn7.db"), false);
        t.Install(run, "Kontsyn7.db");
        DeleteOldTable(run, f.yearFolder, "Kontsyn7.db");
        return;
    }
    const std::string& previous = run.PreviousYear();
    for (const char* source : {cf::SyntheticAccounts, "Kontsyn7.db"}) {
        if (!Table::Exists(previous, source)) continue;
        CopySynthetic(t, MemTable::Read(previous, source), std::string(source) == cf::SyntheticAccounts);
        t.Install(run, source);
        return;
    }
    // The shipped template; without it the step fails and the next run retries.
    CopySynthetic(t, MemTable::Read(f.system, cf::SyntheticAccounts), true);
    t.Install(run, cf::SyntheticAccounts);
}

// Step 17: the mask choice per account class, all on mask 0.
void PrepareMaskGroups(PrepRun& run) {
    if (Table::Exists(run.f.yearFolder, cf::MaskGroups)) return;
    StagedTable t(run.f.yearFolder, Layout(cf::MaskGroups));
    for (int g = 0; g <= 9; ++g) t.Append({{"Grkont", g}, {"NrMaski", 0}});
    t.Install(run);
}

}  // namespace qz::companies
