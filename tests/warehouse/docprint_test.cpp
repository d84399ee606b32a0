// The content of the document printout: rate rows per VAT letter, the parties
// by document kind, the sum in words.
#include <gtest/gtest.h>

#include "core/SharedProcedures.h"
#include "warehouse/MagDocumentPrint.h"

using namespace qz::warehouse;

// Checks how RateRowsOf groups lines by VAT letter and how a letter turns into the rate text
// printed beside its row.
TEST(WarehouseDocumentPrint, RateRowsAndTexts) {
    const YearVatRates rates{23, 8, 7, 5};
    // The two "A" entries merge into one row: net 10 + 1 = 11, gross 12.3 + 1.23 = 13.53. The
    // entry with an empty letter makes no row of its own and adds to none, so four inputs leave
    // two rows.
    const auto rows = RateRowsOf({{"A", 10, 2.3, 12.3}, {"C", 5, 0.4, 5.4}, {"A", 1, 0.23, 1.23}, {"", 9, 9, 9}}, rates);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].letter, "A");
    EXPECT_NEAR(rows[0].net, 11, 1e-9);
    EXPECT_NEAR(rows[0].gross, 13.53, 1e-9);
    EXPECT_EQ(rows[0].rateText, "23");
    EXPECT_EQ(rows[1].rateText, "8");
    // F, G and B give texts that are not among the four rates passed in. The leading space of " 0"
    // is part of the text compared.
    EXPECT_EQ(RateTextOfLetter("F", rates), " 0");
    EXPECT_EQ(RateTextOfLetter("G", rates), "ZW");
    EXPECT_EQ(RateTextOfLetter("B", rates), "17");
}

// Checks the named values a printout asks for. A ZKP or BO number gives a receipt, "PZ nr ", and
// an SPI number an issue, "WZ nr ". The kind also decides whose data the seller and buyer names
// return.
TEST(WarehouseDocumentPrint, PartiesTitleAndWords) {
    // The first three texts belong to the company, the last three to its contractor. On a receipt
    // the contractor is the seller, so NazwaUPar1 gives "DOSTAWCA"; on an issue the same name
    // gives "FIRMA". The table also asks in mixed, lower and upper case, so the lookup must ignore
    // case.
    const PrintParties p{"FIRMA", "ul. A 1", "111", "DOSTAWCA", "ul. B 2", "222"};
    struct Case {
        const char* number;
        const char* name;
        const char* value;
    } cases[] = {
        {"20-03-00001-ZKP", "OPISWDR", "PZ nr "}, {"20-03-00001-ZKP", "NazwaUPar1", "DOSTAWCA"},
        {"20-03-00001-ZKP", "nipfirmypar", "111"}, {"10-03-00001-SPI", "OPISWDR", "WZ nr "},
        {"10-03-00001-SPI", "NAZWAUPAR1", "FIRMA"}, {"10-03-00001-SPI", "ADRESFPAR", "ul. B 2"},
        {"00-00-00000-BO", "OPISWDR", "PZ nr "},   {"10-03-00001-SPI", "FAKTURA", "F/1"},
    };
    for (const auto& k : cases) {
        // A fresh string for each case keeps the previous case's value from passing for this
        // one's.
        std::string out;
        ASSERT_TRUE(DocumentPrintValue(k.name, k.number, p, "F/1", 10, false, out)) << k.name;
        EXPECT_EQ(out, k.value) << k.number << " " << k.name;
    }
    std::string out;
    // A name the printout does not know is reported by a false result, whatever the other
    // arguments are.
    EXPECT_FALSE(DocumentPrintValue("Inne", "10", p, "", 0, false, out));
    // The flag before the output argument selects gross prices; here it turns the value into
    // "BRUTTO".
    ASSERT_TRUE(DocumentPrintValue("NettoBrutto", "10", p, "", 0, true, out));
    EXPECT_EQ(out, "BRUTTO");
    // A zero sum puts "- " before its words, while 12.5 gets the words alone.
    EXPECT_EQ(DocumentSumInWords(0), "- " + qz::core::AmountInWords("zł", 0, 0));
    EXPECT_EQ(DocumentSumInWords(12.5), qz::core::AmountInWords("zł", 0, 12.5));
}

// --- The laid-out printout ------------------------------------------------------------

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <tuple>

#include "DocFormInput.h"
#include "MagDocsFixture.h"
#include "platform/report/PreviewDialog.h"
#include "platform/report/Report.h"
#include "platform/ui/Screenshot.h"
#include "support/DrawnWidths.h"
#include "support/PrintedPages.h"
#include "support/QtApp.h"
#include "shared/DateRangeDialog.h"
#include "support/ScriptedUi.h"
#include "warehouse/MagBackstage.h"
#include "warehouse/MagDocumentStock.h"
#include "warehouse/MagDocuments.h"
#include "warehouse/MagExport.h"
#include "warehouse/MagReportCommon.h"
#include "warehouse/TODowMag.h"

namespace {

// Catches the documents sent to the preview, so a test can inspect them without a dialog on
// screen. There is one hook for the whole program: a second Previews replaces the first one's
// hook, and its destructor leaves none installed.
struct Previews {
    // Copies of the documents in the order shown, usable for as long as this object lives.
    std::vector<qz::report::Document> shown;
    Previews() {
        // The hook keeps a pointer to this object, which is why the destructor must take it out
        // again.
        qz::report::Report::SetPreviewHook([this](const qz::report::Document& d, QWidget*) { shown.push_back(d); });
    }
    ~Previews() { qz::report::Report::SetPreviewHook({}); }
};

// Builds one printout line, with its amounts computed by ComputeLineValues so that net, VAT and
// gross agree with the price mode. The date is fixed at 10 March 2019, and the heading checks
// below expect that day.
DocumentPrintLine Line(int lp, const std::string& name, double price, double qty, double rate, const char* code,
                       const char* letter, bool gross) {
    DocumentPrintLine l;
    l.lp = lp;
    l.name = name;
    l.unit = "szt";
    l.price = price;
    l.quantity = qty;
    // Quantity comes before price here, the reverse of this helper's own parameters.
    const LineValues v = ComputeLineValues(qty, price, rate, gross);
    l.net = v.net;
    l.vat = v.vat;
    l.gross = v.gross;
    // Code and letter are separate things: the code, such as "08", is printed in the line itself,
    // while the letter, such as "C", decides which rate row the line adds to.
    l.vatCode = code;
    l.letter = letter;
    l.date = "2019-03-10";
    return l;
}

// Builds a three-line document whose number alone decides between receipt and issue. The values
// are 2 x 1234.50 = 2469.00, 3 x 3.33 = 9.99 and 1 x 10 = 10.00, together 2488.99; by letter that
// is A 2479.00 and C 9.99.
DocumentPrintData Sample(const std::string& number, bool gross) {
    DocumentPrintData d;
    d.documentNumber = number;
    d.invoice = "F/7";
    d.parties = {"PRZEDSIĘBIORSTWO ŻÓŁW", "00-950 Łódź Źródlana 3", "725-000-00-11",
                 "HURTOWNIA GĘŚ", "30-001 Kraków Śląska 9", "676-000-00-22"};
    d.lines = {Line(1, "Śruba ocynkowana", 1234.5, 2, 23, "23", "A", gross),
               Line(2, "Mąka pszenna", 3.33, 3, 8, "08", "C", gross),
               Line(3, "Nakrętka", 10, 1, 23, "23", "A", gross)};
    std::vector<PrintLine> letters;
    // The rate rows are derived from the lines just built, so changing a line above keeps the rows
    // in step with it.
    for (const auto& l : d.lines) letters.push_back({l.letter, l.net, l.vat, l.gross});
    d.rateRows = RateRowsOf(letters, YearVatRates{23, 8, 7, 5});
    d.pricesGross = gross;
    d.programTitle = " Varoror 19.11";
    d.companyCity = "Łódź";
    d.printDate = "2019-11-15";
    return d;
}

// Lays out the data through the real printout call and returns the one document it shows. ASSERT
// macros cannot be used in a function that returns a value, so a missing preview is recorded as a
// failure and an empty document goes back. The hook is gone when this returns, including one a
// caller had installed before.
qz::report::Document Lay(const DocumentPrintData& d) {
    Previews p;
    ShowDocumentPrintout(d, nullptr);
    EXPECT_EQ(p.shown.size(), 1u);
    return p.shown.empty() ? qz::report::Document{} : p.shown.front();
}

// The row of the page that holds `cell` exactly.
std::vector<std::string> RowWith(const qz::report::Page& page, const std::string& cell) {
    // The first matching row wins, so a text that stands in several rows, such as "23", needs
    // HasRow instead.
    for (const auto& row : page.Rows())
        if (std::find(row.begin(), row.end(), cell) != row.end()) return row;
    // An empty result means no cell holds exactly this text; tests use it to prove that something
    // is not printed.
    return {};
}

// Compares complete rows: the same cells, the same number of them and the same order.
bool HasRow(const qz::report::Page& page, const std::vector<std::string>& cells) {
    const auto rows = page.Rows();
    return std::find(rows.begin(), rows.end(), cells) != rows.end();
}

}  // namespace

TEST(WarehouseDocumentPrintout, ReceiptAndIssueInNetAndGrossMode) {
    // One table row for each pairing of document number and price mode. The amounts are the same
    // in all four, because price times quantity is printed in the mode the price is given in: the
    // gross flag changes the captions and not these figures.
    struct Case {
        const char* number;
        bool gross;
        const char* title;
        const char* seller;
        const char* buyer;
        // Values of lines 1 and 2, the sum, the rate rows A and C.
        const char* line1;
        const char* line2;
        const char* sum;
        const char* rowA;
        const char* rowC;
        // The sum as a number, to be spelled out by the same AmountInWords the printout is
        // compared with.
        double words;
    } cases[] = {
        {"20-03-00001-ZKP", false, "PZ nr F/7", "HURTOWNIA GĘŚ", "PRZEDSIĘBIORSTWO ŻÓŁW", "2 469,00", "9,99",
         "2 488,99", "2 479,00", "9,99", 2488.99},
        {"10-03-00001-SPI", false, "WZ nr F/7", "PRZEDSIĘBIORSTWO ŻÓŁW", "HURTOWNIA GĘŚ", "2 469,00", "9,99",
         "2 488,99", "2 479,00", "9,99", 2488.99},
        // Gross prices: the values are the gross amounts, so are the sums and rows.
        {"10-03-00001-SPI", true, "WZ nr F/7", "PRZEDSIĘBIORSTWO ŻÓŁW", "HURTOWNIA GĘŚ", "2 469,00", "9,99",
         "2 488,99", "2 479,00", "9,99", 2488.99},
        {"00-00-00000-BO", true, "PZ nr F/7", "HURTOWNIA GĘŚ", "PRZEDSIĘBIORSTWO ŻÓŁW", "2 469,00", "9,99",
         "2 488,99", "2 479,00", "9,99", 2488.99},
    };
    for (const Case& k : cases) {
        // Names the failing case in the output, since the checks below are shared by all of them.
        SCOPED_TRACE(std::string(k.number) + (k.gross ? " gross" : " net"));
        const qz::report::Document doc = Lay(Sample(k.number, k.gross));
        ASSERT_EQ(doc.pages.size(), 1u);
        const qz::report::Page& page = doc.pages[0];
        EXPECT_EQ(doc.title, k.title);
        const std::string mode = k.gross ? "BRUTTO" : "NETTO";
        const auto parties = RowWith(page, "SPRZEDAWCA :");
        ASSERT_EQ(parties, (std::vector<std::string>{"SPRZEDAWCA :", "NABYWCA :"}));
        const auto nameRow = RowWith(page, k.seller);
        // The row must have exactly two cells before the second is read: the seller stands left,
        // the buyer right.
        ASSERT_EQ(nameRow.size(), 2u);
        EXPECT_EQ(nameRow[1], k.buyer);
        // The caption holds a line break between its text and the price mode, and the cell text
        // keeps it.
        EXPECT_FALSE(RowWith(page, "Cena jedn.\n" + mode).empty()) << page.Dump();
        EXPECT_FALSE(RowWith(page, "Wartość \n" + mode).empty()) << page.Dump();
        // Amounts carry a space between thousands and two decimals, quantities four decimals. The
        // last cell is the VAT code, not the rate, as "08" in the next line shows.
        EXPECT_EQ(RowWith(page, "Śruba ocynkowana"),
                  (std::vector<std::string>{"1", "Śruba ocynkowana", "szt", "1 234,50", "2,0000", k.line1, "23"}));
        EXPECT_EQ(RowWith(page, "Mąka pszenna"),
                  (std::vector<std::string>{"2", "Mąka pszenna", "szt", "3,33", "3,0000", k.line2, "08"}));
        // In this row the sum comes before its label; in the closing "Suma NETTO" or "Suma BRUTTO"
        // row it comes after.
        EXPECT_EQ(RowWith(page, " Suma w tym"), (std::vector<std::string>{k.sum, " Suma w tym"}));
        // HasRow is needed here because "23" also ends the goods lines, which stand higher on the
        // page. Row A is 2469.00 + 10.00 = 2479.00.
        EXPECT_TRUE(HasRow(page, {k.rowA, "23"})) << page.Dump();
        EXPECT_TRUE(HasRow(page, {k.rowC, "8"})) << page.Dump();
        EXPECT_EQ(RowWith(page, " Suma " + mode + " :"), (std::vector<std::string>{" Suma " + mode + " :", k.sum}));
        const std::string dump = page.Dump();
        EXPECT_NE(dump.find(" Słownie : " + qz::core::AmountInWords("zł", 0, k.words)), std::string::npos) << dump;
        // The lines' date 2019-03-10 appears day first in the heading, while the print date in the
        // footer stays as it was given.
        EXPECT_NE(dump.find("Data  i miejsce wystawienia 10-03-2019  Łódź"), std::string::npos) << dump;
        EXPECT_NE(dump.find("Druk : 2019-11-15   Varoror 19.11 | Strona 1 z 1"), std::string::npos) << dump;
    }
}

TEST(WarehouseDocumentPrintout, HeadingAndPartiesOpenTheFirstPageAndTheWordsAreItalic) {
    // Qt needs its application object before the preview dialogs further down can be built.
    qz::test::EnsureApplication();
    DocumentPrintData d = Sample("10-03-00001-SPI", false);
    // Adds 67 lines to the sample's three, numbered on to 70.
    for (int lp = 4; lp <= 70; ++lp) {   // enough lines for a second page
        DocumentPrintLine l = d.lines.back();
        l.lp = lp;
        // The rate rows are still those of the first three lines, so this test looks at positions
        // and style and compares no amounts.
        d.lines.push_back(l);
    }
    const qz::report::Document doc = Lay(d);
    // Must hold before going on: with a single page, first and last would be the same page and the
    // checks on them would contradict each other.
    ASSERT_GE(doc.pages.size(), 2u);
    const auto& first = doc.pages.front();
    const auto& last = doc.pages.back();
    EXPECT_FALSE(RowWith(first, "SPRZEDAWCA :").empty());
    EXPECT_TRUE(RowWith(last, "SPRZEDAWCA :").empty());
    // The heading stands above the column captions; the captions open every page.
    const auto top = [](const qz::report::Page& page, const std::string& text) {
        for (const auto& t : page.texts)
            if (t.text == text) return t.y;
        return -1.0f;
    };
    EXPECT_LT(top(first, "NABYWCA :"), top(first, "Lp."));
    // With the heading left off the last page, the column captions must move up to the 10 mm
    // margin, within a millimetre.
    EXPECT_GE(top(last, "Lp."), 10.0f);   // at the top margin
    EXPECT_LT(top(last, "Lp."), 11.0f);
    int italic = 0;
    for (const auto& page : doc.pages)
        for (const auto& t : page.texts)
            if (t.italic) {
                ++italic;
                // rfind with position 0 tests for a prefix: an italic text has to be the one that
                // starts the sum in words.
                EXPECT_EQ(t.text.rfind(" Słownie : ", 0), 0u) << t.text;
            }
    // Counted over all pages, so the words are neither repeated on each page nor missing.
    EXPECT_EQ(italic, 1);
    // Draws the first page in the real preview dialog; an empty result from SaveScreenshot counts
    // as a failure.
    qz::report::PreviewDialog shownFirst(doc);
    shownFirst.resize(900, 1100);
    EXPECT_FALSE(qz::test::SaveScreenshot(shownFirst, "printout_100_first.png").empty());
    qz::report::PreviewDialog shownLast(doc);
    // Page indexes start at 0, so the last page is the count less one.
    shownLast.ShowPage(static_cast<int>(doc.pages.size()) - 1);
    shownLast.resize(900, 1100);
    EXPECT_FALSE(qz::test::SaveScreenshot(shownLast, "printout_100_words.png").empty());
}

TEST(WarehouseDocumentPrintout, ALongNameWrapsInsideItsColumnAndAZeroSumGetsADash) {
    DocumentPrintData d = Sample("20-03-00001-ZKP", false);
    const std::string longName =
        "Żółta farba akrylowa do ścian wewnętrznych, odporna na szorowanie, opakowanie zbiorcze dwanaście sztuk";
    // Both prices are 0, which makes the document's sum 0 for the check on the dash at the end.
    d.lines = {Line(1, longName, 0, 5, 23, "23", "A", false), Line(2, "Pędzel", 0, 1, 23, "23", "A", false)};
    d.rateRows = RateRowsOf({{"A", 0, 0, 0}}, YearVatRates{});
    const qz::report::Document doc = Lay(d);
    ASSERT_EQ(doc.pages.size(), 1u);
    const auto& texts = doc.pages[0].texts;
    // Returns a pointer into the document's own texts, valid while doc is alive and unchanged, or
    // null when nothing matches.
    auto find = [&](const std::function<bool(const std::string&)>& match) -> const qz::report::PlacedText* {
        for (const auto& t : texts)
            if (match(t.text)) return &t;
        return nullptr;
    };
    // Searched by its first word, because the wrapped text holds line breaks and no longer equals
    // longName.
    const qz::report::PlacedText* name = find([](const std::string& s) { return s.rfind("Żółta", 0) == 0; });
    ASSERT_NE(name, nullptr);
    // Every word is kept, over several lines of the column, none wider than it.
    std::string joined = name->text;
    // Turning each break back into a space must give the original name. That holds only if the
    // wrap breaks at spaces and neither cuts nor drops a word.
    std::replace(joined.begin(), joined.end(), '\n', ' ');
    EXPECT_EQ(joined, longName);
    EXPECT_GE(std::count(name->text.begin(), name->text.end(), '\n'), 1);
    // The column keeps its width of 62 mm; a long name may add height but not width.
    EXPECT_NEAR(name->w, 62, 1e-3);
    auto measurer = qz::report::MakeTextMeasurer(doc.fontFamily);
    std::size_t start = 0;
    // Goes through the text line by line. The last line has no break after it, so its end is set
    // to the text's length; start then becomes length + 1 and the loop stops.
    while (start <= name->text.size()) {
        std::size_t end = name->text.find('\n', start);
        if (end == std::string::npos) end = name->text.size();
        // Measured in the document's own font and the text's own size, so the width is the one it
        // is laid out with.
        EXPECT_LE(measurer->WidthMm(name->text.substr(start, end - start), name->fontSize, false), name->w);
        start = end + 1;
    }
    // The next line starts below the wrapped name.
    const qz::report::PlacedText* next = find([](const std::string& s) { return s == "Pędzel"; });
    ASSERT_NE(next, nullptr);
    // The small allowance absorbs float rounding where the two boxes touch.
    EXPECT_GE(next->y + 1e-3, name->y + name->h);
    // A sum of 0 reads "- " before the words.
    const std::string dump = doc.pages[0].Dump();
    EXPECT_NE(dump.find(" Słownie : - " + qz::core::AmountInWords("zł", 0, 0)), std::string::npos) << dump;
}

namespace {

class MagDocumentPrintForm : public qz::test::MagDocsFixture {
protected:
    // The VAT argument is a code such as "08"; the rate that belongs to it comes from the year's
    // settings, not from the goods.
    void AddGoods(const std::string& symbol, const std::string& name, const char* vat) {
        auto& g = Dm().cdsKontaM;
        g.Append();
        g.FieldByName("SYMBOL").SetAsString(symbol);
        g.FieldByName("NAZWA").SetAsString(name);
        g.FieldByName("JM").SetAsString("kg");
        g.FieldByName("STANP").SetAsFloat(0);
        g.FieldByName("STANR").SetAsFloat(0);
        g.FieldByName("VAT").SetAsString(vat);
        g.FieldByName("GRTOWUSL").SetAsString("1");
        g.Post();
        g.ApplyUpdates();
    }
    // Adds contractor KL1. The printout shows the long name of NAZWA1, not the short one, and
    // later tests search pages for this name, street and tax number to tell whether KL1 was
    // printed.
    void AddContractor() {
        auto& k = Dm().cdsKlienciT;
        k.Append();
        k.FieldByName("SYMBOLKL").SetAsString("KL1");
        k.FieldByName("NAZWASKR").SetAsString("GĘŚ");
        k.FieldByName("NAZWA1").SetAsString("HURTOWNIA GĘŚ SPÓŁKA JAWNA");
        k.FieldByName("NIP").SetAsString("676-000-00-22");
        k.FieldByName("KOD").SetAsString("30-001");
        k.FieldByName("MIASTO").SetAsString("Kraków");
        k.FieldByName("ULICA").SetAsString("Śląska");
        k.FieldByName("NRDOM").SetAsString("9");
        k.Post();
        k.ApplyUpdates();
    }
    // Changes a rate in the settings row of 2019, so that year must exist already. A failed ASSERT
    // here leaves this helper only, and the calling test runs on.
    void SetRate07(double rate) {
        qz::db::Table p;
        p.Open(Year("WZOR", 2019).string(), "Param.db");
        ASSERT_TRUE(p.FindKey({qz::db::Value("2019")}));
        p.Edit();
        p.SetField("STVAT07", qz::db::Value(rate));
        p.Post();
    }
    // Puts a receipt in the state the new-document command leaves: a header that is the current
    // row, a working context that points to it, and one empty line to fill in. OpenYear must have
    // run for the same year.
    void StartReceipt(int year = 2019) {
        const std::string date = std::to_string(year) + "-03-10";
        AddHeader("20-03-00001-ZKP", date, 1, 1, 0);
        // Makes the new header the current row, which is the one the form works on.
        ASSERT_TRUE(Dm().cdsKPRnagT.Locate("DOWOD", {qz::db::Value("20-03-00001-ZKP")}));
        auto& c = qz::warehouse::Mag();
        c.DataYearText = std::to_string(year);
        c.CurrentDocumentNumber = "20-03-00001-ZKP";
        // The group code matches the first two digits of the document number.
        c.DocumentGroupCode = 20;
        c.DocumentDate = date;
        c.DocumentVatDate = date;
        c.CompanyName1 = "PRZEDSIĘBIORSTWO ŻÓŁW";
        c.CompanyAddress = "00-950 Łódź Źródlana 3";
        c.CompanyNip = "725-000-00-11";
        c.EditMode = true;
        c.NewDocument = false;
        // The new-document command leaves the header with one empty line.
        auto& l = qz::warehouse::AppDataModule().cdsNotyM;
        // The new line takes the next id from the shared counter, and a test can find this line
        // again by LastEntryId.
        c.LastEntryId += 1;
        l.Append();
        l.FieldByName("IDNOTY").SetAsInteger(c.LastEntryId);
        l.FieldByName("DOWOD").SetAsString(c.CurrentDocumentNumber);
        l.FieldByName("LP").SetAsInteger(1);
        l.FieldByName("SYMBTOW").SetAsString("");
        l.FieldByName("ILOSC").SetAsFloat(1);
        // The line is posted but its updates are not applied here, unlike the goods and the
        // contractor. A test that wants it stored before the form opens applies them itself.
        l.Post();
    }
    // Price and quantity are passed as typed text, so decimals use a comma, as in "2,50".
    void Enter(TODowMag& f, const char* symbol, const char* price, const char* qty) {
        qz::test::EnterDocumentLine(f, symbol, price, qty);
    }
    void Header(TODowMag& f, const char* contractor, const char* invoice) {
        qz::test::EnterDocumentHeader(f, contractor, invoice);
    }
    // The started receipt in its form: one line of CUKIER at 3 zł, from KL1 on F/1.
    void TypeSugarReceipt(TODowMag& f) {
        // The same steps a user takes. Drukuj is still disabled when the form of a started receipt
        // has just been shown, so the later steps must come before it is clicked.
        f.show();
        f.BtnSzablClick();
        Enter(f, "CUKIER", "3", "1");
        Header(f, "KL1", "F/1");
    }
    // Reads back Rejkp.db, the work table the printout fills with its rate rows. The values go
    // into RateRow by position, so the order of the fields read here has to follow that struct.
    std::vector<RateRow> RateTable() {
        std::vector<RateRow> rows;
        qz::db::Table t;
        t.Open(qz::warehouse::Mag().CompanyDataPath, "Rejkp.db");
        for (t.First(); !t.Eof(); t.Next())
            rows.push_back({t.FieldByName("SYMBOL").AsString(), t.FieldByName("LICZBA1").AsDouble(),
                            t.FieldByName("LICZBA2").AsDouble(), t.FieldByName("LICZBA3").AsDouble(),
                            t.FieldByName("TEKST1").AsString()});
        return rows;
    }
};

TEST_F(MagDocumentPrintForm, DrukujFillsTheRateTableAnewAndShowsTheReceipt) {
    OpenYear();
    // Sets the rate behind code "08" to 7 %, so a printout that took the rate from the code itself
    // would show 8 and fail.
    SetRate07(7);
    qz::test::ScriptedMessages messages;
    AddGoods("MAKA", "Mąka żytnia", "08");
    AddGoods("CUKIER", "Cukier biały", "23");
    AddContractor();
    StartReceipt();
    // An earlier printout's table: its rows are never summed again.
    {
        // Leaves a table with an A row of 999 in place. If the printout added to it instead of
        // starting anew, the row count or the net of 31.11 below would be wrong.
        ASSERT_TRUE(RecreateWorkTable(qz::warehouse::Mag().CompanyDataPath, RateWorkLayout()));
        qz::db::Table t;
        t.Open(qz::warehouse::Mag().CompanyDataPath, "Rejkp.db");
        t.Append();
        t.SetField("SYMBOL", qz::db::Value("A"));
        t.SetField("LICZBA1", qz::db::Value(999.0));
        t.Post();
    }
    TODowMag f;
    f.show();
    EXPECT_FALSE(f.Drukuj->isEnabled()) << "printing waits for \"&Księguj\"";
    f.BtnSzablClick();
    Enter(f, "MAKA", "2,50", "4");
    Enter(f, "CUKIER", "3", "10");
    Enter(f, "CUKIER", "1,11", "1");
    Header(f, "KL1", "F/1");
    ASSERT_TRUE(f.Drukuj->isEnabled());
    EXPECT_EQ(f.Drukuj->text(), "&Drukuj");
    EXPECT_EQ(f.Drukuj->toolTip(), "Drukuj bieżący raport");
    Previews previews;
    // The click runs the whole print command before it returns, so the preview and the work table
    // can be checked right after it.
    f.Drukuj->click();
    ASSERT_EQ(previews.shown.size(), 1u);
    EXPECT_EQ(qz::warehouse::Mag().ReportCode, 100);
    const auto rates = RateTable();
    ASSERT_EQ(rates.size(), 2u);
    // Row A is 30.00 + 1.11 = 31.11 net; 23 % of it is 7.1553, rounded 7.16, and the lines rounded
    // one by one, 6.90 + 0.26, give the same. Row C is 10.00 at the changed 7 %, so 0.70.
    const double expected[2][3] = {{31.11, 7.16, 38.27}, {10, 0.7, 10.7}};
    for (int i = 0; i < 2; ++i) {
        // A comes before C although the flour line, which has letter C, was typed first: the rows
        // follow the letter and not the order of entry.
        EXPECT_EQ(rates[i].letter, i == 0 ? "A" : "C");
        EXPECT_EQ(rates[i].rateText, i == 0 ? "23" : "7");
        EXPECT_NEAR(rates[i].net, expected[i][0], 1e-9);
        EXPECT_NEAR(rates[i].vat, expected[i][1], 1e-9);
        EXPECT_NEAR(rates[i].gross, expected[i][2], 1e-9);
    }
    const qz::report::Document& doc = previews.shown[0];
    EXPECT_EQ(doc.title, "PZ nr F/1");
    const qz::report::Page& page = doc.pages.at(0);
    // On a receipt the contractor sells, so its name is the left cell and the company's the right
    // one.
    EXPECT_EQ(RowWith(page, "HURTOWNIA GĘŚ SPÓŁKA JAWNA"),
              (std::vector<std::string>{"HURTOWNIA GĘŚ SPÓŁKA JAWNA", "PRZEDSIĘBIORSTWO ŻÓŁW"}));
    // The two cells differ in spacing, with two blanks after the colon on the seller's side and
    // one on the buyer's.
    EXPECT_EQ(RowWith(page, "NIP :  676-000-00-22"),
              (std::vector<std::string>{"NIP :  676-000-00-22", "NIP : 725-000-00-11"}));
    // The line keeps its code "08" even though its rate row reads 7.
    EXPECT_EQ(RowWith(page, "Mąka żytnia"),
              (std::vector<std::string>{"1", "Mąka żytnia", "kg", "2,50", "4,0000", "10,00", "08"}));
    EXPECT_TRUE(HasRow(page, {"31,11", "23"})) << page.Dump();
    EXPECT_TRUE(HasRow(page, {"10,00", "7"})) << page.Dump();
    EXPECT_EQ(RowWith(page, " Suma w tym"), (std::vector<std::string>{"41,11", " Suma w tym"}));
    // The form stays open with its lines; saving afterwards still works.
    EXPECT_EQ(f.result(), 0);
    // Printing must neither add nor remove lines: the three typed above are still there.
    EXPECT_EQ(f.GridNoty->model()->rowCount(), 3);
    f.ZapisDowClick();
    EXPECT_TRUE(f.Closed());
}

// A receipt's lines take the rates their codes have in the document's year, and
// each line's letter follows its rate: in 2010 (22, 7, 6, 3 %) "07" is 7 % and
// "05" 6 %, in 2015 (23, 8, 7, 5 %) "07" is 7 % and "05" 5 %. The stored lines,
// the printout's rate rows and the amounts the export to the books writes agree.
TEST_F(MagDocumentPrintForm, EachCodeTakesItsRateOfTheYearInTheLinesThePrintoutAndTheExport) {
    // One article and what it should lead to at each stage: the stored line, the printed rate row
    // and, through Case, the export.
    struct Goods {
        const char* symbol;
        const char* code;
        const char* price;  // one of each, so the price is the line's net
        double rate;        // STVAT stored
        const char* letter; // SYMBVAT stored
        const char* net;    // the printout's rate row: the net beside the rate text
        const char* rateText;
    };
    struct Case {
        int year;
        std::vector<Goods> goods;
        // Net and VAT in turn for the four rates. In 2010 the first pair is 40.00 at 22 %, so 4000
        // and 880.
        std::vector<long> exported;  // [60] to [67] in grosze
    } cases[] = {
        {2010,
         {{"PODST", "22", "40", 22, "A", "40,00", "22"},
          {"SIEDEM", "07", "10", 7, "C", "10,00", "7"},
          {"SZESC", "05", "20", 6, "D", "20,00", "6"},
          {"TRZY", "03", "30", 3, "E", "30,00", "3"}},
         {4000, 880, 1000, 70, 2000, 120, 3000, 90}},
        {2015,
         {{"PODST", "23", "40", 23, "A", "40,00", "23"},
          {"OSIEM", "08", "30", 8, "C", "30,00", "8"},
          {"SIEDEM", "07", "10", 7, "D", "10,00", "7"},
          {"PIEC", "05", "20", 5, "E", "20,00", "5"}},
         {4000, 920, 3000, 240, 1000, 70, 2000, 100}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.year);
        // The data of the previous round's year has to be closed before another year is opened.
        Dm().CloseYearData();
        OpenYear(3, "1", k.year);
        qz::test::ScriptedMessages messages;
        for (const Goods& g : k.goods) AddGoods(g.symbol, g.symbol, g.code);
        AddContractor();
        StartReceipt(k.year);
        TODowMag f;
        f.show();
        f.BtnSzablClick();
        // A quantity of one for each article, so four lines with four different letters give four
        // rate rows.
        for (const Goods& g : k.goods) Enter(f, g.symbol, g.price, "1");
        Header(f, "KL1", "F/1");
        Previews previews;
        f.Drukuj->click();
        ASSERT_EQ(previews.shown.size(), 1u);
        const qz::report::Page& page = previews.shown[0].pages.at(0);
        const auto rows = RateTable();
        EXPECT_EQ(rows.size(), k.goods.size());
        for (const Goods& g : k.goods) {
            EXPECT_TRUE(HasRow(page, {g.net, g.rateText})) << g.symbol << "\n" << page.Dump();
            for (const RateRow& r : rows) {
                // The table is searched by letter, so this check does not depend on the order of
                // its rows.
                if (r.letter != g.letter) continue;
                EXPECT_EQ(r.rateText, g.rateText) << g.symbol;
            }
        }
        // Saving writes the lines and closes the form; the stored table is read only after that.
        f.ZapisDowClick();
        ASSERT_TRUE(f.Closed());

        qz::db::Table lines;
        lines.Open(Year("WZOR", k.year).string(), "Notym.db");
        // Keyed by the goods symbol, which is unique here because each article is entered once.
        std::map<std::string, std::pair<double, std::string>> stored;
        for (lines.First(); !lines.Eof(); lines.Next())
            stored[lines.FieldByName("SYMBTOW").AsString()] = {lines.FieldByName("STVAT").AsDouble(),
                                                               lines.FieldByName("SYMBVAT").AsString()};
        // Looking up a missing symbol creates a pair of 0 and an empty letter, so a line that was
        // not stored fails the comparison as well.
        for (const Goods& g : k.goods)
            EXPECT_EQ(stored[g.symbol], std::make_pair(g.rate, std::string(g.letter))) << g.symbol;

        // The booked receipt exported to the books: each rate column's net and VAT.
        {
            qz::db::Table postcodes;
            postcodes.Open(Year("WZOR", k.year).string(), "Miastau.db");
            postcodes.Append();
            // This is the postcode AddContractor gives KL1, entered here with its post office
            // before the export runs.
            postcodes.SetField("KOD", qz::db::Value("30-001"));
            postcodes.SetField("POCZTA", qz::db::Value("KRAKÓW"));
            postcodes.Post();
        }
        auto& c = qz::warehouse::Mag();
        // Mag() is shared, so the date settings are kept here and put back once the export is
        // done.
        const bool ymd = c.DateOrderIsYmd;
        const std::string separator = c.DateSeparator;
        c.DateOrderIsYmd = true;
        c.DateSeparator = "-";
        const std::string year = std::to_string(k.year);
        qz::test::ScriptedDialogs dialogs;
        // The answers must be scripted before the export button is clicked, because the dialogs
        // open during that click. The range is the whole of March, which takes in the receipt of
        // the 10th, typed year first to suit the settings above. The cast to a reference throws if
        // another kind of dialog turns up.
        dialogs.ExpectForm("TDataQueryDlgM", [&](QDialog& d) {
            auto& q = dynamic_cast<qz::shared::DateQueryDialog&>(d);
            q.FromEdit()->setText(QString::fromStdString(year + "-03-01"));
            q.ToEdit()->setText(QString::fromStdString(year + "-03-31"));
            q.OkBtn()->click();
            return q.result();
        });
        const std::filesystem::path file = folder.Path() / "WZOR_M_IMP.TXT";
        dialogs.ExpectSaveFile(file.string());
        messages.ExpectContaining(qz::ui::MessageKind::InformationOk, "należy importować z programu QZ.");
        TOEksportM exportForm;
        exportForm.ZrobExporttBtn->click();
        c.DateOrderIsYmd = ymd;
        c.DateSeparator = separator;
        // Builds the expected text of the amounts: the field number in brackets, the value
        // right-aligned to 12 characters, then a semicolon and CR LF. For 880 that is "[61]", nine
        // spaces and "880;".
        std::string amounts;
        for (int i = 0; i < 8; ++i) {
            const std::string v = std::to_string(k.exported[static_cast<std::size_t>(i)]);
            amounts += "[" + std::to_string(60 + i) + "]" + std::string(12 - v.size(), ' ') + v + ";\r\n";
        }
        // Opened as binary so that the CR LF pairs are compared as they stand in the file.
        std::ifstream in(file, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Searching for the amounts together with the closing mark also proves that nothing stands
        // between field 67 and the end of the record.
        EXPECT_NE(text.find(amounts + "[KONIEC NOWY]"), std::string::npos) << text;
    }
}

// A stored 2010 receipt opened again: a line whose code is still its goods' code
// keeps the rate and letter it was stored with; a line whose goods has since
// taken another code takes that code's rate of 2010 and the letter of the rate,
// and prints in that rate's row.
TEST_F(MagDocumentPrintForm, AReceiptOf2010OpenedAgainTakesItsGoodsNewCodeWithTheRateAndLetterOfTheYear) {
    OpenYear(3, "1", 2010);
    qz::test::ScriptedMessages messages;
    // Both articles carry code "07" now. The lines below are stored as "22" for ZMIANA and "07"
    // for STARY, so only the first differs from its article.
    AddGoods("ZMIANA", "Kod zmieniony", "07");
    AddGoods("STARY", "Kod jak w zapisie", "07");
    AddContractor();
    StartReceipt(2010);
    auto& l = Dm().cdsNotyM;
    auto& c = qz::warehouse::Mag();
    // Fills the current line and posts it, so the dataset must already be in edit or append mode
    // when this is called.
    const auto storedLine = [&](const char* symbol, double price, const char* code, double rate, const char* letter) {
        l.FieldByName("SYMBTOW").SetAsString(symbol);
        l.FieldByName("CENA").SetAsFloat(price);
        l.FieldByName("ILOSC").SetAsFloat(1);
        l.FieldByName("OPISVAT").SetAsString(code);
        l.FieldByName("STVAT").SetAsFloat(rate);
        l.FieldByName("SYMBVAT").SetAsString(letter);
        l.Post();
    };
    // StartReceipt has left one empty line; it is found by its id and becomes the first stored
    // line instead of staying empty beside the others.
    ASSERT_TRUE(l.Locate("IDNOTY", {qz::db::Value(static_cast<int>(c.LastEntryId))}));
    l.Edit();
    storedLine("ZMIANA", 10, "22", 22, "A");
    l.Append();
    l.FieldByName("IDNOTY").SetAsInteger(++c.LastEntryId);
    l.FieldByName("DOWOD").SetAsString(c.CurrentDocumentNumber);
    l.FieldByName("LP").SetAsInteger(2);
    // Rate 6 and letter D differ from the 7 and C that code "07" has in 2010. A form that worked
    // out each line afresh would change them, and the checks below would show it.
    storedLine("STARY", 20, "07", 6, "D");  // as an earlier version stored it
    // Both lines have to be stored before the form opens, as the test is about a receipt opened
    // again.
    ASSERT_EQ(l.ApplyUpdates().errorCount, 0);

    TODowMag f;
    f.show();
    f.BtnSzablClick();
    // No line is typed, so a change in a line's code, rate or letter comes from the form and not
    // from the input.
    Header(f, "KL1", "F/1");
    Previews previews;
    f.Drukuj->click();
    ASSERT_EQ(previews.shown.size(), 1u);
    const qz::report::Page& page = previews.shown[0].pages.at(0);
    EXPECT_TRUE(HasRow(page, {"10,00", "7"})) << page.Dump();
    EXPECT_TRUE(HasRow(page, {"20,00", "6"})) << page.Dump();
    // No cell reads "22" any more: neither the line's code nor a rate row is left from the old
    // code.
    EXPECT_TRUE(RowWith(page, "22").empty()) << page.Dump();
    f.ZapisDowClick();
    ASSERT_TRUE(f.Closed());
    qz::db::Table lines;
    lines.Open(Year("WZOR", 2010).string(), "Notym.db");
    std::map<std::string, std::tuple<std::string, double, std::string>> stored;
    for (lines.First(); !lines.Eof(); lines.Next())
        stored[lines.FieldByName("SYMBTOW").AsString()] = {lines.FieldByName("OPISVAT").AsString(),
                                                           lines.FieldByName("STVAT").AsDouble(),
                                                           lines.FieldByName("SYMBVAT").AsString()};
    // The changed article ends with its new code and the year's rate and letter for it, while
    // STARY below keeps what it was stored with.
    EXPECT_EQ(stored["ZMIANA"], std::make_tuple(std::string("07"), 7.0, std::string("C")));
    EXPECT_EQ(stored["STARY"], std::make_tuple(std::string("07"), 6.0, std::string("D")));
}

// The heading "Data  i miejsce wystawienia" prints the company's town whole, in
// either order of the date, wrapped onto a second line where it must be, and no
// line of it runs past its box.
class MagDocumentHeading : public MagDocumentPrintForm {
protected:
    // Prints one receipt again and again from the same open form, changing only the company's town
    // between the clicks. The town must therefore be read from the context at each print.
    void PrintsEveryTownWhole(bool ymd) {
        OpenYear();
        qz::test::ScriptedMessages messages;
        AddGoods("CUKIER", "Cukier", "23");
        AddContractor();
        auto& c = qz::warehouse::Mag();
        c.DateOrderIsYmd = ymd;
        c.DateSeparator = "-";
        StartReceipt();
        TODowMag f;
        TypeSugarReceipt(f);
        // The widths mean something only while this is the font the printout is laid out in.
        auto measurer = qz::report::MakeTextMeasurer("DejaVu Sans");
        const std::string date = ymd ? "2019-03-10" : "10-03-2019";
        for (const char* town :
             {"WARSZAWA", "BIELSKO-BIAŁA", "SZCZEBRZESZYN", "ŁÓDŹ-WIDZEW", "KRAKÓW-NOWA HUTA", "ŁÓDŹ"}) {
            SCOPED_TRACE(town);
            c.CompanyCity = town;
            // A new collector for each town, so the count of one refers to this print alone.
            Previews previews;
            f.Drukuj->click();
            ASSERT_EQ(previews.shown.size(), 1u);
            const qz::report::PlacedText* heading = nullptr;
            for (const auto& t : previews.shown[0].pages.at(0).texts)
                if (t.text.rfind("Data  i miejsce wystawienia", 0) == 0) heading = &t;
            ASSERT_NE(heading, nullptr);
            // OneLine undoes the wrapping before the comparison; the two blanks between date and
            // town must survive it.
            EXPECT_EQ(qz::test::OneLine(heading->text), "Data  i miejsce wystawienia " + date + "  " + town);
            // Each drawn line has to stay 1 mm short of the box's width, with a tiny allowance for
            // rounding.
            for (double w : qz::test::DrawnLineWidths(*heading, *measurer))
                EXPECT_LE(w, heading->w - 1.0 + 1e-6) << heading->text;
        }
    }
};

// The argument says whether the year comes first; false expects the date as 10-03-2019.
TEST_F(MagDocumentHeading, DayFirst) { PrintsEveryTownWhole(false); }
TEST_F(MagDocumentHeading, YearFirst) { PrintsEveryTownWhole(true); }

// A receipt between a supplier and a company whose names, addresses and town fill
// their fields (the company's name both of its name fields, as the warehouse page
// saves them): "&Drukuj" prints both parties' names and addresses and the town
// whole, each in its box, the box growing with its texts and the columns moving
// down under them, with nothing printed over anything and no text under 6 pt.
// The issue of the same parties prints them the other way round, as whole.
TEST_F(MagDocumentPrintForm, PartiesAtTheirFieldsFullWidthPrintWholeWithNothingOverThem) {
    const qz::test::FullWidthParties full;
    OpenYear();
    qz::test::ScriptedMessages messages;
    AddGoods("CUKIER", "Cukier", "23");
    {
        // The contractor is entered here and not by AddContractor because its texts must fill
        // their fields. It keeps the symbol KL1, which TypeSugarReceipt types into the header.
        auto& k = Dm().cdsKlienciT;
        k.Append();
        k.FieldByName("SYMBOLKL").SetAsString("KL1");
        k.FieldByName("NAZWASKR").SetAsString("ŻÓŁW");
        k.FieldByName("NAZWA1").SetAsString(full.contractorName);
        k.FieldByName("NIP").SetAsString("676-000-00-22");
        k.FieldByName("KOD").SetAsString("30-001");
        k.FieldByName("MIASTO").SetAsString(full.contractorTown);
        k.FieldByName("ULICA").SetAsString(full.contractorStreet);
        k.FieldByName("NRDOM").SetAsString("12345");
        k.FieldByName("NRLOK").SetAsString("67890");
        k.Post();
        k.ApplyUpdates();
    }
    // Must come before the company's row is taken over below, because it writes its own short
    // company name and address into the context.
    StartReceipt();
    auto& c = qz::warehouse::Mag();
    {
        // The company's row as the warehouse page saves it, taken into the working
        // context as the page's close takes it.
        qz::shared::CompanyRow row = ReadWarehouse("WZOR");
        ASSERT_FALSE(row.empty());
        row["NAZWA1"] = full.companyName1;
        row["NAZWA2"] = full.companyName2;
        row["KOD"] = "90-001";
        row["MIASTO"] = full.companyTown;
        row["ULICA"] = qz::test::FullWidthText("ULICA GENERAŁA JAROSŁAWA DĄBROWSKIEGO ", 30);
        row["NRDOM"] = "12345";
        row["NRLOK"] = "67890";
        // Names the company whose row is saved, set before the save and the close that follow.
        c.PreviousCompanySymbol = "WZOR";
        ASSERT_TRUE(SaveWarehouseRow(row));
        CloseWarehouseBackstage();
    }
    const std::string company = full.companyName1 + " " + full.companyName2;
    // Confirms that closing the page replaced the short name from StartReceipt; without that the
    // test would print short texts and prove nothing about long ones.
    ASSERT_EQ(c.CompanyName1 + " " + c.CompanyName2, company);
    TODowMag f;
    TypeSugarReceipt(f);
    Previews previews;
    f.Drukuj->click();
    ASSERT_EQ(previews.shown.size(), 1u);
    auto& k = Dm().cdsKlienciT;
    ASSERT_TRUE(k.Locate("SYMBOLKL", {qz::db::Value("KL1")}));
    // The expected name is read back from the field rather than taken from full, as the field sets
    // how much of it can be kept.
    const std::string supplier = k.FieldByName("NAZWA1").AsString();
    EXPECT_GE(supplier.size(), 80u);  // as long as the field holds it
    const std::string street = k.FieldByName("ULICA").AsString();
    EXPECT_NE(c.ContractorAddressLine.find(street), std::string::npos) << c.ContractorAddressLine;

    // The same document as an issue, through the printout's own values.
    DocumentPrintData issue;
    // Only the number makes this an issue: the parties and lines are the current ones of the
    // receipt still open in the form. No rate rows are filled in, and none are checked.
    issue.documentNumber = "10-03-00001-SPI";
    issue.parties = CurrentPrintParties("KL1");
    issue.lines = CurrentDocumentPrintLines();
    issue.companyCity = c.CompanyCity;
    // Lay replaces the hook of previews and then clears it. That does no harm here, since the
    // receipt has been caught already.
    const qz::report::Document issued = Lay(issue);

    auto measurer = qz::report::MakeTextMeasurer("DejaVu Sans");
    // The left box is the seller's, the right one the buyer's.
    const double box[2][2] = {{0, 93}, {97, 190}};
    using PageAndSide = std::pair<const qz::report::Page*, int>;
    // The number beside each page is the index of the company's box: 1, the buyer's, on the
    // receipt and 0, the seller's, on the issue. The supplier is then in box 1 - companySide.
    for (const auto& [page, companySide] :
         {PageAndSide{&previews.shown[0].pages.at(0), 1}, PageAndSide{&issued.pages.at(0), 0}}) {
        SCOPED_TRACE(companySide == 1 ? "receipt" : "issue");
        for (const std::string& whole :
             {supplier, c.ContractorAddressLine, company, c.CompanyAddress, c.CompanyCity, std::string("Cukier")})
            EXPECT_TRUE(qz::test::PrintsWhole(*page, whole)) << whole << "\n" << page->Dump();
        using NameAndSide = std::pair<std::string, int>;
        for (const auto& [name, side] : {NameAndSide{company, companySide}, NameAndSide{supplier, 1 - companySide}}) {
            // The name may be wrapped or share its text with other lines, so it is looked for
            // inside the unwrapped text.
            const auto t = std::find_if(page->texts.begin(), page->texts.end(), [&](const auto& p) {
                return qz::test::OneLine(p.text).find(name) != std::string::npos;
            });
            ASSERT_NE(t, page->texts.end()) << name;
            // Adding the 10 mm margin turns the box into page positions: the right box runs from
            // 107 to 200.
            const double left = box[side][0] + 10, right = box[side][1] + 10;  // the page's margin
            EXPECT_GE(t->x, left) << name;
            EXPECT_LE(t->x + t->w, right) << name;
        }
        // Compared with an empty list rather than tested for emptiness, so that a failure prints
        // the faults found.
        EXPECT_EQ(qz::test::LayoutFaults(*page, *measurer), std::vector<std::string>{}) << page->Dump();
    }
}

// A document opened by the list's edit command prints only its own contractor:
// the receipt of a supplier no longer in the contractor list, and an issue
// without a buyer, name none, whatever document was open before them.
const std::string FromKl1 = "20-03-00001-ZKP", FromGone = "20-03-00002-ZKP", ToNobody = "10-03-00001-SPI";

// One order of opening documents: those edited and left first, the one printed last, and whether
// KL1's data belongs on that printout.
struct ContractorRoad {
    // Becomes the end of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* id;
    std::vector<std::string> openedBefore;  // edited and left before the printed document
    std::string printed;
    bool printsKl1;
};

class MagDocumentOwnContractor : public MagDocumentPrintForm, public ::testing::WithParamInterface<ContractorRoad> {
protected:
    // The hook refers to local variables of the test body, so it must be removed once that body
    // has ended, also when an ASSERT ended it early.
    void TearDown() override {
        SetDocumentFormHook({});
        MagDocumentPrintForm::TearDown();
    }
};

TEST_P(MagDocumentOwnContractor, PrintsOnlyItsOwnContractor) {
    const ContractorRoad& road = GetParam();
    OpenYear();
    qz::test::ScriptedMessages messages;
    AddGoods("CUKIER", "Cukier", "23");
    AddContractor();
    // Three booked documents of March, each with one line of sugar.
    const std::pair<std::string, std::string> documents[] = {{FromKl1, "KL1"}, {FromGone, "USUN01"}, {ToNobody, ""}};
    auto& l = Dm().cdsNotyM;
    int id = 0;
    // Only KL1 is in the contractor list. USUN01 is named by its header alone, and the issue's
    // header names nobody.
    for (const auto& [dowod, contractor] : documents) {
        ++id;
        // The running id serves both the header and its single line, which keeps the two in step.
        AddHeader(dowod, "2019-03-10", id, id, 1, "TOWAR", contractor);
        l.Append();
        l.FieldByName("IDNOTY").SetAsInteger(id);
        l.FieldByName("DOWOD").SetAsString(dowod);
        l.FieldByName("LP").SetAsInteger(1);
        l.FieldByName("SYMBTOW").SetAsString("CUKIER");
        l.FieldByName("NAZWA").SetAsString("Cukier");
        l.FieldByName("ILOSC").SetAsFloat(1);
        l.FieldByName("CENA").SetAsFloat(3);
        l.FieldByName("STVAT").SetAsFloat(23);
        l.FieldByName("OPISVAT").SetAsString("23");
        l.FieldByName("SYMBVAT").SetAsString("A");
        l.FieldByName("DATA").SetAsString("2019-03-10");
        l.Post();
    }
    ASSERT_EQ(l.ApplyUpdates().errorCount, 0);
    auto& c = qz::warehouse::Mag();
    c.CompanyName1 = "PRZEDSIĘBIORSTWO ŻÓŁW";
    c.CompanyNip = "725-000-00-11";
    c.DateOrderIsYmd = true;
    c.DateSeparator = "-";

    std::string page;
    // Read by the hook each time a form opens; it stays false for the documents visited
    // beforehand, so they are opened and saved without printing.
    bool print = false;
    // Takes the place of the user whenever the edit command opens a form: show it, print if asked,
    // then save, which closes it. The form is built anew on each visit, so what could carry over
    // from one document to the next is the shared state outside it.
    SetDocumentFormHook([&] {
        TODowMag f;
        f.show();
        if (print) {
            Previews previews;
            f.Drukuj->click();
            for (const auto& d : previews.shown)
                for (const auto& p : d.pages) page += p.Dump();
        }
        f.ZapisDowClick();
    });
    // EditDocument takes no argument and works on the current header, so the row must be found
    // first. A failed ASSERT leaves this lambda only.
    auto edit = [&](const std::string& dowod) {
        ASSERT_TRUE(Dm().cdsKPRnagT.Locate("DOWOD", {qz::db::Value(dowod)}));
        EditDocument();
    };
    for (const std::string& before : road.openedBefore) edit(before);
    // Switched on just before the last document, so page holds the dump of that one alone.
    print = true;
    edit(road.printed);

    // Proves that something was printed; without it an empty page would satisfy the cases that
    // expect no trace of KL1.
    ASSERT_NE(page.find("Cukier"), std::string::npos) << page;
    // Name, street and tax number are checked one by one, and each must be present or absent as
    // the case says. The control cases show that the texts can be found at all and that the other
    // documents print clean on their own.
    for (const char* kl1 : {"HURTOWNIA GĘŚ SPÓŁKA JAWNA", "Śląska", "676-000-00-22"})
        EXPECT_EQ(page.find(kl1) != std::string::npos, road.printsKl1) << kl1 << "\n" << page;
}

INSTANTIATE_TEST_SUITE_P(
    Roads, MagDocumentOwnContractor,
    ::testing::Values(ContractorRoad{"ControlKl1sReceipt", {}, FromKl1, true},
                      ContractorRoad{"ControlGoneSupplierPrintedFirst", {}, FromGone, false},
                      ContractorRoad{"GoneSupplierAfterKl1sReceipt", {FromKl1}, FromGone, false},
                      ContractorRoad{"ControlIssueWithoutBuyerAfterKl1sReceipt", {FromKl1}, ToNobody, false}),
    [](const ::testing::TestParamInfo<ContractorRoad>& info) { return std::string(info.param.id); });

TEST_F(MagDocumentPrintForm, ARefusedCheckOrATableThatCannotBeMadePrintsNothing) {
    OpenYear();
    qz::test::ScriptedMessages messages;
    AddGoods("CUKIER", "Cukier", "23");
    AddContractor();
    StartReceipt();
    TODowMag f;
    TypeSugarReceipt(f);
    Previews previews;

    // No month has a day 32, so the form's check must stop the print with this warning before
    // anything is shown.
    f.cxMaskEdit1->setText("32");
    messages.Expect(qz::ui::MessageKind::WarningOk, "Uwaga BŁĄD !",
                    "Brak pola lub błędnie wprowadzone : DZIEŃ KSIĘGOWANIA DOWODU.");
    f.Drukuj->click();
    EXPECT_TRUE(previews.shown.empty());

    // Something in Rejkp.db's place that cannot be replaced by a table.
    f.cxMaskEdit1->setText("10");
    const auto blocked = std::filesystem::path(qz::warehouse::Mag().CompanyDataPath) / "Rejkp.db";
    // A folder with a file inside stands where the table belongs. Being non-empty, it cannot
    // simply be deleted or overwritten like an old table file.
    std::filesystem::create_directories(blocked);
    std::ofstream(blocked / "x") << "x";
    // The failure brings two messages: one names the table, the other tells the user what to do.
    messages.ExpectContaining(qz::ui::MessageKind::WarningOk, "Problem podczas próby utworzenia zbioru : Rejkp.db");
    messages.Expect(qz::ui::MessageKind::WarningOk, "Uwaga !",
                    "Błąd przy tworzeniu zbioru roboczego.\rZakończ pracę programu i jeśli błąd się powtórzy zaleca "
                    "się \rponowne uruchomienie komputera.");
    f.Drukuj->click();
    EXPECT_TRUE(previews.shown.empty());
    // With the obstacle gone the same button works in the same form, so the two refused attempts
    // have left it usable.
    std::filesystem::remove_all(blocked);
    f.Drukuj->click();
    EXPECT_EQ(previews.shown.size(), 1u);
}

}  // namespace
