#pragma once
// The company picker "Dostępne Firmy": the companies of "Uzytk_QZ.db" and the
// choice of the current one. Its creation converts a company list of the old
// layout (26 fields) once per program run.
#include <QDialog>
#include <vector>

#include "core/WorkingContext.h"
#include "shared/CompanyList.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QStatusBar;
class QTableWidget;

namespace qz::companies {

// Creation steps of the picker without the form: the layout check (the field
// count is remembered in CompanyListFieldCount) and PreviousCompanySymbol.
void PickerCreate(qz::core::WorkingContext& c);
// Whether a company may be chosen: its FOLDER must be a plain folder name of 1 to
// 8 of A-Z, 0-9 and "-" (else the message and false).
bool PickerCanChoose(const qz::shared::CompanyRow& row);
// The choice: symbol, caption, data path, the year folder and WSPOLNY created when
// missing; a change of company resets PreparedYear and sets OpenedCompanySymbol.
void PickerChoose(const qz::shared::CompanyRow& row, qz::core::WorkingContext& c);

class TOUzytkH : public QDialog {
    Q_OBJECT
public:
    explicit TOUzytkH(QWidget* parent = nullptr);

    QGroupBox* LayFirmy = nullptr;       // "Lista obsługiwanych firm"
    QPushButton* LayFirmyButton0 = nullptr;  // help
    QLabel* GroupByBox = nullptr;        // grouping box, shown from 20 companies on
    QTableWidget* gvUzytkow = nullptr;
    QLabel* NavigatorInfo = nullptr;     // "[RecordIndex] z [RecordCount]"
    QPushButton* cxButton1 = nullptr;    // "&Wybierz"
    QPushButton* CancelBtn = nullptr;    // "&Anuluj " / "&Zakończ"
    QStatusBar* StatusBar = nullptr;
    QLabel* StatusPanel1 = nullptr;
    QLabel* StatusPanel2 = nullptr;

    const std::vector<qz::shared::CompanyRow>& Rows() const { return rows_; }
    int FocusedRow() const;
    void FocusCompany(const std::string& folder);

public slots:
    void FormCreate();
    void FormShow();
    void FormClose(int result);
    void gvUzytkowDblClick();
    void gvUzytkowMouseWheelDown();
    void gvUzytkowMouseWheelUp();
    void dsUzytkowTDataChange();
    void LayFirmyButton0Click();
    void cxButton1Click();

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<qz::shared::CompanyRow> rows_;
};

// Shows the picker (CompanyPickAtStart as set by the caller); true on a choice.
bool RunCompanyPicker(QWidget* owner = nullptr);

// The address of the help topic on company handling.
extern const char* const CompanyHelpUrl;

}  // namespace qz::companies
