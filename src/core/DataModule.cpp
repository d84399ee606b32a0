/*
 * Computes the derived figures of a bookkeeping year, such as register sums, entry sides, account
 * balances and budget percentages, and opens, links and closes the datasets that carry them. The
 * rule functions work on plain values; the installers wrap them as calculated fields and
 * validators, and the TDM constructor attaches those before a dataset is opened. Opening a year
 * goes from the register to the entries that follow it as their master, with the clone pair
 * allowed to fail. The entry rules and the report variables read the shared context Ctx() at the
 * moment they run, so it must hold the current company by then.
 */
#include "core/DataModule.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "core/CalcFields.h"
#include "core/ProcessObject.h"
#include "core/SharedProcedures.h"
#include "core/Tables.h"
#include "platform/data/SaveUnit.h"
#include "platform/os/Text.h"
#include "platform/ui/Skins.h"
#include "platform/os/NumberText.h"

namespace qz::core {

using qz::data::ClientDataSet;
using qz::data::DataType;
using qz::db::Value;

// --- Rules ---------------------------------------------------------------------

std::string RegisterMonthText(std::string_view dowod) {
    // Padding to five characters makes positions 4 and 5 exist for short numbers too: "10" yields
    // a month of two spaces, not a shorter text.
    std::string padded = qz::os::LeftChars(dowod, 5);
    while (qz::os::CharCount(padded) < 5) padded += ' ';
    // characters 4 and 5
    std::string month;
    std::size_t index = 0;
    // Walks UTF-8 characters, not bytes: the lead byte gives the length, so a two-byte letter such
    // as "Ł" counts as one position and is never cut in half.
    for (std::size_t i = 0; i < padded.size();) {
        std::size_t len = 1;
        const unsigned char ch = static_cast<unsigned char>(padded[i]);
        if (ch >= 0xF0) len = 4;
        else if (ch >= 0xE0) len = 3;
        else if (ch >= 0xC0) len = 2;
        // The index counts from 0, so 3 and 4 are the fourth and fifth characters: "10/03/7" gives
        // "03".
        if (index == 3 || index == 4) month += padded.substr(i, len);
        i += len;
        ++index;
    }
    // Ten spaces follow the two month characters, which fills the width of 12 that
    // InstallRegisterCalcFields gives MCREJ. A caller that wants the bare month has to cut it, as
    // InstallEntryCalcFields does.
    return month + std::string(10, ' ');
}

// The first two bytes read as a number from 0 to 99. A missing digit is filled with 0 on the
// right, so "1" counts as 10 and an empty text as 0; anything but digits also gives 0.
int RegisterGroupOf(std::string_view dowod) {
    std::string g(dowod.substr(0, 2));
    while (g.size() < 2) g += '0';
    if (g[0] < '0' || g[0] > '9' || g[1] < '0' || g[1] > '9') return 0;
    return (g[0] - '0') * 10 + (g[1] - '0');
}

// Adds up the rates' columns, then replaces both totals for some sales documents. Gross is taken
// last so that it follows whichever pair was chosen: net 100 and VAT 23 give 123. Nothing is
// rounded here.
RegisterSums ComputeRegisterSums(const RegisterAmounts& a) {
    RegisterSums s;
    s.net = a.netto22 + a.netto07 + a.netto05 + a.netto03 + a.netto00 + a.nettoZw;
    s.vat = a.vat22 + a.vat07 + a.vat05 + a.vat03;
    const int group = RegisterGroupOf(a.dowod);
    // Only groups 10 to 15 with a sales type other than "000" take the outside amounts, which
    // replace the sums and are not added to them. An empty sales type also differs from "000" and
    // so takes this path.
    if (a.salesType != "000" && group >= 10 && group <= 15) {
        s.net = a.outsideNet;
        s.vat = a.outsideVat;
    }
    s.gross = s.net + s.vat;
    return s;
}

bool IsSettlementAccount(std::string_view account, std::string_view receivablesPrefix,
                         std::string_view payablesPrefix) {
    // An empty prefix has to be ruled out first, because every account begins with the empty text
    // and would count as a settlement account. An account shorter than the prefix simply compares
    // unequal.
    auto under = [&](std::string_view prefix) { return !prefix.empty() && account.substr(0, prefix.size()) == prefix; };
    return under(receivablesPrefix) || under(payablesPrefix);
}

// Refuses an entry with settlement accounts on both sides by throwing; one such side, or none,
// passes. InstallEntryRules runs it as the validator of both account fields.
void CheckEntryAccounts(std::string_view konto1, std::string_view konto2, std::string_view receivablesPrefix,
                        std::string_view payablesPrefix) {
    if (IsSettlementAccount(konto1, receivablesPrefix, payablesPrefix) &&
        IsSettlementAccount(konto2, receivablesPrefix, payablesPrefix))
        throw qz::data::ValidationError(OneSettlementAccountMessage);
}

// The parent is the first four characters with the dash kept: "201-05" belongs to "201-". A symbol
// without a dash in fourth place, such as "201", has no parent.
std::optional<std::string> ParentAccountOf(std::string_view symbol) {
    if (symbol.size() >= 4 && symbol[3] == '-') return std::string(symbol.substr(0, 4));
    return std::nullopt;
}

// A null number shows as empty text, so it can be told from a stored 0.
std::string SettlementNumberText(const Value& nrtrans) {
    if (nrtrans.IsNull()) return {};
    return qz::os::FixedText(nrtrans.AsDouble(), 0, 15);
}

// Plan 200 with 50 carried out gives 25. A plan of 0.01 or less, negative ones included, has no
// percentage; this also keeps the division away from zero.
std::optional<double> BudgetExecutionPercent(double plan, double real) {
    if (plan > 0.01) return RoundAmount(-2, real * 100 / plan);
    return std::nullopt;
}

// Unlike BudgetExecutionPercent this tests the plan's size without its sign, so a plan of -200
// with 50 carried out gives -25, and a plan of 0.01 still gets a figure.
std::optional<double> BudgetPrintPercent(double plan, double real) {
    if (std::fabs(plan) > 0.005) return RoundAmount(-2, real * 100 / plan);
    return std::nullopt;
}

// A mask number other than 0, 1 or 2 gives an empty text.
std::string AccountMaskText(std::int64_t maskNumber) {
    switch (maskNumber) {
        case 0: return "999-XXXXXXXXXXXXXXXX";
        case 1: return "999-99-XXXXXXXXXXXXX";
        case 2: return "999-99-99-XXXXXXXXXX";
        default: return {};
    }
}

namespace {

// A real as the printouts show it: up to 15 significant digits, no trailing
// zeros, the Polish decimal comma.
std::string NumberText(double x) {
    std::string s = qz::os::GeneralText(x, 15);
    for (char& ch : s)
        if (ch == '.') ch = ',';
    return s;
}

}  // namespace

// Answers a printout's variable by name, in any letter case. The company's values are available to
// every report; the rest depend on the context's ReportCode. False means that the name is unknown
// or that the current report does not supply it, and `value` is then left as it was.
bool ReportVariable(const WorkingContext& c, std::string_view name, Value& value) {
    auto is = [&](const char* n) { return qz::os::EqualNoCase(name, n); };
    if (is("SystemPar")) { value = c.ProgramTitle; return true; }
    if (is("MiastoWDR")) { value = c.CompanyCity; return true; }
    if (is("DataWydr")) { value = c.PrintDate; return true; }
    if (is("NazwaUPar1")) { value = c.CompanyName1 + " " + c.CompanyName2; return true; }
    if (is("AdresUPar")) { value = c.CompanyAddress; return true; }
    if (is("NIPUPar")) { value = c.CompanyNip; return true; }
    if (is("RACHUPAR")) { value = c.CompanyBankAccount3; return true; }
    if (is("NazSkrUPar")) { value = c.CompanyShortName; return true; }

    const std::string period = "od: " + c.DateFrom + "  do: " + c.DateTo;
    const std::string periodB = " " + period;
    const char* journal = "DZIENNIK  DOWODÓW  BILANSOWYCH  (sort wg DATY księg. )";
    // These stay unset unless the report's case fills them. That is how a variable the report does
    // not supply is told from one that is supplied but empty.
    std::optional<std::string> nr, opis, miesoddo;
    std::optional<Value> procpod, procwyk;
    // An unlisted code sets none of the report-dependent variables, so a new report needs its own
    // case here before its number, title and period can print.
    switch (c.ReportCode) {
        case 125: nr = "125"; opis = journal; miesoddo = c.CurrentYearText + "r. " + c.CurrentMonthName; break;
        case 126: nr = "126"; opis = journal; miesoddo = period; break;
        case 127:
            nr = "127";
            opis = "WYBRANY  DZIENNIK  DOWODÓW  nr " + std::to_string(c.SelectedJournalNumber) + " " +
                   c.SelectedJournalName;
            miesoddo = period;
            break;
        case 160:
        case 165:
            nr = std::to_string(c.ReportCode);
            opis = c.ReportTitle;
            miesoddo = periodB;
            // Passed as ready text with a decimal comma, whereas the budget reports 220 and 221
            // pass BudgetPercent without turning it into text here.
            procpod = Value(NumberText(c.VatDeductionRatio));
            break;
        case 170: nr = "170"; opis = c.ReportTitle; miesoddo = periodB; break;
        case 200:
            nr = "200";
            opis = "ZALEGŁOŚCI w płatnościach - SPRZEDAŻ na dzień : " + c.PrintDate;
            miesoddo = c.PrintDate;
            break;
        case 210:
            nr = "210";
            opis = "LISTA ZAKSIĘGOWANYCH DOWODÓW";
            miesoddo = c.CurrentYearText + "r.  od: STYCZEŃ   do: " + c.CurrentMonthName;
            break;
        case 220:
        case 221:
            nr = c.ReportCode == 220 ? "220a" : "220b";
            opis = c.ReportTitle;
            miesoddo = periodB;
            procwyk = Value(c.BudgetPercent);
            break;
        default: break;
    }
    if (is("NrWDR") && nr) { value = *nr; return true; }
    if (is("OPISWDR") && opis) { value = *opis; return true; }
    if (is("MIESODDO") && miesoddo) { value = *miesoddo; return true; }
    if (is("PROCPOD") && procpod) { value = *procpod; return true; }
    if (is("ProcWyk") && procwyk) { value = *procwyk; return true; }
    return false;
}

// --- Dataset handlers ------------------------------------------------------------

void DefineDataSets(const qz::db::TableDef& (*layoutOf)(std::string_view), std::initializer_list<DataSetDecl> sets) {
    for (const DataSetDecl& d : sets) {
        // The layout's fields must exist before the install step runs, since installers such as
        // InstallEntryRules look fields up by name.
        d.ds.DefineFrom(layoutOf(d.file));
        if (d.install) d.install(d.ds);
    }
}

double FieldNum(ClientDataSet& ds, const char* field) { return ds.FieldByName(field).AsFloat(); }
std::string FieldText(ClientDataSet& ds, const char* field) { return ds.FieldByName(field).AsString(); }

// Adds a calculation without losing the ones already attached: the earlier handler is kept by copy
// and runs first, so a later calculation can read fields an earlier one has set.
void AddCalc(ClientDataSet& ds, std::function<void(ClientDataSet&)> calc) {
    auto previous = ds.OnCalcFields;
    ds.OnCalcFields = [previous, calc](ClientDataSet& d) {
        if (previous) previous(d);
        calc(d);
    };
}

RegisterAmounts RegisterAmountsOf(ClientDataSet& d) {
    RegisterAmounts a;
    a.dowod = FieldText(d, "DOWOD");
    a.salesType = FieldText(d, "DSTRANSPOZ");
    a.netto22 = FieldNum(d, "D1NETTO22");
    a.netto07 = FieldNum(d, "D1NETTO07");
    a.netto05 = FieldNum(d, "D1NETTO05");
    a.netto03 = FieldNum(d, "D1NETTO03");
    a.netto00 = FieldNum(d, "D1NETTO00");
    a.nettoZw = FieldNum(d, "D1NETTOZW");
    a.vat22 = FieldNum(d, "D1VAT22");
    a.vat07 = FieldNum(d, "D1VAT07");
    a.vat05 = FieldNum(d, "D1VAT05");
    a.vat03 = FieldNum(d, "D1VAT03");
    a.outsideNet = FieldNum(d, "DSPOZOSN");
    a.outsideVat = FieldNum(d, "DSPOZOSV");
    return a;
}

// Declares the sum fields and leaves the figures to `row`, so registers with other columns can
// share the same result fields. `monthWidth` must hold the whole month text that `row` returns.
void InstallRegisterSumFields(ClientDataSet& ds, int monthWidth, bool analysis,
                              std::function<RegisterRowSums(ClientDataSet&, bool analysis)> row) {
    ds.AddCalcField("MCREJ", DataType::String, monthWidth);
    ds.AddCalcField("SUMNETTO", DataType::Float);
    ds.AddCalcField("SUMVAT", DataType::Float);
    ds.AddCalcField("SUMBRUTTO", DataType::Float);
    if (analysis) ds.AddCalcField("GrDow", DataType::String, 2);
    // The same `analysis` value decides whether GrDow is declared and whether it is written; the
    // two must stay in step, as the handler looks the field up by name.
    AddCalc(ds, [analysis, row = std::move(row)](ClientDataSet& d) {
        const RegisterRowSums r = row(d, analysis);
        d.FieldByName("MCREJ").SetValue(r.month);
        d.FieldByName("SUMNETTO").SetValue(r.sums.net);
        d.FieldByName("SUMVAT").SetValue(r.sums.vat);
        d.FieldByName("SUMBRUTTO").SetValue(r.sums.gross);
        if (analysis) d.FieldByName("GrDow").SetValue(r.group);
    });
}

void InstallRegisterCalcFields(ClientDataSet& ds, bool analysis) {
    InstallRegisterSumFields(ds, 12, analysis, [](ClientDataSet& d, bool withGroup) {
        const RegisterAmounts a = RegisterAmountsOf(d);
        RegisterRowSums r{RegisterMonthText(a.dowod), ComputeRegisterSums(a), {}};
        // The group is padded to two characters, so a one-character document number still gives a
        // full-width group.
        if (withGroup) r.group = PadRightToLength(qz::os::LeftChars(a.dowod, 2), 2);
        return r;
    });
}

// Splits an entry's amount by which account is filled: KONTO1 puts it in CWN, KONTO2 in CMA, and a
// side without an account stays null, not 0. With `analysis` the difference, the month and the
// document group are added.
void InstallEntryCalcFields(ClientDataSet& ds, bool analysis) {
    ds.AddCalcField("CWN", DataType::Float);
    ds.AddCalcField("CMA", DataType::Float);
    ds.AddCalcField("CalcKwota", DataType::Float);
    if (analysis) {
        ds.AddCalcField("CalcRoznicaWNMA", DataType::Float);
        ds.AddCalcField("McRej", DataType::String, 2);
        ds.AddCalcField("GrDow", DataType::String, 2);
    }
    AddCalc(ds, [analysis](ClientDataSet& d) {
        const Value kwota = d.FieldByName("KWOTA").Value();
        const bool debit = !FieldText(d, "KONTO1").empty(), credit = !FieldText(d, "KONTO2").empty();
        d.FieldByName("CWN").SetValue(debit ? kwota : Value());
        d.FieldByName("CMA").SetValue(credit ? kwota : Value());
        d.FieldByName("CalcKwota").SetValue(kwota);
        if (analysis) {
            // Here an empty side counts as 0 so that the difference is always a number: an amount
            // of 50 with only KONTO1 gives 50, with only KONTO2 gives -50, and with both gives 0.
            const double wn = debit ? kwota.AsDouble() : 0, ma = credit ? kwota.AsDouble() : 0;
            d.FieldByName("CalcRoznicaWNMA").SetValue(wn - ma);
            const std::string dowod = FieldText(d, "DOWOD");
            // Cuts off the ten trailing spaces of RegisterMonthText, since McRej is only two
            // characters wide.
            const std::string month = qz::os::LeftChars(RegisterMonthText(dowod), 2);
            d.FieldByName("McRej").SetValue(month);
            d.FieldByName("GrDow").SetValue(qz::os::LeftChars(dowod, 2));
        }
    });
}

void InstallAccountCalcFields(ClientDataSet& ds) {
    ds.AddCalcField("ROZNICA", DataType::Float);
    ds.AddCalcField("ParentID", DataType::String, 20);
    AddCalc(ds, [](ClientDataSet& d) {
        // The balance is rounded to two decimals, which removes the binary remainder a subtraction
        // of amounts can leave: 100.10 less 40.05 is stored as 60.05.
        d.FieldByName("ROZNICA").SetValue(RoundAmount(-2, FieldNum(d, "STANWN") - FieldNum(d, "STANMA")));
        const auto parent = ParentAccountOf(FieldText(d, "SYMBOL"));
        d.FieldByName("ParentID").SetValue(parent ? Value(*parent) : Value());
    });
}

void InstallBudgetPercent(ClientDataSet& ds, bool printRule) {
    // A dataset that has already declared PROCWYK keeps its own field with its label, as
    // MemBudzetDetailT does; adding it again would declare the name twice.
    if (!ds.FindField("PROCWYK")) ds.AddCalcField("PROCWYK", DataType::Float);
    AddCalc(ds, [printRule](ClientDataSet& d) {
        const double plan = FieldNum(d, "KWOTAPLAN"), real = FieldNum(d, "KWOTAREAL");
        const auto p = printRule ? BudgetPrintPercent(plan, real) : BudgetExecutionPercent(plan, real);
        d.FieldByName("PROCWYK").SetValue(p ? Value(*p) : Value());
    });
}

// Expects the entry layout to be defined already. The account prefixes are read from Ctx() at each
// validation, so a change of company takes effect without installing the rules again.
void InstallEntryRules(ClientDataSet& ds) {
    auto check = [](qz::data::Field& f) {
        ClientDataSet& d = f.DataSet();
        CheckEntryAccounts(d.FieldByName("KONTO1").AsString(), d.FieldByName("KONTO2").AsString(),
                           Ctx().ReceivablesAccount, Ctx().PayablesAccount);
    };
    // Both fields carry the check because either can be the one that completes a forbidden pair.
    ds.FieldByName("KONTO1").OnValidate = check;
    ds.FieldByName("KONTO2").OnValidate = check;
    // Changes only the text that is shown; the stored value remains a number.
    ds.FieldByName("NRTRANS").OnGetText = [](const qz::data::Field& f) { return SettlementNumberText(f.Value()); };
}

// --- The data module ---------------------------------------------------------------

void InstallWaitingChangesNotice() {
    qz::data::SetWaitingChangesNotice([](const std::vector<std::string>& tables) {
        std::string list;
        for (const std::string& t : tables) list += list.empty() ? t : ", " + t;
        ShowInformation("Informacja !", "Razem z tą zmianą zostały zapisane zmiany czekające na zapis po nieudanym "
                                        "zapisie, w zbiorach: " + list + ".");
    });
}

TDM::TDM() {
    InstallWaitingChangesNotice();
    DeclareYearDataSets();
}
TDM::~TDM() = default;

// Sets up the fields and handlers once, before any year is opened. The entries and their clones
// are declared on the same file, but only cdsNotyT gets the calculations and the account check.
void TDM::DeclareYearDataSets() {
    auto registerRows = [](ClientDataSet& d) { InstallRegisterCalcFields(d); };
    DefineDataSets(&TableLayout,
                   {{cdsNotyRejT, files::Register, registerRows},
                    {cdsKlonNotyRejT, files::CloneRegister, registerRows},
                    {cdsNotyT, files::Entries,
                     [](ClientDataSet& d) {
                         InstallEntryCalcFields(d);
                         InstallEntryRules(d);
                     }},
                    // The clone entries carry the entry columns without computing them.
                    {cdsKlonNotyT, files::Entries,
                     [](ClientDataSet& d) {
                         for (const char* f : {"CWN", "CMA", "CalcKwota"}) d.AddCalcField(f, DataType::Float);
                     }},
                    {cdsKontaT, files::Accounts, &InstallAccountCalcFields},
                    {cdsKlienciT, files::Contractors},
                    {cdsFakt_kontrahT, files::InvoiceLinks},
                    {cdsDok_wewnT, files::InternalDocs},
                    {cdsTransRozT, files::Transactions},
                    {cdsRozliczT, files::Clearings}});

    MemBudzetDetailT.AddField("ID", DataType::AutoInc);
    MemBudzetDetailT.AddField("SYMBOL", DataType::String, 20);
    MemBudzetDetailT.AddField("KWOTAPLAN", DataType::Float).SetDisplayLabel("Plan");
    MemBudzetDetailT.AddField("KWOTAREAL", DataType::Float).SetDisplayLabel("Realizacja");
    MemBudzetDetailT.AddCalcField("PROCWYK", DataType::Float).SetDisplayLabel("% Wyk.");
    MemBudzetDetailT.AddField("NAZWA", DataType::String, 80);
    // True selects the print rule, so a negative plan also gets a percentage in this dataset.
    InstallBudgetPercent(MemBudzetDetailT, true);
}

// Writes a dataset's waiting changes and returns true when all were taken or there were none.
// Otherwise the operator gets one warning, with `note` as its last paragraph, and the caller gets
// false, not an exception.
bool ApplyAndReport(ClientDataSet& ds, const std::string& tableName, const std::string& note) {
    if (ds.ChangeCount() <= 0) return true;
    std::string text;
    try {
        const qz::data::ApplyResult r = ds.ApplyUpdates(-1);
        if (r.Ok()) return true;
        text = RefusedRowsText(r, tableName);
    } catch (const qz::db::StoreRuleError& e) {
        // A value the table does not take: its own message names table and field;
        // nothing was written and every change stays in the change log.
        text = e.what();
    } catch (const std::exception& e) {
        // The apply failed as a whole (the table busy, a failed commit): every
        // change stays in the change log.
        text = "Nie zapisano zmian w zbiorze " + tableName + ":\r- " + e.what();
    }
    if (!note.empty()) text += "\r\r" + note;
    ShowWarning("Uwaga !", text);
    return false;
}

std::string RefusedRowsText(const qz::data::ApplyResult& r, const std::string& tableName) {
    std::string text = "Nie zapisano w zbiorze " + tableName + " zmian w " + std::to_string(r.errorCount) + " wierszach:";
    int shown = 0;
    for (const auto& e : r.errors) {
        // Five messages at most, so that the warning box stays readable: with 7 errors the first
        // five are listed and "..." stands for the rest, while the heading still gives the full
        // count.
        if (++shown > 5) {
            text += "\r...";
            break;
        }
        text += "\r- " + e.message;
    }
    return text;
}

// Both are closed first, so the call also serves to reopen them. The index can be chosen only on
// an open table, and the dataset needs its table before it opens. An empty index name leaves the
// table's order as Open set it; errors go to the caller.
void OpenDataSetOnTable(qz::db::Table& table, ClientDataSet& ds, const std::string& folder, const char* file,
                        const std::string& index, qz::data::TableReadAhead* ahead) {
    ds.Close();
    table.Close();
    table.Open(folder, file);
    if (!index.empty()) table.SetIndexName(index);
    ds.SetTable(&table);
    if (ahead) ds.OpenTaking(*ahead);
    else ds.Open();
}

// With the journal closed, the clone entries are read from the file, and linking them to the clone
// register is left to the caller. With it open, only the table is opened and the rows are copied
// from the journal in memory, which can hold changes the file does not have yet.
void OpenCloneEntries(TDM& dm, const std::string& yearFolder) {
    if (!dm.cdsNotyT.Active()) {
        OpenDataSetOnTable(dm.KlonNotyT, dm.cdsKlonNotyT, yearFolder, files::Entries, "DOWODX");
        return;
    }
    dm.cdsKlonNotyT.Close();
    dm.KlonNotyT.Close();
    dm.KlonNotyT.Open(yearFolder, files::Entries);
    dm.KlonNotyT.SetIndexName("DOWODX");
    dm.cdsKlonNotyT.SetTable(&dm.KlonNotyT);
    TakeCloneEntries(dm);
}

// Refills the clone entries with those journal rows whose document number occurs in the clone
// register. Does nothing while the journal is closed.
void TakeCloneEntries(TDM& dm) {
    ClientDataSet& reg = dm.cdsKlonNotyRejT;
    if (!dm.cdsNotyT.Active()) return;
    // The document numbers of the clone register (exactly, as the master link
    // matches them), sorted for a binary search: one pass over the journal,
    // whatever the number of clones.
    std::vector<std::string> clones;
    // A null number cannot stand in the sorted list of texts, and turning it into an empty text
    // would mix it up with rows that really hold one, so it is tracked apart.
    bool cloneWithoutNumber = false;
    if (reg.Active()) {
        const int f = reg.FieldByName("DOWOD").Index();
        // Record numbers start at 1, so the loop runs up to and including RecordCount.
        for (int i = 1; i <= reg.RecordCount(); ++i) {
            const Value& v = reg.ValueAt(i, f);
            if (v.IsNull()) cloneWithoutNumber = true;
            else clones.push_back(v.AsString());
        }
    }
    std::sort(clones.begin(), clones.end());
    // The copy is made apart from its master, then linked again, so that the
    // detail follows the clone the register stands on.
    dm.cdsKlonNotyT.SetMasterSource(nullptr, "");
    const qz::data::Field& dowod = dm.cdsNotyT.FieldByName("DOWOD");
    dm.cdsKlonNotyT.OpenCopyOf(dm.cdsNotyT, [&](ClientDataSet&) {
        // With the clone register empty or closed no row is taken: the dataset opens empty instead
        // of showing the whole journal.
        if (clones.empty() && !cloneWithoutNumber) return false;
        const Value& v = dowod.Value();
        return v.IsNull() ? cloneWithoutNumber : std::binary_search(clones.begin(), clones.end(), v.AsString());
    });
    if (reg.Active()) dm.cdsKlonNotyT.SetMasterSource(&reg, "DOWOD", "DOWOD");
}

// Closes those of the year's tables that are open for as long as this object lives, while their
// datasets stay open on the rows in memory. The data module must outlive it, because the
// destructor reopens the tables through the pointers kept here.
YearTablesReleased::YearTablesReleased(TDM& dm) {
    const std::pair<qz::db::Table*, ClientDataSet*> pairs[] = {
        {&dm.NotyRejT, &dm.cdsNotyRejT},         {&dm.NotyT, &dm.cdsNotyT},
        {&dm.KontaT, &dm.cdsKontaT},             {&dm.KlienciT, &dm.cdsKlienciT},
        {&dm.Fakt_kontrahT, &dm.cdsFakt_kontrahT}, {&dm.Dok_wewnT, &dm.cdsDok_wewnT},
        {&dm.KlonNotyRejT, &dm.cdsKlonNotyRejT}, {&dm.KlonNotyT, &dm.cdsKlonNotyT},
        {&dm.TransRozT, &dm.cdsTransRozT},       {&dm.RozliczT, &dm.cdsRozliczT}};
    for (auto [t, ds] : pairs) {
        // A table that was already closed is not recorded, so the destructor does not open it
        // either.
        if (!t->Active()) continue;
        // Folder, file and index are noted before the table is closed, as the destructor needs
        // them to bring it back in the same state.
        held_.push_back({t, ds, t->Folder(), std::filesystem::path(t->Path()).filename().string(), t->IndexName()});
        t->Close();
    }
}

YearTablesReleased::~YearTablesReleased() {
    for (const Held& h : held_) {
        // Each table is tried on its own, so one that fails does not keep the others closed, and
        // no exception leaves the destructor, which would end the program.
        try {
            h.table->Open(h.folder, h.file);
            if (!h.index.empty()) h.table->SetIndexName(h.index);
        } catch (const std::exception&) {
            // Left closed: applying to it fails and is reported, the changes stay
            // in the dataset's change log and its XML copy.
        }
        // The file may have been rewritten while it was released, so row ids noted earlier may no
        // longer point at the same rows. A dataset since closed or bound to another table is left
        // alone.
        if (h.ds->Active() && h.ds->Table() == h.table) h.ds->ForgetRowIds();
    }
}

// Opens the year's main datasets and returns the file name of the clone table that failed, or an
// empty text. A failure of any other table is thrown, leaving open what was opened before it;
// CloseYearDataSets clears that up.
std::string TDM::OpenYearDataSets(const std::string& yearFolder) {
    CloseYearDataSets();
    OpenDataSetOnTable(NotyRejT, cdsNotyRejT, yearFolder, files::Register, "LSTDOWX");
    cdsNotyRejT.SetIndexFieldNames("NRLPDATA");
    cdsNotyRejT.First();

    std::string optionalFailure;
    try {
        OpenDataSetOnTable(KlonNotyRejT, cdsKlonNotyRejT, yearFolder, files::CloneRegister, "LSTDOWX");
        cdsKlonNotyRejT.SetIndexFieldNames("DOWOD");
    } catch (const std::exception&) {
        optionalFailure = files::CloneRegister;
    }

    // The register is opened before the entries because it is their master: the entries shown
    // follow its current document number.
    OpenDataSetOnTable(NotyT, cdsNotyT, yearFolder, files::Entries, "DOWODX");
    cdsNotyT.SetMasterSource(&cdsNotyRejT, "DOWOD", "DOWOD");

    // Clone entries make sense only with their register, so they are skipped when it failed, and
    // the first failure is the one returned.
    if (optionalFailure.empty()) {
        try {
            OpenCloneEntries(*this, yearFolder);
            cdsKlonNotyT.SetMasterSource(&cdsKlonNotyRejT, "DOWOD", "DOWOD");
        } catch (const std::exception&) {
            optionalFailure = files::Entries;
        }
    }

    OpenDataSetOnTable(KontaT, cdsKontaT, yearFolder, files::Accounts, "");
    OpenDataSetOnTable(KlienciT, cdsKlienciT, yearFolder, files::Contractors, "");
    OpenDataSetOnTable(Fakt_kontrahT, cdsFakt_kontrahT, yearFolder, files::InvoiceLinks, "");
    OpenDataSetOnTable(Dok_wewnT, cdsDok_wewnT, yearFolder, files::InternalDocs, "");
    return optionalFailure;
}

// Opened apart from the main datasets, but closed with them by CloseYearDataSets. Transactions
// come first as the master of the clearings.
void TDM::OpenSettlementDataSets(const std::string& yearFolder) {
    OpenDataSetOnTable(TransRozT, cdsTransRozT, yearFolder, files::Transactions, "");
    OpenDataSetOnTable(RozliczT, cdsRozliczT, yearFolder, files::Clearings, "");
    // The link shows the clearings of the current transaction by NRTRANS, so the dataset is
    // ordered on that field; the index is added only when it is not there yet.
    if (!cdsRozliczT.HasIndex("NrtransX")) cdsRozliczT.AddIndex("NrtransX", "NRTRANS");
    cdsRozliczT.SetIndexName("NrtransX");
    cdsRozliczT.SetMasterSource(&cdsTransRozT, "NRTRANS", "NRTRANS");
}

void TDM::CloseYearDataSets() {
    // The master links are cut first, so that no detail tries to follow a register that is being
    // closed. Datasets are then closed before the tables they stand on.
    cdsNotyT.SetMasterSource(nullptr, "");
    cdsKlonNotyT.SetMasterSource(nullptr, "");
    cdsRozliczT.SetMasterSource(nullptr, "");
    for (ClientDataSet* ds : {&cdsNotyT, &cdsKlonNotyT, &cdsNotyRejT, &cdsKlonNotyRejT, &cdsKontaT, &cdsKlienciT,
                              &cdsFakt_kontrahT, &cdsDok_wewnT, &cdsRozliczT, &cdsTransRozT})
        ds->Close();
    for (qz::db::Table* t : {&NotyT, &KlonNotyT, &NotyRejT, &KlonNotyRejT, &KontaT, &KlienciT, &Fakt_kontrahT,
                             &Dok_wewnT, &RozliczT, &TransRozT})
        t->Close();
}

bool TDM::frxReport125GetValue(std::string_view varName, Value& value) const {
    return ReportVariable(Ctx(), varName, value);
}

void TDM::ZapisanaSkorka(std::string& name) {
    // Without a stored skin `name` keeps what the caller put in, which thus serves as the default.
    if (auto stored = qz::ui::ReadStoredSkin(qz::ui::BookkeepingSkinSetting)) name = *stored;
}

void TDM::UstawSkorke(const std::string& name) { qz::ui::ApplyStoredSkin(qz::ui::BookkeepingSkinSetting, name); }

TDM& AppDataModule() { return ProcessObject<TDM>::Get(); }

void ResetAppDataModule() { ProcessObject<TDM>::Reset(); }

}  // namespace qz::core
