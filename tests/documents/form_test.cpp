// The document form driven offscreen: a new purchase document of group 20 is
// entered and closed; it is posted, its register row and entries are stored and
// the balances moved by exactly its amounts. A refused header keeps the form open.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <vector>

#include "DocumentYear.h"
#include "core/WorkingContext.h"
#include "documents/TODowRRH.h"
#include "platform/data/DataSetModel.h"
#include "platform/db/Table.h"
#include "platform/ui/WindowFit.h"
#include "support/QtApp.h"
#include "support/ScriptedUi.h"

using namespace qz::documents;
using qz::db::Value;
using qz::test::DocumentYear;
using qz::ui::MessageKind;

namespace {

const std::string Dowod = "20-05-00001";

// A year with the chart, a supplier, the year's parameters and a new purchase
// document as the new-document command leaves it: the header and one empty entry.
void Prepare(DocumentYear& y) {
    y.AddAccount("402", 500, 0);
    y.AddAccount("223", 100, 0);
    y.AddAccount("201", 0, 300);
    y.AddContractor("DOST1");
    y.AddParameters();
    y.AddDocument(1, Dowod, "2019-05-15");
    y.SetRegisterType(Dowod, "2");
    y.AddEntries({{1, Dowod, "", "", 0.0}}, "2019-05-15");
    auto& c = qz::core::Ctx();
    c.CurrentDocumentNumber = Dowod;
    c.DocumentGroupCode = 20;
    c.DocumentDate = "2019-05-15";
    c.DocumentVatDate = "2019-05-15";
    c.DocumentPaymentDate = "2019-05-29";
    c.EditMode = true;
    c.NewDocument = true;
    c.LastEntryId = 1;
    c.SelectedTemplateNumber = 7;
    c.CostSettlementAccount = "000";
    c.CurrentContractorSymbol = "";
}

void SetEntry(qz::data::DataSetModel& m, int row, const char* k1, const char* k2, double kwota) {
    ASSERT_TRUE(m.setData(m.index(row, 1), QString(k1)));
    ASSERT_TRUE(m.setData(m.index(row, 2), QString(k2)));
    ASSERT_TRUE(m.setData(m.index(row, 3), kwota));
}

TEST(DocumentForm, NewPurchaseOfGroup20IsPostedAndMovesTheBalances) {
    qz::test::EnsureApplication();
    DocumentYear y;
    Prepare(y);
    auto& dm = y.Open(Dowod);
    qz::test::ScriptedMessages messages;
    TODowRRH form(dm);
    form.show();
    EXPECT_EQ(form.windowTitle().toStdString(),
              "Dowód rejestru VAT : 20 ZAKUPY za m-c MAJ     dla firmy : FIRMA - Firma testowa");
    EXPECT_EQ(form.LabNabSprz->text().toStdString(), "&4 Sprzedawca");
    EXPECT_TRUE(form.ScrollZak->isVisible());
    EXPECT_FALSE(form.ScrollSprz->isVisible());
    EXPECT_TRUE(qz::db::Table::Exists(y.system, "Typ_Zakupy17.db"));
    EXPECT_EQ(form.cxTypZak->currentText().toStdString(), "2");

    form.edtSymbKl->setText("DOST1");
    form.cxDBDFAKTZ->setText("FV 12/2019");
    form.edtSlowka->setText("Zakup materiałów");
    form.cxDBNetto22->setText("1000,00");
    form.cxDBVat22->setText("230,00");
    auto& model = *form.EntriesModel();
    SetEntry(model, 0, "402", "201", 1000.0);
    form.NowyZapisClick();
    ASSERT_EQ(model.rowCount(), 2);
    SetEntry(model, 1, "223", "201", 230.0);

    form.ZapisDowClick();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_FALSE(form.isVisible());

    EXPECT_EQ(y.StoredHeaderField(Dowod, "KSIEGN").AsInt(), 1);
    EXPECT_EQ(y.StoredHeaderField(Dowod, "KSIEG").AsString(), "+");
    EXPECT_DOUBLE_EQ(y.StoredHeaderField(Dowod, "SUMAD").AsDouble(), 1230);
    EXPECT_EQ(y.StoredHeaderField(Dowod, "DSYMBOLKL").AsString(), "DOST1");
    EXPECT_EQ(y.StoredHeaderField(Dowod, "DFAKTZ").AsString(), "FV 12/2019");
    EXPECT_EQ(y.StoredHeaderField(Dowod, "DATAR").AsString(), "2019-05-15");
    EXPECT_EQ(y.StoredHeaderField(Dowod, "DATAZ").AsString(), "2019-05-29");
    EXPECT_EQ(y.StoredHeaderField(Dowod, "TEKST").AsString(), "Zakup materiałów");
    EXPECT_DOUBLE_EQ(y.StoredHeaderField(Dowod, "D1NETTO22").AsDouble(), 1000);
    EXPECT_DOUBLE_EQ(y.StoredHeaderField(Dowod, "DZWYLOPN").AsDouble(), 1000);
    EXPECT_DOUBLE_EQ(y.StoredHeaderField(Dowod, "DZWYLOPV").AsDouble(), 230);
    EXPECT_EQ(y.StoredEntryCount(Dowod), 2);

    double wn = 0, ma = 0;
    ASSERT_TRUE(y.StoredBalance("402", wn, ma));
    EXPECT_EQ(wn, 1500);
    ASSERT_TRUE(y.StoredBalance("223", wn, ma));
    EXPECT_EQ(wn, 330);
    ASSERT_TRUE(y.StoredBalance("201", wn, ma));
    EXPECT_EQ(ma, 1530);
    EXPECT_EQ(wn, 0);

    qz::db::Table k;
    k.Open(y.year, "Klienciqz.db");
    ASSERT_TRUE(k.FindKey({Value("DOST1")}));
    EXPECT_EQ(k.FieldByName("TYPTRANZ").AsInt(), 7);
    EXPECT_EQ(k.FieldByName("OSTDATA").AsString(), "2019-05-15");
}

TEST(DocumentForm, RefusedHeaderKeepsTheFormOpenAndTheBalancesOut) {
    qz::test::EnsureApplication();
    DocumentYear y;
    Prepare(y);
    auto& dm = y.Open(Dowod);
    qz::test::ScriptedMessages messages;
    TODowRRH form(dm);
    form.show();
    form.edtSymbKl->setText("DOST1");
    form.cxDBDFAKTZ->setText("FV 13/2019");
    SetEntry(*form.EntriesModel(), 0, "402", "201", 100.0);
    form.cxData2->setText("2019-04-30");
    messages.ExpectContaining(MessageKind::WarningOk, "Błędna data : 2019-04-30 w polu : DATA ROZLICZENIA VAT");
    form.ZapisDowClick();
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.HeaderRejected);
    EXPECT_EQ(form.cxData2->text().toStdString(), "2019-05-15");
    double wn = 0, ma = 0;
    ASSERT_TRUE(y.StoredBalance("402", wn, ma));
    EXPECT_EQ(wn, 500);

    // Corrected by the booking date the form put back, the next close goes through.
    messages.ExpectContaining(MessageKind::WarningOk, "-Brutto =");  // no register amounts: "?"
    form.ZapisDowClick();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(y.StoredHeaderField(Dowod, "KSIEG").AsString(), "?");
    ASSERT_TRUE(y.StoredBalance("402", wn, ma));
    EXPECT_EQ(wn, 600);
}

// A purchase register of group 23 names the year's VAT deduction ratio in the
// form's caption in the form of every amount on screen, in its 8 characters.
TEST(DocumentForm, Group23CaptionNamesTheDeductionRatioWithADecimalComma) {
    qz::test::EnsureApplication();
    DocumentYear y;
    Prepare(y);
    auto& dm = y.Open(Dowod);
    auto& c = qz::core::Ctx();
    c.DocumentGroupCode = 23;
    c.VatDeductionRatio = 87.5;
    qz::test::ScriptedMessages messages;
    TODowRRH form(dm);
    form.show();
    EXPECT_EQ(form.windowTitle().toStdString(), "Dowód rejestru VAT : 23 ZAKUPY opodatk. i zwoln. wg współcz.    87,50 %  "
                                                "MAJ     dla firmy : FIRMA - Firma testowa");
}

// On a 1366x768 screen the entry editors show their whole values, whatever the
// row around them holds: an account symbol of full length on either side, an
// amount of 14 characters and a description of a usual length. Each editor is
// as wide as its text, and with the cursor at the end of the text its first
// character is still in view (nothing scrolled out).
TEST(DocumentForm, EntryEditorsShowWholeValuesAt1366x768) {
    qz::test::EnsureApplication();
    DocumentYear y;
    Prepare(y);
    auto& dm = y.Open(Dowod);
    qz::test::ScriptedMessages messages;
    TODowRRH form(dm);
    form.show();
    // The placement checks after the show fit the form to the test's own small
    // screen: they are let run first. Then the size it opens at on 1366x768,
    // less the window manager's frame.
    QElapsedTimer placed;
    placed.start();
    while (placed.elapsed() < 500) QApplication::processEvents(QEventLoop::AllEvents, 20);
    form.resize(qz::ui::OpeningSize(&form, QSize(1366 - 8, 768 - 34)));
    QApplication::processEvents();
    ASSERT_LE(form.width(), 1366);
    ASSERT_LE(form.height(), 768);
    form.ShowEntryTextEditor();
    QApplication::processEvents();
    ASSERT_TRUE(form.edtSlowka2->isVisible());

    struct Case {
        QLineEdit* edit;
        QString text;
    };
    const std::vector<Case> cases = {
        {form.CBWinien, "402-01-01"},
        {form.CBWinien, QString::fromUtf8(kFullAccountSymbol)},
        {form.CBMa, "200-HURTEX"},
        {form.CBMa, "201-01-HURTEX-POLSKA"},
        {form.cxEKWOTA, "2 460,00"},
        {form.cxEKWOTA, "1 770,00"},
        {form.cxEKWOTA, "-12 345 678,90"},
        {form.edtSlowka2, QString::fromUtf8("Zakup towarów handlowych wg faktury FV 125/05/2019")},
    };
    for (const Case& c : cases) {
        c.edit->setText(c.text);
        c.edit->setCursorPosition(c.text.size());
        c.edit->repaint();   // the editor places its text as it paints
        const int frame = c.edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, c.edit);
        EXPECT_GE(c.edit->width() - 2 * frame - 4, c.edit->fontMetrics().horizontalAdvance(c.text))
            << c.edit->objectName().toStdString() << " \"" << c.text.toStdString() << "\" in "
            << c.edit->width() << " px";
        EXPECT_EQ(c.edit->cursorPositionAt(QPoint(frame + 3, c.edit->height() / 2)), 0)
            << c.edit->objectName().toStdString() << " scrolls \"" << c.text.toStdString() << "\"";
    }
    // The row stays inside the form.
    for (QLineEdit* e : {form.CBWinien, form.CBMa, form.cxEKWOTA, form.edtSlowka2})
        EXPECT_LE(e->mapTo(&form, QPoint(e->width(), 0)).x(), form.width()) << e->objectName().toStdString();
    // The close of a document left without entries.
    messages.ExpectContaining(MessageKind::WarningOk, "Brak zapisów księgowych");
    messages.ExpectContaining(MessageKind::WarningOk, "D A N E     N I E P O P R A W N E");
    form.reject();
}

}  // namespace
