// Statement formulas: the pure evaluator over period turnovers and the
// working-context procedures with their two kinds of error.
#include <gtest/gtest.h>

#include "core/Formula.h"
#include "core/WorkingContext.h"
#include "platform/ui/MessagePort.h"

using namespace qz::core;
using qz::ui::MessageKind;

namespace {

// Each row is an account with its debit (WN) and credit (MA) turnover, and an item sums every
// account under its prefix. Prefix 2 takes in 200-01 and 201-01, so its balance is 500 - 400 =
// 100. Changing a row shifts the expected values in most tests below.
const TurnoverLookup kBooks = SumByPrefix({
    {"200-01", 500, 100},
    {"201-01", 0, 300},
    {"700-01", 40.004, 1000.5},
    {"701", 0.003, 250},
    {"401-01", 1200.455, 0},
    {"401-02", 300, 0},
});

struct Case {
    const char* formula;
    double value;
};

TEST(FormulaEvaluator, ItemsOverPeriodTurnovers) {
    // SAL gives the balance without regard to side, so 201 with no debit and 300 credit yields
    // 300, not -300. SWN and SMA yield the balance only when it lies on their own side and 0
    // otherwise.
    const Case cases[] = {
        {"[SAL200][-SAL201]", 100},              // 400 - 300
        {"[SAL 200]", 400},                      // blanks, commas, semicolons ignored
        {"[SAL,200;]", 400},
        {"[+SAL200]", 400},
        {"[SWN2]", 100},                         // 200-01 and 201-01 summed: 500 - 400
        {"[SMA2]", 0},
        {"[SMA201]", 300},
        {"[SWN201]", 0},
        {"[OWN7][OMA7]", 40.007 + 1250.5},       // turnovers unrounded
        {"[-OWN7]", -40.007},
        {"[SAL401]", 1500.46},                   // the balance of the summed turnovers, rounded
        {"[SAL401-0]", 1500.46},
        {"[SAL401-01]", 1200.46},
        {"[SAL]", 0},                            // an empty prefix matches no account
        {"[SAL999]", 0},                         // no account under the prefix
        {"PRZYCHODY 700", 0},                    // plain text without brackets
        {"[SAL200]ABC", 400},                    // text after the last item
        {"[SAL200]+[SAL201]", 700},              // a sign outside the brackets is no item's sign
    };
    for (const auto& c : cases) {
        const FormulaResult r = EvaluateFormula(c.formula, kBooks);
        EXPECT_TRUE(r.computed) << c.formula;
        EXPECT_EQ(r.error, FormulaErrorKind::None) << c.formula;
        // The tolerance absorbs binary fractions in unrounded sums such as 40.004 + 0.003.
        EXPECT_NEAR(r.value, c.value, 1e-9) << c.formula;
    }
    // An empty formula counts as not computed, unlike plain text without brackets, which is
    // computed as 0.
    EXPECT_FALSE(EvaluateFormula("", kBooks).computed);
}

// Reading stops at the first unknown code: 400 is kept and the 300 of the item after it is never
// added.
TEST(FormulaEvaluator, CodeErrorKeepsTheItemsReadBefore) {
    const FormulaResult r = EvaluateFormula("[SAL200][XYZ300][SAL201]", kBooks);
    EXPECT_EQ(r.error, FormulaErrorKind::Code);
    EXPECT_EQ(r.badItem, "[XYZ300]");
    EXPECT_DOUBLE_EQ(r.value, 400);
    // Codes are case-sensitive, and an item needs a full three-letter code even when a sign is
    // present. The reported item keeps its brackets and sign.
    for (const char* bad : {"[sal200]", "[]", "[-]", "[SA]", "[+Sal200]"}) {
        const FormulaResult b = EvaluateFormula(bad, kBooks);
        EXPECT_EQ(b.error, FormulaErrorKind::Code) << bad;
        EXPECT_EQ(b.badItem, bad);
        EXPECT_EQ(b.value, 0) << bad;
    }
}

TEST(FormulaEvaluator, BracketErrors) {
    for (const char* bad : {"[SAL200", "]SAL200[", "[SAL200][SAL201", "[SAL200]][SAL201]"}) {
        const FormulaResult r = EvaluateFormula(bad, kBooks);
        EXPECT_EQ(r.error, FormulaErrorKind::Bracket) << bad;
    }
    // The part left unread is returned without the blank that stood before it, because blanks are
    // dropped from the formula.
    const FormulaResult r = EvaluateFormula("[SAL200] [SAL201", kBooks);
    EXPECT_DOUBLE_EQ(r.value, 400);
    EXPECT_EQ(r.remaining, "[SAL201");
}

class FormulaProcedures : public ::testing::Test {
protected:
    // The context is shared by the procedures, so each test starts from a reset one.
    void SetUp() override { ResetContext(); }
    void TearDown() override { EXPECT_TRUE(port.Verify()); }
    qz::ui::ScriptedMessagePort port{[](const std::string& f) { ADD_FAILURE() << f; }};
    // Declared after the port, so it is destroyed first and never outlives the port it refers to.
    qz::ui::MessagePortScope scope{port};
};

TEST_F(FormulaProcedures, PositionLoopWritesTheRunningSum) {
    std::vector<double> running;
    const double v = EvaluatePositionFormula("A.I", "[SAL200], [-SAL201]", kBooks, [&](double x) { running.push_back(x); });
    EXPECT_DOUBLE_EQ(v, 100);
    // The callback receives the sum after each item, first 400 and then 400 - 300 = 100.
    EXPECT_EQ(running, (std::vector<double>{400, 100}));
    EXPECT_DOUBLE_EQ(Ctx().PositionValue1, 100);
    EXPECT_EQ(Ctx().FormulaItemCount, 0);
    EXPECT_FALSE(Ctx().FormulaError);
    // The balance already carries the item's minus sign, so it is the amount that takes the sum
    // from 400 to 100.
    EXPECT_DOUBLE_EQ(Ctx().BalanceMa, -300);
}

TEST_F(FormulaProcedures, CodeErrorIsShownOnceAndTheNextPositionRuns) {
    port.Expect(MessageKind::WarningOk, "Uwaga !",
                "BŁĄD w formule :  [XYZ300]\r\rDostępne kody : \r\r"
                "   Saldo dowolna strona - SAL\r   Saldo  po stronie WN - SWN\r   Saldo  po stronie  MA - SMA\r"
                "   Obroty po stronie WN - OWN\r   Obroty po stronie  MA - OMA");
    EXPECT_DOUBLE_EQ(EvaluatePositionFormula("A.II", "[SAL200][XYZ300][SAL201]", kBooks), 400);
    // The selector ends at 99 after a bracket error too, so FormulaError is what tells the two
    // kinds apart.
    EXPECT_EQ(Ctx().FormulaSelector, 99);
    EXPECT_FALSE(Ctx().FormulaError);
    // The sum starts afresh for each position: 300, not 700.
    EXPECT_DOUBLE_EQ(EvaluatePositionFormula("A.III", "[SAL201]", kBooks), 300);
}

TEST_F(FormulaProcedures, BracketErrorSetsTheErrorFlag) {
    port.Expect(MessageKind::WarningOk, "Uwaga błąd !",
                "-Sprawdź poprawność wpisania formuły w poz : B.1  [SAL201\r"
                "-Sprawdź nawiasy klamrowe [ ] dla poszczególnych pozycji.\r"
                "-Znak + jest domyślny i można go pominąć\r"
                "-Zakończ procedurę i wczytaj ponownie aby poprawić formułę.");
    // The message quotes the unread part without its blank, "[SAL201", and the item read before it
    // still counts.
    EXPECT_DOUBLE_EQ(EvaluatePositionFormula("B.1", "[SAL200][SAL 201", kBooks), 400);
    EXPECT_TRUE(Ctx().FormulaError);
    EXPECT_EQ(Ctx().FormulaSelector, 99);
    EXPECT_EQ(Ctx().FormulaItemCount, 0);
    EXPECT_EQ(Ctx().MessageCaption, "Uwaga błąd !");
}

TEST_F(FormulaProcedures, ReadAndAddOneItem) {
    WorkingContext& c = Ctx();
    c.FormulaText = "[-OMA401-01][SAL2]";
    c.FormulaItemCount = 1;
    c.FormulaSign = 1;
    ReadFormulaItem("1");
    // The cursor equals the length of "[-OMA401-01]", 12 characters, so the next item stays
    // unread.
    EXPECT_EQ(c.FormulaCursor, 12);
    EXPECT_EQ(c.FormulaSign, -1);
    EXPECT_EQ(c.FormulaSelector, 4);
    // Only the hyphen before the code is a sign; the one inside the account number stays in the
    // mask.
    EXPECT_EQ(c.FormulaAccountMask, "401-01");
    c.PositionValue1 = 10;
    // The turnover is given with its sign already applied. The procedure only adds it, 10 + (-2.5)
    // = 7.5; applying FormulaSign again would give 12.5.
    c.TurnoverMa = -2.5;
    AddFormulaItemValue();
    EXPECT_DOUBLE_EQ(c.PositionValue1, 7.5);
    EXPECT_EQ(RemoveBlanksCommasSemicolons(" [SAL 2,0;0] "), "[SAL200]");
}

}  // namespace
