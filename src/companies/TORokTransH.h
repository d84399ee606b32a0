#pragma once
// The year-folder preparation window "Transmisja podstawowych danych". It does
// all its work while it is created and is never shown: the creator frees it
// as soon as the constructor returns.
#include <QDialog>

#include "companies/YearPrep.h"

namespace qz::companies {

class TORokTransH : public QDialog {
    Q_OBJECT
public:
    explicit TORokTransH(QWidget* owner = nullptr);

    // What the preparation did (failed steps, notices).
    const YearPrepReport& Report() const { return report_; }

public slots:
    void FormCreate();

private:
    YearPrepReport report_;
};

}  // namespace qz::companies
