#pragma once
// The steps the two programs' start-up and shutdown roads share. Each program
// keeps its own road (the order of its dialogs and what it opens differ) and
// runs these steps on its own working context: the bookkeeping program's
// WorkingContext or the warehouse's context, whose fields carry the same names.
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QDate>

#include "core/Startup.h"
#include "core/WorkingContext.h"
#include "platform/db/TableDef.h"
#include "shared/CompanyList.h"
#include "shared/DateRange.h"

namespace qz::core {

// A month number written with two digits ("01").
std::string TwoDigits(int v);
// Days since 30 December 1899, as the system's date values count.
double SystemDateValue(const QDate& day);

// Today's date and the system's short date S into a working context: the year
// and month, TodayIso, DocumentDate, DateOrderIsYmd, DateSeparator and
// PrintDate (and PrintDateValue where the context keeps it); the warning is
// shown for a separator other than "-" or ".", which is kept all the same.
template <class Context>
void TakeTodayInto(Context& c, const QDate& today, const std::string& systemDate, std::string (*monthName)(int)) {
    c.CurrentYear = today.year();
    c.CurrentYearText = std::to_string(today.year());
    c.CurrentMonth = today.month();
    c.CurrentMonthText = TwoDigits(today.month());
    c.CurrentMonthName = monthName(today.month());
    c.TodayIso = today.toString("yyyy-MM-dd").toStdString();
    c.DocumentDate = c.TodayIso;

    const ShortDateLayout l = DetectShortDate(systemDate);
    c.DateOrderIsYmd = l.yearFirst;
    // The run-time separator is the system's own; only "-" and "." are usable.
    c.DateSeparator = l.separator;
    if (!l.supported) ShowWarning(kDateFormatWarningCaption, DateFormatWarningText(systemDate));

    const qz::shared::ShortDate f{c.DateOrderIsYmd, c.DateSeparator};
    c.PrintDate = qz::shared::DisplayDate(today.year(), today.month(), today.day(), f);
    if constexpr (requires { c.PrintDateValue; }) c.PrintDateValue = SystemDateValue(today);
}

// The program folder as the roads use it: with a trailing separator.
std::string ProgramFolderWithSeparator();

// The engine probe of the start-up: the table InitB.db with `fields` (key ID) is
// created in `folder` and deleted again. False when it cannot be created; a
// failed deletion is only reported.
bool ProbeDataEngine(const std::string& folder, std::vector<qz::db::FieldDef> fields);

// The starter company's row in a program's company list (`layout`, in the
// system folder), added with `values` when missing; the list is created when
// there is none. An office code among the values brings the office's name from
// the system folder's tax-office list.
void EnsureStarterRow(const std::string& systemFolder, const qz::db::TableDef& layout,
                      std::initializer_list<std::pair<const char*, const char*>> values);

// The starter company "WZOR" in `companyDataPath` made the current one.
template <class Context>
void UseStarterCompanyIn(Context& c, const std::string& companyDataPath, bool withSuffix) {
    c.CurrentCompanySymbol = "WZOR";
    c.CompanyDataPath = companyDataPath;
    c.CompanyCaption = withSuffix ? std::string("WZOR - FIRMA STARTOWA") : std::string("WZOR");
}

// The company the start file names made the current one. Its folder is its
// symbol under the data root (`companyFolderOf`), whatever path the file holds;
// a symbol no folder may carry gives the starter company.
template <class Context, class FolderOf>
void TakeStartCompany(Context& c, const StartRecord& start, FolderOf companyFolderOf) {
    c.CurrentCompanySymbol = start.symbolu;
    if (!qz::shared::IsValidCompanyFolder(c.CurrentCompanySymbol)) c.CurrentCompanySymbol = "WZOR";
    c.CompanyDataPath = companyFolderOf(c.CurrentCompanySymbol);
    c.CompanyCaption = c.CurrentCompanySymbol;
}

// The year after the current one; with `january`, its first month.
template <class Context>
void NextYearFromToday(Context& c, bool january, std::string (*monthName)(int)) {
    c.CurrentYear += 1;
    c.CurrentYearText = std::to_string(c.CurrentYear);
    if (january) {
        c.CurrentMonth = 1;
        c.CurrentMonthName = monthName(1);
        c.CurrentMonthText = "01";
    }
}

// Writes the start file, reporting a failure instead of throwing it.
void WriteStartFileReporting(const std::string& path, const StartRecord& r);

// Writes the start file of a program's parameter folder from its context (the
// company and period in use); a failure is reported, never thrown.
template <class Context>
void SaveStartFileOf(const Context& c, const std::string& path) {
    if (c.CurrentCompanySymbol.empty()) return;
    StartRecord r;
    r.rok = c.CurrentYear;
    r.nrmc = c.CurrentMonth;
    r.sciezkaBaz = c.CompanyDataPath;
    r.symbolu = c.CurrentCompanySymbol;
    WriteStartFileReporting(path, r);
}

// The archive offer of the shutdown; true when the operator wants the copy.
bool AskArchiveAtShutdown(const std::string& companyDataPath, const std::string& yearText, const std::string& todayIso);

// The exit question of a program ("QZ", "VAROROR"); true on Yes.
bool AskProgramExit(const std::string& programName);

}  // namespace qz::core
