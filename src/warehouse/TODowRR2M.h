#pragma once
// The warehouse's new-document number dialog (core/DocumentNumberDialog.h), shown under
// numbering per group and month, over the year's headers. The group's caption,
// the company line, the counter and the title are filled when it is created.
#include "core/DocumentNumberDialog.h"

namespace qz::warehouse {

class TODowRR2M : public qz::core::DocumentNumberDialog {
    Q_OBJECT
public:
    explicit TODowRR2M(QWidget* parent = nullptr);

protected:
    Numbers Context() override;
    qz::data::ClientDataSet& Headers() override;
};

}  // namespace qz::warehouse
