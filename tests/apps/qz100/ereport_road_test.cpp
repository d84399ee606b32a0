// The e-report commands of the main window on the starter company: the period
// dialog, the hand-off file and the annex-1 balance-sheet window, its import
// from the year's entries, its printout and its amounts kept over reopening;
// and the whole road of an e-report file for annexes 1 and 4: the command,
// the import, the e-report income statement and "Utwórz *.XML".
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

#include "core/MainWindow.h"
#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "platform/db/Table.h"
#include "platform/os/Paths.h"
#include "platform/report/Report.h"
#include "shared/DateRangeDialog.h"
#include "statements/BalanceFrame.h"
#include "statements/BalanceTables.h"
#include "statements/EReportSchema.h"
#include "statements/IntroductionPage.h"
#include "statements/TOrzis.h"
#include "statements/TOBilans.h"
#include "FirstStart.h"
#include "MainWindowRoad.h"
#include "support/ScriptedUi.h"

using qz::db::Table;
using qz::db::Value;
using qz::ui::MessageKind;

namespace {

// Appends one posting to the year's entry table, with debit account, credit account and amount.
// The id also serves as the position and as part of the document number, so id 2 gives "PK-2";
// callers use a different id for each entry.
void AddEntry(const std::string& year, int id, const char* debit, const char* credit, double amount) {
    Table t;
    t.Open(year, qz::core::files::Entries);
    t.Append();
    t.SetField("IDNOTY", Value(std::int64_t(id)));
    t.SetField("DOWOD", Value("PK-" + std::to_string(id)));
    t.SetField("LP", Value(std::int64_t(id)));
    // A fixed day in the middle of 2019, so the entry counts only for a period that covers June of
    // that year.
    t.SetField("DATA", Value("2019-06-10"));
    t.SetField("KONTO1", Value(debit));
    t.SetField("KONTO2", Value(credit));
    t.SetField("KWOTA", Value(amount));
    t.Post();
}

// The program on an empty program folder; the printouts are kept instead of previewed.
class EReportRoad : public qz::test::MainWindowRoad {
protected:
    void SetUp() override {
        // The base comes first: it resets the program's state, and the two lines after it add what
        // the printouts need. TearDown goes the opposite way.
        MainWindowRoad::SetUp();
        qz::statements::ResetFormUnits();
        qz::report::Report::SetPreviewHook([this](const qz::report::Document& d, QWidget*) { shown.push_back(d); });
    }
    void TearDown() override {
        // The hook captures this fixture, so it is removed before the fixture is destroyed.
        qz::report::Report::SetPreviewHook({});
        MainWindowRoad::TearDown();
    }

    // The documents printed during one test, in the order they were printed. Each test starts with
    // an empty list, since gtest makes a new fixture for it.
    std::vector<qz::report::Document> shown;
};

// Opens the annex 1 window twice and the annex 6 window once. In the first opening the formulas
// are cut down to two, the import is run and the result printed; the second reads the amounts
// without importing, so they can only come from what was stored.
TEST_F(EReportRoad, Annex1FromTheMainWindowImportsPrintsAndKeepsItsAmounts) {
    {
        qz::test::ScriptedMessages messages;
        qz::test::ScriptedDialogs dialogs;
        qz::test::ExpectFirstStart(messages, dialogs);
        qz::core::TfrmMain window;
        ASSERT_FALSE(window.TerminationRequested());
        auto& c = qz::core::Ctx();
        // AddEntry writes dates in 2019, so with another current year the import would find
        // nothing and the amounts below would fail for the wrong reason.
        ASSERT_EQ(c.CurrentYearText, "2019");
        const std::string year = qz::os::JoinPath(c.CompanyDataPath, c.CurrentYearText);
        AddEntry(year, 1, "010-01", "860", 700.0);
        AddEntry(year, 2, "131", "860", 45.5);

        for (const char* name : {"BtnSubMenuESprawZal1", "BtnSubMenuESprawZal4", "BtnSubMenuESprawZal5",
                                 "BtnSubMenuESprawZal6"}) {
            QAction* a = window.findChild<QAction*>(name);
            ASSERT_NE(a, nullptr) << name;
            EXPECT_TRUE(a->isEnabled()) << name;
        }
        // Scripts one answer of the period dialog. It is called before each command, because the
        // dialog comes up again at every opening.
        auto period = [&] {
            dialogs.ExpectForm("", [&](QDialog& dlg) {
                auto& d = dynamic_cast<qz::shared::DateQueryDialog&>(dlg);
                // The whole year: the dialog proposes the working month.
                QString to = d.ToEdit()->displayText();
                // Moves the end from 31 January to 31 December in whichever date order the dialog
                // shows. "2019-01-31" becomes "2019-12-31" by the first replacement and
                // "31.01.2019" becomes "31.12.2019" by the last; the patterns that do not fit
                // change nothing.
                to.replace("-01-31", "-12-31").replace(".01.31", ".12.31").replace("31-01-", "31-12-").replace("31.01.", "31.12.");
                to.remove(QRegularExpression("[^0-9]"));  // the mask puts the separators back
                d.ToEdit()->setText(to);
                d.OkBtn()->click();
                return d.result();
            });
        };

        // First opening: the template's formulas are seeded; only rows 3 and 91 keep one, and the import runs.
        period();
        // This handler works as the user of the open window: it prepares the formulas, imports,
        // checks the amounts, prints and closes.
        dialogs.ExpectForm("qz::statements::TOBilansInneZal1", [&](QDialog& dlg) {
            auto& form = dynamic_cast<qz::statements::TOBilansForm&>(dlg);
            EXPECT_TRUE(form.Loaded());
            EXPECT_EQ(c.EReportAnnex, 1);
            {
                // The block destroys the test's table object before the import starts reading the
                // formulas.
                Table t;
                t.Open(year, qz::statements::Names(qz::statements::Annex::Other).formulaTable);
                t.SetIndexName("WIERSZX");
                for (t.First(); !t.Eof(); t.Next()) {
                    const auto row = t.FieldByName("WIERSZ").AsInt();
                    t.Edit();
                    // Row 3 takes account 010 and row 91 account 131; the formulas of the other
                    // rows are blanked, so the expected amounts depend on the two entries alone.
                    t.SetField("FORMULA", Value(row == 3 ? "[+OWN 010]" : row == 91 ? "[+OWN 131]" : ""));
                    t.Post();
                }
            }
            messages.Expect(MessageKind::WarningOk, qz::statements::ImportCaption);
            // The import's closing notice comes up during the click, so it is queued just before.
            form.cxImportBtn->click();
            // The entry on 010-01 is found by the formula for 010, which gives 700,00 in row 3.
            // Row 1 has no formula of its own and shows the same amount as a total. In the same
            // way the 45.50 booked on 131 for row 91 appears in row 89.
            EXPECT_EQ(form.AmountEditOfRow(3, true)->text(), "700,00");
            EXPECT_EQ(form.AmountEditOfRow(1, true)->text(), "700,00");
            EXPECT_EQ(form.AmountEditOfRow(89, true)->text(), "45,50");
            form.cxDrukujBtn->click();
            form.cxZakonczBtn->click();
            return form.result();
        });
        // The period dialog and the balance-sheet window both open and close inside this call, so
        // the printout is ready to check on the next line.
        window.findChild<QAction*>("BtnSubMenuESprawZal1")->trigger();
        ASSERT_EQ(shown.size(), 1u);
        ASSERT_EQ(shown[0].pages.size(), 3u);
        EXPECT_NE(shown[0].pages[0].Dump().find("od 01-01-2019   do 31-12-2019"), std::string::npos)
            << shown[0].pages[0].Dump();
        // The row is checked with both of its amounts: 0,00 comes first and the imported 700,00
        // second.
        EXPECT_NE(shown[0].pages[0].Dump().find("03 | I.  Wartości niematerialne i prawne | 0,00 | 700,00"),
                  std::string::npos);

        // Reopened: the amounts are there.
        period();
        dialogs.ExpectForm("qz::statements::TOBilansInneZal1", [&](QDialog& dlg) {
            auto& form = dynamic_cast<qz::statements::TOBilansForm&>(dlg);
            EXPECT_EQ(form.AmountEditOfRow(3, true)->text(), "700,00");
            EXPECT_EQ(form.AmountEditOfRow(89, true)->text(), "45,50");
            form.cxZakonczBtn->click();
            return form.result();
        });
        window.findChild<QAction*>("BtnSubMenuESprawZal1")->trigger();

        // The other annexes open their own windows.
        period();
        dialogs.ExpectForm("qz::statements::TOBilansOPZal6", [&](QDialog& dlg) {
            // Opening is all that is tested here, so the window is ended at once without touching
            // its controls.
            dlg.done(QDialog::Accepted);
            return 1;
        });
        window.findChild<QAction*>("BtnSubMenuESprawZal6")->trigger();
        EXPECT_EQ(c.EReportAnnex, 6);

        messages.AnswerNo(MessageKind::InformationYesNo);
        window.close();
    }
}

// The company's identification and address as the e-report needs them.
void CompleteCompany(const std::string& year) {
    // Fills in two tables: the company's own record in the company list, and the postcode record
    // that supplies the post office, province and district. The same code, 80-831, links the two.
    auto& c = qz::core::Ctx();
    {
        Table t;
        t.Open(qz::os::JoinPath(c.RqRootFolder, c.SystemFolderName), qz::core::files::CompanyList);
        // The company is expected to be in the list already; without a found record the Edit below
        // would have nothing to change.
        ASSERT_TRUE(t.FindKey({Value(c.CurrentCompanySymbol)}));
        t.Edit();
        // Shortens the assignments below; each sets one field of the record being edited, and
        // nothing is stored before Post.
        auto set = [&](const char* f, const char* v) { t.SetField(f, Value(v)); };
        set("NIP", "526-104-08-28");
        set("GMINA", "Gdańsk");
        set("ULICA", "Długa");
        set("NRDOM", "12");
        set("MIASTO", "Gdańsk");
        set("KOD", "80-831");
        set("RODZPLAT", "0");
        t.Post();
    }
    Table p;
    p.Open(year, qz::core::files::Postcodes);
    // Finds or creates: a missing code gets a new record with its key set, an existing one is
    // edited. Both branches leave the record open for the three fields and the single Post that
    // follow.
    if (!p.FindKey({Value("80-831")})) {
        p.Append();
        p.SetField("KOD", Value("80-831"));
    } else {
        p.Edit();
    }
    p.SetField("POCZTA", Value("Gdańsk"));
    p.SetField("WOJEW", Value("POMORSKIE"));
    p.SetField("POWIAT", Value("Gdańsk"));
    p.Post();
}

// Takes two annexes through the same steps from one table: period, balance sheet, income
// statement, file. The company data and the single entry are written once, before the loop, and
// serve both passes.
TEST_F(EReportRoad, Annexes1And4WriteValidFilesFromTheMainWindow) {
    {
        qz::test::ScriptedMessages messages;
        qz::test::ScriptedDialogs dialogs;
        qz::test::ExpectFirstStart(messages, dialogs);
        qz::core::TfrmMain window;
        ASSERT_FALSE(window.TerminationRequested());
        auto& c = qz::core::Ctx();
        const std::string year = qz::os::JoinPath(c.CompanyDataPath, c.CurrentYearText);
        AddEntry(year, 1, "010-01", "860", 700.0);
        CompleteCompany(year);

        // What differs between the annexes: the menu action, the form name to wait for, the annex
        // itself and the start of the file name.
        struct Road {
            const char* action;
            const char* form;
            qz::statements::Annex annex;
            const char* prefix;
        } roads[] = {{"BtnSubMenuESprawZal1", "qz::statements::TOBilansInneZal1", qz::statements::Annex::Other, "INNE_Z1_"},
                     {"BtnSubMenuESprawZal4", "qz::statements::TOBilansMikroZal4", qz::statements::Annex::Micro, "MIKRO_Z4_"}};
        for (const Road& road : roads) {
            SCOPED_TRACE(road.action);
            dialogs.ExpectForm("", [&](QDialog& dlg) {
                auto& d = dynamic_cast<qz::shared::DateQueryDialog&>(dlg);
                // Types the whole current year, because the file name checked below carries both
                // 0101 and 1231.
                d.FromEdit()->setText(QString::fromStdString(qz::test::TypedDate(c.CurrentYear, 1, 1)));
                d.ToEdit()->setText(QString::fromStdString(qz::test::TypedDate(c.CurrentYear, 12, 31)));
                d.OkBtn()->click();
                return d.result();
            });
            // Declared outside the handler, as the form and its memo are gone by the time the text
            // is checked.
            std::string xml;
            dialogs.ExpectForm(road.form, [&](QDialog& dlg) {
                auto& form = dynamic_cast<qz::statements::TOBilansForm&>(dlg);
                EXPECT_TRUE(form.Loaded());
                // The introduction page: register numbers and the descriptions.
                if (auto* pkd = form.findChild<QLineEdit*>("cxPKD")) pkd->setText("6920Z");
                form.findChild<QLineEdit*>("cxKRS")->setText("0000123456");
                for (const auto& m : qz::statements::RequiredMemos(road.annex))
                    form.findChild<QPlainTextEdit*>(m.memo)->setPlainText(QString::fromUtf8("Zasady zgodne z ustawą – opis"));
                messages.Expect(MessageKind::WarningOk, qz::statements::ImportCaption);
                form.cxImportBtn->click();
                form.cxDrukujBtn->click();
                // Printing the balance sheet is not enough: the file button stays off until the
                // income statement has been dealt with too.
                EXPECT_FALSE(form.UtworzBtn->isEnabled());
                // Queued from inside the outer handler, since the income statement opens on top of
                // the balance-sheet window, which stays open meanwhile.
                dialogs.ExpectForm("qz::statements::TOrzisZ1P", [&](QDialog& d) {
                    auto& rzis = dynamic_cast<qz::statements::TOrzisForm&>(d);
                    rzis.ImportBtnClick();
                    // The totals are calculated after the import has brought in the amounts and
                    // before they are printed.
                    rzis.ObliczBtnClick();
                    // Prints by the code of the first item in the form's own print menu; at(0)
                    // throws if the menu is empty, which fails the test.
                    rzis.PrintItemClick(rzis.Profile().printMenu.at(0).code);
                    rzis.cxZakonczBtn->click();
                    return 0;
                });
                // Returns after the nested handler has closed the income statement, so the button
                // state can be checked straight away.
                form.cxRZiSBtn->click();
                EXPECT_TRUE(form.UtworzBtn->isEnabled());
                messages.Expect(MessageKind::InformationOk, qz::statements::CompletionCaption(road.annex, false));
                form.UtworzBtn->click();
                // Creating the file also switches to the page with index 3, whose memo holds the
                // text read next.
                EXPECT_EQ(form.PageControl1->currentIndex(), 3);
                xml = form.cxMemo1->toPlainText().toStdString();
                form.cxZakonczBtn->click();
                return form.result();
            });
            window.findChild<QAction*>(road.action)->trigger();
            // Checked in each pass, so a message problem is reported under the action that caused
            // it.
            EXPECT_TRUE(messages.Verify());
            // For symbol WZOR and year 2019 the first road gives
            // INNE_Z1_WZOR_20190101_20191231.xml.
            const std::string name = std::string(road.prefix) + c.CurrentCompanySymbol + "_" + c.CurrentYearText +
                                     "0101_" + c.CurrentYearText + "1231.xml";
            const std::string file = qz::os::JoinPath(c.ParamFolderPath, "eSprawozdania/" + name);
            ASSERT_TRUE(std::filesystem::exists(file)) << file;
            const std::string written = qz::test::ereport::ReadFile(file);
            // The check against the schemas is made only where they are available; the existence
            // of the file and its text are checked in either case.
            if (qz::test::ereport::HaveSchemas()) {
                EXPECT_EQ(qz::test::ereport::Validate(road.annex, written), "");
            }
            // The preview shows the file's lines with their Polish letters.
            EXPECT_NE(xml.find("Zasady zgodne z ustawą – opis"), std::string::npos) << xml;
            EXPECT_NE(xml.find("Gdańsk"), std::string::npos);
        }
        // Each of the two roads prints a balance sheet and an income statement, which makes at
        // least 2 x 2 = 4 documents.
        EXPECT_GE(shown.size(), 4u);
        messages.AnswerNo(MessageKind::InformationYesNo);
        window.close();
    }
}

}  // namespace
