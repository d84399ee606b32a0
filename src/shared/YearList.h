#pragma once
// The company's year list and the period chosen in the fiscal-year dialog, for
// both programs. The bookkeeping program keeps the list in "Lataksqz.db" with a
// "Transmisja" counter and names its year folders by the year; the warehouse
// program keeps "Lataks_m.db" without it and names the folders year + ".MRQ".
//
// The dialog reads and writes a handful of working-context values; both programs
// hand them over in a PeriodContext (copied from and back into their own
// working context), so this code does not depend on either program's core.
#include <optional>
#include <string>
#include <vector>

#include "platform/db/TableDef.h"

namespace qz::shared {

enum class Program { Bookkeeping, Warehouse };

// What differs between the two programs' year lists.
struct YearProgram {
    Program program;
    std::string listFile;          // "Lataksqz.db" / "Lataks_m.db"
    bool hasTransmisja;            // the bookkeeping list counts the year preparations
    std::string folderSuffix;      // "" / ".MRQ"
    int scanFrom;                  // first year whose folder is picked up when the list is created
    int minYearOnClose;            // lowest year accepted when the dialog closes
    int minimalYearOnClose;        // "minimalnym rokiem do obsługi jest rok ..." when closing
    int minYearAdd;                // lowest year accepted by "&Nowy rok"
    std::string oldListFile;       // old layout deleted when the list is created ("" = none)
    bool blankYearBoxIsEmpty;      // a year box starting with a blank counts as empty
    bool readBackPrintDateValue;   // PrintDateValue is set from the composed print date
    std::string helpUrl;           // help topic on company handling (F1 in the year list)
};

const YearProgram& BookkeepingYears();
const YearProgram& WarehouseYears();
const YearProgram& YearsOf(Program p);

// Layout of the year list: Rok (key), Iloscdow, Ostdow A15, Ostdata A10 and, in
// the bookkeeping program, Transmisja.
qz::db::TableDef YearListLayout(const YearProgram& p);

// The working-context values the fiscal-year dialog reads and writes.
struct PeriodContext {
    // Read.
    int BuildYear = 0;                 // the program's year (2019)
    std::string CompanyDataPath;       // company folder
    std::string CurrentCompanySymbol;
    std::string CompanyCaption;
    std::string ProgramTitle;
    int CurrentYear = 0;
    std::string CurrentYearText;
    std::string DateSeparator;         // "-" or "."
    int PreparedYear = 0;
    std::vector<std::string> MonthNames;  // the context's month names 0..13
    // The system's short date pattern in Qt form ("yyyy-MM-dd", "dd.MM.yyyy");
    // empty = the system locale's.
    std::string ShortDateFormat;
    // Today's date ("yyyy-mm-dd" or with another separator); empty = the clock's.
    std::string Today;

    // Read and written.
    std::string DataYearText;
    std::string TodayIso;
    bool DataEventsEnabled = false;
    bool DateOrderIsYmd = false;
    int LastDocumentMonth = 0;

    // Written when the dialog closes.
    bool DialogConfirmed = false;
    int DocumentCount = 0;
    std::string LastDocumentNumber;
    std::string LastDocumentDate;
    int CurrentMonth = 0;
    std::string CurrentMonthName;
    std::string CurrentMonthText;
    std::string PrintDate;
    double PrintDateValue = 0;
};

// One row of the year list.
struct YearRow {
    int Rok = 0;
    int Iloscdow = 0;
    std::string Ostdow;
    std::string Ostdata;
    std::optional<int> Transmisja;  // null for rows added by hand
};

// The 12 month names of the dialog's month box.
const std::vector<std::string>& MonthBoxNames();

// Folder of the year list: CompanyDataPath + "\WSPOLNY".
std::string CommonFolder(const std::string& companyDataPath);
// Year folder: CompanyDataPath + "\" + year + suffix.
std::string YearFolder(const YearProgram& p, const std::string& companyDataPath, int year);

// Creates the year list when it is missing: a row for BuildYear (DataYearText
// becomes it), the message about the folder scan (not for "WZOR"), a row for each
// older year from the scan start whose folder exists, then the old list removed.
// Returns true when the list was created. Failures are reported and the work goes on.
bool EnsureYearList(const YearProgram& p, PeriodContext& c);

// The rows in key order; an unreadable list gives no rows.
std::vector<YearRow> ReadYearList(const YearProgram& p, const std::string& companyDataPath);

// Index of the row to focus when the dialog opens: the year DataYearText, else
// the last row (-1 for an empty list).
int RowToFocus(const std::vector<YearRow>& rows, const std::string& dataYearText);

// The month a row's last document falls in (characters 6-7 of Ostdata), 0 when
// Ostdata is empty or not a date.
int MonthOfLastDocument(const YearRow& row);

// Check of a year typed into "&Rok". Empty: the box gets CurrentYearText back.
enum class NewYearCheck { Empty, Exists, OutOfRange, Acceptable, NotANumber };
NewYearCheck CheckNewYear(const YearProgram& p, const PeriodContext& c, const std::string& text,
                          const std::vector<YearRow>& rows, int* year);
// Shows the message of a refused year (Exists, OutOfRange, NotANumber).
void ReportNewYear(NewYearCheck verdict, const PeriodContext& c, const std::string& text);
// Whole "&Nowy rok" road after the year box is left: check, message or question,
// append. Returns the year added (0 when nothing was added); `focusYear` gets the
// year the list should stand on (an existing one) or the added one.
int AddYearFromBox(const YearProgram& p, PeriodContext& c, const std::string& text, int* focusYear);

// Appends a row with only Rok set. DbError on failure (a duplicate key).
void AppendYear(const YearProgram& p, const std::string& companyDataPath, int year);
// Asks, and on Yes removes the row of `year` from the list only, never its folder.
bool RemoveYearAsked(const YearProgram& p, const std::string& companyDataPath, int year);
void RemoveYear(const YearProgram& p, const std::string& companyDataPath, int year);

// The print date in the system's order and separator: yyyy-mm-dd for a
// year-first system, dd-mm-yyyy otherwise ("-" standing for the separator).
std::string ComposePrintDate(int year, int month, int day, bool ymd, const std::string& separator);
// Day count of a date as the platform's date values count them (days since 1899-12-30).
double DateValue(int year, int month, int day);
// True when a date pattern (Qt form) begins with the day: the fifth character of a
// date formatted with it is a digit.
bool ShortFormatIsDayFirst(const std::string& qtPattern);

// Writes the period into the context when the dialog closes. `focused` is the
// focused row (nullptr for an empty list); `rows` the whole list; `monthIndex`
// the month box position 0..11; the print date as y/m/d (0 = none).
void ClosePeriod(const YearProgram& p, PeriodContext& c, bool confirmed, const YearRow* focused,
                 const std::vector<YearRow>& rows, int monthIndex, int printYear, int printMonth, int printDay);

// Start of the dialog after the list is ensured: TodayIso rewritten with "-",
// DateOrderIsYmd from the short date format, the message for a system year
// before 2000.
void PrepareDates(const YearProgram& p, PeriodContext& c);

// The range message of a refused year ("liczby 2000.." ...), without and with the
// line naming the year that will be read instead.
std::string YearRangeMessage(int buildYear, int lowYear, int minimalYear, const std::string& readYearText);

}  // namespace qz::shared
