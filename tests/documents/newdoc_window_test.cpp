// The main window's document commands driven offscreen with the program's own
// launcher: "&Nowy   <Ins>" for group 20 numbers the document and opens the
// document form, the new document is in the month's list with its number, and
// deleting it gives its number back to the next new document; "&KLON-" puts a
// document on the clone list, from which a new document is made with its entries.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include <QAction>
#include <QCheckBox>
#include <QPushButton>
#include <QTableView>
#include <QMenu>
#include <QToolButton>

#include "DocumentYear.h"
#include "core/Tables.h"
#include "documents/TNowyKlonHO.h"
#include "apps/qz100/QzLauncher.h"
#include "core/DocumentListPanel.h"
#include "core/MainWindow.h"
#include "platform/db/Table.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Ribbon.h"
#include "support/QtApp.h"
#include "support/ScriptedUi.h"

using namespace qz::core;
using qz::ui::MessageKind;

namespace {

// Creates, deletes and again creates a document through the ribbon commands, checking after each
// step both the context counters and the data set behind the grid. The year starts with document 1
// of group 20, so the new one must be 20-05-00002-ZAV both times.
TEST(NewDocumentWindow, NewPurchaseIsListedAndDeletingGivesItsNumberBack) {
    qz::test::EnsureApplication();
    qz::test::DocumentYear y;
    y.AddDocument(1, "20-05-00001-ZAV", "2019-05-10", 1);
    y.AddParameters();
    auto& c = Ctx();
    c.CurrentMonthText = "05";
    // Holds the last number given out, in spite of its name: with 1 here the next document gets
    // 00002 and the counter goes to 2. It has to agree with the document added above.
    c.NextDocumentLp = 1;
    c.DocumentCount = 1;
    c.TodayIso = "2019-05-20";
    auto& dm = y.Open();
    qz::apps::QzLauncher launcher;
    // The launcher is a local handed over by address, so it is taken back with nullptr at the end
    // of the test, before it is destroyed.
    SetLauncher(&launcher);

    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
    TfrmMain frame(false);
    DocumentListPanel* list = InstallDocumentList(frame);
    list->FilterDocumentsToMonth();

    // The group commands hang under the "&Nowy   <Ins>" button, with the clone list
    // and "&KLON-" under a separator at the end.
    QToolButton* nowy = frame.Ribbon()->Button("RibBtnNowy");
    ASSERT_NE(nowy, nullptr);
    ASSERT_NE(nowy->menu(), nullptr);
    // QMenu::actions() counts separators too, so the 20 include them; index 18 is the last but one
    // and back() is index 19.
    EXPECT_EQ(nowy->menu()->actions().size(), 20);
    EXPECT_EQ(nowy->menu()->actions().at(18), frame.Command("NowyKopiuj"));
    EXPECT_EQ(nowy->menu()->actions().back(), frame.Command("BtonNowyKlonXX"));
    EXPECT_EQ(frame.Command("Nowy20")->text().toStdString(), "&20-  ZAKUPY VAT ");

    std::string shownNumber;
    // The form is scripted before the command is triggered, because it opens and closes inside
    // trigger(). Returning Rejected does not withdraw the new document: the data set still has two
    // records afterwards.
    dialogs.ExpectForm("qz::documents::TODowRRH", [&](QDialog&) {
        shownNumber = Ctx().CurrentDocumentNumber;
        EXPECT_TRUE(Ctx().NewDocument);
        EXPECT_TRUE(Ctx().EditMode);
        return int(QDialog::Rejected);
    });
    frame.Command("Nowy20")->trigger();
    EXPECT_EQ(shownNumber, "20-05-00002-ZAV");
    EXPECT_EQ(c.NextDocumentLp, 2);
    EXPECT_EQ(dm.cdsNotyRejT.RecordCount(), 2);
    // Read without a Locate, so this also checks that the cursor stands on the new document, the
    // one the delete command then names in its question.
    EXPECT_EQ(dm.cdsNotyRejT.FieldByName("DOWOD").AsString(), "20-05-00002-ZAV");
    EXPECT_EQ(list->GridMaster()->Model().rowCount(), 2);

    // The last argument answers the question with yes; the deletion checked below depends on it.
    messages.ExpectContaining(MessageKind::WarningYesNo, "Symbol: < 20-05-00002-ZAV >", true);
    frame.Command("RibBtnUsun")->trigger();
    EXPECT_EQ(dm.cdsNotyRejT.RecordCount(), 1);
    EXPECT_EQ(c.NextDocumentLp, 1);
    // Deleting must take the document's entries out of the stored table as well, not just its
    // header from the list.
    EXPECT_EQ(y.StoredEntryCount("20-05-00002-ZAV"), 0);

    dialogs.ExpectForm("qz::documents::TODowRRH", [&](QDialog&) {
        shownNumber = Ctx().CurrentDocumentNumber;
        return int(QDialog::Rejected);
    });
    frame.Command("Nowy20")->trigger();
    EXPECT_EQ(shownNumber, "20-05-00002-ZAV");
    SetLauncher(nullptr);
}

// "&KLON-" on a posted document, then "&Dodaj Nowy Dowod" in the clone list: the
// document cloned in this run shows its entries in the list and the new document
// gets every one of them, as a clone present at the opening does.
TEST(NewDocumentWindow, DocumentClonedInThisRunGivesAllItsEntries) {
    qz::test::EnsureApplication();
    qz::test::DocumentYear y;
    y.AddParameters();
    y.AddDocument(7, "20-05-00007-ZAV", "2019-05-10", 1);
    for (const char* symbol : {"402", "223", "201-ORLEN"}) y.AddAccount(symbol, 0, 0);
    {
        // The block closes the table before the year is opened for the window.
        qz::db::Table n;
        n.Open(y.year, qz::core::files::Entries);
        // Both tuples must have exactly the same type for the braced list to be deduced, so the
        // amounts are written 100.0 and 23.0; a plain 100 would not compile.
        for (auto [id, lp, wn, ma, kwota, opis] :
             {std::tuple{1, 1, "402", "201-ORLEN", 100.0, "usługa"}, std::tuple{2, 2, "223", "201-ORLEN", 23.0, "VAT"}}) {
            n.Append();
            n.SetField("IDNOTY", qz::db::Value(std::int64_t(id)));
            // DOWOD ties the entry to its document, so it repeats the number given to AddDocument.
            n.SetField("DOWOD", qz::db::Value(std::string("20-05-00007-ZAV")));
            n.SetField("LP", qz::db::Value(std::int64_t(lp)));
            n.SetField("DATA", qz::db::Value(std::string("2019-05-10")));
            n.SetField("KONTO1", qz::db::Value(std::string(wn)));
            n.SetField("KONTO2", qz::db::Value(std::string(ma)));
            n.SetField("KWOTA", qz::db::Value(kwota));
            n.SetField("OPIS", qz::db::Value(std::string(opis)));
            n.Post();
        }
    }
    auto& c = Ctx();
    c.CurrentMonthText = "05";
    // The counters match the rows written above: document 7 makes the next one 00008, and 2 is the
    // highest IDNOTY in use.
    c.NextDocumentLp = 7;
    c.DocumentCount = 7;
    c.LastEntryId = 2;
    auto& dm = y.Open();
    qz::apps::QzLauncher launcher;
    SetLauncher(&launcher);

    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
    TfrmMain frame(false);
    InstallDocumentList(frame)->FilterDocumentsToMonth();

    std::vector<std::string> listed;
    // Three forms and one question come up within the single trigger() further down, so all are
    // scripted first. The handlers fill vectors declared outside them, which are compared once the
    // command has returned.
    dialogs.ExpectForm("NowyKlonHO", [&](QDialog& d) {
        auto& list = static_cast<qz::documents::TNowyKlonHO&>(d);
        list.FormShow();
        // Columns 0 to 3 and 6 are joined as the grid displays them, so 100.0 reads "100,00" and
        // the first row becomes "1|402|201-ORLEN|100,00|usługa".
        const QAbstractItemModel* m = list.gridDetail->model();
        for (int r = 0; r < m->rowCount(); ++r)
            listed.push_back(m->data(m->index(r, 0)).toString().toStdString() + "|" +
                             m->data(m->index(r, 1)).toString().toStdString() + "|" +
                             m->data(m->index(r, 2)).toString().toStdString() + "|" +
                             m->data(m->index(r, 3)).toString().toStdString() + "|" +
                             m->data(m->index(r, 6)).toString().toStdString());
        // click() runs the button's own handler before it returns, so result() already holds what
        // the form decided.
        list.cxOKBtn->click();
        return list.result();
    });
    messages.Expect(MessageKind::WarningYesNo, "Uwaga !",
                    "Nowy dowód za miesiąc MAJ .\rCzy kopiować sklonowane dane do nowego dowodu ?  ", true);
    dialogs.ExpectForm("ONowyH", [](QDialog& d) {
        auto& dialog = static_cast<qz::documents::TONowyH&>(d);
        // The box is expected to be checked as the form opens and is left so; the amounts 100 and
        // 23 are then looked for in the new document.
        EXPECT_TRUE(dialog.cbKopiujKwoty->isChecked());
        dialog.BtnDodaj->click();
        return dialog.result();
    });
    std::vector<std::string> opened;
    dialogs.ExpectForm("qz::documents::TODowRRH", [&](QDialog&) {
        EXPECT_EQ(Ctx().CurrentDocumentNumber, "20-05-00008-ZAV");
        // A cursor of its own leaves the position of cdsNotyT alone. The master link and the
        // filter are dropped so that the walk can reach entries of every document, and the DOWOD
        // test then keeps those of the new one, passing over the originals under 00007.
        auto n = dm.cdsNotyT.CloneCursor();
        n->SetMasterSource(nullptr, "");
        n->SetFiltered(false);
        for (n->First(); !n->Eof(); n->Next())
            if (n->FieldByName("DOWOD").AsString() == "20-05-00008-ZAV")
                opened.push_back(n->FieldByName("LP").AsString() + "|" + n->FieldByName("KONTO1").AsString() + "|" +
                                 n->FieldByName("KONTO2").AsString() + "|" +
                                 qz::db::Value(n->FieldByName("KWOTA").AsFloat()).AsString() + "|" +
                                 n->FieldByName("OPIS").AsString());
        return int(QDialog::Rejected);
    });
    frame.Command("BtonNowyKlonXX")->trigger();

    EXPECT_EQ(listed, (std::vector<std::string>{"1|402|201-ORLEN|100,00|usługa", "2|223|201-ORLEN|23,00|VAT"}));
    // Equal vectors mean the same entries, in the same order and none twice. Amounts come from the
    // field's number rather than its display text, hence "100" here against "100,00" in the list.
    EXPECT_EQ(opened, (std::vector<std::string>{"1|402|201-ORLEN|100|usługa", "2|223|201-ORLEN|23|VAT"}));
    SetLauncher(nullptr);
}

}  // namespace
