#pragma once
// The warehouse's new-document number dialog "Opis nowego dowodu", shown under
// numbering per group and month: the proposed number split into group, month,
// counter and suffix; the operator may replace the four-digit counter. A number
// already among the year's headers is refused when the field is left. On close
// it hands back DialogConfirmed, CurrentDocumentNumber and NextRegisterNumber
// (the rules are core's, core/Numbering.h).
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace qz::warehouse {

class TODowRR2M : public QDialog {
    Q_OBJECT
public:
    explicit TODowRR2M(QWidget* parent = nullptr);

    QLineEdit *Gr = nullptr, *Mc = nullptr, *Numer = nullptr, *Kod = nullptr;
    QSpinBox* Licznik = nullptr;
    QLabel *LabFirma = nullptr, *LabOpis = nullptr;
    QPushButton *Dalej = nullptr, *Zakoncz = nullptr;

    // The focus leaves "Numer": padding, "0000", the duplicate check. False when
    // the number already exists (the focus is back on "Numer").
    bool NumerExit();

protected:
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool checking_ = false;
};

}  // namespace qz::warehouse
