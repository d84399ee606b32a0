// The income statements reached from the main window's print menu: each of the
// five items asks the period and opens its statement window; the calculation
// variant, after Import, a typed amount and Oblicz, prints its title, period
// and group amounts; a new company's statements hold the shipped names whole.
#include <gtest/gtest.h>

#include <algorithm>

#include <QAction>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

#include "apps/qz100/QzLauncher.h"
#include "apps/qz100/QzStartupServices.h"
#include "core/MainWindow.h"
#include "companies/SystemData.h"
#include "core/WorkingContext.h"
#include "platform/db/Table.h"
#include "platform/os/Paths.h"
#include "platform/os/Registry.h"
#include "platform/report/Report.h"
#include "shared/DateRangeDialog.h"
#include "shared/TORokH.h"
#include "statements/ShippedTemplates.h"
#include "statements/StatementTables.h"
#include "statements/TOrzis.h"
#include "FirstStart.h"
#include "support/QtApp.h"
#include "support/ScriptedUi.h"
#include "support/TempFolder.h"

using qz::ui::MessageKind;

// Drives the print menu through a real main window whose dialogs are answered by handlers queued
// beforehand. Both tests follow one path: prepare a temporary program folder and the process-wide
// settings, build the window, queue the answers for a command, trigger its action, then inspect
// the text that the preview hook gathered. The hook, the launcher and the startup services refer
// to locals of the test, so they are registered before the window exists and cleared after it is
// gone. The first test checks that the commands work, the second that long names survive storing
// and printing.
TEST(IncomeStatementRoad, FiveCommandsOpenTheirStatements) {
    qz::test::EnsureApplication();
    qz::test::TempFolder folder;
    QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
    qz::os::Registry::SetFile((folder.Path() / "registry.ini").string());
    qz::os::SetProgramFolder(folder.Str());
    qz::core::ResetContext();
    qz::apps::QzStartupServices services;
    qz::core::SetStartupServices(&services);
    qz::apps::QzLauncher launcher;
    qz::core::SetLauncher(&launcher);
    std::string printed;
    // The hook appends the text dump of each page to the captured string, so a statement of
    // several pages ends up as one searchable text. It holds a reference to that string and
    // therefore has to be removed before the string goes out of scope.
    qz::report::Report::SetPreviewHook([&](const qz::report::Document& d, QWidget*) {
        for (const auto& p : d.pages) printed += p.Dump() + "\n";
    });
    {
        // The inner block sets the lifetimes: the window, declared last, is destroyed first, then
        // the scripted dialogs and messages, and only after the block are the hook and the
        // registered pointers cleared.
        qz::test::ScriptedMessages messages;
        qz::test::ScriptedDialogs dialogs;
        // The answers must be queued before the window is constructed, because the first start
        // runs inside its constructor; the next check already reads the outcome.
        qz::test::ExpectFirstStart(messages, dialogs);
        qz::core::TfrmMain window;
        ASSERT_FALSE(window.TerminationRequested());
        const int year = qz::core::Ctx().CurrentYear;
        const std::string y = qz::core::Ctx().CurrentYearText;
        // The first quarter of the current year. The period differs from a full year, so the
        // printed heading checked further down shows that the typed dates reached the statement.
        const std::string from = qz::test::TypedDate(year, 1, 1), to = qz::test::TypedDate(year, 3, 31);

        struct Item {
            const char* action;
            const char* form;
        } items[] = {{"Wydr200", "qz::statements::TOrzisKdr201d"},
                     {"Wydr201", "qz::statements::TOrzisPdr201"},
                     {"Wydr209", "qz::statements::TOrachwyn201c"},
                     {"Wydr212", "qz::statements::TOrzisMDG"},
                     {"Wydr213", "qz::statements::TOrzisOND"}};
        for (const auto& item : items) {
            SCOPED_TRACE(item.action);
            QAction* a = window.findChild<QAction*>(item.action);
            ASSERT_TRUE(a);
            ASSERT_TRUE(a->isEnabled());
            // Handlers are queued in the order in which the command opens its dialogs: first the
            // period, then the statement. Capturing the dates by reference is sound because the
            // handler runs during trigger() in this same iteration.
            dialogs.ExpectForm("TDataQueryDlgH", [&](QDialog& d) {
                auto& dlg = dynamic_cast<qz::shared::DateQueryDialog&>(d);
                dlg.FromEdit()->setText(QString::fromStdString(from));
                dlg.ToEdit()->setText(QString::fromStdString(to));
                dlg.OkBtn()->click();
                return dlg.result();
            });
            // The first opening seeds from the templates, which offer their line amounts.
            messages.AnswerNo(MessageKind::WarningYesNo);
            // Only the first item gets the typed amount and the check of its heading; the other
            // four are just imported, calculated and printed.
            const bool calculation = std::string(item.action) == "Wydr200";
            dialogs.ExpectForm(item.form, [calculation](QDialog& d) {
                auto& form = dynamic_cast<qz::statements::TOrzisForm&>(d);
                EXPECT_TRUE(form.Ready());
                // Import comes before the typed amount, and Oblicz after it, so the amount is
                // neither overwritten by the import nor left out of the calculation.
                form.ImportBtnClick();
                if (calculation) {
                    EXPECT_TRUE(form.SelectGroup("A"));
                    EXPECT_TRUE(form.SelectLine("A02"));
                    form.BtnEdytujClick();
                    // Typed with a decimal comma and no grouping; the printout is later searched
                    // for the same amount as "1 234,50". PostLineEdit has to follow, since setText
                    // alone changes just the edit box.
                    form.cxDBEditROK->setText("1234,50");
                    form.PostLineEdit();
                }
                form.ObliczBtnClick();
                EXPECT_TRUE(form.DrukujBtn->isEnabled());
                form.PrintItemClick(form.Profile().printMenu.at(0).code);
                form.cxZakonczBtn->click();
                return 0;
            });
            // Emptied for each command; otherwise the text of an earlier statement would satisfy
            // the check that something was printed.
            printed.clear();
            // trigger() returns after the slots have run, so the dialogs are closed and the pages
            // dumped by the time the next line reads the text.
            a->trigger();
            if (calculation) {
                // With the year 2024 the text sought is "od  2024-01-01   do  2024-03-31"; the
                // runs of blanks are part of the match.
                EXPECT_NE(printed.find("Rachunek zysków i strat - wariant kalkulacyjny za okres  :   od  " + y +
                                       "-01-01   do  " + y + "-03-31"),
                          std::string::npos)
                    << printed;
                EXPECT_NE(printed.find("1 234,50"), std::string::npos) << printed;
            }
            EXPECT_FALSE(printed.empty());
        }
        messages.AnswerNo(MessageKind::InformationYesNo);
        window.close();
    }
    qz::report::Report::SetPreviewHook({});
    qz::core::SetLauncher(nullptr);
    qz::core::SetStartupServices(nullptr);
    QLocale::setDefault(QLocale::c());
}

// The comparative statement (201) and the simplified result statement (209) of a
// new company's first year, made from the templates: every name is stored and
// printed whole, from a new program folder and from one whose templates an
// earlier release installed with three names cut by the store.
TEST(IncomeStatementRoad, NewCompanyStatementsHoldTheirNamesWhole) {
    qz::test::EnsureApplication();
    // Each row names a table file, the key of a record in it, the field to look at and two
    // spellings of its text. The first two rows belong to the statement of Wydr201, the third to
    // that of Wydr209.
    const struct {
        const char* file;
        const char* symbol;
        const char* field;
        const char* name;     // as shipped
        const char* earlier;  // as an earlier release shipped it, longer than the field
    } names[] = {
        {"RZiS_P_gr.db", "A", "GNAZWA", "Przych. netto ze sprzed. i zrówn. z nimi, w tym od jedn. powiąz.",
         "Przychody netto ze sprzedaży i zrównane z nimi, w tym od jedn. powiązanych"},
        {"RZiS_P_Podgr.db", "A20", "PNAZWA",
         "Zmiana stanu produktów (zwiększenie-wart. dodatnia, zmniejszenie-wart. ujemna)",
         "Zmiana stanu produktów (zwiększenie-wartość dodatnia, zmniejszenie-wartość ujemna)"},
        {"RachWyn_Podgr.db", "B01", "PNAZWA",
         "Koszty realizacji zadań statutowych działalności nieodpłatnej pożytku publ.",
         "Koszty realizacji zadań statutowych działalności nieodpłatnej pożytku publicznego"},
    };
    // Each pass has its own folder, window and registrations, so nothing the first pass stored can
    // help the second.
    for (const bool earlierTemplates : {false, true}) {
        SCOPED_TRACE(earlierTemplates ? "templates of an earlier release" : "a new program folder");
        qz::test::TempFolder folder;
        if (earlierTemplates) {
            // The templates are placed in RQ/SYSTEM under the future program folder before the
            // program first starts, so the start meets an existing set.
            const std::string rq = (folder.Path() / "RQ").string();
            ASSERT_TRUE(qz::companies::InstallSystemData(rq, "SYSTEM", qz::statements::ShippedTemplates()).Succeeded());
            for (const auto& n : names) {
                qz::db::Table t;
                t.Open(rq + "/SYSTEM", n.file);
                ASSERT_TRUE(t.FindKey({qz::db::Value(n.symbol)}));
                t.Edit();
                t.SetField(n.field, qz::db::Value(n.earlier));
                t.Post();
                // Guards the setup: if the field could hold the earlier spelling in full, this
                // pass would not be testing a cut name.
                ASSERT_NE(t.FieldByName(n.field).AsString(), n.earlier);  // cut by the store
            }
        }
        QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
        qz::os::Registry::SetFile((folder.Path() / "registry.ini").string());
        qz::os::SetProgramFolder(folder.Str());
        qz::core::ResetContext();
        qz::apps::QzStartupServices services;
        qz::core::SetStartupServices(&services);
        qz::apps::QzLauncher launcher;
        qz::core::SetLauncher(&launcher);
        std::string printed;
        qz::report::Report::SetPreviewHook([&](const qz::report::Document& d, QWidget*) {
            for (const auto& p : d.pages) printed += p.Dump() + "\n";
        });
        {
            qz::test::ScriptedMessages messages;
            qz::test::ScriptedDialogs dialogs;
            qz::test::ExpectFirstStart(messages, dialogs);
            qz::core::TfrmMain window;
            ASSERT_FALSE(window.TerminationRequested());
            for (const auto& [action, form] : {std::pair{"Wydr201", "qz::statements::TOrzisPdr201"},
                                               std::pair{"Wydr209", "qz::statements::TOrachwyn201c"}}) {
                SCOPED_TRACE(action);
                dialogs.ExpectForm("TDataQueryDlgH", [](QDialog& d) {
                    auto& dlg = dynamic_cast<qz::shared::DateQueryDialog&>(d);
                    dlg.OkBtn()->click();
                    return dlg.result();
                });
                messages.AnswerNo(MessageKind::WarningYesNo);
                // No Import and no typed amounts here: the names have to come from the templates
                // through the new company's tables.
                dialogs.ExpectForm(form, [](QDialog& d) {
                    auto& f = dynamic_cast<qz::statements::TOrzisForm&>(d);
                    EXPECT_TRUE(f.Ready());
                    f.ObliczBtnClick();
                    f.PrintItemClick(f.Profile().printMenu.at(0).code);
                    f.cxZakonczBtn->click();
                    return 0;
                });
                printed.clear();
                window.findChild<QAction*>(action)->trigger();
                // A name wrapped in its box is one text with line breaks for blanks.
                std::replace(printed.begin(), printed.end(), '\n', ' ');
                for (const auto& n : names) {
                    // Skips rows of the other statement by comparing two yes/no answers. For
                    // Wydr209 the row of RZiS_P_gr.db gives false against true and is skipped,
                    // while RachWyn_Podgr.db gives true against true and is checked.
                    if ((std::string(n.file) == "RachWyn_Podgr.db") != (std::string(action) == "Wydr209")) continue;
                    EXPECT_NE(printed.find(n.name), std::string::npos) << n.name << "\n" << printed;
                    qz::db::Table t;
                    // Reads the company's table in the year folder, not the template, so the
                    // stored name is checked separately from the printed one.
                    t.Open(qz::statements::FoldersFromContext().year, n.file);
                    ASSERT_TRUE(t.FindKey({qz::db::Value(n.symbol)}));
                    EXPECT_EQ(t.FieldByName(n.field).AsString(), n.name);
                }
            }
            messages.AnswerNo(MessageKind::InformationYesNo);
            window.close();
        }
        // Cleared inside the loop, because the services, the launcher and the text belong to this
        // pass and end with it.
        qz::report::Report::SetPreviewHook({});
        qz::core::SetLauncher(nullptr);
        qz::core::SetStartupServices(nullptr);
        QLocale::setDefault(QLocale::c());
    }
}
