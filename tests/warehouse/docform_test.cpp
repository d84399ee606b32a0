// The document form offscreen: a receipt of two lines with contractor and
// invoice, then an issue from one of its price layers, re-edited; the line and
// header handlers with their messages.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QComboBox>
#include <QMenu>
#include <QKeyEvent>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QLabel>
#include <QTableWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>

#include "DocFormInput.h"
#include "FieldWidths.h"
#include "support/GridWidths.h"
#include "MagDocsFixture.h"
#include "support/TypedTexts.h"
#include "platform/db/Table.h"
#include "platform/os/Text.h"
#include "platform/ui/FieldEntry.h"
#include "support/EntryRoads.h"
#include "support/Roads.h"
#include "support/RowMarks.h"
#include "support/ContractorMarkRoads.h"
#include "support/ContractorSaveRoads.h"
#include "warehouse/WarehouseTables.h"
#include "platform/ui/MessageBoxKeys.h"
#include "warehouse/MagDocumentStock.h"
#include "warehouse/StockLayers.h"
#include "warehouse/TODowMag.h"
#include "warehouse/WarehouseContractors.h"

using namespace qz::warehouse;
using qz::ui::MessageKind;

namespace {

class MagDocumentForm : public qz::test::MagDocsFixture {
protected:
    void Open() {
        OpenYear();
        auto& c = qz::warehouse::Mag();
        c.DataYearText = "2019";
        c.DateOrderIsYmd = false;
        c.DateSeparator = "-";
        c.CompanyShortName = "Wzór";
    }
    void AddGoods(const std::string& symbol, const char* kind = "1") {
        auto& g = Dm().cdsKontaM;
        g.Append();
        g.FieldByName("SYMBOL").SetAsString(symbol);
        g.FieldByName("NAZWA").SetAsString("Nazwa " + symbol);
        g.FieldByName("STANP").SetAsFloat(0);
        g.FieldByName("STANR").SetAsFloat(0);
        g.FieldByName("VAT").SetAsString("23");
        g.FieldByName("CENA").SetAsFloat(4);
        g.FieldByName("GRTOWUSL").SetAsString(kind);
        g.Post();
        g.ApplyUpdates();
    }
    void AddContractor(const std::string& symbol, const std::string& city, const std::string& kod) {
        auto& k = Dm().cdsKlienciT;
        k.Append();
        k.FieldByName("SYMBOLKL").SetAsString(symbol);
        k.FieldByName("NAZWASKR").SetAsString("Firma " + symbol);
        k.FieldByName("KOD").SetAsString(kod);
        k.FieldByName("MIASTO").SetAsString(city);
        k.FieldByName("ULICA").SetAsString("Długa");
        k.FieldByName("NRDOM").SetAsString("5");
        k.FieldByName("DOPISEK").SetAsString("SPRZEDAŻ");
        k.Post();
        k.ApplyUpdates();
    }
    // A document as the new-document command leaves it: the header and one empty line.
    void StartDocument(const std::string& number, int group, bool fresh = true) {
        if (!Dm().cdsKPRnagT.Locate("DOWOD", {qz::db::Value(number)})) AddHeader(number, "2019-03-10", NextNrlp(), 1, 0);
        ASSERT_TRUE(Dm().cdsKPRnagT.Locate("DOWOD", {qz::db::Value(number)}));
        auto& c = qz::warehouse::Mag();
        c.CurrentDocumentNumber = number;
        c.DocumentGroupCode = group;
        c.DocumentDate = "2019-03-10";
        c.DocumentVatDate = "2019-03-10";
        c.CurrentContractorSymbol = Dm().cdsKPRnagT.FieldByName("DSYMBOLKL").AsString();
        c.EditMode = true;
        c.NewDocument = false;
        if (!fresh) return;
        auto& l = Dm().cdsNotyM;
        nextId_ = std::max(nextId_, qz::warehouse::Mag().LastEntryId) + 1;
        qz::warehouse::Mag().LastEntryId = nextId_;
        l.Append();
        l.FieldByName("IDNOTY").SetAsInteger(nextId_);
        l.FieldByName("DOWOD").SetAsString(number);
        l.FieldByName("LP").SetAsInteger(1);
        l.FieldByName("SYMBTOW").SetAsString("");
        l.FieldByName("ILOSC").SetAsFloat(1);
        l.Post();
    }
    void Enter(TODowMag& f, const char* symbol, const char* price, const char* qty) {
        qz::test::EnterDocumentLine(f, symbol, price, qty);
    }
    void Header(TODowMag& f, const char* contractor, const char* invoice) {
        qz::test::EnterDocumentHeader(f, contractor, invoice);
    }
    double Goods(const std::string& symbol, const char* field) {
        return Dm().cdsKontaM.Lookup("SYMBOL", {qz::db::Value(symbol)}, field).AsDouble();
    }
    double H(const std::string& number, const char* field) {
        return Dm().cdsKPRnagT.Lookup("DOWOD", {qz::db::Value(number)}, field).AsDouble();
    }
    // The saved quantities of a document's lines, by LP.
    std::vector<double> Quantities(const std::string& number) {
        std::vector<std::pair<int, double>> rows;
        auto all = Dm().cdsNotyM.CloneCursor();
        all->SetMasterSource(nullptr, "");
        for (all->First(); !all->Eof(); all->Next())
            if (all->FieldByName("DOWOD").AsString() == number)
                rows.push_back({static_cast<int>(all->FieldByName("LP").AsInteger()), all->FieldByName("ILOSC").AsFloat()});
        std::sort(rows.begin(), rows.end());
        std::vector<double> q;
        for (auto& r : rows) q.push_back(r.second);
        return q;
    }
    // The receipt 20-03-00001-ZKP shown in the document form, and the form's
    // command that opens the contractor register.
    std::unique_ptr<TODowMag> ShowReceipt(QAction*& contractors) {
        StartDocument("20-03-00001-ZKP", 20);
        auto f = std::make_unique<TODowMag>();
        f->show();
        contractors = nullptr;
        for (QAction* a : f->PopupMenu3->actions())
            if (a->text() == "Wczytaj moduł Kontrahenci") contractors = a;
        return f;
    }
    // The document without a contractor, as the register is opened on it.
    void ClearDocumentContractor() {
        auto& h = Dm().cdsKPRnagT;
        h.Edit();
        h.FieldByName("DSYMBOLKL").SetAsString("");
        h.Post();
        qz::warehouse::Mag().DocumentContractorSymbol.clear();
    }
    // Types the community "OSIEDLE" for the contractor edited in the register.
    static void TypeCommunity(qz::shared::TFirmyORAH& reg) {
        auto* community = reg.findChild<QComboBox*>("cxDBLookupComboBox1");
        ASSERT_TRUE(community);
        community->setFocus();
        community->lineEdit()->selectAll();
        qz::test::Type("osiedle");
    }
    int nextId_ = 100;
};

TEST_F(MagDocumentForm, ReceiptThenIssueFromItsLayerThenReEdited) {
    Open();
    qz::test::ScriptedMessages messages;
    AddGoods("TOWAR1");
    AddGoods("TOWAR2");
    AddContractor("KL1", "Kraków", "30-001");
    AddContractor("KL2", "Zakopane", "34-500");
    StartDocument("20-03-00001-ZKP", 20);
    {
        TODowMag f;
        f.show();
        f.BtnSzablClick();
        Enter(f, "towar1", "9,99", "3");
        Enter(f, "TOWAR2", "5", "8");
        EXPECT_EQ(f.GridNoty->model()->rowCount(), 2);
        Header(f, "KL1", "F/1");
        EXPECT_EQ(f.LabNazwa->text(), " Firma KL1");
        EXPECT_EQ(f.edtSlowka->text(), "ZAKUPY") << "the empty description takes the default";
        f.ZapisDowClick();
        EXPECT_TRUE(f.Closed());
    }
    const std::string pz = "20-03-00001-ZKP";
    EXPECT_EQ(H(pz, "KSIEGN"), 1);
    EXPECT_NEAR(H(pz, "SUMAD"), 69.97, 1e-9);
    EXPECT_NEAR(H(pz, "SUMAP"), 69.97, 1e-9);
    EXPECT_NEAR(H(pz, "D1NETTO22"), 69.97, 1e-9);
    EXPECT_NEAR(H(pz, "D1VAT22"), 6.89 + 9.2, 1e-9);
    EXPECT_EQ(Dm().cdsKPRnagT.Lookup("DOWOD", {qz::db::Value(pz)}, "DSYMBOLKL").AsString(), "KL1");
    EXPECT_NEAR(Goods("TOWAR1", "STANP"), 3, 1e-9);
    EXPECT_NEAR(Goods("TOWAR2", "STANP"), 8, 1e-9);
    EXPECT_NEAR(Goods("TOWAR1", "CENA"), 9.99, 1e-9);
    ASSERT_TRUE(RebuildStockLayers());

    // The issue: 7 of a layer of 8 is taken whole, a second line at that price gets 0.
    const std::string wz = "10-03-00001-SPI";
    StartDocument(wz, 10);
    {
        TODowMag f;
        f.show();
        f.BtnSzablClick();
        Enter(f, "TOWAR2", "5", "6");
        // Entering the price: the only layer is line 1's; choosing it anyway, the quantity.
        messages.ExpectContaining(MessageKind::WarningOk, "już wprowadzony w poz.LP= 1");
        messages.ExpectContaining(MessageKind::WarningOk, "już wprowadzony w poz.LP= 1");
        Enter(f, "TOWAR2", "5", "1");
        EXPECT_EQ(Quantities(wz), (std::vector<double>{6, 0}));
        messages.Expect(MessageKind::InformationYesNo, "Informacja !", "", true);
        f.DeleteLine();
        Header(f, "KL2", "S/1");
        EXPECT_EQ(f.edtSlowka->text(), "SPRZEDAŻ");
        f.ZapisDowClick();
        EXPECT_TRUE(f.Closed());
    }
    EXPECT_EQ(H(wz, "KSIEGN"), 1);
    EXPECT_NEAR(H(wz, "SUMAR"), 30, 1e-9);
    EXPECT_NEAR(Goods("TOWAR2", "STANR"), 6, 1e-9);

    // Re-edited: the saved line of 6 (2 left in the layer) keeps its 6; a new line
    // at that price gets 0; once the old line is deleted the new one takes 8.
    ASSERT_TRUE(RebuildStockLayers());
    StartDocument(wz, 10, false);
    {
        TODowMag f;
        f.show();
        EXPECT_NEAR(Goods("TOWAR2", "STANR"), 0, 1e-9) << "taken back while open";
        f.BtnSzablClick();
        messages.ExpectContaining(MessageKind::WarningOk, "już wprowadzony w poz.LP= 1");
        messages.ExpectContaining(MessageKind::WarningOk, "już wprowadzony w poz.LP= 1");
        Enter(f, "TOWAR2", "5", "1");
        EXPECT_EQ(Quantities(wz), (std::vector<double>{6, 0}));
        Dm().cdsNotyM.First();
        messages.Expect(MessageKind::InformationYesNo, "Informacja !", "", true);
        f.DeleteLine();
        Dm().cdsNotyM.First();
        f.ShowLineInEditors();
        f.cxEKWOTAEnter();
        ASSERT_TRUE(f.cxEKWOTAExit());
        f.cxDBIlosc->setText("9");
        messages.Expect(MessageKind::WarningOk, "Uwaga !", "Przekroczenie stanu varororowego.");
        ASSERT_TRUE(f.cxDBIloscExit());
        f.ZapisDowClick();
        EXPECT_TRUE(f.Closed());
    }
    EXPECT_EQ(Quantities(wz), (std::vector<double>{8}));
    EXPECT_NEAR(Goods("TOWAR2", "STANR"), 8, 1e-9);
    EXPECT_NEAR(H(wz, "SUMAR"), 40, 1e-9);
    EXPECT_NEAR(H(wz, "BRUTTO"), 49.2, 1e-9);
}

// Quantities show four decimals in the lines grid and in the goods list, and
// the invoice-number field holds a typical number whole.
TEST_F(MagDocumentForm, QuantitiesShowFourDecimalsAndTheInvoiceNumberFits) {
    Open();
    qz::test::ScriptedMessages messages;
    AddGoods("TOWAR1");
    StartDocument("20-03-00001-ZKP", 20);
    TODowMag f;
    f.show();
    f.BtnSzablClick();
    Enter(f, "TOWAR1", "9,99", "2,5");
    auto shown = [](QTableView* grid, int row, int column) {
        auto* d = qobject_cast<QStyledItemDelegate*>(grid->itemDelegateForColumn(column));
        return d ? d->displayText(grid->model()->index(row, column).data(Qt::EditRole), QLocale()) : QString("?");
    };
    EXPECT_EQ(shown(f.GridNoty, 0, 3), "2,5000");
    EXPECT_EQ(f.GridNoty->model()->index(0, 4).data().toString(), "24,98") << "amounts keep two decimals";
    int row = 0;
    while (row < f.gvKonta->model()->rowCount() && f.gvKonta->model()->index(row, 0).data().toString() != "TOWAR1") ++row;
    ASSERT_LT(row, f.gvKonta->model()->rowCount());
    EXPECT_EQ(shown(f.gvKonta, row, 2), "0,0000");
    EXPECT_EQ(shown(f.gvKonta, row, 3), "0,0000");
    EXPECT_GE(f.cxDBDFAKTZ->width(), f.cxDBDFAKTZ->fontMetrics().horizontalAdvance("FV/2019/12/000123"));
}

TEST_F(MagDocumentForm, LineFieldsRefuseAndCorrect) {
    Open();
    qz::test::ScriptedMessages messages;
    AddGoods("TOWAR1");
    AddGoods("USLUGA", "2");
    StartDocument("20-03-00001-ZKP", 20);
    TODowMag f;
    f.show();
    f.BtnSzablClick();
    // A receipt line takes the catalogue's last price when none is typed.
    f.AddLine();
    f.CBWinien->setText("TOWAR1");
    f.CBWinienExit();
    EXPECT_NEAR(Dm().cdsNotyM.FieldByName("CENA").AsFloat(), 4, 1e-9);
    // Decimals are checked on the value; a price of 10^13 zł or more is refused naming the field,
    // and so is a line whose value, quantity times price, would be such an amount.
    const char* const decimals = "Maksymalna liczba cyfr";
    const char* const value = "Wartość pozycji (ILOŚĆ × CENA) : ";
    struct Case {
        QLineEdit* field;
        const char* text;
        bool ok;
        const char* warning = nullptr;
    } cases[] = {{f.cxEKWOTA, "12,345", false, "Sprawdź wprowadzoną kwotę :          12,345\r"},
                 {f.cxEKWOTA, "12,3401", false, decimals},
                 {f.cxEKWOTA, "10000000000000", false, "Kwota w polu CENA : 10 000 000 000 000,00 jest zbyt duża."},
                 {f.cxEKWOTA, "-10000000000000,00", false, "Kwota w polu CENA : -10 000 000 000 000,00 jest zbyt duża."},
                 {f.cxEKWOTA, "9999999999999,99", true},
                 {f.cxDBIlosc, "2", false, "2,0000 × 9 999 999 999 999,99 jest zbyt duża."},
                 {f.cxDBIlosc, "1", true},
                 {f.cxEKWOTA, "12,34", true},
                 {f.cxDBIlosc, "100000000000", false, "Ilość : 100 000 000 000,0000 jest zbyt duża."},
                 {f.cxDBIlosc, "10000", true},
                 {f.cxEKWOTA, "9999999999999,99", false, value},
                 {f.cxDBIlosc, "1,23456", false, "Sprawdź wprowadzaną kwotę :         1,23456\r"},
                 {f.cxDBIlosc, "1,00004", false, decimals},
                 {f.cxDBIlosc, "1,2345", true}};
    for (const auto& k : cases) {
        k.field->setText(k.text);
        if (k.warning) messages.ExpectContaining(MessageKind::WarningOk, k.warning);
        const bool accepted = k.field == f.cxEKWOTA ? f.cxEKWOTAExit() : f.cxDBIloscExit();
        EXPECT_EQ(accepted, k.ok) << k.text;
    }
    EXPECT_NEAR(Dm().cdsNotyM.FieldByName("CENA").AsFloat(), 12.34, 1e-9);
    EXPECT_NEAR(Dm().cdsNotyM.FieldByName("ILOSC").AsFloat(), 1.2345, 1e-9);
    // A new line repeats the previous line's note.
    f.edtSlowka2->setText("Na budowę");
    f.edtSlowka2Exit();
    f.AddLine();
    EXPECT_EQ(Dm().cdsNotyM.FieldByName("OPIS").AsString(), "Na budowę");
    // Price and quantity without goods.
    messages.Expect(MessageKind::WarningOk, "UWAGA BŁĄD!", "BŁĄD ! \rBrak symbolu towaru/usługi.");
    f.cxEKWOTA->setText("3");
    f.cxEKWOTAExit();
    messages.Expect(MessageKind::WarningOk, "Uwaga !", "Brak symbolu towaru/usługi.");
    f.cxDBIlosc->setText("3");
    f.cxDBIloscExit();
    EXPECT_EQ(Dm().cdsNotyM.FieldByName("ILOSC").AsFloat(), 0);
    messages.Expect(MessageKind::WarningOk, "Uwaga !!! ",
                    "Uzupełnij wymagane dane dla pola: \rFaktura\rKontrahent\r\rDokument nie zostanie zaksięgowany.");
    f.ZapisDowClick();
    EXPECT_TRUE(f.Closed());
}

// The price and the quantity read what is typed by the one reading of typed
// amounts: a text that is not a number is refused at its field with a message, the
// text kept to be corrected and the line holding what it held; an empty field is 0.
TEST_F(MagDocumentForm, TypedPricesAndQuantitiesAreNumbersOrRefused) {
    Open();
    qz::test::ScriptedMessages messages;
    AddGoods("TOWAR1");
    StartDocument("20-03-00001-ZKP", 20);
    TODowMag f;
    f.show();
    f.BtnSzablClick();
    f.AddLine();
    f.CBWinien->setText("TOWAR1");
    f.CBWinienExit();
    auto& l = Dm().cdsNotyM;
    std::vector<qz::test::TypedText> texts = qz::test::TypedTexts();
    texts.push_back({"", 0.0});
    for (QLineEdit* field : {f.cxEKWOTA, f.cxDBIlosc}) {
        const bool price = field == f.cxEKWOTA;
        const char* column = price ? "CENA" : "ILOSC";
        for (const auto& t : texts) {
            SCOPED_TRACE(std::string(column) + " \"" + t.text + "\"");
            const double before = l.FieldByName(column).AsFloat();
            // Quantities are never below zero: that refusal is the quantity's own.
            const bool negativeQuantity = !price && t.number && *t.number < 0;
            field->setText(t.text);
            if (!t.number)
                messages.Expect(MessageKind::WarningOk, "UWAGA BŁĄD!",
                                std::string(price ? "Błędna kwota: " : "Błędna ilość: ") + t.text);
            if (negativeQuantity) messages.ExpectContaining(MessageKind::WarningOk, "Ilość nie może być ujemna");
            const bool accepted = price ? f.cxEKWOTAExit() : f.cxDBIloscExit();
            EXPECT_EQ(accepted, t.number && !negativeQuantity);
            EXPECT_DOUBLE_EQ(l.FieldByName(column).AsFloat(), accepted ? *t.number : before);
            if (!t.number) {
                EXPECT_EQ(field->text().toStdString(), t.text);
            }
        }
    }
}

// A price or a quantity its field refused stops the save while the refused text
// is still in the field, whatever holds the keyboard: the save names the field,
// and the line never reaches the table at a price or quantity nobody typed.
TEST_F(MagDocumentForm, ARefusedPriceOrQuantityStopsTheSave) {
    Open();
    AddGoods("TOWAR1");  // the catalogue's price is 4
    AddContractor("KL1", "Kraków", "30-001");
    const struct {
        const char* number;
        bool price;
        const char* invoice;
    } fields[] = {{"20-03-00001-ZKP", true, "F/1"}, {"20-03-00002-ZKP", false, "F/2"}};
    for (const auto& k : fields) {
        SCOPED_TRACE(k.price ? "price" : "quantity");
        qz::test::ScriptedMessages messages;
        StartDocument(k.number, 20);
        TODowMag f;
        f.show();
        f.BtnSzablClick();
        Header(f, "KL1", k.invoice);
        f.AddLine();
        f.CBWinien->setText("TOWAR1");
        f.CBWinienExit();
        QLineEdit* field = k.price ? f.cxEKWOTA : f.cxDBIlosc;
        if (!k.price) {
            f.cxEKWOTA->setText("5");
            ASSERT_TRUE(f.cxEKWOTAExit());
        }
        field->setText("abc");
        messages.Expect(MessageKind::WarningOk, "UWAGA BŁĄD!", k.price ? "Błędna kwota: abc" : "Błędna ilość: abc");
        EXPECT_FALSE(k.price ? f.cxEKWOTAExit() : f.cxDBIloscExit());
        // The keyboard has gone elsewhere (a click on the button takes it).
        f.GridNoty->setFocus();
        messages.Expect(MessageKind::WarningOk, "UWAGA BŁĄD!",
                        std::string(k.price ? "Błędna kwota: abc" : "Błędna ilość: abc") + "\r\rPole : " +
                            (k.price ? "CENA" : "ILOŚĆ") + "\rDowód nie został zapisany.");
        f.ZapisDowClick();
        ASSERT_FALSE(f.Closed());
        EXPECT_TRUE(messages.Verify());
        qz::db::Table t;
        t.Open(YearFolder(), "Notym.db");
        for (t.First(); !t.Eof(); t.Next())
            EXPECT_NE(t.FieldByName("DOWOD").AsString(), k.number) << "nothing of the document is stored";
        // Corrected, the line is saved as typed.
        field->setText(k.price ? "5" : "2");
        f.ZapisDowClick();
        EXPECT_TRUE(f.Closed());
        const std::vector<double> stored = Quantities(k.number);
        EXPECT_EQ(stored, (std::vector<double>{k.price ? 1.0 : 2.0}));
        EXPECT_DOUBLE_EQ(Dm().cdsNotyM.Lookup("DOWOD", {qz::db::Value(std::string(k.number))}, "CENA").AsDouble(), 5);
    }
}

TEST_F(MagDocumentForm, IssueRefusesUnknownGoodsAndTakesTheFirstLayerPrice) {
    Open();
    qz::test::ScriptedMessages messages;
    AddGoods("TOWAR1");
    AddGoods("USLUGA", "2");
    StartDocument("20-03-00001-ZKP", 20);
    AddLine(900, "20-03-00001-ZKP", "TOWAR1", 5, 2.5, "2019-03-01");
    AddLine(901, "20-03-00001-ZKP", "TOWAR1", 5, 3, "2019-03-02");
    ASSERT_TRUE(RebuildStockLayers());
    StartDocument("10-03-00001-SPI", 10);
    TODowMag f;
    f.show();
    f.BtnSzablClick();
    f.AddLine();
    f.CBWinien->setText("NIEMA");
    messages.Expect(MessageKind::InformationOk, "Uwaga !");
    messages.Expect(MessageKind::WarningOk, "UWAGA !", "Brak towaru o symbolu : \rNIEMA");
    f.CBWinienExit();
    EXPECT_EQ(Dm().cdsNotyM.FieldByName("SYMBTOW").AsString(), "");
    f.CBWinien->setText("towar1");
    f.CBWinienExit();
    f.cxEKWOTAEnter();
    EXPECT_TRUE(f.DBGridCeny->isVisible());
    EXPECT_EQ(f.DBGridCeny->rowCount(), 2);
    EXPECT_TRUE(f.rect().contains(f.DBGridCeny->geometry())) << "the layer grid is shown whole, above the price";
    EXPECT_LE(f.DBGridCeny->horizontalHeader()->length(), f.DBGridCeny->viewport()->width())
        << "every column of the layers, the stock left too, is in view";
    EXPECT_NEAR(Dm().cdsNotyM.FieldByName("CENA").AsFloat(), 2.5, 1e-9) << "the first layer in key order";
    EXPECT_NEAR(Dm().cdsNotyM.FieldByName("ILOSC").AsFloat(), 1, 1e-9);
    // A price without a layer is refused: the line keeps the layer's price.
    f.cxEKWOTA->setText("7");
    {
        // The layer list is not left over the message: it steps aside while the
        // message is shown and comes back for the price to be chosen again.
        struct Watching : qz::test::ScriptedMessages {
            QWidget* layers = nullptr;
            bool layersShownUnderMessage = false;
            bool Show(MessageKind kind, const std::string& caption, const std::string& text) override {
                layersShownUnderMessage = layersShownUnderMessage || layers->isVisible();
                return ScriptedMessages::Show(kind, caption, text);
            }
        } watching;
        watching.layers = f.DBGridCeny;
        watching.Expect(MessageKind::WarningOk, "Uwaga !", "Brak na stanie: TOWAR1 cena 7,00 dostępne 0,0000\rSprawdź zapis w pozycji Lp= 1");
        EXPECT_FALSE(f.cxEKWOTAExit());
        EXPECT_FALSE(watching.layersShownUnderMessage);
        EXPECT_TRUE(f.DBGridCeny->isVisible());
    }
    EXPECT_NEAR(Dm().cdsNotyM.FieldByName("CENA").AsFloat(), 2.5, 1e-9);
    EXPECT_EQ(f.cxEKWOTA->text(), "7") << "the refused price stays as typed";
    // Above the layer the quantity is cut to what it holds.
    f.cxDBIlosc->setText("6");
    messages.Expect(MessageKind::WarningOk, "Uwaga !", "Przekroczenie stanu varororowego.");
    EXPECT_TRUE(f.cxDBIloscExit());
    EXPECT_NEAR(Dm().cdsNotyM.FieldByName("ILOSC").AsFloat(), 5, 1e-9);
    // A service is issued without any layer or stock check.
    f.cxDBIlosc->setText("1");
    f.cxDBIloscExit();
    f.AddLine();
    f.CBWinien->setText("USLUGA");
    f.CBWinienExit();
    f.cxEKWOTAEnter();
    f.cxEKWOTA->setText("10");
    f.cxEKWOTAExit();
    f.cxDBIlosc->setText("50");
    EXPECT_TRUE(f.cxDBIloscExit());
    EXPECT_NEAR(Dm().cdsNotyM.FieldByName("ILOSC").AsFloat(), 50, 1e-9);
}

// An issue's price refused at Enter: the focus stays on the price, and the
// layer list never takes the keyboard (a click in it hands it back to the
// price). The year's stored lines are read once for the form's field checks, so
// an Enter does not wait for a reading of the whole year; the save's check reads
// the table again.
TEST_F(MagDocumentForm, RefusedPriceKeepsTheKeyboardAndTheYearIsReadOnceForTheFields) {
    Open();
    qz::test::ScriptedMessages messages;
    AddGoods("TOWAR1");
    AddContractor("KL1", "Kraków", "30-001");
    StartDocument("20-03-00001-ZKP", 20);
    AddLine(900, "20-03-00001-ZKP", "TOWAR1", 5, 2.5, "2019-03-01");
    ASSERT_TRUE(RebuildStockLayers());
    StartDocument("10-03-00001-SPI", 10);
    const std::filesystem::path lines = Year("WZOR", 2019) / "Notym.db";
    const std::filesystem::path away = Year("WZOR", 2019) / "Notym.away";
    {
        TODowMag f;
        f.show();
        Header(f, "KL1", "F/1");
        f.BtnSzablClick();
        QApplication::setActiveWindow(&f);
        f.AddLine();
        f.CBWinien->setText("TOWAR1");
        f.CBWinienExit();
        f.cxEKWOTA->setFocus();
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), f.cxEKWOTA);
        EXPECT_TRUE(f.DBGridCeny->isVisible());
        EXPECT_EQ(f.DBGridCeny->focusPolicy(), Qt::NoFocus) << "the layers are only shown";
        EXPECT_EQ(f.cxEKWOTA->text(), "2,50") << "the first layer's price";
        // The table is out of reach from here on: the fields weigh on the first reading.
        std::filesystem::rename(lines, away);
        f.cxEKWOTA->setText("3");
        messages.Expect(MessageKind::WarningOk, "Uwaga !", "Brak na stanie: TOWAR1 cena 3,00 dostępne 0,0000\rSprawdź zapis w pozycji Lp= 1");
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
        QApplication::sendEvent(f.cxEKWOTA, &enter);
        EXPECT_EQ(QApplication::focusWidget(), f.cxEKWOTA) << "the refused price keeps the keyboard";
        EXPECT_EQ(f.cxEKWOTA->text(), "3") << "the price as typed, to be corrected";
        EXPECT_EQ(f.cxEKWOTA->selectedText(), "3") << "the next keys replace it";
        EXPECT_NEAR(Dm().cdsNotyM.FieldByName("CENA").AsFloat(), 2.5, 1e-9) << "the line keeps its price";
        QMouseEvent click(QEvent::MouseButtonPress, QPointF(5, 5), f.DBGridCeny->viewport()->mapToGlobal(QPointF(5, 5)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(f.DBGridCeny->viewport(), &click);
        EXPECT_EQ(QApplication::focusWidget(), f.cxEKWOTA) << "a click in the layers leaves the keyboard on the price";
        // The receipt's 5 at 2,50 still serve the line, read before.
        f.cxEKWOTA->setText("2,50");
        QApplication::sendEvent(f.cxEKWOTA, &enter);
        EXPECT_EQ(QApplication::focusWidget(), f.cxDBIlosc);
        f.cxDBIlosc->setText("4");
        EXPECT_TRUE(f.cxDBIloscExit());
        EXPECT_NEAR(Dm().cdsNotyM.FieldByName("ILOSC").AsFloat(), 4, 1e-9);
        std::filesystem::rename(away, lines);
        // A receipt line stored meanwhile (as no form does) is seen by the save's check.
        qz::db::Table t;
        t.Open(Year("WZOR", 2019).string(), "Notym.db");
        t.Append();
        t.SetField("IDNOTY", qz::db::Value(950));
        t.SetField("DOWOD", qz::db::Value(std::string("10-03-00009-SPI")));
        t.SetField("LP", qz::db::Value(1));
        t.SetField("SYMBTOW", qz::db::Value(std::string("TOWAR1")));
        t.SetField("ILOSC", qz::db::Value(3.0));
        t.SetField("CENA", qz::db::Value(2.5));
        t.SetField("DATA", qz::db::Value(std::string("2019-03-02")));
        t.Post();
        messages.Expect(MessageKind::WarningOk, "Uwaga !", "Brak na stanie: TOWAR1 cena 2,50 dostępne 2,0000\rSprawdź zapis w pozycji Lp= 1");
        EXPECT_TRUE(CheckDocumentLayers().has_value()) << "4 and 3 issued of the 5 received";
        messages.Verify();
    }
}

// On a 1366x768 screen (where the form takes 1229x691) every editable field of
// a receipt and of an issue shows its value whole with realistic values: a long
// contractor symbol and invoice number, a full goods symbol, a price of
// hundreds of thousands and a quantity with four decimals, the counter.
TEST_F(MagDocumentForm, EveryFieldShowsItsValueWholeAtTheSmallScreen) {
    Open();
    qz::test::ScriptedMessages messages;
    AddGoods("TOWAR-0123-XL15");
    AddContractor("PHUKOWALSKI-KR", "Kraków", "30-001");
    for (const auto& [number, group] : {std::pair{"20-03-00001-ZKP", 20}, std::pair{"10-03-00001-SPI", 10}}) {
        StartDocument(number, group);
        qz::warehouse::Mag().NewDocument = true;
        qz::warehouse::Mag().LastNumber10 = qz::warehouse::Mag().LastNumber20 = 12345;
        TODowMag f;
        f.show();
        f.resize(1229, 691);
        Header(f, "PHUKOWALSKI-KR", group == 20 ? "FV/2019/12/000123" : "FV/2019/12/000124");
        f.edtSlowka->setText("Zakup materiałów biurowych i eksploatacyjnych do biura rachunkowego - marzec");
        f.BtnSzablClick();
        f.AddLine();
        f.CBWinien->setText("TOWAR-0123-XL15");
        f.CBWinienExit();
        f.cxEKWOTAEnter();
        f.cxEKWOTA->setText("123 456,78");
        if (group == 20) {
            ASSERT_TRUE(f.cxEKWOTAExit());
            f.cxDBIlosc->setText("12 345,6789");
            ASSERT_TRUE(f.cxDBIloscExit());
        } else {
            // Typed over the layer's price, the value stands in the field as typed.
            f.cxDBIlosc->setText("12 345,6789");
        }
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
        EXPECT_EQ(qz::test::FieldsCuttingTheirValue(&f), std::vector<std::string>{}) << number;
        f.hide();
    }
}

TEST_F(MagDocumentForm, DayFieldDescriptionPhrasesAndTheReadOnlyView) {
    Open();
    qz::test::ScriptedMessages messages;
    AddGoods("TOWAR1");
    AddContractor("KL1", "Kraków", "30-001");
    StartDocument("20-03-00001-ZKP", 20);
    {
        TODowMag f;
        f.show();
        f.BtnSzablClick();
        Enter(f, "TOWAR1", "2", "1");
        // An impossible day goes back to the 1st of the document's month.
        f.cxMaskEdit1->setText("30");
        f.cxMaskEdit1Exit();
        EXPECT_EQ(Dm().cdsNotyM.FieldByName("DATA").AsString(), "2019-03-30") << "lines follow the day";
        qz::warehouse::Mag().DocumentDate = "2019-02-10";
        f.cxMaskEMc->setText("02");
        f.cxMaskEdit1->setText("29");
        messages.Expect(MessageKind::WarningOk, "Uwaga BŁĄD !", "Błędna data. ");
        f.cxMaskEdit1Exit();
        EXPECT_EQ(qz::warehouse::Mag().DocumentDate, "2019-03-01");
        EXPECT_EQ(f.cxMaskEdit1->text(), "01");
        f.cxMaskEdit1->setText("12");
        f.cxMaskEdit1Exit();
        Header(f, "KL1", "F/7");
        f.edtSlowka->setText("Dostawa materiałów budowlanych");
        f.edtSlowkaExit();
        f.ZapisDowClick();
        EXPECT_TRUE(f.Closed());
    }
    EXPECT_EQ(Dm().cdsKPRnagT.Lookup("DOWOD", {qz::db::Value("20-03-00001-ZKP")}, "DATAD").AsString(), "2019-03-12");
    std::vector<std::string> phrases;
    {
        qz::db::Table t;
        t.Open(Year("WZOR", 2019).string(), "Dopisz.db");
        for (t.First(); !t.Eof(); t.Next()) phrases.push_back(t.FieldByName("DOPISZ").AsString());
    }
    for (const char* w : {"Dostawa", "materiałów", "budowlanych"})
        EXPECT_NE(std::find(phrases.begin(), phrases.end(), w), phrases.end()) << w;

    // A booked document opens read-only: Enter in the grid closes it and nothing changes.
    qz::warehouse::Mag().EditMode = false;
    qz::warehouse::Mag().CurrentContractorSymbol = "KL1";
    const double stock = Goods("TOWAR1", "STANP");
    {
        TODowMag f;
        f.show();
        EXPECT_FALSE(f.NowyRekBtn->isVisible());
        EXPECT_FALSE(f.cxMaskEdit1->isEnabled());
        EXPECT_EQ(f.LabEdycja->title(), "Pozycja dowodu");
        f.ZapisDowClick();
        EXPECT_TRUE(f.Closed());
    }
    EXPECT_NEAR(Goods("TOWAR1", "STANP"), stock, 1e-9);
}

// A key as the keyboard gives it: down and up on the widget, through every filter.
void Key(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
    QKeyEvent down(QEvent::KeyPress, key, mods, text);
    QKeyEvent up(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(w, &down);
    QApplication::sendEvent(w, &up);
}

TEST_F(MagDocumentForm, AReceiptEnteredWithTheKeyboardAndClosedWithEscape) {
    Open();
    qz::test::ScriptedMessages messages;
    AddGoods("TOWAR1");
    AddGoods("TOWAR2");
    AddContractor("KL1", "Kraków", "30-001");
    StartDocument("20-03-00001-ZKP", 20);
    qz::warehouse::Mag().NewDocument = true;
    qz::warehouse::Mag().LastNumber20 = 4;
    {
        TODowMag f;
        f.show();
        f.cxMaskEdit1->setText("20");
        Key(f.cxMaskEdit1, Qt::Key_Return);
        EXPECT_EQ(f.cxDBDFAKTZ->text(), "4/19") << "the counter proposes the invoice number";
        f.edtSymbKl->setText("KL1");
        Key(f.edtSymbKl, Qt::Key_Return);
        EXPECT_EQ(f.LabAdres->text(), " 30-001 Kraków Długa 5 ");
        Key(f.cxDBDFAKTZ, Qt::Key_Return);
        f.BtnSzabl->click();
        for (const char* goods : {"TOWAR1", "TOWAR2"}) {
            Key(f.GridNoty, Qt::Key_Insert);
            f.CBWinien->setText(goods);
            Key(f.CBWinien, Qt::Key_Return);
            f.cxEKWOTA->setText("2,5");
            Key(f.cxEKWOTA, Qt::Key_Return);
            f.cxDBIlosc->setText("4");
            Key(f.cxDBIlosc, Qt::Key_Return);
        }
        // A second goods-less line is not made: Insert goes to the empty one.
        Key(f.GridNoty, Qt::Key_Insert);
        Key(f.GridNoty, Qt::Key_Insert);
        EXPECT_EQ(f.GridNoty->model()->rowCount(), 3);
        f.reject();
        EXPECT_TRUE(f.Closed()) << "every close saves";
    }
    const std::string pz = "20-03-00001-ZKP";
    EXPECT_EQ(H(pz, "KSIEGN"), 1);
    EXPECT_EQ(H(pz, "NRPZWZ"), 4);
    EXPECT_NEAR(H(pz, "SUMAD"), 20, 1e-9);
    EXPECT_EQ(Dm().cdsKPRnagT.Lookup("DOWOD", {qz::db::Value(pz)}, "DATAD").AsString(), "2019-03-20");
    EXPECT_EQ(Dm().cdsKPRnagT.Lookup("DOWOD", {qz::db::Value(pz)}, "DFAKTZ").AsString(), "4/19");
    EXPECT_EQ(Quantities(pz), (std::vector<double>{4, 4, 1}));
    EXPECT_NEAR(Goods("TOWAR2", "STANP"), 4, 1e-9);
}

TEST_F(MagDocumentForm, ContractorWindowInvoiceListAndPhraseGrid) {
    Open();
    qz::test::ScriptedMessages messages;
    AddGoods("TOWAR1");
    AddContractor("KL1", "Kraków", "30-001");
    StartDocument("20-03-00001-ZKP", 20);
    {
        TODowMag f;
        f.show();
        Header(f, "KL1", "F/1");
        f.edtSlowka->setText("Dostawa cementu");
        messages.ExpectContaining(MessageKind::WarningOk, "Brak zapisów księgowych.");
        f.ZapisDowClick();
        ASSERT_TRUE(f.Closed());
    }
    StartDocument("20-03-00002-ZKP", 20);
    TODowMag f;
    f.show();
    // An unknown contractor opens the contractor window with the typed text as its search.
    qz::test::ScriptedDialogs dialogs;
    std::string searched;
    dialogs.ExpectForm("qz::shared::TFirmyM", [&](QDialog&) {
        searched = qz::warehouse::Mag().ContractorSearchText;
        return 0;
    });
    f.edtSymbKl->setText("NIEMA");
    f.edtSymbKlExit();
    EXPECT_EQ(searched, "NIEMA");
    EXPECT_EQ(f.edtSymbKl->text().toStdString(), qz::warehouse::Mag().CurrentContractorSymbol)
        << "the field shows what the contractor window handed back";
    // The month's invoices of the group, on the typed number.
    f.cxDBDFAKTZ->setText("f/1");
    f.FakturyClick();
    ASSERT_TRUE(f.cxGrid3->isVisible());
    EXPECT_EQ(f.cxGrid3->model()->rowCount(), 1) << "the saved receipt of March";
    EXPECT_EQ(f.cxGrid3->currentIndex().siblingAtColumn(0).data().toString(), "F/1");
    Key(f.cxGrid3, Qt::Key_Escape);
    EXPECT_FALSE(f.cxGrid3->isVisible());
    // Typing three letters of a learnt word shows the phrase grid; Enter takes the phrase.
    f.edtSlowka->clear();
    f.edtSlowka->setFocus();
    qz::warehouse::Mag().SearchPending = true;
    for (const QString ch : {"d", "o", "s"}) Key(f.edtSlowka, ch.at(0).toUpper().unicode(), Qt::NoModifier, ch);
    EXPECT_EQ(f.edtSlowka->text(), "dos");
    ASSERT_TRUE(f.DBGridSlowka->isVisible());
    Key(f.edtSlowka, Qt::Key_Return);
    EXPECT_EQ(f.edtSlowka->text(), "Dostawa ");
    EXPECT_FALSE(f.DBGridSlowka->isVisible());
    // The phrase taken is one step of the field's undo, as a paste.
    Key(f.edtSlowka, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(f.edtSlowka->text(), "dos");
    Key(f.edtSlowka, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(f.edtSlowka->text(), "Dostawa ");
}

// "Wczytaj moduł Kontrahenci": KOWAL edited and saved, under a search or none,
// is the contractor the document's header gets, however it is handed back, and
// the community typed for it joins the year's list.
TEST_F(MagDocumentForm, TheContractorSavedInTheRegisterIsTheOneTheDocumentGets) {
    Open();
    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
    QAction* open = nullptr;
    const auto form = ShowReceipt(open);
    ASSERT_TRUE(open);
    TODowMag& f = *form;
    auto& h = Dm().cdsKPRnagT;
    for (const auto& road : qz::test::ContractorSaveRoads()) {
        SCOPED_TRACE(road.name);
        qz::test::SeedContractorSaveRoads(Dm().cdsKlienciT);
        DeleteCommunity(YearFolder(), "OSIEDLE");
        ClearDocumentContractor();
        dialogs.ExpectForm("qz::shared::TFirmyM", [&](QDialog& d) {
            auto& reg = static_cast<qz::shared::TFirmyORAH&>(d);
            return qz::test::TakeContractorSaveRoad(reg, road, messages, [&] {
                TypeCommunity(reg);
                qz::test::Press(Qt::Key_Return);
            });
        });
        open->trigger();
        EXPECT_EQ(h.FieldByName("DSYMBOLKL").AsString(), "KOWAL");
        EXPECT_EQ(f.edtSymbKl->text().toStdString(), "KOWAL");
        const auto communities = ReadCommunities(YearFolder());
        EXPECT_NE(std::find(communities.begin(), communities.end(), "OSIEDLE"), communities.end());
        EXPECT_EQ(Dm().cdsKlienciT.Lookup("SYMBOLKL", {qz::db::Value("KOWAL")}, "WSPOLNOTA").AsString(), "OSIEDLE");
    }
}

// "Wczytaj moduł Kontrahenci" on NOWAK: after a search that found nothing is
// removed, a click while KOWAL is edited (its community too) or an edit that
// leaves the search, the grid marks the contractor the register stands on, and
// that one is what the document's header gets, or what "Kasuj" deletes.
TEST_F(MagDocumentForm, TheRegisterHandsBackOrDeletesTheContractorItMarks) {
    Open();
    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
    QAction* open = nullptr;
    const auto form = ShowReceipt(open);
    ASSERT_TRUE(open);
    TODowMag& f = *form;
    for (const auto& road : qz::test::ContractorMarkRoads()) {
        SCOPED_TRACE(road.name);
        qz::test::SeedContractorMarkRoads(Dm().cdsKlienciT);
        ClearDocumentContractor();
        std::string handedBack;
        dialogs.ExpectForm("qz::shared::TFirmyM", [&](QDialog& d) {
            auto& reg = static_cast<qz::shared::TFirmyORAH&>(d);
            return qz::test::TakeContractorMarkRoad(reg, road, messages, handedBack, [&] { TypeCommunity(reg); });
        });
        open->trigger();
        qz::test::CheckContractorMarkRoad(road, handedBack, Dm().cdsKPRnagT.FieldByName("DSYMBOLKL").AsString(),
                                          f.edtSymbKl->text().toStdString(), YearFolder(), files::Contractors);
    }
}

TEST_F(MagDocumentForm, AMissingDocumentLineIsAddedWithTheWarning) {
    Open();
    qz::test::ScriptedMessages messages;
    StartDocument("20-03-00001-ZKP", 20, false);
    messages.Expect(MessageKind::WarningOk, "Uwaga błąd !");
    TODowMag f;
    EXPECT_EQ(Dm().cdsNotyM.RecordCount(), 1);
    EXPECT_EQ(Dm().cdsNotyM.FieldByName("SYMBVAT").AsString(), "A");
    EXPECT_EQ(Dm().cdsNotyM.FieldByName("OPISVAT").AsString(), "23");
}

}  // namespace

namespace {
// A message box as a window manager treats it: it takes the activation while
// it is up, and when it closes no window is active until one asks for it.
class BoxTakingTheActivation : public qz::ui::MessagePort {
public:
    BoxTakingTheActivation() : scope_(*this) {}
    bool Show(MessageKind, const std::string&, const std::string& text) override {
        shown.push_back(text);
        QWidget box;
        box.setFocusPolicy(Qt::StrongFocus);
        box.show();
        box.activateWindow();
        QApplication::processEvents();
        box.hide();
        QApplication::processEvents();
        return true;
    }
    std::vector<std::string> shown;

private:
    qz::ui::MessagePortScope scope_;
};

// Leaving an empty goods symbol (by Enter or Tab) brings "Brak symbolu
// towaru/usługi"; afterwards the form has the keys again, on the symbol.
TEST_F(MagDocumentForm, AfterTheMissingSymbolMessageTheKeysReachTheSymbol) {
    Open();
    qz::test::ScriptedDialogs dialogs;
    AddGoods("TOWAR1");
    AddContractor("KL1", "Kraków", "30-001");
    StartDocument("20-03-00001-ZKP", 20);
    TODowMag f;
    f.show();
    Header(f, "KL1", "F/1");
    for (int leaving : {Qt::Key_Return, Qt::Key_Tab}) {
        SCOPED_TRACE(leaving == Qt::Key_Tab ? "Tab" : "Enter");
        BoxTakingTheActivation messages;
        f.activateWindow();
        QApplication::processEvents();
        f.CBWinien->clear();
        f.CBWinien->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), f.CBWinien);
        Key(f.CBWinien, leaving);
        QApplication::processEvents();
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_NE(messages.shown[0].find("Brak symbolu towaru/usługi."), std::string::npos);
        EXPECT_EQ(QApplication::activeWindow(), &f) << "the form has the keys again";
        EXPECT_EQ(QApplication::focusWidget(), f.CBWinien);
    }
    // The symbol typed now is taken and Enter goes on to the price.
    qz::test::ScriptedMessages messages;
    f.CBWinien->setText("TOWAR1");
    Key(f.CBWinien, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), f.cxEKWOTA);
}
// Scripted messages that each come up as a box does on screen: the box takes
// the keyboard while it is up and, as it closes, gives it back to the form's
// field that had it. A box that keeps coming back stops taking the keyboard
// after a few times, so that a fault ends the test rather than hanging it.
class ScriptedBoxes : public qz::test::ScriptedMessages {
public:
    bool Show(MessageKind kind, const std::string& caption, const std::string& text) override {
        const bool answer = ScriptedMessages::Show(kind, caption, text);
        if (Shown().size() <= 6) {
            QWidget box;
            box.setFocusPolicy(Qt::StrongFocus);
            qz::ui::MessageBoxKeys keys(&box);
            box.show();
            box.activateWindow();
            box.setFocus();
            QApplication::processEvents();
            box.hide();
        }
        QApplication::processEvents();
        return answer;
    }
};

// An issue whose goods has two layers, both held by earlier lines: a third line
// of the goods says so once, naming the lines that hold them, though the box
// gives the keyboard back to the price; the operator then tries another price,
// deletes the line with the keys and saves the document.
TEST_F(MagDocumentForm, ALineWithNoFreeLayerSaysSoOnceAndTheOperatorGoesOn) {
    Open();
    AddGoods("SRUBAM8");
    {
        auto& g = Dm().cdsKontaM;   // the receipt's 150 in the catalogue's stock
        ASSERT_TRUE(g.Locate("SYMBOL", {qz::db::Value(std::string("SRUBAM8"))}));
        g.Edit();
        g.FieldByName("STANP").SetAsFloat(150);
        g.Post();
        g.ApplyUpdates();
    }
    AddContractor("KL1", "Kraków", "30-001");
    AddHeader("20-03-00001-ZKP", "2019-03-01", NextNrlp(), 1);   // a booked receipt
    AddLine(900, "20-03-00001-ZKP", "SRUBAM8", 100, 2, "2019-03-01");
    AddLine(901, "20-03-00001-ZKP", "SRUBAM8", 50, 2.5, "2019-03-02");
    ASSERT_TRUE(RebuildStockLayers());
    StartDocument("10-03-00001-SPI", 10);
    const std::string held =
        "Symbol towaru : SRUBAM8 o wybranej cenie został już wprowadzony w poz.LP= %\r"
        "Nie można wprowadzać symbolu o identycznej cenie w kilku pozycjach.";
    auto heldBy = [&](const char* lines) {
        std::string t = held;
        return t.replace(t.find('%'), 1, lines);
    };
    {
        ScriptedBoxes boxes;
        TODowMag f;
        f.show();
        Header(f, "KL1", "WZ/1");
        f.BtnSzablClick();
        f.activateWindow();
        QApplication::processEvents();
        ASSERT_EQ(QApplication::activeWindow(), &f);
        auto line = [&](const char* quantity) {
            Key(f.GridNoty, Qt::Key_Insert);
            ASSERT_EQ(QApplication::focusWidget(), f.CBWinien);
            f.CBWinien->setText("SRUBAM8");
            Key(f.CBWinien, Qt::Key_Return);
            ASSERT_EQ(QApplication::focusWidget(), f.cxEKWOTA);
            if (!quantity) return;
            Key(f.cxEKWOTA, Qt::Key_Return);
            f.cxDBIlosc->setText(quantity);
            Key(f.cxDBIlosc, Qt::Key_Return);
        };
        line("30");  // the layer at 2,00
        line("50");  // the layer at 2,50, whole
        boxes.Expect(MessageKind::WarningOk, "Uwaga !", heldBy("1, 2"));
        line(nullptr);
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        EXPECT_EQ(boxes.Shown().size(), 1u) << "the box comes up once";
        EXPECT_EQ(QApplication::activeWindow(), &f) << "the form has the keys again";
        EXPECT_EQ(QApplication::focusWidget(), f.cxEKWOTA);
        EXPECT_EQ(f.cxEKWOTA->text(), "0,00");
        // Another price: the layer at 2,00 is line 1's, and the quantity says so.
        f.cxEKWOTA->setText("2");
        Key(f.cxEKWOTA, Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), f.cxDBIlosc);
        boxes.Expect(MessageKind::WarningOk, "Uwaga !", heldBy("1"));
        f.cxDBIlosc->setText("5");
        Key(f.cxDBIlosc, Qt::Key_Return);
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        EXPECT_EQ(boxes.Shown().size(), 2u);
        // The line goes, and the document is saved with its two lines.
        f.GridNoty->setFocus();
        QApplication::processEvents();
        boxes.Expect(MessageKind::InformationYesNo, "Informacja !", {}, true);
        Key(f.GridNoty, Qt::Key_Delete, Qt::ControlModifier);
        Key(f.GridNoty, Qt::Key_Escape);
        EXPECT_TRUE(f.Closed());
        boxes.Verify();
    }
    EXPECT_EQ(Quantities("10-03-00001-SPI"), (std::vector<double>{30, 50}));
}

// A letter typed in the lines grid makes current the first line of this
// document whose goods symbol starts with it (in any letter case); lines of
// other documents earlier in the year neither answer nor move the cursor, and
// no engine text reaches the operator.
TEST_F(MagDocumentForm, TypingInTheLinesGridSearchesThisDocumentsLinesOnly) {
    Open();
    qz::test::ScriptedMessages messages;
    for (const char* g : {"KOLO", "AKUMULATOR", "BETA", "ALFA"}) AddGoods(g);
    auto line = [&](const std::string& number, int lp, const char* symbol) {
        auto& l = Dm().cdsNotyM;
        l.Append();
        l.FieldByName("IDNOTY").SetAsInteger(++nextId_);
        l.FieldByName("DOWOD").SetAsString(number);
        l.FieldByName("LP").SetAsInteger(lp);
        l.FieldByName("SYMBTOW").SetAsString(symbol);
        l.FieldByName("ILOSC").SetAsFloat(1);
        l.FieldByName("CENA").SetAsFloat(2);
        l.Post();
    };
    StartDocument("20-03-00001-ZKP", 20, false);
    line("20-03-00001-ZKP", 1, "KOLO");
    line("20-03-00001-ZKP", 2, "KOLO");
    line("20-03-00001-ZKP", 3, "AKUMULATOR");
    StartDocument("20-03-00002-ZKP", 20, false);
    qz::warehouse::Mag().NewDocument = true;
    line("20-03-00002-ZKP", 1, "BETA");
    line("20-03-00002-ZKP", 2, "ALFA");
    TODowMag f;
    f.show();
    f.GridNoty->setFocus();
    auto& l = Dm().cdsNotyM;
    ASSERT_EQ(l.RecordCount(), 2);
    struct Case {
        int key;
        const char* text;
        const char* current;  // the symbol of the current line after the key
    };
    // The grid draws its mark on the line found (not only when Enter comes).
    struct Painted : QObject {
        QRegion region;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) region += static_cast<QPaintEvent*>(e)->region();
            return false;
        }
    } painted;
    f.GridNoty->viewport()->installEventFilter(&painted);
    QApplication::processEvents();
    for (const Case& c : {Case{Qt::Key_A, "a", "ALFA"}, Case{Qt::Key_B, "B", "BETA"}, Case{Qt::Key_K, "k", "BETA"},
                          Case{Qt::Key_A, "A", "ALFA"}}) {
        const int before = l.RecNo();
        painted.region = QRegion();
        Key(f.GridNoty, c.key, Qt::NoModifier, c.text);
        QApplication::processEvents();
        EXPECT_EQ(l.FieldByName("SYMBTOW").AsString(), c.current) << c.text;
        EXPECT_EQ(f.GridNoty->currentIndex().row(), l.RecNo() - 1) << c.text;
        EXPECT_EQ(f.CBWinien->text().toStdString(), c.current) << c.text;
        EXPECT_TRUE(f.GridNoty->selectionModel()->isRowSelected(l.RecNo() - 1)) << c.text;
        if (l.RecNo() != before) {
            EXPECT_TRUE(painted.region.intersects(f.GridNoty->visualRect(f.GridNoty->model()->index(l.RecNo() - 1, 1))))
                << "the mark drawn on the line found: " << c.text;
        }
    }
    f.GridNoty->viewport()->removeEventFilter(&painted);
    messages.Verify();

    // The grid shows that it has the keyboard: its frame takes the selection's
    // colour, and is plain again when the keyboard is in a field.
    QApplication::setActiveWindow(&f);
    f.GridNoty->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(f.GridNoty->hasFocus());
    const QColor mark = f.GridNoty->palette().color(QPalette::Highlight);
    const QImage focused = f.GridNoty->grab().toImage();
    f.edtSlowka->setFocus();
    QApplication::processEvents();
    const QImage elsewhere = f.GridNoty->grab().toImage();
    const QPoint edge(0, focused.height() / 2);
    EXPECT_EQ(focused.pixelColor(edge), mark) << "the frame with the keyboard";
    EXPECT_NE(elsewhere.pixelColor(edge), mark) << "the frame without it";

    // A long goods name stays whole on one line, the accent of its capital too.
    l.Last();
    l.Edit();
    l.FieldByName("NAZWA").SetAsString("ŚRUBA SAMOGWINTUJĄCA OCYNKOWANA ŚREDNIA 4,2 X 16 MM DO BLACHY STALOWEJ");
    l.Post();
    f.resize(1229, 691);
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    EXPECT_EQ(qz::test::CellsCutIn(f.GridNoty), std::vector<std::string>{});

    messages.ExpectContaining(MessageKind::WarningOk, "Uzupełnij wymagane dane");  // no contractor, no invoice
    f.reject();
}

}  // namespace

// --- Throwing a line away with what its editors hold; the line under an edit --------------

namespace {
using qz::test::ClickAsTheMouseDoes;
using qz::test::SaidMessages;
using qz::test::Settle;
using qz::test::TypeOver;
void AltLetter(int key, const char* letter) { qz::test::PressAltLetter(key, letter); }
}  // namespace

class MagDocumentRoads : public MagDocumentForm {
protected:
    // Layers T1 @ 3,00, T2 @ 7,00 and @ 6,00, 100 of each, from a saved receipt.
    void Stock() {
        Open();
        for (const char* g : {"T1", "T2"}) AddGoods(g);
        AddContractor("KL1", "Kraków", "30-001");
        qz::ui::InstallCommandGate(*qApp);
        StartDocument("20-03-00001-ZKP", 20);
        SaidMessages quiet;
        TODowMag f;
        f.show();
        f.BtnSzablClick();
        Enter(f, "T1", "3", "100");
        Enter(f, "T2", "7", "100");
        Enter(f, "T2", "6", "100");
        Header(f, "KL1", "F/1");
        f.ZapisDowClick();
        ASSERT_TRUE(f.Closed());
        ASSERT_TRUE(RebuildStockLayers());
    }
    // An issue of T1 1 @ 3,00 and T2 1 @ 7,00 open in the form, the keyboard in
    // it; the second line in hand.
    std::unique_ptr<TODowMag> Issue(const std::string& number, const char* invoice = "S/1") {
        StartDocument(number, 10);
        qz::warehouse::Mag().CurrentContractorSymbol = "KL1";
        auto f = std::make_unique<TODowMag>();
        f->show();
        f->activateWindow();
        Settle();
        f->cxDBDFAKTZ->setText(invoice);
        f->GridNoty->setFocus();
        Settle();
        f->BtnSzablClick();
        Enter(*f, "T1", "3", "1");
        Enter(*f, "T2", "7", "1");
        f->GridNoty->setFocus();
        Settle();
        return f;
    }
    // The document's stored lines as "SYMBTOW PRICE x QUANTITY [NOTE]", in LP order.
    std::vector<std::string> StoredLines(const std::string& number) {
        qz::db::Table t;
        t.Open(Year("WZOR", 2019).string(), files::Lines);
        std::vector<std::pair<std::int64_t, std::string>> rows;
        for (t.First(); !t.Eof(); t.Next())
            if (t.FieldByName("DOWOD").AsString() == number)
                rows.emplace_back(t.FieldByName("LP").AsInt(),
                                  t.FieldByName("SYMBTOW").AsString() + " " +
                                      qz::os::FormatAmount(t.FieldByName("CENA").AsDouble()) + " x " +
                                      qz::os::FormatAmount(t.FieldByName("ILOSC").AsDouble(), 4) + " [" +
                                      t.FieldByName("OPIS").AsString() + "]");
        std::sort(rows.begin(), rows.end());
        std::vector<std::string> out;
        for (auto& r : rows) out.push_back(r.second);
        return out;
    }
    long long StoredHeader(const std::string& number, const char* field) {
        qz::db::Table t;
        t.Open(Year("WZOR", 2019).string(), files::Headers);
        for (t.First(); !t.Eof(); t.Next())
            if (t.FieldByName("DOWOD").AsString() == number) return t.FieldByName(field).AsInt();
        return -1;
    }
};

// --- A code typed into the goods or the contractor field is the code stored -------------

// The goods list and the contractor list narrow to the rows whose code or name
// holds the typed text, in the order of the codes: goods 4711 "KAWA MIELONA 250G"
// stands before KAWA, AB-SOL before SOL, contractor 1234563218 "HURTEX HURTOWNIA
// SP. Z O.O." before HURTEX. Each case types key by key into the shown form,
// leaves the field as the operator does, saves, and reads the tables.
class MagTypedCodes : public MagDocumentRoads {
protected:
    // KAWA and 4711 hold 5 each at 10,00 from a booked receipt.
    void Prepare() {
        Open();
        qz::ui::InstallCommandGate(*qApp);
        for (const char* g : {"KAWA", "4711", "SOL", "AB-SOL", "TOWAR1"}) AddGoods(g);
        Rename(Dm().cdsKontaM, "SYMBOL", "4711", "NAZWA", "KAWA MIELONA 250G");
        AddContractor("KL1", "Kraków", "30-001");
        AddContractor("HURTEX", "Warszawa", "00-950");
        AddContractor("1234563218", "Warszawa", "00-950");
        Rename(Dm().cdsKlienciT, "SYMBOLKL", "1234563218", "NAZWASKR", "HURTEX HURTOWNIA SP. Z O.O.");
        AddHeader("20-03-00001-ZKP", "2019-03-01", NextNrlp(), 1, 1, "", "KL1");
        AddLine(900, "20-03-00001-ZKP", "KAWA", 5, 10, "2019-03-01");
        AddLine(901, "20-03-00001-ZKP", "4711", 5, 10, "2019-03-01");
        for (const char* g : {"KAWA", "4711"}) Rename(Dm().cdsKontaM, "SYMBOL", g, "STANP", "5");
        ASSERT_TRUE(RebuildStockLayers());
    }
    static void Rename(qz::data::ClientDataSet& ds, const char* key, const char* code, const char* field,
                       const char* value) {
        ASSERT_TRUE(ds.Locate(key, {qz::db::Value(std::string(code))}));
        ds.Edit();
        if (std::string(field) == "STANP") ds.FieldByName(field).SetAsFloat(std::atof(value));
        else ds.FieldByName(field).SetAsString(value);
        ds.Post();
        ds.ApplyUpdates();
    }
    // A new document of `group` open in the form with the keyboard in it, the
    // invoice number typed.
    std::unique_ptr<TODowMag> NewDocument(int group, int n) {
        char number[20];
        std::snprintf(number, sizeof number, "%02d-03-%05d-%s", group, n, group == 10 ? "SPI" : "ZKP");
        StartDocument(number, group);
        auto f = std::make_unique<TODowMag>();
        qz::test::ShowActive(*f);
        f->cxDBDFAKTZ->setText(QString::fromStdString("F/" + std::to_string(n)));
        return f;
    }
    std::string StoredContractor(const std::string& number) {
        qz::db::Table t;
        t.Open(YearFolder(), files::Headers);
        return t.Locate("DOWOD", {qz::db::Value(number)}) ? t.FieldByName("DSYMBOLKL").AsString() : "(none)";
    }
    // The stock received and issued of every goods (STANP, STANR), by symbol.
    std::map<std::string, std::pair<double, double>> StoredStock() {
        qz::db::Table t;
        t.Open(YearFolder(), files::Goods);
        std::map<std::string, std::pair<double, double>> out;
        for (t.First(); !t.Eof(); t.Next())
            out[t.FieldByName("SYMBOL").AsString()] = {t.FieldByName("STANP").AsDouble(), t.FieldByName("STANR").AsDouble()};
        return out;
    }
    std::string YearFolder() { return Year("WZOR", 2019).string(); }

    enum class Road { Enter, Tab, Save, DownUp, Down };
    static const char* RoadName(Road r) {
        switch (r) {
            case Road::Enter: return "Enter";
            case Road::Tab: return "Tab";
            case Road::Save: return "the save from the field";
            case Road::DownUp: return "Down, Up, Enter";
            case Road::Down: return "Down, Enter";
        }
        return "?";
    }
    static void Save(TODowMag& f) { qz::test::PressButtonLetter(f.ZapisDow, Qt::Key_Z, "z"); }
    // Types `typed` key by key where the keyboard is and leaves the field by `road`
    // (the save by Alt+Z stops there).
    static void TypeAndLeave(TODowMag& f, const char* typed, Road road) {
        qz::test::Type(QString::fromUtf8(typed));
        if (road == Road::DownUp || road == Road::Down) qz::test::Press(Qt::Key_Down);
        if (road == Road::DownUp) qz::test::Press(Qt::Key_Up);
        if (road == Road::Tab) qz::test::PressTab();
        else if (road == Road::Save) Save(f);
        else qz::test::Press(Qt::Key_Return);
        Settle();
    }
};

TEST_F(MagTypedCodes, TheGoodsTypedIsTheGoodsTheLineStoresAndMoves) {
    Prepare();
    struct Case {
        int group;
        const char* typed;
        Road road;
        const char* stored;
    };
    const Case cases[] = {
        {20, "KAWA", Road::Enter, "KAWA"},
        {20, "kawa", Road::Enter, "KAWA"},
        {20, "SOL", Road::Enter, "SOL"},
        {10, "kawa", Road::Enter, "KAWA"},
        // Controls: Tab and the save take the text; the operator's own row; a code
        // with no other match; a part of one.
        {20, "kawa", Road::Tab, "KAWA"},
        {20, "KAWA", Road::Save, "KAWA"},
        {10, "KAWA", Road::Tab, "KAWA"},
        {20, "KAWA", Road::DownUp, "4711"},
        {20, "SOL", Road::Down, "SOL"},
        {20, "TOWAR1", Road::Enter, "TOWAR1"},
        {20, "TOW", Road::Enter, "TOWAR1"},
    };
    int n = 1;
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.group == 10 ? "issue: " : "receipt: ") + k.typed + " left by " + RoadName(k.road));
        SaidMessages said;
        auto f = NewDocument(k.group, ++n);
        Header(*f, "KL1", ("F/" + std::to_string(n)).c_str());
        f->BtnSzablClick();
        f->AddLine();
        ASSERT_EQ(QApplication::focusWidget(), f->CBWinien);
        auto stock = StoredStock();
        TypeAndLeave(*f, k.typed, k.road);
        // A price of a layer and a quantity of 2 (the save from the field keeps the line's 1).
        double quantity = 1;
        if (k.road != Road::Save) {
            quantity = 2;
            TypeOver(f->cxEKWOTA, "10,00");
            qz::test::Press(Qt::Key_Return);
            TypeOver(f->cxDBIlosc, "2");
            qz::test::Press(Qt::Key_Return);
            Save(*f);
        }
        ASSERT_TRUE(f->Closed()) << "the document is saved";
        const std::string number = qz::warehouse::Mag().CurrentDocumentNumber;
        const std::vector<std::string> lines = StoredLines(number);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].substr(0, lines[0].find(' ')), k.stored);
        // Only the stored goods' stock moves, by the line's quantity.
        (k.group == 20 ? stock[k.stored].first : stock[k.stored].second) += quantity;
        EXPECT_EQ(StoredStock(), stock);
    }
}

TEST_F(MagTypedCodes, TheContractorTypedIsTheContractorStored) {
    Prepare();
    struct Case {
        const char* typed;
        Road road;
        const char* stored;
    };
    const Case cases[] = {
        {"HURTEX", Road::Enter, "HURTEX"},
        {"hurtex", Road::Enter, "HURTEX"},
        // Controls: Tab and the save take the text; the operator's own row; a code
        // with no other match; a part of one.
        {"hurtex", Road::Tab, "HURTEX"},
        {"HURTEX", Road::Save, "HURTEX"},
        {"HURTEX", Road::DownUp, "1234563218"},
        {"HURTEX", Road::Down, "HURTEX"},
        {"KL1", Road::Enter, "KL1"},
        {"l1", Road::Enter, "KL1"},
    };
    int n = 1;
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.typed) + " left by " + RoadName(k.road));
        SaidMessages said;
        auto f = NewDocument(20, ++n);
        f->edtSymbKl->setFocus(Qt::TabFocusReason);
        Settle();
        TypeAndLeave(*f, k.typed, k.road);
        if (k.road != Road::Save) Save(*f);
        ASSERT_TRUE(f->Closed()) << "the document is saved";
        EXPECT_EQ(StoredContractor(qz::warehouse::Mag().CurrentDocumentNumber), k.stored);
    }
}

// A line the operator throws away goes with whatever its editors hold: "&Usuń"
// by Alt+U and by a click runs without the editor's check, the only box is the
// deletion's question, and the save stores the other line as it was. The
// invoice number left empty does not hold the close: Escape and the close box
// close the form with the save's own message, the document unbooked.
TEST_F(MagDocumentRoads, EveryWindowCanBeLeftAndAThrownAwayLineTakesItsTextAlong) {
    Stock();
    enum class Road { AltU, Click, Escape, Close };
    struct Case {
        const char* what;
        QLineEdit* TODowMag::*field;
        const char* typed;
        std::vector<Road> roads;
    };
    const std::vector<Case> cases = {
        {"price with no layer", &TODowMag::cxEKWOTA, "4", {Road::AltU, Road::Click}},
        {"price not an amount", &TODowMag::cxEKWOTA, "4x", {Road::AltU, Road::Click}},
        {"quantity not a number", &TODowMag::cxDBIlosc, "abc", {Road::AltU, Road::Click}},
        {"quantity of five decimals", &TODowMag::cxDBIlosc, "1,23456", {Road::AltU, Road::Click}},
        {"quantity above the layer", &TODowMag::cxDBIlosc, "500", {Road::AltU, Road::Click}},
        {"goods not in the catalogue", &TODowMag::CBWinien, "NIEMA", {Road::AltU, Road::Click}},
        {"invoice number left empty", &TODowMag::cxDBDFAKTZ, "", {Road::Escape, Road::Close}},
    };
    const std::string deleteQuestion =
        "Informacja ! / Kasujesz rekord: \r- Po zapisaniu dowodu, sprawdź kolejne zapisy LP od nr 1.\r- Jeżeli LP "
        "zapisu NIE są uporządkowane, ponownie odksięguj i wczytaj\r  aby program zaktualizował liczbę porządkową.";
    int n = 0;
    for (const Case& c : cases) {
        for (Road road : c.roads) {
            const char* roadName[] = {"Alt+U", "click", "Escape", "close"};
            SCOPED_TRACE(std::string(c.what) + " by " + roadName[static_cast<int>(road)]);
            char wz[32];
            std::snprintf(wz, sizeof wz, "10-03-%05d-SPI", ++n);
            SaidMessages m;
            auto f = Issue(wz, ("S/" + std::to_string(n)).c_str());
            TypeOver((*f).*c.field, QString::fromUtf8(c.typed));
            m.said.clear();
            switch (road) {
                case Road::AltU: AltLetter(Qt::Key_U, "u"); break;
                case Road::Click: ClickAsTheMouseDoes(f->KasujBtn); break;
                case Road::Escape: {
                    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                    QApplication::sendEvent(QApplication::focusWidget(), &esc);
                    Settle();
                    break;
                }
                case Road::Close: f->close(); Settle(); break;
            }
            if (road == Road::AltU || road == Road::Click) {
                EXPECT_EQ(m.said, std::vector<std::string>{deleteQuestion}) << "only the deletion's question";
                EXPECT_TRUE(f->isVisible());
                m.said.clear();
                f->ZapisDowClick();
                EXPECT_TRUE(m.said.empty()) << (m.said.empty() ? "" : m.said[0]);
                EXPECT_TRUE(f->Closed());
                EXPECT_EQ(StoredLines(wz), std::vector<std::string>{"T1 3,00 x 1,0000 [SPRZEDAŻ]"});
                EXPECT_EQ(StoredHeader(wz, "KSIEGN"), 1);
            } else {
                EXPECT_FALSE(f->isVisible()) << "the form is left";
                EXPECT_EQ(m.said, std::vector<std::string>{"Uwaga !!!  / Uzupełnij wymagane dane dla pola: \rFaktura"
                                                           "\r\rDokument nie zostanie zaksięgowany."});
                EXPECT_EQ(StoredHeader(wz, "KSIEGN"), 0) << "kept unbooked";
                EXPECT_EQ(StoredLines(wz),
                          (std::vector<std::string>{"T1 3,00 x 1,0000 [SPRZEDAŻ]", "T2 7,00 x 1,0000 [SPRZEDAŻ]"}));
            }
        }
    }
}

// An edit stays with the line it was opened on: the wheel over the lines grid
// while an editor has the keyboard moves no line under it, and the save writes
// what the editor holds into its own line, never into the neighbour.
TEST_F(MagDocumentRoads, TheWheelMovesNoLineUnderAnEdit) {
    Stock();
    struct Case {
        const char* what;
        QLineEdit* TODowMag::*field;
        const char* typed;
        std::vector<std::string> stored;
    };
    const std::vector<Case> cases = {
        {"price", &TODowMag::cxEKWOTA, "6", {"T1 3,00 x 1,0000 [SPRZEDAŻ]", "T2 6,00 x 1,0000 [SPRZEDAŻ]"}},
        {"quantity", &TODowMag::cxDBIlosc, "2", {"T1 3,00 x 1,0000 [SPRZEDAŻ]", "T2 7,00 x 2,0000 [SPRZEDAŻ]"}},
        {"line note", &TODowMag::edtSlowka2, "Druga", {"T1 3,00 x 1,0000 [SPRZEDAŻ]", "T2 7,00 x 1,0000 [Druga]"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string wz = "10-03-0010" + std::to_string(++n) + "-SPI";
        SaidMessages m;
        auto f = Issue(wz, ("W/" + std::to_string(n)).c_str());
        f->SetNotesPanelExpanded(true);
        f->cxEKWOTA->setFocus(Qt::TabFocusReason);   // the note editor is shown with the line's fields
        Settle();
        TypeOver((*f).*c.field, QString::fromUtf8(c.typed));
        QWidget* vp = f->GridNoty->viewport();
        const QPointF at = QPointF(vp->rect().center());
        QWheelEvent wheel(at, vp->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(vp, &wheel);
        Settle();
        f->ZapisDowClick();
        EXPECT_TRUE(f->Closed());
        EXPECT_EQ(StoredLines(wz), c.stored);
        EXPECT_TRUE(m.said.empty()) << (m.said.empty() ? "" : m.said[0]);
    }
}

// With a price or a quantity the line's editor refuses typed for the second
// line, a click on the first line's row moves nothing: the grid's current row
// and its selection stay on the line the editors hold. "&Usuń" then, by Alt+U or
// by a click, deletes that line, and the save stores the first one as it was.
TEST_F(MagDocumentRoads, ARefusedClickLeavesTheGridOnTheLineInHand) {
    Stock();
    struct Case {
        const char* what;
        QLineEdit* TODowMag::*field;
        const char* typed;
        bool box;  // the refusal in a box that takes the keyboard and gives it back once the click is over
    };
    const std::vector<Case> cases = {
        {"price with no layer", &TODowMag::cxEKWOTA, "4", false},
        {"quantity not a number, its refusal in a box", &TODowMag::cxDBIlosc, "abc", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        for (bool click : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (click ? ", Usuń by a click" : ", Usuń by Alt+U"));
            const std::string wz = "10-03-0020" + std::to_string(++n) + "-SPI";
            SaidMessages m;
            auto f = Issue(wz, ("R/" + std::to_string(n)).c_str());
            TypeOver((*f).*c.field, QString::fromUtf8(c.typed));
            m.said.clear();
            m.takesKeyboard = m.keyboardBackLater = c.box;
            qz::test::ClickCellAsTheMouseDoes(f->GridNoty, f->GridNoty->model()->index(0, 1));
            Settle();
            m.takesKeyboard = false;
            EXPECT_EQ(QApplication::focusWidget(), (*f).*c.field);
            EXPECT_EQ(m.said.size(), 1u) << "the refusal, once";
            EXPECT_EQ(f->Lines().RecNo(), 2);
            EXPECT_EQ(f->GridNoty->currentIndex().row(), 1) << "the grid marks the line in hand";
            EXPECT_EQ(qz::test::SelectedRows(f->GridNoty), std::set<int>{1}) << "and selects it alone";
            EXPECT_EQ(((*f).*c.field)->text().toStdString(), c.typed);
            m.said.clear();
            if (click) ClickAsTheMouseDoes(f->KasujBtn);
            else AltLetter(Qt::Key_U, "u");
            EXPECT_EQ(m.said.size(), 1u) << "only the deletion's question";
            f->ZapisDowClick();
            EXPECT_TRUE(f->Closed());
            EXPECT_EQ(StoredLines(wz), std::vector<std::string>{"T1 3,00 x 1,0000 [SPRZEDAŻ]"});
        }
    }
}

// Whatever moves the lines grid's current row moves its mark with it (the keys
// with Ctrl held, a click on a column's header, Ctrl on a click or on Space): one
// row marked, the line the editors and the commands take, and "&Usuń" deletes
// that line and no other.
TEST_F(MagDocumentRoads, TheLinesGridMarksTheLineItsCommandsActOn) {
    Stock();
    const std::vector<std::string> lines = {"T1 3,00 x 1,0000 [SPRZEDAŻ]", "T2 7,00 x 1,0000 [SPRZEDAŻ]"};
    int n = 0;
    for (const auto& road : qz::test::MarkRoads()) {
        for (int from : {0, 1}) {
            SCOPED_TRACE(std::string(road.name) + " from line " + std::to_string(from + 1));
            ++n;
            const std::string wz = "10-03-003" + std::string(n < 10 ? "0" : "") + std::to_string(n) + "-SPI";
            SaidMessages m;
            auto f = Issue(wz, ("M/" + std::to_string(n)).c_str());
            f->GridNoty->setCurrentIndex(f->GridNoty->model()->index(from, 1));
            Settle();
            road.take(f->GridNoty);
            EXPECT_EQ(qz::test::MarkFault(f->GridNoty), "");
            const int at = f->GridNoty->currentIndex().row();
            ASSERT_TRUE(at == 0 || at == 1);
            EXPECT_EQ(f->Lines().RecNo(), at + 1) << "the commands take the marked line";
            m.said.clear();
            ClickAsTheMouseDoes(f->KasujBtn);
            EXPECT_EQ(m.said.size(), 1u) << "only the deletion's question";
            f->ZapisDowClick();
            EXPECT_TRUE(f->Closed());
            EXPECT_EQ(StoredLines(wz), std::vector<std::string>{lines[1 - at]});
        }
    }
}
