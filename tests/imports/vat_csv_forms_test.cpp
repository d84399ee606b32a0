// The converter and list windows of the VAT invoice import, driven offscreen:
// what an empty file says, the combos that take no typing, deleting from the
// list and importing with Enter.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>
#include <fstream>

#include "DocumentYear.h"
#include "core/WorkingContext.h"
#include "imports/TImpObrob1020HO.h"
#include "imports/TImport1020HO.h"
#include "imports/VatInvoiceCsv.h"
#include "platform/os/Text.h"
#include "shared/CsvSplit.h"
#include "platform/db/Table.h"
#include "support/QtApp.h"
#include "support/ScriptedUi.h"

using namespace qz::imports;
using qz::ui::MessageKind;

namespace {

std::string WriteFile(const qz::test::DocumentYear& y, const std::string& name, const std::string& bytes) {
    const std::string path = y.rq + "-PARAM-/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

void Key(QWidget* w, int key, const QString& text = {}) {
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &e);
}

// The converter's year, opened for a group of documents, with the messages and
// dialogs scripted.
class VatConverterForm : public ::testing::Test {
protected:
    void SetUp() override { qz::test::EnsureApplication(); }
    qz::core::TDM& Open(int group) {
        qz::core::Ctx().DocumentGroupCode = group;
        return y.Open();
    }
    qz::test::DocumentYear y;
    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
};

}  // namespace

TEST_F(VatConverterForm, AFileOfEmptyLinesSaysSoAndSplitsNothing) {
    auto& dm = Open(10);
    {
        dialogs.ExpectOpenFile(std::nullopt);
        TImpObrob1020HO w(dm);
        EXPECT_FALSE(w.FormCreate());  // cancelled: the window is not shown
    }
    dialogs.ExpectOpenFile(WriteFile(y, "PUSTY.CSV", "\r\n\r\n\n"));
    messages.ExpectContaining(MessageKind::WarningOk, "Brak danych.\r-Brak zapisów w wybranym pliku. ")
        .ExpectContaining(MessageKind::WarningOk, "Program szuka w pierwszym wierszu")
        .ExpectContaining(MessageKind::WarningOk, "Program nie znalazl znaku oddzielającego pola.")
        .Expect(MessageKind::WarningOk, "Uwaga !", "Usuń zbędne zapisy oraz zapisy odbiegające od schematu.");
    TImpObrob1020HO w(dm);
    ASSERT_TRUE(w.FormCreate());
    w.FormShow();
    EXPECT_TRUE(w.SplitRows().empty());
    EXPECT_FALSE(w.ConvertButton()->isEnabled());
    w.SchemeChosen(1);
    w.ConvertButton()->click();
    EXPECT_TRUE(w.Staged().empty());
    EXPECT_FALSE(w.ExportButton()->isEnabled());
    EXPECT_TRUE(qz::db::Table::Exists(y.company, "Imp10_szabl.db"));
}

TEST_F(VatConverterForm, AFileWithANulByteIsRefused) {
    auto& dm = Open(10);
    for (const std::string& bytes : {std::string("FV;A;B;C;D;E\r\n1;2;3\0;4;5;6\r\n", 28), std::string("PK\x03\x04\0\0", 6)}) {
        const std::string path = WriteFile(y, "F.CSV", bytes);
        dialogs.ExpectOpenFile(path);
        messages.Expect(MessageKind::WarningOk, "Uwaga !",
                        "Wybrany plik nie jest plikiem tekstowym *.csv : \r" + path +
                            "\r\rNależy wygenerować plik *.csv z listą faktur.");
        TImpObrob1020HO w(dm);
        EXPECT_FALSE(w.FormCreate());
        EXPECT_EQ(w.result(), QDialog::Rejected);
    }
}

TEST_F(VatConverterForm, CombosTakeNoTyping) {
    auto& dm = Open(20);
    dialogs.ExpectOpenFile(WriteFile(y, "F.CSV", "A;B;C;D;E;F\r\n1;2;3;4;5;6\r\n"));
    messages.ExpectContaining(MessageKind::WarningOk, "Program szuka w pierwszym wierszu")
        .Expect(MessageKind::WarningOk, "Uwaga !", "Usuń zbędne zapisy oraz zapisy odbiegające od schematu.");
    TImpObrob1020HO w(dm);
    ASSERT_TRUE(w.FormCreate());
    w.FormShow();
    EXPECT_EQ(w.SplitRows().size(), 2u);
    w.SchemeChosen(4);
    w.ColumnCombo(kFName)->setCurrentIndex(3);
    Key(w.ColumnCombo(kFName), Qt::Key_K, "K");
    Key(w.ColumnCombo(kFName), Qt::Key_Delete);
    EXPECT_EQ(w.ColumnCombo(kFName)->currentIndex(), 3);
    Key(w.SchemeCombo(), Qt::Key_2, "2");
    EXPECT_EQ(w.SchemeCombo()->currentIndex(), 0);
    // The conversion remembers the choice in the purchase scheme.
    w.ConvertButton()->click();
    EXPECT_EQ(LoadVatScheme(y.company, 20, 4)[kFName], 3);
}

// A file of UTF-8 and Windows-1250 lines, its amounts grouped by a narrow
// no-break space, a no-break space and a blank, read, converted and exported: the
// list holds every name and amount as the file says (names and towns upper-cased
// in every language), and an amount no format
// reads stops the conversion with a Polish warning naming its row and column.
TEST_F(VatConverterForm, NamesAndGroupedAmountsReachTheListAsWritten) {
    auto& dm = Open(10);
    const std::string bytes =
        "Symbol;Nazwa;Faktura;Data;Netto;VAT;Brutto;Miasto\r\n"
        "UKR01;ТОВ «Україна»;FV 1/03;2019-03-05;1\u202f000,00;230,00;1\u00a0230,00;Київ\r\n" +
        qz::os::ToCp1250("SPOL1;SPÓŁKA JAWNA RÓŻA;FV 2/03;2019-03-06;12 345,67;0;12 345,67;PÓŁWSI\r\n") +
        "KOWAL;Kowalski Łukasz;FV 3/03;2019-03-07;-1\t000.5;0;-1 000.5;Łódź\r\n"
        "ZLY01;Zły;FV 4/03;2019-03-08;1.234,56;0;0;Radom\r\n"
        "NIEDOJDZIE;X;FV 5/03;2019-03-09;1;0;1;Radom\r\n";
    const std::string path = WriteFile(y, "FV.CSV", bytes);
    dialogs.ExpectOpenFile(path);
    messages.Expect(MessageKind::WarningOk, "Uwaga !", qz::shared::MixedEncodingText({3}, path));
    TImpObrob1020HO w(dm);
    ASSERT_TRUE(w.FormCreate());
    messages.ExpectContaining(MessageKind::WarningOk, "Program szuka w pierwszym wierszu")
        .Expect(MessageKind::WarningOk, "Uwaga !", "Usuń zbędne zapisy oraz zapisy odbiegające od schematu.");
    w.FormShow();
    ASSERT_EQ(w.SplitRows().size(), 6u);
    w.SplitGrid()->setCurrentIndex(w.SplitGrid()->model()->index(0, 0));
    messages.ExpectContaining(MessageKind::WarningYesNo, "Kasowanie wybranych pozycji z tabeli", true);
    w.KasujBtnClick();  // the header line
    w.SchemeChosen(1);
    for (int f = 0; f < kVatFieldCount; ++f) w.ColumnCombo(f)->setCurrentIndex(0);
    const std::pair<int, int> columns[] = {{kFSymbol, 1}, {kFName, 2}, {kFInvoice, 3}, {kFIssueDate, 4},
                                           {kFNet, 5},    {kFVat, 6},  {kFGross, 7},   {kFTown, 8}};
    for (const auto& [field, column] : columns) w.ColumnCombo(field)->setCurrentIndex(column);
    // The refused row is named as the grid shows it after the header was deleted.
    messages.Expect(MessageKind::WarningOk, "Uwaga !",
                    "Wiersz nr 5, kolumna Kol. 5 (netto) : kwota = 1.234,56\rnie jest poprawną liczbą."
                    "\r\rProblem podczas zamiany pola tekstowego na liczbę\r\rZakończ procedurę a następnie "
                    "ponownie wczytaj plik.\r\r- Usuń rekord nagłówkowy\r- Usuń nieprawidłowy rekord\r- Zmień "
                    "kolumnę odpowiadającą za kwotę transakcji\r- Ponownie wykonaj operację przenoszenia danych do "
                    "listy dowodów");
    w.ConvertButton()->click();
    ASSERT_EQ(w.Staged().size(), 3u);
    // The staged grid shows amounts as the bank converter does.
    const auto* staged = w.StagedGrid()->model();
    EXPECT_EQ(staged->index(0, 4).data().toString().toStdString(), "1 000,00");
    EXPECT_EQ(staged->index(1, 4).data().toString().toStdString(), "12 345,67");
    EXPECT_EQ(staged->index(2, 6).data().toString().toStdString(), "-1 000,50");
    w.ExportButton()->click();
    const auto list = ReadVatInvoices(y.company);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].nazwa1, "ТОВ «УКРАЇНА»");
    EXPECT_EQ(list[0].miasto, "КИЇВ");
    EXPECT_DOUBLE_EQ(list[0].netto, 1000);
    EXPECT_DOUBLE_EQ(list[0].brutto, 1230);
    EXPECT_EQ(list[1].nazwa1, "SPÓŁKA JAWNA RÓŻA");
    EXPECT_EQ(list[1].miasto, "PÓŁWSI");
    EXPECT_DOUBLE_EQ(list[1].netto, 12345.67);
    EXPECT_EQ(list[2].nazwa1, "KOWALSKI ŁUKASZ");
    EXPECT_EQ(list[2].miasto, "ŁÓDŹ");
    EXPECT_DOUBLE_EQ(list[2].netto, -1000.5);
    EXPECT_DOUBLE_EQ(list[2].brutto, -1000.5);
    // The list of invoices to import shows the amounts as the converter did.
    TImport1020HO listed(dm);
    const auto* shown = listed.Grid()->model();
    const std::pair<int, const char*> amounts[] = {{5, "1 000,00"}, {6, "230,00"}, {7, "1 230,00"}};
    for (const auto& [column, text] : amounts)
        EXPECT_EQ(shown->index(0, column).data().toString().toStdString(), text) << column;
    EXPECT_EQ(shown->index(1, 5).data().toString().toStdString(), "12 345,67");
    EXPECT_EQ(shown->index(2, 7).data().toString().toStdString(), "-1 000,50");
}

TEST(VatListForm, DeletingAndImportingWithEnter) {
    qz::test::EnsureApplication();
    qz::test::DocumentYear y;
    auto& c = qz::core::Ctx();
    c.DocumentGroupCode = 20;
    c.CurrentMonth = 3;
    c.CurrentMonthText = "03";
    c.MonthlyRegisterNumbering = "0";
    std::vector<VatInvoiceRow> rows;
    for (int id = 1; id <= 3; ++id) {
        VatInvoiceRow r;
        r.id = id;
        r.symbolKl = "DOSTAWCA" + std::to_string(id);
        r.faktura = "F " + std::to_string(id);
        r.dataWyst = r.terminPlatn = r.dataRozlVat = "2019-03-10";
        r.netto = 10;
        r.vat = 2.3;
        r.brutto = 12.3;
        rows.push_back(r);
    }
    WriteVatInvoices(y.company, kVatListFile, rows);
    auto& dm = y.Open();
    qz::test::ScriptedMessages messages;
    TImport1020HO list(dm);
    ASSERT_EQ(list.Rows().size(), 3u);
    // Nothing ticked: the deletion is called off.
    messages.Expect(MessageKind::WarningYesNo, "Uwaga !", "Kasowanie wybranych pozycji z listy ? \r\rCzy chcesz usunąć ?",
                    true)
        .Expect(MessageKind::WarningOk, "Uwaga - kasowanie anulowane!", "Brak zaznaczonych pozycji do skasowania ");
    list.DeleteButton()->click();
    EXPECT_EQ(list.Rows().size(), 3u);
    // Row 1 ticked and deleted with Delete in the list.
    list.Grid()->selectRow(0);
    Key(list.Grid(), Qt::Key_Space, " ");
    EXPECT_EQ(list.Rows()[0].wyb, 1);
    messages.Expect(MessageKind::WarningYesNo, "Uwaga !", {}, true);
    Key(list.Grid(), Qt::Key_Delete);
    ASSERT_EQ(list.Rows().size(), 2u);
    EXPECT_EQ(list.Rows()[0].id, 2);
    // Row 2 ticked and imported with Enter: the window stays with row 3.
    list.Grid()->selectRow(0);
    list.TickButton()->click();
    Key(list.Grid(), Qt::Key_Return);
    ASSERT_EQ(list.Rows().size(), 1u);
    EXPECT_EQ(list.Rows()[0].id, 3);
    EXPECT_EQ(y.StoredHeaderField("20-03-00001-ZVX", "DSYMBOLKL").AsString(), "DOSTAWCA2");
    EXPECT_EQ(y.StoredEntryCount("20-03-00001-ZVX"), 1);
}
