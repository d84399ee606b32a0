// The document form picks its contractor through the contractor register: a
// typed symbol that matches nothing opens the register with the new-contractor
// dialog proposing it; closing the register in any way hands back the focused
// contractor.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QPushButton>

#include "DocumentYear.h"
#include "apps/qz100/QzLauncher.h"
#include "core/WorkingContext.h"
#include "documents/TODowRRH.h"
#include "platform/db/Table.h"
#include "shared/ContractorRegister.h"
#include "platform/ui/UiTestSupport.h"
#include "support/ContractorMarkRoads.h"
#include "support/ContractorSaveRoads.h"
#include "support/QtApp.h"
#include "support/ScriptedUi.h"

using namespace qz::documents;
using qz::db::Value;
using qz::shared::TFirmyORAH;

namespace {

const std::string Dowod = "20-05-00001";

void Prepare(qz::test::DocumentYear& y) {
    y.AddAccount("402", 0, 0);
    y.AddAccount("201", 0, 0);
    y.AddContractor("DOST1");
    y.AddContractor("DOST2");
    y.AddParameters();
    y.AddDocument(1, Dowod, "2019-05-15");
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
    c.CostSettlementAccount = "000";
    c.CurrentContractorSymbol = "";
}

struct LauncherScope {
    qz::apps::QzLauncher launcher;
    LauncherScope() { qz::core::SetLauncher(&launcher); }
    ~LauncherScope() { qz::core::SetLauncher(nullptr); }
};

// The document form shown over the prepared year, its boxes and dialogs scripted.
struct FormOnYear {
    struct Application {
        Application() { qz::test::EnsureApplication(); }
    } application;
    qz::test::DocumentYear y;
    qz::core::TDM& dm = (Prepare(y), y.Open(Dowod));
    LauncherScope launch;
    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
    TODowRRH form{dm};
    FormOnYear() { form.show(); }
    // The document without a contractor, as the register is opened on it.
    void ClearContractor() {
        dm.cdsNotyRejT.Edit();
        dm.cdsNotyRejT.FieldByName("DSYMBOLKL").SetAsString("");
        dm.cdsNotyRejT.Post();
        qz::core::Ctx().DocumentContractorSymbol.clear();
    }
};

}  // namespace

TEST(ContractorPick, NewContractorTypedInTheDocument) {
    FormOnYear on;
    auto& y = on.y;
    auto& dm = on.dm;
    auto& dialogs = on.dialogs;
    TODowRRH& form = on.form;
    EXPECT_TRUE(form.KontrahentBtn->isEnabled());

    bool registerShown = false;
    dialogs.ExpectForm("FirmyORAH", [&](QDialog& d) {
        auto& f = static_cast<TFirmyORAH&>(d);
        f.show();  // opened in mode 1 with the typed text: the new-contractor dialog at once
        registerShown = true;
        EXPECT_TRUE(f.Editing());
        EXPECT_EQ(f.FocusedSymbol(), "NOWAFIRMA");
        f.ZapiszBtnClick();
        f.WczytajClick();
        return f.result();
    });
    dialogs.ExpectInputLine("NOWAFIRMA");
    form.edtSymbKl->setText("NOWAFIRMA");
    form.edtSymbKlExit();
    ASSERT_TRUE(registerShown);
    ASSERT_EQ(dialogs.InputRequests().size(), 1u);
    EXPECT_EQ(dialogs.InputRequests()[0].text, "NOWAFIRMA");
    EXPECT_EQ(form.edtSymbKl->text().toStdString(), "NOWAFIRMA");
    EXPECT_EQ(dm.cdsNotyRejT.FieldByName("DSYMBOLKL").AsString(), "NOWAFIRMA");
    EXPECT_TRUE(qz::core::Ctx().ContractorSearchText.empty());
    qz::db::Table k;
    k.Open(y.year, "Klienciqz.db");
    EXPECT_TRUE(k.FindKey({Value("NOWAFIRMA")}));
}

TEST(ContractorPick, ClosedByTheCloseBoxTheFocusedContractorIsTaken) {
    FormOnYear on;
    auto& y = on.y;
    auto& dm = on.dm;
    auto& dialogs = on.dialogs;
    TODowRRH& form = on.form;

    dialogs.ExpectForm("FirmyORAH", [&](QDialog& d) {
        auto& f = static_cast<TFirmyORAH&>(d);
        f.show();
        EXPECT_FALSE(f.Editing());  // the new-contractor dialog was cancelled
        EXPECT_TRUE(f.FocusSymbol("DOST2"));
        f.close();
        return f.result();
    });
    dialogs.ExpectInputLine(std::nullopt);
    form.edtSymbKl->setText("NIKT");
    form.edtSymbKlExit();
    EXPECT_EQ(form.edtSymbKl->text().toStdString(), "DOST2");
    EXPECT_EQ(dm.cdsNotyRejT.FieldByName("DSYMBOLKL").AsString(), "DOST2");
    qz::db::Table k;
    k.Open(y.year, "Klienciqz.db");
    EXPECT_FALSE(k.FindKey({Value("NIKT")}));

    // The contractor button opens the register again, positioned on nothing typed.
    dialogs.ExpectForm("FirmyORAH", [&](QDialog& d) {
        auto& f = static_cast<TFirmyORAH&>(d);
        f.show();
        EXPECT_TRUE(f.FocusSymbol("DOST1"));
        f.WczytajClick();
        return f.result();
    });
    form.KontrahentBtn->click();
    EXPECT_EQ(form.edtSymbKl->text().toStdString(), "DOST1");
}

// The contractor field is a drop-down: typing narrows the list over the symbol,
// name, NIP, town and contacts; Up and Down choose, Enter takes the chosen
// contractor and goes on to the invoice, and nothing asks or opens the register.
TEST(ContractorPick, TheListNarrowsAsTheSymbolIsTypedAndEnterTakesTheChoice) {
    qz::test::EnsureApplication();
    qz::test::DocumentYear y;
    y.AddContractor("HURT1");
    Prepare(y);
    auto& dm = y.Open(Dowod);
    LauncherScope launch;
    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
    TODowRRH form(dm);
    qz::test::ShowActive(form);
    form.edtSymbKl->setFocus();
    QTableView* list = form.edtSymbKlList;
    ASSERT_TRUE(list);

    auto rows = [&] {
        std::vector<std::string> out;
        for (int r = 0; list->model() && r < list->model()->rowCount(); ++r)
            out.push_back(list->model()->index(r, 0).data().toString().toStdString());
        return out;
    };
    qz::test::Type("dost");
    EXPECT_EQ(form.edtSymbKl->text().toStdString(), "DOST") << "the symbol is typed in capitals";
    ASSERT_TRUE(list->isVisible());
    // Every short name begins "Dostawca": all three are listed, in symbol order.
    EXPECT_EQ(rows(), (std::vector<std::string>{"DOST1", "DOST2", "HURT1"}));
    qz::test::Press(Qt::Key_2, "2");
    EXPECT_EQ(rows(), (std::vector<std::string>{"DOST2"}));
    qz::test::Press(Qt::Key_Backspace);
    EXPECT_EQ(rows().size(), 3u);
    qz::test::Press(Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), form.edtSymbKl) << "Down moves in the open list";
    qz::test::Press(Qt::Key_Return);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(form.edtSymbKl->text().toStdString(), "DOST2");
    EXPECT_EQ(QApplication::focusWidget(), form.cxDBDFAKTZ);
    EXPECT_EQ(qz::core::Ctx().CurrentContractorSymbol, "DOST2");

    // A part of the name finds the contractor too; Esc closes the list.
    form.cxDBDFAKTZ->setText("FV 1/05");
    form.edtSymbKl->setFocus();
    form.edtSymbKl->clear();
    qz::test::Type("hur");
    EXPECT_EQ(rows(), (std::vector<std::string>{"HURT1"}));
    qz::test::Press(Qt::Key_Escape);
    EXPECT_FALSE(list->isVisible());
    qz::test::Type("T");
    qz::test::Press(Qt::Key_Return);
    EXPECT_EQ(form.edtSymbKl->text().toStdString(), "HURT1");
    EXPECT_EQ(QApplication::focusWidget(), form.cxDBDFAKTZ);
    form.ZapisDow->setFocus();
    form.hide();
}

// A symbol that matches nothing opens the register as the keyboard moves on to the
// invoice field: the register taking the keyboard is not the operator leaving the
// invoice field, so its check says nothing then. The keyboard comes back to the
// invoice field, and the check runs when the operator leaves it.
TEST(ContractorPick, TheInvoiceIsJudgedWhenLeftNotWhenTheRegisterOpens) {
    qz::test::EnsureApplication();
    qz::test::DocumentYear y;
    Prepare(y);
    auto& dm = y.Open(Dowod);
    LauncherScope launch;
    qz::test::ScriptedMessages messages;  // fails on any box not expected here
    qz::test::ScriptedDialogs dialogs;
    TODowRRH form(dm);
    qz::test::ShowActive(form);
    form.edtSymbKl->setFocus();
    QApplication::processEvents();

    dialogs.ExpectForm("FirmyORAH", [&](QDialog& d) {
        auto& f = static_cast<TFirmyORAH&>(d);
        qz::test::ShowActive(f);
        EXPECT_TRUE(f.FocusSymbol("DOST2"));
        f.WczytajClick();
        f.hide();
        return f.result();
    });
    dialogs.ExpectInputLine(std::nullopt);
    qz::test::Type("XYZQ");
    qz::test::Press(Qt::Key_Return);
    QApplication::setActiveWindow(&form);
    QApplication::processEvents();
    EXPECT_EQ(form.edtSymbKl->text().toStdString(), "DOST2");
    EXPECT_EQ(QApplication::focusWidget(), form.cxDBDFAKTZ);

    // Left empty, the invoice field says so once and keeps the keyboard.
    messages.Expect(qz::ui::MessageKind::WarningOk, "UWAGA !",
                    "Podany symbol faktury jest nieprawidłowy.\rWprowadź inny symbol faktury. ");
    qz::test::Press(Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(messages.Pending(), 0u);
    EXPECT_EQ(QApplication::focusWidget(), form.cxDBDFAKTZ);
    qz::test::Type("FV 1/05");
    qz::test::Press(Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_NE(QApplication::focusWidget(), form.cxDBDFAKTZ);
    form.cxDBDFAKTZ->setText("FV 1/05");
    form.ZapisDow->setFocus();
    form.hide();
}

// The register opened by "Kontrahenci": KOWAL edited and saved, under a search or
// none, is the contractor the document's header gets, however it is handed back.
TEST(ContractorPick, TheContractorSavedInTheRegisterIsTheOneTheDocumentGets) {
    FormOnYear on;
    auto& y = on.y;
    auto& dm = on.dm;
    auto& dialogs = on.dialogs;
    TODowRRH& form = on.form;
    for (const auto& road : qz::test::ContractorSaveRoads()) {
        SCOPED_TRACE(road.name);
        qz::test::SeedContractorSaveRoads(dm.cdsKlienciT);
        on.ClearContractor();
        dialogs.ExpectForm("FirmyORAH", [&](QDialog& d) {
            return qz::test::TakeContractorSaveRoad(static_cast<TFirmyORAH&>(d), road, on.messages);
        });
        form.KontrahentBtn->click();
        EXPECT_EQ(dm.cdsNotyRejT.FieldByName("DSYMBOLKL").AsString(), "KOWAL");
        EXPECT_EQ(form.edtSymbKl->text().toStdString(), "KOWAL");
        qz::db::Table k;
        k.Open(y.year, "Klienciqz.db");
        ASSERT_TRUE(k.FindKey({Value("KOWAL")}));
        EXPECT_EQ(k.FieldByName(road.field == &TFirmyORAH::edtNip ? "NIP" : "NAZWASKR").AsString(), road.typed);
    }
    form.hide();
}

// The register opened by "Kontrahenci" on NOWAK: after a search that found
// nothing is removed, a click while KOWAL is edited or an edit that leaves the
// search, the grid marks the contractor the register stands on, and that one is
// what the document's header gets, or what "Kasuj" deletes from the table.
TEST(ContractorPick, TheRegisterHandsBackOrDeletesTheContractorItMarks) {
    FormOnYear on;
    TODowRRH& form = on.form;
    for (const auto& road : qz::test::ContractorMarkRoads()) {
        SCOPED_TRACE(road.name);
        qz::test::SeedContractorMarkRoads(on.dm.cdsKlienciT);
        on.ClearContractor();
        std::string handedBack;
        on.dialogs.ExpectForm("FirmyORAH", [&](QDialog& d) {
            return qz::test::TakeContractorMarkRoad(static_cast<TFirmyORAH&>(d), road, on.messages, handedBack);
        });
        form.KontrahentBtn->click();
        qz::test::CheckContractorMarkRoad(road, handedBack, on.dm.cdsNotyRejT.FieldByName("DSYMBOLKL").AsString(),
                                          form.edtSymbKl->text().toStdString(), on.y.year, "Klienciqz.db");
    }
    form.hide();
}
