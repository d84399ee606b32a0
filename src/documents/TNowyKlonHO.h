#pragma once
// The list of cloned documents ("Lista sklonowanych dokumentów") and its
// confirmation dialog TONowyH ("Nowy dowód - kopiowanie z bieżącego klonu").
// The list deletes clones or makes a new document of the settlement month from
// the current clone (Clones.h); it closes with OK once a new document was made
// or refused, NewDocument telling which.
#include <QDialog>
#include <memory>

#include "documents/Clones.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace qz::core {
class TDM;
}
namespace qz::data {
class DataSetModel;
}

namespace qz::documents {

// The confirmation: the clone's number, the new number and date (shown only), the
// group's title and " &Kopiuj kwoty". Closing sets DialogConfirmed (OK) and keeps the
// check box's state in CopyAmounts().
class TONowyH : public QDialog {
    Q_OBJECT
public:
    explicit TONowyH(QWidget* parent = nullptr);
    bool CopyAmounts() const { return copyAmounts_; }

    QLineEdit *edtKlon = nullptr, *edtNowy = nullptr, *edtData = nullptr;
    QLabel* LabGrupa = nullptr;
    QCheckBox* cbKopiujKwoty = nullptr;
    QPushButton *BtnDodaj = nullptr, *BtnAnuluj = nullptr;

protected:
    void done(int result) override;

private:
    bool copyAmounts_ = true;
};

class TNowyKlonHO : public QDialog {
    Q_OBJECT
public:
    explicit TNowyKlonHO(qz::core::TDM& dm, QWidget* parent = nullptr);
    ~TNowyKlonHO() override;

    // The outcome of the last "&Dodaj Nowy Dowod".
    CloneOutcome LastOutcome() const { return outcome_; }

    QTableView *gridMaster = nullptr, *gridDetail = nullptr;
    QPushButton *cxOKBtn = nullptr, *CancelBtn = nullptr, *UsunPozBut = nullptr, *OdznaczBtn = nullptr;

public slots:
    void FormShow();
    // "&Kasuj klon".
    void UsunPozButClick();
    // "&Dodaj Nowy Dowod" (also Enter, Insert, keypad "+" and a double click on the list).
    void cxOKBtnClick();

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool Empty() const;
    void ButtonsForContents();
    void SyncGrid();

    qz::core::TDM& dm_;
    std::unique_ptr<qz::data::DataSetModel> masterModel_, detailModel_;
    CloneOutcome outcome_ = CloneOutcome::NoClone;
    bool shown_ = false;
    bool syncing_ = false;
};

}  // namespace qz::documents
