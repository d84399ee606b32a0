// The converter window offscreen: bad files are reported and leave BankImp30.db as
// it was; the template choice steers the column combos.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QTableView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <fstream>

#include "DocumentYear.h"
#include "core/WorkingContext.h"
#include "imports/TBankImpObrobHO.h"
#include "platform/os/Text.h"
#include "shared/CsvSplit.h"
#include "support/QtApp.h"
#include "support/ScriptedUi.h"

using namespace qz::imports;
using qz::ui::MessageKind;

namespace {

// Gives each test a company folder that already holds an exported list of one row, "CZEKA". A test
// that ends without an export calls ExpectOldListKept to prove that the list was not touched.
struct Converter : ::testing::Test {
    void SetUp() override {
        // Qt needs the application object before any widget is constructed, so this comes first.
        qz::test::EnsureApplication();
        dm = &year.Open();
        folder = qz::core::Ctx().CompanyDataPath;
        StagedBankLine old;
        old.id = 1;
        old.opis1 = "CZEKA";
        ExportBankLines(folder, {old});
    }
    std::string File(const std::string& name, const std::string& bytes) {
        const std::string path = (year.root.Path() / name).string();
        // Binary mode keeps the bytes as given; text mode on Windows would turn each \r\n into
        // \r\r\n. The stream is a temporary, so it is flushed and closed at the end of this
        // statement, before a test opens the path.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    void ExpectOldListKept() {
        const auto rows = ReadBankLines(folder, true);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].opis1, "CZEKA");
    }
    qz::test::DocumentYear year;
    qz::core::TDM* dm = nullptr;
    std::string folder;
};

}  // namespace

TEST_F(Converter, BinaryFileIsRefusedBeforeTheWindowShows) {
    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
    // The length 13 is given because the bytes contain zeros: six up to the second zero, six
    // semicolons and the last byte. Built from the literal alone, the string would end after four
    // bytes and lose the zeros.
    dialogs.ExpectOpenFile(File("wyciag.csv", std::string("PK\x03\x04\0\0;;;;;;\x01", 13)));
    messages.ExpectContaining(MessageKind::WarningOk, "nie jest plikiem tekstowym");
    TBankImpObrobHO w(*dm);
    EXPECT_FALSE(w.FormCreate());
    ExpectOldListKept();
}

TEST_F(Converter, CancelledDialogReadsNothing) {
    qz::test::ScriptedDialogs dialogs;
    // nullopt plays the operator closing the file dialog; FormCreate then returns false, as it
    // does for a refused file.
    dialogs.ExpectOpenFile(std::nullopt);
    TBankImpObrobHO w(*dm);
    EXPECT_FALSE(w.FormCreate());
    EXPECT_EQ(w.result(), QDialog::Rejected);
}

TEST_F(Converter, NoSeparatorGivesNoRows) {
    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
    // Only the first line is searched for a separator, so the semicolons in the second do not
    // help. Unlike a binary file this is no refusal: FormCreate succeeds and the window opens with
    // no rows, and converting them stages nothing and leaves the export button disabled.
    dialogs.ExpectOpenFile(File("wyciag.csv", "ALA MA KOTA\r\n1;2;3\r\n"));
    messages.ExpectContaining(MessageKind::WarningOk, "Program szuka w pierwszym wierszu")
        .ExpectContaining(MessageKind::WarningOk, "Program nie znalazl znaku oddzielającego pola.")
        .Expect(MessageKind::WarningOk, "Uwaga !", "Usuń zbędne zapisy oraz zapisy odbiegające od schematu.");
    TBankImpObrobHO w(*dm);
    ASSERT_TRUE(w.FormCreate());
    w.FormShow();
    EXPECT_TRUE(w.SplitRows().empty());
    w.TemplateChosen(kAlior);
    w.ConvertButton()->click();
    EXPECT_TRUE(w.Staged().empty());
    EXPECT_FALSE(w.ExportButton()->isEnabled());
    ExpectOldListKept();
}

// The refusal names the row by the ID the grid shows, also after a row above it
// was deleted.
TEST_F(Converter, UnreadableAmountOnRowThreeIsNamedByItsIdAndExportsNothing) {
    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
    // The five lines get the IDs 1 to 5. Once the header, ID 1, is deleted, the unreadable
    // "1.234,56" is third in the grid but still has ID 4, and the message must say 4. The trailing
    // true answers Yes to the question about deleting.
    dialogs.ExpectOpenFile(File("wyciag.csv",
                                "DATA;OPIS;KWOTA;X;Y;Z\r\n2019-05-01;A;10,00;X;Y;Z\r\n2019-05-02;B;-5,00;X;Y;Z\r\n"
                                "2019-05-03;C;1.234,56;X;Y;Z\r\n2019-05-04;D;1,00;X;Y;Z\r\n"));
    messages.ExpectContaining(MessageKind::WarningOk, "Program szuka w pierwszym wierszu")
        .Expect(MessageKind::WarningOk, "Uwaga !", "Usuń zbędne zapisy oraz zapisy odbiegające od schematu.")
        .ExpectContaining(MessageKind::WarningYesNo, "Kasowanie wybranych pozycji z tabeli", true)
        .ExpectContaining(MessageKind::WarningOk,
                          "Wiersz nr 4, kolumna Kol. 3 : \"1.234,56\" nie jest prawidłową liczbą\r\rProblem podczas "
                          "zamiany pola tekstowego na liczbę");
    TBankImpObrobHO w(*dm);
    ASSERT_TRUE(w.FormCreate());
    w.FormShow();
    ASSERT_EQ(w.SplitRows().size(), 5u);
    w.SplitGrid()->setCurrentIndex(w.SplitGrid()->model()->index(0, 0));
    w.KasujBtnClick();  // the header
    ASSERT_EQ(w.SplitRows().size(), 4u);
    EXPECT_EQ(w.SplitGrid()->model()->index(2, 0).data().toString().toStdString(), "4");

    // Millenium shows the credited column and renames the amount; ALIOR hides it again.
    w.TemplateChosen(kMillenium);
    EXPECT_FALSE(w.ColumnCombo(5)->isHidden());
    // The combos stand in the order of BankColumns, so 4 is the amount and 5 the credited amount.
    // Their index is the column number itself, with 0 for none; choosing a template sets them to
    // its own columns.
    EXPECT_EQ(w.ColumnCombo(5)->currentIndex(), 9);
    EXPECT_EQ(w.AmountLabel()->text().toStdString(), "Kwota obciążenia (-)");
    w.TemplateChosen(kAlior);
    EXPECT_TRUE(w.ColumnCombo(5)->isHidden());
    EXPECT_EQ(w.ColumnCombo(4)->currentIndex(), 9);
    w.TemplateChosen(kNoTemplate);
    EXPECT_FALSE(w.ConvertButton()->isEnabled());
    EXPECT_FALSE(w.ColumnCombo(0)->isEnabled());

    w.TemplateChosen(kOtherBanks);
    // Date from column 1, description from 2, amount from 3, nothing for the rest. This has to
    // follow TemplateChosen, which sets the combos itself.
    const int cols[7] = {1, 2, 0, 0, 3, 0, 0};
    for (int i = 0; i < 7; ++i) w.ColumnCombo(i)->setCurrentIndex(cols[i]);
    w.ConvertButton()->click();
    // The rows with 10,00 and -5,00 come before the unreadable one and are staged, also on disk.
    // Staging and the exported list are separate, so closing the window here leaves "CZEKA" in
    // place.
    EXPECT_EQ(w.Staged().size(), 2u);
    EXPECT_EQ(ReadBankLines(folder, false).size(), 2u);
    w.reject();  // "&Zakończ  "
    ExpectOldListKept();
    // The choices of "Inne banki" are kept for the next window.
    EXPECT_EQ(LoadBankTemplate(folder, kOtherBanks).amount, 3);
}

TEST_F(Converter, TheCombosAreWalkedByKeysAndTheSplitRowsHaveANavigator) {
    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
    dialogs.ExpectOpenFile(File("wyciag.csv",
                                "2019-05-01;A;10,00;X;Y;Z\r\n2019-05-02;B;-5,00;X;Y;Z\r\n2019-05-03;C;1,00;X;Y;Z\r\n"));
    messages.ExpectContaining(MessageKind::WarningOk, "Program szuka w pierwszym wierszu")
        .Expect(MessageKind::WarningOk, "Uwaga !", "Usuń zbędne zapisy oraz zapisy odbiegające od schematu.");
    TBankImpObrobHO w(*dm);
    ASSERT_TRUE(w.FormCreate());
    w.FormShow();
    auto* navigator = w.findChild<QLabel*>("SplitNavigator");
    ASSERT_NE(navigator, nullptr);
    EXPECT_EQ(navigator->text(), "1 z 3");
    // hasFocus is true only in a shown, active window, so the window is activated and the pending
    // events are run before any focus check.
    w.show();
    w.activateWindow();
    QCoreApplication::processEvents();

    auto press = [](QWidget* to, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
        // sendEvent delivers at once and does not take ownership, so the event can live on the
        // stack. It goes to the given widget whether or not that has the focus; processEvents then
        // lets queued focus changes happen before the next check.
        QKeyEvent e(QEvent::KeyPress, key, mods, text);
        QApplication::sendEvent(to, &e);
        QCoreApplication::processEvents();
    };
    QComboBox* tpl = w.TemplateCombo();
    tpl->setFocus();
    QCoreApplication::processEvents();
    press(tpl, Qt::Key_Down);   // no template yet: the column combos are off, the focus stays
    EXPECT_TRUE(tpl->hasFocus());
    w.TemplateChosen(kAlior);   // the credited-amount combo is hidden
    // The template combo is first in the walk, so Up has nowhere to go even though the column
    // combos are now enabled.
    press(tpl, Qt::Key_Up);
    EXPECT_TRUE(tpl->hasFocus());
    press(tpl, Qt::Key_Return);
    EXPECT_TRUE(w.ColumnCombo(0)->hasFocus());
    press(w.ColumnCombo(0), Qt::Key_Up);
    EXPECT_TRUE(tpl->hasFocus());
    w.ColumnCombo(4)->setFocus();
    press(w.ColumnCombo(4), Qt::Key_Down);
    EXPECT_TRUE(w.ColumnCombo(6)->hasFocus());   // past the hidden one
    press(w.ColumnCombo(6), Qt::Key_Enter);
    EXPECT_TRUE(w.ConvertButton()->hasFocus());

    QComboBox* date = w.ColumnCombo(0);
    // A combo box normally reacts to typed characters and to Up by changing its choice. Comparing
    // with this index shows that the digit, Delete and Alt+Up all left the date column alone.
    const int before = date->currentIndex();
    press(date, Qt::Key_5, Qt::NoModifier, "5");
    press(date, Qt::Key_Delete);
    press(date, Qt::Key_Up, Qt::AltModifier);   // opens the list rather than moving the choice
    EXPECT_EQ(date->currentIndex(), before);
    EXPECT_TRUE(date->view()->isVisible());
    // The open list is closed before the test moves on, as a popup takes the keyboard input.
    date->hidePopup();

    // The header line deleted from the split rows, Tab leaves them for "Schemat dla banku".
    QTableView* split = w.SplitGrid();
    split->setFocus();
    split->setCurrentIndex(split->model()->index(0, 0));
    QCoreApplication::processEvents();
    messages.ExpectContaining(MessageKind::WarningYesNo, "Kasowanie wybranych pozycji z tabeli", true);
    press(split, Qt::Key_Delete);
    // The focus must survive the deletion and its question. Tab then has to leave the grid, where
    // a table view would by default step to the next cell.
    ASSERT_TRUE(split->hasFocus());
    press(split, Qt::Key_Tab);
    EXPECT_TRUE(tpl->hasFocus()) << "Tab reaches the scheme";
    w.reject();
}

// A UTF-8 statement holding one Windows-1250 line: every line reads in its own
// encoding, and the converter names the Windows-1250 one before it shows.
TEST_F(Converter, AUtf8FileWithAWindows1250LineReadsBothAndNamesIt) {
    const std::string wplata = "Wpłata żółć ŁÓDŹ";
    // The middle line holds the same words as the first in Windows-1250, so both must give the
    // same upper-cased text. The third has an emoji, which Windows-1250 cannot express, so reading
    // the whole file in that encoding would spoil it.
    const std::string path =
        File("wyciag.csv", "2019-05-01;" + wplata + ";10,00;X;Y;Z\r\n2019-05-02;" + qz::os::ToCp1250(wplata) +
                               ";-5,00;X;Y;Z\r\n2019-05-03;„Łąka” 5\xC2\xA0€ \xF0\x9F\x8C\xB8;1,00;X;Y;Z\r\n");
    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
    dialogs.ExpectOpenFile(path);
    // The 2 is the 1-based number of the Windows-1250 line. This warning is scripted ahead of the
    // separator message because the encoding is reported first.
    messages.Expect(MessageKind::WarningOk, "Uwaga !", qz::shared::MixedEncodingText({2}, path))
        .ExpectContaining(MessageKind::WarningOk, "Program szuka w pierwszym wierszu")
        .Expect(MessageKind::WarningOk, "Uwaga !", "Usuń zbędne zapisy oraz zapisy odbiegające od schematu.");
    TBankImpObrobHO w(*dm);
    ASSERT_TRUE(w.FormCreate());
    w.FormShow();
    ASSERT_EQ(w.SplitRows().size(), 3u);
    EXPECT_EQ(w.SplitRows()[0][1], "WPŁATA ŻÓŁĆ ŁÓDŹ");
    EXPECT_EQ(w.SplitRows()[1][1], "WPŁATA ŻÓŁĆ ŁÓDŹ");
    EXPECT_EQ(w.SplitRows()[2][1], "„ŁĄKA” 5\xC2\xA0€ \xF0\x9F\x8C\xB8");
}

// A Windows-1250 statement of Central-European names, some of whose lines happen
// to be valid UTF-8: every line reads as written, upper-cased in every language,
// and nothing is named.
TEST_F(Converter, AWindows1250FileOfCentralEuropeanNamesReadsAsWritten) {
    // In Windows-1250 the letters ĚŽ are the bytes CC 8E and ÂŞ are C2 AA, both also valid UTF-8
    // pairs, and ężą is EA BF B9, a valid triple. Judged line by line these would turn into other
    // characters. The ü of Müller is a lone FC, which UTF-8 does not allow, so the file as a whole
    // cannot be UTF-8.
    const std::string names[] = {"Vôľa s.r.o.", "KNĚŽMOST", "RÂŞNOV", "sklep z uprzężą", "Müller GmbH"};
    const std::string upper[] = {"VÔĽA S.R.O.", "KNĚŽMOST", "RÂŞNOV", "SKLEP Z UPRZĘŻĄ", "MÜLLER GMBH"};
    std::string bytes;
    for (const std::string& name : names) bytes += qz::os::ToCp1250("2019-05-01;" + name + ";10,00;X;Y;Z\r\n");
    const std::string path = File("wyciag.csv", bytes);
    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
    dialogs.ExpectOpenFile(path);
    messages.ExpectContaining(MessageKind::WarningOk, "Program szuka w pierwszym wierszu")
        .Expect(MessageKind::WarningOk, "Uwaga !", "Usuń zbędne zapisy oraz zapisy odbiegające od schematu.");
    TBankImpObrobHO w(*dm);
    ASSERT_TRUE(w.FormCreate());
    w.FormShow();
    // Checked with ASSERT because the loop below indexes SplitRows by the position in names.
    ASSERT_EQ(w.SplitRows().size(), std::size(names));
    for (std::size_t i = 0; i < std::size(names); ++i) EXPECT_EQ(w.SplitRows()[i][1], upper[i]);
}
