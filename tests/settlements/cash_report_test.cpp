// The cash report (156) and the bank statement (157) over a month of documents.
#include <gtest/gtest.h>

#include <cstdio>

#include <QLineEdit>
#include <QPushButton>

#include "DocumentYear.h"
#include "core/WorkingContext.h"
#include "platform/report/Output.h"
#include "platform/report/Report.h"
#include "settlements/CashReport.h"
#include "settlements/TODrukMH.h"
#include "support/QtApp.h"
#include "support/ScriptedUi.h"
#include "support/TempFolder.h"

using namespace qz::settlements;
using qz::ui::MessageKind;

namespace {

// April 2019: an opening balance of 1000 on 100-01, March's 200 in and 50 out,
// April's receipt on 100-PLN, a transfer 100-01 -> 100-02, an unposted receipt,
// a payment, and a May receipt.
struct CashYear : qz::test::DocumentYear {
    // The last argument of AddDocument is 1 for a posted document and 0 for an unposted one. Each
    // entry names its document, then the debit account, the credit account and the amount. The
    // amounts 999 and 555 belong to documents the April report must leave out, so either one
    // slipping in would show in the totals at once.
    CashYear() {
        AddDocument(1, "00-00-00000-BO", "2019-01-01", 1);
        AddEntries({{1, "00-00-00000-BO", "100-01", "", 1000}}, "2019-01-01");
        AddDocument(2, "60-03-00001-KSA", "2019-03-10", 1);
        AddEntries({{2, "60-03-00001-KSA", "100-01", "700-01", 200}, {3, "60-03-00001-KSA", "402", "100-01", 50}},
                   "2019-03-10");
        AddDocument(3, "60-04-00002-KSA", "2019-04-05", 1);
        AddEntries({{4, "60-04-00002-KSA", "100-PLN", "200-AB", 300}, {5, "60-04-00002-KSA", "100-02", "100-01", 100}},
                   "2019-04-05");
        AddDocument(4, "60-04-00003-KSA", "2019-04-20", 0);
        AddEntries({{6, "60-04-00003-KSA", "100-01", "700", 999}}, "2019-04-20");
        AddDocument(5, "60-04-00004-KSA", "2019-04-28", 1);
        AddEntries({{7, "60-04-00004-KSA", "402", "100-01", 75}}, "2019-04-28");
        AddDocument(6, "60-05-00005-KSA", "2019-05-02", 1);
        AddEntries({{8, "60-05-00005-KSA", "100-01", "700", 555}}, "2019-05-02");
        // The context is shared by the whole program. PrepareCashPrint is given days only, so the
        // month of the report comes from here, and the number and its two-digit text must agree.
        auto& c = qz::core::Ctx();
        c.CurrentMonth = 4;
        c.CurrentMonthText = "04";
        c.PrintDate = "2019-04-30";
        c.ReportCode = 156;
    }
};

struct PreviewCapture {
    std::vector<qz::report::Document> shown;
    PreviewCapture() {
        // The hook is shared and holds this object's address, so the object must stay in place
        // while it is installed.
        qz::report::Report::SetPreviewHook([this](const qz::report::Document& d, QWidget*) { shown.push_back(d); });
    }
    // An empty hook is put back, as the old one would point to a destroyed object.
    ~PreviewCapture() { qz::report::Report::SetPreviewHook({}); }
};

// Each text ends with a line break, so a search cannot match across two neighbouring texts.
std::string Joined(const qz::report::Document& d) {
    std::string all;
    for (const auto& p : d.pages)
        for (const auto& t : p.Texts()) all += t + "\n";
    return all;
}

}  // namespace

TEST(CashReport, MonthWithOpeningTransferUnpostedAndLaterDocuments) {
    CashYear y;
    auto& c = qz::core::Ctx();
    // The same report is filled three times, so each call has to start its totals anew: the second
    // gives spanMa 100, not 175 + 100.
    CashReport r;
    qz::test::ScriptedMessages m;
    // An account of "-" alone becomes the report's own synthetic account, "100-" for report 156.
    ASSERT_TRUE(PrepareCashPrint(156, "-", "12/04", "01", "30", c, r));
    EXPECT_EQ(c.AccountFrom, "100-");
    EXPECT_EQ(c.DateFrom, "2019-04-01");
    EXPECT_EQ(c.DateTo, "2019-04-30");
    EXPECT_EQ(c.ReportTitle, "RAPORT  KASOWY  nr 12/04");
    // Everything before 1 April counts as opening: 1000 + 200 on the debit side and 50 on the
    // credit side.
    EXPECT_DOUBLE_EQ(r.openingWn, 1200);
    EXPECT_DOUBLE_EQ(r.openingMa, 50);
    // Receipts are 300 + 100 and payments 100 + 75, as the transfer of 100 counts on both sides.
    EXPECT_DOUBLE_EQ(r.spanWn, 400);
    EXPECT_DOUBLE_EQ(r.spanMa, 175);
    EXPECT_EQ(r.receipts, 2);
    EXPECT_EQ(r.payments, 2);
    ASSERT_EQ(r.lines.size(), 4u);
    // The transfer gives one receipt on 100-02 and one payment on 100-01; the
    // lines stay in the order of their dates.
    auto line = [&](const std::string& accountClass) -> const CashLine& {
        for (const auto& l : r.lines)
            if (l.accountClass == accountClass) return l;
        // The failure is recorded without stopping the test, so a line must still be returned; the
        // size check above ensures there is a first one.
        ADD_FAILURE() << accountClass;
        return r.lines[0];
    };
    EXPECT_DOUBLE_EQ(line("100-02_2").receipt, 100);
    EXPECT_DOUBLE_EQ(line("100-01_2").payment, 100);
    EXPECT_DOUBLE_EQ(line("100-PLN_2").receipt, 300);
    EXPECT_EQ(r.lines[3].date, "2019-04-28");
    EXPECT_DOUBLE_EQ(r.lines[3].payment, 75);

    auto value = [&](const char* name) {
        qz::db::Value v;
        EXPECT_TRUE(CashReportVariable(r, 156, c, name, v)) << name;
        return v;
    };
    // The opening balance is 1200 - 50 = 1150 and the closing one 1150 + 400 - 175 = 1375. The
    // closing balance is added to the payment side, so both sums meet: 1150 + 400 = 175 + 1375 =
    // 1550.
    EXPECT_DOUBLE_EQ(value("StanPoprzWN").AsDouble(), 1150);
    EXPECT_DOUBLE_EQ(value("StanObecnMA").AsDouble(), 1375);
    EXPECT_DOUBLE_EQ(value("SumaWN").AsDouble(), 1550);
    EXPECT_DOUBLE_EQ(value("SumaMA").AsDouble(), 1550);
    EXPECT_EQ(value("MIESODDO").AsString(), " od 2019-04-01  do 2019-04-30");
    EXPECT_EQ(value("NrWdr").AsString(), "156");
    EXPECT_EQ(value("LiczbaKW").AsInt(), 2);

    // A span that ends before the payment of the 28th leaves it out.
    ASSERT_TRUE(PrepareCashPrint(156, "100-", "1", "01", "27", c, r));
    EXPECT_EQ(r.payments, 1);
    EXPECT_DOUBLE_EQ(r.spanMa, 100);

    // One analytic only: its entries are found, and the transfer still counts both sides.
    ASSERT_TRUE(PrepareCashPrint(156, "100-0 1", "1", "01", "30", c, r));
    // The blank typed inside the account is dropped.
    EXPECT_EQ(c.AccountFrom, "100-01");
    // The two sides of the transfer and the payment of 75 remain; the receipt on 100-PLN falls
    // out.
    EXPECT_EQ(r.lines.size(), 3u);
}

TEST(CashReport, PrintsAndExportsToPdf) {
    qz::test::EnsureApplication();
    // The year comes before the window, which takes its month and days from the context when
    // built.
    CashYear y;
    auto& c = qz::core::Ctx();
    c.CompanyNip = "123-456-32-18";
    c.CompanyName1 = "Firma";
    c.CompanyName2 = "Testowa";
    qz::test::ScriptedMessages m;
    PreviewCapture preview;
    TODrukMH window;
    EXPECT_EQ(window.windowTitle(), "Raport KASOWY za wybrany okres");
    EXPECT_EQ(window.EdtKonto->text(), "100-");
    EXPECT_EQ(window.EdtNumer->text(), "<.....>");
    EXPECT_EQ(window.EdtDzienOd->text(), "01");
    EXPECT_EQ(window.EdtDzienDo->text(), "30");
    EXPECT_EQ(window.EdtMiesiac->text().toStdString(), qz::core::MonthName(4));
    window.EdtNumer->setText("12/04");
    window.EdtDzienDo->setText("35");  // becomes the month's last day
    window.OKBtn->click();
    EXPECT_EQ(c.DateTo, "2019-04-30");
    EXPECT_EQ(window.EdtDzienDo->text(), "30");
    ASSERT_EQ(preview.shown.size(), 1u);
    const std::string text = Joined(preview.shown[0]);
    EXPECT_NE(text.find("RAPORT  KASOWY  nr 12/04"), std::string::npos) << text;
    EXPECT_NE(text.find("60-04-00004-KSA"), std::string::npos);
    // The unposted April document and the May one must not be printed.
    EXPECT_EQ(text.find("60-04-00003-KSA"), std::string::npos);
    EXPECT_EQ(text.find("60-05-00005-KSA"), std::string::npos);
    EXPECT_NE(text.find("1 375,00"), std::string::npos) << text;

    // The preview is already checked by now, so without the tool only the PDF part is skipped.
    if (std::system("command -v pdftotext > /dev/null 2>&1") != 0) GTEST_SKIP() << "pdftotext is not installed";
    qz::test::TempFolder tmp;
    const std::string pdf = tmp.Str() + "/raport.pdf";
    std::string err;
    // The report kept by the window from the click is laid out again, with the context as that
    // click left it.
    ASSERT_TRUE(qz::report::WritePdf(LayOutCashReport(window.LastReport(), 156, c), pdf, &err)) << err;
    std::string read;
    if (FILE* p = popen(("pdftotext -layout '" + pdf + "' -").c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) read.append(buf, n);
        pclose(p);
    }
    // The title is sought with single blanks, though ReportTitle has double ones, because the text
    // is read back from the page. If the tool gave no output, each search fails.
    for (const char* s : {"RAPORT KASOWY nr 12/04", "Stan POCZĄTKOWY", "Stan KOŃCOWY", "1 150,00", "1 375,00",
                          "60-04-00002-KSA", "Liczba dowodów KP : 2"})
        EXPECT_NE(read.find(s), std::string::npos) << s << "\n" << read;
}

TEST(CashReport, ClosingBalanceOnThePaymentSideAsksAndNoDataSaysSo) {
    qz::test::EnsureApplication();
    qz::test::DocumentYear y;
    y.AddDocument(1, "00-00-00000-BO", "2019-01-01", 1);
    // The opening entry has only a credit account, so the balance starts on the payment side.
    y.AddEntries({{1, "00-00-00000-BO", "", "130-01", 40}}, "2019-01-01");
    y.AddDocument(2, "30-04-00001-BNK", "2019-04-03", 1);
    y.AddEntries({{2, "30-04-00001-BNK", "402", "130-01", 80}, {3, "30-04-00001-BNK", "131-01", "700", 5}},
                 "2019-04-03");
    auto& c = qz::core::Ctx();
    c.CurrentMonth = 4;
    c.CurrentMonthText = "04";
    c.ReportCode = 157;
    CashReport r;
    {
        qz::test::ScriptedMessages m;
        // The closing balance is 40 + 80 = 120 on the payment side, which raises the question; the
        // scripted answer is no, and the preparation then returns false.
        m.Expect(MessageKind::WarningYesNo, "Uwaga BŁĄD !!!",
                 "Saldo końcowe po stronie MA większe od 0. \r\rCzy drukować raport roboczy ?", false);
        EXPECT_FALSE(PrepareCashPrint(157, "-", "3", "01", "30", c, r));
        EXPECT_EQ(c.AccountFrom, "130-");
        EXPECT_DOUBLE_EQ(r.c[2], 40);  // the opening balance on the payment side
        EXPECT_DOUBLE_EQ(r.c[6], 120);
        qz::db::Value v;
        CashReportVariable(r, 157, c, "StanPoprzWN", v);
        // The variable gives the size of the opening balance without a sign, although it lies on
        // the payment side.
        EXPECT_DOUBLE_EQ(v.AsDouble(), 40);
    }
    // Another synthetic account: its entries are read, none counts.
    qz::test::ScriptedMessages m;
    m.Expect(MessageKind::WarningOk, "Uwaga !",
             "Brak danych w wybranym okresie.\r\r- Uruchom procedurę ponownie.\r- Zmień miesiąc rozliczeniowy lub "
             "konto.");
    // A span without data gives a message but still returns true, so the result alone does not
    // tell that there are lines to print.
    EXPECT_TRUE(PrepareCashPrint(157, "131-", "3", "01", "30", c, r));
    EXPECT_TRUE(r.lines.empty());
    EXPECT_EQ(c.ReportTitle, "WYCIĄG  BANKOWY  nr 3");
}

// The day is cut to the length of the month, 28 for February 2019, and padded to the two digits
// used in the dates.
TEST(CashReport, EndDay) {
    EXPECT_EQ(NormalizedEndDay("35", 4, 2019), "30");
    EXPECT_EQ(NormalizedEndDay("5", 4, 2019), "05");
    EXPECT_EQ(NormalizedEndDay("29", 2, 2019), "28");
    EXPECT_EQ(NormalizedEndDay("31", 5, 2019), "31");
}
