#pragma once
// Opening the contractor register from either program: the register's values
// copied from the program's working context (the fields both contexts name
// alike), the window run modally, and the values it changed handed back.
#include <QDialog>
#include <utility>

#include "platform/ui/DialogPort.h"
#include "shared/ContractorRegister.h"

namespace qz::shared {

// The values both working contexts hold under the same names; the program adds
// its caller, year folder, data root and any fields of its own.
template <class Context>
ContractorContext CopyContractorContext(const Context& c) {
    ContractorContext x;
    x.DocumentContractorSymbol = c.DocumentContractorSymbol;
    x.ContractorSearchText = c.ContractorSearchText;
    x.CurrentYear = c.CurrentYear;
    x.CurrentYearText = c.CurrentYearText;
    x.CompanyCity = c.CompanyCity;
    x.CompanyPostcode = c.CompanyPostcode;
    x.CurrentCompanySymbol = c.CurrentCompanySymbol;
    x.CompanyCaption = c.CompanyCaption;
    x.ProgramTitle = c.ProgramTitle;
    x.CompanyDataPath = c.CompanyDataPath;
    x.YearFolderSuffix = c.YearFolderSuffix;
    x.CurrentMonth = c.CurrentMonth;
    x.CurrentMonthText = c.CurrentMonthText;
    x.PrintDate = c.PrintDate;
    x.CompanyName1 = c.CompanyName1;
    x.CompanyName2 = c.CompanyName2;
    x.CompanyAddress = c.CompanyAddress;
    x.CompanyNip = c.CompanyNip;
    x.DateFrom = c.DateFrom;
    x.DateTo = c.DateTo;
    x.ReportCode = c.ReportCode;
    x.CurrentContractorSymbol = c.CurrentContractorSymbol;
    x.DialogConfirmed = c.DialogConfirmed;
    x.DialogText = c.DialogText;
    x.DataEventsEnabled = c.DataEventsEnabled;
    x.ContractorNip = c.ContractorNip;
    x.SelectedAccountSymbol = c.SelectedAccountSymbol;
    return x;
}

// The values the register may have changed, back into the working context.
template <class Context>
void HandBackContractorContext(const ContractorContext& x, Context& c) {
    c.CurrentContractorSymbol = x.CurrentContractorSymbol;
    c.DialogConfirmed = x.DialogConfirmed;
    c.DialogText = x.DialogText;
    c.DataEventsEnabled = x.DataEventsEnabled;
    c.ContractorNip = x.ContractorNip;
    c.SelectedAccountSymbol = x.SelectedAccountSymbol;
    c.DateFrom = x.DateFrom;
    c.DateTo = x.DateTo;
    c.ReportCode = x.ReportCode;
}

// Runs the register window `Form` modally over `x`; however the window ended,
// its closing steps hand back the focused contractor.
template <class Form>
void RunContractorWindow(const ContractorProfile& profile, ContractorContext& x, ContractorHooks hooks,
                         QWidget* parent) {
    Form form(profile, x, std::move(hooks), parent);
    qz::ui::Dialogs().RunModal(form);
    if (!form.Closed()) form.done(QDialog::Rejected);
}

}  // namespace qz::shared
