#pragma once
// Opening the forms of other parts of the program. The core and the subsystem
// folders never include each other's forms: they call through this launcher, and
// the program's main() installs an implementation that knows every form.
//
// Each function has a default that reports the form as not available (false), so
// a build without a subsystem still runs; the program overrides what it has.
// Add one virtual function per cross-subsystem opening, with that default.
#include <string>

namespace qz::core {

class Launcher {
public:
    virtual ~Launcher() = default;

    // The document form TODowRRH on the data module's current register row.
    // `editable`: false opens it read-only. True when the form ran.
    virtual bool OpenDocumentForm(bool editable) { (void)editable; return false; }
    // The chart of accounts TKontaHO in the mode given by ListCaller.
    virtual bool OpenChartOfAccounts() { return false; }
    // The contractor register.
    virtual bool OpenContractors() { return false; }
    // The contractor search of a bank statement line TOFirmySzuk: reads
    // BankLineText1-3, DialogText (the amount), PartnerBankAccount and
    // BankLineIsCredit; writes DialogConfirmed and CurrentContractorSymbol.
    virtual bool OpenContractorSearch() { return false; }
    // The settlements window for SelectedAccountSymbol.
    virtual bool OpenSettlements() { return false; }
    // The settlement update window TRozrachAktualO for SelectedAccountSymbol on the
    // side SettlementUpdateSide (true: customers).
    virtual bool OpenSettlementUpdate() { return false; }
    // The account analysis TOAnalitH for ReportCode (150, 152, 154, 158, 252, 253),
    // the range AccountFrom..AccountTo and the period DateFrom..DateTo, shown
    // modally (with RunAnalysisAtOnce it runs while it is created).
    virtual bool OpenAccountAnalysis() { return false; }
    // The same window only created and released (callers that set RunAnalysisAtOnce
    // and need no window).
    virtual bool CreateAccountAnalysis() { return false; }
    virtual bool HasAccountAnalysis() const { return false; }
    // The trial balance (mode 154) over the full account range for DateFrom..DateTo
    // without a window and without a printout: fills Reja.db of the company folder
    // (the JPK_KR file reads it). True when the rows were written.
    virtual bool RunTrialBalanceRows() { return false; }
    // The business-register lookup; LookupCaller tells who asks.
    virtual bool OpenRegisterLookup() { return false; }
    // Whether the program has the contractor register and the business-register
    // lookup (the document form disables their buttons until it does).
    virtual bool HasContractors() const { return false; }
    virtual bool HasRegisterLookup() const { return false; }
    // The document imports that write entries into the open document: group 30 the
    // bank import, 40 the exchange differences, 60 the cash import.
    virtual bool HasDocumentImport(int group) const { (void)group; return false; }
    virtual bool OpenDocumentImport(int group) { (void)group; return false; }
    // The contractor's transfer order TOPrzelNewH (reads Par_dll.XML).
    virtual bool OpenTransferOrder() { return false; }
    // The tax-office payment form TOPrzelUSH of ReportCode 205/206 (reads Par_dll.XML
    // and TaxSlipAmount).
    virtual bool OpenTaxTransferForm() { return false; }
    // Report dispatcher and form commands of the main window. Each returns true
    // when the form ran; the forms read and write the working context.
    // The partner list TOadruzH: true when a partner was chosen (partner values set).
    virtual bool OpenPartnerList() { return false; }
    // The partner's tax-advance form (PIT-5, or PIT-5L when `linear`) on the
    // hand-off file of the parameter folder; it writes NRMC and KWOTA back.
    virtual bool OpenPartnerTaxForm(bool linear, const std::string& paramFolder) {
        (void)linear;
        (void)paramFolder;
        return false;
    }
    // The journal choice TOWybdzH (SelectedJournalNumber, SelectedJournalName).
    virtual bool HasJournalChoice() const { return false; }
    virtual bool OpenJournalChoice() { return false; }
    // The cash report / bank statement printout form TODrukMH (reads ReportCode).
    virtual bool OpenCashPrintout() { return false; }
    virtual bool HasCashPrintout() const { return false; }
    // The statement form of a ReportCode (200, 201, 209, 212, 213), period in DateFrom..DateTo.
    virtual bool HasStatement() const { return false; }
    virtual bool OpenStatement(int reportCode) { (void)reportCode; return false; }
    // The yearly plan of DocumentGroupCode 1 (income) or 2 (expenses).
    virtual bool OpenBudgetPlan() { return false; }
    // Posting templates TOSzablH for DocumentGroupCode.
    virtual bool HasPostingTemplates() const { return false; }
    virtual bool OpenPostingTemplates() { return false; }
    // The clone list TNowyKlonHO; NewDocument 1 afterwards when a document was made from a clone.
    virtual bool HasCloneList() const { return false; }
    virtual bool OpenCloneList() { return false; }
    // Program settings TOUstawaH.
    virtual bool HasSettingsForm() const { return false; }
    virtual bool OpenSettingsForm() { return false; }
    // The operator's password change TW_operHO.
    virtual bool OpenPasswordChange() { return false; }
    // The JPK file form TJPK_KR_O for JpkKind.
    virtual bool OpenJpkForm() { return false; }
    // The financial e-report form of an annex (1, 4, 5, 6).
    virtual bool HasEReport() const { return false; }
    virtual bool OpenEReport(int annex) { (void)annex; return false; }
    // The new-document number dialog TODowRR2H (numbering per register and month):
    // reads CurrentDocumentNumber, NextRegisterNumber, NewDocument; writes
    // DialogConfirmed, CurrentDocumentNumber and NextRegisterNumber.
    virtual bool OpenNumberDialog() { return false; }
    // The main window's data tools. Each works while it is created (the reindex
    // and the archive copy read ListCaller 0); the Has* tell whether the program
    // has the form, and the main window keeps the command disabled until it does.
    // The emergency reindex TOBrqidxH (sets DataEngineFailed on a critical failure).
    virtual bool HasEmergencyReindex() const { return false; }
    virtual bool RunEmergencyReindex() { return false; }
    // The archive copy TOidxArchH of the year's main tables.
    virtual bool HasArchiveCopy() const { return false; }
    virtual bool RunArchiveCopy() { return false; }
    // The import from the suite's invoicing and warehouse programs TOImportH.
    virtual bool HasSuiteImport() const { return false; }
    virtual bool OpenSuiteImport() { return false; }
    // The VAT invoice CSV import TImport1020HO for DocumentGroupCode 10 or 20.
    virtual bool HasVatCsvImport() const { return false; }
    virtual bool OpenVatCsvImport() { return false; }
};

// The installed launcher (a default one that has nothing, until the program sets its own).
Launcher& Launch();
void SetLauncher(Launcher* launcher);  // nullptr restores the default

}  // namespace qz::core
