#pragma once
// The new-account dialog "Nowe konto": composes the symbol of a new analytic
// account from a three-digit synthetic part, up to two two-digit segments and the
// analytic part, laid out by the mask of the account's class. In: DialogText (the
// start symbol) and ListCaller (2: the synthetic part is fixed). Out:
// DialogConfirmed and, when confirmed, the composed symbol in DialogText.
#include <QDialog>
#include <string>

#include "documents/AccountMasks.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace qz::documents {

class TONewKontoH : public QDialog {
    Q_OBJECT
public:
    explicit TONewKontoH(QWidget* parent = nullptr);

    int AccountClass = 0;
    int MaskNumber = 0;

    QLineEdit *EdtSynt = nullptr, *EdtSeg1 = nullptr, *EdtSeg2 = nullptr, *EdtAnal = nullptr;
    QLabel *LabSeg1 = nullptr, *LabSeg2 = nullptr, *LabAnal = nullptr, *LabMaska = nullptr;
    QPushButton *BtnDodaj = nullptr, *BtnAnuluj = nullptr;

    // The symbol the fields compose now.
    std::string ComposedSymbol() const;

public slots:
    void FormShow();
    // Leaving the synthetic part: the mask of its class lays out the other fields.
    void EdtSyntExit();
    // Leaving a segment: a single digit gets its leading zero.
    void EdtSeg1Exit();
    void EdtSeg2Exit();

protected:
    void showEvent(QShowEvent* e) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void LayOutForMask(bool cutAnalytic);

    MaskGroups groups_;
    bool shown_ = false;
};

}  // namespace qz::documents
