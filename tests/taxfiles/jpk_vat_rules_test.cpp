// The field rules of the JPK_VAT rows and the contractor check.
#include <gtest/gtest.h>

#include "JpkFixture.h"
#include "support/ScriptedUi.h"
#include "taxfiles/JpkVat.h"

namespace {

using namespace qz::taxfiles;
using qz::ui::MessageKind;

// K_10 sits at index 0, so n has to stay within 10 to 39: K(f, 19) reads k[9]. A smaller n would
// turn negative, and the cast would make a huge index of it.
double K(const JpkSalesFields& f, int n) { return f.k[static_cast<std::size_t>(n - 10)]; }
bool C(const JpkSalesFields& f, int n) { return f.check[static_cast<std::size_t>(n - 10)]; }
// Purchase fields start at K_43, so K(f, 46) reads k[3]. The overload picks the base from the type
// of the row, and the tests can name fields by their number in both cases.
double K(const JpkPurchaseFields& f, int n) { return f.k[static_cast<std::size_t>(n - 43)]; }

TEST(JpkVatRules, DomesticSaleFillsOnlyItsRateColumns) {
    JpkRegisterRow r;
    r.code = "000";
    r.netto22 = 1000;
    r.vat22 = 230;
    const JpkSalesFields f = ComputeSalesFields(r);
    // Every sales field is visited, not just the two filled ones, so an amount that strays into
    // another column fails too. The check flag has to follow the amount: set for 19 and 20, clear
    // elsewhere.
    for (int n = 10; n <= 39; ++n) {
        EXPECT_EQ(K(f, n), n == 19 ? 1000 : n == 20 ? 230 : 0) << n;
        EXPECT_EQ(C(f, n), n == 19 || n == 20) << n;
    }
    EXPECT_DOUBLE_EQ(f.tax, 230);
    EXPECT_TRUE(f.writeK11K12);
}

TEST(JpkVatRules, TransactionCodes) {
    struct Case {
        const char* code;
        double net, vat;
        std::vector<std::pair<int, double>> fields;  // non-zero fields
        // Signed: WNST and WNPS report a positive field but lower the tax, so 20 in K_38 goes with
        // a tax of -20.
        double tax;
        bool writeK11K12;
    };
    // The two DPK rows differ only in the net amount: at 0 writeK11K12 is expected to be false, at
    // 500 true. An unmatched code such as "wnt" fills no field and adds no tax, yet keeps the flag
    // true.
    const Case cases[] = {
        {"DPK", 0, 0, {}, 0, false},
        {"DPK", 500, 0, {{11, 500}}, 0, true},
        {"DPKa", 500, 0, {{11, 500}, {12, 500}}, 0, true},
        {"ZVP", 300, 0, {{13, 300}, {14, 300}}, 0, true},
        {"WDT", 700, 0, {{21, 700}}, 0, true},
        {"WNT", 1000, 230, {{23, 1000}, {24, 230}}, 230, true},
        {"IMPa", 100, 23, {{29, 100}, {30, 23}}, 23, true},
        {"SOOU", 40, 0, {{31, 40}}, 0, true},
        {"SPIN", 0, 46, {{36, 46}}, 46, true},
        {"WNST", 0, 20, {{38, 20}}, -20, true},
        {"WNPS", 0, 15, {{39, 15}}, -15, true},
        {"wnt", 1000, 230, {}, 0, true},  // codes are compared exactly
    };
    for (const Case& c : cases) {
        JpkRegisterRow r;
        r.code = c.code;
        r.otherNet = c.net;
        r.otherVat = c.vat;
        // A decoy for ZVP: K_13 and K_14 must both show the 300 of otherNet, so 999 turning up in
        // either means the amount came from the wrong column.
        r.netto00 = std::string(c.code) == "ZVP" ? 999 : 0;
        const JpkSalesFields f = ComputeSalesFields(r);
        for (int n = 10; n <= 39; ++n) {
            // A field not listed in the case is expected to be zero, so leaving a pair out of the
            // table is itself a check.
            double expected = 0;
            for (const auto& [field, v] : c.fields)
                if (field == n) expected = v;
            EXPECT_DOUBLE_EQ(K(f, n), expected) << c.code << " K_" << n;
        }
        EXPECT_DOUBLE_EQ(f.tax, c.tax) << c.code;
        EXPECT_EQ(f.writeK11K12, c.writeK11K12) << c.code;
    }
}

TEST(JpkVatRules, AmountsAreRoundedToGroszeAndColumn05IsNamed) {
    JpkRegisterRow r;
    // The nearest double to 100.005 lies slightly below the half, yet 100.01 is expected. Rounding
    // that takes the stored binary value strictly would give 100.00 and fail here.
    r.netto22 = 100.005;
    r.vat22 = 23.0049;
    r.netto05 = 10;
    const JpkSalesFields f = ComputeSalesFields(r);
    EXPECT_DOUBLE_EQ(K(f, 19), 100.01);
    EXPECT_DOUBLE_EQ(K(f, 20), 23.0);
    EXPECT_TRUE(f.unusedColumn05);
}

TEST(JpkVatRules, PurchaseFields) {
    struct Case {
        int group, type;
        double wylN, wylV, opzwN, opzwV;
        std::vector<std::pair<int, double>> fields;
        double tax;
        bool written;
        JpkPurchaseWarning warning;
    };
    using W = JpkPurchaseWarning;
    // The ratio of 80 passed below cuts only the VAT of mixed purchases, never their net: in group
    // 20, 500 and 100 become 500 and 80. Types 7 and 8 accept one sign each; the wrong sign leaves
    // the field at zero with a warning, but the row is still written.
    const Case cases[] = {
        {20, 1, 0, 0, 500, 100, {{45, 500}, {46, 80}}, 80, true, W::None},      // ratio 80 applies
        {23, 1, 0, 0, 500, 100, {{45, 500}, {46, 100}}, 100, true, W::None},    // not in group 23
        {25, 2, 1000, 230, 0, 0, {{43, 1000}, {44, 230}}, 230, true, W::None},  // fixed assets
        {21, 1, 0, 0, 100, 10.01, {{45, 100}, {46, 8.01}}, 8.01, true, W::None}, // 8.008 rounded
        {20, 7, 0, -50, 0, 0, {{49, -50}}, -50, true, W::None},
        {20, 7, 0, 50, 0, 0, {}, 0, true, W::Field49Positive},
        {20, 5, 0, -20, 0, 0, {{47, -20}}, -20, true, W::None},  // corrections keep their sign
        {20, 6, 0, 30, 0, 0, {{48, 30}}, 30, true, W::None},
        {20, 8, 0, 40, 0, 0, {{50, 40}}, 40, true, W::None},
        {20, 8, 0, -40, 0, 0, {}, 0, true, W::Field50NotPositive},
        {20, 1, 0, 0, 0, 0, {}, 0, false, W::None},            // nothing to report: no row
        {20, 1, 100, -100.0005, 0, 0, {}, 0, false, W::None},  // net + VAT within 0.001
        {20, 9, 100, 23, 0, 0, {}, 0, true, W::None},          // unknown type: all zero
    };
    for (const Case& c : cases) {
        JpkRegisterRow r;
        r.taxedNet = c.wylN;
        r.taxedVat = c.wylV;
        r.mixedNet = c.opzwN;
        r.mixedVat = c.opzwV;
        const JpkPurchaseFields f = ComputePurchaseFields(r, c.group, c.type, 80);
        // The VAT is part of the label because group and type repeat: 20/7 occurs with -50 and
        // with 50.
        const std::string what = "group " + std::to_string(c.group) + " type " + std::to_string(c.type) + " vat " +
                                 std::to_string(c.wylV);
        EXPECT_EQ(f.written, c.written) << what;
        // For a row that is not written only the flag counts; its fields, tax and warning are not
        // compared.
        if (!f.written) continue;
        for (int n = 43; n <= 50; ++n) {
            double expected = 0;
            for (const auto& [field, v] : c.fields)
                if (field == n) expected = v;
            EXPECT_DOUBLE_EQ(K(f, n), expected) << what << " K_" << n;
        }
        EXPECT_DOUBLE_EQ(f.tax, c.tax) << what;
        EXPECT_EQ(f.warning, c.warning) << what;
    }
}

TEST(JpkVatRules, ContractorCheck) {
    qz::test::JpkCompany co;
    co.AddContractor(2019, "DE1", "NIEMIEC GMBH", "", "DE123456789");
    co.AddContractor(2019, "EUBAD", "ZŁY UE", "", "123456789");
    co.AddContractor(2019, "ABC", "ABC SP. Z O.O.", "123-456-78-90");
    co.AddContractor(2019, "SHORT", "KRÓTKI", "12345");
    co.AddContractor(2019, "NONIP", "", "");
    co.AddContractor(2019, "NOADDR", "BEZ ADRESU", "1234567890");
    // Nothing of the name, or of an address long enough, is left once "&", '"' and ";" go.
    co.AddContractor(2019, "AMP", "&&", "1234567890");
    co.AddContractor(2019, "AMPADDR", "AMPERSANDY", "1234567890");
    {
        // The records are changed before the first lookup, because the check works from a copy of
        // the contractors and would not see later edits.
        qz::db::Table t;  // an address of postcode, town and street empty, house number 1
        t.Open(co.Year(2019), qz::core::files::Contractors);
        ASSERT_TRUE(t.FindKey({qz::db::Value("NOADDR")}));
        t.Edit();
        for (const char* f : {"KOD", "MIASTO", "ULICA"}) t.SetField(f, std::string());
        t.SetField("NRDOM", "1");
        t.Post();
        ASSERT_TRUE(t.FindKey({qz::db::Value("AMPADDR")}));
        t.Edit();
        // Each part keeps three characters, so this address is long enough and can fail only once
        // those characters are removed.
        for (const char* f : {"KOD", "MIASTO", "ULICA", "NRDOM"}) t.SetField(f, std::string("&;\""));
        t.Post();
    }
    JpkContractors check(co.company, "", "JPK_VAT");
    qz::test::ScriptedMessages msgs;
    // The year, document number and date are the same for all lookups; the last two reappear in
    // the warning text compared for AMP.
    auto run = [&](const char* symbol) {
        return check.CheckJpkContractor(symbol, "2019", "20-03-00001", "2019-03-05");
    };

    JpkContractorValues v = run("DE1");
    EXPECT_EQ(v.nip, "DE123456789");
    EXPECT_EQ(v.name, "NIEMIEC GMBH");
    // Each address part is followed by a space, hence the trailing one. For NOADDR the three empty
    // parts leave three spaces before "1 ", as its warning shows.
    EXPECT_EQ(v.address, "00-950 WARSZAWA DŁUGA 5 ");

    // A bad identifier is reported but passed on unchanged, here and for SHORT, whereas a bad name
    // or address is replaced by BRAK. The message has to be queued before the lookup that shows
    // it.
    msgs.ExpectContaining(MessageKind::WarningOk, "Błędny identyfikator UE :  123456789");
    EXPECT_EQ(run("EUBAD").nip, "123456789");

    EXPECT_EQ(run("abc").nip, "1234567890");  // other letter case, dashes dropped, no message

    msgs.ExpectContaining(MessageKind::WarningOk, "Błędny NIP : 12345 kontrahenta o symbolu SHORT");
    EXPECT_EQ(run("SHORT").nip, "12345");

    // Fields that are simply empty become BRAK with no warning expected, unlike the name of AMP,
    // which becomes empty only after cleaning.
    v = run("NONIP");
    EXPECT_EQ(v.nip, "BRAK");
    EXPECT_EQ(v.name, "BRAK");

    msgs.ExpectContaining(MessageKind::WarningOk, "Błędny adres :    1  kontrahenta o symbolu NOADDR");
    EXPECT_EQ(run("NOADDR").address, "BRAK");

    msgs.Expect(MessageKind::WarningOk, "Uwaga - błąd !",
                "Błędna nazwa : && kontrahenta o symbolu AMP\r\rDowód księgowy : 20-03-00001\rData dowodu : "
                "2019-03-05\r\rPo usunięciu znaków & \" ; nazwa jest pusta.\rProgram wstawi w polu nazwy kontrahenta "
                "- \"BRAK\"\r\rDane takie mogą spowodować błędy w pliku JPK_VAT\r\r- Zakończ pracę tego modułu\r- "
                "Odszukaj ten dowód\r- Zmień dane kontrahenta \r- Ponownie uruchom funkcję generowania pliku JPK_VAT");
    v = run("AMP");
    EXPECT_EQ(v.name, "BRAK");
    EXPECT_EQ(v.nip, "1234567890");

    // The warning quotes the address as stored, before the characters are removed.
    msgs.ExpectContaining(MessageKind::WarningOk, "Błędny adres : &;\" &;\" &;\" &;\"  kontrahenta o symbolu AMPADDR");
    EXPECT_EQ(run("AMPADDR").address, "BRAK");

    msgs.Expect(MessageKind::WarningOk, "Uwaga - poważny błąd !");
    v = run("");
    EXPECT_EQ(v.nip + v.name + v.address, "BRAKBRAKBRAK");

    EXPECT_EQ(check.LoadCount(), 1);  // one copy for all the lookups of the year
    // Forget drops the loaded copy, so the next lookup reads the contractors again and the count
    // goes from 1 to 2.
    check.Forget();
    run("DE1");
    EXPECT_EQ(check.LoadCount(), 2);
}

}  // namespace
