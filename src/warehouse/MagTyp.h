#pragma once
// The warehouse program's working context: the program-wide variables through
// which every warehouse window passes the company (warehouse), year, month,
// document in hand, dialog results, counters and the year's parameters. One
// object per process, reached through Mag(); tests start from a fresh one with
// ResetMag(). BuildYear is the bookkeeping core's constant (core/WorkingContext.h).
#include <array>
#include <string>

#include "core/WorkingContext.h"

namespace qz::warehouse {

using qz::core::BuildYear;

// Month names by index 0..13 (0 "Brak", 10 "PAZDZIERNIK" without diacritics, 13 "-").
extern const std::array<const char*, 14> MonthNames;
std::string MonthName(int index);

struct WarehouseContext {
    // Flags.
    bool DialogConfirmed = false;
    bool EditMode = false;
    bool DateOrderIsYmd = false;
    bool ReportDataEmpty = false;
    bool NewDocument = false;
    bool DataEventsEnabled = false;
    bool RunAnalysisAtOnce = false;
    bool CompanyPickAtStart = false;
    bool YearClosingMode = false;
    bool DocumentNumberAccepted = false;
    bool DataEngineFailed = false;
    bool FirstRun = false;

    // Texts.
    std::string OperatorCode;            // always "00"
    std::string SystemFolderName;        // "SYSTEM"
    std::string CompanyDataPath;         // MagRootFolder + symbol, no trailing separator
    std::string MagRootFolder;           // ProgramFolder + "MAG/"
    std::string ProgramFolder;           // with a trailing separator
    std::string DialogText;
    std::string DocumentText;
    std::string MessageCaption;
    std::string MessageText;
    std::string DateSeparator;
    std::string YearFolderSuffix;        // ".MRQ"
    std::string NipDigits;
    std::string CompanyShortName, CompanyName1, CompanyName2, CompanyAddress, CompanyCity, CompanyNip,
        CompanyPostcode;
    std::string BasicVatRate;
    std::string CurrentMonthText;
    std::string LastDayOfMonth;
    std::string DataYearText;
    std::string CurrentYearText;
    std::string DocumentDate, DocumentVatDate;
    std::string PrintDate;
    std::string TodayIso;
    std::string DateFrom, DateTo;
    std::string LastDocumentNumber, LastDocumentDate;
    std::string CompanyCaption;
    std::string DocumentGroupCaption;
    std::string MonthlyRegisterNumbering = "0";
    std::string CurrentCompanySymbol;
    std::string CurrentContractorSymbol, DocumentContractorSymbol, ContractorSearchText, ContractorNip,
        ContractorName, ContractorShortName, ContractorName1, ContractorAddress, ContractorAddressLine;
    std::string SelectedAccountSymbol, GoodsSearchText, LineGoodsSymbol;
    std::string CurrentMonthName;
    std::string AccountFrom, AccountTo;
    std::string PreviousDocumentNumber;
    std::string CurrentDocumentNumber;
    std::string ParamFolderPath;         // MagRootFolder + "-PARAM-"
    std::string SelectedJournalName;
    std::string PreviousCompanySymbol, OpenedCompanySymbol;
    std::string ProgramTitle = " Varoror 19.11";

    // Numbers.
    int ReportCode = 0;
    int DocumentGroupCode = 0;
    int PrintCopies = 0;
    int PricesGross = 0;
    int CatalogueOpenMode = 0;
    int LookupCaller = 0;
    int CurrentMonth = 0;
    int EntryLineCounter = 0;
    int CompanyTableFieldCount = 0;
    int NextRegisterNumber = 0;
    int LastNumber10 = 0, LastNumber20 = 0;
    int CurrentYear = 0;
    int PreparedYear = 0;
    int SelectedJournalNumber = 0;
    int VatPanelExpanded = 1, VatPanelState = 0, NotesPanelExpanded = 0, NotesPanelState = 0;
    int JpkKind = 0;
    int DocumentCount = 0;
    int NextDocumentLp = 0;
    int LastEntryId = 0;
    int CompanyCount = 0;
    double LinePrice = 0, DocumentSum = 0, DocumentGross = 0, LineVatRate = 0, CostPercent = 0, BalanceWn = 0,
           BalanceMa = 0;

    // Incremental word search of description edits.
    std::string SearchWord, SearchRest, SearchMatch, SearchPrefix;
    bool SearchPending = false;
    int SearchWordStart = 0, SearchCaret = 0, SearchBlankPos = 0;
};

// The one warehouse working context of the process.
WarehouseContext& Mag();
// Puts every variable back to its value at program start (tests).
void ResetMag();

// The message helpers of core compose into this context's MessageCaption and
// MessageText from now on (the program and the warehouse tests call it once).
void UseWarehouseMessageBuffer();

// Folders of the open year: Y (CompanyDataPath + "/" + year + ".MRQ"), W
// (CompanyDataPath + "/WSPOLNY"), S (MagRootFolder + SystemFolderName) and the
// parameter folder; the previous year's folder for a year.
std::string YearFolder();
std::string YearFolderOf(int year);
std::string CommonFolder();
std::string SystemFolder();
std::string ParamFolder();

// The company's folder under the data root: MagRootFolder + symbol.
std::string CompanyFolderOf(const std::string& symbol);

}  // namespace qz::warehouse
