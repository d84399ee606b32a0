#pragma once
// The password-change dialog "Zmiana hasła". The new password is typed twice
// (masked); the current one is asked too, except on a new installation, where the
// administrator "00" sets the first password, and when the administrator, logged
// in, sets any operator's password. The change is saved only when the dialog is
// confirmed with "&Zapisz    ".
#include <QDialog>
#include <vector>

#include "companies/Operators.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace qz::companies {

class TW_operHO : public QDialog {
    Q_OBJECT
public:
    explicit TW_operHO(bool newInstallation = false, QWidget* parent = nullptr);

    QComboBox* cxComboBox1 = nullptr;    // "&Operator:"
    QLabel* cxDBLabel1 = nullptr;        // the operator's name
    QWidget* LayStare = nullptr;         // row of the current password
    QLineEdit* OldPassword = nullptr;    // "Dotychczasowe hasło"
    QLineEdit* cxDBEdit1 = nullptr;      // "Hasło ( max 10 znaków )"
    QLineEdit* RepeatPassword = nullptr; // "Powtórz hasło"
    QPushButton* BitBtn1 = nullptr;      // "&Zapisz    "
    QPushButton* BitBtn2 = nullptr;      // "&Anuluj     "

    bool NewInstallation() const { return newInstallation_; }
    bool Saved() const { return saved_; }

public slots:
    void FormCreate();
    void FormShow();
    void FormClose(int result);
    void cxComboBox1PropertiesChange();
    void BitBtn1Click();

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const OperatorRow* Current() const;
    bool SetsWithoutOldPassword() const;
    std::string systemFolder_;
    std::vector<OperatorRow> operators_;
    bool newInstallation_;
    bool saved_ = false;
};

}  // namespace qz::companies
