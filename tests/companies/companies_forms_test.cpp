// The company picker and the partner list driven offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>

#include "Helpers.h"
#include "companies/Partners.h"
#include "companies/Postcodes.h"
#include "companies/TOUzytkH.h"
#include "core/Tables.h"
#include "support/QtApp.h"
#include "support/RowMarks.h"
#include "support/ScriptedUi.h"

using namespace qz::companies;
using qz::test::DataRoot;
using qz::test::WriteTable;
using qz::ui::MessageKind;

namespace {

// Runs the picker through RunCompanyPicker as a start would. The scripted handler plays the
// operator inside the open form: it checks the list, tries a folder name that is refused, then
// picks ALFA. What the pick leaves in the working context is checked once the call returns.
TEST(CompanyPickerForm, ListsTheCompaniesAndChoosesOne) {
    qz::test::EnsureApplication();
    DataRoot root;
    // Three rows, one for each case: ALFA can be opened, BAD/X has a slash in its folder name and
    // is refused, and WZOR is the company already current.
    WriteTable(root.system, CompanyListQz().layout,
               {{{"FOLDER", "ALFA"}, {"NAZWASKR", "ALFA SP"}, {"NIP", "111"}},
                {{"FOLDER", "BAD/X"}, {"NAZWASKR", "ZŁY FOLDER"}},
                {{"FOLDER", "WZOR"}, {"NAZWASKR", "FIRMA STARTOWA"}, {"NIP", "0000000000"}}});
    auto& c = qz::core::Ctx();
    c.CurrentCompanySymbol = "WZOR";
    c.CurrentYearText = "2019";
    // Has to be set before the form is built, as it decides the cancel button's caption:
    // "&Zakończ" here, "&Anuluj " once it is false.
    c.CompanyPickAtStart = true;
    qz::test::ScriptedMessages msgs;
    qz::test::ScriptedDialogs dialogs;
    dialogs.ExpectForm("qz::companies::TOUzytkH", [&](QDialog& d) {
        auto& f = static_cast<TOUzytkH&>(d);
        // Qt reports a child of a hidden window as not visible, so without this the check on
        // GroupByBox would pass whatever the form did, and the one after the refused company would
        // fail.
        f.show();
        EXPECT_EQ(f.windowTitle(), " QZ100 19.11   Wybór użytkownika");
        EXPECT_EQ(f.cxButton1->text(), "&Wybierz");
        EXPECT_EQ(f.CancelBtn->text(), "&Zakończ") << "at start-up";
        EXPECT_EQ(f.LayFirmy->title(), "Lista obsługiwanych firm");
        const char* headers[] = {"Folder", "Nazwa skrócona", "NIP", "Miasto", "Kod", "Ulica", "Dom", "Lok"};
        for (int i = 0; i < 8; ++i) EXPECT_EQ(f.gvUzytkow->horizontalHeaderItem(i)->text(), headers[i]);
        // No caption is cut, even in a bold header font.
        QApplication::processEvents();
        // A copy of the header's font is made bold just for measuring. Each section must be at
        // least as wide as its caption in that font.
        QFont bold = f.gvUzytkow->horizontalHeader()->font();
        bold.setBold(true);
        for (int i = 0; i < 8; ++i)
            EXPECT_GE(f.gvUzytkow->horizontalHeader()->sectionSize(i), QFontMetrics(bold).horizontalAdvance(headers[i]))
                << headers[i];
        EXPECT_FALSE(f.GroupByBox->isVisible()) << "fewer than 20 companies";
        EXPECT_EQ(f.gvUzytkow->item(f.FocusedRow(), 0)->text(), "WZOR") << "the current company is focused";
        EXPECT_EQ(f.StatusPanel1->text(), "0000000000");
        EXPECT_EQ(f.StatusPanel2->text(), " FIRMA STARTOWA");
        // WZOR is the last of the three rows, so the position reads 3 of 3.
        EXPECT_EQ(f.NavigatorInfo->text(), "3 z 3");

        f.FocusCompany("BAD/X");
        // The message is expected before the click, because the click raises it before returning.
        msgs.ExpectContaining(MessageKind::WarningOk, "Nieprawidłowa nazwa folderu firmy");
        f.cxButton1->click();
        EXPECT_TRUE(f.isVisible()) << "that company is not opened";

        f.FocusCompany("ALFA");
        f.cxButton1->click();
        return f.result();
    });
    EXPECT_TRUE(RunCompanyPicker());
    EXPECT_EQ(c.CurrentCompanySymbol, "ALFA");
    // The symbol and the short name joined by " - ": "ALFA" and "ALFA SP".
    EXPECT_EQ(c.CompanyCaption, "ALFA - ALFA SP");
    EXPECT_EQ(c.PreviousCompanySymbol, "WZOR");
    EXPECT_EQ(c.OpenedCompanySymbol, "ALFA");
    // The fixture creates just RQ/SYSTEM, so the folder of the company and year comes from the
    // pick itself.
    EXPECT_TRUE(std::filesystem::is_directory(root.rq + "ALFA/2019"));

    // A company change later in the run: the cancel button reads "&Anuluj ".
    c.CompanyPickAtStart = false;
    // Built directly and never shown, so the caption must already be set by the constructor, after
    // the flag was cleared.
    TOUzytkH later;
    EXPECT_EQ(later.CancelBtn->text(), "&Anuluj ");
    later.reject();
    EXPECT_FALSE(c.DialogConfirmed);
    EXPECT_EQ(c.CurrentCompanySymbol, "ALFA");
}

// Whatever moves the picker's current row moves its mark with it (the keys with
// Ctrl held, a click on a column's header, Ctrl on a click or on Space): one row
// marked, the company "&Wybierz" takes, its NIP and name on the status bar.
TEST(CompanyPickerForm, TheListMarksTheCompanyItTakes) {
    qz::test::EnsureApplication();
    DataRoot root;
    WriteTable(root.system, CompanyListQz().layout,
               {{{"FOLDER", "ALFA"}, {"NAZWASKR", "ALFA SP"}, {"NIP", "111"}},
                {{"FOLDER", "BETA"}, {"NAZWASKR", "BETA SA"}, {"NIP", "222"}},
                {{"FOLDER", "WZOR"}, {"NAZWASKR", "FIRMA STARTOWA"}, {"NIP", "0000000000"}}});
    auto& c = qz::core::Ctx();
    c.CurrentCompanySymbol = "BETA";
    c.CurrentYearText = "2019";
    c.CompanyPickAtStart = false;
    qz::test::ScriptedMessages msgs;
    TOUzytkH f;
    f.show();
    // Qt gives keyboard focus to widgets of the active window, and some of the roads work by keys.
    QApplication::setActiveWindow(&f);
    // The roads share one form, so each starts from the row the previous one left.
    for (const auto& road : qz::test::MarkRoads()) {
        SCOPED_TRACE(road.name);
        road.take(f.gvUzytkow);
        EXPECT_EQ(qz::test::MarkFault(f.gvUzytkow), "");
        EXPECT_EQ(f.FocusedRow(), f.gvUzytkow->currentRow());
        // Column 1 holds the short name and the panel puts a space before it: on ALFA's row it
        // reads " ALFA SP".
        EXPECT_EQ(f.StatusPanel2->text(), " " + f.gvUzytkow->item(f.gvUzytkow->currentRow(), 1)->text());
    }
    f.reject();
}

// A company with two partners for the partner list's tests. The root member is constructed before
// the constructor's body runs, so its reset of the context comes first and doesn't wipe the values
// set here.
struct PartnerCompany {
    DataRoot root;
    PartnerCompany() {
        auto& c = qz::core::Ctx();
        c.CurrentCompanySymbol = "ALFA";
        c.CurrentYearText = "2019";
        c.CompanyDataPath = root.rq + "ALFA";
        c.ListCaller = 1;
        WriteTable(root.system, CompanyListQz().layout,
                   {{{"FOLDER", "ALFA"}, {"NAZWASKR", "ALFA SP.J."}, {"NIP", "999"}, {"KOD", "34-500"},
                     {"MIASTO", "ZAKOPANE"}, {"ULICA", "KRUPÓWKI"}, {"NRDOM", "1"}, {"NRLOK", "2"}}});
        // NOWAK (ALFA_222) is written before KOWALSKA (ALFA_111), so a list in the order of
        // writing would fail the order check. NOWAK has no NRLOK, which shows in the expected
        // address.
        WriteTable(root.rq + "ALFA/2019", qz::core::TableLayout("Kprwlas.db"),
                   {{{"FOLDER", "ALFA"}, {"FOLDNIP", "ALFA_222"}, {"NAZWISKO", "NOWAK"}, {"IMIE", "JAN"},
                     {"NIP", "222"}, {"PIT5L", "1"}, {"UDZIAL", 60.0}, {"KODPOCZT", "00-001"}, {"MIASTO", "WARSZAWA"},
                     {"ULICA", "PROSTA"}, {"NRDOM", "5"}},
                    {{"FOLDER", "ALFA"}, {"FOLDNIP", "ALFA_111"}, {"NAZWISKO", "KOWALSKA"}, {"IMIE", "ANNA"},
                     {"NIP", "111"}, {"PIT5L", "0"}, {"UDZIAL", 40.0}}});
    }
};

TEST(PartnerListForm, ChoosingAPartnerLoadsItWithTheCompanyHeader) {
    qz::test::EnsureApplication();
    PartnerCompany co;
    qz::test::ScriptedMessages msgs;
    qz::test::ScriptedDialogs dialogs;
    dialogs.ExpectForm("qz::companies::TOadruzH", [](QDialog& d) {
        auto& f = static_cast<TOadruzH&>(d);
        f.show();
        EXPECT_EQ(f.windowTitle(), "Lista WSPÓLNIKÓW - PIT-5 / PIT-5L wg.ustawień : Folder: ALFA  ALFA SP.J.");
        EXPECT_EQ(f.cxButton2->text(), "&Wybierz");
        EXPECT_EQ(f.CancelBtn->text(), "&Anuluj ");
        const char* headers[] = {"Nazwisko", "Imię", "Udział %", "NIP", "REGON", "Miasto", "FOLDER"};
        for (int i = 0; i < 7; ++i) EXPECT_EQ(f.gvWlascT->horizontalHeaderItem(i)->text(), headers[i]);
        EXPECT_EQ(f.gvWlascT->item(0, 0)->text(), "KOWALSKA") << "in the order of FoldNipX";
        // The shares and their sum as every amount on screen ("40,00").
        EXPECT_EQ(f.gvWlascT->item(0, 2)->text(), "40,00");
        EXPECT_EQ(f.gvWlascT->item(1, 2)->text(), "60,00");
        EXPECT_EQ(f.FooterCount->text(), "2");
        // The sum of both shares, 40 + 60.
        EXPECT_EQ(f.FooterShare->text(), "100,00 %");
        EXPECT_FALSE(f.EmptyInfo->isVisible());
        // Row 1 is NOWAK, so the button has to take the current row and not simply the first.
        f.gvWlascT->setCurrentCell(1, 0);
        f.cxButton2->click();
        return f.result();
    });
    ASSERT_TRUE(RunPartnerList());
    const auto& c = qz::core::Ctx();
    EXPECT_EQ(c.PartnerFullName, "NOWAK  JAN");
    EXPECT_EQ(c.PartnerFolderNip, "ALFA_222");
    // Without a flat number the address ends in the space after the house number; the company's,
    // with flat 2, goes on as "1 /2".
    EXPECT_EQ(c.PartnerAddress, "00-001 WARSZAWA PROSTA 5 ");
    // NOWAK's PIT5L is "1"; KOWALSKA's is "0".
    EXPECT_TRUE(PartnerPaysLinearTax(c.PartnerPit5L));
    EXPECT_EQ(c.CompanyShortName, "ALFA SP.J.");
    EXPECT_EQ(c.CompanyAddress, "34-500 ZAKOPANE KRUPÓWKI 1 /2");
}

TEST(PartnerListForm, CancelLoadsNothingAndMissingCompanyEndsAtOnce) {
    qz::test::EnsureApplication();
    PartnerCompany co;
    auto& c = qz::core::Ctx();
    // Marker values: if cancelling loaded a partner or the company header, they would be
    // overwritten.
    c.PartnerFullName = "POPRZEDNI";
    c.CompanyShortName = "POPRZEDNIA";
    qz::test::ScriptedMessages msgs;
    {
        TOadruzH f;
        f.CancelBtn->click();
    }
    EXPECT_FALSE(c.DialogConfirmed);
    EXPECT_EQ(c.PartnerFullName, "POPRZEDNI");
    EXPECT_EQ(c.CompanyShortName, "POPRZEDNIA");

    // The company list holds just ALFA, so the lookup of BRAK fails: the message names the list's
    // table and the call returns false without opening a form.
    c.CurrentCompanySymbol = "BRAK";
    msgs.Expect(MessageKind::WarningOk, "Uwaga !", "Błąd odczytu bazy : Uzytk_QZ.db");
    qz::test::ScriptedDialogs dialogs;  // the list is never shown
    EXPECT_FALSE(RunPartnerList());
}

}  // namespace
