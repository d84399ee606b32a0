// The VAT register columns: the net and VAT fields' computations over tables of
// worked cases, with the boxes they choose, and the register sums that the
// posting rule compares with the settlement entries.
#include <gtest/gtest.h>

#include <cmath>

#include "core/DataModule.h"
#include "core/SharedProcedures.h"
#include "documents/VatColumns.h"

using namespace qz::documents;
using qz::ui::MessageKind;

namespace {

VatSettings Settings(int group, int year = 2019, bool payer = true, const std::string& code = "2", double ratio = 100,
                     int choice = 0) {
    VatSettings s;
    s.group = group;
    s.year = year;
    s.payer = payer;
    s.purchaseCode = code;
    s.ratio = ratio;
    s.carCostChoice = choice;
    s.rates = {23, 8, 5, 0};
    return s;
}

// Enters the net field of a column (setting the car share as the form does), types
// the net and leaves it.
NetExit TypeNet(const VatSettings& s, VatFormState& st, VatRegister& r, RateColumn c, double net, const Ask& ask = {}) {
    const NetEntry e = EnterNetField(s, r, c);
    st.netBeforeEdit = e.netBeforeEdit;
    if (e.carCostShare) st.carCostShare = *e.carCostShare;
    r.Net(c) = net;
    NetExit x = LeaveNetField(s, st, r, c, ask);
    r = x.reg;
    st.columnGross = x.columnGross;
    return x;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The register's gross as the data module's calculated fields give it.
double RegisterGross(const VatRegister& r) {
    qz::core::RegisterAmounts a;
    a.salesType = "000";
    a.netto22 = r.net[0], a.netto07 = r.net[1], a.netto05 = r.net[2], a.netto03 = r.net[3];
    a.netto00 = r.netto00, a.nettoZw = r.nettoZw;
    a.vat22 = r.vat[0], a.vat07 = r.vat[1], a.vat05 = r.vat[2], a.vat03 = r.vat[3];
    return qz::core::ComputeRegisterSums(a).gross;
}

struct WorkedCase {
    const char* name;
    VatSettings s;
    double net;
    double carShare;  // set on the state before the entry (a share picked in the list), 0: none
    double expNet, expVat, expZw, exp00;
    const char* boxCaption;  // "" for no box
    double gross;            // the invoice's gross the register must sum to
};

}  // namespace

TEST(VatColumns, WorkedExamplesOfTheBasicRateColumn) {
    const WorkedCase cases[] = {
        {"group 20", Settings(20), 1000, 0, 1000, 230, 0, 0, "", 1230},
        {"group 23 ratio 80", Settings(23, 2019, true, "2", 80), 1000, 0, 800, 184, 246, 0,
         "Zmiana VAT     23 %  dla    80,00 % Netto", 1230},
        {"group 22 2019 payer code 2 share 75%", Settings(22, 2019, true, "2", 100, 1), 1000, 0, 500, 115, 336.25,
         278.75, "Zmiana VAT     23 %  dla  50% Netto do 75% rozl.kosztów", 1230},
        {"group 22 2019 payer code 1 ratio 100 share 75%", Settings(22, 2019, true, "1", 100, 1), 1000, 0, 500, 115,
         336.25, 278.75, "Zmiana VAT     23 %  dla  50% Netto*współcz.100,00 %  do 75% rozl.kosztów", 1230},
        {"group 22 2019 non-payer code 2 share 20%", Settings(22, 2019, false, "2", 100, 0), 1000, 0, 200, 46, 0, 984,
         "Zmiana VAT     23 %  dla Netto do 20% rozl.kosztów", 1230},
        {"group 22 2019 non-payer code 1", Settings(22, 2019, false, "1", 100, 0), 1000, 0, 200, 46, 0, 984,
         "UWAGA BŁĄD", 1230},
        {"group 22 2018 payer code 2", Settings(22, 2018, true, "2"), 1000, 0, 500, 115, 615, 0,
         "Zmiana VAT     23 %  dla 50% Netto", 1230},
        {"group 26 2019 payer", Settings(26, 2019, true, "2"), 1000, 0, 500, 115, 615, 0,
         "Zmiana VAT     23 %  dla 50% Netto", 1230},
        {"group 11 correction", Settings(11), -100, 0, -100, -23, 0, 0, "", -123},
        {"group 11 rounding half away from zero", Settings(11), -12.50, 0, -12.50, -2.88, 0, 0, "", -15.38},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        VatFormState st;
        VatRegister r;
        if (k.carShare) st.carCostShare = k.carShare;
        const NetExit x = TypeNet(k.s, st, r, RateColumn::C22, k.net);
        EXPECT_DOUBLE_EQ(r.net[0], k.expNet);
        EXPECT_DOUBLE_EQ(r.vat[0], k.expVat);
        EXPECT_DOUBLE_EQ(r.nettoZw, k.expZw);
        EXPECT_DOUBLE_EQ(r.netto00, k.exp00);
        EXPECT_FALSE(x.question.has_value());
        if (*k.boxCaption) {
            ASSERT_TRUE(x.box.has_value());
            EXPECT_EQ(x.box->caption, k.boxCaption);
            EXPECT_EQ(x.box->kind, MessageKind::InformationOk);
            EXPECT_EQ(x.focus, NetFocus::NetField);
        } else {
            EXPECT_FALSE(x.box.has_value()) << x.box->caption;
        }
        // The register's gross stays the invoice's gross, so the settlement entry agrees.
        EXPECT_NEAR(RegisterGross(r), k.gross, 0.001);
    }
}

TEST(VatColumns, BoxTextsShowTheFiguresOfTheComputation) {
    {  // group 23: the differences and their sum
        VatFormState st;
        VatRegister r;
        const NetExit x = TypeNet(Settings(23, 2019, true, "2", 80), st, r, RateColumn::C22, 1000);
        ASSERT_TRUE(x.box);
        EXPECT_TRUE(Contains(x.box->text, "      200,00  - Różnica kwoty Netto do ZW \r")) << x.box->text;
        EXPECT_TRUE(Contains(x.box->text, "       46,00  - Różnica kwoty VAT do ZW \r\r"));
        EXPECT_TRUE(Contains(x.box->text, "\r\r      246,00  - Różnice kwot Netto + VAT przeniesione do ZW \r\r"));
        EXPECT_TRUE(Contains(x.box->text, "Netto ZW skorygowane o różnice Netto + VAT"));
        EXPECT_TRUE(Contains(x.box->text, "Program obliczył    80,00 % wprowadzonej kwoty Netto\r"));
    }
    {  // group 22, non-payer, 20%: the share of the gross and the NKUP
        VatFormState st;
        VatRegister r;
        const NetExit x = TypeNet(Settings(22, 2019, false, "2", 100, 0), st, r, RateColumn::C22, 1000);
        ASSERT_TRUE(x.box);
        EXPECT_TRUE(Contains(x.box->text, "20% (Brutto) = " + qz::core::FormatAmountGrouped(246)));
        EXPECT_TRUE(Contains(x.box->text, qz::core::FormatAmountGrouped(984) +
                                              "  - NKUP (Koszty niestanowiące) przeniesione do 0%"));
    }
    {  // group 22, payer, code 2, 75%: the NKUP in the 0% column
        VatFormState st;
        VatRegister r;
        const NetExit x = TypeNet(Settings(22, 2019, true, "2", 100, 1), st, r, RateColumn::C22, 1000);
        ASSERT_TRUE(x.box);
        EXPECT_TRUE(Contains(x.box->text, "75% (Netto + nieodliczony VAT) = " + qz::core::FormatAmountGrouped(836.25)));
        EXPECT_TRUE(Contains(x.box->text, qz::core::FormatAmountGrouped(336.25) +
                                              "  - Różnice kwot Netto i VAT przeniesione do ZW "));
        EXPECT_TRUE(Contains(x.box->text, qz::core::FormatAmountGrouped(278.75) + "  - NKUP"));
    }
}

TEST(VatColumns, ChangingANetRecomputesOrAsksToClear) {
    {  // group 20: a changed net gives box C with the previous VAT
        VatFormState st;
        VatRegister r;
        TypeNet(Settings(20), st, r, RateColumn::C22, 1000);
        const NetExit x = TypeNet(Settings(20), st, r, RateColumn::C22, 1100);
        EXPECT_DOUBLE_EQ(r.vat[0], 253);
        ASSERT_TRUE(x.box);
        EXPECT_EQ(x.box->caption, "Zmiana VAT     23 %");
        EXPECT_TRUE(Contains(x.box->text, "      230,00  - Kwota VAT ( poprzednia ) "));
        EXPECT_TRUE(Contains(x.box->text, "      253,00  - Kwota VAT ( z wyliczenia) "));
        // Leaving it unchanged does nothing.
        const NetExit same = TypeNet(Settings(20), st, r, RateColumn::C22, 1100);
        EXPECT_FALSE(same.changed);
        EXPECT_FALSE(same.box);
    }
    {  // one grosz of difference: box C in the 22 and 07 columns, none in 05 and 03
        const VatSettings s = Settings(20);
        const struct {
            RateColumn c;
            double rate;
            bool box;
        } cols[] = {{RateColumn::C22, 23, true}, {RateColumn::C07, 8, true}, {RateColumn::C05, 5, false},
                    {RateColumn::C03, 5, false}};
        for (const auto& k : cols) {
            VatSettings t = s;
            t.rates[Index(k.c)] = k.rate;
            VatFormState st;
            VatRegister r;
            r.Net(k.c) = 100;
            r.Vat(k.c) = ComputeVatAmount(100, k.rate) + 0.01;
            st.netBeforeEdit = 100;
            r.Net(k.c) = 100.01;  // the same VAT at the rate, one grosz from the stored one
            const NetExit x = LeaveNetField(t, st, r, k.c, {});
            EXPECT_EQ(x.box.has_value(), k.box) << Index(k.c);
        }
    }
    {  // group 22: a change asks to clear; Yes zeroes all ten and goes to the share list
        VatSettings s = Settings(22, 2019, true, "2", 100, 1);
        VatFormState st;
        VatRegister r;
        TypeNet(s, st, r, RateColumn::C22, 1000);
        NetExit x = TypeNet(s, st, r, RateColumn::C22, 1200, [](const Message&) { return true; });
        ASSERT_TRUE(x.question);
        EXPECT_EQ(x.question->kind, MessageKind::InformationYesNo);
        EXPECT_EQ(x.question->caption, "Zmiana zapisów VAT     23 %  dla   100,00 % Netto");
        EXPECT_TRUE(Contains(x.question->text, qz::core::FormatAmountGrouped(1200) + "  - Kwota Netto ( wprowadzona ) "));
        EXPECT_DOUBLE_EQ(r.Gross(), 0);
        EXPECT_TRUE(x.showShareList && x.shareListFrame && x.lockShareList);
        EXPECT_EQ(x.focus, NetFocus::ShareList);
        // No restores the previous net only and hides the list.
        TypeNet(s, st, r, RateColumn::C22, 1000);
        const VatRegister before = r;
        x = TypeNet(s, st, r, RateColumn::C22, 900, [](const Message&) { return false; });
        EXPECT_DOUBLE_EQ(r.net[0], 500);
        EXPECT_DOUBLE_EQ(r.vat[0], before.vat[0]);
        EXPECT_DOUBLE_EQ(r.nettoZw, before.nettoZw);
        EXPECT_TRUE(x.hideShareList);
        EXPECT_EQ(x.focus, NetFocus::NetField);
    }
    {  // group 23: the basic-rate field left unchanged with no VAT asks; the 07 column does nothing
        const VatSettings s = Settings(23, 2019, true, "2", 80);
        VatFormState st;
        VatRegister r;
        r.net[0] = 500;
        r.net[1] = 500;
        st.netBeforeEdit = 500;
        int asked = 0;
        const NetExit x = LeaveNetField(s, st, r, RateColumn::C22, [&](const Message&) { ++asked; return false; });
        EXPECT_EQ(asked, 1);
        EXPECT_DOUBLE_EQ(x.reg.net[0], 500);
        const NetExit y = LeaveNetField(s, st, r, RateColumn::C07, [&](const Message&) { ++asked; return false; });
        EXPECT_EQ(asked, 1);
        EXPECT_FALSE(y.changed);
    }
}

TEST(VatColumns, SecondColumnOfAPassengerCarUsesTheColumnsToItsLeft) {
    // A non-payer with 20%: the 0% column is the cost not deductible of both columns.
    const VatSettings s = Settings(22, 2019, false, "2", 100, 0);
    VatFormState st;
    VatRegister r;
    TypeNet(s, st, r, RateColumn::C22, 1000);
    TypeNet(s, st, r, RateColumn::C07, 500);
    EXPECT_DOUBLE_EQ(r.net[1], 100);
    EXPECT_DOUBLE_EQ(r.vat[1], 8);
    EXPECT_DOUBLE_EQ(r.netto00, 984 + 432);
    EXPECT_NEAR(RegisterGross(r), 1230 + 540, 0.001);
}

TEST(VatColumns, EnteringTheBasicRateNetShowsTheNoticeOfTheGroup) {
    const struct {
        const char* name;
        VatSettings s;
        bool notice;
        const char* part;  // a line that tells the notices apart
        std::optional<double> share;
    } cases[] = {
        {"22 payer ratio 80 share 20% (E1)", Settings(22, 2019, true, "1", 80, 0), true,
         "współczynnik zmniejszający    80,00 %\r\rWprowadź 100% kwoty netto z faktury.\r\rW uzupełnieniu kosztów\r"
         "Netto ZW skorygowane o różnice Netto + VAT\rwyliczoną do wysokości 20% wartości faktury wg wzoru \r20% "
         "(Netto + nieodliczony VAT)",
         0.2},
        {"22 payer share 100% (E4)", Settings(22, 2019, true, "2", 100, 2), true,
         "Gr. 22 - 50% VAT Wydatki na paliwo i inne-sam.osob.\r\rWprowadź 100% kwoty netto z faktury.\rProgram "
         "wyliczy 50% wprowadzonej kwoty Netto. \r\rW uzupełnieniu kosztów\rNetto ZW zwiększone",
         1.0},
        {"22 non-payer share 75% (E5)", Settings(22, 2019, false, "2", 100, 1), true,
         "Gr. 22 -Wydatki na paliwo i inne-sam.osob.\r\rWprowadź 100% kwoty netto z faktury.\rProgram wyliczy 75% "
         "wprowadzonej kwoty Netto. \r\rW uzupełnieniu kosztów\rNetto NKUP=0% skorygowane o różnice Netto + VAT\r"
         "wyliczoną do wysokości 75% wartości faktury wg wzoru \r75% (Brutto)",
         0.75},
        {"22 non-payer ratio 80", Settings(22, 2019, false, "2", 80, 1), false, "", 0.75},
        {"22 in 2018 payer", Settings(22, 2018, true, "2", 80, 0), true, "Netto ZW zwiększone", 1.0},
        {"22 in 2018 non-payer", Settings(22, 2018, false, "2", 100, 0), false, "", 1.0},
        {"26 ratio 80 (E6)", Settings(26, 2019, true, "2", 80), true,
         "Gr. 26 - 50% VAT ZAKUP ŚRODKÓW TRW.-zakup sam.osob.", std::nullopt},
        {"23 (E8)", Settings(23, 2019, true, "2", 80), true,
         "Wprowadź 100% kwoty netto z faktury.\r\rProgram wyliczy zmniejszenie kwoty Netto \ruwzględniając "
         "współczynnik zmniejszający    80,00 %\r\rW uzupełnieniu kosztów\rNetto ZW skorygowane o różnice Netto + "
         "VAT\r\rZmiana kwoty netto powoduje wyzerowanie wszystkich\rskładników VAT,aby ponownie wyliczyć "
         "prawidłowe dane.",
         std::nullopt},
        {"20", Settings(20), false, "", std::nullopt},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const NetEntry e = EnterNetField(k.s, VatRegister{}, RateColumn::C22);
        EXPECT_EQ(e.carCostShare, k.share);
        ASSERT_EQ(e.notice.has_value(), k.notice);
        if (!k.notice) continue;
        EXPECT_EQ(e.notice->caption, InformationCaption);
        EXPECT_EQ(e.notice->text.rfind("Uwaga. Zmiana obliczenia VAT.\r\rGr. ", 0), 0u);
        EXPECT_TRUE(Contains(e.notice->text, k.part)) << e.notice->text;
    }
    // Once the basic-rate VAT is computed, entering shows nothing and keeps the share.
    VatRegister computed;
    computed.vat[0] = 115;
    const NetEntry e = EnterNetField(Settings(22, 2019, true, "2", 100, 1), computed, RateColumn::C22);
    EXPECT_FALSE(e.notice);
    EXPECT_FALSE(e.carCostShare);
}

TEST(VatColumns, OpeningADocumentKeepsNothingOfTheLastOne) {
    const VatFormState a = VatStateOnOpening(22, 2019);
    EXPECT_DOUBLE_EQ(a.carCostShare, 0.2);
    EXPECT_EQ(a.columnGross, (std::array<double, 4>{}));
    EXPECT_FALSE(a.vatEditedByHand);
    EXPECT_EQ(a.vat03EditCount, 0);
    EXPECT_DOUBLE_EQ(VatStateOnOpening(22, 2018).carCostShare, 1.0);
    EXPECT_DOUBLE_EQ(VatStateOnOpening(20, 2019).carCostShare, 0);
    // A 07 column computed in a fresh document finds no gross of an earlier document.
    const VatSettings s = Settings(22, 2019, false, "2", 100, 0);
    VatFormState st = VatStateOnOpening(22, 2019);
    VatRegister r;
    TypeNet(s, st, r, RateColumn::C07, 500);
    EXPECT_DOUBLE_EQ(r.netto00, 432);
}

TEST(VatColumns, LeavingAVatField) {
    const VatExitInput newDoc{true, false, true};
    {  // group 20: a cleared VAT is computed again without a notice
        VatRegister r;
        r.net[0] = 1000;
        const VatExit x = LeaveVatField(Settings(20), {}, r, RateColumn::C22, newDoc);
        EXPECT_DOUBLE_EQ(x.reg.vat[0], 230);
        EXPECT_TRUE(x.changed);
        EXPECT_FALSE(x.notice);
    }
    {  // group 20: a typed VAT that differs: the notice without advice
        VatRegister r;
        r.net[0] = 1000;
        r.vat[0] = 230.01;
        const VatExit x = LeaveVatField(Settings(20), {}, r, RateColumn::C22, newDoc);
        ASSERT_TRUE(x.notice);
        EXPECT_EQ(x.notice->text, "Uwaga.  Zmiana VAT     23 %\r\r" + qz::core::FormatAmountGrouped(230) +
                                      "  - Z wyliczenia \r" + qz::core::FormatAmountGrouped(230.01) +
                                      "  - Kwota wprowadzona \r\rSprawdź czy VAT i BRUTTO są zgodne z fakturą.");
        EXPECT_FALSE(x.state.vatEditedByHand);
        EXPECT_DOUBLE_EQ(x.reg.vat[0], 230.01);
    }
    {  // group 22: the advice to correct the exempt column, both ways
        VatRegister r;
        r.net[0] = 500;
        r.vat[0] = 115.02;
        VatExit x = LeaveVatField(Settings(22), {}, r, RateColumn::C22, newDoc);
        ASSERT_TRUE(x.notice);
        EXPECT_TRUE(Contains(x.notice->text, "\r\rZmniejsz Netto ZW o różnicę VAT =       -0,02\r\rSprawdź"));
        EXPECT_TRUE(x.state.vatEditedByHand);
        r.vat[0] = 114.98;
        x = LeaveVatField(Settings(22), {}, r, RateColumn::C22, newDoc);
        EXPECT_TRUE(Contains(x.notice->text, "Zwiększ Netto ZW o różnicę VAT =        0,02"));
    }
    {  // a VAT without a net
        VatRegister r;
        r.vat[1] = 5;
        const VatExit x = LeaveVatField(Settings(20), {}, r, RateColumn::C07, newDoc);
        ASSERT_TRUE(x.notice);
        EXPECT_EQ(x.notice->text.rfind("Uwaga.   Brak kwoty Netto dla VAT      8 %\r\r", 0), 0u);
        EXPECT_DOUBLE_EQ(x.reg.vat[1], 5);
    }
    {  // a difference of 0.001 or less shows nothing
        VatRegister r;
        r.net[0] = 1000;
        r.vat[0] = 230.001;
        EXPECT_FALSE(LeaveVatField(Settings(20), {}, r, RateColumn::C22, newDoc).notice);
    }
}

TEST(VatColumns, WhereTheCursorGoesAfterTheLastVatField) {
    VatRegister r;
    r.net[3] = 100;
    r.vat[3] = 5;
    const VatSettings s20 = Settings(20), s22 = Settings(22);
    // New group-20 document: on to the purchase-code picker, or the templates button without it.
    EXPECT_EQ(LeaveVatField(s20, {}, r, RateColumn::C03, {true, false, true}).focus, VatFocus::PurchaseCode);
    EXPECT_EQ(LeaveVatField(s20, {}, r, RateColumn::C03, {true, false, false}).focus, VatFocus::TemplateButton);
    // Sales groups go to the sales-type picker.
    EXPECT_EQ(LeaveVatField(Settings(10), {}, r, RateColumn::C03, {true, true, false}).focus, VatFocus::SalesType);
    // After the Up arrow nothing moves.
    VatFormState up;
    up.upArrowPressed = true;
    EXPECT_EQ(LeaveVatField(s20, up, r, RateColumn::C03, {true, false, true}).focus, VatFocus::None);
    // Existing document without a hand change runs the templates.
    EXPECT_EQ(LeaveVatField(s20, {}, r, RateColumn::C03, {false, false, true}).focus, VatFocus::RunTemplates);
    // New group-22 document: the first hand change goes to the exempt net, the second on.
    VatRegister h = r;
    h.vat[3] = 5.02;
    VatExit x = LeaveVatField(s22, {}, h, RateColumn::C03, {true, false, true});
    EXPECT_EQ(x.focus, VatFocus::ExemptNet);
    EXPECT_EQ(x.state.vat03EditCount, 1);
    x = LeaveVatField(s22, x.state, h, RateColumn::C03, {true, false, true});
    EXPECT_EQ(x.focus, VatFocus::PurchaseCode);
    EXPECT_EQ(x.state.vat03EditCount, 0);
    // Existing document with a hand change: the templates button.
    EXPECT_EQ(LeaveVatField(s22, {}, h, RateColumn::C03, {false, false, true}).focus, VatFocus::TemplateButton);
    // Other columns never move the cursor.
    EXPECT_EQ(LeaveVatField(s20, {}, r, RateColumn::C22, {true, false, true}).focus, VatFocus::None);
}
