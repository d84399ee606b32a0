/*
 * Plays new and existing documents through their form inside a main window opened over a prepared
 * year. Tables and context are filled before the year opens; the launcher and the month's list are
 * installed after it. NewDocument and Edit queue a handler for the coming form first and then
 * trigger the command, because the form is opened and closed while that command runs.
 */
#include "NewDocumentWindow.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>

#include "core/DocumentListPanel.h"
#include "core/Numbering.h"
#include "core/WorkingContext.h"
#include "documents/TODowRRH.h"
#include "platform/ui/Grid.h"

namespace qz::test {

namespace {

// Returns its argument so that seeding can be chained with Open in the initializer list, where the
// reference dm has to be bound.
DocumentYear& Prepared(DocumentYear& y, const char* vatPayer, const std::function<void(DocumentYear&)>& stored) {
    y.AddParameters();
    y.AddContractor("HURTEX");
    y.AddContractor("ABC");
    for (const char* a : {"200-HURTEX", "201-HURTEX", "730", "402"}) y.AddAccount(a, 0, 0);
    y.AddDocument(1, "20-05-00001-ZAV", "2019-05-10");
    auto& c = qz::core::Ctx();
    c.MonthlyRegisterNumbering = "0";
    c.CurrentMonthText = "05";
    c.NextDocumentLp = 1;
    c.DocumentCount = 1;
    c.TodayIso = "2019-05-20";
    c.DocumentDate = "2019-05-10";
    c.VatDeductionRatio = 100;
    c.CostSettlementAccount = "000";
    c.CompanyVatPayer = vatPayer;
    // Runs after the standard rows and context values, so a test can add to them or replace
    // context values before the year opens.
    if (stored) stored(y);
    return y;
}

}  // namespace

NewDocumentWindow::NewDocumentWindow(const char* vatPayer, const std::function<void(DocumentYear&)>& stored)
    : dm(Prepared(y, vatPayer, stored).Open()) {
    qz::core::SetLauncher(&launcher);
    list = qz::core::InstallDocumentList(frame);
    list->FilterDocumentsToMonth();
}

// The launcher is a member of this object, so its registered address is withdrawn before it is
// destroyed.
NewDocumentWindow::~NewDocumentWindow() { qz::core::SetLauncher(nullptr); }

void NewDocumentWindow::NewDocument(int group, const std::function<void(qz::documents::TODowRRH&)>& fill,
                                    bool purchase, std::string* purchaseContractor) {
    using qz::documents::TODowRRH;
    dialogs.ExpectForm("qz::documents::TODowRRH", [=, this](QDialog& d) {
        auto& form = static_cast<TODowRRH&>(d);
        form.show();
        form.activateWindow();
        QCoreApplication::processEvents();
        fill(form);
        // The purchase's form opens once the sale's has closed.
        if (purchase)
            dialogs.ExpectForm("qz::documents::TODowRRH", [purchaseContractor, this](QDialog& p) {
                auto& made = static_cast<TODowRRH&>(p);
                made.show();
                QCoreApplication::processEvents();
                // Read before onPurchase and the save, so it is the contractor the form opened
                // with.
                if (purchaseContractor) *purchaseContractor = made.edtSymbKl->text().toStdString();
                if (onPurchase) onPurchase(made);
                made.ZapisDowClick();
                return made.result();
            });
        return form.result();
    });
    // The group must be a known one, since the pointer found is dereferenced at once.
    frame.Command(qz::core::FindRegisterGroup(group)->command)->trigger();
    QCoreApplication::processEvents();
}

void NewDocumentWindow::Edit(const std::string& dowod, const std::function<void(qz::documents::TODowRRH&)>& fill) {
    using qz::documents::TODowRRH;
    dialogs.ExpectForm("qz::documents::TODowRRH", [=](QDialog& d) {
        auto& form = static_cast<TODowRRH&>(d);
        form.show();
        form.activateWindow();
        QCoreApplication::processEvents();
        fill(form);
        return form.result();
    });
    auto& r = dm.cdsNotyRejT;
    // Grid source rows count from 0 and ValueAt from 1, so source row 0 is record 1. The search
    // covers the rows the month filter leaves visible.
    for (int row : list->GridMaster()->Model().VisibleSourceRows())
        if (r.ValueAt(row + 1, r.FieldByName("DOWOD").Index()).AsString() == dowod)
            list->GridMaster()->SetCurrentSourceRow(row);
    frame.Command("RibBtnPopraw")->trigger();
    QCoreApplication::processEvents();
}

std::string NewDocumentWindow::Number(int group) {
    // The 00002 fits a year holding the one document that Prepared stores; the text is built here,
    // not read from the form.
    return std::to_string(group) + "-05-00002" + qz::core::FindRegisterGroup(group)->suffix;
}

}  // namespace qz::test
