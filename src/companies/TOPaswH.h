#pragma once
// The login dialog "Logowanie do programu": the operator is chosen from the
// operator table and logs in with a password. Creating the dialog prepares the
// table (created, converted from an older one); on a new installation the
// administrator first sets a password in "Zmiana hasła".
#include <QDialog>

#include "companies/Operators.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qz::companies {

class TOPaswH : public QDialog {
    Q_OBJECT
public:
    explicit TOPaswH(QWidget* parent = nullptr);

    QComboBox* cxComboBox1 = nullptr;  // "Login  :"
    QLabel* cxDBLabel1 = nullptr;      // the operator's name
    QLineEdit* Password = nullptr;     // "Hasło :"
    QPushButton* btn1 = nullptr;       // "&Dalej   "
    QPushButton* CancelBtn = nullptr;  // "&Zakończ"
    QLabel* LbWersja = nullptr;        // the program title

    const OperatorTableState& State() const { return state_; }
    bool LoginFormReady() const { return loginFormReady_; }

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
    std::string systemFolder_;
    OperatorTableState state_;
    bool loginFormReady_ = false;
    bool shown_ = false;
};

// The start-up's login: shows the dialog once; true when an operator logged in
// (DialogConfirmed and OperatorCode are set in the working context).
bool RunLogin(QWidget* owner = nullptr);
// The main window's "Zmiana h&asła".
void RunPasswordChange(QWidget* owner = nullptr);

}  // namespace qz::companies
