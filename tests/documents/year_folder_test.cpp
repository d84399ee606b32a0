// The year's windows after a hand-off file named another folder (a tax file or a
// declaration written in another company before this one opened): the chart's
// commands, the new-account and template forms and the document form read and
// write the year open now, and the other folder is left as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>

#include "DocumentYear.h"
#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "documents/TKontaHO.h"
#include "documents/TODowRRH.h"
#include "documents/TONewKontoH.h"
#include "documents/TOSzablH.h"
#include "platform/db/Table.h"
#include "platform/report/Report.h"
#include "support/QtApp.h"
#include "support/ScriptedUi.h"

using namespace qz::documents;
using qz::db::Table;
using qz::db::Value;
using qz::ui::MessageKind;
namespace files = qz::core::files;

namespace {

using Row = std::map<std::string, Value>;

// Rows are added after what the table already holds, and the table must exist beforehand. A field
// that a row does not name is not set at all, so each test lists just the fields it relies on.
void Put(const std::string& folder, const char* file, const std::vector<Row>& rows) {
    Table t;
    t.Open(folder, file);
    for (const auto& r : rows) {
        t.Append();
        for (const auto& [f, v] : r) t.SetField(f, v);
        t.Post();
    }
}

// A missing table and a table without rows both give an empty list, so a Holds on the result fails
// as an ordinary expectation instead of stopping on a file that cannot be opened.
std::vector<std::string> Column(const std::string& folder, const char* file, const char* field) {
    std::vector<std::string> out;
    if (!Table::Exists(folder, file)) return out;
    Table t;
    t.Open(folder, file);
    for (t.First(); !t.Eof(); t.Next()) out.push_back(t.FieldByName(field).AsString());
    return out;
}

bool Holds(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// The 2019 folder of another company, with every year table, named by the last
// hand-off file: the folder the add-ins were told about before FIRMA opened.
std::string HandOffWrittenInAnotherCompany(const qz::test::DocumentYear& y) {
    const std::string folder = y.rq + "INNA/2019";
    std::filesystem::create_directories(folder);
    // With the full set of tables present, a form that went by this folder would find files to
    // read and write, and it would show in the values a test checks or in Contents.
    for (const auto* t : qz::core::TablesOfFolder(qz::core::TableFolder::Year))
        qz::core::CreateDeclaredTable(folder, t->def.fileName);
    // This is the one context field pointed at INNA. The tests expect everything to happen in
    // y.year all the same, so the call has to come before the form under test is opened.
    qz::core::Ctx().YearFolderPath = folder;
    return folder;
}

// Every row of the tables a test reads or writes, as text: what "left as it was" compares.
std::string Contents(const std::string& folder) {
    std::string out;
    for (const char* file : {files::Accounts, files::SyntheticAccounts, files::Entries, files::Phrases,
                             files::YearParams, files::Journals, files::MaskGroups}) {
        // A missing table adds nothing, not even its name, so a table that appears between two
        // calls changes the text just as a changed row does.
        if (!Table::Exists(folder, file)) continue;
        Table t;
        t.Open(folder, file);
        out += std::string(file) + ":";
        t.ForEachRow([&](const std::vector<Value>& row) {
            for (const auto& v : row) out += v.AsString() + "|";
            out += ";";
        });
        out += "\n";
    }
    // The names of the files are added as well, so a file created or removed in the folder shows
    // even when it is none of the tables listed above.
    for (const auto& e : std::filesystem::directory_iterator(folder)) out += e.path().filename().string() + "\n";
    return out;
}

// Collects the text of each previewed page while the object lives. The hook is shared by all
// reports and holds this object's address, so the object must stay where it was built, and its
// destructor takes the hook away before the address goes stale.
struct PreviewCapture {
    std::string text;
    PreviewCapture() {
        qz::report::Report::SetPreviewHook([this](const qz::report::Document& d, QWidget*) {
            for (const auto& p : d.pages) text += p.Dump() + "\n";
        });
    }
    ~PreviewCapture() { qz::report::Report::SetPreviewHook({}); }
};

}  // namespace

// Both folders use account 402-01 and synthetic account 402, but with different names, documents
// and amounts, so each text shown tells which folder it was read from. The blocks share one chart
// and run in order.
TEST(YearFolderAfterHandOff, ChartCommandsWorkOnTheOpenYear) {
    qz::test::EnsureApplication();
    qz::test::DocumentYear y;
    y.AddAccount("402-01", 0, 0);
    y.AddAccount("403-01", 0, 0);
    y.AddDocument(1, "20-05-00001", "2019-05-10", 1);
    y.AddEntries({{1, "20-05-00001", "402-01", "", 10}}, "2019-05-10");
    Put(y.year, files::SyntheticAccounts, {{{"SSYMBOL", Value("402")}, {"SNAZWA", Value("USŁUGI FIRMY")}}});
    // The other company uses the same account in a document of its own.
    const std::string other = HandOffWrittenInAnotherCompany(y);
    Put(other, files::Accounts, {{{"SYMBOL", Value("402-01")}}});
    Put(other, files::SyntheticAccounts, {{{"SSYMBOL", Value("402")}, {"SNAZWA", Value("USŁUGI INNEJ")}}});
    Put(other, files::Entries,
        {{{"IDNOTY", Value(std::int64_t(1))}, {"DOWOD", Value("20-03-00009")}, {"DATA", Value("2019-03-09")},
          {"KONTO1", Value("402-01")}, {"KWOTA", Value(99.0)}}});
    // Taken after the last row is put into INNA and before the chart exists, so any later
    // difference comes from the commands under test.
    const std::string otherBefore = Contents(other);
    // A chart table to import from, apart from both.
    const std::string source = y.rq + "IMPORT";
    std::filesystem::create_directories(source);
    qz::core::CreateDeclaredTable(source, files::Accounts);
    Put(source, files::Accounts, {{{"SYMBOL", Value("999-01")}, {"NAZWA", Value("KONTO Z IMPORTU")}}});

    auto& dm = y.Open("20-05-00001");
    // Only the open year gets this file. INNA has entries on the same account but no such copy.
    dm.cdsNotyT.SaveToFile(y.year + "/cdsNotyT.xml");  // the entries' copy a close of the year leaves
    auto& c = qz::core::Ctx();
    c.ListCaller = 0;
    c.SelectedAccountSymbol = "402-01";
    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
    TKontaHO chart(dm);
    chart.show();

    {
        SCOPED_TRACE("synthetic accounts");
        chart.SyntetyczneClick();
        ASSERT_TRUE(chart.SyntheticShown());
        // Each folder holds exactly one synthetic account, so the row count alone would not tell
        // them apart; the name in column 1 does.
        ASSERT_EQ(chart.cxGridSynt->model()->rowCount(), 1);
        EXPECT_EQ(chart.cxGridSynt->model()->index(0, 1).data().toString().toStdString(), "USŁUGI FIRMY");
        chart.ZamknijClick();
    }
    {
        SCOPED_TRACE("printout 186");
        PreviewCapture preview;
        chart.PrintClick(186);
        EXPECT_NE(preview.text.find("USŁUGI FIRMY"), std::string::npos) << preview.text;
        // The two checks need each other: an empty preview would pass this one, and a preview
        // mixing both folders would pass the one before.
        EXPECT_EQ(preview.text.find("USŁUGI INNEJ"), std::string::npos) << preview.text;
    }
    {
        SCOPED_TRACE("the account's entries");
        ASSERT_TRUE(chart.GoToAccount("402-01"));
        std::string shown;
        // The handler is registered before the click because it runs while EntriesClick has the
        // form open. It copies the cells out, as the grid may be gone afterwards; if the form
        // never opens, the text stays empty and the first check below fails.
        dialogs.ExpectForm("ZapisyKonta", [&](QDialog& d) {
            auto* grid = d.findChild<QTableWidget*>("gridZapisy");
            for (int r = 0; r < grid->rowCount(); ++r)
                for (int col = 0; col < grid->columnCount(); ++col)
                    shown += grid->item(r, col)->text().toStdString() + "|";
            return 0;
        });
        chart.EntriesClick();
        EXPECT_NE(shown.find("20-05-00001"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("20-03-00009"), std::string::npos) << shown;
    }
    {
        SCOPED_TRACE("the entries' analysis");
        messages.ExpectContaining(MessageKind::WarningOk, "Analiza pokazuje stan po ostatnim zamknięciu programu");
        std::string first;
        dialogs.ExpectForm("AnalizaZapisow", [&](QDialog& d) {
            auto* grid = d.findChild<QTableView*>("gridAnaliza");
            first = grid->model()->index(0, 0).data().toString().toStdString();
            return 0;
        });
        chart.PivotClick();
        EXPECT_EQ(first, "402-01");
    }
    {
        SCOPED_TRACE("import");
        ASSERT_TRUE(chart.GoToAccount("403-01"));
        // The scripted file dialog answers with the chart in IMPORT, whose 999-01 is in neither
        // company's chart, so finding that account later proves the import.
        dialogs.ExpectOpenFile(source + "/" + files::Accounts);
        messages.Expect(MessageKind::InformationOk, "Informacja", "Import kont zakończony.");
        chart.ImportClick();
        // This reads the table on disk, while the two Locate calls below look in the data set the
        // chart shows; the import has to reach both.
        EXPECT_TRUE(Holds(Column(y.year, files::Accounts, "SYMBOL"), "999-01"));
        // The chart shown is still the year's own, with the imported account.
        EXPECT_TRUE(dm.cdsKontaT.Locate("SYMBOL", {Value("403-01")}));
        EXPECT_TRUE(dm.cdsKontaT.Locate("SYMBOL", {Value("999-01")}));
    }
    {
        SCOPED_TRACE("a phrase added");
        ASSERT_TRUE(chart.GoToAccount("403-01"));
        // The name can be typed once editing has begun. The phrase must be stored by the button
        // itself: the edit is then left through ZamknijClick, without ZapiszClick.
        chart.EdytujClick();
        chart.edtNazwa->setText("KASA POMOCNICZA");
        chart.BtnDodajNazwe->click();
        EXPECT_TRUE(Holds(Column(y.year, files::Phrases, "DOPISZ"), "KASA POMOCNICZA"));
        chart.ZamknijClick();
    }
    // The chart is closed before the comparison, so anything written on closing is covered by it
    // too.
    chart.reject();
    EXPECT_EQ(Contents(other), otherBefore);
}

TEST(YearFolderAfterHandOff, NewAccountAndTemplateFormsWorkOnTheOpenYear) {
    qz::test::EnsureApplication();
    qz::test::DocumentYear y;
    // Class 3 is under the mask with two segments here, under none in the other company.
    Put(y.year, files::MaskGroups, {{{"Grkont", Value(std::int64_t(3))}, {"NrMaski", Value(std::int64_t(2))}}});
    y.AddAccount("200", 0, 0);
    y.AddDocument(1, "20-05-00001", "2019-05-10");
    y.AddEntries({{1, "20-05-00001", "", "", 0.0}}, "2019-05-10");
    const std::string other = HandOffWrittenInAnotherCompany(y);
    Put(other, files::MaskGroups, {{{"Grkont", Value(std::int64_t(3))}, {"NrMaski", Value(std::int64_t(0))}}});
    const std::string otherBefore = Contents(other);
    auto& dm = y.Open("20-05-00001");
    auto& c = qz::core::Ctx();
    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
    {
        SCOPED_TRACE("new account");
        // DialogText carries the account both ways: the form starts from 300 and leaves the
        // finished symbol in the same field.
        c.DialogText = "300";
        c.ListCaller = 0;
        TONewKontoH form;
        form.show();
        // Qt reports a child widget as visible only once its window is shown, so these checks must
        // follow show(). Two visible segments match mask 2 of the open year; INNA has 0 for the
        // same class.
        EXPECT_TRUE(form.EdtSeg1->isVisible());
        EXPECT_TRUE(form.EdtSeg2->isVisible());
        form.EdtAnal->setText("X1");
        form.accept();
        // The symbol is put together from 300, the two segments the test leaves untouched, which
        // give 00 each, and the typed X1: 300-00-00-X1.
        EXPECT_EQ(c.DialogText, "300-00-00-X1");
    }
    {
        SCOPED_TRACE("templates");
        c.TemplatesFromDocument = false;
        // The group code is part of the template table's name: 20 leads to Szabl_20_Nagl.db, read
        // below.
        c.DocumentGroupCode = 20;
        c.EditMode = false;
        TOSzablH form(dm);
        form.FormShow();
        // The answer must be waiting before NowyClick asks for the template's name.
        dialogs.ExpectInputLine("PALIWO");
        form.NowyClick();
        form.WyjscieClick();
        EXPECT_TRUE(Holds(Column(y.year, "Szabl_20_Nagl.db", "NSZOPIS"), "PALIWO"));
    }
    // The file names in Contents matter here: a template table created in INNA is not among the
    // tables whose rows are compared, but its name would show.
    EXPECT_EQ(Contents(other), otherBefore);
}

// Each setting the form shows has a different value in the two folders: rate 23 against 27,
// another name for journal 1, another phrase, and mask 2 against 0 for class 3. One look at each
// field therefore tells which year was read.
TEST(YearFolderAfterHandOff, DocumentFormWorksOnTheOpenYear) {
    qz::test::EnsureApplication();
    qz::test::DocumentYear y;
    const std::string dowod = "20-05-00001";
    y.AddAccount("402", 0, 0);
    y.AddParameters({{"STVAT22", 23.0}});
    y.AddDocument(1, dowod, "2019-05-15");
    y.AddEntries({{1, dowod, "", "", 0.0}}, "2019-05-15");
    Put(y.year, files::Journals, {{{"Numer", Value(std::int64_t(1))}, {"Nazwadz", Value("DZIENNIK FIRMY")}}});
    Put(y.year, files::Phrases, {{{"DOPISZ", Value("MATERIAŁY BIUROWE")}}});
    Put(y.year, files::MaskGroups, {{{"Grkont", Value(std::int64_t(3))}, {"NrMaski", Value(std::int64_t(2))}}});
    // The other company's 2019: another rate, journal, phrase and mask.
    const std::string other = HandOffWrittenInAnotherCompany(y);
    Put(other, files::YearParams, {{{"ROK", Value("2019")}, {"STVAT22", Value(27.0)}}});
    Put(other, files::Journals, {{{"Numer", Value(std::int64_t(1))}, {"Nazwadz", Value("DZIENNIK INNEJ")}}});
    Put(other, files::Phrases, {{{"DOPISZ", Value("PALIWO INNEJ")}}});
    Put(other, files::MaskGroups, {{{"Grkont", Value(std::int64_t(3))}, {"NrMaski", Value(std::int64_t(0))}}});
    const std::string otherBefore = Contents(other);

    auto& c = qz::core::Ctx();
    // The context describes the document to be edited, with the same number and date as the row
    // added above; it is filled in before the form is built.
    c.CurrentDocumentNumber = dowod;
    c.DocumentGroupCode = 20;
    c.DocumentDate = "2019-05-15";
    c.DocumentVatDate = "2019-05-15";
    c.DocumentPaymentDate = "2019-05-29";
    c.EditMode = true;
    c.NewDocument = true;
    c.SelectedJournalNumber = 1;
    c.LastEntryId = 1;
    c.CostSettlementAccount = "000";
    auto& dm = y.Open(dowod);
    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
    {
        TODowRRH form(dm);
        form.show();
        EXPECT_EQ(form.LabStawka22->text().toStdString(), "23 %");
        ASSERT_EQ(form.cxDziennik->count(), 1);
        EXPECT_EQ(form.cxDziennik->itemText(0).toStdString(), "1 DZIENNIK FIRMY");
        // The whole list is compared, so a phrase from INNA shown next to the year's own would
        // fail as well.
        EXPECT_EQ(form.Phrases->Visible(), std::vector<std::string>{"MATERIAŁY BIUROWE"});
        // The account field's typing aid follows the year's mask of class 3.
        form.CBWinien->clear();
        // Typing is imitated one character at a time, with the field formatted after each. The
        // next character is added to the text as formatted so far, so the dashes come from
        // FormatAccountField alone: the digits 3000101 end as 300-01-01.
        for (char k : std::string("3000101")) {
            form.CBWinien->setText(form.CBWinien->text() + QChar(k));
            form.FormatAccountField(form.CBWinien);
        }
        EXPECT_EQ(form.CBWinien->text().toStdString(), "300-01-01");
        // The typed account is removed again, so that the form closes with no entry begun, as the
        // second warning expects.
        form.CBWinien->clear();
        // Left without its purchase type and entries, the document stays unbooked.
        messages.ExpectContaining(MessageKind::WarningOk, "Brak pola: W TYM ZAKUPY.");
        messages.ExpectContaining(MessageKind::WarningOk, "Brak zapisów księgowych.");
        // Closing the form is what brings up both warnings, so they are scripted before this call.
        form.reject();
    }
    EXPECT_EQ(Contents(other), otherBefore);
}
