#pragma once
// The bookkeeping program's fiscal-year dialog: the shared dialog TORokH fed
// from the working context and written back into it.
#include "core/WorkingContext.h"
#include "shared/YearList.h"

class QWidget;

namespace qz::companies {

// The period values of the working context, and back.
qz::shared::PeriodContext PeriodFromContext(const qz::core::WorkingContext& c);
void PeriodToContext(const qz::shared::PeriodContext& p, qz::core::WorkingContext& c);

// Shows "Okres rozliczeniowy" for the current company; true when confirmed. The
// period is written into the working context whichever way the dialog closed.
bool RunPeriodDialog(QWidget* owner = nullptr);

}  // namespace qz::companies
