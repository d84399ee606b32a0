#include "companies/TOUzytkH.h"

#include "companies/Postcodes.h"
#include "platform/ui/DialogPort.h"
#include "shared/DialogContexts.h"

namespace qz::companies {

const char* const CompanyHelpUrl = "https://www.qztek.pl/pomoc/obsluga-firm";

namespace {
// The bookkeeping picker works on the data root RQ/ and makes the year folder
// below a chosen company.
const qz::shared::PickerFields<qz::core::WorkingContext> kPickerFields{
    &qz::core::WorkingContext::RqRootFolder, &qz::core::WorkingContext::CompanyListFieldCount, "", true};
}  // namespace

qz::shared::PickerContext PickerFromContext(const qz::core::WorkingContext& c) {
    return qz::shared::PickerFrom(c, kPickerFields);
}

void PickerToContext(const qz::shared::PickerContext& p, qz::core::WorkingContext& c) {
    qz::shared::PickerTo(p, c, kPickerFields);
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
