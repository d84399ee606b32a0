#pragma once
// The bookkeeping program's company picker "Dostępne Firmy": the shared picker
// over "Uzytk_QZ.db", fed from the working context and written back into it.
// Its creation converts a company list of the old layout (26 fields) once per run.
#include "core/WorkingContext.h"
#include "shared/CompanyPicker.h"

namespace qz::companies {

// The picker's values of the working context, and back.
qz::shared::PickerContext PickerFromContext(const qz::core::WorkingContext& c);
void PickerToContext(const qz::shared::PickerContext& p, qz::core::WorkingContext& c);
// The bookkeeping picker's profile.
const qz::shared::PickerProfile& BookkeepingPicker();

// Creation steps of the picker without the form (layout check, PreviousCompanySymbol).
void PickerCreate(qz::core::WorkingContext& c);
using qz::shared::PickerCanChoose;
// The choice written into the working context.
void PickerChoose(const qz::shared::CompanyRow& row, qz::core::WorkingContext& c);

class TOUzytkH : public qz::shared::CompanyPicker {
    Q_OBJECT
public:
    explicit TOUzytkH(QWidget* parent = nullptr);

protected:
    void Closed() override;
};

// Shows the picker (CompanyPickAtStart as set by the caller); true on a choice.
bool RunCompanyPicker(QWidget* owner = nullptr);

// The address of the help topic on company handling.
extern const char* const CompanyHelpUrl;

}  // namespace qz::companies
