#pragma once
// The bookkeeping program's launcher: opens the forms of every subsystem for the
// core and the other subsystems (see core/Launcher.h). Header-only so that the
// program and the tests of whole roads use the same wiring.
#include <QApplication>

#include "core/DataModule.h"
#include "core/Launcher.h"
#include "companies/Contractors.h"
#include "companies/Partners.h"
#include "companies/TOUstawaH.h"
#include "companies/TW_operHO.h"
#include "companies/YearTableTools.h"
#include "core/WorkingContext.h"
#include "documents/TKontaHO.h"
#include "documents/TNowyKlonHO.h"
#include "documents/TODowRR2H.h"
#include "documents/TODowRRH.h"
#include "documents/TOPrzelNewH.h"
#include "documents/TOSzablH.h"
#include "documents/TOWybdzH.h"
#include "platform/ui/Application.h"
#include "imports/TBankImpO.h"
#include "imports/TImport1020HO.h"
#include "platform/db/Table.h"
#include "platform/ui/DialogPort.h"
#include "settlements/TOBudzet.h"
#include "settlements/TOPrzelUSH.h"
#include "taxfiles/TOPit5H.h"
#include "settlements/AccountAnalysis.h"
#include "settlements/TOAnalitH.h"
#include "settlements/TORozrach.h"
#include "settlements/TRozrachAktualO.h"
#include "shared/TQzGUSO.h"
#include "statements/TOBilans.h"
#include "statements/TOrzis.h"
#include "taxfiles/TJPK_KR_O.h"
#include "imports/ImportLists.h"
#include "imports/TOImportH.h"
#include "settlements/TODrukMH.h"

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
    // The list of imported lines of the open document's group: bank (30),
    // exchange differences (40) or cash (60).
    bool HasDocumentImport(int group) const override { return qz::imports::ImportListOf(group) != nullptr; }
    // The standalone income statements of report codes 200, 201, 209, 212 and 213.
    bool HasStatement() const override { return true; }
    bool OpenStatement(int reportCode) override { return qz::statements::OpenIncomeStatement(reportCode); }
    bool OpenDocumentImport(int group) override {
        if (!qz::imports::ImportListOf(group)) return false;
        qz::imports::TBankImpO list(qz::core::AppDataModule(), QApplication::activeWindow(), group);
        if (list.Failed()) return false;
        qz::ui::Dialogs().RunModal(list);
        return true;
    }
    // The cash report (ReportCode 156) or the bank statement (157).
    bool HasCashPrintout() const override { return true; }
    bool OpenCashPrintout() override {
        qz::settlements::TODrukMH window(QApplication::activeWindow());
        qz::ui::Dialogs().RunModal(window);
        return true;
    }
    // The import of the suite programs' exchange files into the open year.
    bool HasSuiteImport() const override { return true; }
    bool OpenSuiteImport() override {
        qz::imports::RunSuiteImportWindow(qz::core::AppDataModule(), QApplication::activeWindow());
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
    // The account analysis: shown modally, or only created (it runs while it is
    // created when RunAnalysisAtOnce is set).
    bool HasAccountAnalysis() const override { return true; }
    bool OpenAccountAnalysis() override {
        qz::settlements::TOAnalitH window(qz::core::AppDataModule(), QApplication::activeWindow());
        qz::ui::Dialogs().RunModal(window);
        return true;
    }
    bool CreateAccountAnalysis() override {
        qz::settlements::TOAnalitH window(qz::core::AppDataModule(), QApplication::activeWindow());
        return window.HasRun();
    }
    bool RunTrialBalanceRows() override {
        auto& c = qz::core::Ctx();
        c.AccountFrom = qz::settlements::FullRangeFrom;
        c.AccountTo = qz::settlements::FullRangeTo;
        auto& chart = qz::core::AppDataModule().cdsKontaT;
        const auto o = qz::settlements::RunAccountAnalysisWithoutWindow(qz::settlements::TrialBalance,
                                                                        chart.Active() ? &chart : nullptr, c, false);
        return o.rowsWritten;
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
    // The partner's tax-advance form on the hand-off file; it writes NRMC and
    // KWOTA back when it closes.
    bool OpenPartnerTaxForm(bool linear, const std::string&) override {
        std::unique_ptr<qz::taxfiles::TOPit5Form> form;
        if (linear) form = std::make_unique<qz::taxfiles::TOPit5LH>(QApplication::activeWindow());
        else form = std::make_unique<qz::taxfiles::TOPit5H>(QApplication::activeWindow());
        if (form->Loaded()) qz::ui::Dialogs().RunModal(*form);
        return true;
    }
    // The settlements editor for SelectedAccountSymbol.
    bool OpenSettlements() override {
        qz::settlements::TORozrach form(qz::core::AppDataModule(), QApplication::activeWindow());
        qz::ui::Dialogs().RunModal(form);
        return true;
    }
    // The settlement update for SelectedAccountSymbol on the side SettlementUpdateSide.
    bool OpenSettlementUpdate() override {
        qz::settlements::TRozrachAktualO form(qz::core::AppDataModule(), QApplication::activeWindow());
        qz::ui::Dialogs().RunModal(form);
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
    bool HasJournalChoice() const override { return true; }
    bool OpenJournalChoice() override {
        qz::documents::TOWybdzH dialog(qz::core::AppDataModule(), QApplication::activeWindow());
        qz::ui::Dialogs().RunModal(dialog);
        return true;
    }
    // Posting templates of DocumentGroupCode (TemplatesFromDocument tells who opens them).
    bool HasPostingTemplates() const override { return true; }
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
    // The contractor register in the mode of ListCaller, and the contractor
    // search of a bank statement line.
    bool HasContractors() const override { return true; }
    bool OpenContractors() override { return qz::companies::RunContractorRegister(QApplication::activeWindow()); }
    bool OpenContractorSearch() override {
        return qz::companies::RunContractorSearch(QApplication::activeWindow());
    }
    // The operator's password change.
    bool OpenPasswordChange() override {
        qz::companies::TW_operHO form(false, QApplication::activeWindow());
        qz::ui::Dialogs().RunModal(form);
        return true;
    }
    // The JPK form for JpkKind over Par_dll.XML; a missing file is reported and the
    // form is not shown.
    bool OpenJpkForm() override { return qz::taxfiles::RunJpkForm(QApplication::activeWindow()); }
    // The balance-sheet and e-report window of an annex (1, 4, 5, 6) over the
    // hand-off file; a missing file is reported and the window is not shown.
    bool HasEReport() const override { return true; }
    bool OpenEReport(int annex) override {
        return qz::statements::RunBalanceForm(annex, QApplication::activeWindow());
    }
    // The emergency reindex writes the year's main tables anew under the data
    // module; its handles let go of the files meanwhile and take up the new ones.
    bool HasEmergencyReindex() const override { return true; }
    bool RunEmergencyReindex() override {
        qz::core::YearTablesReleased released(qz::core::AppDataModule());
        qz::companies::TOBrqidxH form;
        return true;
    }
    // The settings of the open year; the register's working copy tells which journals are in use.
    bool HasSettingsForm() const override { return true; }
    bool OpenSettingsForm() override {
        try {
            qz::companies::TOUstawaH form(&qz::core::AppDataModule().cdsNotyRejT, QApplication::activeWindow());
            qz::ui::Dialogs().RunModal(form);
        } catch (const std::exception& e) {
            qz::ui::ReportUncaughtError(e);
        }
        return true;
    }
    // The archive copy of the year's main tables.
    bool HasArchiveCopy() const override { return true; }
    bool RunArchiveCopy() override {
        qz::companies::TOidxArchH form;
        return true;
    }
    // The VAT invoice CSV import of DocumentGroupCode (10 sales, 20 purchases).
    bool HasVatCsvImport() const override { return true; }
    bool OpenVatCsvImport() override {
        qz::imports::TImport1020HO list(qz::core::AppDataModule(), QApplication::activeWindow());
        qz::ui::Dialogs().RunModal(list);
        return true;
    }
};

}  // namespace qz::apps
