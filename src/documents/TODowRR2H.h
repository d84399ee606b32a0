#pragma once
// The bookkeeping program's new-document number dialog (core/DocumentNumberDialog.h),
// shown under numbering per register and month, over the register's headers.
// The register's caption, the company and the title are filled when it is shown;
// the counter shows for a new document only.
#include "core/DataModule.h"
#include "core/DocumentNumberDialog.h"

namespace qz::documents {

class TODowRR2H : public qz::core::DocumentNumberDialog {
    Q_OBJECT
public:
    explicit TODowRR2H(qz::core::TDM& dm, QWidget* parent = nullptr);

    QLabel* LabAdres = nullptr;
    QPushButton* Pomoc = nullptr;

public slots:
    void FormShow();

protected:
    void showEvent(QShowEvent* e) override;
    Numbers Context() override;
    qz::data::ClientDataSet& Headers() override;

private:
    qz::core::TDM& dm_;
};

}  // namespace qz::documents
