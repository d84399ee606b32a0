/*
 * Lets the user edit a copy of the working context's period values in the shared dialog, then
 * copies them back once the dialog object is gone.
 */
#include "companies/PeriodDialog.h"

#include "platform/ui/DialogPort.h"
#include "shared/DialogContexts.h"
#include "shared/TORokH.h"

namespace qz::companies {

qz::shared::PeriodContext PeriodFromContext(const qz::core::WorkingContext& c) {
    return qz::shared::PeriodFrom(c, qz::core::BuildYear, qz::core::MonthNames);
}

void PeriodToContext(const qz::shared::PeriodContext& p, qz::core::WorkingContext& c) {
    qz::shared::CopyBackFromDialog(p, c);
}

bool RunPeriodDialog(QWidget* owner) {
    auto& c = qz::core::Ctx();
    qz::shared::PeriodContext p = PeriodFromContext(c);
    {
        // The dialog works on p, so the context's period is written only by PeriodToContext below.
        qz::shared::TORokH dlg(p, owner);
        qz::ui::Dialogs().RunModal(dlg);
    }
    PeriodToContext(p, c);
    return c.DialogConfirmed;
}

}  // namespace qz::companies
