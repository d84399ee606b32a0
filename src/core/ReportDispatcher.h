#pragma once
// The report dispatcher RunReport and the main window's form commands. Menu
// items set ReportCode and call RunReport, which asks for the period, prints a
// journal, opens the form of the subsystem that does the work (through
// Launch()) or starts an add-in. Every path ends with the document list put
// back to the month and the focus on the document grid, done by the host.
namespace qz::core {

class TfrmMain;

// What the dispatcher asks of the main window. The default host only puts the
// data module's register back to the month.
class ReportHost {
public:
    virtual ~ReportHost() = default;
    virtual void ClearDocumentGridFilter() {}
    virtual void FilterDocumentsToMonth();
    virtual void FocusDocumentGrid() {}
    virtual void ActivateBookkeepingTab() {}
    // The settings may have changed the VAT rates the document grid's captions show.
    virtual void ShowVatColumnCaptions() {}
};
ReportHost& CurrentReportHost();
void SetReportHost(ReportHost* host);  // nullptr restores the default

// Acts on ReportCode.
void RunReport();
// A menu item: ReportCode := code, RunReport. Code 202 (CIT-2) runs only when
// CitPitFlag is "0", else warns; the CIT-8 / PIT-5 item passes 208, which becomes
// 205 (the partners' loop) when CitPitFlag is not "0".
void RunReportItem(int code);
// Item "150-": the check of unposted documents first, then RunReport with 150.
void RunAnalysisItem();

// The close-year command: YearClosingMode set, then the trial balance (154),
// whose run writes the year's closing-balance file.
void CloseYearCommand();

// The partners' tax advances (205): one pass per chosen partner.
void RunPartnersTaxAdvances();
// Reads back the partner's tax result from Par_dll.XML, completes the company
// values, saves it and opens the transfer form when KWOTA is above 0.
void ShowTaxTransferForm();

// Form commands.
// The contractor register (F3): on the contractor of the register's current row
// when the list shows a document, else with no contractor symbol; afterwards the
// list is back on the settlement month.
void ShowContractorsCommand(bool documentShown);
void ShowChartOfAccountsCommand();
void ShowSettingsCommand();
void ShowPostingTemplates();         // for DocumentGroupCode
void ShowPostingTemplatesFor(int group);  // 10 sales, 20 purchases
void ShowBudgetPlan();               // for DocumentGroupCode 1 or 2
void ShowBudgetPlanFor(int group);
void ShowPasswordChangeCommand();
void ShowJpkVatCommand();
void ShowJpkKrCommand();
void ShowEReportCommand(int annex);  // 1, 4, 5, 6

// Puts the print menu, the template menu and the "Dodatki" tab on the frame,
// connects its form commands and makes the frame the dispatcher's host.
void InstallReportCommands(TfrmMain& frame);

}  // namespace qz::core
