// The document printouts: the print menu by group, the template and report code of
// each item, the value handler, and the six templates laid out for a sample
// document (one voucher also as a PDF read back with pdftotext).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "core/SharedProcedures.h"
#include "core/WorkingContext.h"
#include "documents/DocumentPrintouts.h"
#include "platform/report/DataSource.h"
#include "platform/report/Layout.h"
#include "platform/report/Output.h"
#include "platform/report/Report.h"
#include "support/QtApp.h"
#include "support/TempFolder.h"

using namespace qz::documents;
using qz::db::Value;
using qz::report::Document;

TEST(PrintMenu, ItemsAndPopUpByGroup) {
    // The first item, pk1, is expected for every group. Popping up does not follow from having a
    // second item: group 80 has pk2 and still does not pop up.
    struct Case {
        int group;
        bool pk2, kp, kw, popsUp;
    } cases[] = {
        {0, false, false, false, false},  {10, false, false, false, false}, {20, true, false, false, true},
        {27, true, false, false, true},   {30, false, false, false, false}, {40, true, false, false, true},
        {60, true, true, true, true},     {70, false, false, false, false}, {80, true, false, false, false},
    };
    for (const auto& c : cases) {
        const PrintMenu m = PrintMenuFor(c.group);
        SCOPED_TRACE(c.group);
        EXPECT_TRUE(m.pk1);
        EXPECT_EQ(m.pk2, c.pk2);
        EXPECT_EQ(m.kp, c.kp);
        EXPECT_EQ(m.kw, c.kw);
        EXPECT_EQ(m.popsUp, c.popsUp);
    }

    // Group 70 gives the same note template for codes 1 and 2. For codes 3 and 4 the `single` flag
    // decides: when set, both share report 112, otherwise they part into 113 and 114.
    struct Item {
        int code, group;
        bool single;
        const char* name;
        int reportCode;
    } items[] = {
        {1, 10, false, "frxRepDow111PK", 111},       {2, 20, false, "frxRepDow111PK2", 111},
        {1, 70, false, "frxRepDow110NotySprz", 110}, {2, 70, false, "frxRepDow110NotySprz", 110},
        {3, 60, true, "frxRepDow112_KP_KW", 112},    {4, 60, true, "frxRepDow112_KP_KW", 112},
        {3, 60, false, "frxRepDow113_KP", 113},      {4, 60, false, "frxRepDow114_KW", 114},
    };
    for (const auto& i : items) {
        const TemplateChoice t = TemplateFor(i.code, i.group, i.single);
        EXPECT_EQ(t.name, i.name);
        EXPECT_EQ(t.code, i.reportCode);
    }
}

namespace {

// Only the template code, the title and the dialog text depend on `code`; the rest is the same for
// every template. The company's NIP and bank account differ from the contractor's, so a check can
// tell whose value was printed.
PrintValues Sample(int code) {
    PrintValues v;
    v.programTitle = " QZ100 19.11 ";
    v.companyCity = "Kraków";
    v.printDate = "2019-06-03";
    v.companyName1 = "Firma";
    v.companyName2 = "Testowa Sp. z o.o.";
    v.companyAddress = "31-001 Kraków, Rynek 1";
    v.companyNip = "676-000-00-00";
    v.companyBankAccount3 = "PL 61 1090 1014";
    v.documentContractorNip = "111-222-33-44";
    v.contractorName = "Jan Kowalski";
    v.contractorAddress = "00-950 Warszawa Długa 7";
    v.contractorBankAccount = "PL 99 0000";
    v.yearText = "2019";
    VoucherValues& w = v.voucher;
    w.templateCode = code;
    // The bold marks in the 112 title are markup and must not print. Removing them leaves two
    // blanks before "KP", one from each side of the mark, which is why the expected page text has
    // a double blank there.
    w.title = code == 112 ? "</b>Dowód wpłaty-pokwitowanie <b> KP nr 12/2019</b>" : "NS/5";
    w.amountText = qz::core::FormatAmountGrouped(1234.56) + " zł";
    w.amountWords = qz::core::AmountInWords("PLN", 0, 1234.56);
    w.printedDebit = 1234.56;
    w.printedCredit = 1234.56;
    w.cashLabel = "WN Kasa";
    w.accountLabel = "MA Konto";
    w.payLabel = " Do zapłaty :";
    w.paidText = "ZAPŁACONO GOTÓWKA";
    w.remarks = "Uwagi do noty";
    w.dialogText = code == 112 ? "Wpłata za FV/1" : "Zakup materiałów";
    w.selectedAccount = "200-1";
    return v;
}

// The two amounts, 1000 and 234.56, add up to the 1234.56 that Sample gives as the document's
// amount, so rows and totals agree on the page.
qz::report::TableDataSource Entries() {
    qz::report::TableDataSource s({"LP", "DOWOD", "DATA", "KONTO1", "KONTO2", "KWOTA", "OPIS"});
    s.AddRow({Value(std::int64_t(1)), Value("60-05-00012"), Value("2019-05-14"), Value("100"), Value("200-1"),
              Value(1000.0), Value("Wpłata za FV/1")});
    s.AddRow({Value(std::int64_t(2)), Value("60-05-00012"), Value("2019-05-14"), Value("100"), Value("200-2"),
              Value(234.56), Value("Wpłata za FV/2")});
    return s;
}

// Lays out a template without showing a window: the preview hook receives the finished document
// and copies it out. The report is given the address of `source`, so the source is declared first
// and outlives it.
Document Lay(const std::string& name, const PrintValues& v) {
    qz::test::EnsureApplication();
    auto source = Entries();
    qz::report::Report r(DocumentTemplate(name));
    r.SetDataSource("cdsNoty", &source);
    r.SetValueHandler([&](const std::string& n, Value& value) { DocumentReportValue(v, n, value); });
    Document out;
    qz::report::Report::SetPreviewHook([&](const Document& d, QWidget*) { out = d; });
    r.ShowPreview();
    // The hook is static and holds a reference to the local `out`, so it has to be cleared before
    // returning or a later preview would write into a dead object.
    qz::report::Report::SetPreviewHook(nullptr);
    return out;
}

bool Has(const std::string& dump, const std::string& text) { return dump.find(text) != std::string::npos; }

}  // namespace

TEST(DocumentReportValues, ByNameAndCode) {
    const PrintValues v = Sample(111);
    // Each call starts from a fresh null Value, so a name the handler does not answer can be
    // recognised by IsNull().
    auto get = [&](const PrintValues& p, const char* name) {
        Value out;
        DocumentReportValue(p, name, out);
        return out;
    };
    EXPECT_EQ(get(v, "nazwaupar1").AsString(), "Firma Testowa Sp. z o.o.");
    EXPECT_EQ(get(v, "RachUPar").AsString(), "PL 61 1090 1014");
    // Despite its name this value is the contractor's NIP, not the company's 676-000-00-00.
    EXPECT_EQ(get(v, "NIPFIRMYPAR").AsString(), "111-222-33-44");
    EXPECT_DOUBLE_EQ(get(v, "RazemWN").AsDouble(), 1234.56);
    EXPECT_EQ(get(v, "Tekstdowodu").AsString(), "Zakup materiałów");
    EXPECT_EQ(get(v, "RokW").AsString(), "2019");
    // A name of another code is left unset.
    EXPECT_TRUE(get(v, "FAKTURA").IsNull());
    EXPECT_TRUE(get(v, "Slownie").IsNull());
    // The sample's debit is filled in for code 113 too, so the null shows that the template code
    // decides which names are answered.
    EXPECT_TRUE(get(Sample(113), "RazemWN").IsNull());
    EXPECT_EQ(get(Sample(113), "Slownie").AsString(), qz::core::AmountInWords("PLN", 0, 1234.56));
    EXPECT_EQ(get(Sample(110), "DATASPRZ").AsString(), "");
    EXPECT_EQ(get(Sample(110), "RachFPar").AsString(), "PL 99 0000");
    EXPECT_EQ(get(Sample(112), "KONTO").AsString(), "200-1");
    EXPECT_DOUBLE_EQ(get(Sample(112), "KWOTA").AsDouble(), 1234.56);
}

TEST(DocumentTemplates, EachLaysOutForASampleDocument) {
    // The number 60-05-00012 and the date 2019-05-14 are not in Sample; they reach the page from
    // the Entries rows. Each `code` must be the one that belongs to the template, since the value
    // handler answers by it.
    struct Case {
        const char* name;
        int code;
        std::vector<std::string> texts;
    } cases[] = {
        {"frxRepDow111PK", 111,
         {"PK Nr 60-05-00012 z dnia 2019-05-14", "Opis: Zakup materiałów", "Firma Testowa Sp. z o.o.",
          " NIP : 676-000-00-00", "Konto WN", "Konto MA", "Wpłata za FV/2", "RAZEM :", "1 234,56",
          "Podpis osoby uprawnionej", "Wystawił", "Druk : 2019-06-03  QZ100 19.11", "Strona 1 z 1"}},
        {"frxRepDow111PK2", 111,
         {"PK Nr 60-05-00012 z dnia 2019-05-14", "Zakup celowy, oszczędny, zgodny z planem finansowym",
          " Ujęto w księgach rachunkowych pod datą :  2019-05-14", " Skarbnik", "Prezes / Przewodniczący",
          "Strona 1 z 1"}},
        {"frxRepDow110NotySprz", 110,
         {"NOTA KSIĘGOWA", "Nr NS/5", "ORYGINAŁ / KOPIA", "Jan Kowalski", "NIP : 111-222-33-44", "Obciążyliśmy",
          "Uznaliśmy", "Treść", " Suma", " Do zapłaty :", "ZAPŁACONO GOTÓWKA", "Uwagi : Uwagi do noty",
          "Prosimy  o  zgodne  z  nami  zaksięgowanie  w/w  pozycji.", "Strona 1 z 1"}},
        {"frxRepDow112_KP_KW", 112,
         {"ORYGINAŁ", "KOPIA", "Dowód wpłaty-pokwitowanie  KP nr 12/2019", "Data wystawienia 2019-05-14",
          "WN Kasa", "MA Konto 200-1", "Wpłata za FV/1", "Razem :", "Zatwiedził", "Rap. kasowy  nr",
          "Kwotę  powyższą  otrzymałem", "Podpis ODBIERAJĄCEGO", "Strona 1 z 1"}},
        {"frxRepDow113_KP", 113, {" KP  NS/5", "200-1", "200-2", "Podpis kasjera", "Razem :", "Strona 1 z 1"}},
        {"frxRepDow114_KW", 114, {" KW    NS/5", "100", "Podpis ODBIERAJĄCEGO", "Strona 1 z 1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Document d = Lay(c.name, Sample(c.code));
        // Stops this test before `pages[0]` is read from a document without pages.
        ASSERT_EQ(d.pages.size(), 1u);
        const std::string dump = d.pages[0].Dump();
        for (const auto& t : c.texts) EXPECT_TRUE(Has(dump, t)) << "missing: " << t << "\n" << dump;
        // The 111 templates are exempt because the handler leaves "Slownie" unset for that code.
        EXPECT_TRUE(Has(dump, qz::core::AmountInWords("PLN", 0, 1234.56)) || c.code == 111) << dump;
    }
}

TEST(DocumentTemplates, VoucherPdfReadsBackWithBothCopies) {
    // The shell's `command -v` returns non-zero when the tool is not found, and the test is then
    // skipped rather than failed.
    if (std::system("command -v pdftotext > /dev/null 2>&1") != 0) GTEST_SKIP() << "pdftotext is not installed";
    const Document d = Lay("frxRepDow112_KP_KW", Sample(112));
    qz::test::TempFolder tmp;
    const std::string pdf = tmp.Str() + "/kp.pdf";
    std::string err;
    ASSERT_TRUE(qz::report::WritePdf(d, pdf, &err)) << err;
    std::string text;
    // The final "-" sends the text to standard output, which the pipe reads. If the pipe cannot be
    // opened, `text` stays empty and the counts below fail.
    if (FILE* p = popen(("pdftotext -layout '" + pdf + "' -").c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
        pclose(p);
    }
    const std::string words = qz::core::AmountInWords("PLN", 0, 1234.56);
    // Counts the occurrences by searching again from one byte past each hit. The two headings
    // appear once each, one per copy, while the voucher's number has to appear in both.
    auto count = [&](const std::string& what) {
        int n = 0;
        for (auto pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("ORYGINAŁ"), 1) << text;
    EXPECT_EQ(count("KOPIA"), 1) << text;
    EXPECT_EQ(count("KP nr 12/2019"), 2) << text;
    // The amount in words, once in each copy (its first words suffice: long texts wrap).
    EXPECT_EQ(count(words.substr(0, words.find(' ', 10))), 2) << text;
}
