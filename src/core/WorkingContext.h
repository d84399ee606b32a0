#pragma once
// The bookkeeping program's working context: the program-wide variables that
// every window and command reads and writes (folders, operator, company, period,
// year parameters, the message buffer, hand-over values between dialogs, the
// document in progress, the formula and search state). One object per process,
// reached through Ctx(); tests start from a fresh one with ResetContext().
#include <array>
#include <initializer_list>
#include <string>

#include "platform/ui/MessagePort.h"

namespace qz::core {

// Year of the program version; tax rates, scales and schemas end with it.
inline constexpr int BuildYear = 2019;
// Edition number: names the program "QZ100" to the suite programs it starts.
inline constexpr int EditionCode = 100;
// Month names by index 0..13 (0 "Brak", 13 "KOREKTA BO").
extern const std::array<const char*, 14> MonthNames;
// The month name of an index, "" outside 0..13.
std::string MonthName(int index);

struct WorkingContext {
    // Title.
    std::string ProgramTitle = " QZ100 19.11 ";

    // Folders.
    std::string ProgramFolder;     // with a trailing separator
    std::string RqRootFolder;      // ProgramFolder + "RQ\"
    std::string SystemFolderName;  // "SYSTEM"
    std::string ParamFolderPath;   // RqRootFolder + "-PARAM-"
    std::string CompanyDataPath;   // company folder, no trailing separator
    std::string DataYearText;      // year whose tables are open
    std::string YearFolderPath;    // the year folder the last hand-off file names; readers take YearFolderOf
    std::string YearFolderSuffix;  // empty in this program

    // Operator, company, period and dates.
    std::string OperatorCode = "00";
    std::string CurrentCompanySymbol;
    std::string CompanyCaption;
    int CurrentYear = 0;
    std::string CurrentYearText;
    int CurrentMonth = 0;
    std::string CurrentMonthText;
    std::string CurrentMonthName;
    std::string TodayIso;
    std::string PrintDate;
    double PrintDateValue = 0;
    bool DateOrderIsYmd = false;
    std::string DateSeparator;
    bool FirstRun = false;
    bool CompanyPickAtStart = false;
    int CompanyListFieldCount = 0;
    int PreparedYear = 0;
    int LastDocumentMonth = 0;
    std::string PreviousCompanySymbol;
    std::string OpenedCompanySymbol;
    int CompanyCount = 0;
    bool DataEngineFailed = false;
    bool DataEventsEnabled = false;

    // Company header data.
    std::string CompanyName1;
    std::string CompanyName2;
    std::string CompanyShortName;
    std::string CompanyAddress;
    std::string CompanyPostcode;
    std::string CompanyCity;
    std::string CompanyNip;
    std::string NipDigits;
    std::string CompanyRegon;
    std::string CompanyBankAccount1;
    std::string CompanyBankAccount2;
    std::string CompanyBankAccount3;
    std::string VatTaxOffice;
    std::string CitTaxOffice;
    std::string CompanyVatPayer;
    std::string PayerSurname;    // NAZWPLATN
    std::string PayerFirstName;  // IMIEPLATN
    std::string PayerBirthDate;  // DATAUR

    // Year parameters (the values a year without a parameter record gets).
    std::string ReceivablesAccount = "200";
    std::string PayablesAccount = "201";
    std::string CashAccount = "100";
    std::string BankAccount = "130";
    std::string OutputVatAccount = "224";
    std::string InputVatAccount = "223";
    std::string CostSettlementAccount = "490";
    double VatDeductionRatio = 100;
    double CitRate = 0;
    double LinearTaxRate = 19;
    int QuarterlyVat = 0;
    std::string MonthlyRegisterNumbering = "0";
    std::string CitPitFlag = "0";
    std::string OpeningBalanceDate;
    std::string FiscalYearStartDate;
    int FiscalYearFirstMonth = 1;
    bool FiscalYearIsCalendarYear = true;

    // Message buffer: the caption and text of the last message box composed.
    std::string MessageCaption;
    std::string MessageText;

    // Dialog and command hand-over values.
    bool DialogConfirmed = false;
    std::string DialogText;
    std::string DateFrom;
    std::string DateTo;
    std::string LastDayOfMonth;
    std::string ReportMonthText;
    std::string AccountFrom;
    std::string AccountTo;
    double DaysPastDue = 0;
    std::string SelectedAccountSymbol;
    std::string ProposedAccountSymbol;
    std::string SelectedJournalName;
    int SelectedJournalNumber = 0;
    int SelectedTemplateNumber = 0;
    bool TemplatesFromDocument = false;
    int ListCaller = 0;
    int LookupCaller = 0;
    bool RunAnalysisAtOnce = false;
    bool YearClosingMode = false;
    bool SettlementUpdateSide = false;
    int SettlementOnDebit = 0;
    bool TrialBalanceShown = false;
    double TaxSlipAmount = 0;
    double BudgetPercent = 0;
    std::string BankLineText1;
    std::string BankLineText2;
    std::string BankLineText3;
    bool BankLineIsCredit = false;  // the bank line's amount comes in (true) or leaves the account

    // Report and procedure codes.
    int ReportCode = 0;
    int DocumentGroupCode = 0;
    std::string DocumentGroupCaption;
    int JpkKind = 0;
    int AddInRegisterGroup = 0;
    int EReportAnnex = 0;
    std::string ReportTitle;

    // Document in progress.
    bool NewDocument = false;
    bool EditMode = false;
    bool DocumentNumberAccepted = false;
    std::string CurrentDocumentNumber;
    std::string LinkedDocumentNumber;
    std::string DocumentText;
    std::string DocumentDate;
    std::string DocumentVatDate;
    std::string DocumentPaymentDate;
    double DocumentSum = 0;
    std::string CurrentContractorSymbol;
    std::string DocumentContractorSymbol;
    std::string ContractorSearchText;
    std::string ContractorNip;
    std::string DocumentContractorNip;
    std::string ContractorSettlementAccount;
    std::string SettlementPrefix;
    std::string EntryAccountInput;
    int EntryLineCounter = 0;
    double CarCostShare = 0;

    // Document counters of the year.
    int NextRegisterNumber = 0;
    int DocumentCount = 0;
    int NextDocumentLp = 0;
    int LastEntryId = 0;
    std::string LastDocumentNumber;
    std::string LastDocumentDate;
    // Settlement counters: the highest NRTRANS of Transroz.db and IDROZL of
    // Rozlicz.db, read whenever a settlements window opens those tables.
    int LastTransactionNumber = 0;
    int LastClearingId = 0;

    // Values of the document just validated.
    std::string ClosedDocumentSalesType;
    std::string ClosedDocumentInvoice;
    std::string ClosedDocumentText;
    std::string ClosedDocumentVatDate;
    std::string ClosedDocumentPaymentDate;
    double ClosedDocumentSum = 0;
    double ClosedDocumentNet = 0;
    double ClosedDocumentVat = 0;

    // Partner data for the tax advances.
    std::string PartnerFullName;
    std::string PartnerAddress;
    std::string PartnerNip;
    std::string PartnerBankAccount;
    std::string PartnerPit5L;
    std::string PartnerFolderNip;
    std::string PartnerFirstName;
    std::string PartnerSurname;
    std::string PartnerBusinessKind;
    std::string PartnerBirthDate;
    std::string PartnerRegon;
    std::string PartnerTaxOffice;
    std::string PartnerTaxOfficeCode;
    std::string PartnerCommune;
    std::string PartnerStreet;
    std::string PartnerHouseNo;
    std::string PartnerFlatNo;
    std::string PartnerPostcode;
    std::string PartnerKodDE;
    std::string PartnerPlace;
    double PartnerShare = 0;
    int PartnerCount = 0;

    // Statement formulas and balances.
    int FormulaCursor = 0;
    int FormulaSelector = 0;
    int FormulaItemCount = 0;
    int FormulaSign = 0;
    std::string FormulaText;
    bool FormulaError = false;
    double PositionValue1 = 0;
    std::string FormulaAccountMask;
    double TurnoverWn = 0;
    double TurnoverMa = 0;
    double BalanceWn = 0;
    double BalanceMa = 0;

    // Incremental word search of description edits.
    std::string SearchWord;
    std::string SearchRest;
    int SearchBlankPos = 0;
    std::string SearchMatch;
    std::string SearchPrefix;
    bool SearchPending = false;
    int SearchWordStart = 0;
    int SearchCaret = 0;

    // Main-window state shared by several windows.
    bool MainTablesFailed = false;
    bool CompanyLocked = false;
    bool CompanyPanelOpen = false;
    bool FilterControlsMuted = false;
    bool NavigatorClicked = false;
    bool CompanyPanelShown = false;
    bool PastPeriodLocked = false;
    bool DeleteConfirmed = false;
};

// The one working context of the process.
WorkingContext& Ctx();
// Puts every variable back to its value at program start (tests).
void ResetContext();

// The folder of the year and company open now, CompanyDataPath + "\" +
// CurrentYearText, taken afresh at every call: every reader and writer of a
// year's tables takes it, so a change of year or company reaches them all.
std::string YearFolderOf(const WorkingContext& c);

// Year parameters of a year without a parameter record: the settlement and
// VAT accounts, rates and dates as the program starts a year with no settings
// (the opening-balance date is January 1 of CurrentYearText).
void ApplyYearParameterDefaults(WorkingContext& c);

// Operator restrictions: the administrator ("00") is never locked; any other
// operator gets PastPeriodLocked when the last document month lies two or more
// months after the settlement month. Returns whether the password-change
// command stays enabled (only for the administrator).
bool ApplyOperatorRestrictions(WorkingContext& c);

// Message boxes. Each composes the box in the message buffer (MessageCaption,
// MessageText) and shows it through the message port; the buffer keeps the
// last message. The Yes/No forms return true only for Yes.
// The buffer is the bookkeeping context's unless the program installs another
// (the warehouse program keeps it in its own working context).
struct MessageBuffer {
    std::string* caption;
    std::string* text;
};
void SetMessageBuffer(MessageBuffer (*source)());
bool ShowBufferedMessage(qz::ui::MessageKind kind);
// The lines of a message text joined with "\r", the message box's line break.
std::string MessageLines(std::initializer_list<std::string> lines);
void ShowWarning(const std::string& caption, const std::string& text);      // exclamation, OK
void ShowInformation(const std::string& caption, const std::string& text);  // information, OK
bool AskWarning(const std::string& caption, const std::string& text);       // exclamation, Yes/No
bool AskInformation(const std::string& caption, const std::string& text);   // information, Yes/No
bool AskQuestion(const std::string& caption, const std::string& text);      // question mark, Yes/No
bool AskStop(const std::string& caption, const std::string& text);          // stop, Yes/No

}  // namespace qz::core
