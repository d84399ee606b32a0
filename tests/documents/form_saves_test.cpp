// What the document form leaves in the tables after a save: a document made from a
// clone is in the balances exactly once (after the save, after an edit and after
// its deletion), the invoice register keeps one row per document that follows its
// contractor, empty date editors store the booking date, and an entry typed into
// the grid passes the same checks as the entry editors.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <set>

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include "DocumentYear.h"
#include "core/EditDocument.h"
#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "documents/Clones.h"
#include "documents/Entries.h"
#include "documents/HeaderFields.h"
#include "documents/TODowRRH.h"
#include "platform/data/DataSetModel.h"
#include "platform/db/Table.h"
#include "support/AltLetters.h"
#include "documents/Phrases.h"
#include "platform/ui/FieldEntry.h"
#include "support/QtApp.h"
#include "support/Roads.h"
#include "support/ScriptedUi.h"
#include "support/WheelTurn.h"

using namespace qz::documents;
using qz::db::Table;
using qz::db::Value;
using qz::test::DocumentYear;
using qz::ui::MessageKind;

namespace {

double Debit(const DocumentYear& y, const std::string& symbol) {
    double wn = -1, ma = -1;
    y.StoredBalance(symbol, wn, ma);
    return wn;
}

double Credit(const DocumentYear& y, const std::string& symbol) {
    double wn = -1, ma = -1;
    y.StoredBalance(symbol, wn, ma);
    return ma;
}

// Unposts the register's current document, as the main window's command does
// before a posted document may be edited or deleted.
void Unpost(qz::core::TDM& dm) {
    dm.cdsNotyRejT.Edit();
    dm.cdsNotyRejT.FieldByName("KSIEGN").SetAsInteger(0);
    dm.cdsNotyRejT.Post();
}

// Opens the register's current document in the form (as the edit command does)
// and saves it; `edit` runs on the open form before the save.
void OpenAndSave(qz::core::TDM& dm, const std::function<void(TODowRRH&)>& edit = {}) {
    auto& c = qz::core::Ctx();
    Unpost(dm);
    qz::core::PrepareDocumentOpen(dm.cdsNotyRejT, c);
    c.DocumentGroupCode = qz::core::RegisterGroupOf(c.CurrentDocumentNumber);
    TODowRRH form(dm);
    form.show();
    if (edit) edit(form);
    form.ZapisDowClick();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    c.NewDocument = false;
}

// The year's parameters the form reads when it opens.
void AddParams(DocumentYear& y) {
    Table p;
    p.Open(y.year, qz::core::files::YearParams);
    p.Append();
    p.SetField("ROK", Value("2019"));
    p.SetField("STVAT22", Value(23.0));
    p.Post();
}

}  // namespace

TEST(FormSaves, DocumentFromACloneIsInTheBalancesOnce) {
    qz::test::EnsureApplication();
    DocumentYear y;
    // The cloned document 40-01-00003-INN: one posted entry 100/130 of 50.00.
    AddParams(y);
    y.AddAccount("100", 50, 0);
    y.AddAccount("130", 0, 50);
    y.AddDocument(3, "40-01-00003-INN", "2019-01-10", 1);
    y.AddEntries({{1, "40-01-00003-INN", "100", "130", 50.0}}, "2019-01-10");
    {
        Table k;
        k.Open(y.year, qz::core::files::CloneRegister);
        k.Append();
        k.SetField("NRLP", Value(std::int64_t(3)));
        k.SetField("DOWOD", Value(std::string("40-01-00003-INN")));
        k.SetField("DATAD", Value(std::string("2019-01-10")));
        k.SetField("SUMAD", Value(50.0));
        k.SetField("TEKST", Value(std::string("Wpłata")));
        k.Post();
    }
    auto& c = qz::core::Ctx();
    c.CurrentMonth = 5;
    c.CurrentMonthText = "05";
    c.NextDocumentLp = 3;
    c.DocumentCount = 3;
    c.LastEntryId = 1;
    c.CostSettlementAccount = "000";
    qz::test::ScriptedMessages messages;
    auto& dm = y.Open("40-01-00003-INN");
    dm.cdsKlonNotyRejT.First();

    messages.AnswerYes(MessageKind::WarningYesNo);
    ASSERT_EQ(NewDocumentFromClone(dm, c, [] { return CloneConfirmation{true, true}; }), CloneOutcome::Made);
    const std::string made = c.CurrentDocumentNumber;
    ASSERT_EQ(made, "40-05-00004-INN");
    OpenAndSave(dm);
    EXPECT_EQ(y.StoredHeaderField(made, "KSIEGN").AsInt(), 1);
    EXPECT_EQ(y.StoredEntryCount(made), 1);
    EXPECT_EQ(Debit(y, "100"), 100);
    EXPECT_EQ(Credit(y, "130"), 100);

    // Opened and saved again without changes: still once.
    ASSERT_TRUE(dm.cdsNotyRejT.Locate("DOWOD", {Value(made)}));
    OpenAndSave(dm);
    EXPECT_EQ(Debit(y, "100"), 100);
    EXPECT_EQ(Credit(y, "130"), 100);

    // Its entry emptied, then the document deleted: the clone's amount is gone.
    ASSERT_TRUE(dm.cdsNotyRejT.Locate("DOWOD", {Value(made)}));
    messages.AnswerYes(MessageKind::InformationYesNo);
    messages.ExpectContaining(MessageKind::WarningOk, "Brak zapisów księgowych.");
    messages.ExpectContaining(MessageKind::WarningOk, "Brak zapisów księgowych.");
    OpenAndSave(dm, [](TODowRRH& form) { form.KasujBtnClick(); });
    EXPECT_EQ(Debit(y, "100"), 50);
    EXPECT_EQ(Credit(y, "130"), 50);
    ASSERT_TRUE(dm.cdsNotyRejT.Locate("DOWOD", {Value(made)}));
    Unpost(dm);
    messages.AnswerYes(MessageKind::WarningYesNo);
    c.DeleteConfirmed = false;
    EXPECT_EQ(qz::core::DeleteDocumentCommand(dm, c, {}), qz::core::DeleteOutcome::Deleted);
    EXPECT_TRUE(y.StoredHeaderField(made, "DOWOD").IsNull());
    EXPECT_EQ(Debit(y, "100"), 50);
    EXPECT_EQ(Credit(y, "130"), 50);
}

namespace {

const std::string Purchase = "20-05-00002";

// A purchase of group 20 opened as new, beside a saved purchase 20-05-00001 whose
// invoice row (DOST1, "FV 1") is where the invoice register's cursor stands.
void PreparePurchase(DocumentYear& y) {
    AddParams(y);
    y.AddAccount("402", 0, 0);
    y.AddAccount("201", 0, 0);
    y.AddAccount("200", 0, 0);
    y.AddAccount("200-05", 0, 0);
    y.AddAccount("223", 0, 0);
    y.AddContractor("DOST1");
    y.AddDocument(1, "20-05-00001", "2019-05-02", 1);
    y.AddDocument(2, Purchase, "2019-05-15");
    y.SetRegisterType(Purchase, "2");
    {
        Table f;
        f.Open(y.year, qz::core::files::InvoiceLinks);
        f.Append();
        f.SetField("Dowod", Value("20-05-00001"));
        f.SetField("DataD", Value("2019-05-02"));
        f.SetField("Symbolkl", Value("DOST1"));
        f.SetField("Faktura", Value("FV 1"));
        f.Post();
    }
    y.AddEntries({{1, Purchase, "", "", 0.0}}, "2019-05-15");
    auto& c = qz::core::Ctx();
    c.CurrentDocumentNumber = Purchase;
    c.DocumentGroupCode = 20;
    c.DocumentDate = "2019-05-15";
    c.DocumentVatDate = "2019-05-15";
    c.DocumentPaymentDate = "2019-05-29";
    c.EditMode = true;
    c.NewDocument = true;
    c.LastEntryId = 1;
    c.CostSettlementAccount = "000";
    c.CurrentContractorSymbol = "";
    c.ReceivablesAccount = "200";
    c.PayablesAccount = "201";
}

// The register's invoice rows as "Dowod:Symbolkl:Faktura", in key order.
std::vector<std::string> StoredInvoiceRows(const DocumentYear& y) {
    Table f;
    f.Open(y.year, qz::core::files::InvoiceLinks);
    std::vector<std::string> rows;
    f.ForEachRow([&](const std::vector<Value>& r) {
        rows.push_back(r[0].AsString() + ":" + r[2].AsString() + ":" + r[3].AsString());
    });
    return rows;
}

// The edit command's own invoice row of the opened document, then the register's
// cursor back on the other document's row.
qz::core::TDM& OpenPurchase(DocumentYear& y) {
    auto& dm = y.Open(Purchase);
    auto& f = dm.cdsFakt_kontrahT;
    f.Append();
    f.FieldByName("Dowod").SetAsString(Purchase);
    f.FieldByName("DataD").SetAsString("2019-05-15");
    f.Post();
    f.Locate("Dowod", {Value("20-05-00001")});
    return dm;
}

}  // namespace

TEST(FormSaves, InvoiceTypedBeforeTheContractorKeepsItsOwnRow) {
    qz::test::EnsureApplication();
    DocumentYear y;
    PreparePurchase(y);
    auto& dm = OpenPurchase(y);
    qz::test::ScriptedMessages messages;
    TODowRRH form(dm);
    form.show();
    form.cxDBDFAKTZ->setText("FV 9");
    form.cxDBDFAKTZExit();
    form.edtSymbKl->setText("DOST1");
    form.edtSymbKlExit();
    form.edtSlowka->setText("Zakup");
    form.cxDBNetto22->setText("100,00");
    form.cxDBVat22->setText("23,00");
    auto& m = *form.EntriesModel();
    ASSERT_TRUE(m.setData(m.index(0, 1), QString("402")));
    ASSERT_TRUE(m.setData(m.index(0, 2), QString("201")));
    ASSERT_TRUE(m.setData(m.index(0, 3), 100.0));
    form.NowyZapisClick();
    ASSERT_TRUE(m.setData(m.index(1, 1), QString("223")));
    ASSERT_TRUE(m.setData(m.index(1, 2), QString("201")));
    ASSERT_TRUE(m.setData(m.index(1, 3), 23.0));
    form.ZapisDowClick();
    ASSERT_EQ(form.result(), QDialog::Accepted);

    EXPECT_EQ(StoredInvoiceRows(y), (std::vector<std::string>{"20-05-00001:DOST1:FV 1", Purchase + ":DOST1:FV 9"}));
    EXPECT_EQ(y.StoredHeaderField(Purchase, "KSIEGN").AsInt(), 1);
    // The next document with the same contractor and invoice is caught.
    EXPECT_TRUE(FindOtherInvoice(dm.cdsFakt_kontrahT, "DOST1", "FV 9", "20-05-00003").found);
}

TEST(FormSaves, EmptyDateEditorsStoreTheBookingDate) {
    qz::test::EnsureApplication();
    DocumentYear y;
    PreparePurchase(y);
    auto& dm = OpenPurchase(y);
    qz::test::ScriptedMessages messages;
    TODowRRH form(dm);
    form.show();
    form.cxData2->clear();
    form.cxData3->clear();
    form.edtSymbKl->setText("DOST1");
    form.edtSymbKlExit();
    form.cxDBDFAKTZ->setText("FV 10");
    form.cxDBDFAKTZExit();
    auto& m = *form.EntriesModel();
    ASSERT_TRUE(m.setData(m.index(0, 1), QString("402")));
    ASSERT_TRUE(m.setData(m.index(0, 2), QString("201")));
    ASSERT_TRUE(m.setData(m.index(0, 3), 100.0));
    messages.ExpectContaining(MessageKind::WarningOk, "N I E P O P R A W N E");  // no VAT columns typed
    form.ZapisDowClick();
    ASSERT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(y.StoredHeaderField(Purchase, "DATAR").AsString(), "2019-05-15");
    EXPECT_EQ(y.StoredHeaderField(Purchase, "DATAZ").AsString(), "2019-05-15");
}

TEST(FormSaves, EntryTypedIntoTheGridPassesTheEditorsChecks) {
    qz::test::EnsureApplication();
    DocumentYear y;
    PreparePurchase(y);
    y.AddEntries({{2, Purchase, "402", "201", 10.0}}, "2019-05-15");
    {
        Table n;
        n.Open(y.year, qz::core::files::Entries);
        ASSERT_TRUE(n.Locate("IDNOTY", {Value(std::int64_t(2))}));
        n.Edit();
        n.SetField("NRTRANS", Value(std::int64_t(7)));
        n.Post();
    }
    auto& dm = OpenPurchase(y);
    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
    TODowRRH form(dm);
    form.show();
    form.edtSymbKl->setText("DOST1");
    form.edtSymbKlExit();
    form.cxDBDFAKTZ->setText("FV 11");
    form.cxDBDFAKTZExit();
    auto& m = *form.EntriesModel();
    ASSERT_EQ(m.rowCount(), 2);

    // The settlement transaction keeps its accounts and its amount.
    messages.Expect(MessageKind::WarningOk, "Uwaga !");
    EXPECT_FALSE(m.setData(m.index(1, 3), QString("12.345")));
    messages.Expect(MessageKind::WarningOk, "Uwaga !");
    EXPECT_FALSE(m.setData(m.index(1, 1), QString("100")));

    // A third decimal and letters are refused; the entry keeps its amount.
    ASSERT_TRUE(m.setData(m.index(0, 1), QString("402")));
    messages.Expect(MessageKind::WarningOk, "UWAGA BŁĄD!");
    EXPECT_FALSE(m.setData(m.index(0, 3), QString("12,345")));
    messages.Expect(MessageKind::WarningOk, "UWAGA BŁĄD!", "Błędna kwota: 12abc");
    EXPECT_FALSE(m.setData(m.index(0, 3), QString("12abc")));
    EXPECT_TRUE(m.setData(m.index(0, 3), QString("12,34")));

    // The side rule: a receivables account on the debit side of a purchase is emptied.
    messages.ExpectContaining(MessageKind::InformationOk, "Transakcja ZAKUPU.");
    EXPECT_TRUE(m.setData(m.index(0, 1), QString("200-05")));
    EXPECT_EQ(m.data(m.index(0, 1), Qt::EditRole).toString(), "");

    // A missing account opens the chart; left without a pick, the side stays as it was.
    ASSERT_TRUE(m.setData(m.index(0, 1), QString("402")));
    bool chartShown = false;
    dialogs.ExpectForm("qz::documents::TKontaHO", [&](QDialog&) {
        chartShown = true;
        return 0;
    });
    EXPECT_TRUE(m.setData(m.index(0, 2), QString("99999")));
    EXPECT_TRUE(chartShown);
    EXPECT_TRUE(qz::core::Ctx().DataEventsEnabled);
    ASSERT_TRUE(m.setData(m.index(0, 2), QString("201")));

    messages.ExpectContaining(MessageKind::WarningOk, "N I E P O P R A W N E");  // no VAT columns typed
    form.ZapisDowClick();
    ASSERT_EQ(form.result(), QDialog::Accepted);
    Table n;
    n.Open(y.year, qz::core::files::Entries);
    std::vector<std::string> got;
    for (n.First(); !n.Eof(); n.Next())
        if (n.FieldByName("DOWOD").AsString() == Purchase)
            got.push_back(n.FieldByName("KONTO1").AsString() + "/" + n.FieldByName("KONTO2").AsString() + ":" +
                          Value(n.FieldByName("KWOTA").AsDouble()).AsString() + ":" + n.FieldByName("NRTRANS").AsString());
    EXPECT_EQ(got, (std::vector<std::string>{"402/201:12.34:", "402/201:10:7"}));
    double wn = 0, ma = 0;
    EXPECT_FALSE(y.StoredBalance("99999", wn, ma));
}

TEST(FormRules, AmountsAndOtherTransactionFields) {
    EXPECT_EQ(ParseTypedAmount("1 000,50"), 1000.5);
    EXPECT_EQ(ParseTypedAmount("-12.3"), -12.3);
    EXPECT_FALSE(ParseTypedAmount(""));
    EXPECT_FALSE(ParseTypedAmount("12a"));
    EXPECT_FALSE(ParseTypedAmount("abc"));
    EXPECT_FALSE(AmountCharacterAllowed("a"));
    EXPECT_TRUE(AmountCharacterAllowed(","));
    struct Case {
        int group;
        const char* type;
        bool net, vat;
    } cases[] = {{10, "000", false, false}, {10, "ZVP", true, false}, {10, "WNT", true, true},
                 {10, "WTT", true, true},   {13, "WTT", true, false}, {10, "SPIN", false, true},
                 {10, "WNPS", false, true}, {10, "XYZ", false, false}};
    for (const auto& k : cases) {
        const OtherTransactionFields f = OtherTransactionFieldsOf(k.group, k.type);
        EXPECT_EQ(f.net, k.net) << k.group << " " << k.type;
        EXPECT_EQ(f.vat, k.vat) << k.group << " " << k.type;
    }
}

TEST(FormSaves, OtherTransactionsOfASaleAreCheckedAndGetTheirVat) {
    qz::test::EnsureApplication();
    for (const char* type : {"WNT", "SPIN"}) {
        SCOPED_TRACE(type);
        DocumentYear y;
        AddParams(y);
        const std::string sale = "10-05-00001";
        y.AddDocument(1, sale, "2019-05-15");
        {
            Table r;
            r.Open(y.year, qz::core::files::Register);
            r.Locate("DOWOD", {Value(sale)});
            r.Edit();
            r.SetField("DSTRANSPOZ", Value(std::string(type)));
            r.Post();
        }
        y.AddEntries({{1, sale, "", "", 0.0}}, "2019-05-15");
        auto& c = qz::core::Ctx();
        c.CurrentDocumentNumber = sale;
        c.DocumentGroupCode = 10;
        c.DocumentDate = "2019-05-15";
        c.EditMode = true;
        c.NewDocument = true;
        auto& dm = y.Open(sale);
        qz::test::ScriptedMessages messages;
        TODowRRH form(dm);
        form.show();
        const bool wnt = std::string(type) == "WNT";
        EXPECT_EQ(form.cxDBSpozosN->isVisible(), wnt);
        EXPECT_TRUE(form.cxDBSpozosV->isVisible());
        if (!wnt) continue;
        form.cxDBSpozosN->setText("100,005");
        messages.Expect(MessageKind::WarningOk, "UWAGA BŁĄD!");
        form.cxDBSpozosNExit();
        EXPECT_TRUE(form.HeaderRejected);
        form.cxDBSpozosN->setText("100,05");
        form.cxDBSpozosNExit();
        EXPECT_DOUBLE_EQ(dm.cdsNotyRejT.FieldByName("DSPOZOSN").AsFloat(), 100.05);
        EXPECT_DOUBLE_EQ(dm.cdsNotyRejT.FieldByName("DSPOZOSV").AsFloat(), 23.01);
        EXPECT_EQ(form.cxDBSpozosV->text().toStdString(), "23,01");
        // A pasted text with letters is refused and said, never read as 0.
        form.cxEKWOTA->setText("7a");
        messages.Expect(MessageKind::WarningOk, "UWAGA BŁĄD!", "Błędna kwota: 7a");
        EXPECT_FALSE(form.cxEKWOTAExit());
        // An amount no table holds to the grosz is refused naming the field; the
        // largest one the program takes is kept.
        messages.ExpectContaining(MessageKind::WarningOk, "Kwota w polu Kwota : 10 000 000 000 000,00 jest zbyt duża.");
        form.cxEKWOTA->setText("10 000 000 000 000");
        EXPECT_FALSE(form.cxEKWOTAExit());
    }
}

// A sale stored with a type other than "000" and its amounts in the domestic
// columns (as a sale opened with its group's type could be stored) keeps no
// domestic amount once it is opened for editing and saved: the amounts move to
// the other transactions by the type box's rule. A posted one, shown read-only,
// and a domestic sale are stored as they were.
TEST(FormSaves, StoredSaleOfAnotherTypeKeepsNoDomesticAmount) {
    qz::test::EnsureApplication();
    const struct {
        const char* name;
        const char* type;
        int ksiegn;
        double outsideNetBefore;
        double net22, vat22, outsideNet, outsideVat;  // stored after the save
    } cases[] = {
        {"WNT with its amounts at 23 %", "WNT", 0, 0, 0, 0, 1000, 230},
        {"WDT whose net was typed in the other transactions too", "WDT", 0, 800, 0, 0, 800, 0},
        {"control: the WNT sale posted, shown read-only", "WNT", 1, 0, 1000, 230, 0, 0},
        {"control: a domestic sale", "000", 0, 0, 1000, 230, 0, 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        DocumentYear y;
        AddParams(y);
        const std::string sale = "14-05-00001-TEU";
        y.AddDocument(1, sale, "2019-05-15", k.ksiegn);
        {
            Table r;
            r.Open(y.year, qz::core::files::Register);
            r.Locate("DOWOD", {Value(sale)});
            r.Edit();
            r.SetField("DSTRANSPOZ", Value(std::string(k.type)));
            r.SetField("D1NETTO22", Value(1000.0));
            r.SetField("D1VAT22", Value(230.0));
            r.SetField("DSPOZOSN", Value(k.outsideNetBefore));
            r.SetField("DSPOZOSV", Value(0.0));
            r.Post();
        }
        y.AddEntries({{1, sale, "", "", 0.0}}, "2019-05-15");
        auto& c = qz::core::Ctx();
        c.NewDocument = false;
        auto& dm = y.Open(sale);
        qz::core::PrepareDocumentOpen(dm.cdsNotyRejT, c);
        c.DocumentGroupCode = 14;
        qz::test::SaidMessages boxes;
        {
            TODowRRH form(dm);
            form.show();
            form.ZapisDowClick();
        }
        auto stored = [&](const char* field) { return y.StoredHeaderField(sale, field).AsDouble(); };
        EXPECT_EQ(stored("D1NETTO22"), k.net22);
        EXPECT_EQ(stored("D1VAT22"), k.vat22);
        EXPECT_EQ(stored("DSPOZOSN"), k.outsideNet);
        EXPECT_EQ(stored("DSPOZOSV"), k.outsideVat);
    }
}

TEST(FormSaves, JournalPickerStandsOnTheDocumentsJournalAndAChoiceIsStored) {
    qz::test::EnsureApplication();
    DocumentYear y;
    PreparePurchase(y);
    {
        Table j;
        j.Open(y.year, qz::core::files::Journals);
        for (auto [n, name] : {std::pair{1, "Główny"}, std::pair{2, "Kasa"}, std::pair{3, "Bank"}}) {
            j.Append();
            j.SetField("Numer", Value(std::int64_t(n)));
            j.SetField("Nazwadz", Value(std::string(name)));
            j.Post();
        }
        Table r;
        r.Open(y.year, qz::core::files::Register);
        r.Locate("DOWOD", {Value(Purchase)});
        r.Edit();
        r.SetField("TRANSR", Value(std::int64_t(2)));
        r.Post();
    }
    qz::core::Ctx().NewDocument = false;
    auto& dm = OpenPurchase(y);
    qz::test::ScriptedMessages messages;
    TODowRRH form(dm);
    form.show();
    EXPECT_TRUE(form.LayDziennik->isVisible());
    EXPECT_EQ(form.cxDziennik->currentText().toStdString(), "2 Kasa");
    // A wheel turn over the pickers that have not the keyboard chooses nothing.
    const QString purchaseVat = form.cxTypZak->currentText();
    for (QComboBox* picker : {form.cxDziennik, form.cxTypZak})
        for (int notches : {1, -1, -1}) qz::test::TurnWheel(picker, notches);
    EXPECT_EQ(form.cxDziennik->currentText().toStdString(), "2 Kasa");
    EXPECT_EQ(form.cxTypZak->currentText(), purchaseVat);
    form.cxDziennik->setCurrentIndex(2);
    emit form.cxDziennik->activated(2);
    form.edtSymbKl->setText("DOST1");
    form.edtSymbKlExit();
    form.cxDBDFAKTZ->setText("FV 12");
    form.cxDBDFAKTZExit();
    messages.ExpectContaining(MessageKind::WarningOk, "Brak zapisów księgowych.");
    messages.ExpectContaining(MessageKind::WarningOk, "Brak zapisów księgowych.");
    form.ZapisDowClick();
    ASSERT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(y.StoredHeaderField(Purchase, "TRANSR").AsInt(), 3);
}

TEST(FormSaves, PhrasesLearnedAtTheCloseAndEntryDescriptions) {
    qz::test::EnsureApplication();
    DocumentYear y;
    PreparePurchase(y);
    auto& dm = OpenPurchase(y);
    qz::test::ScriptedMessages messages;
    TODowRRH form(dm);
    form.show();
    form.edtSymbKl->setText("DOST1");
    form.edtSymbKlExit();
    form.cxDBDFAKTZ->setText("FV 13");
    form.cxDBDFAKTZExit();
    form.edtSlowka->setText("Zakup materiałów, biurowych");
    auto& m = *form.EntriesModel();
    ASSERT_TRUE(m.setData(m.index(0, 1), QString("402")));
    ASSERT_TRUE(m.setData(m.index(0, 2), QString("201")));
    ASSERT_TRUE(m.setData(m.index(0, 3), 100.0));

    // The entry description editor shows the entry's text and writes it back.
    form.CBWinienEnter();
    ASSERT_TRUE(form.edtSlowka2->isVisible());
    // ...under its own caption, which names its limit.
    ASSERT_TRUE(form.LabSlowka2);
    EXPECT_TRUE(form.LabSlowka2->isVisible());
    EXPECT_EQ(form.LabSlowka2->text().toStdString(), "Opis pozycji dekretu ( max 80 znaków )");
    EXPECT_EQ(form.LabSlowka2->buddy(), form.edtSlowka2);
    form.edtSlowka2->setText("Papier ksero");
    form.edtSlowka2Exit();
    EXPECT_EQ(dm.cdsNotyT.FieldByName("OPIS").AsString(), "Papier ksero");
    // "Dodaj": one trailing blank dropped; a second copy in other letters is not added.
    form.AddPhraseToList("Papier ksero ");
    form.AddPhraseToList("PAPIER KSERO");
    form.AddPhraseToList("Toner  ");
    // A new entry repeats the last entry's description.
    form.NowyZapisClick();
    ASSERT_EQ(m.rowCount(), 2);
    EXPECT_EQ(m.data(m.index(1, 4), Qt::EditRole).toString().toStdString(), "Papier ksero");
    ASSERT_TRUE(m.setData(m.index(1, 1), QString("223")));
    ASSERT_TRUE(m.setData(m.index(1, 2), QString("201")));
    ASSERT_TRUE(m.setData(m.index(1, 3), 23.0));
    form.cxDBNetto22->setText("100,00");
    form.cxDBVat22->setText("23,00");
    form.ZapisDowClick();
    ASSERT_EQ(form.result(), QDialog::Accepted);

    Table d;
    d.Open(y.year, qz::core::files::Phrases);
    std::vector<std::string> phrases;
    d.ForEachRow([&](const std::vector<Value>& r) { phrases.push_back(r[0].AsString()); });
    std::sort(phrases.begin(), phrases.end());
    EXPECT_EQ(phrases, (std::vector<std::string>{"Papier ksero", "biurowych", "materiałów"}));
}

// A description typed into the entry's editor is stored by a save from the
// keyboard (Alt+Z), which leaves the editor without its losing the focus.
TEST(FormSaves, AnEntryDescriptionStillBeingTypedIsStoredByTheSave) {
    qz::test::EnsureApplication();
    DocumentYear y;
    PreparePurchase(y);
    auto& dm = OpenPurchase(y);
    qz::test::ScriptedMessages messages;
    TODowRRH form(dm);
    form.show();
    form.edtSymbKl->setText("DOST1");
    form.edtSymbKlExit();
    form.cxDBDFAKTZ->setText("FV 14");
    form.cxDBDFAKTZExit();
    auto& m = *form.EntriesModel();
    ASSERT_TRUE(m.setData(m.index(0, 1), QString("402")));
    ASSERT_TRUE(m.setData(m.index(0, 2), QString("201")));
    ASSERT_TRUE(m.setData(m.index(0, 3), 100.0));
    form.cxDBNetto22->setText("100,00");
    form.CBWinienEnter();
    ASSERT_TRUE(form.edtSlowka2->isVisible());
    form.edtSlowka2->setText("Papier ksero");
    form.ZapisDowClick();
    ASSERT_EQ(form.result(), QDialog::Accepted);
    Table t;
    t.Open(y.year, qz::core::files::Entries);
    std::vector<std::string> texts;
    for (t.First(); !t.Eof(); t.Next())
        if (t.FieldByName("DOWOD").AsString() == Purchase) texts.push_back(t.FieldByName("OPIS").AsString());
    EXPECT_EQ(texts, std::vector<std::string>{"Papier ksero"});
}

TEST(FormSaves, HintsAndTheNetCaptionOfTheCode) {
    qz::test::EnsureApplication();
    DocumentYear y;
    PreparePurchase(y);
    const std::string fuel = "22-05-00003";
    y.AddDocument(3, fuel, "2019-05-15");
    y.SetRegisterType(fuel, "1");
    y.AddEntries({{5, fuel, "", "", 0.0}}, "2019-05-15");
    auto& c = qz::core::Ctx();
    c.CurrentDocumentNumber = fuel;
    c.DocumentGroupCode = 22;
    auto& dm = y.Open(fuel);
    qz::test::ScriptedMessages messages;
    TODowRRH form(dm);
    form.show();
    auto* grid = qobject_cast<QGridLayout*>(form.LayGrVat->layout());
    ASSERT_NE(grid, nullptr);
    auto* net = qobject_cast<QLabel*>(grid->itemAtPosition(0, 1)->widget());
    ASSERT_NE(net, nullptr);
    EXPECT_EQ(net->text().toStdString(), "Netto 50% * współcz.");
    EXPECT_EQ(form.cxMaskEdit1->toolTip().toStdString(), "Data księgowania dokumentu. Wpisz datę (dzień) księgi.");
    EXPECT_EQ(form.cxData3->toolTip().toStdString(), "Data płatności. <BACKSPACE> - ustawi datę wg. daty księgi");
    EXPECT_EQ(form.cxDBDFAKTZ->toolTip().toStdString(), "Numer faktury zakupu/sprzedaży");
    EXPECT_EQ(form.cxDziennik->toolTip().toStdString(), "Lista dzienników-patrz ustawienia programu");
}

// --- Saves started by a key, by Escape or by the window's close ------------------------------

namespace {

// Records every box and answers Yes to the questions: the roads of one case are
// compared by what they said as well as by what they stored.
using SaidMessages = qz::test::SaidMessages;

}  // namespace

// Qt marks the events the window system delivers as spontaneous; a press made so
// gives the focus as the mouse gives it.
class QSpontaneKeyEvent {
public:
    static void setSpontaneous(QEvent* e) { e->setSpontaneous(); }
};

namespace {

void Settle() { QCoreApplication::processEvents(); }

// Qt presses a button reached by its letter from outside a field for a moment first.
void SettleAfterPress() {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 200) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Types `text` over the whole of what the field holds, after moving into it.
void TypeInto(QWidget* field, const QString& text) {
    field->setFocus(Qt::TabFocusReason);
    Settle();
    QWidget* at = QApplication::focusWidget();
    if (auto* edit = qobject_cast<QLineEdit*>(at)) edit->selectAll();
    for (QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(at, &press);
    }
}

enum class Way { AltZ, Click, Escape, Close };

const char* WayName(Way w) {
    switch (w) {
        case Way::AltZ: return "Alt+Z";
        case Way::Click: return "click";
        case Way::Escape: return "Escape";
        case Way::Close: return "window close";
    }
    return "?";
}

void Save(TODowRRH& form, Way way) {
    static ulong stamp = 1000;
    QWidget* at = QApplication::focusWidget();
    switch (way) {
        case Way::AltZ:
            qt_sendShortcutOverrideEvent(at, ++stamp, Qt::Key_Z, Qt::AltModifier, "z", false, 1);
            SettleAfterPress();
            break;
        case Way::Click: {
            const QPoint middle = form.ZapisDow->rect().center();
            const QPoint global = form.ZapisDow->mapToGlobal(middle);
            QMouseEvent press(QEvent::MouseButtonPress, middle, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QSpontaneKeyEvent::setSpontaneous(&press);
            qApp->notify(form.ZapisDow, &press);   // as the window system delivers it
            QMouseEvent release(QEvent::MouseButtonRelease, middle, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QSpontaneKeyEvent::setSpontaneous(&release);
            qApp->notify(form.ZapisDow, &release);
            break;
        }
        case Way::Escape: {
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(at, &esc);
            break;
        }
        case Way::Close: form.close(); break;
    }
    Settle();
}

// The stored entries of the purchase as "KONTO1/KONTO2:KWOTA:OPIS", in LP order.
std::vector<std::string> StoredEntries(const DocumentYear& y) {
    Table n;
    n.Open(y.year, qz::core::files::Entries);
    std::vector<std::pair<std::int64_t, std::string>> rows;
    for (n.First(); !n.Eof(); n.Next())
        if (n.FieldByName("DOWOD").AsString() == Purchase)
            rows.emplace_back(n.FieldByName("LP").AsInt(),
                              n.FieldByName("KONTO1").AsString() + "/" + n.FieldByName("KONTO2").AsString() + ":" +
                                  Value(n.FieldByName("KWOTA").AsDouble()).AsString() + ":" +
                                  n.FieldByName("OPIS").AsString());
    std::sort(rows.begin(), rows.end());
    std::vector<std::string> out;
    for (auto& r : rows) out.push_back(r.second);
    return out;
}

// A purchase with the entries 402/201-01 100,00 and 223/201-01 23,00 and its VAT,
// open in the form with the keyboard in it; the first entry is the current one.
struct OpenPurchaseForm {
    DocumentYear y;
    SaidMessages messages;
    qz::core::TDM* dm = nullptr;
    std::unique_ptr<TODowRRH> form;
    OpenPurchaseForm() {
        PreparePurchase(y);
        for (const char* a : {"401", "201-01", "201-02"}) y.AddAccount(a, 0, 0);
        dm = &OpenPurchase(y);
        form = std::make_unique<TODowRRH>(*dm);
        TODowRRH& f = *form;
        f.show();
        f.activateWindow();
        Settle();
        f.edtSlowka->setText("Zakup");
        qz::core::Ctx().DocumentText = "Zakup";
        f.edtSymbKl->setText("DOST1");
        f.edtSymbKlExit();
        f.cxDBDFAKTZ->setText("FV 20");
        f.cxDBDFAKTZExit();
        f.cxDBNetto22->setText("100,00");
        f.cxDBVat22->setText("23,00");
        auto& m = *f.EntriesModel();
        m.setData(m.index(0, 1), QString("402"));
        m.setData(m.index(0, 2), QString("201-01"));
        m.setData(m.index(0, 3), 100.0);
        f.NowyZapisClick();
        m.setData(m.index(1, 1), QString("223"));
        m.setData(m.index(1, 2), QString("201-01"));
        m.setData(m.index(1, 3), 23.0);
        // The grid moves its current row, so that the entries follow it.
        f.cxGridNoty->setCurrentIndex(m.index(1, 1));
        f.cxGridNoty->setCurrentIndex(m.index(0, 1));
        f.cxGridNoty->setFocus();
        Settle();
        messages.said.clear();
    }
};

// What one road left: the form still open or not, the stored entries and day, the boxes.
struct Outcome {
    bool open = false;
    std::vector<std::string> entries;
    std::string day;
    std::vector<std::string> said;
};

}  // namespace

// A value retyped in a field, then the save by each road: Alt+Z, the close box and
// a click store what the field shows, through the field's own exit, alike; Escape
// neither closes the form nor stores anything, and the typed value stays shown.
TEST(FormSaves, EveryRoadOfTheSaveTakesTheFocusedEditorAsAClickDoes) {
    qz::test::EnsureApplication();
    struct Case {
        const char* field;
        std::function<QWidget*(TODowRRH&)> enter;  // opens the field, returns where to type
        const char* typed;
        std::vector<std::string> stored;  // the entries after the save
        const char* day;
    };
    const std::vector<std::string> before = {"402/201-01:100:Zakup", "223/201-01:23:Zakup"};
    const std::vector<Case> cases = {
        {"WN account", [](TODowRRH& f) { return f.CBWinien; }, "401",
         {"401/201-01:100:Zakup", "223/201-01:23:Zakup"}, "2019-05-15"},
        {"MA account", [](TODowRRH& f) { return f.CBMa; }, "201-02",
         {"402/201-02:100:Zakup", "223/201-01:23:Zakup"}, "2019-05-15"},
        {"amount", [](TODowRRH& f) { return f.cxEKWOTA; }, "150",
         {"402/201-01:150:Zakup", "223/201-01:23:Zakup"}, "2019-05-15"},
        {"amount cell of the grid, its editor open",
         [](TODowRRH& f) -> QWidget* {
             const QModelIndex cell = f.EntriesModel()->index(0, 3);
             f.cxGridNoty->setFocus();
             f.cxGridNoty->setCurrentIndex(cell);
             f.cxGridNoty->edit(cell);
             Settle();
             return QApplication::focusWidget();
         },
         "150", {"402/201-01:150:Zakup", "223/201-01:23:Zakup"}, "2019-05-15"},
        {"booking day", [](TODowRRH& f) { return f.cxMaskEdit1; }, "20", before, "2019-05-20"},
    };
    for (const Case& c : cases) {
        std::optional<Outcome> byClick;
        for (Way way : {Way::Click, Way::AltZ, Way::Close, Way::Escape}) {
            SCOPED_TRACE(std::string(c.field) + " by " + WayName(way));
            OpenPurchaseForm p;
            TODowRRH& f = *p.form;
            QWidget* field = c.enter(f);
            ASSERT_TRUE(field);
            const bool cell = f.cxGridNoty->isAncestorOf(field);   // the cell's editor ends with its edit
            TypeInto(field, QString::fromUtf8(c.typed));
            Save(f, way);
            Outcome o{f.isVisible(), StoredEntries(p.y), p.y.StoredHeaderField(Purchase, "DATAD").AsString(),
                      p.messages.said};
            if (way == Way::Escape) {
                EXPECT_TRUE(o.open) << "Escape does not close the form";
                EXPECT_EQ(p.y.StoredEntryCount(Purchase), 1) << "nor store anything";
                if (cell)   // the cell's own Escape takes its text back
                    EXPECT_EQ(f.EntriesModel()->data(f.EntriesModel()->index(0, 3), Qt::EditRole).toDouble(), 100.0);
                else
                    EXPECT_EQ(static_cast<QLineEdit*>(field)->text().toStdString(), c.typed);
                continue;
            }
            EXPECT_FALSE(o.open);
            EXPECT_EQ(o.entries, c.stored);
            EXPECT_EQ(o.day, c.day);
            if (!byClick) byClick = o;
            else EXPECT_EQ(o.said, byClick->said) << "a key says what the click says";
        }
    }
}

// A text cell of the entry grid typed past the length of its field stops at that
// length: the cell's editor shows what the save stores (an account of the chart
// that is 20 characters long, typed with one more; a description of 80).
TEST(FormSaves, AnEntryCellTakesNoMoreThanItsFieldHolds) {
    qz::test::EnsureApplication();
    const std::string account = "201-KOWALSKIJANUSZ-1";
    const std::string description = "ZAKUP MATERIALOW BIUROWYCH WEDLUG FAKTURY FV 12/2019 Z DOSTAWA DO SIEDZIBY FIRMY";
    struct Case {
        const char* cell;
        int column;
        std::string typed, shown;
        std::vector<std::string> stored;
    };
    const Case cases[] = {
        {"MA account", 2, account + "2", account, {"402/" + account + ":100:Zakup", "223/201-01:23:Zakup"}},
        {"description", 4, description + " W KRAKOWIE", description.substr(0, 80),
         {"402/201-01:100:" + description.substr(0, 80), "223/201-01:23:Zakup"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        OpenPurchaseForm p;
        TODowRRH& f = *p.form;
        auto& chart = p.dm->cdsKontaT;
        chart.Append();
        chart.FieldByName("SYMBOL").SetAsString(account);
        chart.Post();
        const QModelIndex cell = f.EntriesModel()->index(0, c.column);
        f.cxGridNoty->setFocus();
        f.cxGridNoty->setCurrentIndex(cell);
        f.cxGridNoty->edit(cell);
        Settle();
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_TRUE(editor && f.cxGridNoty->isAncestorOf(editor));
        TypeInto(editor, QString::fromStdString(c.typed));
        EXPECT_EQ(editor->text().toStdString(), c.shown);
        Save(f, Way::Click);
        EXPECT_FALSE(f.isVisible());
        EXPECT_EQ(StoredEntries(p.y), c.stored);
    }
}

// An amount the field refuses, saved by a key or by the close: the field's own
// refusal is said once, nothing is stored and the keyboard stays on the field.
TEST(FormSaves, ARefusedValueStopsTheSaveOnItsField) {
    qz::test::EnsureApplication();
    for (Way way : {Way::AltZ, Way::Close}) {
        SCOPED_TRACE(WayName(way));
        OpenPurchaseForm p;
        TODowRRH& f = *p.form;
        TypeInto(f.cxEKWOTA, "12,345");
        Save(f, way);
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(p.y.StoredEntryCount(Purchase), 1);
        ASSERT_EQ(p.messages.said.size(), 1u);
        EXPECT_EQ(p.messages.said[0].rfind("UWAGA BŁĄD! / ", 0), 0u) << p.messages.said[0];
        EXPECT_EQ(QApplication::focusWidget(), f.cxEKWOTA);
        EXPECT_EQ(f.cxEKWOTA->text().toStdString(), "12,345");
    }
}

// Each entry keeps its own description through the save: the description editor
// writes only into the entry it was filled for, and only what was typed there.
TEST(FormSaves, EachEntryKeepsItsOwnDescription) {
    qz::test::EnsureApplication();
    struct Case {
        const char* what;
        std::function<void(TODowRRH&, qz::core::TDM&)> act;
        std::vector<std::string> stored;
    };
    auto describe = [](TODowRRH& f, int row, const char* text) {
        f.cxGridNoty->setCurrentIndex(f.EntriesModel()->index(row, 1));
        f.CBWinien->setFocus(Qt::TabFocusReason);   // entering an account shows the description editor
        Settle();
        TypeInto(f.edtSlowka2, QString::fromUtf8(text));
        f.cxGridNoty->setFocus();
        Settle();
    };
    const std::vector<Case> cases = {
        {"one in the editor, the other in the grid",
         [&](TODowRRH& f, qz::core::TDM&) {
             describe(f, 0, "Papier ksero");
             auto& m = *f.EntriesModel();
             f.cxGridNoty->setCurrentIndex(m.index(1, 4));
             m.setData(m.index(1, 4), QString("Toner"));
         },
         {"402/201-01:100:Papier ksero", "223/201-01:23:Toner"}},
        {"both in the editor, then back to the first",
         [&](TODowRRH& f, qz::core::TDM&) {
             describe(f, 0, "Papier ksero");
             describe(f, 1, "Toner");
             f.cxGridNoty->setCurrentIndex(f.EntriesModel()->index(0, 1));
         },
         {"402/201-01:100:Papier ksero", "223/201-01:23:Toner"}},
        {"lines posted into the document under the editor",
         [&](TODowRRH& f, qz::core::TDM& dm) {
             describe(f, 0, "Zakup");
             // As the posting of an import list writes them: the first entry
             // rewritten, one appended and current.
             auto& en = dm.cdsNotyT;
             en.First();
             en.Edit();
             en.FieldByName("OPIS").SetAsString("PRZELEW A");
             en.Post();
             en.Last();
             en.Edit();
             en.FieldByName("OPIS").SetAsString("PRZELEW B");
             en.Post();
         },
         {"402/201-01:100:PRZELEW A", "223/201-01:23:PRZELEW B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenPurchaseForm p;
        c.act(*p.form, *p.dm);
        Save(*p.form, Way::AltZ);
        EXPECT_FALSE(p.form->isVisible());
        EXPECT_EQ(StoredEntries(p.y), c.stored);
    }
}

// "&Usuń" throws the entry away with the amount its editor or its grid cell
// refuses, by Alt+U and by a click alike, whether the question is answered where
// the keyboard stays or in a box that takes it (as on the screen, where the open
// cell is left when the box comes up). The cell is opened as the operator opens
// it: by typing over the current cell, or by F2 / a double click. No check of the
// amount is said, the question is the only box, and the save stores the other
// entry as it was. Each case is judged on its own, whatever the others did.
TEST(FormSaves, UsunThrowsTheEntryAwayWithTheAmountItsEditorRefuses) {
    qz::test::EnsureApplication();
    qz::ui::InstallCommandGate(*qApp);
    const auto typeAtKeyboard = [](const QString& text) {
        for (QChar ch : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(QApplication::focusWidget(), &press);
            Settle();
        }
    };
    struct Case {
        const char* field;
        std::function<void(TODowRRH&, const QString&)> type;
    };
    const std::vector<Case> cases = {
        {"amount editor", [](TODowRRH& f, const QString& text) { TypeInto(f.cxEKWOTA, text); }},
        {"amount cell typed over",
         [&](TODowRRH& f, const QString& text) {
             f.cxGridNoty->setFocus(Qt::MouseFocusReason);
             f.cxGridNoty->setCurrentIndex(f.EntriesModel()->index(0, 3));
             Settle();
             typeAtKeyboard(text);   // the first key opens the cell's editor
         }},
        {"amount cell opened by F2",
         [](TODowRRH& f, const QString& text) {
             const QModelIndex cell = f.EntriesModel()->index(0, 3);
             f.cxGridNoty->setFocus();
             f.cxGridNoty->setCurrentIndex(cell);
             f.cxGridNoty->edit(cell);
             Settle();
             TypeInto(QApplication::focusWidget(), text);
         }},
    };
    const std::vector<std::string> question = {std::string("Informacja ! / ") + qz::documents::kDeleteEntryQuestion};
    for (const Case& c : cases) {
        for (const char* text : {"12,345"}) {
            for (bool click : {false, true}) {
                for (bool box : {false, true}) {
                    SCOPED_TRACE(std::string(c.field) + " " + text + (click ? " by a click" : " by Alt+U") +
                                 (box ? ", a box that takes the keyboard" : ""));
                    OpenPurchaseForm p;
                    p.messages.takesKeyboard = box;
                    TODowRRH& f = *p.form;
                    c.type(f, QString::fromUtf8(text));
                    auto* typedIn = qobject_cast<QLineEdit*>(QApplication::focusWidget());
                    if (!typedIn) {
                        ADD_FAILURE() << "no editor holds the typed text";
                        continue;
                    }
                    EXPECT_EQ(typedIn->text().toStdString(), text);
                    if (click) qz::test::ClickAsTheMouseDoes(f.KasujBtn);
                    else qz::test::PressAltLetter(Qt::Key_U, "u");
                    EXPECT_EQ(p.messages.said, question);
                    EXPECT_TRUE(f.isVisible());
                    Save(f, Way::Click);
                    EXPECT_FALSE(f.isVisible());
                    EXPECT_EQ(StoredEntries(p.y), std::vector<std::string>{"223/201-01:23:Zakup"});
                }
            }
        }
    }
}

// With an amount the editor refuses typed for the second entry, whatever would
// take the grid to the first entry (a click on it, the same with the refusal in
// a box that takes the keyboard, the wheel over the grid, "&Nowy zapis") leaves
// the grid's current row and its selection on the entry the editors show, the
// typed amount kept in its editor. "&Usuń" then, by Alt+U or by a click,
// deletes that entry, and the save stores the first one as it was.
TEST(FormSaves, ARefusedMoveLeavesTheGridOnTheEntryInHand) {
    qz::test::EnsureApplication();
    qz::ui::InstallCommandGate(*qApp);
    struct Road {
        const char* what;
        std::function<void(TODowRRH&)> move;
        bool refusalSaid;
        bool box = false;        // the refusal said in a box that takes the keyboard
        bool backLater = false;  // and gives it back once the click is over
    };
    auto clickFirst = [](TODowRRH& f) { qz::test::ClickCellAsTheMouseDoes(f.cxGridNoty, f.EntriesModel()->index(0, 2)); };
    const std::vector<Road> roads = {
        {"a click on the first entry", clickFirst, true},
        {"a click on the first entry, the refusal in a box", clickFirst, true, true},
        {"a click on the first entry, the keyboard back after the box", clickFirst, true, true, true},
        {"the wheel over the grid", [](TODowRRH& f) { qz::test::TurnWheel(f.cxGridNoty->viewport(), 1); }, false},
        {"a click on Nowy zapis", [](TODowRRH& f) { qz::test::ClickAsTheMouseDoes(f.NowyZapis); }, true},
    };
    const std::string question = std::string("Informacja ! / ") + qz::documents::kDeleteEntryQuestion;
    for (const Road& road : roads) {
        for (bool click : {false, true}) {
            SCOPED_TRACE(std::string(road.what) + (click ? ", Usuń by a click" : ", Usuń by Alt+U"));
            OpenPurchaseForm p;
            p.messages.takesKeyboard = road.box;
            p.messages.keyboardBackLater = road.backLater;
            TODowRRH& f = *p.form;
            f.cxGridNoty->setCurrentIndex(f.EntriesModel()->index(1, 1));
            Settle();
            TypeInto(f.cxEKWOTA, "12,345");
            road.move(f);
            Settle();
            EXPECT_EQ(QApplication::focusWidget(), f.cxEKWOTA);
            EXPECT_EQ(p.messages.said.size(), road.refusalSaid ? 1u : 0u);
            if (road.refusalSaid && !p.messages.said.empty()) {
                EXPECT_EQ(p.messages.said[0].rfind("UWAGA BŁĄD! / Sprawdź wprowadzoną kwotę", 0), 0u);
            }
            EXPECT_EQ(f.EntriesModel()->rowCount(), 2);
            EXPECT_EQ(f.cxGridNoty->currentIndex().row(), 1) << "the grid marks the entry in hand";
            EXPECT_EQ(qz::test::SelectedRows(f.cxGridNoty), std::set<int>{1}) << "and selects it alone";
            EXPECT_EQ(f.CBWinien->text().toStdString(), "223");
            EXPECT_EQ(f.cxEKWOTA->text().toStdString(), "12,345");
            p.messages.said.clear();
            if (click) qz::test::ClickAsTheMouseDoes(f.KasujBtn);
            else qz::test::PressAltLetter(Qt::Key_U, "u");
            EXPECT_EQ(p.messages.said, std::vector<std::string>{question});
            EXPECT_EQ(f.cxGridNoty->currentIndex().row(), 0);
            Save(f, Way::Click);
            EXPECT_FALSE(f.isVisible());
            EXPECT_EQ(StoredEntries(p.y), std::vector<std::string>{"402/201-01:100:Zakup"});
        }
    }
}
// A new entry, added by a click on "&Nowy zapis" or by Alt+N, is marked in the
// grid as it is shown in the editors: "&Usuń" then deletes it and no other.
TEST(FormSaves, ANewEntryIsTheOneTheGridMarks) {
    qz::test::EnsureApplication();
    qz::ui::InstallCommandGate(*qApp);
    for (bool click : {false, true}) {
        SCOPED_TRACE(click ? "by a click" : "by Alt+N");
        OpenPurchaseForm p;
        TODowRRH& f = *p.form;
        TypeInto(f.CBWinien, "401");
        if (click) qz::test::ClickAsTheMouseDoes(f.NowyZapis);
        else qz::test::PressAltLetter(Qt::Key_N, "n");
        ASSERT_EQ(f.EntriesModel()->rowCount(), 3);
        EXPECT_EQ(f.cxGridNoty->currentIndex().row(), 2);
        EXPECT_EQ(qz::test::SelectedRows(f.cxGridNoty), std::set<int>{2});
        EXPECT_EQ(QApplication::focusWidget(), f.CBWinien);
        qz::test::ClickAsTheMouseDoes(f.KasujBtn);
        Save(f, Way::Click);
        EXPECT_FALSE(f.isVisible());
        EXPECT_EQ(StoredEntries(p.y), (std::vector<std::string>{"401/201-01:100:Zakup", "223/201-01:23:Zakup"}));
    }
}

// Whatever moves the entries grid's current row moves its mark with it: each
// move with Ctrl held (Ctrl+End, Ctrl+Home, Ctrl+Down, Ctrl+Up) and a click on a
// column's header leave one row marked, the entry the editors show, and "&Usuń"
// (by Alt+U and by a click) deletes that entry and no other.
TEST(FormSaves, TheGridMarksTheEntryItsCommandsActOn) {
    qz::test::EnsureApplication();
    qz::ui::InstallCommandGate(*qApp);
    const std::string first = "402/201-01:100:Zakup", second = "223/201-01:23:Zakup";
    struct Road {
        const char* what;
        int from;  // the entry the grid stands on first
        std::function<void(TODowRRH&)> move;
        int to;    // the entry it stands on after
    };
    const auto ctrl = [](int key) {
        return [key](TODowRRH& f) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier);
            QApplication::sendEvent(f.cxGridNoty, &press);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::ControlModifier);
            QApplication::sendEvent(f.cxGridNoty, &release);
        };
    };
    const std::vector<Road> roads = {
        {"Ctrl+End", 0, ctrl(Qt::Key_End), 1},
        {"Ctrl+Home", 1, ctrl(Qt::Key_Home), 0},
        {"Ctrl+Down", 0, ctrl(Qt::Key_Down), 1},
        {"Ctrl+Up", 1, ctrl(Qt::Key_Up), 0},
        {"a click on a column's header", 1,
         [](TODowRRH& f) {
             QHeaderView* header = f.cxGridNoty->horizontalHeader();
             qz::test::ClickAsTheMouseDoes(header->viewport(),
                                           QPoint(header->sectionViewportPosition(2) + 5, header->height() / 2));
         },
         1},
    };
    const std::string question = std::string("Informacja ! / ") + qz::documents::kDeleteEntryQuestion;
    for (const Road& road : roads) {
        for (bool click : {false, true}) {
            SCOPED_TRACE(std::string(road.what) + (click ? ", Usuń by a click" : ", Usuń by Alt+U"));
            OpenPurchaseForm p;
            TODowRRH& f = *p.form;
            f.cxGridNoty->setCurrentIndex(f.EntriesModel()->index(road.from, 1));
            f.cxGridNoty->setFocus();
            Settle();
            road.move(f);
            Settle();
            EXPECT_EQ(f.cxGridNoty->currentIndex().row(), road.to);
            EXPECT_EQ(qz::test::SelectedRows(f.cxGridNoty), std::set<int>{road.to}) << "one row marked, the current one";
            EXPECT_EQ(f.CBWinien->text().toStdString(), road.to == 0 ? "402" : "223") << "the editors show it";
            if (click) {
                qz::test::ClickAsTheMouseDoes(f.KasujBtn);
            } else {
                qz::test::PressAltLetter(Qt::Key_U, "u");
                SettleAfterPress();
            }
            EXPECT_EQ(p.messages.said, std::vector<std::string>{question});
            EXPECT_EQ(f.cxGridNoty->currentIndex().row(), 0);
            EXPECT_EQ(qz::test::SelectedRows(f.cxGridNoty), std::set<int>{0}) << "the entry left is marked";
            Save(f, Way::Click);
            EXPECT_FALSE(f.isVisible());
            EXPECT_EQ(StoredEntries(p.y), std::vector<std::string>{road.to == 0 ? second : first});
        }
    }
}
