/*
 * Turns report codes and menu commands into the dialogs, add-ins, printouts and windows that carry
 * them out. The working context links the steps: a command puts codes and flags there, a dialog
 * leaves its dates and DialogConfirmed, and the next step reads them. RunReport switches on
 * ReportCode, which must be set before the call; several commands prepare the context and then go
 * through it. Commands that disturb the document list put it back through the current ReportHost,
 * by a ListRestorer or by explicit calls. Add-ins and tax forms get their data beforehand through
 * a hand-off file.
 */
#include "core/ReportDispatcher.h"

#include <filesystem>

#include <exception>
#include <map>
#include <string>

#include "core/AddIns.h"
#include "core/CompanyYear.h"
#include "core/DataModule.h"
#include "core/DocumentList.h"
#include "core/HandOff.h"
#include "core/JournalPrintouts.h"
#include "core/Launcher.h"
#include "core/RangeDialogs.h"
#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "platform/db/Table.h"
#include "platform/os/Paths.h"
#include "platform/os/Text.h"

namespace qz::core {

using qz::data::ClientDataSet;
using qz::db::Value;

// --- Host ---------------------------------------------------------------------------

void ReportHost::FilterDocumentsToMonth() { qz::core::FilterDocumentsToMonth(AppDataModule().cdsNotyRejT, Ctx()); }

namespace {
ReportHost g_defaultHost;
// Points to the default host until SetReportHost replaces it, and is not null, so the commands
// call through it without a check.
ReportHost* g_host = &g_defaultHost;

// Puts the document list back to the month, whatever happened in the command.
struct ListRestorer {
    bool clear = true;
    // Destructors are noexcept by default, so an exception escaping from here would end the
    // program; hence the catch-all. The first step that fails skips the ones after it.
    ~ListRestorer() {
        try {
            if (clear) g_host->ClearDocumentGridFilter();
            g_host->FilterDocumentsToMonth();
            g_host->FocusDocumentGrid();
        } catch (...) {
            // The command's own error is the one reported.
        }
    }
};

// Compares text only: "2024-03-01" is in "2024", while an empty date, as an unanswered question
// can leave, is in no year.
bool InYear(const std::string& date, const std::string& yearText) {
    return date.size() >= 4 && date.compare(0, 4, yearText) == 0;
}

// The add-in is looked for before the user is asked for a period, and the parameters are written
// only after the period is confirmed, so they can carry the new dates.
void LaunchBalanceSheet(int code, const char* caption) {
    if (!AddInPresent(BalanceSheetAddIn(code))) return;
    ShowDateRangeDialog(caption, 0, true);
    if (!Ctx().DialogConfirmed) return;
    if (!WriteAddInParameters()) return;
    RunAddInProtocol(BalanceSheetAddIn(code), true);
}

void RunAnalysis(int code) {
    WorkingContext& c = Ctx();
    c.AccountFrom = "000-";
    c.AccountTo = "999-ZZZZZZZZZZ";
    g_host->ClearDocumentGridFilter();
    // Code 158 skips the question and goes on with the dates already in the context. Of the other
    // codes, only 253 proposes a period from January 1.
    if (code != 158) {
        ShowDateRangeDialog("OBROTY za okres Od ... Do ", 0, code == 253);
        if (!c.DialogConfirmed) return;
    }
    // The flag is cleared on both sides of the window, so an earlier value does not reach it and
    // one set while it is open does not outlive it.
    c.RunAnalysisAtOnce = false;
    Launch().OpenAccountAnalysis();
    c.RunAnalysisAtOnce = false;
}

// Runs the account analysis over the full account range with the entries table detached from the
// document register. The detaching waits for the confirmation, so a cancelled period leaves the
// tables as they were.
void RunTrialBalance() {
    WorkingContext& c = Ctx();
    c.AccountFrom = "000-";
    c.AccountTo = "999-ZZZZZZZZZZ";
    ShowDateRangeDialog("OBROTY za okres Od ... Do", 0, false);
    if (!c.DialogConfirmed) return;
    TDM& dm = AppDataModule();
    if (dm.cdsNotyRejT.Active() && dm.cdsNotyRejT.HasIndex("DataDowodIdx")) dm.cdsNotyRejT.SetIndexName("DataDowodIdx");
    // The analysis sees every entry of the year, not only the current document's.
    const bool linked = dm.cdsNotyT.MasterSource() != nullptr;
    if (linked) {
        dm.cdsNotyT.SetIndexFieldNames("");
        dm.cdsNotyT.SetMasterSource(nullptr, "");
    }
    // A destructor restores the link so that it also returns when the analysis throws. It runs
    // before the ListRestorer of RunReport, so the entries follow the register again by the time
    // the month filter is put back. A table that was not linked, or has been closed meanwhile, is
    // left alone.
    struct Relink {
        TDM& dm;
        bool linked;
        ~Relink() {
            if (linked && dm.cdsNotyT.Active()) dm.cdsNotyT.SetMasterSource(&dm.cdsNotyRejT, "DOWOD");
        }
    } relink{dm, linked};
    c.RunAnalysisAtOnce = false;
    Launch().OpenAccountAnalysis();
    c.RunAnalysisAtOnce = false;
}

// captions.at throws std::out_of_range for a code missing from the map. A new statement code
// therefore needs an entry here as well as a case in RunReport.
void RunStatement(int code) {
    static const std::map<int, const char*> captions = {
        {200, "Rachunek Zysków i Strat za okres Od ... Do"},
        {201, "Rachunek Zysków i Strat za okres Od ... Do"},
        {209, "Rachunek wyników - uproszczony za okres Od ... Do"},
        {212, "RZiS mikrojedn.prowadz.działaln.gospod.za okres Od...Do"},
        {213, "RZiS organiz.NIEprowadz.działaln.gosp.za okres Od...Do"},
    };
    ShowDateRangeDialog(captions.at(code), 0, true);
    if (Ctx().DialogConfirmed) Launch().OpenStatement(code);
}

}  // namespace

ReportHost& CurrentReportHost() { return *g_host; }
// The host is not owned. Pass null before destroying it, which brings back the default one;
// otherwise the next command would call a dead object.
void SetReportHost(ReportHost* host) { g_host = host ? host : &g_defaultHost; }

// --- RunReport ----------------------------------------------------------------------

void RunReport() {
    WorkingContext& c = Ctx();
    // Declared ahead of the switch so that the list is restored on each way out, after cancelled
    // dialogs and exceptions too.
    ListRestorer restore;
    c.CurrentMonthName = MonthName(c.CurrentMonth);
    switch (c.ReportCode) {
        case 125: PrintJournalOfMonth(); break;
        case 126: PrintJournalWithEntries(); break;
        case 127: PrintChosenJournal(); break;
        case 150:
        case 152:
        case 158:
        case 252:
        case 253: RunAnalysis(c.ReportCode); break;
        case 154: RunTrialBalance(); break;
        case 156:
        case 157:
            // The cash printout is opened with the print date as its document date, which replaces
            // the DocumentDate held before.
            c.DocumentDate = c.PrintDate;
            g_host->ClearDocumentGridFilter();
            Launch().OpenCashPrintout();
            break;
        case 200:
        case 201:
        case 209:
        case 212:
        case 213: RunStatement(c.ReportCode); break;
        case 203: LaunchBalanceSheet(203, "BILANS za okres Od ... Do"); break;
        case 204: LaunchBalanceSheet(204, "BILANS-budżet za okres Od ... Do"); break;
        case 206: LaunchBalanceSheet(206, "BILANS-uproszczony za okres Od ... Do"); break;
        case 211: LaunchBalanceSheet(211, "BILANS-jednostki mikro za okres Od ... Do"); break;
        case 214: LaunchBalanceSheet(214, "BILANS-Organizacje za okres Od ... Do"); break;
        case 217: LaunchBalanceSheet(217, "BILANS-mikro-uproszcz. za okres Od ... Do"); break;
        case 202:
            if (WriteAddInParameters()) RunAddInProtocol(ConfiguredAddIn(addin::Cit2), true);
            break;
        case 208:
            // The CIT-8 add-in reads the code 202 from the hand-off file.
            c.ReportCode = 202;
            // The code has to be changed before the parameters are written. It is not set back, so
            // ReportCode is still 202 when the command ends.
            if (WriteAddInParameters()) LaunchDeclaration(Declaration::Cit8);
            break;
        case 205: RunPartnersTaxAdvances(); break;
        case 210: PrintPostedDocumentList(); break;
        // An unknown code prints nothing, but the month name has been set and the list is still
        // restored.
        default: break;
    }
}

// The flag "0" stands for CIT. With another value, 202 is refused with a warning and 208 is turned
// into 205, so the same menu item leads to the partners' tax advances instead of the CIT-8
// declaration.
void RunReportItem(int code) {
    WorkingContext& c = Ctx();
    if (code == 202 && c.CitPitFlag != "0") {
        ShowWarning("Uwaga !", "Sprawdź ustawienia firmy.\rProcedura dostępna dla wybrania CIT jako rozliczenia");
        g_host->FocusDocumentGrid();
        return;
    }
    if (code == 208 && c.CitPitFlag != "0") code = 205;
    c.ReportCode = code;
    RunReport();
}

// Offers a check for unposted documents, then runs report 150. The check only warns: it changes no
// document, and the user may go on in spite of its findings.
void RunAnalysisItem() {
    WorkingContext& c = Ctx();
    ClientDataSet& reg = AppDataModule().cdsNotyRejT;
    g_host->ClearDocumentGridFilter();
    bool failed = false;
    if (reg.Active()) {
        if (reg.HasIndex("DataDowodIdx")) reg.SetIndexName("DataDowodIdx");
        // The month filter has to go before the count and the walk, or documents of other months
        // would escape the check.
        reg.SetFiltered(false);
        // Fewer than two documents are reported as no data. This does not stop the command: failed
        // stays false and the report is still run.
        if (reg.RecordCount() < 2) {
            ShowInformation("Uwaga !", "Brak wprowadzonych danych.");
        } else if (AskStop("Uwaga !", "Wstępna weryfikacja poprawności danych.\r\rCzy chcesz sprawdzić główne bazy "
                                      "programu ?  ")) {
            for (reg.First(); !reg.Eof(); reg.Next()) {
                if (reg.FieldByName("KSIEGN").AsInteger() == 0) {
                    ShowWarning("Uwaga !", "Dokument niezaksięgowany.\r" + reg.FieldByName("DOWOD").AsString() +
                                               "  z dnia " + reg.FieldByName("DATAD").AsString() +
                                               "\rNie zostanie uwzględniony na wydruku.");
                    failed = true;
                }
            }
        }
        // The walk leaves the register at its end and may have changed its index, so the order and
        // the position on the last document are set again before the month filter returns.
        reg.SetIndexFieldNames("Nrlpdata");
        reg.Last();
    }
    g_host->ClearDocumentGridFilter();
    g_host->FilterDocumentsToMonth();
    // The question is put only when an unposted document was found; declining it ends the command
    // without the report.
    if (failed && !AskStop("Informacja !", "Weryfikacja danych zakończona.\rZnaleziono niepoprawne dane.\r\rCzy mimo "
                                           "to, chcesz uruchomić wydruk analityki ?  ")) {
        g_host->FocusDocumentGrid();
        return;
    }
    c.ReportCode = 150;
    RunReport();
}

void CloseYearCommand() {
    WorkingContext& c = Ctx();
    // The flag must be up before RunReport, because the trial balance window that code 154 leads
    // to is opened inside that call.
    c.YearClosingMode = true;
    c.ReportCode = 154;
    RunReport();
    // A printed closing has cleared the flag already; a cancelled period or a
    // window closed without printing must not leave it for the next analysis.
    c.YearClosingMode = false;
}

// --- Partners' tax advances -----------------------------------------------------------

namespace {

// False when a value the file cannot carry refused the record (reported, no file left).
bool WritePartnerHandOff() {
    // Fills one hand-off record with the partner now in the context, together with the company's
    // data. PartnerPostcode must belong to the same partner, as the place is looked up from it in
    // the current year's folder.
    const WorkingContext& c = Ctx();
    // A postcode not found, or no postcode table, leaves the place empty.
    const PostcodePlace place = LookUpPostcode(qz::os::JoinPath(c.CompanyDataPath, c.CurrentYearText), c.PartnerPostcode);
    const std::string &poczta = place.poczta, &wojew = place.wojew, &powiat = place.powiat;
    try {
        // The record is filled in a callback, so a DataSetError from a field that refuses its
        // value ends the whole write and reaches the handler below. Other exceptions pass on to
        // the caller.
        WriteHandOffRecord(HandOffPath(c.ParamFolderPath), HandOffLayout::Main, [&](ClientDataSet& ds) {
            auto set = [&](const char* field, const Value& v) { ds.FieldByName(field).SetValue(v); };
            set("ROK", c.CurrentYear);
            set("NRMC", c.CurrentMonth);
            set("KWOTA", 0.0);
            set("NAZWWSP", c.PartnerFullName);
            set("FOLDERNIP", c.PartnerFolderNip);
            set("NIPU", c.CompanyNip);
            set("RegonWsp", c.PartnerRegon);
            set("UDZIAL", c.PartnerShare);
            set("STCIT", c.LinearTaxRate);
            set("SCIEZKABAZ", c.YearFolderPath);
            set("REGONU", c.CompanyRegon);
            set("NAZWAU", c.CompanyName1 + " " + c.CompanyName2);
            set("ADRESU", c.CompanyAddress);
            set("URZSKCIT", c.PartnerTaxOffice);
            set("Miejsc", c.CompanyCity);
            set("NIPWSP", c.PartnerNip);
            set("KodusCIT", c.PartnerTaxOfficeCode);
            set("ImieOsFizPar", c.PartnerFirstName);
            set("NazwiskoOsFizPar", c.PartnerSurname);
            set("DataUrOsFizPar", c.PartnerBirthDate);
            set("Gmina", c.PartnerCommune);
            set("Ulica", c.PartnerStreet);
            set("Nrdom", c.PartnerHouseNo);
            set("Nrlok", c.PartnerFlatNo);
            set("KODP", c.PartnerPostcode);
            set("POCZTAU", poczta);
            set("WOJEWU", wojew);
            set("POWIATU", powiat);
            set("KodKraju", c.PartnerKodDE);
            set("MiejsceDzial", c.PartnerPlace);
            set("RodzDzial", c.PartnerBusinessKind);
        });
    } catch (const qz::data::DataSetError& e) {
        // With an error_code the removal does not throw, so a file that cannot be deleted does not
        // hide the message about the refused value.
        std::error_code ec;
        std::filesystem::remove(HandOffPath(c.ParamFolderPath), ec);
        ShowWarning("Uwaga !", HandOffRefusalText(e.what(), "- Popraw dane wspólnika lub firmy", true));
        return false;
    }
    return true;
}

}  // namespace

// Each pass takes one partner: choose from the list, write the hand-off file, open the tax form,
// then offer the transfer form. The passes share one file, so a partner's data replaces that of
// the partner before.
void RunPartnersTaxAdvances() {
    WorkingContext& c = Ctx();
    // The loop reads the year's partners and writes the hand-off file for each:
    // as WriteAddInParameters, only under the company's lock.
    if (!LoadedCompanyLockHeld(true)) return;
    int count = 0;
    {
        // The table lives only in this block; it is destroyed once the partners are counted,
        // before the list window opens.
        qz::db::Table partners;
        partners.Open(qz::os::JoinPath(c.CompanyDataPath, c.CurrentYearText), files::Partners);
        partners.SetIndexName("FoldNipX");
        count = static_cast<int>(partners.RecordCount());
    }
    if (count == 0) {
        ShowInformation("Uwaga !", "Brak danych wspólników.\rW zakładce Firma  wybierz \"Wspólnicy\" i uzupełnij dane "
                                   "wspólników.");
        return;
    }
    c.PartnerCount = count;
    c.ListCaller = 1;
    for (;;) {
        c.DialogConfirmed = false;
        const bool chosen = Launch().OpenPartnerList();
        if (chosen) {
            // The suffix is cleared before the path is built, so YearFolderPath is the plain year
            // folder, for example "2024" under the company's data path.
            c.YearFolderSuffix.clear();
            c.ParamFolderPath = qz::os::JoinPath(c.RqRootFolder, "-PARAM-");
            c.YearFolderPath = qz::os::JoinPath(c.CompanyDataPath, c.CurrentYearText + c.YearFolderSuffix);
            if (!WritePartnerHandOff()) break;
            const bool linear = c.PartnerPit5L != "0";
            // These codes are meant for the tax form opened next. In RunReport 206 is a balance
            // sheet, so the value must not be passed on to it from here.
            c.ReportCode = linear ? 206 : 205;
            Launch().OpenPartnerTaxForm(linear, c.ParamFolderPath);
            // Must follow the tax form: KWOTA went into the file as 0, and the transfer form opens
            // only if the file holds a positive amount by now.
            ShowTaxTransferForm();
        }
        // A single partner ends the loop after one pass. With two or more the user is asked, also
        // after a pass in which nobody was chosen.
        if (count < 2) break;
        if (!AskWarning("Uwaga !", "Wczytanie danych następnego wspólnika .\rWczytanie następnej osoby do PIT lub "
                                   "zakończenie procedury. \r\rCzy wczytać dane ?"))
            break;
    }
}

// Reads the hand-off file back, takes the amount from it and adds the company's accounts and tax
// offices for the transfer form. An unreadable file ends the command quietly.
void ShowTaxTransferForm() {
    WorkingContext& c = Ctx();
    const std::string paramFolder = qz::os::JoinPath(c.RqRootFolder, "-PARAM-");
    ClientDataSet ds("cdsDll");
    if (!ReadHandOffFile(ds, paramFolder)) return;
    ds.First();
    ds.Edit();
    c.TaxSlipAmount = ds.FieldByName("KWOTA").AsFloat();
    auto set = [&](const char* field, const Value& v) { ds.FieldByName(field).SetValue(v); };
    set("ROK", c.CurrentYear);
    set("NAZWAU", c.CompanyName1 + " " + c.CompanyName2);
    set("ADRESU", c.CompanyAddress);
    set("NIPU", c.CompanyNip);
    set("RACHUNU", c.CompanyBankAccount3);
    set("URZSKVAT", c.VatTaxOffice);
    set("URZSKVATRB", c.CompanyBankAccount1);
    set("URZSKCIT", c.CitTaxOffice);
    set("URZSKCITRB", c.CompanyBankAccount2);
    // The edit has to be posted before saving, so that the new values are part of the record that
    // goes into the file.
    ds.Post();
    ds.SaveToFile(HandOffPath(paramFolder));
    ds.Close();
    // With a zero or negative amount the file has still been rewritten, but no window opens.
    if (c.TaxSlipAmount > 0) Launch().OpenTaxTransferForm();
}

// --- Form commands -------------------------------------------------------------------

void ShowContractorsCommand(bool documentShown) {
    WorkingContext& c = Ctx();
    if (c.DataEngineFailed) return;
    ClientDataSet& reg = AppDataModule().cdsNotyRejT;
    // The register opens on the contractor of the document the list shows marked;
    // with none shown it gets no symbol (never one of a row the grid hides or one an
    // earlier command left) and positions itself on the contractor last taken into
    // a document.
    std::string dowod;
    c.CurrentContractorSymbol.clear();
    if (documentShown && reg.Active() && !reg.IsEmpty()) {
        // The document's number is kept before the register opens, since the current row may have
        // moved by the time the list is positioned again.
        dowod = reg.FieldByName("DOWOD").AsString();
        c.CurrentContractorSymbol = reg.FieldByName("DSYMBOLKL").AsString();
    }
    c.ListCaller = 0;
    Launch().OpenContractors();
    c.DataEventsEnabled = true;
    g_host->FilterDocumentsToMonth();
    if (reg.Active()) {
        qz::data::LocateOptions o;
        o.caseInsensitive = true;
        // The search follows the month filter, so the position is set in the list as it will be
        // seen. With no number kept or no match, the last document is taken.
        if (dowod.empty() || !reg.Locate("DOWOD", {Value(dowod)}, o)) reg.Last();
    }
    g_host->FocusDocumentGrid();
}

void ShowChartOfAccountsCommand() {
    WorkingContext& c = Ctx();
    if (c.DataEngineFailed) return;
    ClientDataSet& entries = AppDataModule().cdsNotyT;
    if (entries.Active() && !entries.IsEmpty()) {
        const std::string k1 = entries.FieldByName("KONTO1").AsString();
        // An entry without a debit account offers its credit account instead. With no entries at
        // all, the symbol chosen earlier stays.
        c.SelectedAccountSymbol = k1.empty() ? entries.FieldByName("KONTO2").AsString() : k1;
    }
    c.ListCaller = 0;
    // Data events are off while the chart is open and are switched on afterwards whatever their
    // state was before.
    c.DataEventsEnabled = false;
    Launch().OpenChartOfAccounts();
    c.DataEventsEnabled = true;
    g_host->FocusDocumentGrid();
}

void ShowSettingsCommand() {
    WorkingContext& c = Ctx();
    // The settings are the year's parameters: a copy refused the company's lock
    // says so rather than doing nothing.
    if (!LoadedCompanyLockHeld(true)) return;
    if (c.DataEngineFailed) return;
    ClientDataSet& reg = AppDataModule().cdsNotyRejT;
    // The settings form opens on an unfiltered register; the month filter is put back after it
    // closes, once the VAT captions are refreshed.
    if (reg.Active()) reg.SetFiltered(false);
    g_host->ClearDocumentGridFilter();
    Launch().OpenSettingsForm();
    g_host->ShowVatColumnCaptions();
    g_host->FilterDocumentsToMonth();
    g_host->ActivateBookkeepingTab();
    g_host->FocusDocumentGrid();
}

void ShowPostingTemplates() {
    WorkingContext& c = Ctx();
    ListRestorer restore;
    // These fields tell the templates window how it was called, so values left by an earlier call
    // are reset before it opens.
    c.TemplatesFromDocument = false;
    c.SelectedTemplateNumber = 0;
    c.EditMode = false;
    Launch().OpenPostingTemplates();
}

void ShowPostingTemplatesFor(int group) {
    // The group has to be set first, as ShowPostingTemplates takes no argument and leaves the
    // choice to the context.
    Ctx().DocumentGroupCode = group;
    ShowPostingTemplates();
}

void ShowBudgetPlan() {
    WorkingContext& c = Ctx();
    ListRestorer restore;
    // Group 1 is asked about as income; any other group code gets the expenditure caption.
    ShowDateRangeDialog(c.DocumentGroupCode == 1 ? "Plan roczny -  DOCHODY  za okres Od..Do:"
                                                 : "Plan roczny -  WYDATKI  za okres Od..Do:",
                        0, true);
    if (c.DialogConfirmed) Launch().OpenBudgetPlan();
}

void ShowBudgetPlanFor(int group) {
    Ctx().DocumentGroupCode = group;
    ShowBudgetPlan();
}

void ShowPasswordChangeCommand() {
    // The restorer acts after the tab has been activated, so the focus ends on the document list.
    ListRestorer restore;
    Launch().OpenPasswordChange();
    g_host->ActivateBookkeepingTab();
}

void ShowJpkVatCommand() {
    WorkingContext& c = Ctx();
    if (c.DataEngineFailed) return;
    ListRestorer restore;
    ShowDateRangeDialog("JPK - Ewidencja zakupu i sprzedaży VAT za okres Od..Do:", 0, false);
    // Both ends of the period must fall in the working year. For 2024, a range from 2023-12-01 to
    // 2024-01-31 opens nothing.
    if (c.DialogConfirmed && InYear(c.DateFrom, c.CurrentYearText) && InYear(c.DateTo, c.CurrentYearText)) {
        c.JpkKind = 1;
        if (WriteAddInParameters()) Launch().OpenJpkForm();
    }
    g_host->ActivateBookkeepingTab();
}

void ShowJpkKrCommand() {
    WorkingContext& c = Ctx();
    if (c.DataEngineFailed) return;
    if (!AskInformation("Uwaga !",
                        "Utworzenie pliku JPK_KR(1)\r\rZaleca się wykonanie : Narzędzia -> Renumeracja Lp dziennika\r"
                        "porządkujące kolejność numerów dziennika chronologicznie.\rZignoruj to jeżeli kolejność jest "
                        "prawidłowa.\r\rProcedura wymaga wygenerowania wydruku \r154- Zestawienie Obrotów i Sald - "
                        "wybrany okres Od..Do.. \rbędącego podstawą danych do pliku JPK_KR.\r\rCzy chcesz uruchomić "
                        "procedurę generującą plik JPK_KR ?")) {
        g_host->FocusDocumentGrid();
        return;
    }
    // Cleared first so that a true value after RunReport can only come from this run. It is what
    // tells a trial balance that was shown from a cancelled one.
    c.TrialBalanceShown = false;
    c.ReportCode = 154;
    RunReport();
    // RunReport has already restored the list by itself; this second restorer covers the JPK form
    // opened below.
    ListRestorer restore;
    if (c.TrialBalanceShown && InYear(c.DateFrom, c.CurrentYearText) && InYear(c.DateTo, c.CurrentYearText)) {
        c.JpkKind = 3;
        if (WriteAddInParameters()) Launch().OpenJpkForm();
    }
    g_host->ActivateBookkeepingTab();
}

// Annexes 1, 4 and 5 have captions of their own and any other number gets that of annex 6, though
// OpenEReport still receives the number as given.
void ShowEReportCommand(int annex) {
    WorkingContext& c = Ctx();
    const char* caption = annex == 1   ? "BILANS INNE Zał.1 za okres Od ... Do"
                          : annex == 4 ? "BILANS-mikro-Zał.4 za okres Od ... Do"
                          : annex == 5 ? "BILANS-małe-Zał.5 za okres Od ... Do"
                                       : "BILANS-OP Zał.6 za okres Od ... Do";
    ShowDateRangeDialog(caption, 0, true);
    // The order matters: a cancelled period writes no parameters, and the form does not open
    // unless they were written.
    if (c.DialogConfirmed && WriteAddInParameters()) {
        c.EReportAnnex = annex;
        Launch().OpenEReport(annex);
    }
    g_host->FocusDocumentGrid();
}

}  // namespace qz::core
