// The contractor register's output: reports 211 and 212, the spreadsheet exports,
// the backstage entries view and pivot, and the transfer order.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QAction>
#include <QMenu>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "ContractorYear.h"
#include "companies/Contractors.h"
#include "core/DataModule.h"
#include "core/HandOff.h"
#include "core/Launcher.h"
#include "core/Tables.h"
#include "documents/TOPrzelNewH.h"
#include "platform/os/Launch.h"
#include "platform/report/PreviewDialog.h"
#include "platform/report/Report.h"
#include "platform/ui/Screenshot.h"
#include "shared/ContractorOutput.h"
#include "shared/ContractorRegister.h"
#include "shared/DateRangeDialog.h"
#include "support/FailingWrites.h"
#include "support/QtApp.h"
#include "support/SavedFiles.h"
#include "support/ScriptedUi.h"

using namespace qz::shared;
using qz::db::Value;
using qz::test::ContractorYear;
using qz::test::Row;
using qz::ui::MessageKind;

namespace {

// Builds one row for the Register table. The sum goes into both SUMAD and D1NETTO22, and the text
// and invoice number are derived from the document number, so searching a report for that number
// finds the row. A posted value of 1 marks a posted document and 0 an unposted one.
Row Document(const std::string& dowod, const std::string& date, const std::string& symbol, int posted, double sum,
             int nrlp) {
    return {{"NRLP", Value(std::int64_t(nrlp))}, {"DOWOD", Value(dowod)},   {"DATAD", Value(date)},
            {"DSYMBOLKL", Value(symbol)},       {"KSIEGN", Value(std::int64_t(posted))},
            {"SUMAD", Value(sum)},              {"TEKST", Value("Faktura " + dowod)}, {"DFAKTZ", Value("FV/" + dowod)},
            {"D1NETTO22", Value(sum)}};
}

// Only the symbol and the names vary. NAZWASKR becomes "FIRMA ALFA" and NAZWA1 "Pełna ALFA", so a
// test can tell which of the two names an output used. The address parts are the same for each
// contractor and are expected in outputs as "26-600 RADOM POLNA 5 /2". An empty account stands for
// a contractor without a supplier account.
Row Contractor(const std::string& symbol, const std::string& account = "") {
    return {{"SYMBOLKL", Value(symbol)}, {"NAZWASKR", Value("FIRMA " + symbol)}, {"NAZWA1", Value("Pełna " + symbol)},
            {"NIP", Value("111")},       {"KOD", Value("26-600")},            {"MIASTO", Value("RADOM")},
            {"ULICA", Value("POLNA")},   {"NRDOM", Value("5")},               {"NRLOK", Value("2")},
            {"PRZELRACH", Value("11 2222 3333")}, {"KONTOFIRM", Value(account)}};
}

// Collects report documents through the preview hook while it lives. The hook holds this object's
// address, so the object must stay where it was built. The destructor clears the hook rather than
// restoring an earlier one, so two captures must not overlap.
struct PreviewCapture {
    std::vector<qz::report::Document> shown;
    PreviewCapture() {
        qz::report::Report::SetPreviewHook([this](const qz::report::Document& d, QWidget*) { shown.push_back(d); });
    }
    ~PreviewCapture() { qz::report::Report::SetPreviewHook({}); }
    // Joins the dumps of the pages so that a search does not depend on which page a line fell on.
    // An index with no captured document throws from at().
    std::string Text(std::size_t i) const {
        std::string s;
        for (const auto& p : shown.at(i).pages) s += p.Dump() + "\n";
        return s;
    }
};

// Queues an answer to the next date dialog; nothing is typed until the code under test opens it.
// The dates are therefore captured by value, while the title is written through the caller's
// pointer, which must still be valid at that moment. A null title means the caller does not need
// it.
void ExpectDates(qz::test::ScriptedDialogs& d, const std::string& from, const std::string& to, std::string* title) {
    d.ExpectForm("TDataQueryDlgH", [from, to, title](QDialog& dlg) {
        auto& q = dynamic_cast<DateQueryDialog&>(dlg);
        if (title) *title = q.MsgLab()->title().toStdString();
        q.FromEdit()->setText(QString::fromStdString(from));
        q.ToEdit()->setText(QString::fromStdString(to));
        q.OkBtn()->click();
        return q.result();
    });
}

// Two years of one company: December 2018 and January/February 2019.
struct TwoYears : ContractorYear {
    // The base class runs first and sets up the root folder and the 2019 tables, which the body
    // then extends. The 2019 rows are given out of date order and mix in an unposted document and
    // one of BETA, so the filters and the sorting have something to act on.
    TwoYears()
        : ContractorYear({Contractor("ALFA"), Contractor("BETA")},
                         {Document("10-01-00001", "2019-01-15", "ALFA", 1, 200, 1),
                          Document("10-01-00002", "2019-01-05", "ALFA", 0, 999, 2),
                          Document("10-01-00003", "2019-01-03", "BETA", 1, 50, 3),
                          Document("10-02-00004", "2019-02-10", "ALFA", 1, 75, 4)}) {
        // The earlier year lives in its own folder beside the current one, so a period from
        // December to January has to read two Register tables. The table must exist before
        // WriteRows fills it.
        const std::string prev = (root.Path() / "FIRMA" / "2018").string();
        std::filesystem::create_directories(prev);
        qz::core::CreateDeclaredTable(prev, qz::core::files::Register);
        // The second row is dated 2018-11-30, one day before the period that report 212 is asked
        // for, and so tests its lower bound.
        WriteRows(prev, qz::core::files::Register,
                  {Document("10-12-00090", "2018-12-20", "ALFA", 1, 100.5, 90),
                   Document("10-12-00091", "2018-11-30", "ALFA", 1, 7, 91)});
        // These values must be in place before a Register is built, because its constructor
        // derives the contractor context from them. Month 2 makes the entries view end at
        // 2019-02-28, and the year-month-day order with "-" matches the dates the tests type.
        auto& c = qz::core::Ctx();
        c.RqRootFolder = (root.Path() / "RQ").string() + "/";
        c.CurrentMonth = 2;
        c.CurrentMonthText = "02";
        c.CompanyName1 = "NASZA FIRMA";
        c.CompanyAddress = "RADOM, DŁUGA 1";
        c.CompanyBankAccount3 = "99 8888";
        c.CompanyNip = "7960000000";
        c.DateOrderIsYmd = true;
        c.DateSeparator = "-";
    }
};

// Opens the contractor form the way the bookkeeping program wires it. The context is declared
// before the form, so the form is destroyed first. Tests read results such as ReportCode back from
// this same context after a click. Create it after the year's data and the context values are
// ready.
struct Register {
    qz::shared::ContractorContext x;
    std::unique_ptr<TFirmyORAH> form;
    Register() {
        x = qz::companies::ContractorContextFrom(qz::core::Ctx());
        form = std::make_unique<TFirmyORAH>(qz::companies::BookkeepingContractors(), x,
                                            qz::companies::BookkeepingContractorHooks(qz::core::AppDataModule()));
        form->show();
    }
};

// Returns what the command wrote to standard output, read in blocks until fread delivers nothing.
// If the command cannot be started the result is an empty string.
std::string RunCommand(const std::string& cmd) {
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        while (std::size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
        pclose(p);
    }
    return out;
}

// Records the paths the program asks the system to open and answers true, so no outside program
// starts. Unlike PreviewCapture it keeps the earlier hook and puts it back at the end. The hook
// holds this object's address, so the object must not be moved or copied.
struct Opened {
    std::vector<std::string> paths;
    qz::os::OpenHook previous;
    Opened() {
        previous = qz::os::SetOpenHook([this](const std::string& p) {
            paths.push_back(p);
            return true;
        });
    }
    ~Opened() { qz::os::SetOpenHook(previous); }
};

}  // namespace

TEST(ContractorOutput, Report212OverTwoYearsPostedOnlyInDateOrder) {
    TwoYears y;
    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
    PreviewCapture preview;
    Register r;
    ASSERT_TRUE(r.form->FocusSymbol("ALFA"));
    EXPECT_TRUE(r.form->ObrotyBtn->isEnabled());
    EXPECT_TRUE(r.form->PrzelewBtn->isEnabled());
    EXPECT_TRUE(r.form->DrukujBtn->isEnabled());

    // No supplier account: "&Obroty " goes straight to report 212.
    std::string title;
    // The dialog must be scripted before the click, since ObrotyClick runs it and returns only
    // after the report is done. The period crosses the year boundary, so both year folders
    // contribute.
    ExpectDates(dialogs, "2018-12-01", "2019-01-31", &title);
    r.form->ObrotyClick();
    EXPECT_EQ(title, "ZAPISY dla kontrahenta : ALFA za okres : ");
    EXPECT_EQ(r.x.SelectedAccountSymbol, "000");
    ASSERT_EQ(preview.shown.size(), 1u);
    const std::string text = preview.Text(0);
    // Comparing positions in the dumped text proves the order: the December document has to be
    // printed before the January one. Both are first checked to exist, because a missing one would
    // give npos and make the comparison meaningless.
    const auto dec = text.find("10-12-00090"), jan = text.find("10-01-00001");
    EXPECT_NE(dec, std::string::npos);
    EXPECT_NE(jan, std::string::npos);
    EXPECT_LT(dec, jan);
    EXPECT_EQ(text.find("10-01-00002"), std::string::npos);  // not posted
    EXPECT_EQ(text.find("10-01-00003"), std::string::npos);  // another contractor
    EXPECT_EQ(text.find("10-12-00091"), std::string::npos);  // before the period
    EXPECT_EQ(text.find("10-02-00004"), std::string::npos);  // after it
    EXPECT_NE(text.find("Wykaz dowodów zaksięgowanych w okresie od 2018-12-01  do 2019-01-31"), std::string::npos);
    EXPECT_NE(text.find("Pełna ALFA"), std::string::npos);
    EXPECT_NE(text.find("26-600 RADOM POLNA 5 /2"), std::string::npos);
    // The total is 100.50 from December plus 200 from January. Including an excluded document
    // would change it: the unposted 999, BETA's 50, the November 7 or the February 75.
    EXPECT_NE(text.find("300,50"), std::string::npos) << text;  // Razem
    EXPECT_EQ(r.x.ReportCode, 212);

    // A period without posted documents of the contractor.
    ExpectDates(dialogs, "2019-03-01", "2019-03-31", nullptr);
    messages.Expect(MessageKind::WarningOk, "Uwaga !", "Brak danych do wydruku w wybranym okresie.");
    r.form->PrintContractorEntries();
    // The count stays at 1, so an empty period ends with the message and opens no empty preview.
    EXPECT_EQ(preview.shown.size(), 1u);

    // Report 211: every contractor of the list.
    r.form->PrintListClick();
    ASSERT_EQ(preview.shown.size(), 2u);
    const std::string list = preview.Text(1);
    EXPECT_NE(list.find("Lista kontrahentów - ( alfabetycznie wg symbolu )"), std::string::npos);
    EXPECT_NE(list.find("FIRMA ALFA"), std::string::npos);
    EXPECT_NE(list.find("FIRMA BETA"), std::string::npos);
    EXPECT_NE(list.find("NIP : 7960000000"), std::string::npos);
    // Every second line of the list is shaded, across its columns.
    const qz::report::Page& page = preview.shown.at(1).pages.at(0);
    // Two contractors give two lines, so exactly one shaded strip is expected, on the second. Its
    // line number is found by text and by x together, because "2" alone could also match other
    // text on the page.
    ASSERT_EQ(page.fills.size(), 1u);
    const auto beta = std::find_if(page.texts.begin(), page.texts.end(),
                                   [](const qz::report::PlacedText& t) { return t.text == "2" && t.x == 10; });   // its [Line]
    ASSERT_NE(beta, page.texts.end());
    EXPECT_FLOAT_EQ(page.fills[0].y, beta->y);
    EXPECT_FLOAT_EQ(page.fills[0].w, 277);
    qz::report::PreviewDialog shown(preview.shown.at(1));
    shown.resize(1200, 800);
    EXPECT_FALSE(qz::test::SaveScreenshot(shown, "contractor_list_211.png").empty());
}

TEST(ContractorOutput, ListExportCarriesTheAddressColumns) {
    TwoYears y;
    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
    Opened opened;
    Register r;
    const std::string docs = (y.root.Path() / "RQ" / "Dokumenty").string();
    std::filesystem::create_directories(docs);
    // The name is typed in lower case, but the file is expected as LISTA.XLSX. Only the file name
    // is upper-cased; the folder "Dokumenty" keeps its case, which matters on a case-sensitive
    // disk.
    dialogs.ExpectSaveFile(docs + "/lista.xlsx");
    r.form->ExportClick(false);
    const std::string xlsx = docs + "/LISTA.XLSX";
    ASSERT_TRUE(std::filesystem::exists(xlsx));
    EXPECT_EQ(dialogs.FileRequests().at(0).fileName, "Kontrahenci.xlsx");
    // An XLSX file is a zip archive whose cell texts are normally kept in xl/sharedStrings.xml, so
    // reading that one entry is enough to look for captions and values. The path is passed as an
    // argument to the Python script rather than pasted into its code.
    const std::string strings = RunCommand("python3 -c \"import zipfile,sys; "
                                           "print(zipfile.ZipFile(sys.argv[1]).read('xl/sharedStrings.xml').decode())\" '" +
                                           xlsx + "'");
    for (const char* caption : {"Nazwa skrócona", "Kod", "Miejscowość", "Ulica", " Dom", "Lokal", "FIRMA ALFA"})
        EXPECT_NE(strings.find(caption), std::string::npos) << caption;
    // "Pełna ALFA" is checked along with the captions, so the full name's data must be absent too
    // and not just its heading.
    for (const char* caption : {"Symbol", "Konto firm.", "Rachunek bank.", "Pełna ALFA"})
        EXPECT_EQ(strings.find(caption), std::string::npos) << caption;
    EXPECT_EQ(opened.paths, std::vector<std::string>{"file://" + xlsx});
    // Afterwards the list shows every column again.
    for (int col = 0; col < r.form->cxGrid->model()->columnCount(); ++col)
        EXPECT_FALSE(r.form->cxGrid->isColumnHidden(col)) << col;

    // The XLS export proposes its name with the dialog's filter as the XLSX export left it.
    dialogs.ExpectSaveFile(docs + "/lista.xls");
    r.form->ExportClick(true);
    EXPECT_EQ(dialogs.FileRequests().at(1).fileName, "Kontrahenci.xls");
    EXPECT_EQ(dialogs.FileRequests().at(1).filter, "Nazwa pliku|*.xlsx");
    EXPECT_TRUE(std::filesystem::exists(docs + "/LISTA.XLS"));

    // A file that cannot be written is reported and not opened.
    dialogs.ExpectSaveFile(docs + "/brak/lista.xlsx");
    // The folder "brak" was never created, so the write fails. The message names the upper-cased
    // file, not the name typed in the dialog.
    messages.Expect(MessageKind::InformationOk, "Uwaga !",
                    "Wystąpił błąd przy tworzeniu zbioru : " + docs + "/brak/LISTA.XLSX");
    r.form->ExportClick(false);
    // Two paths are the earlier XLSX and XLS exports; the failed one added none.
    EXPECT_EQ(opened.paths.size(), 2u);

    // Another file under the upper-cased name is replaced only after a question;
    // a failing disk keeps the older file, is said, and opens nothing.
    const std::string older = qz::test::FileBytes(docs + "/LISTA.XLS");
    dialogs.ExpectSaveFile(docs + "/lista.xls");
    // The typed lista.xls differs from the existing LISTA.XLS only by case, so the clash appears
    // only after upper-casing and the program has to ask for itself. The scripted answer is no,
    // which must leave the older file alone.
    messages.ExpectContaining(MessageKind::WarningYesNo, "LISTA.XLS", false);
    r.form->ExportClick(true);
    {
        // The name is now typed in upper case, so the chosen path is already the one written and
        // no question is scripted. The fault covers only this block, and the bytes read before it
        // are compared afterwards to show the older export survived.
        qz::test::FailingWrites full(docs, 1, qz::test::WriteFault::DiskFull);
        dialogs.ExpectSaveFile(docs + "/LISTA.XLS");
        messages.Expect(MessageKind::InformationOk, "Uwaga !",
                        "Wystąpił błąd przy tworzeniu zbioru : " + docs + "/LISTA.XLS");
        r.form->ExportClick(true);
    }
    EXPECT_EQ(qz::test::FileBytes(docs + "/LISTA.XLS"), older);
    EXPECT_EQ(opened.paths.size(), 2u);
}

// The pivot's totals per contractor, per document group under it and over
// all, each summing exactly the rows it folds.
TEST(ContractorOutput, PivotTotalsPerGroupAndTheirFolding) {
    using qz::data::ClientDataSet;
    using qz::data::DataType;
    using qz::shared::PivotRowKind;
    ClientDataSet d("cdsNotyRejAnaliza");
    for (const char* f : {"DSYMBOLKL", "DOWOD", "MCREJ", "GrDow"}) d.AddField(f, DataType::String, 20);
    d.AddField("SUMAD", DataType::Float);
    d.AddField("SUMBRUTTO", DataType::Float);
    d.CreateDataSet();
    // The group is the first two characters of the document number, so "20-01-00002" belongs to
    // group "20". The helper fills it in because BuildContractorPivot is given GrDow as a ready
    // field.
    auto add = [&](const char* who, const char* dowod, const char* month, double sumad) {
        d.Append();
        d.FieldByName("DSYMBOLKL").SetAsString(who);
        d.FieldByName("DOWOD").SetAsString(dowod);
        d.FieldByName("GrDow").SetAsString(std::string(dowod).substr(0, 2));
        d.FieldByName("MCREJ").SetAsString(month);
        d.FieldByName("SUMAD").SetValue(Value(sumad));
        d.FieldByName("SUMBRUTTO").SetValue(Value(sumad * 1.23));
        d.Post();
    };
    // The rows are added out of order on purpose: group 20 comes before group 10, and ALFA
    // continues after BETA. The expected list is sorted by contractor, group and document, so the
    // pivot has to do the ordering.
    add("ALFA", "20-01-00002", "01", 0.1);
    add("ALFA", "10-01-00001", "01", 100);
    add("ALFA", "20-02-00003", "02", 0.2);
    add("", "10-02-00009", "02", 5);   // no contractor: left out
    add("BETA", "10-02-00004", "02", 40);
    add("ALFA", "20-02-00005", "02", 0.7);
    const qz::shared::ContractorPivot p = qz::shared::BuildContractorPivot(d);
    EXPECT_EQ(p.months, (std::vector<std::string>{"01", "02"}));
    struct Expected {
        PivotRowKind kind;
        const char *contractor, *group, *dowod;
        double total, february;
    };
    // Totals follow the rows they sum. Group 20 is 0.1 + 0.2 + 0.7 = 1.0, ALFA adds group 10 for
    // 101, and BETA's 40 makes 141. The row without a contractor would have made that 146. The
    // indexes matter below: 5 is group 20's total, 6 is ALFA's and 10 is the grand total.
    const std::vector<Expected> expected = {
        {PivotRowKind::Document, "ALFA", "10", "10-01-00001", 100, 0},
        {PivotRowKind::GroupTotal, "ALFA", "10", "", 100, 0},
        {PivotRowKind::Document, "ALFA", "20", "20-01-00002", 0.1, 0},
        {PivotRowKind::Document, "ALFA", "20", "20-02-00003", 0.2, 0.2},
        {PivotRowKind::Document, "ALFA", "20", "20-02-00005", 0.7, 0.7},
        {PivotRowKind::GroupTotal, "ALFA", "20", "", 1.0, 0.9},
        {PivotRowKind::ContractorTotal, "ALFA", "", "", 101, 0.9},
        {PivotRowKind::Document, "BETA", "10", "10-02-00004", 40, 40},
        {PivotRowKind::GroupTotal, "BETA", "10", "", 40, 40},
        {PivotRowKind::ContractorTotal, "BETA", "", "", 40, 40},
        {PivotRowKind::GrandTotal, "", "", "", 141, 40.9},
    };
    ASSERT_EQ(p.rows.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& r = p.rows[i];
        const auto& e = expected[i];
        EXPECT_EQ(r.kind, e.kind) << i;
        EXPECT_EQ(r.contractor, e.contractor) << i;
        EXPECT_EQ(r.group, e.group) << i;
        EXPECT_EQ(r.dowod, e.dowod) << i;
        // Plain doubles would not do here: 0.2 + 0.7 gives slightly less than 0.9, so February's
        // group total would fail an exact comparison. As whole grosze it is 20 + 70 = 90, which
        // converts back to 0.9.
        EXPECT_EQ(r.total.sumad, e.total) << i;   // exact: summed in grosze
        // A row may have no entry for a month in which it has no documents. The lookup treats that
        // as zero, which is what the expected table's 0 for February means.
        const auto feb = r.byMonth.find("02");
        EXPECT_EQ(feb == r.byMonth.end() ? 0.0 : feb->second.sumad, e.february) << i;
    }
    const auto table = qz::shared::ContractorPivotTable(p);
    EXPECT_EQ(table.rows[5][0].text, "ALFA");
    EXPECT_EQ(table.rows[5][1].text, "20 Razem");
    EXPECT_EQ(table.rows[6][0].text, "ALFA Razem");
    EXPECT_EQ(table.rows[10][0].text, "Razem");

    // Folding: ALFA's group 20 folds its three documents; ALFA folded hides every
    // row of ALFA but its total, and unfolding ALFA keeps group 20 folded.
    std::vector<bool> folded(p.rows.size(), false);
    // Holds the flags by reference, so each call shows the effect of the latest change. It returns
    // row indexes instead of flags so that a failure names the rows.
    auto shownRows = [&] {
        std::vector<int> out;
        const auto shown = qz::shared::PivotRowsShown(p, folded);
        for (std::size_t i = 0; i < shown.size(); ++i)
            if (shown[i]) out.push_back(int(i));
        return out;
    };
    EXPECT_EQ(shownRows().size(), p.rows.size());
    // A flag is set at the index of a total row and hides what that total sums, never the total
    // itself. Flag 5 hides rows 2 to 4, and flag 6 hides rows 0 to 5, including the group total.
    // The flags are independent, which is why clearing 6 brings back row 5 but not rows 2 to 4.
    folded[5] = true;
    EXPECT_EQ(shownRows(), (std::vector<int>{0, 1, 5, 6, 7, 8, 9, 10}));
    folded[6] = true;
    EXPECT_EQ(shownRows(), (std::vector<int>{6, 7, 8, 9, 10}));
    folded[6] = false;
    EXPECT_EQ(shownRows(), (std::vector<int>{0, 1, 5, 6, 7, 8, 9, 10}));
    // The grand total folds both contractors at once and leaves only itself, although group 20's
    // flag is still set.
    folded[10] = true;
    EXPECT_EQ(shownRows(), (std::vector<int>{10}));
}

TEST(ContractorOutput, BackstageEntriesViewAndPivot) {
    TwoYears y;
    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
    Opened opened;
    Register r;
    ASSERT_TRUE(r.form->FocusSymbol("ALFA"));

    // Without the register's saved copy the pivot is reported missing; the view stays.
    messages.Expect(MessageKind::InformationOk, "Uwaga !",
                    "Brak zbioru : cdsNotyRejT.xml\rZamknij program i uruchom ponownie aby utworzyć szukany plik.");
    // The checks run inside the dialog's script because the backstage exists only while
    // OpenBackstage is running. Returning 0 ends it, and ExportSource is then expected to fall
    // back from 1 to 0.
    dialogs.ExpectForm("TFirmyBackstage", [&](QDialog& d) {
        auto& b = dynamic_cast<TFirmyBackstage&>(d);
        EXPECT_EQ(b.Tabs->currentIndex(), int(EntriesTab));
        EXPECT_EQ(r.form->ExportSource(), 1);
        // rfind with position 0 can match only at the start, so this tests a prefix and leaves
        // whatever follows the period unchecked.
        EXPECT_EQ(b.EntriesCaption->text().toStdString().rfind(
                      "ALFA - Zaksięgowane zapisy w okresie od : 2019-01-01 do : 2019-02-28      ", 0),
                  0u);
        // Posted documents of the year to the end of the month, by date.
        EXPECT_EQ(b.EntriesGrid->rowCount(), 2);
        EXPECT_EQ(b.EntriesGrid->item(0, 1)->text().toStdString(), "10-01-00001");
        EXPECT_EQ(b.EntriesGrid->item(1, 1)->text().toStdString(), "10-02-00004");
        EXPECT_EQ(b.PivotGrid->rowCount(), 0);
        return 0;
    });
    r.form->OpenBackstage(EntriesTab);
    EXPECT_EQ(r.form->ExportSource(), 0);

    // The pivot over the register as saved at the last closing.
    auto& dm = qz::core::AppDataModule();
    // This writes the file whose absence was reported above, in the year's folder. It has to
    // happen before the backstage is opened again.
    dm.cdsNotyRejT.SaveToFile(y.year + "/cdsNotyRejT.xml");
    const std::string docs = (y.root.Path() / "RQ" / "Dokumenty").string();
    std::filesystem::create_directories(docs);
    dialogs.ExpectForm("TFirmyBackstage", [&](QDialog& d) {
        auto& b = dynamic_cast<TFirmyBackstage&>(d);
        // The notice appears while the tab is being switched, so it must be scripted before
        // setCurrentIndex is called.
        messages.Expect(MessageKind::InformationOk, "Uwaga !", PivotNotice);
        b.Tabs->setCurrentIndex(PivotTab);
        EXPECT_EQ(r.form->ExportSource(), 2);
        // ALFA's three documents of group 10, the group's total and ALFA's total;
        // BETA's one with its group's and its own total; the grand total.
        EXPECT_EQ(b.PivotGrid->rowCount(), 9);
        EXPECT_EQ(b.PivotGrid->item(8, 0)->text().toStdString(), "Razem");
        // The totals compared here are in the next-to-last column. They include the unposted 999,
        // unlike the entries view: the grand total is 200 + 999 + 50 + 75 = 1324 and ALFA's is
        // 1274.
        const int total = b.PivotGrid->columnCount() - 2;
        EXPECT_EQ(b.PivotGrid->item(8, total)->data(Qt::EditRole).toDouble(), 200 + 999 + 50 + 75);
        EXPECT_EQ(b.PivotGrid->item(5, total)->data(Qt::EditRole).toDouble(), 50);
        EXPECT_EQ(b.PivotGrid->item(3, 1)->text().toStdString(), "10 Razem");
        EXPECT_EQ(b.PivotGrid->item(4, 0)->text().toStdString(), "ALFA Razem");
        EXPECT_EQ(b.PivotGrid->item(4, total)->data(Qt::EditRole).toDouble(), 200 + 999 + 75);
        // "-" on ALFA's total folds its rows away; the export still has every row.
        b.PivotGrid->setCurrentCell(4, 0);
        // The key acts on the current row, so ALFA's total at row 4 is selected first. sendEvent
        // delivers the event before it returns and does not take ownership, so a local event is
        // enough and the result can be checked at once.
        QKeyEvent minus(QEvent::KeyPress, Qt::Key_Minus, Qt::NoModifier, "-");
        QApplication::sendEvent(b.PivotGrid, &minus);
        for (int row : {0, 1, 2, 3}) EXPECT_TRUE(b.PivotGrid->isRowHidden(row)) << row;
        EXPECT_FALSE(b.PivotGrid->isRowHidden(4));
        EXPECT_FALSE(b.PivotGrid->isRowHidden(5));
        // The row header shows the state: "+" on a folded total means that it can be unfolded.
        EXPECT_EQ(b.PivotGrid->verticalHeaderItem(4)->text().toStdString(), "+");
        dialogs.ExpectSaveFile(docs + "/pivot.xlsx");
        b.ExportBtn->click();
        EXPECT_TRUE(std::filesystem::exists(docs + "/PIVOT.XLSX"));
        // The table behind the export keeps all 9 rows while the grid hides 4, so folding affects
        // the display only.
        EXPECT_EQ(b.PivotTable().rows.size(), 9u);
        // A double click unfolds it again.
        emit b.PivotGrid->cellDoubleClicked(4, 0);
        EXPECT_FALSE(b.PivotGrid->isRowHidden(0));
        return 0;
    });
    r.form->OpenBackstage(EntriesTab);
    EXPECT_EQ(opened.paths.size(), 1u);
}

// The backstage opened on its pivot while the search shows no contractor: its
// entries view is the marked contractor's, and with none marked it lists no
// entries, not those of the posted documents that name no contractor.
TEST(ContractorOutput, BackstageWithNoContractorShownListsNoEntries) {
    // The second document is posted and names no contractor. If the view filtered by an empty
    // symbol it would list this row, which is what the test rules out.
    ContractorYear y({Contractor("ALFA")}, {Document("10-01-00001", "2019-01-15", "ALFA", 1, 200, 1),
                                            Document("10-01-00002", "2019-01-16", "", 1, 30, 2)});
    qz::core::Ctx().CurrentMonth = 2;
    qz::core::Ctx().CurrentMonthText = "02";
    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
    Register r;
    // "ZZQ" matches no contractor, while "ALF" finds ALFA. The second pass shows that the zero of
    // the first comes from having nobody marked and not from a view that is always empty.
    for (const char* search : {"ZZQ", "ALF"}) {
        SCOPED_TRACE(search);
        r.form->edtSzukaj->setText(search);
        r.form->edtSzukaj->setCursorPosition(3);
        r.form->edtSzukajKeyUp();
        messages.ExpectContaining(MessageKind::InformationOk, "Brak zbioru : cdsNotyRejT.xml");
        messages.Expect(MessageKind::InformationOk, "Uwaga !", PivotNotice);
        // Starts at -1 so that a dialog that never opened cannot pass for one with zero entries.
        int entries = -1;
        dialogs.ExpectForm("TFirmyBackstage", [&](QDialog& d) {
            entries = dynamic_cast<TFirmyBackstage&>(d).EntriesGrid->rowCount();
            return 0;
        });
        // The action is triggered through the button's menu and matched by its visible text, so
        // changing that caption leaves the dialog unopened and the test fails on the -1.
        for (QAction* a : r.form->findChild<QPushButton*>("InneBtn")->menu()->actions())
            if (a->text() == QString::fromUtf8("ANALIZA zapisów kontrahentów")) a->trigger();
        EXPECT_EQ(entries, std::string(search) == "ZZQ" ? 0 : 1);
    }
}

namespace {
// Opens the transfer-order form on the hand-off file, as the program does.
struct TransferLauncher : qz::core::Launcher {
    int opened = 0;
    std::string payee;
    bool OpenTransferOrder() override {
        ++opened;
        qz::documents::TOPrzelNewH form;
        if (form.Loaded()) payee = form.Edit(0)->text().toStdString();
        return true;
    }
};
}  // namespace

TEST(ContractorOutput, TransferOrderHandsThePayeeOver) {
    TwoYears y;
    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
    TransferLauncher launcher;
    // Set before the click because PrzelewClick reaches the transfer order through the launcher.
    // The pointer is cleared again once the register is gone, while the launcher itself still
    // exists.
    qz::core::SetLauncher(&launcher);
    {
        Register r;
        ASSERT_TRUE(r.form->FocusSymbol("BETA"));
        r.form->PrzelewClick();
        EXPECT_EQ(r.form->FocusedSymbol(), "BETA");
    }
    qz::core::SetLauncher(nullptr);
    EXPECT_EQ(launcher.opened, 1);
    EXPECT_EQ(launcher.payee, "FIRMA BETA");
    qz::data::ClientDataSet ds;
    // Reads the hand-off file itself, in the RQ folder set as RqRootFolder, so the fields the form
    // does not show are checked too. The payee comes from BETA's row and the payer from the
    // company's context values.
    ASSERT_TRUE(qz::core::ReadHandOffFile(ds, (y.root.Path() / "RQ" / "-PARAM-").string()));
    EXPECT_EQ(ds.FieldByName("NAZWAODB").AsString(), "FIRMA BETA");
    EXPECT_EQ(ds.FieldByName("ADRESODB").AsString(), "26-600 RADOM POLNA 5 /2");
    EXPECT_EQ(ds.FieldByName("RACHODB").AsString(), "11 2222 3333");
    EXPECT_EQ(ds.FieldByName("NAZWAU").AsString(), "NASZA FIRMA");
    EXPECT_EQ(ds.FieldByName("RACHUNU").AsString(), "99 8888");
    EXPECT_EQ(ds.FieldByName("NRMC").AsInteger(), 2);
    EXPECT_EQ(ds.FieldByName("KWOTA").AsFloat(), 0.0);
    // A value of 0.0 does not by itself show that the amount was filled in, so the field is also
    // checked not to be null.
    EXPECT_FALSE(ds.FieldByName("KWOTA").IsNull());
}

namespace {
// Records the account analysis the register asks for.
struct AnalysisLauncher : qz::core::Launcher {
    std::vector<std::string> runs;
    bool HasAccountAnalysis() const override { return true; }
    bool CreateAccountAnalysis() override {
        const auto& c = qz::core::Ctx();
        runs.push_back(std::to_string(c.ReportCode) + " " + c.AccountFrom + ".." + c.AccountTo + " " + c.DateFrom +
                       ".." + c.DateTo + (c.RunAnalysisAtOnce ? " at once" : ""));
        return true;
    }
};
}  // namespace

TEST(ContractorOutput, SupplierAccountAnalysedBeforeReport212) {
    TwoYears y;
    {
        // The account is written straight to the table on disk, in a scope of its own so that the
        // table object is gone before the dataset is loaded again.
        qz::db::Table t;
        t.Open(y.year, qz::core::files::Contractors);
        ASSERT_TRUE(t.FindKey({Value("ALFA")}));
        t.Edit();
        t.SetField("KONTOFIRM", Value("201-ALFA"));
        t.Post();
    }
    auto& dm = qz::core::AppDataModule();
    // Reloads the contractors from the changed table, so the register built below sees the
    // supplier account and takes the analysis path.
    qz::core::OpenDataSetOnTable(dm.KlienciT, dm.cdsKlienciT, y.year, qz::core::files::Contractors, "");
    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
    PreviewCapture preview;
    AnalysisLauncher launcher;
    qz::core::SetLauncher(&launcher);
    {
        Register r;
        ASSERT_TRUE(r.form->FocusSymbol("ALFA"));
        std::string first, second;
        // The two dialogs are answered in the order they are queued: first the period of the
        // analysis, then that of report 212. Giving them different end dates shows which answer
        // went where.
        ExpectDates(dialogs, "2019-01-01", "2019-01-31", &first);
        ExpectDates(dialogs, "2019-01-01", "2019-02-28", &second);
        r.form->ObrotyClick();
        EXPECT_EQ(first, "ANALITYKA za okres Od ... Do ");
        EXPECT_EQ(second, "ZAPISY dla kontrahenta : ALFA za okres : ");
    }
    qz::core::SetLauncher(nullptr);
    EXPECT_EQ(launcher.runs, std::vector<std::string>{"150 201-ALFA..201-ALFA 2019-01-01..2019-01-31 at once"});
    EXPECT_FALSE(qz::core::Ctx().RunAnalysisAtOnce);
    ASSERT_EQ(preview.shown.size(), 1u);
    // This document is dated 2019-02-10, inside the second period only. Finding it proves that the
    // report used its own dates and not the analysis period ending on 2019-01-31.
    EXPECT_NE(preview.Text(0).find("10-02-00004"), std::string::npos);
}
