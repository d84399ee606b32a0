#include "companies/TOUzytkH.h"

#include "companies/Postcodes.h"
#include "platform/ui/DialogPort.h"

namespace qz::companies {

const char* const CompanyHelpUrl = "https://www.qztek.pl/pomoc/obsluga-firm";

qz::shared::PickerContext PickerFromContext(const qz::core::WorkingContext& c) {
    qz::shared::PickerContext p;
    p.RootFolder = c.RqRootFolder;
    p.SystemFolderName = c.SystemFolderName;
    p.ProgramTitle = c.ProgramTitle;
    p.CompanyPickAtStart = c.CompanyPickAtStart;
    p.CurrentYearText = c.CurrentYearText;
    p.YearFolderSuffix.clear();
    p.MakeYearFolder = true;
    p.CompanyListFieldCount = c.CompanyListFieldCount;
    p.CurrentCompanySymbol = c.CurrentCompanySymbol;
    p.PreviousCompanySymbol = c.PreviousCompanySymbol;
    p.OpenedCompanySymbol = c.OpenedCompanySymbol;
    p.CompanyCaption = c.CompanyCaption;
    p.CompanyDataPath = c.CompanyDataPath;
    p.PreparedYear = c.PreparedYear;
    p.DialogConfirmed = c.DialogConfirmed;
    return p;
}

void PickerToContext(const qz::shared::PickerContext& p, qz::core::WorkingContext& c) {
    c.CompanyListFieldCount = p.CompanyListFieldCount;
    c.CurrentCompanySymbol = p.CurrentCompanySymbol;
    c.PreviousCompanySymbol = p.PreviousCompanySymbol;
    c.OpenedCompanySymbol = p.OpenedCompanySymbol;
    c.CompanyCaption = p.CompanyCaption;
    c.CompanyDataPath = p.CompanyDataPath;
    c.PreparedYear = p.PreparedYear;
    c.DialogConfirmed = p.DialogConfirmed;
}

const qz::shared::PickerProfile& BookkeepingPicker() {
    static const qz::shared::PickerProfile p{&CompanyListQz(), "Nazwa skrócona", CompanyHelpUrl};
    return p;
}

void PickerCreate(qz::core::WorkingContext& c) {
    qz::shared::PickerContext p = PickerFromContext(c);
    qz::shared::PickerCreate(BookkeepingPicker(), p);
    PickerToContext(p, c);
}

void PickerChoose(const qz::shared::CompanyRow& row, qz::core::WorkingContext& c) {
    qz::shared::PickerContext p = PickerFromContext(c);
    qz::shared::PickerChoose(row, p);
    PickerToContext(p, c);
}

// The context goes in before the picker's creation runs and comes back after
// it and whenever the picker closes.
TOUzytkH::TOUzytkH(QWidget* parent)
    : qz::shared::CompanyPicker(BookkeepingPicker(), PickerFromContext(qz::core::Ctx()), parent) {
    PickerToContext(Context(), qz::core::Ctx());
}

void TOUzytkH::Closed() { PickerToContext(Context(), qz::core::Ctx()); }

bool RunCompanyPicker(QWidget* owner) {
    TOUzytkH dlg(owner);
    qz::ui::Dialogs().RunModal(dlg);
    return qz::core::Ctx().DialogConfirmed;
}

}  // namespace qz::companies
