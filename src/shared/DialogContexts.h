#pragma once
// The shared period dialog and company picker work on contexts of their own;
// each program fills them from its working context and takes the results back.
// The programs' working contexts name these values alike, so one copy serves
// both programs and both dialogs; what differs (the month names, the data
// root, the list's field count, the year folders) is the program's to give.
#include <string>
#include <type_traits>

#include "shared/CompanyPicker.h"
#include "shared/YearList.h"

namespace qz::shared {

// Calls f(contextValue, dialogValue, writtenBack) for each value the working
// context shares by name with the dialog's context (PeriodContext or
// PickerContext); writtenBack says whether the dialog's result goes back into
// the working context. The last document's month and the print date's value
// only where the working context keeps them.
template <class Context, class Dialog, class F>
void SharedDialogValues(Context& c, Dialog& d, F f) {
    constexpr bool period = std::is_same_v<std::remove_const_t<Dialog>, PeriodContext>;
    f(c.ProgramTitle, d.ProgramTitle, false);
    f(c.CurrentYearText, d.CurrentYearText, period);
    f(c.CurrentCompanySymbol, d.CurrentCompanySymbol, !period);
    f(c.CompanyCaption, d.CompanyCaption, !period);
    f(c.CompanyDataPath, d.CompanyDataPath, !period);
    f(c.PreparedYear, d.PreparedYear, !period);
    f(c.DialogConfirmed, d.DialogConfirmed, true);
    if constexpr (period) {
        f(c.DateSeparator, d.DateSeparator, false);
        f(c.DataYearText, d.DataYearText, true);
        f(c.TodayIso, d.TodayIso, true);
        f(c.DataEventsEnabled, d.DataEventsEnabled, true);
        f(c.DateOrderIsYmd, d.DateOrderIsYmd, true);
        if constexpr (requires { c.LastDocumentMonth; }) f(c.LastDocumentMonth, d.LastDocumentMonth, true);
        f(c.CurrentYear, d.CurrentYear, true);
        f(c.DocumentCount, d.DocumentCount, true);
        f(c.LastDocumentNumber, d.LastDocumentNumber, true);
        f(c.LastDocumentDate, d.LastDocumentDate, true);
        f(c.CurrentMonth, d.CurrentMonth, true);
        f(c.CurrentMonthName, d.CurrentMonthName, true);
        f(c.CurrentMonthText, d.CurrentMonthText, true);
        f(c.PrintDate, d.PrintDate, true);
        if constexpr (requires { c.PrintDateValue; }) f(c.PrintDateValue, d.PrintDateValue, true);
    } else {
        f(c.SystemFolderName, d.SystemFolderName, false);
        f(c.CompanyPickAtStart, d.CompanyPickAtStart, false);
        f(c.PreviousCompanySymbol, d.PreviousCompanySymbol, true);
        f(c.OpenedCompanySymbol, d.OpenedCompanySymbol, true);
    }
}

// The shared values into the dialog's context, and the results back.
template <class Context, class Dialog>
void CopyIntoDialog(const Context& c, Dialog& d) {
    SharedDialogValues(c, d, [](const auto& from, auto& to, bool) { to = from; });
}
template <class Context, class Dialog>
void CopyBackFromDialog(const Dialog& d, Context& c) {
    SharedDialogValues(c, d, [](auto& to, const auto& from, bool back) {
        if (back) to = from;
    });
}

// The period dialog's context from a working context (with the program's
// year and month names).
template <class Context, class MonthNames>
PeriodContext PeriodFrom(const Context& c, int buildYear, const MonthNames& monthNames) {
    PeriodContext p;
    p.BuildYear = buildYear;
    for (const char* m : monthNames) p.MonthNames.emplace_back(m);
    CopyIntoDialog(c, p);
    return p;
}

// Where a program's working context keeps what its picker needs under names of
// its own, and how the program's years lie.
template <class Context>
struct PickerFields {
    std::string Context::*rootFolder;  // the data root (RQ/, MAG/)
    int Context::*listFieldCount;      // the company list's field count, as measured once
    const char* yearFolderSuffix;      // "" / ".MRQ"
    bool makeYearFolder;               // the bookkeeping picker makes the year folder, the warehouse one does not
};

template <class Context>
PickerContext PickerFrom(const Context& c, const PickerFields<Context>& fields) {
    PickerContext p;
    p.RootFolder = c.*fields.rootFolder;
    p.CompanyListFieldCount = c.*fields.listFieldCount;
    p.YearFolderSuffix = fields.yearFolderSuffix;
    p.MakeYearFolder = fields.makeYearFolder;
    CopyIntoDialog(c, p);
    return p;
}

template <class Context>
void PickerTo(const PickerContext& p, Context& c, const PickerFields<Context>& fields) {
    c.*fields.listFieldCount = p.CompanyListFieldCount;
    CopyBackFromDialog(p, c);
}

}  // namespace qz::shared
