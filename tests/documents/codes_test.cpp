// The purchase codes, the sales types and the choice of the account handed to the
// settlements window, over tables of cases.
#include <gtest/gtest.h>

#include "documents/PurchaseCodes.h"

using namespace qz::documents;
using qz::ui::MessageKind;

namespace {

// Fills the first rate's pair and leaves the rest at their defaults. Those have to be zero for 500
// and 115 to give the gross of 615 expected below.
VatRegister Domestic(double net22, double vat22) {
    VatRegister r;
    r.net[0] = net22;
    r.vat[0] = vat22;
    return r;
}

// Gives one fixed answer whatever the message says. The flag is captured by value because the
// returned function outlives this call.
Ask Answer(bool yes) {
    return [yes](const Message&) { return yes; };
}

}  // namespace

TEST(PurchaseCodes, CodeOneAndTwoQuestions) {
    // The answer works in two ways. In groups 20, 21 and 25 the amounts are left alone: Yes keeps
    // code 1 and No turns it into 2. In groups 22 and 26 Yes keeps the code but clears the
    // amounts, and No switches to the other code, 1 to 2 or 2 to 1, with the amounts untouched.
    const struct {
        const char* name;
        int group;
        const char* code;
        bool yes;
        const char* expCode;
        bool zeroed;
        // Expected in the one case where code 1 is kept outside groups 22 and 26.
        bool beep;
        const char* questionPart;
        // In groups 22 and 26 the caption follows the resulting code, not the one picked: 1 gives
        // the text with the factor and 2 the plain one. The other groups leave it empty.
        const char* netCaption;
    } cases[] = {
        {"21 code 1 No becomes 2", 21, "1", false, "2", false, false, "nowy rejestr z grupy 23.", ""},
        {"20 code 1 Yes keeps 1", 20, "1", true, "1", false, true, "nowy rejestr z grupy 23.", ""},
        {"25 code 1 points to 27", 25, "1", false, "2", false, false, "nowy rejestr z grupy 27.", ""},
        {"22 code 1 Yes clears", 22, "1", true, "1", true, false, "współczynnika proporcji =   100,00 %\r\r",
         "Netto 50% * współcz."},
        {"22 code 1 No becomes 2", 22, "1", false, "2", false, false, "VAT 50% * współczynnik.", "Netto 50%"},
        {"26 code 2 No becomes 1", 26, "2", false, "1", false, false, "Dla Kodu Zakupu = 2 NIE", "Netto 50% * współcz."},
        {"26 code 2 Yes clears", 26, "2", true, "2", true, false, "Dla Kodu Zakupu = 2 NIE", "Netto 50%"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        PurchaseCodeInput in;
        in.group = k.group;
        in.code = k.code;
        in.reg = Domestic(500, 115);
        const PurchaseCodeOutcome o = PickPurchaseCode(in, Answer(k.yes));
        EXPECT_EQ(o.code, k.expCode);
        // Clearing takes net and VAT together, so the gross falls from 500 + 115 = 615 to 0.
        EXPECT_DOUBLE_EQ(o.reg.Gross(), k.zeroed ? 0 : 615);
        EXPECT_EQ(o.beep, k.beep);
        ASSERT_EQ(o.questions.size(), 1u);
        EXPECT_EQ(o.questions[0].caption, "Uwaga - Zmiana !");
        EXPECT_EQ(o.questions[0].kind, MessageKind::InformationYesNo);
        EXPECT_NE(o.questions[0].text.find(k.questionPart), std::string::npos) << o.questions[0].text;
        EXPECT_EQ(o.net22Caption, k.netCaption);
        EXPECT_TRUE(o.entryEditing);
        // Cleared amounts have to be typed again, so the focus goes to the first net field;
        // otherwise it is not moved.
        EXPECT_EQ(o.focus, k.zeroed ? CodeFocus::Net22 : CodeFocus::None);
    }
    // Codes 3 and 4, and code 2 outside 22 and 26: nothing.
    for (const char* code : {"2", "3", "4"}) {
        PurchaseCodeInput in;
        in.group = 20;
        in.code = code;
        in.reg = Domestic(100, 23);
        // An empty Ask is passed, so these codes have to get through without putting a question.
        const PurchaseCodeOutcome o = PickPurchaseCode(in, {});
        EXPECT_TRUE(o.questions.empty() && o.messages.empty() && !o.changed && o.entryEditing) << code;
    }
}

TEST(PurchaseCodes, CodesOutsideThePurchaseRegister) {
    const std::string info =
        "Zapisy z tym kodem nie wchodzą do rejestru zakupów VAT.\r\rPrzenoszona jest tylko suma VAT wprowadzona "
        "wyżej do deklaracji VAT-7. ";
    {  // code 5 with a net: the nets are cleared, the VAT stays
        PurchaseCodeInput in;
        in.group = 20;
        in.code = "5";
        in.reg = Domestic(100, 23);
        // A second net beside the first, to show that clearing goes beyond the rate columns. With
        // the 100 above it makes the sum of 110.
        in.reg.nettoZw = 10;
        in.sumNetto = 110;
        in.sumVat = 23;
        const PurchaseCodeOutcome o = PickPurchaseCode(in, {});
        // Code 5 closes the entries, since the amounts do not enter the purchase register; just
        // the VAT of 23 is kept.
        EXPECT_FALSE(o.entryEditing);
        ASSERT_EQ(o.messages.size(), 1u);
        EXPECT_EQ(o.messages[0].caption, "Informacja !");
        EXPECT_EQ(o.messages[0].text, info);
        EXPECT_DOUBLE_EQ(o.reg.net[0], 0);
        EXPECT_DOUBLE_EQ(o.reg.nettoZw, 0);
        EXPECT_DOUBLE_EQ(o.reg.vat[0], 23);
        EXPECT_EQ(o.focus, CodeFocus::Picker);
    }
    {  // code 7 with a positive VAT sum: the second notice and the focus on the VAT field
        PurchaseCodeInput in;
        in.group = 20;
        in.code = "7";
        in.reg = Domestic(100, 23);
        // Code 7 wants a VAT sum that is not positive. With 23 a second notice follows the general
        // one and the focus moves to the VAT field, where the sign can be put right. The net is
        // cleared here as well.
        in.sumVat = 23;
        const PurchaseCodeOutcome o = PickPurchaseCode(in, {});
        ASSERT_EQ(o.messages.size(), 2u);
        EXPECT_EQ(o.messages[1].text, "Dla tego kodu suma VAT NIE MOŻE być wartością DODATNIĄ.");
        EXPECT_EQ(o.focus, CodeFocus::Vat22);
        EXPECT_DOUBLE_EQ(o.reg.net[0], 0);
    }
    {  // code 7 with a negative VAT sum: back to the picker
        PurchaseCodeInput in;
        in.group = 20;
        in.code = "7";
        in.reg = Domestic(0, -23);
        // The same code with -23 meets the rule, so the first notice is the only one.
        in.sumVat = -23;
        const PurchaseCodeOutcome o = PickPurchaseCode(in, {});
        EXPECT_EQ(o.messages.size(), 1u);
        EXPECT_EQ(o.focus, CodeFocus::Picker);
    }
}

TEST(SalesTypes, TypesMoveTheAmountsBetweenThePanels) {
    {  // 000 -> EXP -> 000 in a new group-10 sale
        // The first outcome is fed back as the next input, the way one choice follows another on
        // the same document.
        SalesTypeInput in;
        in.group = 10;
        in.newDocument = true;
        in.type = "EXP";
        in.previousType = "000";
        in.reg = Domestic(100, 23);
        SalesTypeOutcome o = PickSalesType(in);
        EXPECT_EQ(o.type, "EXP");
        EXPECT_DOUBLE_EQ(o.reg.Gross(), 0);
        // The domestic net of 100 moves to the other transactions. An export carries no VAT, so
        // the 23 does not go with it and the VAT field stays hidden.
        EXPECT_DOUBLE_EQ(o.outsideNet, 100);
        EXPECT_DOUBLE_EQ(o.outsideVat, 0);
        EXPECT_TRUE(o.outsideNetShown);
        EXPECT_FALSE(o.outsideVatShown);
        EXPECT_EQ(o.vatGroupCaption, "6   SPRZEDAŻ VAT");
        EXPECT_FALSE(o.vatGroupExpanded);
        EXPECT_TRUE(o.focusPicker);
        in.type = "000";
        in.previousType = "EXP";
        in.reg = o.reg;
        in.outsideNet = o.outsideNet;
        o = PickSalesType(in);
        // Back at 000 both outside amounts are emptied and their fields hidden. The ampersand in
        // the caption marks a keyboard shortcut, which the group has just while it is open.
        EXPECT_DOUBLE_EQ(o.outsideNet, 0);
        EXPECT_DOUBLE_EQ(o.outsideVat, 0);
        EXPECT_EQ(o.vatGroupCaption, "&6   SPRZEDAŻ VAT ( krajowa )");
        EXPECT_TRUE(o.totalsShown && o.vatGroupExpanded && !o.outsideNetShown && !o.outsideVatShown);
    }
    // A type decides which amounts move outside the domestic panel: both for WNT, IMT and IMP, the
    // VAT alone for SPIN, the net alone for SOOT and SOOU. WNT in group 14 also depends on whether
    // the document is new.
    const struct {
        const char* name;
        int group;
        bool isNew;
        const char* type;
        const char* expType;
        bool entryEditing;
        // Being hidden does not mean being zero: IMP in group 13 hides the VAT field and still
        // carries the 23.
        bool netShown, vatShown;
        double expNet, expVat;
        std::size_t messages;
    } cases[] = {
        {"WNT in an existing 14 restores the type", 14, false, "WNT", "000", true, false, false, 0, 0, 1},
        {"WNT in a new 14 disables the entries", 14, true, "WNT", "WNT", false, true, true, 100, 23, 0},
        {"IMT keeps the entries and carries both", 10, true, "IMT", "IMT", true, true, true, 100, 23, 0},
        {"IMP in 13 hides the VAT item", 13, true, "IMP", "IMP", true, true, false, 100, 23, 0},
        {"SPIN carries the VAT only", 10, true, "SPIN", "SPIN", true, false, true, 0, 23, 0},
        {"SOOT outside 13 is warned about and kept", 10, true, "SOOT", "SOOT", true, true, false, 100, 0, 1},
        {"SOOU in 13", 13, true, "SOOU", "SOOU", true, true, false, 100, 0, 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        SalesTypeInput in;
        in.group = k.group;
        in.newDocument = k.isNew;
        in.type = k.type;
        in.previousType = "000";
        in.reg = Domestic(100, 23);
        // If this 50 were added in, the net carried over would be 150 instead of the 100 expected.
        in.reg.net[2] = 50;  // the 5% column is not a sale's
        const SalesTypeOutcome o = PickSalesType(in);
        // A refused choice falls back to the previous type and moves nothing. A choice that is
        // merely warned about, such as SOOT in group 10, goes through.
        EXPECT_EQ(o.type, k.expType);
        EXPECT_EQ(o.entryEditing, k.entryEditing);
        EXPECT_EQ(o.outsideNetShown, k.netShown);
        EXPECT_EQ(o.outsideVatShown, k.vatShown);
        EXPECT_DOUBLE_EQ(o.outsideNet, k.expNet);
        EXPECT_DOUBLE_EQ(o.outsideVat, k.expVat);
        ASSERT_EQ(o.messages.size(), k.messages);
        if (k.messages) {
            EXPECT_EQ(o.messages[0].caption, "UWAGA !");
        }
    }
    {  // the refusal names both types
        // newDocument is left at its default, so the document counts as an existing one and WNT is
        // refused.
        SalesTypeInput in;
        in.group = 14;
        in.type = "WNT";
        in.previousType = "WDT";
        const SalesTypeOutcome o = PickSalesType(in);
        ASSERT_EQ(o.messages.size(), 1u);
        // The search is held to position 0, so the message has to begin with this text; what
        // follows it is free.
        EXPECT_EQ(o.messages[0].text.rfind("Wybrano typ sprzedaży = WNT\rw utworzonym wcześniej dokumencie o typie "
                                           "sprzedaży : WDT\r\r",
                                           0),
                  0u);
        EXPECT_EQ(o.type, "WDT");
    }
    {  // an amount already typed in the other transactions is kept
        SalesTypeInput in;
        in.group = 10;
        in.newDocument = true;
        in.type = "WDT";
        // The register is empty, so the 70 can only be the typed amount. The typed VAT of 5 is
        // cleared all the same, because WDT carries none.
        in.outsideNet = 70;
        in.outsideVat = 5;
        const SalesTypeOutcome o = PickSalesType(in);
        EXPECT_DOUBLE_EQ(o.outsideNet, 70);
        EXPECT_DOUBLE_EQ(o.outsideVat, 0);
    }
}

TEST(Settlements, TheAccountHandedToTheSettlementsWindow) {
    const struct {
        const char* name;
        int group;
        // The debit and the credit account. A bank document, group 30, may have its settlement
        // account on either side and the credit side is taken first. A sale must have a 200
        // account on the debit side, a purchase a 201 account on the credit side.
        const char *k1, *k2;
        double kwota;
        bool allowed;
        // A refused sale or purchase still reports the account found on the side it looked at,
        // such as 700. A refused bank document reports an empty one.
        const char* account;
        const char* prefix;
        // A sale or purchase on the wrong side gets two messages: which side lacks the account,
        // then the general refusal. A bank document gets the second alone.
        std::size_t messages;
        const char* last;  // the last message's text begins with
    } cases[] = {
        {"bank 130/200", 30, "130-01", "200-05", 100, true, "200-05", "200 lub 201", 0, ""},
        {"bank 201/200: the credit side wins", 30, "201-02", "200-05", 100, true, "200-05", "200 lub 201", 0, ""},
        {"bank 201/130", 30, "201-02", "130-01", 100, true, "201-02", "200 lub 201", 0, ""},
        {"bank without a settlement account", 30, "130-01", "100", 100, false, "", "200 lub 201", 1,
         "Brak zapisu dla kont rozrachunkowych grupy : 200 lub 201\r\r"},
        {"sale on the receivables", 10, "200-01", "700", 123, true, "200-01", "200", 0, ""},
        {"sale without receivables", 10, "700", "200-01", 123, false, "700", "200", 2,
         "Brak zapisu dla kont rozrachunkowych grupy : 200"},
        {"purchase on the payables", 20, "402", "201-07", 123, true, "201-07", "201", 0, ""},
        {"purchase without payables", 20, "201-07", "402", 123, false, "402", "201", 2, "Brak zapisu"},
        {"an amount of 0", 20, "402", "201-07", 0, false, "", "201", 1, "Brak kwoty do rozliczenia."},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        SettlementInput in;
        in.group = k.group;
        in.konto1 = k.k1;
        in.konto2 = k.k2;
        // An amount of 0 is refused before an account is chosen: 402 against 201-07 hands over
        // 201-07 for 123, but an empty account for 0. The prefix is filled in either way.
        in.kwota = k.kwota;
        const SettlementHandOff o = ChooseSettlementAccount(in);
        EXPECT_EQ(o.allowed, k.allowed);
        EXPECT_EQ(o.account, k.account);
        EXPECT_EQ(o.prefix, k.prefix);
        ASSERT_EQ(o.messages.size(), k.messages);
        if (k.messages) {
            EXPECT_EQ(o.messages.back().kind, MessageKind::WarningOk);
            EXPECT_EQ(o.messages.back().text.rfind(k.last, 0), 0u) << o.messages.back().text;
        }
        // Two messages arise in groups 10 and 20 alone, so a group other than 10 can be read as a
        // purchase here.
        if (k.messages == 2) {
            EXPECT_EQ(o.messages[0].caption, "Uwaga !");
            EXPECT_NE(o.messages[0].text.find(k.group == 10 ? "po stronie WN\rBrak transakcji sprzedaży."
                                                             : "po stronie MA\rBrak transakcji zakupu."),
                      std::string::npos);
        }
    }
}
