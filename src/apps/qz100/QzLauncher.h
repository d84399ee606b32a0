#pragma once
// The bookkeeping program's launcher: opens the forms of every subsystem for the
// core and the other subsystems (see core/Launcher.h). Header-only so that the
// program and the tests of whole roads use the same wiring.
#include <QApplication>

#include "core/DataModule.h"
#include "core/Launcher.h"
#include "companies/Partners.h"
#include "companies/TW_operHO.h"
#include "core/WorkingContext.h"
#include "documents/TKontaHO.h"
#include "documents/TNowyKlonHO.h"
#include "documents/TODowRR2H.h"
#include "documents/TODowRRH.h"
#include "documents/TOPrzelNewH.h"
#include "documents/TOSzablH.h"
#include "documents/TOWybdzH.h"
#include "imports/TBankImpO.h"
#include "platform/db/Table.h"
#include "platform/ui/DialogPort.h"
#include "settlements/TOBudzet.h"
#include "settlements/TOPrzelUSH.h"
#include "shared/TQzGUSO.h"
#include "taxfiles/TJPK_KR_O.h"

namespace qz::apps {

class QzLauncher : public qz::core::Launcher {
public:
    // The business-register lookup TQzGUSO for NipDigits and LookupCaller of the
    // working context; the held values are already in the lookup's state.
    bool OpenRegisterLookup() override {
        auto& c = qz::core::Ctx();
        auto& s = qz::shared::GusState();
        s.NipDigits = c.NipDigits;
        s.LookupCaller = c.LookupCaller;
        const bool ran = qz::shared::RunGusLookupDialog(QApplication::activeWindow());
        c.DialogConfirmed = ran && s.DialogConfirmed;
        return ran;
    }
    bool HasRegisterLookup() const override { return true; }
    // The bank list of the open bank document (group 30); the cash and
    // exchange-difference lists are not built yet.
    bool HasDocumentImport(int group) const override { return group == 30; }
    bool OpenDocumentImport(int group) override {
        if (group != 30) return false;
        qz::imports::TBankImpO list(qz::core::AppDataModule(), QApplication::activeWindow());
        if (list.result() == QDialog::Rejected && !qz::db::Table::Exists(qz::core::Ctx().CompanyDataPath,
                                                                          qz::imports::kBankConvertedFile))
            return false;
        qz::ui::Dialogs().RunModal(list);
        return true;
    }
    // The chart of accounts in the mode of ListCaller; in mode 2 its creation adds
    // the account and it is freed without being shown.
    bool OpenChartOfAccounts() override {
        qz::documents::TKontaHO chart(qz::core::AppDataModule(), QApplication::activeWindow());
        if (qz::core::Ctx().ListCaller != 2) qz::ui::Dialogs().RunModal(chart);
        return true;
    }
    // The document form on the data module's current register row (EditMode of
    // the working context decides whether it may be changed).
    bool OpenDocumentForm(bool) override {
        qz::documents::TODowRRH form(qz::core::AppDataModule(), QApplication::activeWindow());
        qz::ui::Dialogs().RunModal(form);
        return true;
    }
    // The number dialog of a new document under numbering per register and month.
    bool OpenNumberDialog() override {
        qz::documents::TODowRR2H dialog(qz::core::AppDataModule(), QApplication::activeWindow());
        qz::ui::Dialogs().RunModal(dialog);
        return true;
    }
    // The transfer order over Par_dll.XML; a missing file is reported and the
    // form is not shown.
    bool OpenTransferOrder() override {
        qz::documents::TOPrzelNewH form(QApplication::activeWindow());
        if (form.Loaded()) qz::ui::Dialogs().RunModal(form);
        return true;
    }
    // The tax-office payment form of a partner's advance; a missing hand-off file
    // is reported and the form is not shown.
    bool OpenTaxTransferForm() override {
        qz::settlements::TOPrzelUSH form(QApplication::activeWindow());
        if (form.Loaded()) qz::ui::Dialogs().RunModal(form);
        return true;
    }
    // The yearly plan of DocumentGroupCode (1 income, 2 expenses).
    bool OpenBudgetPlan() override {
        std::unique_ptr<qz::settlements::TOBudzet> form;
        if (qz::core::Ctx().DocumentGroupCode == 2)
            form = std::make_unique<qz::settlements::TOBudzetWyd>(QApplication::activeWindow());
        else
            form = std::make_unique<qz::settlements::TOBudzetDoch>(QApplication::activeWindow());
        if (form->Loaded()) qz::ui::Dialogs().RunModal(*form);
        return true;
    }
    // The journal choice of the chosen journal's printout.
    bool OpenJournalChoice() override {
        qz::documents::TOWybdzH dialog(qz::core::AppDataModule(), QApplication::activeWindow());
        qz::ui::Dialogs().RunModal(dialog);
        return true;
    }
    // Posting templates of DocumentGroupCode (TemplatesFromDocument tells who opens them).
    bool OpenPostingTemplates() override {
        qz::documents::TOSzablH dialog(qz::core::AppDataModule(), QApplication::activeWindow());
        qz::ui::Dialogs().RunModal(dialog);
        return true;
    }
    // The list of cloned documents.
    bool HasCloneList() const override { return true; }
    bool OpenCloneList() override {
        qz::documents::TNowyKlonHO list(qz::core::AppDataModule(), QApplication::activeWindow());
        qz::ui::Dialogs().RunModal(list);
        return true;
    }
    // The partner list of the partners' tax advances.
    bool OpenPartnerList() override { return qz::companies::RunPartnerList(QApplication::activeWindow()); }
    // The operator's password change.
    bool OpenPasswordChange() override {
        qz::companies::TW_operHO form(false, QApplication::activeWindow());
        qz::ui::Dialogs().RunModal(form);
        return true;
    }
    // The JPK form for JpkKind over Par_dll.XML; a missing file is reported and the
    // form is not shown.
    bool OpenJpkForm() override { return qz::taxfiles::RunJpkForm(QApplication::activeWindow()); }
};

}  // namespace qz::apps
