/*
 * Builds the tables a warehouse year lacks, one step per table, and loads the year's counters into
 * the working context. The steps share one MagPrepRun, which carries the folders, the context and
 * the report. Most of them return at once when their table exists; otherwise they fill a
 * StagedTable from the previous year or from defaults and install it last, so an exception midway
 * skips the install. The parameters may also be converted, the counters are read again on each run
 * of their steps, and the invoice links are rebuilt from the headers, which must therefore come
 * first.
 */
#include "warehouse/TOFRokZbM.h"

#include <cmath>
#include <map>

#include "core/SharedProcedures.h"
#include "core/WorkingContext.h"
#include "platform/db/Table.h"
#include "platform/db/WriteUnit.h"
#include "platform/os/Paths.h"
#include "shared/CompanyList.h"
#include "shared/HighestNumbers.h"
#include "shared/SettingsLimits.h"
#include "warehouse/GoodsKind.h"
#include "warehouse/WarehouseTables.h"

namespace qz::warehouse {

using qz::core::CleanContractorSymbol;
using qz::core::MemTable;
using qz::core::PrepFieldValues;
using qz::core::PrepText;
using qz::core::StagedTable;
using qz::core::StepFailed;
using qz::db::Table;
using qz::db::Value;

namespace {

bool Has(const std::string& folder, const char* file) { return Table::Exists(folder, file); }

const qz::db::TableDef& L(const char* file) { return WarehouseLayout(file); }

// The value of a field of a source row, or nothing when the old table lacks the field.
Value Maybe(const MemTable& t, std::size_t r, const char* field) {
    return t.HasField(field) ? t.Get(r, field) : Value();
}

// Gives the first day of the year as text, such as "2024-01-01" for yearText "2024".
std::string OpeningDate(const MagPrepRun& run) { return run.f.yearText + "-01-01"; }

}  // namespace

// An empty year text or suffix falls back to the year number and ".MRQ": year 2024 with both empty
// gives "2024.MRQ" and "2023.MRQ" under the company path. The previous folder is named from the
// number, not from the text, so CurrentYear and CurrentYearText have to agree.
MagYearFolders MagYearFolders::FromContext(const WarehouseContext& c) {
    MagYearFolders f;
    f.year = c.CurrentYear;
    f.yearText = c.CurrentYearText.empty() ? std::to_string(c.CurrentYear) : c.CurrentYearText;
    const std::string suffix = c.YearFolderSuffix.empty() ? std::string(".MRQ") : c.YearFolderSuffix;
    f.yearFolder = qz::os::JoinPath(c.CompanyDataPath, f.yearText + suffix);
    f.previousYear = qz::os::JoinPath(c.CompanyDataPath, std::to_string(f.year - 1) + suffix);
    f.system = SystemFolder();
    f.common = qz::os::JoinPath(c.CompanyDataPath, "WSPOLNY");
    return f;
}

// The field names stay the same while the rates change: stvat22 holds 22 for 2010 and 23 for 2011.
// The order of the values must follow the order of the fields in YearRates.
YearRates DefaultRates(int year) {
    if (year <= 2010) return {22, 7, 6, 3};
    return {23, 8, 7, 5};
}

// --- Param.db ----------------------------------------------------------------------

void PrepareParams(MagPrepRun& run) {
    // Three cases are handled in turn: a table in the current layout is left alone, an old one is
    // rewritten from its own rows, and a missing one is built from the previous year or from the
    // default rates.
    const char* file = files::YearParams;
    const std::string& y = run.f.yearFolder;
    // A rate out of the range the settings hold is named and not carried: the
    // year's own rate takes its place.
    const YearRates defaults = DefaultRates(run.f.year);
    auto rate = [&](const MemTable& src, std::size_t r, const char* field, double instead) {
        const Value v = Maybe(src, r, field);
        const auto refused = qz::shared::ValueNotCarried(src.FileName(), field, v, Value(instead));
        if (!refused) return v;
        run.Notice(*refused);
        return Value(instead);
    };
    // Serves both the conversion and the carrying over. ROK is set to the year being prepared,
    // whatever the source row says, and the two zero rates are written as constants. The caller
    // passes nrRejMc because the two uses derive it differently.
    auto carried = [&](const MemTable& src, std::size_t r, const std::string& nrRejMc) {
        return PrepFieldValues{{"ROK", Value(run.f.yearText)},
                               {"STVAT22", rate(src, r, "STVAT22", defaults.stvat22)},
                               {"STVAT07", rate(src, r, "STVAT07", defaults.stvat07)},
                               {"STVAT05", rate(src, r, "STVAT05", defaults.stvat05)},
                               {"STVAT03", rate(src, r, "STVAT03", defaults.stvat03)},
                               {"STVAT00", Value(0.0)},
                               {"STVATZW", Value(0.0)},
                               {"PROCKOSZT", Maybe(src, r, "PROCKOSZT")},
                               {"Kopie", Maybe(src, r, "Kopie")},
                               {"BrutNeto", Maybe(src, r, "BrutNeto")},
                               {"NrRejMc", Value(nrRejMc)}};
    };
    if (Has(y, file)) {
        const MemTable old = MemTable::Read(y, file);
        // Either sign is enough to count as current: the NrRejMc field, or more than 17 fields. A
        // table of 17 fields without NrRejMc is converted.
        if (old.HasField("NrRejMc") || old.FieldCount() > 17) return;
        // An old layout: its rows are written again in the current one.
        try {
            StagedTable t(y, L(file));
            // An old layout has no NrRejMc to read, so each converted row gets "1".
            for (std::size_t r = 0; r < old.Size(); ++r) t.Append(carried(old, r, "1"));
            t.Install(run, file);
        } catch (const std::exception& e) {
            throw StepFailed("Uwaga !", qz::core::WideningMessage(e.what(), file));
        }
        return;
    }
    StagedTable t(y, L(file));
    const std::string& previous = run.PreviousYear();
    if (Has(previous, file)) {
        const MemTable src = MemTable::Read(previous, file);
        for (std::size_t r = 0; r < src.Size(); ++r) {
            // Numbering per month is kept from 2019 on; earlier years number through the year.
            std::string nr = "0";
            // Preparing 2018 gives "0" whatever the source holds. Preparing 2019 keeps a source
            // value of "0" or "1", and gives "1" when the source has no such field.
            if (run.f.year >= 2019) nr = src.HasField("NrRejMc") ? PrepText(src.Get(r, "NrRejMc")) : std::string("1");
            t.Append(carried(src, r, nr));
        }
    } else {
        // With no previous table to copy, one row is seeded; the rates depend on the year, while
        // the other settings are fixed starting values.
        const YearRates d = DefaultRates(run.f.year);
        t.Append({{"ROK", Value(run.f.yearText)},
                  {"STVAT22", Value(d.stvat22)},
                  {"STVAT07", Value(d.stvat07)},
                  {"STVAT05", Value(d.stvat05)},
                  {"STVAT03", Value(d.stvat03)},
                  {"STVAT00", Value(0.0)},
                  {"STVATZW", Value(0.0)},
                  {"PROCKOSZT", Value(14.9)},
                  {"Kopie", Value(2)},
                  {"BrutNeto", Value(0)},
                  {"NrRejMc", Value("1")}});
    }
    t.Install(run, std::string(file) + " (" + run.f.previousYear + ")");
}

// --- Miastau.db, Maguzytk.db ----------------------------------------------------------

void PreparePostcodes(MagPrepRun& run) {
    // A postcode table already in the year is not refreshed. The helper gets both the previous
    // year's folder and SYSTEM, and its exceptions are turned into a StepFailed naming the table.
    if (Has(run.f.yearFolder, files::Postcodes)) return;
    const std::string& previous = run.PreviousYear();
    try {
        qz::core::EnsurePostcodes(run.f.yearFolder, previous, run.f.system);
    } catch (const std::exception& e) {
        throw StepFailed("Uwaga !", qz::core::CreationMessage(e.what(), files::Postcodes));
    }
}

void PrepareWarehouseList(MagPrepRun& run) {
    // This table lives in SYSTEM and not in the year folder, so once it exists the preparation of
    // another year finds it and does nothing here.
    if (Has(run.f.system, files::CompanyList)) return;
    qz::os::MakeFolders(run.f.system);
    qz::shared::EnsureCompanyList(qz::shared::WarehouseCompanyList(L(files::CompanyList)), run.f.system);
    // Its own failures are reported as they happen; the year counts as prepared
    // only over a list that is there and opens.
    try {
        Table t;
        t.Open(run.f.system, files::CompanyList);
    } catch (const std::exception& e) {
        throw StepFailed("Uwaga !", qz::core::CreationMessage(e.what(), files::CompanyList));
    }
}

// --- Magnag.db, Notym.db ----------------------------------------------------------------

void PrepareHeaders(MagPrepRun& run) {
    // Does two jobs: creates the headers with an opening balance document when they are missing,
    // and then reads the counters in either case. An existing table must not cut the step short,
    // or the context would keep stale numbers.
    const char* file = files::Headers;
    if (!Has(run.f.yearFolder, file)) {
        try {
            StagedTable t(run.f.yearFolder, L(file));
            // The opening document is dated 1 January in both date fields. Its DFAKTZ and
            // DSYMBOLKL are both filled, so PrepareInvoiceLinks makes a link row for it too.
            PrepFieldValues v{{"NRLP", Value(0)},
                              {"DOWOD", Value(kOpeningBalanceNumber)},
                              {"DATAD", Value(OpeningDate(run))},
                              {"DATAR", Value(OpeningDate(run))},
                              {"TEKST", Value("BILANS OTWARCIA")},
                              {"DFAKTZ", Value("BO")},
                              {"DYSP", Value("00")},
                              {"DSYMBOLKL", Value("DOMYSLNY")},
                              {"DSTRANSPOZ", Value("000")}};
            // The amounts are set to 0.0 and the whole-number fields below to 0, so the opening
            // row states its zeros instead of leaving those fields out.
            for (const char* f : {"SUMAD", "BRUTTO", "SUMAP", "SUMAR", "D1NETTO22", "D1NETTO07", "D1NETTO05",
                                  "D1NETTO03", "D1NETTO00", "D1NETTOZW", "D1VAT22", "D1VAT07", "D1VAT05", "D1VAT03",
                                  "DSPOZOSN", "DSPOZOSV"})
                v.emplace_back(f, Value(0.0));
            for (const char* f : {"NRPZWZ", "NRLPDATA", "KSIEGN", "TRANSR"}) v.emplace_back(f, Value(0));
            t.Append(v);
            t.Install(run);
        } catch (const std::exception& e) {
            throw StepFailed("Uwaga !", qz::core::CreationMessage(e.what(), file, true));
        }
    }
    // The year's counters, read in one pass over the headers.
    Table t;
    // Stands outside the try above, so a failure to open or read is not worded as a failed
    // creation.
    t.Open(run.f.yearFolder, file);
    const qz::shared::RegisterCountersOfRows counters = qz::shared::RegisterCountersIn(t);
    t.Close();
    // The four context values are replaced together from one scan; for a table just created they
    // come from the opening row alone.
    run.ctx.NextDocumentLp = counters.HighestRunningNumber();
    run.ctx.DocumentCount = counters.HighestJournalNumber();
    run.ctx.LastDocumentNumber = counters.LastNumber();
    run.ctx.LastDocumentDate = counters.LastDate();
}

void PrepareLines(MagPrepRun& run) {
    const char* file = files::Lines;
    if (!Has(run.f.yearFolder, file)) {
        StagedTable t(run.f.yearFolder, L(file));
        // The line carries the same kOpeningBalanceNumber as the seeded header, which is what ties
        // it to the opening document. A change to one must be made to the other.
        t.Append({{"IDNOTY", Value(0)},
                  {"DOWOD", Value(kOpeningBalanceNumber)},
                  {"DATA", Value(OpeningDate(run))},
                  {"LP", Value(1)},
                  {"OPIS", Value("BILANS OTWARCIA")},
                  {"JM", Value("SZT")}});
        t.Install(run);
    }
    try {
        Table t;
        t.Open(run.f.yearFolder, file);
        // Cleared first, so a table without records leaves 0 and not the id of a warehouse or year
        // opened earlier.
        run.ctx.LastEntryId = 0;
        if (t.RecordCount() > 0) {
            // Takes the id of the record that stands last in the table's order; it is not a
            // maximum found by a scan. A table just seeded gives 0.
            t.Last();
            run.ctx.LastEntryId = static_cast<int>(t.FieldByName("IDNOTY").AsInt());
        }
        t.Close();
    } catch (const std::exception& e) {
        throw StepFailed("Uwaga !", qz::core::OpeningMessage(e.what(), file));
    }
}

// --- Klienci.db, Kontab.db ---------------------------------------------------------------

void PrepareContractors(MagPrepRun& run) {
    // Carries the contractors under cleaned symbols, or seeds one default contractor when the
    // previous year has no table. An existing table is left as it is.
    const char* file = files::Contractors;
    if (Has(run.f.yearFolder, file)) return;
    StagedTable t(run.f.yearFolder, L(file));
    const std::string& previous = run.PreviousYear();
    if (Has(previous, file)) {
        const MemTable src = MemTable::Read(previous, file);
        for (std::size_t r = 0; r < src.Size(); ++r) {
            // The uncleaned spelling is kept beside the cleaned one because it may be needed below
            // as the NIP.
            const std::string old = PrepText(src.Get(r, "SYMBOLKL"));
            const std::string symbol = CleanContractorSymbol(old);
            PrepFieldValues v{{"SYMBOLKL", Value(symbol)}};
            // These fields go through Maybe, so a source table lacking some of them can still be
            // carried; SYMBOLKL is read directly and has to be there.
            for (const char* f : {"NAZWASKR", "KOD", "MIASTO", "ULICA", "NRDOM", "NRLOK", "NAZWA1", "GRUPA", "OSTDATA",
                                  "PRZELNAZ1", "PRZELNAZ2", "PRZELRACH", "DOPISEK", "WSPOLNOTA", "LICZKOSZT"})
                v.emplace_back(f, Maybe(src, r, f));
            // A contractor without a NIP takes its old symbol, as written before the cleaning.
            const std::string nip = PrepText(Maybe(src, r, "NIP"));
            v.emplace_back("NIP", Value(nip.empty() ? old : nip));
            try {
                t.Append(v);
            } catch (const std::exception& e) {
                // The first row that cannot be added ends the copying with a warning. No
                // StepFailed is thrown, and the rows staged before it are still installed below.
                qz::core::ShowWarning(
                    "Uwaga Błąd !",
                    qz::core::MessageLines({e.what(), "", std::string("Problem podczas próby zapisu do zbioru : ") + file,
                                            "", "Próba dopisania pozycji o symbolu : " + symbol,
                                            "zakończyła się niepowodzeniem.", "",
                                            "Można importować tylko z plików utworzonych w programach QZ.",
                                            std::string("Sprawdź poprawność wczytywanego zbioru : ") + file, "",
                                            "Zakończ program i spróbuj ponownie uruchomić."}));
                break;
            }
        }
    } else {
        // The symbol has to match the DSYMBOLKL of the seeded opening header, so that the opening
        // document points at a contractor that exists.
        t.Append({{"SYMBOLKL", Value("DOMYSLNY")},
                  {"NAZWASKR", Value("DOMYŚLNY KLIENT")},
                  {"NAZWA1", Value("DOMYŚLNY KLIENT")},
                  {"NIP", Value("000-000-00-00")},
                  {"KOD", Value("34-500")},
                  {"MIASTO", Value("ZAKOPANE")},
                  {"ULICA", Value("")},
                  {"NRDOM", Value("")},
                  {"NRLOK", Value("")},
                  {"OSTDATA", Value("")},
                  {"PRZELNAZ1", Value("")},
                  {"PRZELNAZ2", Value("")},
                  {"PRZELRACH", Value("")},
                  {"GRUPA", Value(0)},
                  {"DOPISEK", Value("DOMYŚLNY OPIS")},
                  {"WSPOLNOTA", Value("GRUPA DOMYŚLNA")},
                  {"LICZKOSZT", Value(1.0)}});
    }
    t.Install(run, std::string(file) + " (" + run.f.previousYear + ")");
}

// Copies goods in two passes: the first settles the kind of each carried symbol, the second
// filters the rows and writes them. No default goods are seeded, so without a previous table the
// new one is installed empty.
void PrepareGoods(MagPrepRun& run) {
    const char* file = files::Goods;
    if (Has(run.f.yearFolder, file)) return;
    StagedTable t(run.f.yearFolder, L(file));
    const std::string& previous = run.PreviousYear();
    if (Has(previous, file)) {
        // Asked only when there are goods to carry over. Yes limits the copy to goods with stock;
        // no still leaves out those without a price or a usable symbol.
        const bool withStockOnly = qz::core::AskQuestion(
            "Pytanie ?",
            "Czy przenosić towary na nowy rok ?\r\rTAK- przenieś tylko te, ze stanem różnym od 0 na koniec roku\r"
            "NIE- przenieś wszystkie pozycje-także z zerowym stanem");
        const MemTable src = MemTable::Read(previous, file);
        // Rows that become one symbol are carried as one row (the first taken;
        // the others are named at the end), goods while any of them is goods.
        // A symbol is spelled as a contractor's is, filled with "-" to 5.
        std::map<std::string, SymbolKind> kinds;
        // Runs over all source rows, also those the filters below skip, so a row that is not
        // carried still has its say in the kind of its symbol.
        for (std::size_t r = 0; r < src.Size(); ++r)
            kinds[CarriedGoodsSymbol(PrepText(src.Get(r, "SYMBOL")))].Add(PrepText(Maybe(src, r, "GRTOWUSL")));
        for (std::size_t r = 0; r < src.Size(); ++r) {
            // The difference is taken without its sign, so a negative stock counts as stock: STANP
            // 10 and STANR 12 give 2 and the row is carried. STANP 12.5 and STANR 12.5 give 0, and
            // the row is dropped if the answer was yes.
            const double stock =
                qz::core::RoundAmount(-4, std::fabs(src.Get(r, "STANP").AsDouble() - src.Get(r, "STANR").AsDouble()));
            if (withStockOnly && !(stock > 0.00005)) continue;
            // Goods without a price are never carried.
            if (src.Get(r, "CENA").AsDouble() <= 0.005) continue;
            const std::string symbol = CarriedGoodsSymbol(PrepText(src.Get(r, "SYMBOL")));
            // A row with no symbol left (blanks, or only characters no symbol keeps) is no goods to carry.
            if (symbol.empty()) continue;
            // Both quantities restart at zero even for goods picked because they had stock; the
            // quantity itself is not carried here.
            PrepFieldValues v{{"SYMBOL", Value(symbol)},
                              {"STANP", Value(0.0)},
                              {"STANR", Value(0.0)}};
            for (const char* f : {"CENA", "NAZWA", "JM", "OSTDATAP", "OSTDATAR", "NAZWA_CD", "NAOPAK", "OSTDOW",
                                  "PKWIU", "Mincena", "Maxcena"})
                v.emplace_back(f, Maybe(src, r, f));
            const std::string kind = PrepText(Maybe(src, r, "GRTOWUSL"));
            const std::string vat = PrepText(Maybe(src, r, "VAT"));
            // The row's own kind survives only if it is filled and the symbol as a whole is a
            // service. When a goods row and a service row fall under one symbol, Service() is
            // false and both get "1".
            v.emplace_back("GRTOWUSL", Value(kind.empty() || !kinds[symbol].Service() ? std::string("1") : kind));
            v.emplace_back("VAT", Value(vat.empty() ? std::string("00") : vat));
            t.Append(v);
        }
    }
    t.Install(run, std::string(file) + " (" + run.f.previousYear + ")");
}

// --- The small tables -----------------------------------------------------------------------

void PrepareJournals(MagPrepRun& run) {
    // Numbers and names are copied unchanged. Without a previous table, journal 0 is seeded so the
    // list is not empty.
    const char* file = files::Journals;
    if (Has(run.f.yearFolder, file)) return;
    StagedTable t(run.f.yearFolder, L(file));
    const std::string& previous = run.PreviousYear();
    if (Has(previous, file)) {
        const MemTable src = MemTable::Read(previous, file);
        for (std::size_t r = 0; r < src.Size(); ++r)
            t.Append({{"Numer", src.Get(r, "Numer")}, {"Nazwadz", src.Get(r, "Nazwadz")}});
    } else {
        t.Append({{"Numer", Value(0)}, {"Nazwadz", Value("Dziennik domyślny")}});
    }
    t.Install(run, file);
}

void PreparePhrases(MagPrepRun& run) {
    const char* file = files::Phrases;
    if (Has(run.f.yearFolder, file)) return;
    StagedTable t(run.f.yearFolder, L(file));
    const std::string& previous = run.PreviousYear();
    // The current file name wins when the previous year has both. A null source means neither
    // exists and leads to the single default phrase; both files are read through the same DOPISZ
    // field.
    const char* source = Has(previous, file)               ? file
                         : Has(previous, files::OldPhrases) ? files::OldPhrases
                                                            : nullptr;
    if (source) {
        const MemTable src = MemTable::Read(previous, source);
        for (std::size_t r = 0; r < src.Size(); ++r) t.Append({{"DOPISZ", src.Get(r, "DOPISZ")}});
    } else {
        t.Append({{"DOPISZ", Value("DOMYŚLNY OPIS")}});
    }
    t.Install(run, source ? source : "");
}

void PrepareLastNumbers(MagPrepRun& run) {
    // Last numbers are not carried over: a new year gets one row with both counters at 0.
    if (Has(run.f.yearFolder, files::LastNumbers)) return;
    StagedTable t(run.f.yearFolder, L(files::LastNumbers));
    t.Append({{"ROK", Value(run.f.yearText)}, {"OSTNR10", Value(0)}, {"OSTNR20", Value(0)}});
    t.Install(run);
}

void PrepareMonthCounters(MagPrepRun& run) {
    if (Has(run.f.yearFolder, files::MonthCounters)) return;
    StagedTable t(run.f.yearFolder, L(files::MonthCounters));
    // One row per group, with the group in GrDow and a zero counter for each month.
    for (int group : {10, 20}) {
        PrepFieldValues v{{"GrDow", Value(group)}};
        // Month numbers below ten are padded to match the column names: 3 gives "GrDow03" and 11
        // gives "GrDow11".
        for (int m = 1; m <= 12; ++m) v.emplace_back((m < 10 ? "GrDow0" : "GrDow") + std::to_string(m), Value(0));
        t.Append(v);
    }
    t.Install(run);
}

void PrepareInvoiceLinks(MagPrepRun& run) {
    // An interrupted save's journal names this table's rows by their row ids: left as
    // it is until the opening has put that save back (rebuilt at the next preparation).
    if (qz::db::WriteUnit::Pending(run.f.yearFolder)) return;
    {
        // There is no check for an existing table, because the links are derived wholly from the
        // headers and are replaced each time this step gets here.
        StagedTable t(run.f.yearFolder, L(files::InvoiceLinks));
        Table h;
        h.Open(run.f.yearFolder, files::Headers);
        // Positions are looked up once, since ForEachRow passes the bare values of a row without
        // field names.
        const int dowod = h.FieldIndex("DOWOD"), datad = h.FieldIndex("DATAD"), kl = h.FieldIndex("DSYMBOLKL"),
                  fakt = h.FieldIndex("DFAKTZ");
        // Rows are gathered in memory first, so the headers are closed again before anything is
        // appended to the new table.
        std::vector<PrepFieldValues> rows;
        h.ForEachRow([&](const std::vector<Value>& v) {
            // A link needs both a contractor and an invoice number; a header missing either gives
            // no row.
            if (PrepText(v[kl]).empty() || PrepText(v[fakt]).empty()) return;
            rows.push_back({{"Dowod", v[dowod]}, {"DataD", v[datad]}, {"Symbolkl", v[kl]}, {"Faktura", v[fakt]}});
        });
        h.Close();
        for (const auto& r : rows) t.Append(r);
        t.Install(run, files::Headers);
    }
    // Reached only after the new table is installed, so a failed rebuild leaves the old one in
    // place. A failed deletion is a notice and does not fail the step; the old table is looked for
    // again on the next run.
    if (Has(run.f.yearFolder, files::OldInvoiceLinks)) {
        try {
            Table::Delete(run.f.yearFolder, files::OldInvoiceLinks);
        } catch (const std::exception& e) {
            run.Notice(qz::core::DeletionMessage(e.what(), files::OldInvoiceLinks));
        }
    }
}

void PrepareCommunities(MagPrepRun& run) {
    const char* file = files::Communities;
    if (Has(run.f.yearFolder, file)) return;
    StagedTable t(run.f.yearFolder, L(file));
    const std::string& previous = run.PreviousYear();
    if (Has(previous, file)) {
        const MemTable src = MemTable::Read(previous, file);
        for (std::size_t r = 0; r < src.Size(); ++r) t.Append({{"WSPOLN", src.Get(r, "WSPOLN")}});
    } else {
        // The same name stands in WSPOLNOTA of the default contractor, so the two seeds must be
        // kept alike.
        t.Append({{"WSPOLN", Value("GRUPA DOMYŚLNA")}});
    }
    t.Install(run, file);
}

void PrepareMonthHistory(MagPrepRun& run) {
    if (Has(run.f.yearFolder, files::MonthHistory)) return;
    StagedTable t(run.f.yearFolder, L(files::MonthHistory));
    // Each month has its row from the start, with zero documents and zero amounts; nothing is
    // taken from the previous year.
    for (int m = 1; m <= 12; ++m)
        t.Append({{"Mies", Value(m)}, {"Iloscdok", Value(0)}, {"Przychod", Value(0.0)}, {"Rozchod", Value(0.0)}});
    t.Install(run);
}

// --- The frame ---------------------------------------------------------------------------------

const std::vector<MagPrepStep>& MagPrepSteps() {
    // Built on the first call and shared afterwards. The headers must stay ahead of the invoice
    // links, which open that table and would otherwise fail in a new year.
    static const std::vector<MagPrepStep> steps = {
        {files::YearParams, PrepareParams},        {files::Postcodes, PreparePostcodes},
        {files::CompanyList, PrepareWarehouseList}, {files::Headers, PrepareHeaders},
        {files::Lines, PrepareLines},              {files::Contractors, PrepareContractors},
        {files::Goods, PrepareGoods},              {files::Journals, PrepareJournals},
        {files::Phrases, PreparePhrases},          {files::LastNumbers, PrepareLastNumbers},
        {files::MonthCounters, PrepareMonthCounters}, {files::InvoiceLinks, PrepareInvoiceLinks},
        {files::Communities, PrepareCommunities},  {files::MonthHistory, PrepareMonthHistory},
    };
    return steps;
}

void RunMagSteps(MagPrepRun& run, const std::vector<MagPrepStep>& steps) {
    std::vector<qz::core::PrepStep> frame;
    // Each step is wrapped to take no arguments: the function pointer is copied, while run is held
    // by reference so that all steps work on the same context and report.
    for (const auto& s : steps) frame.push_back({s.table, [&run, fn = s.run] { fn(run); }});
    qz::core::RunPrepSteps(run, frame, files::Headers);
}

// Checks the folders first and PreparedYear second, so a missing folder is made again even for a
// year already prepared.
qz::core::YearPrepReport PrepareWarehouseYear(WarehouseContext& ctx) {
    MagPrepRun run(ctx, MagYearFolders::FromContext(ctx));
    for (const std::string& folder : {run.f.yearFolder, run.f.common}) {
        if (!qz::os::MakeFolders(folder)) {
            const std::string text = "Nie można utworzyć folderu : " + folder;
            // Without either folder no step is tried. The report returns with this one failure,
            // and PreparedYear keeps its earlier value.
            run.report.failures.push_back({folder, text});
            qz::core::ShowWarning("Uwaga !", text);
            return run.report;
        }
    }
    // In this case the steps are skipped entirely, so the counters in the context are not read
    // again and the invoice links are not rebuilt.
    if (ctx.PreparedYear == run.f.year) {
        run.report.alreadyPrepared = true;
        return run.report;
    }
    RunMagSteps(run, MagPrepSteps());
    // After a failed step the year stays unmarked and the next call goes through the steps again;
    // tables installed the first time are found in place and kept, apart from the rebuilt links.
    if (run.report.Succeeded()) ctx.PreparedYear = run.f.year;
    return run.report;
}

// The context must name the company path and the year before the object is created, as the whole
// preparation runs in this initializer and may show questions and warnings.
TOFRokZbM::TOFRokZbM() : report_(PrepareWarehouseYear(Mag())) {}

}  // namespace qz::warehouse
