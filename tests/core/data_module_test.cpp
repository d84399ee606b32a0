// The data module: register sums, entry columns and the settlement-account rule,
// account columns, budget percentage, the settlement number text, the report
// variables, and the year's client datasets opened over a prepared year folder.
#include <gtest/gtest.h>

#include "YearFolder.h"
#include "core/DataModule.h"
#include "core/WorkingContext.h"

using namespace qz::core;
using qz::data::ValidationError;
using qz::db::Table;
using qz::db::Value;

namespace {

// Every case passes the same amounts and varies only the number and the kind, so a changed sum can
// come only from the choice between rate columns and outside amounts. Groups 10, 11, 12 and 15
// take the outside amounts unless the kind is "000"; groups 09, 16 and 20 keep the rate columns
// whatever the kind.
TEST(RegisterSums, ByGroupAndKindOfTransaction) {
    struct Case {
        const char* dowod;
        const char* salesType;
        double net, vat;
    };
    // Rate columns give net 100+8+5+3+2+1 = 119 and VAT 23+0.56+0.25+0.15 = 23.96;
    // the amounts outside the rates are 500 and 0.
    const Case cases[] = {
        {"12-03-0001", "001", 500, 0},  // a sale outside the rates
        {"12-03-0001", "000", 119, 23.96},
        {"10-01-0001", "WNT", 500, 0},
        {"15-12-0009", "IMP", 500, 0},
        {"16-12-0009", "IMP", 119, 23.96},  // not a sales group
        {"20-03-0001", "WNT", 119, 23.96},  // a purchase keeps its rate columns
        {"09-03-0001", "001", 119, 23.96},
        {"1", "001", 500, 0},               // "1" is filled up to group 10
        {"", "001", 119, 23.96},            // no number, group 0
        {"AB-03-0001", "001", 119, 23.96},  // not digits: no group
        {"11-03-0001", "", 500, 0},         // an empty kind is not "000"
    };
    for (const auto& c : cases) {
        RegisterAmounts a;
        a.dowod = c.dowod;
        a.salesType = c.salesType;
        a.netto22 = 100, a.netto07 = 8, a.netto05 = 5, a.netto03 = 3, a.netto00 = 2, a.nettoZw = 1;
        a.vat22 = 23, a.vat07 = 0.56, a.vat05 = 0.25, a.vat03 = 0.15;
        a.outsideNet = 500;
        a.outsideVat = 0;
        const RegisterSums s = ComputeRegisterSums(a);
        // The sums add decimal fractions such as 0.56 and 0.15, which have no exact binary form,
        // so they are compared within a tolerance.
        EXPECT_NEAR(s.net, c.net, 1e-9) << c.dowod << " " << c.salesType;
        EXPECT_NEAR(s.vat, c.vat, 1e-9) << c.dowod << " " << c.salesType;
        // Gross has no column of its own in the table: it must equal net plus VAT, 119 + 23.96 =
        // 142.96 or 500 + 0 = 500.
        EXPECT_NEAR(s.gross, c.net + c.vat, 1e-9) << c.dowod << " " << c.salesType;
    }
    // The text is taken from the fourth character on, at most two characters, and filled with
    // spaces to a width of 12. "20-03-0001" gives "03" and 10 spaces, the short "20-0" gives "0"
    // and 11, and an empty number gives 12 spaces instead of failing.
    EXPECT_EQ(RegisterMonthText("20-03-0001"), "03" + std::string(10, ' '));
    EXPECT_EQ(RegisterMonthText("20-0"), "0" + std::string(11, ' '));
    EXPECT_EQ(RegisterMonthText(""), std::string(12, ' '));
}

// The rule counts how many of the two accounts begin with either prefix and refuses at two. It
// makes no difference whether both match the same prefix or one matches each, so 200-01 with
// 200-02 is refused just like 200-01 with 201-05.
TEST(SettlementAccountRule, OnlyOneSettlementAccountPerEntry) {
    struct Case {
        const char *konto1, *konto2, *receivables, *payables;
        bool refused;
    };
    // Every string begins with an empty string, so an empty prefix needs its own treatment:
    // without it the last case would take both accounts for settlement accounts and refuse the
    // entry.
    const Case cases[] = {
        {"200-01", "201-05", "200", "201", true},
        {"200-01", "200-02", "200", "201", true},
        {"201-01", "201-02", "200", "201", true},
        {"200-01", "100", "200", "201", false},
        {"100", "201-05", "200", "201", false},
        {"", "201-05", "200", "201", false},
        {"205-1", "209", "20", "201", true},  // the prefix "20" takes every account beginning with it
        {"120-1", "220", "20", "201", false}, // the prefix counts from the first character only
        {"200-01", "201-05", "", "", false},  // no prefixes, no settlement accounts
    };
    for (const auto& c : cases) {
        // EXPECT_THROW passes only for ValidationError, so a refusal by another exception type
        // fails the case as surely as no refusal at all.
        if (c.refused)
            EXPECT_THROW(CheckEntryAccounts(c.konto1, c.konto2, c.receivables, c.payables), ValidationError)
                << c.konto1 << " " << c.konto2;
        else
            EXPECT_NO_THROW(CheckEntryAccounts(c.konto1, c.konto2, c.receivables, c.payables))
                << c.konto1 << " " << c.konto2;
    }
}

TEST(DataModuleRules, AccountParentBudgetPercentMaskAndSettlementNumber) {
    // The parent is the first four characters, hyphen included, and exists only when the fourth is
    // a hyphen. "100-" therefore gives itself, "100" is too short, and "1000-1" has a digit in
    // that place.
    EXPECT_EQ(ParentAccountOf("100-01"), "100-");
    EXPECT_EQ(ParentAccountOf("100-"), "100-");
    EXPECT_EQ(ParentAccountOf("100"), std::nullopt);
    EXPECT_EQ(ParentAccountOf("1000-1"), std::nullopt);
    // The plan comes first and the execution second. A plan of exactly 0.01 still counts as no
    // plan, which keeps tiny divisors out; otherwise the result is rounded to two places: 50 / 200
    // gives 25, and 1 / 3 gives 33.33.
    EXPECT_EQ(BudgetExecutionPercent(0.01, 50), std::nullopt);
    EXPECT_EQ(BudgetExecutionPercent(0, 50), std::nullopt);
    EXPECT_DOUBLE_EQ(*BudgetExecutionPercent(200, 50), 25);
    EXPECT_DOUBLE_EQ(*BudgetExecutionPercent(3, 1), 33.33);
    // Each level turns three of the X places into another two-digit group with its hyphen, so the
    // mask keeps its length. A level above 2 has no mask and gives an empty text.
    EXPECT_EQ(AccountMaskText(0), "999-XXXXXXXXXXXXXXXX");
    EXPECT_EQ(AccountMaskText(1), "999-99-XXXXXXXXXXXXX");
    EXPECT_EQ(AccountMaskText(2), "999-99-99-XXXXXXXXXX");
    EXPECT_EQ(AccountMaskText(3), "");
    // Numbers are right-aligned in 15 characters: 13 spaces and "42", 14 spaces and "0". Zero and
    // -1 are printed like other numbers; only a null value gives an empty text, with no padding.
    EXPECT_EQ(SettlementNumberText(Value(42)), std::string(13, ' ') + "42");
    EXPECT_EQ(SettlementNumberText(Value(-1)), std::string(13, ' ') + "-1");
    EXPECT_EQ(SettlementNumberText(Value(0)), std::string(14, ' ') + "0");
    EXPECT_EQ(SettlementNumberText(Value()), "");
}

TEST(ReportVariables, ByReportCode) {
    // The handler receives just a variable name and a value to fill, so all else it needs comes
    // from the shared context. The reset clears what an earlier test in the same process may have
    // left there.
    ResetContext();
    WorkingContext& c = Ctx();
    c.ProgramTitle = "  zept  QZ100 19.11 ";
    c.CompanyCity = "WARSZAWA";
    c.PrintDate = "2019-04-02";
    c.CompanyName1 = "FIRMA";
    c.CompanyName2 = "SP. Z O.O.";
    c.CompanyAddress = "00-950 WARSZAWA";
    c.CompanyNip = "526-10-40-828";
    c.CompanyBankAccount3 = "11 2222";
    c.CompanyShortName = "FIRMA";
    c.CurrentYearText = "2019";
    c.CurrentMonthName = "MARZEC";
    c.DateFrom = "2019-01-01";
    c.DateTo = "2019-03-31";
    c.SelectedJournalNumber = 2;
    c.SelectedJournalName = "KASA";
    c.ReportTitle = "REJESTR VAT";
    // The two percentages reach the report in different forms: this one as text with a decimal
    // comma, "73,5", and the budget percentage as the number 12.5.
    c.VatDeductionRatio = 73.5;
    c.BudgetPercent = 12.5;

    struct Case {
        int code;
        const char* name;
        Value expected;  // null: not set by the handler
    };
    // Codes 126 and 127 show the period exactly like this, while 160 and 170 put a space in front;
    // code 125 shows the year and the month name instead.
    const std::string p = "od: 2019-01-01  do: 2019-03-31";
    const std::string journal = "DZIENNIK  DOWODÓW  BILANSOWYCH  (sort wg DATY księg. )";
    // Names are matched without regard to case, as "systempar" and "MIASTOWDR" show. The program
    // title is answered even for the unknown code 999, whereas a variable such as PROCPOD is
    // answered for 160 and 165 but not for 170, and ProcWyk for 220 and 221 but not for 125.
    const Case cases[] = {
        {125, "SystemPar", "  zept  QZ100 19.11 "},
        {999, "systempar", "  zept  QZ100 19.11 "},
        {125, "MIASTOWDR", "WARSZAWA"},
        {125, "DataWydr", "2019-04-02"},
        {125, "NazwaUPar1", "FIRMA SP. Z O.O."},
        {125, "AdresUPar", "00-950 WARSZAWA"},
        {125, "NIPUPar", "526-10-40-828"},
        {125, "RACHUPAR", "11 2222"},
        {125, "NazSkrUPar", "FIRMA"},
        {125, "NrWDR", "125"},
        {125, "OPISWDR", Value(journal)},
        {125, "MIESODDO", "2019r. MARZEC"},
        {126, "NrWDR", "126"},
        {126, "OPISWDR", Value(journal)},
        {126, "MIESODDO", Value(p)},
        {127, "OPISWDR", "WYBRANY  DZIENNIK  DOWODÓW  nr 2 KASA"},
        {127, "MIESODDO", Value(p)},
        {160, "NrWDR", "160"},
        {160, "OPISWDR", "REJESTR VAT"},
        {160, "MIESODDO", Value(" " + p)},
        {160, "PROCPOD", "73,5"},
        {165, "NrWDR", "165"},
        {165, "PROCPOD", "73,5"},
        {170, "NrWDR", "170"},
        {170, "PROCPOD", Value()},
        {170, "MIESODDO", Value(" " + p)},
        {200, "NrWDR", "200"},
        {200, "OPISWDR", "ZALEGŁOŚCI w płatnościach - SPRZEDAŻ na dzień : 2019-04-02"},
        {200, "MIESODDO", "2019-04-02"},
        {210, "OPISWDR", "LISTA ZAKSIĘGOWANYCH DOWODÓW"},
        {210, "MIESODDO", "2019r.  od: STYCZEŃ   do: MARZEC"},
        {220, "NrWDR", "220a"},
        {221, "NrWDR", "220b"},
        {220, "ProcWyk", 12.5},
        {221, "PROCWYK", 12.5},
        {221, "OPISWDR", "REJESTR VAT"},
        {125, "ProcWyk", Value()},
        {999, "NrWDR", Value()},
        {125, "Nieznana", Value()},
    };
    TDM dm;
    for (const auto& k : cases) {
        c.ReportCode = k.code;
        // The marker shows whether the handler wrote to the value. For an unknown name it must
        // return false and also leave the caller's value untouched, which a plain null at the
        // start could not tell apart from a value set to null.
        Value v("unset");
        const bool set = dm.frxReport125GetValue(k.name, v);
        if (k.expected.IsNull()) {
            EXPECT_FALSE(set) << k.code << " " << k.name;
            EXPECT_EQ(v, Value("unset"));
        } else {
            EXPECT_TRUE(set) << k.code << " " << k.name;
            EXPECT_EQ(v, k.expected) << k.code << " " << k.name << ": " << v.AsString();
        }
    }
}

// Adds a register row with the rate columns and its entries.
void AddDocument(Table& reg, Table& entries, int nrlp, const std::string& dowod, const std::string& salesType,
                 double net, double vat, double outsideNet, int& entryId,
                 const std::vector<std::tuple<std::string, std::string, double, Value>>& lines) {
    reg.Append();
    reg.SetField("NRLP", nrlp);
    // This order runs against the order of adding: document 1 gets 9 and document 2 gets 8. A
    // dataset that merely kept the stored order would therefore fail the test.
    reg.SetField("NRLPDATA", 10 - nrlp);
    reg.SetField("DOWOD", dowod);
    reg.SetField("DSTRANSPOZ", salesType);
    reg.SetField("D1NETTO22", net);
    reg.SetField("D1VAT22", vat);
    reg.SetField("DSPOZOSN", outsideNet);
    reg.Post();
    // The line number starts again at 1 for each document, while entryId is a reference that keeps
    // growing over the calls, so IDNOTY stays unique in the whole table.
    int lp = 0;
    for (const auto& [k1, k2, amount, nrtrans] : lines) {
        entries.Append();
        entries.SetField("IDNOTY", ++entryId);
        entries.SetField("DOWOD", dowod);
        entries.SetField("LP", ++lp);
        // An empty account is left unset, so the column stays null as on an entry with one side
        // only.
        if (!k1.empty()) entries.SetField("KONTO1", k1);
        if (!k2.empty()) entries.SetField("KONTO2", k2);
        entries.SetField("KWOTA", amount);
        entries.SetField("NRTRANS", nrtrans);
        entries.Post();
    }
}

TEST(DataModule, OpensTheYearDataSetsWithCalculatedFieldsValidationAndDetail) {
    qz::test::PreparedYear y;
    // The reset has to come before the folder sets its context, or it would wipe the values just
    // set.
    ResetContext();
    y.SetContext();
    {
        // The rows are written through plain tables in a block of their own, so these are
        // destroyed before the data module opens the same files.
        Table reg, entries, accounts;
        reg.Open(y.year, "Rejestrqz.db");
        entries.Open(y.year, "Notyqz.db");
        int id = 0;
        // The rate columns (100 and 23) and the outside amount (400) differ on purpose: a sale in
        // group 12 with kind "001" must show net 400 and VAT 0. Its two entries, 1 and 2, each
        // carry one side of the 500.
        AddDocument(reg, entries, 1, "12-03-0001", "001", 100, 23, 400, id,
                    {{"200-01", "", 500, Value(42)}, {"", "700", 500, Value()}});
        AddDocument(reg, entries, 2, "20-03-0001", "000", 50, 11.5, 0, id,
                    {{"401", "201-01", 61.5, Value(-1)}});
        accounts.Open(y.year, "Kontaqz.db");
        // The balances cover three cases of the difference: a plain one, a half grosz that must
        // round up (10.005 to 10.01), and a negative one.
        for (auto [symbol, wn, ma] : {std::tuple{"100", 100.0, 40.0}, {"100-01", 10.005, 0.0}, {"200-01", 0.0, 7.0}}) {
            accounts.Append();
            accounts.SetField("SYMBOL", symbol);
            accounts.SetField("STANWN", wn);
            accounts.SetField("STANMA", ma);
            accounts.Post();
        }
    }

    TDM dm;
    EXPECT_EQ(dm.OpenYearDataSets(y.year), "");
    auto& reg = dm.cdsNotyRejT;
    auto& noty = dm.cdsNotyT;
    ASSERT_EQ(reg.RecordCount(), 2);
    // Ordered by NRLPDATA: the purchase (9... 8) first.
    reg.First();
    EXPECT_EQ(reg.FieldByName("DOWOD").AsString(), "20-03-0001");
    EXPECT_DOUBLE_EQ(reg.FieldByName("SUMNETTO").AsFloat(), 50);
    EXPECT_DOUBLE_EQ(reg.FieldByName("SUMBRUTTO").AsFloat(), 61.5);
    EXPECT_EQ(reg.FieldByName("MCREJ").AsString(), "03" + std::string(10, ' '));
    // The entries are a detail of the register, so only the single entry of the focused purchase
    // is visible, not all three in the table.
    EXPECT_EQ(noty.RecordCount(), 1);
    reg.Next();
    EXPECT_EQ(reg.FieldByName("DOWOD").AsString(), "12-03-0001");
    EXPECT_DOUBLE_EQ(reg.FieldByName("SUMNETTO").AsFloat(), 400);
    EXPECT_DOUBLE_EQ(reg.FieldByName("SUMVAT").AsFloat(), 0);

    // The entries follow the register.
    ASSERT_EQ(noty.RecordCount(), 2);
    noty.First();
    // CWN shows the amount when KONTO1 is filled and CMA when KONTO2 is; the other side stays
    // null, not zero. Entry 1 has only KONTO1, entry 2 only KONTO2.
    EXPECT_DOUBLE_EQ(noty.FieldByName("CWN").AsFloat(), 500);
    EXPECT_TRUE(noty.FieldByName("CMA").IsNull());
    EXPECT_DOUBLE_EQ(noty.FieldByName("CalcKwota").AsFloat(), 500);
    EXPECT_EQ(noty.FieldByName("NRTRANS").DisplayText(), std::string(13, ' ') + "42");
    noty.Next();
    EXPECT_TRUE(noty.FieldByName("CWN").IsNull());
    EXPECT_DOUBLE_EQ(noty.FieldByName("CMA").AsFloat(), 500);
    EXPECT_EQ(noty.FieldByName("NRTRANS").DisplayText(), "");

    // A second settlement account on the entry is refused; the field keeps its value.
    noty.First();
    noty.Edit();
    // KONTO1 already holds 200-01. The check runs when the field is set, not at Post, so the
    // record is still in edit after the refusal and the next assignment can use it.
    EXPECT_THROW(noty.FieldByName("KONTO2").SetAsString("201-05"), ValidationError);
    EXPECT_EQ(noty.FieldByName("KONTO2").AsString(), "");
    noty.FieldByName("KONTO2").SetAsString("100");
    noty.Post();
    // The entry now has both accounts, so the calculated field that was null above follows the
    // edit.
    EXPECT_DOUBLE_EQ(noty.FieldByName("CMA").AsFloat(), 500);
    // With the prefix changed to 202, account 200-01 is no longer a settlement account and 201-05
    // is the only one left. Cancel then drops the trial value, so it never reaches the later save.
    Ctx().ReceivablesAccount = "202";  // read when the value changes
    noty.Edit();
    EXPECT_NO_THROW(noty.FieldByName("KONTO2").SetAsString("201-05"));
    noty.Cancel();

    // Accounts: difference rounded to grosze and the parent account.
    auto& konta = dm.cdsKontaT;
    ASSERT_TRUE(konta.Locate("SYMBOL", {Value("100")}));
    // The sign is kept: STANWN minus STANMA is 100 - 40 = 60 here and 0 - 7 = -7 for 200-01.
    EXPECT_DOUBLE_EQ(konta.FieldByName("ROZNICA").AsFloat(), 60);
    EXPECT_TRUE(konta.FieldByName("ParentID").IsNull());
    ASSERT_TRUE(konta.Locate("SYMBOL", {Value("100-01")}));
    EXPECT_DOUBLE_EQ(konta.FieldByName("ROZNICA").AsFloat(), 10.01);
    EXPECT_EQ(konta.FieldByName("ParentID").AsString(), "100-");
    ASSERT_TRUE(konta.Locate("SYMBOL", {Value("200-01")}));
    EXPECT_DOUBLE_EQ(konta.FieldByName("ROZNICA").AsFloat(), -7);

    // Changes go back to the tables.
    noty.First();
    noty.Edit();
    noty.FieldByName("OPIS").SetAsString("SPRZEDAŻ");
    noty.Post();
    // Post keeps the change in the client dataset only; ApplyUpdates writes it to the table. The
    // datasets are then closed and the row is read through a new table, so the check sees what was
    // stored. Key 1 is the entry that First focused.
    EXPECT_TRUE(noty.ApplyUpdates().Ok());
    dm.CloseYearDataSets();
    Table check;
    check.Open(y.year, "Notyqz.db");
    ASSERT_TRUE(check.FindKey({Value(1)}));
    EXPECT_EQ(check.FieldByName("OPIS").AsString(), "SPRZEDAŻ");
}

TEST(DataModule, BudgetLinesShowTheirExecutionPercent) {
    TDM dm;
    auto& b = dm.MemBudzetDetailT;
    // The dataset lives in memory, so this test needs no year folder.
    b.CreateDataSet();
    b.Append();
    b.FieldByName("SYMBOL").SetAsString("700");
    b.FieldByName("KWOTAPLAN").SetAsFloat(200);
    b.FieldByName("KWOTAREAL").SetAsFloat(50);
    b.Post();
    b.Append();
    b.FieldByName("SYMBOL").SetAsString("701");
    b.FieldByName("KWOTAPLAN").SetAsFloat(0.01);
    b.FieldByName("KWOTAREAL").SetAsFloat(50);
    b.Post();
    b.Append();
    b.FieldByName("SYMBOL").SetAsString("702");
    // This plan lies exactly on the limit and gets no percentage, whereas 0.01 gives 50 / 0.01 *
    // 100 = 500000.
    b.FieldByName("KWOTAPLAN").SetAsFloat(0.005);
    b.FieldByName("KWOTAREAL").SetAsFloat(50);
    b.Post();
    b.First();
    EXPECT_DOUBLE_EQ(b.FieldByName("PROCWYK").AsFloat(), 25);
    // The print rows take a percentage of any plan above 0.005 (the grids only above 0.01).
    b.Next();
    EXPECT_DOUBLE_EQ(b.FieldByName("PROCWYK").AsFloat(), 500000);
    b.Next();
    EXPECT_TRUE(b.FieldByName("PROCWYK").IsNull());
    EXPECT_EQ(b.FieldByName("KWOTAPLAN").DisplayLabel(), "Plan");
}

}  // namespace

namespace {

TEST(DataModule, ClearingsFollowTheirTransaction) {
    qz::test::PreparedYear y;
    {
        Table tr, rz;
        tr.Open(y.year, "Transroz.db");
        rz.Open(y.year, "Rozlicz.db");
        for (int n : {1, 2}) {
            tr.Append();
            tr.SetField("NRTRANS", n);
            tr.Post();
        }
        // The links are crossed on purpose: clearings 1 and 3 belong to transaction 2, and
        // clearing 2 to transaction 1. A detail matched by position or by IDROZL would show the
        // wrong counts.
        for (auto [id, n] : {std::pair{1, 2}, {2, 1}, {3, 2}}) {
            rz.Append();
            rz.SetField("IDROZL", id);
            rz.SetField("NRTRANS", n);
            rz.Post();
        }
    }
    TDM dm;
    // The settlement datasets have an opening call of their own, without OpenYearDataSets;
    // CloseYearDataSets closes them too.
    dm.OpenSettlementDataSets(y.year);
    dm.cdsTransRozT.First();
    // Moving the transaction cursor is enough to change the visible clearings: one for transaction
    // 1, two for transaction 2.
    EXPECT_EQ(dm.cdsRozliczT.RecordCount(), 1);
    dm.cdsTransRozT.Next();
    EXPECT_EQ(dm.cdsRozliczT.RecordCount(), 2);
    dm.CloseYearDataSets();
}

}  // namespace
