// The road of a bank statement through the program, offscreen: a bank document of
// group 30 -> "&Import Bank" -> "&Czytaj Bank" -> a statement file -> template ->
// conversion -> export -> tick -> post -> the document closed.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <filesystem>

#include "DocumentYear.h"
#include "apps/qz100/QzLauncher.h"
#include "companies/Contractors.h"
#include "core/WorkingContext.h"
#include "documents/TODowRRH.h"
#include "imports/TBankImpO.h"
#include "imports/TBankImpObrobHO.h"
#include "platform/data/DataSetModel.h"
#include "platform/db/Table.h"
#include "settlements/AnalysisCollect.h"
#include "support/QtApp.h"
#include "support/ScriptedUi.h"

using namespace qz::imports;
using qz::db::Value;
using qz::ui::MessageKind;

namespace {

const std::string Dowod = "30-05-00001";
const std::string Fixture = std::string(QZ_FIXTURES_DIR) + "/imports/bank_statement_1250.csv";

void Prepare(qz::test::DocumentYear& y, bool stored = true) {
    y.AddAccount("130-", 5000, 0);
    y.AddAccount("201-15", 0, 300);
    y.AddAccount("200-DUP", 400, 0);
    y.AddContractor("KOW");
    y.AddContractor("DUP");
    {
        qz::db::Table p;
        p.Open(y.year, "Paramqz.db");
        p.Append();
        p.SetField("ROK", Value("2019"));
        p.Post();
    }
    if (stored) {
        y.AddDocument(1, Dowod, "2019-05-15");
        y.AddEntries({{1, Dowod, "", "", 0.0}}, "2019-05-15");
    }
    {
        qz::db::Table k;
        k.Open(y.year, "Klienciqz.db");
        ASSERT_TRUE(k.FindKey({Value("KOW")}));
        k.Edit();
        k.SetField("PRZELRACH", Value("12 3456 7890 1234 5678 9012 3456"));
        k.SetField("KONTOFIRM", Value("201-15"));
        k.Post();
        ASSERT_TRUE(k.FindKey({Value("DUP")}));
        k.Edit();
        k.SetField("PRZELRACH", Value("99 0000 0000 0000 0000 0000 0001"));
        k.SetField("NAZWASKR", Value("DUP S.C."));
        k.Post();
    }
    auto& c = qz::core::Ctx();
    c.CurrentDocumentNumber = Dowod;
    c.DocumentGroupCode = 30;
    c.DocumentDate = "2019-05-15";
    c.DocumentVatDate = "2019-05-15";
    c.DocumentPaymentDate = "2019-05-15";
    c.EditMode = true;
    c.NewDocument = true;
    c.LastEntryId = 1;
    c.EntryLineCounter = 1;
}

// The converter as the operator drives it: the header row deleted, "Inne banki"
// with its columns chosen, converted and exported.
int DriveConverter(QDialog& d) {
    auto& w = dynamic_cast<TBankImpObrobHO&>(d);
    EXPECT_EQ(w.SplitRows().size(), 4u);
    EXPECT_EQ(w.SplitRows()[1][1], "ZAPŁATA FV 1/05 ");
    w.DeleteButton()->click();  // the current row: the title joined with the header
    EXPECT_EQ(w.SplitRows().size(), 3u);
    w.TemplateChosen(kOtherBanks);
    const int cols[7] = {1, 2, 0, 0, 3, 0, 4};
    for (int i = 0; i < 7; ++i) w.ColumnCombo(i)->setCurrentIndex(cols[i]);
    w.ConvertButton()->click();
    EXPECT_EQ(w.Staged().size(), 3u);
    EXPECT_TRUE(w.ExportButton()->isEnabled());
    w.ExportButton()->click();
    return QDialog::Rejected;
}

}  // namespace

TEST(BankRoad, StatementIntoTheOpenBankDocument) {
    qz::test::EnsureApplication();
    qz::test::DocumentYear y;
    Prepare(y);
    auto& dm = y.Open(Dowod);
    qz::apps::QzLauncher launcher;
    qz::core::SetLauncher(&launcher);
    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;

    qz::documents::TODowRRH form(dm);
    form.show();
    ASSERT_TRUE(form.LayImportBZ->isEnabled());
    EXPECT_EQ(form.LayImportBZ->text().toStdString(), "&Import Bank");

    messages.ExpectContaining(MessageKind::WarningOk, "Program szuka w pierwszym wierszu")
        .Expect(MessageKind::WarningOk, "Uwaga !", "Usuń zbędne zapisy oraz zapisy odbiegające od schematu.")
        .Expect(MessageKind::WarningYesNo, "Uwaga !", {}, true)                        // delete the header row
        .Expect(MessageKind::WarningYesNo, "Uwaga brak konta ODBIORCA !", {}, true);   // DUP learns 200-DUP
    dialogs.ExpectForm("TBankImpO", [&](QDialog& d) {
        auto& list = dynamic_cast<TBankImpO&>(d);
        EXPECT_FALSE(list.PostButton()->isEnabled());
        list.ReadButton()->click();
        EXPECT_EQ(list.Lines().size(), 3u);
        for (int r : {0, 1}) {
            list.Grid()->selectRow(r);
            list.TickButton()->click();
        }
        list.PostButton()->click();
        EXPECT_EQ(list.Lines().size(), 1u);  // the unticked line waits for the next time
        return d.result();
    });
    dialogs.ExpectOpenFile(Fixture);
    dialogs.ExpectForm("TBankImpObrobHO", DriveConverter);
    // The line of an unknown account is searched; the operator leaves the search by
    // its close box and goes on, so the line keeps the bare receivables prefix.
    dialogs.ExpectForm("qz::companies::TOFirmySzuk", [&](QDialog& d) {
        d.show();
        EXPECT_TRUE(dynamic_cast<qz::companies::TOFirmySzuk&>(d).FocusSymbol("KOW"));
        messages.ExpectContaining(MessageKind::WarningYesNo, "Anulowano wczytywanie.", true);
        d.close();
        return d.result();
    });
    form.ImportBZClick();
    qz::core::SetLauncher(nullptr);

    // The posted lines leave the list with the document's save, not before.
    EXPECT_EQ(ReadBankLines(qz::core::Ctx().CompanyDataPath, true).size(), 3u);

    form.ZapisDowClick();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(y.StoredEntryCount(Dowod), 2);
    const auto waiting = ReadBankLines(qz::core::Ctx().CompanyDataPath, true);
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(waiting[0].opis1, "NIEZNANY ");
    EXPECT_EQ(waiting[0].ma, "200-");
    qz::db::Table n;
    n.Open(y.year, "Notyqz.db");
    ASSERT_TRUE(n.FindKey({Value(1)})) << "the empty first entry keeps its key";
    EXPECT_EQ(n.FieldByName("KONTO1").AsString(), "201-15");
    EXPECT_EQ(n.FieldByName("KONTO2").AsString(), "130-");
    EXPECT_DOUBLE_EQ(n.FieldByName("KWOTA").AsDouble(), 100.5);
    ASSERT_TRUE(n.FindKey({Value(2)}));
    EXPECT_EQ(n.FieldByName("KONTO2").AsString(), "200-DUP");
    EXPECT_EQ(n.FieldByName("LP").AsInt(), 2);

    double wn = 0, ma = 0;
    ASSERT_TRUE(y.StoredBalance("201-15", wn, ma));
    EXPECT_DOUBLE_EQ(wn, 100.5);
    ASSERT_TRUE(y.StoredBalance("200-DUP", wn, ma));
    EXPECT_DOUBLE_EQ(ma, 250);
    qz::db::Table k;
    k.Open(y.year, "Klienciqz.db");
    ASSERT_TRUE(k.FindKey({Value("DUP")}));
    EXPECT_EQ(k.FieldByName("KONTODBIO").AsString(), "200-DUP");

    // The filled first entry kept its key: the statement opened again, an entry
    // edited and saved again reaches the table.
    auto& c = qz::core::Ctx();
    c.EditMode = true;
    c.NewDocument = false;
    c.DocumentDate = "2019-05-15";
    {
        qz::documents::TODowRRH again(dm);
        again.show();
        ASSERT_TRUE(dm.cdsNotyT.Locate("IDNOTY", {Value(1)}));
        dm.cdsNotyT.Edit();
        dm.cdsNotyT.FieldByName("KWOTA").SetAsFloat(100.75);
        dm.cdsNotyT.Post();
        again.ZapisDowClick();
        EXPECT_EQ(again.result(), QDialog::Accepted);
    }
    ASSERT_TRUE(n.FindKey({Value(1)}));
    EXPECT_DOUBLE_EQ(n.FieldByName("KWOTA").AsDouble(), 100.75);
    ASSERT_TRUE(y.StoredBalance("201-15", wn, ma));
    EXPECT_DOUBLE_EQ(wn, 100.75);
}

// A new bank document: the statement imported into its empty first entry, the
// booking day changed, the imported entries edited, saved. The header, the
// entries and the balances are stored together and the trial balance holds the
// statement on both sides.
TEST(BankRoad, AStatementRedatedAndEditedIsSavedWholeIntoTheTrialBalance) {
    qz::test::EnsureApplication();
    qz::test::DocumentYear y;
    Prepare(y, false);
    y.AddAccount("130-01", 0, 0);
    auto& dm = y.Open();
    auto& c = qz::core::Ctx();
    // The new-document command: the header and the empty first entry, in the datasets.
    auto& r = dm.cdsNotyRejT;
    r.Append();
    r.FieldByName("NRLP").SetAsInteger(1);
    r.FieldByName("DOWOD").SetAsString(Dowod);
    r.FieldByName("DATAD").SetAsString("2019-05-15");
    r.FieldByName("SUMAD").SetAsFloat(0);
    r.FieldByName("NRLPDATA").SetAsInteger(1);
    r.FieldByName("KSIEGN").SetAsInteger(0);
    r.FieldByName("TRANSR").SetAsInteger(0);
    r.Post();
    c.LastEntryId = 1;
    auto& e = dm.cdsNotyT;
    e.Append();
    e.FieldByName("IDNOTY").SetAsInteger(1);
    e.FieldByName("DOWOD").SetAsString(Dowod);
    e.FieldByName("DATA").SetAsString("2019-05-15");
    e.FieldByName("LP").SetAsInteger(1);
    e.FieldByName("KWOTA").SetAsFloat(0);
    e.Post();
    c.DataYearText = "2019";

    qz::apps::QzLauncher launcher;
    qz::core::SetLauncher(&launcher);
    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
    qz::documents::TODowRRH form(dm);
    form.show();
    messages.ExpectContaining(MessageKind::WarningOk, "Program szuka w pierwszym wierszu")
        .Expect(MessageKind::WarningOk, "Uwaga !", "Usuń zbędne zapisy oraz zapisy odbiegające od schematu.")
        .Expect(MessageKind::WarningYesNo, "Uwaga !", {}, true)
        .Expect(MessageKind::WarningYesNo, "Uwaga brak konta ODBIORCA !", {}, true);
    dialogs.ExpectForm("TBankImpO", [&](QDialog& d) {
        auto& list = dynamic_cast<TBankImpO&>(d);
        list.ReadButton()->click();
        for (int row : {0, 1}) {
            list.Grid()->selectRow(row);
            list.TickButton()->click();
        }
        list.PostButton()->click();
        return d.result();
    });
    dialogs.ExpectOpenFile(Fixture);
    dialogs.ExpectForm("TBankImpObrobHO", DriveConverter);
    dialogs.ExpectForm("qz::companies::TOFirmySzuk", [&](QDialog& d) {
        d.show();
        messages.ExpectContaining(MessageKind::WarningYesNo, "Anulowano wczytywanie.", true);
        d.close();
        return d.result();
    });
    form.ImportBZClick();
    qz::core::SetLauncher(nullptr);
    ASSERT_EQ(e.RecordCount(), 2);

    // The booking day changed, then the bank side of each entry made analytic.
    form.cxMaskEdit1->setText("20");
    form.cxMaskEdit1Exit();
    EXPECT_EQ(c.DocumentDate, "2019-05-20");
    auto& m = *form.EntriesModel();
    for (int row = 0; row < 2; ++row) {
        for (int col : {1, 2}) {
            if (m.data(m.index(row, col), Qt::EditRole).toString() == "130-") {
                ASSERT_TRUE(m.setData(m.index(row, col), QString("130-01")));
            }
        }
    }
    form.ZapisDowClick();
    EXPECT_EQ(form.result(), QDialog::Accepted);

    EXPECT_EQ(y.StoredHeaderField(Dowod, "DATAD").AsString(), "2019-05-20");
    EXPECT_DOUBLE_EQ(y.StoredHeaderField(Dowod, "SUMAD").AsDouble(), 350.5);
    EXPECT_EQ(y.StoredEntryCount(Dowod), 2);
    qz::db::Table n;
    n.Open(y.year, "Notyqz.db");
    for (n.First(); !n.Eof(); n.Next()) {
        EXPECT_EQ(n.FieldByName("DATA").AsString(), "2019-05-20");
        EXPECT_NE(n.FieldByName("KONTO1").AsString(), "130-");
        EXPECT_NE(n.FieldByName("KONTO2").AsString(), "130-");
    }
    double wn = 0, ma = 0;
    ASSERT_TRUE(y.StoredBalance("130-01", wn, ma));
    EXPECT_DOUBLE_EQ(ma - wn, 100.5 - 250);

    // The trial balance of May: the statement read with its header, both sides equal.
    c.DateFrom = "2019-05-01";
    c.DateTo = "2019-05-31";
    c.CurrentMonth = 5;
    c.OpeningBalanceDate = "2019-01-01";
    c.FiscalYearStartDate = "2019-01-01";
    c.FiscalYearFirstMonth = 1;
    c.FiscalYearIsCalendarYear = true;
    qz::settlements::CollectRequest req;
    req.savedFrom = c.DateFrom;
    req.savedTo = c.DateTo;
    const qz::settlements::Collection col = qz::settlements::CollectEntries(req, c);
    EXPECT_DOUBLE_EQ(col.debitTotal.Value(), 350.5);
    EXPECT_DOUBLE_EQ(col.creditTotal.Value(), 350.5);
}
