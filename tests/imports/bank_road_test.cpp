// The road of a bank statement through the program, offscreen: a bank document of
// group 30 -> "&Import Bank" -> "&Czytaj Bank" -> a statement file -> template ->
// conversion -> export -> tick -> post -> the document closed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <array>
#include <filesystem>
#include <fstream>

#include "DocumentYear.h"
#include "apps/qz100/QzLauncher.h"
#include "companies/Contractors.h"
#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "documents/TODowRRH.h"
#include "imports/TBankImpO.h"
#include "imports/TBankImpObrobHO.h"
#include "platform/data/DataSetModel.h"
#include "platform/db/Table.h"
#include "platform/ui/UiTestSupport.h"
#include "settlements/AnalysisCollect.h"
#include "support/QtApp.h"
#include "support/Roads.h"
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

// A payment from an account no contractor has yet: the contractor the operator
// names in the search by typing its symbol key by key is the one whose payables
// account the line takes and who learns the line's account number. The search
// lists the contractors holding the text in the order of their symbols, so
// 1234563218, named after HURTEX as the VAT invoice import names a contractor it
// makes from a NIP, stands first.
TEST(BankRoad, TheContractorTypedIntoTheSearchIsTheLinesContractor) {
    qz::test::EnsureApplication();
    struct Case {
        const char* typed;
        Qt::Key move;  // the operator's key in the grid between the two Enters (none: Qt::Key_unknown)
        const char* chosen;
    };
    const Case cases[] = {
        {"HURTEX", Qt::Key_unknown, "HURTEX"},
        {"hurtex", Qt::Key_unknown, "HURTEX"},
        // The operator's move from the contractor the typed symbol marked.
        {"HURTEX", Qt::Key_Down, "HURTEXPOL"},
        // Controls: back up to the first row; a part of a symbol takes the first
        // row shown; a text only one contractor holds.
        {"HURTEX", Qt::Key_Up, "1234563218"},
        {"HURT", Qt::Key_unknown, "1234563218"},
        {"KOWAL", Qt::Key_unknown, "KOWAL"},
    };
    const std::string account = "11 1111 1111 1111 1111 1111 1111";
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.typed) + (k.move == Qt::Key_Down ? ", Down" : k.move == Qt::Key_Up ? ", Up" : ""));
        qz::test::DocumentYear y;
        const std::vector<std::array<const char*, 2>> contractors = {{"1234563218", "HURTEX HURTOWNIA SP. Z O.O."},
                                                                     {"HURTEX", "HURTEX SP. J."},
                                                                     {"HURTEXPOL", "HURTEXPOL S.A."},
                                                                     {"KOWAL", "JAN KOWALSKI"}};
        for (const auto& [symbol, name] : contractors)
            y.AddRow(qz::core::files::Contractors, {{"SYMBOLKL", Value(symbol)},
                                                    {"NAZWASKR", Value(name)},
                                                    {"KONTOFIRM", Value("201-" + std::string(symbol))}});
        auto& dm = y.Open();
        const std::string file = (y.root.Path() / "wyciag.csv").string();
        std::ofstream(file, std::ios::binary)
            << "2019-05-15;ZAPLATA FV 7/05;-100,50;11111111111111111111111111;PLN;900\r\n";

        qz::test::SaidMessages said;  // Yes: the contractor stores the line's account
        qz::test::ScriptedDialogs dialogs;
        dialogs.ExpectOpenFile(file);
        dialogs.ExpectForm("qz::companies::TOFirmySzuk", [&](QDialog& d) {
            auto& search = dynamic_cast<qz::companies::TOFirmySzuk&>(d);
            qz::test::ShowActive(search);
            search.edtSzukaj->setFocus(Qt::TabFocusReason);
            QApplication::processEvents();
            qz::test::Type(QString::fromUtf8(k.typed));
            qz::test::Press(Qt::Key_Return);
            EXPECT_EQ(QApplication::focusWidget(), search.cxGrid);
            if (k.move != Qt::Key_unknown) qz::test::Press(k.move);
            qz::test::Press(Qt::Key_Return);  // chooses the row
            EXPECT_EQ(QApplication::focusWidget(), search.ZapiszBtn);
            qz::test::Press(Qt::Key_Return);  // "&Zapisz"
            EXPECT_TRUE(search.Closed());
            return d.result();
        });
        TBankImpObrobHO w(dm);
        ASSERT_TRUE(w.FormCreate());
        w.FormShow();
        w.TemplateChosen(kOtherBanks);
        const int cols[7] = {1, 2, 0, 0, 3, 0, 4};
        for (int i = 0; i < 7; ++i) w.ColumnCombo(i)->setCurrentIndex(cols[i]);
        qz::apps::QzLauncher launcher;
        qz::core::SetLauncher(&launcher);
        w.ConvertButton()->click();
        w.ExportButton()->click();
        qz::core::SetLauncher(nullptr);

        EXPECT_EQ(qz::core::Ctx().CurrentContractorSymbol, k.chosen);
        const auto lines = ReadBankLines(qz::core::Ctx().CompanyDataPath, true);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].wn, "201-" + std::string(k.chosen));
        EXPECT_EQ(lines[0].rachBnk, account);
        qz::db::Table t;
        t.Open(y.year, qz::core::files::Contractors);
        for (const auto& [symbol, name] : contractors) {
            ASSERT_TRUE(t.FindKey({Value(symbol)}));
            EXPECT_EQ(t.FieldByName("PRZELRACH").AsString(), symbol == std::string(k.chosen) ? account : "")
                << symbol;
        }
    }
}
