// What the document form leaves in the tables after a save: a document made from a
// clone is in the balances exactly once (after the save, after an edit and after
// its deletion), the invoice register keeps one row per document that follows its
// contractor, empty date editors store the booking date, and an entry typed into
// the grid passes the same checks as the entry editors.
#include <gtest/gtest.h>

#include <algorithm>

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
#include "support/QtApp.h"
#include "support/ScriptedUi.h"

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
        messages.ExpectContaining(MessageKind::WarningOk, "Kwota w polu Kwota : 10000000000000.00 jest zbyt duża.");
        form.cxEKWOTA->setText("10 000 000 000 000");
        EXPECT_FALSE(form.cxEKWOTAExit());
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
