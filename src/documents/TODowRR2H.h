#pragma once
// The new-document number dialog "Opis nowego dowodu", shown under numbering
// per register and month: the proposed number split into group, month, counter
// and suffix; the operator may replace the four-digit counter. A number that is
// already in the register is refused when the field is left. On close it hands
// back DialogConfirmed, CurrentDocumentNumber and NextRegisterNumber (the rules
// are in core/Numbering.h).
#include <QDialog>

#include "core/DataModule.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace qz::documents {

class TODowRR2H : public QDialog {
    Q_OBJECT
public:
    explicit TODowRR2H(qz::core::TDM& dm, QWidget* parent = nullptr);

    QLineEdit *Gr = nullptr, *Mc = nullptr, *Numer = nullptr, *Kod = nullptr;
    QSpinBox* Licznik = nullptr;
    QGroupBox *GrupaNumer = nullptr, *OpisGrupy = nullptr;
    QLabel *LabFirma = nullptr, *LabAdres = nullptr, *LabOpis = nullptr;
    QPushButton *Dalej = nullptr, *Zakoncz = nullptr, *Pomoc = nullptr;

public slots:
    void FormShow();
    // The focus leaves "Numer": padding, "0000", the duplicate check. False when
    // the number is already in the register (the focus is back on "Numer").
    bool NumerExit();

protected:
    void showEvent(QShowEvent* e) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    qz::core::TDM& dm_;
    bool checking_ = false;
};

}  // namespace qz::documents
