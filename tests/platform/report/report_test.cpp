#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPrinter>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/report/ClientDataSource.h"
#include "platform/report/Layout.h"
#include "platform/report/Output.h"
#include "platform/report/PreviewDialog.h"
#include "platform/report/Report.h"
#include "support/DrawnWidths.h"
#include "support/PrintedPages.h"
#include "support/SavedFiles.h"
#include "support/ScriptedUi.h"
#include "support/TempFolder.h"

using namespace qz::report;
using qz::db::Value;

namespace {

// A small journal: documents of two groups, each with its entries.
struct Journal {
    TableDataSource docs{{"GR", "DOWOD", "TEKST", "SUMAD", "DATAD"}};
    TableDataSource entries{{"DOWOD", "KONTO1", "KONTO2", "KWOTA"}};
    Journal() {
        docs.AddRow({"10", "10-01-001", "Zakup materiałów", 1234.5, "2019-01-03"});
        docs.AddRow({"10", "10-01-002", "Łódź – usługa", 100, "2019-01-07"});
        docs.AddRow({"20", "20-01-001", "Sprzedaż żółwi", 2000000.126, "2019-01-31"});
        entries.AddRow({"10-01-001", "401", "201-01", 1000.0});
        entries.AddRow({"10-01-001", "221", "201-01", 234.5});
        entries.AddRow({"10-01-002", "402", "202-07", 100.0});
        entries.AddRow({"20-01-001", "200-03", "701", 2000000.126});
    }
    DataSources Sources() { return {{"cds", &docs}, {"det", &entries}}; }
};

ValueHandler Values() {
    return [](const std::string& name, Value& v) {
        if (name == "NrWDR") v = "125";
        else if (name == "OPISWDR") v = "DZIENNIK  DOWODÓW  BILANSOWYCH";
    };
}

// 80 mm pages, 40 mm of body between the page header + column header and the footer.
ReportTemplate JournalTemplate(bool linkDetail = true) {
    ReportTemplate t;
    t.name = "Dziennik";
    t.page = {210, 80, 10, 10, 10, 10, 1};
    t.PageHeader(10).Text(0, 0, 190, 5, "WDR : [NrWDR]  [OPISWDR]").Bold();
    t.ColumnHeader(5).Row(0, 0, 5, {{10, "Lp"}, {30, "Dowód"}, {60, "Tekst"}, {30, "Suma"}});
    t.PageFooter(5).Text(0, 0, 190, 5, "Strona [Page] z [TotalPages]").Right();
    GroupDef& g = t.Group("[cds.\"GR\"]", 5, 5);
    g.header.Text(0, 0, 100, 5, "Grupa [cds.\"GR\"]");
    g.footer.Text(0, 0, 100, 5, "Razem grupa [cds.\"GR\"]");
    g.footer.Text(100, 0, 30, 5, "[SUM(cds.\"SUMAD\")]").Number("# ##0.00").Right();
    Band& m = t.Master("cds", 5);
    m.Text(0, 0, 10, 5, "[Line]");
    m.Text(10, 0, 30, 5, "[cds.\"DOWOD\"]");
    m.Text(40, 0, 60, 5, "[cds.\"TEKST\"]");
    m.Text(100, 0, 30, 5, "[cds.\"SUMAD\"]").Number("# ##0.00").Right();
    DetailDef& d = linkDetail ? t.Detail("det", 4, "DOWOD", "DOWOD") : t.Detail("det", 4);
    d.band.Text(20, 0, 20, 4, "[det.\"KONTO1\"]");
    d.band.Text(40, 0, 20, 4, "[det.\"KONTO2\"]");
    d.band.Text(60, 0, 30, 4, "[det.\"KWOTA\"]").Number("#,##0.00").Right();
    t.ReportSummary(5).Text(0, 0, 100, 5, "Suma dowodów [COUNT(cds)]");
    t.reportSummary->Text(100, 0, 30, 5, "[SUM(cds.\"SUMAD\")]").Number("# ##0.00").Right();
    return t;
}

std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

std::string PdfText(const std::filesystem::path& pdf) {
    std::string cmd = "pdftotext -layout '" + pdf.string() + "' -";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

}  // namespace

TEST(ReportFormat, AmountsAndDates) {
    const NumberStyle pl;
    struct Case {
        double v;
        const char* pattern;
        const char* text;
    } cases[] = {
        {1234.5, "# ##0.00", "1 234,50"},
        {2000000.126, "# ##0.00", "2 000 000,13"},
        {-1234567.891, "#,##0.00", "-1 234 567,89"},
        {1.005, "0.00", "1,01"},         // half away from zero despite the binary fraction
        {-0.004, "# ##0.00", "0,00"},    // no "-0,00"
        {999.999, "# ##0.00", "1 000,00"},
        {12345.6, "0", "12346"},
        {0.5, "0.000", "0,500"},
        {9999999999999.99, "# ##0.00", "9 999 999 999 999,99"},   // the amount limit: every digit as it is
        {-123456789012.34, "# ##0.00", "-123 456 789 012,34"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatValue(Value(c.v), Format::Number(c.pattern), pl), c.text) << c.v << " " << c.pattern;

    const NumberStyle other{".", ","};
    EXPECT_EQ(FormatValue(Value(1234.5), Format::Number("#,##0.00"), other), "1.234,50");
    EXPECT_EQ(FormatValue(Value("1234.5"), Format::Number("# ##0.00"), pl), "1 234,50");  // number held as text
    EXPECT_EQ(FormatValue(Value("brak"), Format::Number("# ##0.00"), pl), "brak");
    EXPECT_EQ(FormatValue(Value(), Format::Number("# ##0.00"), pl), "");
    Format blank = Format::Number("# ##0.00");
    blank.blankZero = true;
    EXPECT_EQ(FormatValue(Value(0.001), blank, pl), "");
    EXPECT_EQ(FormatValue(Value(2.5), Format{}, pl), "2,5");
    EXPECT_EQ(FormatValue(Value("2019-01-31"), Format::Date("dd.mm.yyyy"), pl), "31.01.2019");
    EXPECT_EQ(FormatValue(Value("2019-01-31"), Format::Date("yy/mm"), pl), "19/01");
    EXPECT_EQ(FormatValue(Value("31-01"), Format::Date("dd.mm.yyyy"), pl), "31-01");  // not a date: as it is
}

TEST(ReportLayout, MasterDetailWithGroupSumsAndSummary) {
    Journal j;
    Document doc = LayOut(JournalTemplate(), j.Sources(), Values());
    ASSERT_EQ(doc.pages.size(), 2u);
    // The second group's header does not fit with its first document: both go to page 2.
    EXPECT_EQ(doc.pages[0].Dump(),
              "WDR : 125  DZIENNIK  DOWODÓW  BILANSOWYCH\n"
              "Lp | Dowód | Tekst | Suma\n"
              "Grupa 10\n"
              "1 | 10-01-001 | Zakup materiałów | 1 234,50\n"
              "401 | 201-01 | 1 000,00\n"
              "221 | 201-01 | 234,50\n"
              "2 | 10-01-002 | Łódź – usługa | 100,00\n"
              "402 | 202-07 | 100,00\n"
              "Razem grupa 10 | 1 334,50\n"
              "Strona 1 z 2\n");
    EXPECT_EQ(doc.pages[1].Dump(),
              "WDR : 125  DZIENNIK  DOWODÓW  BILANSOWYCH\n"
              "Lp | Dowód | Tekst | Suma\n"
              "Grupa 20\n"
              "3 | 20-01-001 | Sprzedaż żółwi | 2 000 000,13\n"
              "200-03 | 701 | 2 000 000,13\n"
              "Razem grupa 20 | 2 000 000,13\n"
              "Suma dowodów 3 | 2 001 334,63\n"
              "Strona 2 z 2\n");
    // Positions: the page footer sits at the foot of the page, the body under the headers.
    const auto& p0 = doc.pages[0].texts;
    EXPECT_FLOAT_EQ(p0.back().y, 80 - 10 - 5);
    EXPECT_FLOAT_EQ(p0[0].x, 10);
}

TEST(ReportLayout, OverClientDatasetsLinkedMasterDetail) {
    // The same journal from client datasets; the entries follow the register
    // through the dataset's own master link, so the detail band names no link.
    using qz::data::ClientDataSet;
    using qz::data::DataType;
    Journal j;
    ClientDataSet reg("cdsNotyRejT"), notes("cdsNotyT");
    for (const char* f : {"GR", "DOWOD", "TEKST"}) reg.AddField(f, DataType::String, 40);
    reg.AddField("SUMAD", DataType::Float);
    reg.AddField("DATAD", DataType::Date);
    for (const char* f : {"DOWOD", "KONTO1", "KONTO2"}) notes.AddField(f, DataType::String, 20);
    notes.AddField("KWOTA", DataType::Float);
    reg.CreateDataSet();
    notes.CreateDataSet();
    for (j.docs.First(); !j.docs.Eof(); j.docs.Next())
        reg.AppendRecord({j.docs.FieldValue("GR"), j.docs.FieldValue("DOWOD"), j.docs.FieldValue("TEKST"),
                          j.docs.FieldValue("SUMAD"), j.docs.FieldValue("DATAD")});
    for (j.entries.First(); !j.entries.Eof(); j.entries.Next())
        notes.AppendRecord({j.entries.FieldValue("DOWOD"), j.entries.FieldValue("KONTO1"),
                            j.entries.FieldValue("KONTO2"), j.entries.FieldValue("KWOTA")});
    notes.SetMasterSource(&reg, "DOWOD");
    ClientDataSource master(reg), detail(notes);
    Document fromDatasets = LayOut(JournalTemplate(false), {{"cds", &master}, {"det", &detail}}, Values());
    Document fromTables = LayOut(JournalTemplate(), j.Sources(), Values());
    ASSERT_EQ(fromDatasets.pages.size(), fromTables.pages.size());
    for (std::size_t p = 0; p < fromTables.pages.size(); ++p)
        EXPECT_EQ(fromDatasets.pages[p].Dump(), fromTables.pages[p].Dump()) << "page " << p + 1;
}

TEST(ReportLayout, EmptyDataGivesOnePageWithHeadersAndZeroSums) {
    TableDataSource docs{{"GR", "DOWOD", "TEKST", "SUMAD"}};
    TableDataSource entries{{"DOWOD", "KONTO1", "KONTO2", "KWOTA"}};
    Document doc = LayOut(JournalTemplate(), {{"cds", &docs}, {"det", &entries}}, Values());
    ASSERT_EQ(doc.pages.size(), 1u);
    EXPECT_EQ(doc.pages[0].Dump(),
              "WDR : 125  DZIENNIK  DOWODÓW  BILANSOWYCH\n"
              "Lp | Dowód | Tekst | Suma\n"
              "Suma dowodów 0 | 0,00\n"
              "Strona 1 z 1\n");
}

TEST(ReportLayout, MissingSourceIsAnError) {
    Journal j;
    EXPECT_THROW(LayOut(JournalTemplate(), {{"cds", &j.docs}}, Values()), std::invalid_argument);
}

TEST(ReportLayout, PageBreakPerGroupAndKeepTogether) {
    Journal j;
    ReportTemplate t = JournalTemplate();
    t.groups[0].newPage = true;
    t.page.height = 200;  // everything would fit on one page
    Document doc = LayOut(t, j.Sources(), Values());
    ASSERT_EQ(doc.pages.size(), 2u);
    EXPECT_NE(doc.pages[1].Dump().find("Grupa 20"), std::string::npos);
    EXPECT_EQ(doc.pages[0].Dump().find("Grupa 20"), std::string::npos);

    // Without keep-together the first document's entries run over to page 2;
    // with it the whole document moves there.
    ReportTemplate k = JournalTemplate();
    k.groups.clear();
    k.page.height = 67;  // body of 27 mm
    Document loose = LayOut(k, j.Sources(), Values());
    k.masterKeepTogether = true;
    Document kept = LayOut(k, j.Sources(), Values());
    auto pageOf = [](const Document& d, const std::string& text) {
        for (std::size_t p = 0; p < d.pages.size(); ++p)
            for (const auto& s : d.pages[p].Texts())
                if (s == text) return static_cast<int>(p);
        return -1;
    };
    // 10-01-001 (5 + 2x4) and 10-01-002 (5 + 4) fill 22 of 27 mm; 20-01-001 (5 + 4) does not fit.
    EXPECT_EQ(pageOf(loose, "20-01-001"), 0);
    EXPECT_EQ(pageOf(loose, "200-03"), 1);
    EXPECT_EQ(pageOf(kept, "20-01-001"), 1);
    EXPECT_EQ(pageOf(kept, "200-03"), 1);
}

TEST(ReportLayout, WrapStretchInlineBoldAndTwoCopiesPerSheet) {
    TableDataSource v{{"OPIS", "KWOTA"}};
    v.AddRow({"Wpłata za fakturę 12/2019 oraz zaliczka na poczet dostaw materiałów biurowych", 250.0});
    ReportTemplate t;
    t.page = {210, 297, 10, 10, 10, 10, 2};  // a cash voucher twice on an A4 sheet
    t.ReportTitle(10).Text(0, 0, 190, 10, "<b>KP</b> – dowód wpłaty nr [NR]").Html();
    Band& m = t.Master("kp", 5);
    m.Text(0, 0, 40, 5, "[kp.\"OPIS\"]").Wrap();
    m.Text(40, 0, 30, 5, "[kp.\"KWOTA\"]").Number("# ##0.00").Right();
    t.ReportSummary(5).Text(0, 0, 100, 5, "Razem: [SUM(kp.\"KWOTA\")] zł").Number("# ##0.00");
    Document doc = LayOut(t, {{"kp", &v}}, [](const std::string& n, Value& val) {
        if (n == "NR") val = "7/2019";
    });
    ASSERT_EQ(doc.pages.size(), 1u);
    const Page& sheet = doc.pages[0];
    ASSERT_EQ(sheet.texts.size(), 8u);  // four texts, twice
    const PlacedText& title = sheet.texts[0];
    EXPECT_EQ(title.text, "KP – dowód wpłaty nr 7/2019");
    ASSERT_EQ(title.boldSpans.size(), 1u);
    EXPECT_EQ(title.text.substr(title.boldSpans[0].first, title.boldSpans[0].second - title.boldSpans[0].first), "KP");

    const PlacedText& opis = sheet.texts[1];
    EXPECT_GT(std::count(opis.text.begin(), opis.text.end(), '\n'), 1);  // wrapped into several lines
    std::string joined = opis.text;
    std::replace(joined.begin(), joined.end(), '\n', ' ');
    EXPECT_EQ(joined, "Wpłata za fakturę 12/2019 oraz zaliczka na poczet dostaw materiałów biurowych");
    EXPECT_GT(opis.h, 5.0f);  // stretched
    const PlacedText& sum = sheet.texts[3];
    EXPECT_EQ(sum.text, "Razem: 250,00 zł");
    EXPECT_GE(sum.y, opis.y + opis.h - 0.01f);  // the band grew with the text

    // The second copy is the first moved down by half a sheet.
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(sheet.texts[i + 4].text, sheet.texts[i].text);
        EXPECT_FLOAT_EQ(sheet.texts[i + 4].y, sheet.texts[i].y + 297.0f / 2);
    }
}

// A line holding a bold part is measured as it is drawn, when it wraps and when it
// is fitted into its box: over boxes of every width the text is printed whole
// (wrapped where it must be) and no line, bold part included, runs past the box.
// A text that does not wrap is whole whenever it fits as drawn.
TEST(ReportLayout, ALineWithABoldPartWrapsWholeAndStaysInsideItsBox) {
    const std::string plain = "Data  i miejsce wystawienia 2019-03-10  BIELSKO-BIAŁA";
    auto measurer = MakeTextMeasurer("DejaVu Sans");
    for (double w = 40; w <= 110; w += 0.25) {
        SCOPED_TRACE("box of " + std::to_string(w) + " mm");
        ReportTemplate t;
        Band& title = t.ReportTitle(20);
        title.Text(0, 0, w, 8, "Data  i miejsce wystawienia <b>[D]</b>  [M]").Html().Right().Wrap(false);
        title.Text(0, 10, w, 5, "Data  i miejsce wystawienia <b>[D]</b>  [M]").Html();
        const Document doc = LayOut(t, {}, [](const std::string& n, Value& v) {
            if (n == "D") v = "2019-03-10";
            else if (n == "M") v = "BIELSKO-BIAŁA";
        });
        ASSERT_EQ(doc.pages.size(), 1u);
        const PlacedText& wrapped = doc.pages[0].texts.at(0);
        const PlacedText& oneLine = doc.pages[0].texts.at(1);
        EXPECT_EQ(qz::test::OneLine(wrapped.text), plain);
        for (const PlacedText* p : {&wrapped, &oneLine})
            for (double lw : qz::test::DrawnLineWidths(*p, *measurer)) EXPECT_LE(lw, p->w - 1.0 + 1e-6) << p->text;
        ASSERT_EQ(wrapped.boldSpans.size(), 1u);
        const auto [b, e] = wrapped.boldSpans[0];
        EXPECT_EQ(qz::test::OneLine(wrapped.text.substr(b, e - b)), "2019-03-10");
        PlacedText whole = oneLine;
        whole.text = plain;
        const auto date = static_cast<std::uint32_t>(plain.find("2019"));
        whole.boldSpans = {{date, date + 10}};
        if (qz::test::DrawnLineWidths(whole, *measurer)[0] <= w - 1.0) { EXPECT_EQ(oneLine.text, plain); }
    }
}

// Two framed party boxes as a printout heads its page: a caption, the name, the
// address and the NIP one under another in each, a framed row of cells under the
// boxes and a summary after the title. Names and addresses of every length print
// whole, nothing over anything; what follows a grown text moves down only as far
// as it must, a box grows with what it holds keeping its margin, and short texts
// stay where the template puts them.
TEST(ReportLayout, AGrownTextMovesWhatFollowsItDownAndItsBoxGrowsWithIt) {
    auto measurer = MakeTextMeasurer("DejaVu Sans");
    ReportTemplate t;
    Band& title = t.ReportTitle(48);
    auto party = [&](double x, const char* caption, const char* name, const char* address, const char* nip) {
        title.Text(x, 10, 93, 30, "").Frame();
        title.Text(x + 1, 11, 91, 5, caption).Size(8);
        title.Text(x + 1, 16, 91, 9, name).Bold().Wrap(false);
        title.Text(x + 1, 25, 91, 5, address);
        title.Text(x + 1, 30, 91, 5, nip);
    };
    party(0, "SPRZEDAWCA :", "[N1]", "[A1]", "NIP : 111");
    party(97, "NABYWCA :", "[N2]", "[A2]", "NIP : 222");
    title.Row(0, 42, 6, {{95, "Lewa"}, {95, "[A2]"}});
    t.ReportSummary(5).Text(0, 0, 190, 5, "Koniec");
    const std::string shortName = "HURTOWNIA GĘŚ", shortAddress = "30-001 Kraków Śląska 9";
    const std::string longName =
        "PRZEDSIĘBIORSTWO HANDLOWO-USŁUGOWE ŻÓŁW I WSPÓLNICY SPÓŁKA Z OGRANICZONĄ ODPOWIEDZIALNOŚCIĄ SPÓŁKA KOMANDYTOWA";
    const std::string longAddress = "00-950 Szczebrzeszyn-Zdrój Aleja Księcia Józefa Poniatowskiego 12345 /67890";
    auto lay = [&](const std::string& n1, const std::string& a1, const std::string& a2) {
        return LayOut(t, {}, [&](const std::string& n, Value& v) {
            if (n == "N1") v = n1;
            else if (n == "A1") v = a1;
            else if (n == "N2") v = shortName;
            else if (n == "A2") v = a2;
        }, measurer.get());
    };
    auto at = [](const Page& page, const std::string& text) -> const PlacedText& {
        for (const auto& p : page.texts)
            if (qz::test::OneLine(p.text) == text) return p;
        ADD_FAILURE() << "no text '" << text << "' in\n" << page.Dump();
        return page.texts.front();
    };
    const Document ordinary = lay(shortName, shortAddress, shortAddress);
    const Page& plain = ordinary.pages.at(0);
    EXPECT_FLOAT_EQ(at(plain, shortName).y, 26);  // the template's places, 10 mm under the sheet's top
    EXPECT_FLOAT_EQ(at(plain, shortAddress).y, 35);
    EXPECT_FLOAT_EQ(at(plain, "NIP : 111").y, 40);
    EXPECT_FLOAT_EQ(plain.texts.at(0).h, 30);
    EXPECT_FLOAT_EQ(at(plain, "Koniec").y, 58);

    const Document full = lay(longName, longAddress, longAddress);
    const Page& page = full.pages.at(0);
    EXPECT_EQ(qz::test::Overprinted(page, *measurer), std::vector<std::string>{}) << page.Dump();
    EXPECT_EQ(qz::test::RunningOut(page, *measurer), std::vector<std::string>{}) << page.Dump();
    const PlacedText& name = at(page, longName);
    const PlacedText& address = at(page, longAddress);
    const PlacedText& nip = at(page, "NIP : 111");
    EXPECT_GE(std::count(name.text.begin(), name.text.end(), '\n'), 2) << name.text;
    EXPECT_FLOAT_EQ(address.y, name.y + name.h);   // right under the name, no further
    EXPECT_GE(std::count(address.text.begin(), address.text.end(), '\n'), 1) << address.text;
    EXPECT_FLOAT_EQ(nip.y, address.y + address.h);
    const PlacedText& box = page.texts.at(0);
    EXPECT_NEAR(box.y + box.h, nip.y + nip.h + 5, 1e-4);  // the box keeps its margin under the NIP
    // The other box holds short texts in their places, its address the long one.
    EXPECT_FLOAT_EQ(at(page, shortName).y, 26);
    const PlacedText& hisAddress = *std::find_if(page.texts.begin(), page.texts.end(), [&](const PlacedText& p) {
        return p.x > 97 && p.y < 45 && qz::test::OneLine(p.text) == longAddress;
    });
    EXPECT_FLOAT_EQ(hisAddress.y, 35);
    EXPECT_FLOAT_EQ(at(page, "NIP : 222").y, hisAddress.y + hisAddress.h);
    // The framed row under the boxes starts under the lower box; its two cells keep
    // one height, the taller the wrapped address needs.
    const PlacedText& left = at(page, "Lewa");
    const PlacedText& right = *std::find_if(page.texts.begin(), page.texts.end(), [&](const PlacedText& p) {
        return p.x > 100 && qz::test::OneLine(p.text) == longAddress && p.frame == kFrameAll;
    });
    EXPECT_GE(left.y, box.y + box.h);
    EXPECT_FLOAT_EQ(left.y, right.y);
    EXPECT_FLOAT_EQ(left.h, right.h);
    EXPECT_GT(right.h, 6);
    // The summary follows right under the row that closes the title band, as it does under a short one.
    EXPECT_FLOAT_EQ(at(page, "Koniec").y, right.y + right.h);
}

// A text too wide for its box: a word text wraps whole at its blanks and gets the
// lines' height, a number keeps every digit in smaller type, a text meant for one
// line is made smaller down to 6 pt and wraps at its own size when it would need
// less; nothing is ever cut.
TEST(ReportLayout, ATextWiderThanItsBoxWrapsANumberShrinksAOneLineTextStopsAtSixPoints) {
    auto measurer = MakeTextMeasurer("DejaVu Sans");
    const std::string words = "SPÓŁKA Z OGRANICZONĄ ODPOWIEDZIALNOŚCIĄ SPÓŁKA KOMANDYTOWA";
    struct Case {
        const char* what;
        double width;
        std::string text;
        bool whole;
        bool wraps;         // printed on more than one line
        double smallestPt;  // the type is at least this size
        double largestPt;   // and at most this
    } cases[] = {
        {"words that fit", 150, words, false, false, 9, 9},
        {"words too wide", 60, words, false, true, 9, 9},
        {"an amount too wide", 14, "1 234 567 890,12", false, false, 1, 8.9},
        {"a one-line text a little too wide", 95, words, true, false, 6, 8.9},
        {"a one-line text far too wide", 50, words, true, true, 9, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReportTemplate t;
        auto& text = t.ReportTitle(5).Text(0, 0, c.width, 5, "[T]");
        if (c.whole) text.Whole();
        t.ReportSummary(5).Text(0, 0, 190, 5, "Koniec");
        const Document doc = LayOut(t, {}, [&](const std::string&, Value& v) { v = c.text; }, measurer.get());
        const Page& page = doc.pages.at(0);
        const PlacedText& p = page.texts.at(0);
        EXPECT_EQ(qz::test::OneLine(p.text), c.text);
        EXPECT_EQ(p.text.find('\n') != std::string::npos, c.wraps) << p.text;
        EXPECT_GE(p.fontSize, c.smallestPt);
        EXPECT_LE(p.fontSize, c.largestPt);
        EXPECT_EQ(qz::test::RunningOut(page, *measurer), std::vector<std::string>{});
        EXPECT_EQ(qz::test::Overprinted(page, *measurer), std::vector<std::string>{}) << page.Dump();
    }
}

TEST(ReportLayout, ShadedLinesItalicTextsAndTheTitleAboveThePageHeader) {
    Journal j;
    // Which of the three documents' lines a master band's shading covers.
    const std::pair<ShadedLines, std::vector<bool>> cases[] = {
        {ShadedLines::All, {true, true, true}},
        {ShadedLines::Odd, {true, false, true}},
        {ShadedLines::Even, {false, true, false}},
    };
    for (const auto& [which, expected] : cases) {
        ReportTemplate t = JournalTemplate();
        t.page.height = 297;
        t.master.Shade(kLightGrey, which);
        t.master.texts[2].Italic();
        Document doc = LayOut(t, j.Sources(), Values());
        ASSERT_EQ(doc.pages.size(), 1u);
        const Page& page = doc.pages[0];
        std::vector<bool> shaded;
        for (const auto& text : page.texts) {
            if (text.text.rfind("10-", 0) != 0 && text.text.rfind("20-01-001", 0) != 0) continue;
            if (text.x != 20) continue;   // the master's document column (x 10 + margin)
            const bool covered = std::any_of(page.fills.begin(), page.fills.end(), [&](const PlacedFill& f) {
                return f.y <= text.y && text.y + text.h <= f.y + f.h + 1e-3f && f.x <= text.x && f.rgb == kLightGrey;
            });
            shaded.push_back(covered);
        }
        EXPECT_EQ(shaded, expected) << static_cast<int>(which);
        for (const auto& f : page.fills) {   // across the band's texts, as high as the band
            EXPECT_FLOAT_EQ(f.x, 10);
            EXPECT_FLOAT_EQ(f.w, 130);
            EXPECT_FLOAT_EQ(f.h, 5);
        }
        const auto italic = std::find_if(page.texts.begin(), page.texts.end(),
                                         [](const PlacedText& p) { return p.text == "Zakup materiałów"; });
        ASSERT_NE(italic, page.texts.end());
        EXPECT_TRUE(italic->italic);
    }

    // A report title opens the first page above the page header, and only the first.
    ReportTemplate t = JournalTemplate();
    t.ReportTitle(8).Text(0, 0, 190, 8, "TYTUŁ").Size(12);
    t.titleAbovePageHeader = true;
    Document doc = LayOut(t, j.Sources(), Values());
    ASSERT_GE(doc.pages.size(), 2u);
    EXPECT_EQ(doc.pages[0].Texts().at(0), "TYTUŁ");
    EXPECT_EQ(doc.pages[0].Texts().at(1), "WDR : 125  DZIENNIK  DOWODÓW  BILANSOWYCH");
    EXPECT_EQ(doc.pages[1].Texts().at(0), "WDR : 125  DZIENNIK  DOWODÓW  BILANSOWYCH");
    EXPECT_EQ(doc.title, "TYTUŁ");
    t.titleAbovePageHeader = false;   // otherwise it follows the headers
    EXPECT_EQ(LayOut(t, j.Sources(), Values()).pages[0].Dump().rfind(
                  "WDR : 125  DZIENNIK  DOWODÓW  BILANSOWYCH\nLp | Dowód | Tekst | Suma\nTYTUŁ\n", 0),
              0u);
}

TEST(ReportOutput, PdfShowsPolishTextsAndAmounts) {
    qz::test::TempFolder tmp;
    Journal j;
    Report r(JournalTemplate());
    r.SetDataSource("cds", &j.docs);
    r.SetDataSource("det", &j.entries);
    r.SetValueHandler(Values());
    std::string err;
    ASSERT_TRUE(r.ExportPdf((tmp / "dziennik.pdf").string(), &err)) << err;
    const std::string text = PdfText(tmp / "dziennik.pdf");
    // (the text extractor shows runs of blanks inside a text as one)
    for (const char* s : {"DZIENNIK DOWODÓW BILANSOWYCH", "Zakup materiałów", "Łódź – usługa", "Sprzedaż żółwi",
                          "Dowód", "1 234,50", "2 000 000,13", "Suma dowodów", "2 001 334,63", "Strona 1 z 2",
                          "Strona 2 z 2"})
        EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;

    EXPECT_FALSE(WritePdf(r.Prepared(), (tmp / "no-such-folder" / "x.pdf").string(), &err));
}

TEST(ReportOutput, CsvRowsInWindows1250) {
    qz::test::TempFolder tmp;
    Journal j;
    Document doc = LayOut(JournalTemplate(), j.Sources(), Values());
    ASSERT_TRUE(WriteCsv(doc, (tmp / "d.csv").string()));
    const std::string bytes = ReadFile(tmp / "d.csv");
    EXPECT_NE(bytes.find("Lp;Dow\xF3" "d;Tekst;Suma\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("1;10-01-001;Zakup materia\xB3" "\xF3w;1 234,50\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("3;20-01-001;Sprzeda\xBF \xBF\xF3\xB3wi;2 000 000,13\r\n"), std::string::npos);
    EXPECT_EQ(bytes.find("\xC3"), std::string::npos);  // no UTF-8 sequences
    // A cell holding the separator is quoted.
    TableDataSource s{{"T"}};
    s.AddRow({"a;b \"c\""});
    ReportTemplate t;
    t.Master("s", 5).Text(0, 0, 100, 5, "[s.\"T\"]");
    t.master.Text(100, 0, 10, 5, "x");
    EXPECT_EQ(CsvBytes(LayOut(t, {{"s", &s}}, {})), "\"a;b \"\"c\"\"\";x\r\n");
}

TEST(ReportOutput, PrintingGoesThroughThePortAndDrawsOnAPrinter) {
    struct FakePort : PrintPort {
        int pages = -1;
        bool Print(const Document& doc, QWidget*) override {
            pages = static_cast<int>(doc.pages.size());
            return true;
        }
    };
    auto port = std::make_shared<FakePort>();
    SetPrintPort(port);
    Journal j;
    Report r(JournalTemplate());
    r.SetDataSource("cds", &j.docs);
    r.SetDataSource("det", &j.entries);
    r.SetValueHandler(Values());
    EXPECT_TRUE(r.Print());
    EXPECT_EQ(port->pages, 2);
    SetPrintPort(nullptr);

    // What the dialog port does after the dialog: page 2 only, to a PDF printer.
    qz::test::TempFolder tmp;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString((tmp / "p.pdf").string()));
    ASSERT_TRUE(PrintDocument(r.Prepared(), printer, 2, 2));
    const std::string text = PdfText(tmp / "p.pdf");
    EXPECT_NE(text.find("Strona 2 z 2"), std::string::npos);
    EXPECT_EQ(text.find("Strona 1 z 2"), std::string::npos);
}

namespace {

// The PDF reads to its last page, `pages` pages, the last the report's second:
// its footer and the report's summary.
bool PdfReadsToTheEnd(const std::string& pdf, int pages) {
    std::string info;
    if (FILE* p = popen(("pdfinfo '" + pdf + "' 2>&1").c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) info.append(buf, n);
        if (pclose(p) != 0) return false;
    }
    const std::size_t at = info.find("Pages:");
    if (at == std::string::npos || std::atoi(info.c_str() + at + 6) != pages) return false;
    const std::string text = PdfText(pdf);
    return text.find("Strona 2 z 2") != std::string::npos && text.find("Suma dowodów") != std::string::npos &&
           (pages == 2) == (text.find("Strona 1 z 2") != std::string::npos);
}

}  // namespace

// The preview's PDF and CSV, and printing to a PDF file, on a disk failing at any
// point: said written only when the file is whole, otherwise the older file as it
// was (or the new one whole, when only the folder's sync after the rename failed).
TEST(ReportOutputOnAFailingDisk, PdfCsvAndPrintingToAFileAreWholeOrTheOlderFileStays) {
    qz::test::TempFolder tmp;
    Journal j;
    const Document doc = LayOut(JournalTemplate(), j.Sources(), Values());
    ASSERT_EQ(doc.pages.size(), 2u);
    const qz::test::SavedFile pdf{[&](const std::string& path) { return WritePdf(doc, path); },
                                  [](const std::string& path) { return PdfReadsToTheEnd(path, 2); }};
    EXPECT_GE(qz::test::ExpectWholeOrKeptAtEveryPoint(tmp.Path(), "DZIENNIK.pdf", pdf), 4);
    qz::test::ExpectRefusedWhereNoFileCanBe(tmp.Path(), ".pdf", pdf);

    const std::string csvBytes = CsvBytes(doc);
    const qz::test::SavedFile csv{[&](const std::string& path) { return WriteCsv(doc, path); },
                                  [&](const std::string& path) { return ReadFile(path) == csvBytes; }};
    EXPECT_GE(qz::test::ExpectWholeOrKeptAtEveryPoint(tmp.Path(), "dziennik.csv", csv), 4);
    qz::test::ExpectRefusedWhereNoFileCanBe(tmp.Path(), ".csv", csv);

    // The print dialog's "print to file": the last page only.
    const qz::test::SavedFile printed{[&](const std::string& path) {
                                          QPrinter printer(QPrinter::HighResolution);
                                          printer.setOutputFormat(QPrinter::PdfFormat);
                                          printer.setOutputFileName(QString::fromStdString(path));
                                          return PrintDocument(doc, printer, 2, 2);
                                      },
                                      [](const std::string& path) { return PdfReadsToTheEnd(path, 1); }};
    EXPECT_GE(qz::test::ExpectWholeOrKeptAtEveryPoint(tmp.Path(), "wydruk.pdf", printed), 4);
    qz::test::ExpectRefusedWhereNoFileCanBe(tmp.Path(), ".pdf", printed);

    // After the print dialog, a file that could not be written is told.
    const std::string bad = (tmp / "brak" / "wydruk.pdf").string();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(bad));
    qz::test::ScriptedMessages messages;
    messages.Expect(qz::ui::MessageKind::WarningOk, "Uwaga !", "Nie można zapisać pliku : " + bad);
    EXPECT_FALSE(PrintAsChosen(doc, printer));
}

// The preview's PDF and CSV, and printing to a PDF file, saved over an older file:
// a private file stays private, a symbolic link stays one and its file takes the
// new content.
TEST(ReportOutput, AFileSavedOverAnotherKeepsItsModeAndLink) {
    qz::test::TempFolder tmp;
    Journal j;
    const Document doc = LayOut(JournalTemplate(), j.Sources(), Values());
    const std::string csvBytes = CsvBytes(doc);
    const struct {
        const char* name;
        qz::test::SavedFile file;
    } roads[] = {
        {"DZIENNIK.pdf",
         {[&](const std::string& path) { return WritePdf(doc, path); },
          [](const std::string& path) { return PdfReadsToTheEnd(path, 2); }}},
        {"dziennik.csv",
         {[&](const std::string& path) { return WriteCsv(doc, path); },
          [&](const std::string& path) { return ReadFile(path) == csvBytes; }}},
        {"wydruk.pdf",
         {[&](const std::string& path) {
              QPrinter printer(QPrinter::HighResolution);
              printer.setOutputFormat(QPrinter::PdfFormat);
              printer.setOutputFileName(QString::fromStdString(path));
              return PrintDocument(doc, printer, 2, 2);
          },
          [](const std::string& path) { return PdfReadsToTheEnd(path, 1); }}},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        qz::test::ExpectModeOwnerAndLinkKept(tmp.Path(), road.name, road.file);
    }
}

TEST(ReportOutput, PreviewPagesZoomsAndExports) {
    qz::test::TempFolder tmp;
    Journal j;
    Document doc = LayOut(JournalTemplate(), j.Sources(), Values());
    PreviewDialog dlg(doc);
    dlg.ShowPage(5);
    EXPECT_EQ(dlg.CurrentPage(), 1);
    dlg.ShowPage(-1);
    EXPECT_EQ(dlg.CurrentPage(), 0);
    dlg.SetZoom(100);
    EXPECT_DOUBLE_EQ(dlg.Zoom(), 8.0);
    dlg.SetZoom(1.5);
    EXPECT_FALSE(dlg.grab().isNull());
    PreviewDialog::SetSaveAsker([&](QWidget*, const QString&, const QString& filter) {
        return (tmp / (filter.contains("pdf") ? "v.pdf" : "v.csv")).string();
    });
    dlg.ExportPdf();
    dlg.ExportCsv();
    PreviewDialog::SetSaveAsker(nullptr);
    EXPECT_NE(PdfText(tmp / "v.pdf").find("Zakup materiałów"), std::string::npos);
    EXPECT_EQ(ReadFile(tmp / "v.csv"), CsvBytes(doc));

    // Forms' previews can be captured instead of shown.
    int shown = 0;
    Report::SetPreviewHook([&](const Document& d, QWidget*) { shown = static_cast<int>(d.pages.size()); });
    Report r(JournalTemplate());
    r.SetDataSource("cds", &j.docs);
    r.SetDataSource("det", &j.entries);
    r.ShowPreview();
    Report::SetPreviewHook(nullptr);
    EXPECT_EQ(shown, 2);
}

// Qt's own entry for a key press to reach the shortcut map first, as a key
// from the window system does.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text, bool autorep, ushort count);

namespace {

// One key where the keyboard is; a shortcut it stands for acts instead, and a
// button's Alt letter clicks it a moment later, as a pressed button does.
void PreviewKey(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    static ulong stamp = 0;
    if (!qt_sendShortcutOverrideEvent(target, ++stamp, key, mods, text, false, 1)) {
        QKeyEvent press(QEvent::KeyPress, key, mods, text);
        QApplication::sendEvent(target, &press);
    }
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 200) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

}  // namespace

// Every command of the preview runs from the keyboard: Tab reaches "&Drukuj",
// "&PDF" and "&CSV" (and the other buttons) from the pages the window opens
// with, their Alt letters run them, and the paging and zoom have keys of their
// own. A file that cannot be written is told in Polish through the message port.
TEST(ReportOutput, EveryPreviewCommandRunsFromTheKeyboard) {
    qz::test::TempFolder tmp;
    Journal j;
    Document doc = LayOut(JournalTemplate(), j.Sources(), Values());
    ASSERT_EQ(doc.pages.size(), 2u);
    struct FakePort : PrintPort {
        int printed = 0;
        bool Print(const Document&, QWidget*) override { return ++printed > 0; }
    };
    auto port = std::make_shared<FakePort>();
    SetPrintPort(port);
    std::vector<std::string> asked;
    std::string answer;
    PreviewDialog::SetSaveAsker([&](QWidget*, const QString& caption, const QString&) {
        asked.push_back(caption.toStdString());
        return answer;
    });
    {
        PreviewDialog dlg(doc);
        dlg.show();
        QApplication::setActiveWindow(&dlg);
        QApplication::processEvents();
        QWidget* pages = QApplication::focusWidget();
        ASSERT_NE(pages, nullptr);
        EXPECT_EQ(pages->objectName(), "Strony") << "the window opens with the pages";

        // Tab goes round every command and back to the pages.
        std::vector<QString> reached;
        for (int i = 0; i < 20; ++i) {
            PreviewKey(Qt::Key_Tab);
            if (QApplication::focusWidget() == pages) break;
            if (auto* b = qobject_cast<QAbstractButton*>(QApplication::focusWidget())) reached.push_back(b->text());
            else reached.push_back(QApplication::focusWidget()->objectName());
        }
        const std::vector<QString> all = {"&Drukuj", "&PDF", "&CSV", "|<", "<", "Strona", ">", ">|", "-", "+",
                                          "S&zerokość strony"};
        ASSERT_EQ(reached, all);
        EXPECT_EQ(QApplication::focusWidget(), pages);

        PreviewKey(Qt::Key_D, Qt::AltModifier, "d");
        EXPECT_EQ(port->printed, 1) << "Alt+D prints";
        pages->setFocus();
        PreviewKey(Qt::Key_P, Qt::ControlModifier);
        EXPECT_EQ(port->printed, 2) << "Ctrl+P prints";
        PreviewKey(Qt::Key_P, Qt::AltModifier, "p");
        PreviewKey(Qt::Key_C, Qt::AltModifier, "c");
        EXPECT_EQ(asked, (std::vector<std::string>{"Eksport do PDF", "Eksport do CSV"}));

        struct Step {
            Qt::Key key;
            Qt::KeyboardModifiers mods;
            int page;
            double zoom;
        };
        for (const Step& s : {Step{Qt::Key_PageDown, Qt::NoModifier, 1, 1.0}, Step{Qt::Key_PageUp, Qt::NoModifier, 0, 1.0},
                              Step{Qt::Key_End, Qt::ControlModifier, 1, 1.0}, Step{Qt::Key_Home, Qt::ControlModifier, 0, 1.0},
                              Step{Qt::Key_Plus, Qt::ControlModifier, 0, 1.25},
                              Step{Qt::Key_Minus, Qt::ControlModifier, 0, 1.0}}) {
            pages->setFocus();
            PreviewKey(s.key, s.mods);
            EXPECT_EQ(dlg.CurrentPage(), s.page) << QKeySequence(s.key | s.mods).toString().toStdString();
            EXPECT_DOUBLE_EQ(dlg.Zoom(), s.zoom) << QKeySequence(s.key | s.mods).toString().toStdString();
        }
        PreviewKey(Qt::Key_Z, Qt::AltModifier, "z");
        EXPECT_NE(dlg.Zoom(), 1.0) << "Alt+Z fits the page's width";
        PreviewKey(Qt::Key_S, Qt::AltModifier, "s");
        EXPECT_EQ(QApplication::focusWidget()->objectName(), "Strona") << "Alt+S goes to the page number";

        // A folder that does not exist: the operator is told, in Polish.
        answer = (tmp / "brak" / "x.pdf").string();
        {
            qz::test::ScriptedMessages messages;
            messages.Expect(qz::ui::MessageKind::WarningOk, "Uwaga !", "Nie można zapisać pliku : " + answer);
            dlg.ExportPdf();
            answer = (tmp / "brak" / "x.csv").string();
            messages.Expect(qz::ui::MessageKind::WarningOk, "Uwaga !", "Nie można zapisać pliku : " + answer);
            dlg.ExportCsv();
        }
        dlg.hide();
    }
    PreviewDialog::SetSaveAsker(nullptr);
    SetPrintPort(nullptr);
}

namespace {

// A table of six columns (a number, a symbol, a text, two amounts, a note) with a
// group footer and a summary summing both amounts; a page header text beside the
// table's edges.
ReportTemplate AmountTable() {
    ReportTemplate t;
    t.PageHeader(6).Text(0, 0, 95, 5, "NIP : 725-000-00-11");
    t.Columns(0, {{10}, {30}, {70, ColumnKind::Text}, {25, ColumnKind::Amount}, {25, ColumnKind::Amount}, {30}});
    t.ColumnHeader(6).Row(0, 0, 6, {{10, "Lp"}, {30, "Konto"}, {70, "Opis"}, {25, "WN"}, {25, "MA"}, {30, "Uwagi"}});
    GroupDef& g = t.Group("[cds.\"GR\"]", 5, 5);
    g.header.Text(0, 0, 190, 5, "Grupa [cds.\"GR\"]");
    g.footer.Text(0, 0, 110, 5, "Razem grupa").Right().Bold();
    g.footer.Text(110, 0, 25, 5, "[SUM(cds.\"WN\")]").Number("# ##0.00").Right().Bold().Frame();
    g.footer.Text(135, 0, 25, 5, "[SUM(cds.\"MA\")]").Number("# ##0.00").Right().Bold().Frame();
    Band& m = t.Master("cds", 5);
    m.Text(0, 0, 10, 5, "[Line]").Frame();
    m.Text(10, 0, 30, 5, "[cds.\"KONTO\"]").Frame();
    m.Text(40, 0, 70, 5, "[cds.\"OPIS\"]").Frame();
    m.Text(110, 0, 25, 5, "[cds.\"WN\"]").Number("# ##0.00").Right().Frame();
    m.Text(135, 0, 25, 5, "[cds.\"MA\"]").Number("# ##0.00").Right().Frame();
    m.Text(160, 0, 30, 5, "[cds.\"UWAGI\"]").Frame();
    Band& s = t.ReportSummary(6);
    s.Text(40, 1, 70, 5, "Razem").Right().Bold();
    s.Text(110, 1, 25, 5, "[SUM(cds.\"WN\")]").Number("# ##0.00").Right().Bold().Frame();
    s.Text(135, 1, 25, 5, "[SUM(cds.\"MA\")]").Number("# ##0.00").Right().Bold().Frame();
    return t;
}

}  // namespace

// A column takes more width only in a run whose amounts need it: ordinary amounts
// keep every text where the template puts it; an amount (or a sum) that would
// print under 6 pt widens its column just enough, for the whole run, the room
// taken from the text column alone; the captions, every row, the group footers
// and the summary keep one frame, the symbol and the note their widths.
TEST(ReportLayout, AnAmountColumnWidensForTheWholeRunOnlyAsFarAsItsAmountsNeed) {
    auto measurer = MakeTextMeasurer("DejaVu Sans");
    struct Case {
        const char* what;
        std::vector<double> wn;  // the rows' debits, one group of two rows, then the rest
        bool widens;
    } cases[] = {
        {"ordinary amounts", {1234.5, 99.99, 987654.32}, false},
        {"one amount at the limit, in the last group", {1234.5, 99.99, 9999999999999.99}, true},
        {"only their sum is too wide", {99999999999.99, 99999999999.99, 99999999999.99, 99999999999.99}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TableDataSource rows{{"GR", "KONTO", "OPIS", "WN", "MA", "UWAGI"}};
        for (std::size_t i = 0; i < c.wn.size(); ++i)
            rows.AddRow({i < 2 ? "1" : "2", "201-01-0001", "Zapłata za FV/1/2019", c.wn[i], 12.5, "—"});
        const ReportTemplate t = AmountTable();
        const Document doc = LayOut(t, {{"cds", &rows}}, {}, measurer.get());
        ASSERT_EQ(doc.pages.size(), 1u);
        const Page& page = doc.pages[0];
        ReportTemplate fixed = t;
        fixed.columns.clear();
        const Document own = LayOut(fixed, {{"cds", &rows}}, {}, measurer.get());
        // The captions' boxes are the columns as printed.
        std::vector<const PlacedText*> captions;
        for (const char* caption : {"Lp", "Konto", "Opis", "WN", "MA", "Uwagi"})
            for (const auto& p : page.texts)
                if (p.text == caption) captions.push_back(&p);
        ASSERT_EQ(captions.size(), 6u);
        EXPECT_FLOAT_EQ(captions[0]->x, 10);
        EXPECT_FLOAT_EQ(captions[5]->x + captions[5]->w, 200);
        EXPECT_FLOAT_EQ(captions[0]->w, 10);
        EXPECT_FLOAT_EQ(captions[1]->w, 30);
        EXPECT_FLOAT_EQ(captions[5]->w, 30);
        EXPECT_FLOAT_EQ(captions[4]->w, 25);  // its amounts fit
        EXPECT_EQ(captions[3]->w > 25 + 1e-3, c.widens);
        EXPECT_NEAR(captions[2]->w + captions[3]->w, 95, 1e-3);
        if (!c.widens) {
            EXPECT_EQ(page.Dump(), own.pages[0].Dump());
            for (std::size_t i = 0; i < page.texts.size(); ++i) {
                EXPECT_FLOAT_EQ(page.texts[i].x, own.pages[0].texts[i].x);
                EXPECT_FLOAT_EQ(page.texts[i].w, own.pages[0].texts[i].w);
                EXPECT_FLOAT_EQ(page.texts[i].fontSize, own.pages[0].texts[i].fontSize);
            }
        }
        // Every framed box stands in one column, as wide as its caption; the
        // page header keeps its place.
        double smallestAmount = 99;
        for (const auto& p : page.texts) {
            if (p.text == "NIP : 725-000-00-11") {
                EXPECT_FLOAT_EQ(p.x, 10);
                EXPECT_FLOAT_EQ(p.w, 95);
            }
            if (p.frame == kFrameNone) continue;
            const auto col = std::find_if(captions.begin(), captions.end(), [&](const PlacedText* k) {
                return p.x + 1e-3 >= k->x && p.x < k->x + k->w - 1e-3;
            });
            ASSERT_NE(col, captions.end()) << p.text;
            EXPECT_FLOAT_EQ(p.x, (*col)->x) << p.text;
            EXPECT_FLOAT_EQ(p.w, (*col)->w) << p.text;
            if (col - captions.begin() == 3 && p.text != "WN") smallestAmount = std::min<double>(smallestAmount, p.fontSize);
        }
        // Every digit at 6 pt or larger; a widened column no wider than that needs.
        EXPECT_GE(smallestAmount, 6 - 1e-6);
        if (c.widens) {
            EXPECT_LT(smallestAmount, 6.2);
        }
        EXPECT_EQ(qz::test::LayoutFaults(page, *measurer), std::vector<std::string>{}) << page.Dump();
        // "Razem" ends where the debits begin.
        for (const auto& p : page.texts) {
            if (p.text == "Razem") {
                EXPECT_FLOAT_EQ(p.x + p.w, captions[3]->x);
            }
        }
    }
}
