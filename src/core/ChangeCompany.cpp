#include "core/ChangeCompany.h"

#include "core/CompanyYear.h"
#include "core/RangeDialogs.h"
#include "core/SharedProcedures.h"
#include "core/Startup.h"
#include "core/WorkingContext.h"
#include "platform/os/Paths.h"
#include "shared/CompanyList.h"
#include "shared/DateRange.h"

namespace qz::core {

bool ChangeCompanyOrYear(const std::string& folder, const std::string& shortName, MainWindowPort& window,
                         CompanyPanelPort& panel) {
    WorkingContext& c = Ctx();
    // After an opening refused for the lock, another company can still be chosen.
    if (c.DataEngineFailed && !YearRefusedForLock()) return false;
    // The symbol becomes a folder of the data root: a name that could lead out of
    // it (or into its own folders) is refused before anything is created.
    if (!qz::shared::IsValidCompanyFolder(folder)) {
        qz::shared::ReportInvalidCompanyFolder(folder);
        return false;
    }
    c.OpenedCompanySymbol = folder;
    const std::string caption = folder + " - " + shortName;

    c.CompanyLocked = false;
    if (c.OpenedCompanySymbol != c.PreviousCompanySymbol) {
        const std::string company = c.RqRootFolder + folder;
        qz::os::MakeFolders(qz::os::JoinPath(company, "WSPOLNY"));
        c.CompanyLocked = LockHeldElsewhere(LockFilePath(company));
    }

    bool reopened = false;
    if (!c.CompanyLocked) {
        if (!panel.BackstageViewCloseUp()) return false;  // the edits stay in the panel
        c.CompanyCaption = caption;
        panel.SetCompanyListVisible(false);
        ReopenCompanyYear(window);
        reopened = true;
    } else {
        ShowWarning(CompanyLockedCaption(folder), CompanyLockedText(folder, false));
    }
    panel.SetCompanyListVisible(true);
    panel.BackstageViewPopup();
    panel.MarkLoadedCompany();
    window.ShowCompanyLabels();
    return reopened;
}

void ReopenCompanyYear(MainWindowPort& window) {
    WorkingContext& c = Ctx();
    const bool refusedForLock = YearRefusedForLock();
    if (c.DataEngineFailed && !refusedForLock) {
        ErrorBeep();
        return;
    }
    c.DataEventsEnabled = false;
    c.CurrentCompanySymbol = c.PreviousCompanySymbol;
    c.CompanyDataPath = c.RqRootFolder + c.CurrentCompanySymbol;
    // Another year (or the same) of the company in use keeps its lock from the save
    // to the opening, so that no other workstation takes the company in between;
    // a company left for another one is closed ("CLOSE") and let go.
    const bool sameCompany = c.OpenedCompanySymbol == c.CurrentCompanySymbol;
    if (!refusedForLock) SaveCompanyYearData(sameCompany ? LockAfterSave::Keep : LockAfterSave::Release);
    if (c.OpenedCompanySymbol != c.CurrentCompanySymbol) c.PreparedYear = 0;
    c.CurrentCompanySymbol = c.OpenedCompanySymbol;
    c.CompanyDataPath = c.RqRootFolder + c.CurrentCompanySymbol;
    c.DataEngineFailed = false;
    // The lock before the period dialog and the year preparation: nothing of a
    // company another program holds is written.
    if (!TakeCompanyLock(window)) {
        window.SetWindowCaption(MainWindowCaption());
        c.DataEventsEnabled = true;
        return;
    }

    c.DataEventsEnabled = false;
    Services().PickPeriod();
    Services().PrepareYear();

    c.DataYearText = c.CurrentYearText;
    c.FilterControlsMuted = true;
    // The hand-over date is read as "yyyy-mm-dd" by the new-document commands,
    // whatever order the print date is shown in.
    const std::string iso = qz::shared::DisplayToIso(c.PrintDate, ContextShortDate());
    c.DocumentDate = iso.empty() ? c.TodayIso : iso;
    window.SetWindowCaption(MainWindowCaption());

    c.MainTablesFailed = false;
    c.DataEventsEnabled = false;
    OpenCompanyYearData(window);
    window.SelectMonth(c.CurrentMonth);
    c.DataEventsEnabled = true;
    if (!c.MainTablesFailed) {
        c.NewDocument = false;
        c.FilterControlsMuted = false;
        c.NavigatorClicked = false;
        c.YearClosingMode = false;
    }
}

}  // namespace qz::core
