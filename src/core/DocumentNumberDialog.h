#pragma once
// The new-document number dialog "Opis nowego dowodu" of both programs, shown
// under numbering per group and month: the proposed number split into group,
// month, counter and suffix; the operator may replace the four-digit counter. A
// number already among the year's document headers is refused when the field is
// left. On close it hands back DialogConfirmed, CurrentDocumentNumber and
// NextRegisterNumber (the rules are in core/Numbering.h). Each program's dialog
// derives from it and names its working context and its headers.
#include <QDialog>
#include <string>

class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QVBoxLayout;

namespace qz::data {
class ClientDataSet;
}

namespace qz::core {

class DocumentNumberDialog : public QDialog {
    Q_OBJECT
public:
    QLineEdit *Gr = nullptr, *Mc = nullptr, *Numer = nullptr, *Kod = nullptr;
    QSpinBox* Licznik = nullptr;
    QGroupBox *GrupaNumer = nullptr, *OpisGrupy = nullptr;
    QLabel *LabFirma = nullptr, *LabOpis = nullptr;
    QPushButton *Dalej = nullptr, *Zakoncz = nullptr;

    // The focus leaves "Numer": padding, "0000", the duplicate check. False when
    // the number is already taken (the focus is back on "Numer").
    bool NumerExit();

protected:
    // The working-context values the dialog reads and hands back.
    struct Numbers {
        std::string& currentNumber;  // CurrentDocumentNumber
        int& nextNumber;             // NextRegisterNumber
        bool& confirmed;             // DialogConfirmed
    };
    // `proposed` is the number split into the edits; the counter starts at `counterMinimum`.
    // With `ownNumberIsFree` the document's own number found among the headers is no duplicate.
    DocumentNumberDialog(const std::string& proposed, int counterMinimum, bool ownNumberIsFree, QWidget* parent);
    virtual Numbers Context() = 0;
    // The headers whose DOWOD numbers are taken.
    virtual qz::data::ClientDataSet& Headers() = 0;

    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    QVBoxLayout* layout_ = nullptr;  // group, number, company line(s), buttons

private:
    bool ownNumberIsFree_ = false;
    bool checking_ = false;
    bool finishing_ = false;  // the dialog is closing: its number is not judged on the way
};

}  // namespace qz::core
