#include "companies/PeriodDialog.h"

#include "platform/ui/DialogPort.h"
#include "shared/TORokH.h"

namespace qz::companies {

qz::shared::PeriodContext PeriodFromContext(const qz::core::WorkingContext& c) {
    qz::shared::PeriodContext p;
    p.BuildYear = qz::core::BuildYear;
    p.CompanyDataPath = c.CompanyDataPath;
    p.CurrentCompanySymbol = c.CurrentCompanySymbol;
    p.CompanyCaption = c.CompanyCaption;
    p.ProgramTitle = c.ProgramTitle;
    p.CurrentYear = c.CurrentYear;
    p.CurrentYearText = c.CurrentYearText;
    p.DateSeparator = c.DateSeparator;
    p.PreparedYear = c.PreparedYear;
    for (const char* m : qz::core::MonthNames) p.MonthNames.emplace_back(m);
    p.DataYearText = c.DataYearText;
    p.TodayIso = c.TodayIso;
    p.DataEventsEnabled = c.DataEventsEnabled;
    p.DateOrderIsYmd = c.DateOrderIsYmd;
    p.LastDocumentMonth = c.LastDocumentMonth;
    p.DialogConfirmed = c.DialogConfirmed;
    p.DocumentCount = c.DocumentCount;
    p.LastDocumentNumber = c.LastDocumentNumber;
    p.LastDocumentDate = c.LastDocumentDate;
    p.CurrentMonth = c.CurrentMonth;
    p.CurrentMonthName = c.CurrentMonthName;
    p.CurrentMonthText = c.CurrentMonthText;
    p.PrintDate = c.PrintDate;
    p.PrintDateValue = c.PrintDateValue;
    return p;
}

void PeriodToContext(const qz::shared::PeriodContext& p, qz::core::WorkingContext& c) {
    c.DataYearText = p.DataYearText;
    c.TodayIso = p.TodayIso;
    c.DataEventsEnabled = p.DataEventsEnabled;
    c.DateOrderIsYmd = p.DateOrderIsYmd;
    c.LastDocumentMonth = p.LastDocumentMonth;
    c.DialogConfirmed = p.DialogConfirmed;
    c.CurrentYear = p.CurrentYear;
    c.CurrentYearText = p.CurrentYearText;
    c.DocumentCount = p.DocumentCount;
    c.LastDocumentNumber = p.LastDocumentNumber;
    c.LastDocumentDate = p.LastDocumentDate;
    c.CurrentMonth = p.CurrentMonth;
    c.CurrentMonthName = p.CurrentMonthName;
    c.CurrentMonthText = p.CurrentMonthText;
    c.PrintDate = p.PrintDate;
    c.PrintDateValue = p.PrintDateValue;
}

bool RunPeriodDialog(QWidget* owner) {
    auto& c = qz::core::Ctx();
    qz::shared::PeriodContext p = PeriodFromContext(c);
    {
        qz::shared::TORokH dlg(p, owner);
        qz::ui::Dialogs().RunModal(dlg);
    }
    PeriodToContext(p, c);
    return c.DialogConfirmed;
}

}  // namespace qz::companies
