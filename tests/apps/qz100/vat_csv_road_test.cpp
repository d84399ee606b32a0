// The road of a VAT invoice CSV file through the program, offscreen, for sales
// and purchases: the main window's submenu -> the list -> "&Czytaj plik *.CSV" ->
// a Windows-1250 file of 40 invoices of 35 contractors -> scheme 1 -> header row
// deleted -> conversion -> export -> all ticked -> import.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <map>
#include <set>

#include "core/DataModule.h"
#include "core/MainWindow.h"
#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "imports/TImpObrob1020HO.h"
#include "imports/TImport1020HO.h"
#include "platform/db/Table.h"
#include "platform/os/Paths.h"
#include "shared/TORokH.h"
#include "MainWindowRoad.h"
#include "support/ScriptedUi.h"

using qz::db::Table;
using qz::db::Value;
using qz::ui::MessageKind;
using namespace qz::imports;

namespace {

// The same file feeds both groups, so its 40 invoices are read once as sales and once as
// purchases.
const std::string Fixture = std::string(QZ_FIXTURES_DIR) + "/imports/vat_invoices_1250.csv";

// Walks the whole table and gathers one field into a set, so repeated values collapse and the size
// counts distinct keys. The test calls it before and after the import, and compares the two sets
// to see what was added.
std::set<std::string> Keys(const std::string& folder, const char* file, const char* field) {
    std::set<std::string> keys;
    Table t;
    t.Open(folder, file);
    for (t.First(); !t.Eof(); t.Next()) keys.insert(t.FieldByName(field).AsString());
    return keys;
}

// The parameter is the document group: 10 for sales, 20 for purchases. It picks the menu action,
// the expected invoice caption and the document suffix.
class VatCsvRoad : public qz::test::MainWindowRoad, public ::testing::WithParamInterface<int> {};

TEST_P(VatCsvRoad, FortyInvoicesBecomeUnpostedDocuments) {
    const int group = GetParam();
    // Both scripts are declared before the window, so they are destroyed after it and can still
    // answer whatever it asks while closing.
    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
    dialogs.ExpectForm("qz::companies::TOPaswH", [](QDialog& dlg) {
        qz::core::Ctx().OperatorCode = "00";
        dlg.accept();
        return 1;
    });
    dialogs.ExpectForm("qz::shared::TORokH", [](QDialog& dlg) {
        auto& r = dynamic_cast<qz::shared::TORokH&>(dlg);
        r.cxCombMcKsieg->setCurrentIndex(2);  // March
        r.OKBtn->click();
        return r.result();
    });
    messages.ExpectContaining(MessageKind::WarningYesNo, "Wybierz systemowy plan kont", true);
    messages.Expect(MessageKind::WarningOk, "Pierwsze uruchomienie.");
    // The start's forms and messages are scripted above because the year and month are already set
    // once the constructor returns.
    qz::core::TfrmMain window;
    ASSERT_FALSE(window.TerminationRequested());
    auto& c = qz::core::Ctx();
    ASSERT_EQ(c.CurrentYearText, "2019");
    ASSERT_EQ(c.CurrentMonthText, "03");
    const std::string year = qz::os::JoinPath(c.CompanyDataPath, c.CurrentYearText);
    // Taken before the import, since the checks at the end count only what it added to the starter
    // company's own rows.
    const auto contractorsBefore = Keys(year, qz::core::files::Contractors, "SYMBOLKL");
    const auto codesBefore = Keys(year, qz::core::files::Postcodes, "KOD");

    messages.ExpectContaining(MessageKind::WarningOk, "Program szuka w pierwszym wierszu")
        .Expect(MessageKind::WarningOk, "Uwaga !", "Usuń zbędne zapisy oraz zapisy odbiegające od schematu.")
        .Expect(MessageKind::WarningYesNo, "Uwaga !", "Kasowanie wybranych pozycji z tabeli ? \r\rCzy chcesz usunąć ?",
                true);
    // The handler body runs only when the form opens, after the menu action is triggered below.
    // Clicking the read button leads into the file choice and the converter scripted next, so the
    // 40 rows are there when the click returns.
    dialogs.ExpectForm("TImport1020HO", [&](QDialog& d) {
        auto& list = dynamic_cast<TImport1020HO&>(d);
        EXPECT_FALSE(list.ImportButton()->isEnabled());
        list.ReadButton()->click();
        EXPECT_EQ(list.Rows().size(), 40u);
        EXPECT_TRUE(list.ImportButton()->isEnabled());
        list.AllBox()->click();
        for (const auto& r : list.Rows()) EXPECT_EQ(r.wyb, 1);
        list.ImportButton()->click();
        EXPECT_TRUE(list.Rows().empty());
        return d.result();
    });
    dialogs.ExpectOpenFile(Fixture);
    dialogs.ExpectForm("TImpObrob1020HO", [&](QDialog& d) {
        auto& w = dynamic_cast<TImpObrob1020HO&>(d);
        EXPECT_EQ(w.ColumnLabel(kFInvoice)->text().toStdString(), group == 10 ? "F-ra Sprzedaży" : "F-ra Zakupu");
        // 41 is the header line plus 40 invoices. The header is row 0, so row 4 below is the
        // fourth invoice.
        EXPECT_EQ(w.SplitRows().size(), 41u);
        EXPECT_EQ(w.SplitRows()[4][8], "Przedsiębiorstwo \"ZORZA\" Sp. z o.o.");  // quoted, quotes doubled
        EXPECT_EQ(w.SplitRows()[5][8], "Hurtownia Żółw; Oddział 2");            // a separator inside quotes
        EXPECT_EQ(w.SplitRows()[0][0], "Lp");
        // The header has to be selected first, as the delete button works on the selected rows.
        // The scripted Yes lets the deletion go through, leaving 40 rows.
        w.SplitGrid()->selectRow(0);
        w.DeleteButton()->click();  // the header line
        EXPECT_EQ(w.SplitRows().size(), 40u);
        w.SchemeChosen(1);
        EXPECT_TRUE(w.ConvertButton()->isEnabled());
        // Purchases have no preset of their own, so the sales columns are set by hand. They fit
        // because both groups read the same file.
        const VatColumns sales = PresetVatColumns(10, 1);
        if (group == 20) {
            EXPECT_EQ(w.ColumnCombo(kFNip)->currentIndex(), 0);  // a new purchase scheme has no columns
            for (int i = 0; i < kVatFieldCount; ++i) w.ColumnCombo(i)->setCurrentIndex(sales[static_cast<std::size_t>(i)]);
        } else {
            EXPECT_EQ(w.ColumnCombo(kFNip)->currentIndex(), 10);
        }
        w.ConvertButton()->click();
        EXPECT_EQ(w.Staged().size(), 40u);
        EXPECT_TRUE(w.ExportButton()->isEnabled());
        w.ExportButton()->click();
        return d.result();
    });
    // Runs the whole road, from the list through the converter and back to the import. The tables
    // below are read only after it returns.
    window.findChild<QAction*>(group == 10 ? "BtnSubMenuImpCSV1" : "BtnSubMenuImpCSV2")->trigger();

    // 40 unposted documents of the month, each with one empty entry.
    const std::string suffix = group == 10 ? "-SPX" : "-ZVX";
    std::set<std::string> documents;
    {
        Table reg;
        reg.Open(year, qz::core::files::Register);
        for (reg.First(); !reg.Eof(); reg.Next()) {
            const std::string dowod = reg.FieldByName("DOWOD").AsString();
            // The length check comes first: for a shorter number the unsigned subtraction would
            // wrap and substr would throw. Numbers with another suffix are not part of this
            // import.
            if (dowod.size() < 4 || dowod.substr(dowod.size() - 4) != suffix) continue;
            documents.insert(dowod);
            EXPECT_EQ(reg.FieldByName("KSIEGN").AsInt(), 0) << dowod;
            EXPECT_EQ(reg.FieldByName("DATAD").AsString().substr(0, 8), "2019-03-") << dowod;
        }
    }
    // A set drops repeats, so 40 also proves that no two invoices were given the same document
    // number.
    EXPECT_EQ(documents.size(), 40u);
    std::map<std::string, int> entries;
    {
        Table noty;
        noty.Open(year, qz::core::files::Entries);
        for (noty.First(); !noty.Eof(); noty.Next()) {
            ++entries[noty.FieldByName("DOWOD").AsString()];
            if (documents.count(noty.FieldByName("DOWOD").AsString())) {
                EXPECT_DOUBLE_EQ(noty.FieldByName("KWOTA").AsDouble(), 0);
            }
        }
    }
    // A document without entries is looked up as 0 and fails here, just as one with two entries
    // does.
    for (const auto& d : documents) EXPECT_EQ(entries[d], 1) << d;
    // The starter company numbers per register and month.
    ASSERT_EQ(c.MonthlyRegisterNumbering, "1");
    // The number is the group, the month and a counter, 11 characters in all, then the suffix:
    // "10-03-" and " 0001" come before "-SPX".
    const std::string first = group == 10 ? "10-03- 0001-SPX" : "20-03- 0001-ZVX";
    {
        Table reg;
        reg.Open(year, qz::core::files::Register);
        ASSERT_TRUE(reg.Locate("DOWOD", {Value(first)}));
        EXPECT_EQ(reg.FieldByName("DFAKTZ").AsString(), "FV 1/03/2019");
        EXPECT_EQ(reg.FieldByName("DSYMBOLKL").AsString(), "PL5001001020");
        EXPECT_EQ(reg.FieldByName("DATAD").AsString(), "2019-03-02");
        EXPECT_DOUBLE_EQ(reg.FieldByName("D1NETTO22").AsDouble(), 137.13);
        // The tax agrees with a 23% rate: 137.13 x 0.23 = 31.5399, rounded to 31.54.
        EXPECT_DOUBLE_EQ(reg.FieldByName("D1VAT22").AsDouble(), 31.54);
    }
    // The month's list shows them; the new contractors and postal codes are kept.
    auto& list = qz::core::AppDataModule().cdsNotyRejT;
    EXPECT_TRUE(list.Filtered());
    // Skips the 11 characters before the suffix, so the row the list stands on must be an imported
    // document.
    EXPECT_EQ(list.FieldByName("DOWOD").AsString().substr(11), suffix);
    const auto contractors = Keys(year, qz::core::files::Contractors, "SYMBOLKL");
    int added = 0;
    for (const auto& s : contractors)
        if (!contractorsBefore.count(s)) ++added;
    // 34 contractors by their NIPs and the one without symbol and NIP, unless the
    // company already has that default contractor.
    EXPECT_EQ(added, contractorsBefore.count("DOMYSLNY") ? 34 : 35);
    EXPECT_TRUE(contractors.count("DOMYSLNY"));
    EXPECT_TRUE(contractors.count("5011071121"));
    const auto codes = Keys(year, qz::core::files::Postcodes, "KOD");
    for (const char* code : {"31-154", "90-001", "80-830", "43-300", "00-950", "61-814", "50-079", "34-400", "35-959",
                             "20-950", "34-500"})
        EXPECT_TRUE(codes.count(code)) << code;
    EXPECT_GT(codes.size(), codesBefore.size());

    // Scripted before the close, which asks the question.
    messages.Expect(MessageKind::InformationYesNo, "Uwaga !", {}, false);  // no archive copy at the close
    window.close();
}

INSTANTIATE_TEST_SUITE_P(Groups, VatCsvRoad, ::testing::Values(10, 20));

}  // namespace
